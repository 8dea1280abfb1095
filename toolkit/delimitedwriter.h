#pragma once
// Buffered text writer: values wrapped in a quote and followed by a delimiter,
// lines ended by a line-end text, every text encoded in the writer's encoding
// (UTF-8, UTF-16 LE/BE, otherwise 7-bit ASCII). No byte-order mark is written.

#include "toolkit/savefile.h"
#include "toolkit/types.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

class DelimitedTextWriter {
public:
    // Throws std::runtime_error "File Is In Use:<name>", "Cannot create file <name>"
    // or "Cannot open file <name>".
    DelimitedTextWriter(std::string_view fileName, bool append, TextEncoding encoding);
    // Writes into a sink instead of a file; its errors (SinkError) come
    // through as they are. Close() hands over what is buffered.
    DelimitedTextWriter(OutputSink &sink, TextEncoding encoding);
    ~DelimitedTextWriter();   // flushes and closes; errors there are lost, call Close() to see them
    DelimitedTextWriter(const DelimitedTextWriter &) = delete;
    DelimitedTextWriter &operator=(const DelimitedTextWriter &) = delete;

    TextEncoding Encoding() const { return mEncoding; }
    const std::string &NewLine() const { return mNewLine; }
    const std::string &Quote() const { return mQuote; }
    const std::string &Delimiter() const { return mDelimiter; }
    void SetNewLine(std::string_view v);
    void SetQuote(std::string_view v);
    void SetDelimiter(std::string_view v);

    void WriteQD(std::string_view value);      // quote value quote delimiter
    void WriteQLine(std::string_view value);   // quote value quote line-end
    void Write(std::string_view value);
    void WriteBytes(const void *data, size_t size);
    void WriteBytes(const std::vector<uint8_t> &bytes) { WriteBytes(bytes.data(), bytes.size()); }
    void WriteLine();
    void WriteLine(std::string_view value);
    void WriteString(std::string_view value);   // int32 LE count of UTF-16 units, then UTF-16 LE
    void WriteToLog(std::string_view status, std::string_view sDateTime, std::string_view rowNo,
                    std::string_view logMessage);
    void WriteToLog(std::string_view status, std::string_view sDateTime, std::string_view logMessage);

    // Writes out the buffer and closes the file; throws "Stream write error".
    void Close();

    // Encodes UTF-8 text in the given encoding.
    static std::string Encode(std::string_view utf8, TextEncoding encoding);

private:
    void put(const void *data, size_t size);
    void put(const std::string &bytes) { put(bytes.data(), bytes.size()); }
    void putText(std::string_view utf8);   // encoded in mEncoding
    void flush();

    TextEncoding mEncoding;
    std::string mNewLine, mQuote, mDelimiter;
    std::string mBNewLine, mBQuote, mBDelimiter;
    int mFd = -1;
    OutputSink *mSink = nullptr;
    std::vector<char> mBuffer;
    size_t mUsed = 0;
    std::string mScratch;   // reused for encoded values
};

}   // namespace orvo
