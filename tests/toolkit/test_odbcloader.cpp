// The ODBC driver-manager loader: unixODBC with an odbcinst.ini of the
// test's own, a stand-in driver manager for what unixODBC cannot be made to
// do on demand, and libraries that are missing or lack entry points.

#include "toolkit/odbcloader.h"

#include "fakeodbc/fakeodbc.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace orvo;
using orvo::testing::ScopedEnv;
using orvo::testing::TempDirTest;

namespace {

// Runs f and returns the text of the std::runtime_error it throws, or "(nothing raised)" when f
// returns normally; any other exception type escapes to the test.
std::string messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Fixture for tests that point the loader at another library name, so each test starts from the
// default name.
class OdbcDriverManager : public TempDirTest {
protected:
    void TearDown() override
    {
        // Puts the default name back so that a later test does not inherit a missing library or
        // one that lacks entry points.
        SetOdbcLibraryName("libodbc.so.2");
        TempDirTest::TearDown();
    }
};

}   // namespace

// unixODBC reads the drivers from the odbcinst.ini that ODBCSYSINI and
// ODBCINSTINI name (it keeps that path for the rest of the process).
TEST_F(OdbcDriverManager, ListsTheRegisteredDriversAndPicksTheNewestSqlServer)
{
    // Each line is "KeyN=", then 200 'v', then a newline, so 4+1+200+1 = 206 characters; eight of
    // them make 1,648.
    std::string longAttributes;   // more than the 1,024 characters of the attribute buffer
    for (int i = 0; i < 8; ++i)
        longAttributes += "Key" + std::to_string(i) + "=" + std::string(200, 'v') + "\n";
    write("odbcinst.ini", "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n\n"
                          "[Long Attributes]\n" +
                              longAttributes +
                              "\n"
                              "[SQL Native Client]\nDriver=/nonexistent/libsqlncli.so\n\n"
                              "[odbc driver 11 for sql server]\nDriver=/nonexistent/libmsodbcsql-11.so\n\n"
                              "[SQL Server Native Client 11.0]\nDriver=/nonexistent/libsqlncli11.so\n");
    // ScopedEnv resets the variable when the test ends; the ini file is in this test's temporary
    // folder.
    ScopedEnv sysIni("ODBCSYSINI", dir.string().c_str());
    ScopedEnv instIni("ODBCINSTINI", "odbcinst.ini");
    SetOdbcLibraryName("libodbc.so.2");

    // Starting with "stale" shows that ListOdbcDrivers replaces the vector's contents rather than
    // appending to them.
    std::vector<std::string> drivers{"stale"};
    std::string error;
    ASSERT_TRUE(ListOdbcDrivers(drivers, error)) << error;
    // The cut attributes of the second driver come with SQL_SUCCESS_WITH_INFO;
    // the list goes on behind it.
    EXPECT_EQ(drivers, (std::vector<std::string>{"SQLite3", "Long Attributes", "SQL Native Client",
                                                 "odbc driver 11 for sql server", "SQL Server Native Client 11.0"}));

    // "odbc driver 11 for sql server" is written in lower case in the ini and still wins over the
    // Native Client 11.0 entry, so the match ignores case and the table's order decides.
    DetectSqlServerDriver();
    const SqlServerDriver &d = DetectedSqlServerDriver();
    EXPECT_EQ(d.DriverLibrary, "MSODBCSQL11.dll");
    EXPECT_EQ(d.DriverConnection, "DRIVER={ODBC Driver 11 for SQL Server}");
    EXPECT_EQ(d.Provider, "Provider=SQLOLEDB.1");
    EXPECT_EQ(d.DriverLevel, 8);
}

