#pragma once
// Texts of QVX fields whose CodePage is neither UTF-8 (65001) nor UTF-16
// (1200, 1201): decoded to UTF-8 through the C library's iconv.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo {

class CodePageDecoder {
public:
    // A code page that iconv does not know decodes nothing: its texts keep
    // their bytes, as texts of UTF-8 fields do.
    explicit CodePageDecoder(int32_t codePage);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder &) = delete;
    CodePageDecoder &operator=(const CodePageDecoder &) = delete;

    int32_t CodePage() const { return mCodePage; }
    // Appends `bytes` as UTF-8. A byte the code page does not map (or an
    // incomplete sequence at the end) is kept as it is, so no neighbouring
    // character is touched; the reader then mends it to U+FFFD.
    void Append(std::string &out, std::string_view bytes);

    // True for the code pages read without a decoder: UTF-8 (65001, and 0
    // for none given) and UTF-16 (1200 little-endian, 1201 big-endian).
    static bool IsUnicode(int32_t codePage);

private:
    int32_t mCodePage;
    void *mHandle = nullptr;   // iconv_t
};

}   // namespace orvo
