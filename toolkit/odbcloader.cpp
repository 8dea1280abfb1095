/*
 * Loads the ODBC driver manager shared library on first use with dlopen and resolves every name in
 * kEntryPoints into one process-wide Unit. It then calls a few of those entry points through typed
 * pointers. Each public function here that calls the driver manager runs LoadOdbcLibrary first.
 * ListOdbcDrivers gathers the installed driver descriptions, ChooseSqlServerDriver maps them to a
 * SqlServerDriver by a fixed preference table, and DetectSqlServerDriver stores that choice for
 * DetectedSqlServerDriver. SetOdbcLibraryName drops the loaded state, so the next call loads the
 * newly named library.
 */
#include "toolkit/odbcloader.h"

#include "toolkit/text.h"
#include "toolkit/utf8.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>
#include <dlfcn.h>
#include <stdexcept>

namespace orvo {

namespace {

// The typed pointers below pass char16_t buffers where the driver manager takes SQLWCHAR, which
// needs equal sizes.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters are UTF-16");

// Resolved in this order; the unit calls only the few typed below.
constexpr std::array<const char *, 35> kEntryPoints = {
    "SQLAllocHandle",    "SQLSetEnvAttr",      "SQLFreeHandle",   "SQLBrowseConnect",
    "SQLDisconnect",     "SQLSetConnectAttrW", "SQLDataSourcesW", "SQLConnectW",
    "SQLTablesW",        "SQLProceduresW",     "SQLBindCol",      "SQLFetch",
    "SQLDriverConnectW", "SQLExecDirectW",     "SQLGetDiagRecW",  "SQLColAttributeW",
    "SQLGetData",        "SQLCloseCursor",     "SQLPrimaryKeysW", "SQLPrepareW",
    "SQLExecute",        "SQLBindParameter",   "SQLFreeStmt",     "SQLDescribeColW",
    "SQLFetchScroll",    "SQLSetStmtAttrW",    "SQLSetPos",       "SQLEndTran",
    "SQLParamData",      "SQLPutData",         "SQLColumnsW",     "SQLProcedureColumnsW",
    "SQLDriversW",       "SQLMoreResults",     "SQLGetInfoW",
};

using AllocHandleFn = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
using SetEnvAttrFn = SQLRETURN (*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
using FreeHandleFn = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE);
using DriversWFn = SQLRETURN (*)(SQLHENV, SQLUSMALLINT, char16_t *, SQLSMALLINT, SQLSMALLINT *, char16_t *, SQLSMALLINT,
                                 SQLSMALLINT *);
using GetDiagRecWFn = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, char16_t *, SQLINTEGER *, char16_t *,
                                    SQLSMALLINT, SQLSMALLINT *);

// The single instance returned by unit() holds the name to load, the handle, the resolved pointers
// and the last detected driver.
struct Unit {
    std::string libraryName = "libodbc.so.2";
    void *library = nullptr;   // set only once every entry point resolved
    // Same order as kEntryPoints; all null until a load succeeds, and again after
    // SetOdbcLibraryName.
    std::array<void *, kEntryPoints.size()> procs{};
    SqlServerDriver detected;
};

Unit &unit()
{
    static Unit u;
    return u;
}

// Linear search by name. Preconditions: the name is one of kEntryPoints and LoadOdbcLibrary has
// succeeded.
template <class Fn>
Fn proc(const char *name)
{
    const auto it = std::find_if(kEntryPoints.begin(), kEntryPoints.end(),
                                 [name](const char *n) { return std::string_view(n) == name; });
    return reinterpret_cast<Fn>(unit().procs[size_t(it - kEntryPoints.begin())]);
}

std::string lastDlError()
{
    const char *e = dlerror();
    return e ? e : "";
}

void *resolve(void *library, std::string_view name)
{
    const std::string n(name);
    // Clears any earlier error so the text thrown belongs to this dlsym.
    dlerror();
    void *address = dlsym(library, n.c_str());
    if (!address)
        throw std::runtime_error("Error Getting adress for " + n + "\r" + lastDlError());
    return address;
}

// The text of a zero-terminated buffer of `size` characters, as UTF-8.
std::string textOf(const char16_t *buffer, size_t size)
{
    // Stops at the first zero or after size units: a 256-unit buffer holding "HY000" then zeros
    // gives "HY000".
    const char16_t *end = std::find(buffer, buffer + size, u'\0');
    return Utf16ToUtf8(std::u16string_view(buffer, size_t(end - buffer)));
}

}   // namespace

