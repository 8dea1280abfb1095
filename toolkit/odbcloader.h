#pragma once
// The ODBC driver manager (unixODBC's libodbc.so.2), loaded at run time:
// its entry points, the installed drivers, and at start-up the newest
// installed Microsoft SQL Server driver. Failures to load are
// std::runtime_error carrying the message to show.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// The SQL Server driver chosen at start-up.
struct SqlServerDriver {
    std::string DriverLibrary;      // file name of the driver's library
    std::string DriverConnection;   // "DRIVER={name}"
    std::string Provider;           // "Provider=SQLOLEDB.1"
    int32_t DriverLevel = 0;        // 8 for a known driver, 4 for the fallback
};

// Loads the driver manager and resolves every entry point; does nothing once
// that has succeeded. A library that cannot be opened raises the system's
// text (dlerror); a missing entry point raises GetOdbcProc's message, and
// the library is then not taken as loaded.
void LoadOdbcLibrary();

// The address of an entry point of the loaded driver manager (loading it
// first). Raises "Error Getting adress for <Name>\r<system text>".
void *GetOdbcProc(std::string_view name);

// Every diagnostic record of the handle, each as a blank, its state, a blank
// and its message (both trimmed); empty when there is none.
std::string GetOdbcDiagText(void *handle, uint16_t handleType);

// Fills `list` with the installed drivers' descriptions. False, with the
// failed call and its diagnostics in errorText, when an ODBC call fails (a
// system without any driver included). Raises what LoadOdbcLibrary raises.
bool ListOdbcDrivers(std::vector<std::string> &list, std::string &errorText);

// The first known SQL Server driver in this order that is installed (names
// compared ignoring letter case): ODBC Driver 13 and 11 for SQL Server, SQL
// Server Native Client 11.0 and 10.0, SQL Native Client; else the "SQL
// Server" fallback.
SqlServerDriver ChooseSqlServerDriver(const std::vector<std::string> &installed);

// Start-up: lists the drivers and records the choice. Only a driver manager
// that cannot be loaded raises; a failed listing leaves the fallback.
void DetectSqlServerDriver();
const SqlServerDriver &DetectedSqlServerDriver();

// The library LoadOdbcLibrary opens, "libodbc.so.2" by default. Setting it
// forgets a library loaded before (tests load other libraries through it).
void SetOdbcLibraryName(std::string_view name);

}   // namespace orvo