// The order of the installed list does not matter. The first case lists Native Client 11.0 first,
// yet "ODBC Driver 11" is chosen because its row comes earlier in the table.
TEST(OdbcChoice, FirstRowOfTheTableThatIsInstalled)
{
    struct Case {
        std::vector<std::string> installed;
        const char *library, *connection;
        int32_t level;
    };
    const Case cases[] = {
        {{"SQL Server Native Client 11.0", "ODBC Driver 11 for SQL Server"},
         "MSODBCSQL11.dll",
         "DRIVER={ODBC Driver 11 for SQL Server}",
         8},
        {{"SQLite3", "odbc driver 13 for sql server", "SQL Native Client"},
         "MSODBCSQL13.dll",
         "DRIVER={ODBC Driver 13 for SQL Server}",
         8},
        {{"SQL Server Native Client 10.0", "SQL Native Client"},
         "Sqlncli10.dll",
         "DRIVER={SQL Server Native Client 10.0}",
         8},
        {{"SQL NATIVE CLIENT"}, "Sqlncli.dll", "DRIVER={SQL Native Client}", 8},
        // Names are whole: a newer driver the table does not know, or a
        // name with a blank more, is no match.
        {{"ODBC Driver 17 for SQL Server", "SQL Native Client "}, "ODBCBCP.DLL", "DRIVER={SQL Server}", 4},
        {{}, "ODBCBCP.DLL", "DRIVER={SQL Server}", 4},
    };
    for (const Case &c : cases) {
        // Prints the installed list with every failed expectation, so the failing case can be
        // identified.
        SCOPED_TRACE(::testing::PrintToString(c.installed));
        const SqlServerDriver d = ChooseSqlServerDriver(c.installed);
        EXPECT_EQ(d.DriverLibrary, c.library);
        EXPECT_EQ(d.DriverConnection, c.connection);
        EXPECT_EQ(d.DriverLevel, c.level);
        EXPECT_EQ(d.Provider, "Provider=SQLOLEDB.1");
    }
}

// The expected text is the dynamic loader's own message, and each of the three calls raises it as
// a std::runtime_error.
TEST_F(OdbcDriverManager, MissingLibraryStopsWithTheSystemText)
{
    SetOdbcLibraryName("libodbc-missing.so.2");
    const std::string expected = "libodbc-missing.so.2: cannot open shared object file: No such file or directory";
    EXPECT_EQ(messageOf([] { LoadOdbcLibrary(); }), expected);
    // The start-up detection lets it through.
    EXPECT_EQ(messageOf([] { DetectSqlServerDriver(); }), expected);
    // ListOdbcDrivers throws here instead of returning false and filling error.
    std::vector<std::string> list;
    std::string error;
    EXPECT_EQ(messageOf([&] { ListOdbcDrivers(list, error); }), expected);
}

TEST_F(OdbcDriverManager, MissingEntryPointIsNoLoadedLibrary)
{
    // The C library has none of the entry points; the stand-in built
    // without the last one has all but that.
    const std::pair<std::string, std::string> cases[] = {
        {"libc.so.6", "SQLAllocHandle"},
        {FAKEODBC_PARTIAL_PATH, "SQLGetInfoW"},
    };
    for (const auto &[library, missing] : cases) {
        SCOPED_TRACE(library);
        SetOdbcLibraryName(library);
        // The message starts with this prefix, ends its first line with "\r", and goes on with the
        // loader's "undefined symbol" text.
        const std::string prefix = "Error Getting adress for " + missing + "\r";
        for (int attempt = 0; attempt < 2; ++attempt) {   // the second call does not find it loaded
            const std::string message = messageOf([] { LoadOdbcLibrary(); });
            EXPECT_EQ(message.substr(0, prefix.size()), prefix);
            EXPECT_NE(message.find("undefined symbol: " + missing), std::string::npos) << message;
        }
        // Asking for a different entry point still reports the symbol that the load itself could
        // not find.
        EXPECT_EQ(messageOf([] { GetOdbcProc("SQLDriversW"); }).substr(0, prefix.size()), prefix);
    }
}

namespace {

// The stand-in driver manager, scripted through its own entry points.
class FakeDriverManager : public ::testing::Test {
protected:
    // The loader is pointed at FAKEODBC_PATH, and the test opens the same path itself. dlopen on
    // the same path gives the image that is already loaded, so settings made through the
    // fakeodbc_* functions reach the library the loader calls.
    void SetUp() override
    {
        SetOdbcLibraryName(FAKEODBC_PATH);
        mLibrary = dlopen(FAKEODBC_PATH, RTLD_NOW);
        ASSERT_NE(mLibrary, nullptr) << dlerror();
        results = reinterpret_cast<decltype(results)>(dlsym(mLibrary, "fakeodbc_results"));
        drivers = reinterpret_cast<decltype(drivers)>(dlsym(mLibrary, "fakeodbc_drivers"));
        diagnostics = reinterpret_cast<decltype(diagnostics)>(dlsym(mLibrary, "fakeodbc_diagnostics"));
        liveHandles = reinterpret_cast<decltype(liveHandles)>(dlsym(mLibrary, "fakeodbc_live_handles"));
        // The scripted state lives in the shared library and can outlive a test. Every result is
        // reset to 0 (success), and the driver and diagnostic lists are cleared.
        results(0, 0, 0);
        drivers("");
        diagnostics("");
    }
    void TearDown() override
    {
        SetOdbcLibraryName("libodbc.so.2");
        // Releases only this fixture's reference; the loader's own handle is not touched.
        if (mLibrary)
            dlclose(mLibrary);
    }

