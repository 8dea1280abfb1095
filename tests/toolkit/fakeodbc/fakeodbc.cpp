// A stand-in driver manager: every entry point the loader resolves, the few
// it calls scripted through fakeodbc.h. Built without the entry point
// SQLGetInfoW when FAKEODBC_PARTIAL is defined.

#include "fakeodbc.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The ODBC return codes SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_ERROR and SQL_NO_DATA, which the
// callers compare against.
constexpr short kSuccess = 0, kWithInfo = 1, kError = -1, kNoData = 100;

// Scripted results, all success until fakeodbc_results changes them; as globals they keep their
// values from one test to the next until set again.
int allocRc = kSuccess, setEnvAttrRc = kSuccess, firstFetchRc = kSuccess;
// The driver names SQLDriversW hands out in order, replaced as a whole by each fakeodbc_drivers
// call.
std::vector<std::string> drivers;
// Pairs of state and message; record n of SQLGetDiagRecW is element n - 1.
std::vector<std::pair<std::string, std::string>> records;
// Index of the next driver SQLDriversW returns; a first fetch resets it to 0, and any other
// direction continues from it.
size_t nextDriver = 0;
// Raised by each allocation that succeeds, whatever the handle type, and lowered by each free of a
// non-null handle.
int liveHandles = 0;
// Only its address is used: every handle given out points here, so handles cannot be told apart.
int handleStorage;

std::vector<std::string> lines(const char *text)
{
    std::vector<std::string> out;
    // A null text reads as no lines; getline drops the final newline, so a text ending in a
    // newline gives no empty last entry, and an empty text gives none.
    std::istringstream in(text ? text : "");
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Copies ASCII text into a buffer of `size` characters; true when it was cut.
bool put(const std::string &text, char16_t *buffer, short size, short *length)
{
    // The length reported is always the full text length, even when the copy is cut, so the caller
    // learns the size it needed.
    if (length)
        *length = short(text.size());
    // With no buffer to fill, any non-empty text counts as cut.
    if (!buffer || size <= 0)
        return !text.empty();
    // One place is kept for the terminator: "abcdef" into size 4 copies "abc", writes the
    // terminator at index 3 and returns true.
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::copy(text.begin(), text.begin() + long(n), buffer);
    buffer[n] = 0;
    return n < text.size();
}

}   // namespace

extern "C" {

void fakeodbc_results(int alloc, int setEnvAttr, int firstFetch)
{
    allocRc = alloc;
    setEnvAttrRc = setEnvAttr;
    firstFetchRc = firstFetch;
}

void fakeodbc_drivers(const char *names)
{
    drivers = lines(names);
}

void fakeodbc_diagnostics(const char *text)
{
    records.clear();
    for (const std::string &line : lines(text)) {
        const size_t tab = line.find('\t');
        records.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
}

int fakeodbc_live_handles()
{
    return liveHandles;
}

short SQLAllocHandle(short, void *, void **out)
{
    *out = nullptr;
    // SQL_SUCCESS_WITH_INFO also hands out a handle; any other scripted code leaves *out null and
    // the count unchanged, and is returned as it is.
    if (allocRc == kSuccess || allocRc == kWithInfo) {
        *out = &handleStorage;
        ++liveHandles;
    }
    return short(allocRc);
}

short SQLFreeHandle(short, void *handle)
{
    // A null handle is not counted, so a caller that frees only what it was given brings the count
    // back to zero.
    if (handle)
        --liveHandles;
    return kSuccess;
}

short SQLSetEnvAttr(void *, int, void *, int)
{
    return short(setEnvAttrRc);
}

short SQLDriversW(void *, unsigned short direction, char16_t *description, short descriptionSize,
                  short *descriptionLength, char16_t *, short, short *attributesLength)
{
    // Only a first fetch rewinds and can fail as scripted; a scripted failure returns before any
    // name is handed out.
    if (direction == 2) {   // SQL_FETCH_FIRST
        nextDriver = 0;
        if (firstFetchRc != kSuccess)
            return short(firstFetchRc);
    }
    // Past the last name, and on every later call until a first fetch, the result is SQL_NO_DATA.
    if (nextDriver >= drivers.size())
        return kNoData;
    // No attributes are ever written; only their length is set to 0.
    if (attributesLength)
        *attributesLength = 0;
    // A name cut to fit the caller's buffer gives SQL_SUCCESS_WITH_INFO, and the cursor still
    // moves on.
    return put(drivers[nextDriver++], description, descriptionSize, descriptionLength) ? kWithInfo : kSuccess;
}

short SQLGetDiagRecW(short, void *, short record, char16_t *state, int *nativeError, char16_t *message,
                     short messageSize, short *messageLength)
{
    // Record numbers are 1-based; 0, negatives and numbers past the last record give SQL_NO_DATA.
    if (record < 1 || size_t(record) > records.size())
        return kNoData;
    const auto &[st, text] = records[size_t(record - 1)];
    if (nativeError)
        *nativeError = 0;
    // The state gets a buffer of 6 units, five characters and a terminator; only a cut message
    // decides the return code.
    put(st, state, 6, nullptr);
    return put(text, message, messageSize, messageLength) ? kWithInfo : kSuccess;
}

// Resolved by the loader, never called.
#define FAKEODBC_UNUSED(name)                                                                                          \
    short name()                                                                                                       \
    {                                                                                                                  \
        return kError;                                                                                                 \
    }
// With C linkage the symbol is just the name, so a definition without parameters satisfies a
// lookup by name; each returns SQL_ERROR if it is ever called.
FAKEODBC_UNUSED(SQLBrowseConnect)
FAKEODBC_UNUSED(SQLDisconnect)
FAKEODBC_UNUSED(SQLSetConnectAttrW)
FAKEODBC_UNUSED(SQLDataSourcesW)
FAKEODBC_UNUSED(SQLConnectW)
FAKEODBC_UNUSED(SQLTablesW)
FAKEODBC_UNUSED(SQLProceduresW)
FAKEODBC_UNUSED(SQLBindCol)
FAKEODBC_UNUSED(SQLFetch)
FAKEODBC_UNUSED(SQLDriverConnectW)
FAKEODBC_UNUSED(SQLExecDirectW)
FAKEODBC_UNUSED(SQLColAttributeW)
FAKEODBC_UNUSED(SQLGetData)
FAKEODBC_UNUSED(SQLCloseCursor)
FAKEODBC_UNUSED(SQLPrimaryKeysW)
FAKEODBC_UNUSED(SQLPrepareW)
FAKEODBC_UNUSED(SQLExecute)
FAKEODBC_UNUSED(SQLBindParameter)
FAKEODBC_UNUSED(SQLFreeStmt)
FAKEODBC_UNUSED(SQLDescribeColW)
FAKEODBC_UNUSED(SQLFetchScroll)
FAKEODBC_UNUSED(SQLSetStmtAttrW)
FAKEODBC_UNUSED(SQLSetPos)
FAKEODBC_UNUSED(SQLEndTran)
FAKEODBC_UNUSED(SQLParamData)
FAKEODBC_UNUSED(SQLPutData)
FAKEODBC_UNUSED(SQLColumnsW)
FAKEODBC_UNUSED(SQLProcedureColumnsW)
FAKEODBC_UNUSED(SQLMoreResults)
#ifndef FAKEODBC_PARTIAL
FAKEODBC_UNUSED(SQLGetInfoW)
#endif

}   // extern "C"
