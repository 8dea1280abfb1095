#pragma once
// Running a third-party reader in a child process: a damaged file that makes
// it misbehave (crash, write out of bounds, hang) cannot take the program
// with it.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvo::workbook {

// What went wrong in the child: the message it gave, or how it ended.
class IsolatedFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `work` in a child process and returns the bytes it returned. A
// std::exception thrown by `work` comes back as IsolatedFailure with its
// message; so does a child that ends abnormally or gives no answer within
// `timeoutSeconds` (it is killed then).
std::string RunIsolated(const std::function<std::string()> &work, int timeoutSeconds = 300);

// The answer's encoding: numbers as 4 bytes, texts as their length and bytes.
void PutU32(std::string &out, uint32_t v);
void PutText(std::string &out, std::string_view s);
// Reads an answer; it must outlive the reader.
class AnswerReader {
public:
    explicit AnswerReader(std::string_view data)
        : mData(data)
    {
    }
    uint32_t U32();
    std::string Text();
    bool AtEnd() const { return mData.empty(); }

private:
    std::string_view take(size_t n);
    std::string_view mData;
};

} // namespace orvo::workbook