    // decltype of the header's declarations makes each dlsym cast match the real signature.
    decltype(&fakeodbc_results) results = nullptr;
    decltype(&fakeodbc_drivers) drivers = nullptr;
    decltype(&fakeodbc_diagnostics) diagnostics = nullptr;
    decltype(&fakeodbc_live_handles) liveHandles = nullptr;

private:
    void *mLibrary = nullptr;
};

}   // namespace

TEST_F(FakeDriverManager, DiagnosticsOfEveryRecord)
{
    const std::string longMessage(300, 'm');
    // Each record is "STATE<tab>message", and the records are separated by newlines.
    diagnostics(("01000\t  first message \n"
                 "HY000\t" +
                 longMessage +
                 "\n"   // cut to the buffer: the records after it still come
                 "08S01\tlast\n")
                    .c_str());
    // Each record turns into " STATE message" with the blanks around the message trimmed. The
    // 300-character message comes back as 254 characters.
    EXPECT_EQ(GetOdbcDiagText(nullptr, 1), " 01000 first message HY000 " + std::string(254, 'm') + " 08S01 last");
    diagnostics("");
    // With no records, the text is empty.
    EXPECT_EQ(GetOdbcDiagText(nullptr, 1), "");
}

TEST_F(FakeDriverManager, ListEndsWithTheEnvironmentFreed)
{
    // These are the ODBC return codes SQL_ERROR, SQL_NO_DATA and SQL_SUCCESS_WITH_INFO; 0 is
    // SQL_SUCCESS.
    const int error = -1, noData = 100, withInfo = 1;
    struct Case {
        const char *name;
        // alloc, setAttr and firstFetch are the results given to fakeodbc_results, in that order,
        // for environment allocation, the version attribute and the first SQLDriversW fetch.
        int alloc, setAttr, firstFetch;
        bool listed;
        std::string errorPrefix;
    };
    const Case cases[] = {
        {"Listed", 0, 0, 0, true, ""},
        {"ListedWithInfo", withInfo, withInfo, 0, true, ""},
        {"AllocFails", error, 0, 0, false, "SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, FHENV) Failed: HY001 "},
        {"VersionFails", 0, error, 0, false,
         "SQLSetEnvAttr(FHENV,SQL_ATTR_ODBC_VERSION, Pointer(SQL_OV_ODBC3),0) Failed: HY001 "},
        {"FirstFetchFails", 0, 0, error, false, "SQLDriversW(FHENV, SQL_FETCH_FIRST, ...) Failed: HY001 "},
        {"NoDriverAtAll", 0, 0, noData, false, "SQLDriversW(FHENV, SQL_FETCH_FIRST, ...) Failed: HY001 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        results(c.alloc, c.setAttr, c.firstFetch);
        drivers("A\nB");
        diagnostics("HY001\tout of memory");
        std::vector<std::string> list;
        std::string errorText;
        EXPECT_EQ(ListOdbcDrivers(list, errorText), c.listed);
        // On failure the list stays empty; on success it holds both scripted drivers.
        EXPECT_EQ(list.size(), c.listed ? 2u : 0u);
        // The error text names the failing call, followed by the diagnostic state. On success the
        // prefix is empty and matches anything.
        EXPECT_EQ(errorText.substr(0, c.errorPrefix.size()), c.errorPrefix);
        // Whatever the outcome, no handle is left open, so the environment is freed on every path.
        EXPECT_EQ(liveHandles(), 0);
    }
}

TEST_F(FakeDriverManager, CutDescriptionContinuesTheList)
{
    const std::string longName(1500, 'n');
    drivers(("First\n" + longName + "\nODBC Driver 13 for SQL Server").c_str());
    std::vector<std::string> list;
    std::string errorText;
    ASSERT_TRUE(ListOdbcDrivers(list, errorText));
    // The 1,500-character name comes back cut to 1,023 characters, and the driver after it is
    // still listed.
    EXPECT_EQ(list, (std::vector<std::string>{"First", std::string(1023, 'n'), "ODBC Driver 13 for SQL Server"}));
    DetectSqlServerDriver();
    // Detection works from the listed names, so the driver that follows the cut one is still
    // found.
    EXPECT_EQ(DetectedSqlServerDriver().DriverLibrary, "MSODBCSQL13.dll");
}
