// The child process that runs the XLS library: answers, failures, crashes
// and hangs of the child reach the caller as errors.
#include "support.h"

#include "workbook/isolated.h"

#include <csignal>
#include <unistd.h>

using namespace orvo;
using namespace orvo::workbook;

namespace {

std::string failureOf(const std::function<std::string()> &work, int timeout = 300)
{
    try {
        RunIsolated(work, timeout);
    } catch (const IsolatedFailure &e) {
        return e.what();
    }
    return "no failure";
}

TEST(Isolated, AnswerComesBack)
{
    const std::string big(300000, 'x'); // more than a pipe holds at once
    std::string bytes = RunIsolated([&big] {
        std::string out;
        PutU32(out, 7);
        PutText(out, big);
        PutText(out, "");
        return out;
    });
    AnswerReader a(bytes);
    EXPECT_EQ(a.U32(), 7u);
    EXPECT_EQ(a.Text(), big);
    EXPECT_EQ(a.Text(), "");
    EXPECT_TRUE(a.AtEnd());
    EXPECT_THROW(a.U32(), IsolatedFailure);
    bytes = std::string("\x05\0\0\0ab", 6); // a text longer than the answer
    AnswerReader cut(bytes);
    EXPECT_THROW(cut.Text(), IsolatedFailure);
}

TEST(Isolated, FailuresOfTheChild)
{
    EXPECT_EQ(failureOf([]() -> std::string { throw std::runtime_error("bad record"); }), "bad record");
    EXPECT_EQ(failureOf([]() -> std::string { throw std::bad_alloc(); }), "not enough memory");
    EXPECT_EQ(failureOf([]() -> std::string {
                  std::signal(SIGSEGV, SIG_DFL);
                  std::raise(SIGSEGV);
                  return "";
              }),
              "the reader stopped on it (signal 11)");
    EXPECT_EQ(failureOf([]() -> std::string { ::_exit(3); }), "the reader stopped on it");
    EXPECT_EQ(failureOf(
                  []() -> std::string {
                      ::sleep(30);
                      return "";
                  },
                  1),
              "the reader gave no answer in 1 seconds");
}

TEST(Isolated, XlsThatMakesTheLibraryWriteOutOfBounds)
{
    // A mutated workbook on which libfreexl's text conversion runs past a
    // stack buffer (seen under AddressSanitizer): an error, whatever the
    // library does.
    const std::string path = WORKBOOK_TEST_DATA "/damaged-strings.xls";
    try {
        OpenWorkbook(path)->ReadSheet(0);
        FAIL() << "no error";
    } catch (const WorkbookError &e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

} // namespace