void LoadOdbcLibrary()
{
    Unit &u = unit();
    // After a successful load, later calls return at once; a failed load leaves library null, so
    // the next call tries again.
    if (u.library)
        return;
    dlerror();
    // RTLD_NOW binds all symbols at open, so an incomplete library fails here rather than at a
    // later call.
    void *library = dlopen(u.libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error(lastDlError());
    // Filled locally and committed only after every lookup succeeded, so a failure leaves Unit
    // unchanged.
    std::array<void *, kEntryPoints.size()> procs{};
    try {
        for (size_t i = 0; i < kEntryPoints.size(); ++i)
            procs[i] = resolve(library, kEntryPoints[i]);
    } catch (...) {
        // Not loaded: the next call tries again rather than using a gap.
        dlclose(library);
        throw;
    }
    u.procs = procs;
    u.library = library;
}

void *GetOdbcProc(std::string_view name)
{
    LoadOdbcLibrary();
    // Any exported name, not only those in kEntryPoints; each call runs a fresh dlsym.
    return resolve(unit().library, name);
}

std::string GetOdbcDiagText(void *handle, uint16_t handleType)
{
    LoadOdbcLibrary();
    const auto getDiagRec = proc<GetDiagRecWFn>("SQLGetDiagRecW");
    std::string text;
    // A message longer than its buffer comes back cut with
    // SQL_SUCCESS_WITH_INFO; the records after it still follow.
    for (SQLSMALLINT record = 1; record > 0; ++record) {
        char16_t state[256] = {};
        char16_t message[256] = {};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            getDiagRec(SQLSMALLINT(handleType), handle, record, state, &nativeError, message, 255, &length);
        // Records are numbered from 1; the loop ends at the first call that does not succeed, as
        // when no record is left.
        if (!SQL_SUCCEEDED(rc))
            break;
        // Each record adds a space, its trimmed state, a space and its trimmed message. One record
        // with state HY000 and message x gives " HY000 x"; no records give an empty string.
        text += " " + std::string(Trim(textOf(state, 256))) + " " + std::string(Trim(textOf(message, 256)));
    }
    return text;
}

bool ListOdbcDrivers(std::vector<std::string> &list, std::string &errorText)
{
    // Cleared first; every false return comes before any push, so the list is then empty.
    list.clear();
    LoadOdbcLibrary();
    const auto freeHandle = proc<FreeHandleFn>("SQLFreeHandle");
    SQLHANDLE env = SQL_NULL_HANDLE;
    // The environment is freed on every way out, after its diagnostics are read.
    struct EnvGuard {
        SQLHANDLE &env;
        FreeHandleFn freeHandle;
        ~EnvGuard()
        {
            if (env != SQL_NULL_HANDLE)
                freeHandle(SQL_HANDLE_ENV, env);
        }
    } guard{env, freeHandle};

    if (!SQL_SUCCEEDED(proc<AllocHandleFn>("SQLAllocHandle")(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        errorText =
            "SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, FHENV) Failed:" + GetOdbcDiagText(env, SQL_HANDLE_ENV);
        return false;
    }
    if (!SQL_SUCCEEDED(proc<SetEnvAttrFn>("SQLSetEnvAttr")(env, SQL_ATTR_ODBC_VERSION,
                                                           reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
        errorText = "SQLSetEnvAttr(FHENV,SQL_ATTR_ODBC_VERSION, Pointer(SQL_OV_ODBC3),0) Failed:" +
                    GetOdbcDiagText(env, SQL_HANDLE_ENV);
        return false;
    }
    const auto drivers = proc<DriversWFn>("SQLDriversW");
    std::vector<char16_t> description(1024), attributes(1024);
    // Each call overwrites both buffers with the next driver; only the description is kept.
    const auto fetch = [&](SQLUSMALLINT direction) {
        SQLSMALLINT descriptionLength = 0, attributesLength = 0;
        // A description or attribute list longer than its buffer comes back
        // cut with SQL_SUCCESS_WITH_INFO, and the list goes on.
        return SQL_SUCCEEDED(drivers(env, direction, description.data(), SQLSMALLINT(description.size()),
                                     &descriptionLength, attributes.data(), SQLSMALLINT(attributes.size()),
                                     &attributesLength));
    };
    if (!fetch(SQL_FETCH_FIRST)) {
        errorText = "SQLDriversW(FHENV, SQL_FETCH_FIRST, ...) Failed:" + GetOdbcDiagText(env, SQL_HANDLE_ENV);
        return false;
    }
    // A do-while, because the SQL_FETCH_FIRST call already filled the buffers with the first
    // driver.
    do
        list.push_back(textOf(description.data(), description.size()));
    while (fetch(SQL_FETCH_NEXT));
    return true;
}

// Walks kRows in its own order and takes the first row whose name matches any installed driver
// without regard to case, so table order decides, not installed order. Provider is the same in
// every case. With no match, the values after the loop apply, DriverLevel 4 instead of 8.
SqlServerDriver ChooseSqlServerDriver(const std::vector<std::string> &installed)
{
    struct Row {
        const char *name, *library;
    };
    static constexpr Row kRows[] = {
        {"ODBC Driver 13 for SQL Server", "MSODBCSQL13.dll"},
        {"ODBC Driver 11 for SQL Server", "MSODBCSQL11.dll"},
        {"SQL Server Native Client 11.0", "Sqlncli11.dll"},
        {"SQL Server Native Client 10.0", "Sqlncli10.dll"},
        {"SQL Native Client", "Sqlncli.dll"},
    };
    SqlServerDriver d;
    d.Provider = "Provider=SQLOLEDB.1";
    d.DriverLevel = 8;
    for (const Row &row : kRows) {
        if (std::any_of(installed.begin(), installed.end(),
                        [&](const std::string &name) { return SameTextNoCase(name, row.name); })) {
            d.DriverLibrary = row.library;
            d.DriverConnection = std::string("DRIVER={") + row.name + "}";
            return d;
        }
    }
    d.DriverLibrary = "ODBCBCP.DLL";
    d.DriverConnection = "DRIVER={SQL Server}";
    d.DriverLevel = 4;
    return d;
}

void DetectSqlServerDriver()
{
    std::vector<std::string> installed;
    std::string ignored;
    // Result and error text are ignored: a failed listing yields the fallback choice. An exception
    // from LoadOdbcLibrary propagates and leaves detected unchanged.
    ListOdbcDrivers(installed, ignored);
    unit().detected = ChooseSqlServerDriver(installed);
}

const SqlServerDriver &DetectedSqlServerDriver()
{
    // A default SqlServerDriver until DetectSqlServerDriver has run.
    return unit().detected;
}

void SetOdbcLibraryName(std::string_view name)
{
    Unit &u = unit();
    // Clearing library and procs makes the next LoadOdbcLibrary open this name; detected keeps its
    // value.
    u.libraryName = name;
    // The old library stays open: what was resolved from it may still be in use.
    u.library = nullptr;
    u.procs = {};
}

}   // namespace orvo
