#pragma once
// Controls of the stand-in driver manager the ODBC tests load in place of
// unixODBC, to script what the real one cannot be made to do on demand.

extern "C" {
// Results of SQLAllocHandle, SQLSetEnvAttr and the first SQLDriversW fetch.
void fakeodbc_results(int allocRc, int setEnvAttrRc, int firstFetchRc);
// The drivers, one per line; a name longer than the caller's buffer comes
// back cut, with SQL_SUCCESS_WITH_INFO.
void fakeodbc_drivers(const char *names);
// The diagnostic records, one per line as state TAB message; a message
// longer than the caller's buffer comes back cut, with SQL_SUCCESS_WITH_INFO.
void fakeodbc_diagnostics(const char *records);
// Environment handles allocated and not yet freed.
int fakeodbc_live_handles();
}
