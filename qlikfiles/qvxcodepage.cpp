/*
 * Opens an iconv converter from a Windows code page to UTF-8 and uses it to append texts. The
 * constructor tries the names iconv may know the page by until one opens; the object owns the
 * handle, cannot be copied, and closes the handle on destruction. Append converts a text at a
 * time, and bytes the converter rejects are copied through unchanged.
 */
#include "qlikfiles/qvxcodepage.h"

#include <cerrno>
#include <iconv.h>
#include <string>

namespace orvo {

namespace {

// This is the value iconv_open returns when it fails.
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

// Names iconv may know a Windows code page by, most likely first.
std::string nameOf(int32_t cp, int attempt)
{
    switch (cp) {
    case 20127: return attempt == 0 ? "ASCII" : "";
    case 20866: return attempt == 0 ? "KOI8-R" : "";
    case 21866: return attempt == 0 ? "KOI8-U" : "";
    case 10000: return attempt == 0 ? "MACINTOSH" : "";
    case 12000: return attempt == 0 ? "UTF-32LE" : "";
    case 12001: return attempt == 0 ? "UTF-32BE" : "";
    case 50220: return attempt == 0 ? "ISO-2022-JP" : "";
    case 51932: return attempt == 0 ? "EUC-JP" : "";
    case 51949: return attempt == 0 ? "EUC-KR" : "";
    case 54936: return attempt == 0 ? "GB18030" : "";
    case 65000: return attempt == 0 ? "UTF-7" : "";
    case 950: return attempt == 0 ? "BIG5" : attempt == 1 ? "CP950" : "";
    default: break;
    }
    // For example, 28592 becomes "ISO-8859-2".
    if (cp >= 28591 && cp <= 28606)
        return attempt == 0 ? "ISO-8859-" + std::to_string(cp - 28590) : "";
    // For example, 1252 is tried as "CP1252", then "WINDOWS-1252", then "IBM1252"; an empty name
    // ends the attempts.
    switch (attempt) {
    case 0: return "CP" + std::to_string(cp);
    case 1: return "WINDOWS-" + std::to_string(cp);
    case 2: return "IBM" + std::to_string(cp);
    default: return "";
    }
}

}   // namespace

bool CodePageDecoder::IsUnicode(int32_t cp)
{
    return cp == 65001 || cp == 0 || cp == 1200 || cp == 1201;
}

CodePageDecoder::CodePageDecoder(int32_t codePage) : mCodePage(codePage)
{
    // With no handle, Append copies the bytes unchanged.
    if (IsUnicode(codePage) || codePage < 0)
        return;
    for (int attempt = 0;; ++attempt) {
        const std::string name = nameOf(codePage, attempt);
        if (name.empty())
            return;
        const iconv_t cd = iconv_open("UTF-8", name.c_str());
        if (cd != kNone) {
            mHandle = cd;
            return;
        }
    }
}

CodePageDecoder::~CodePageDecoder()
{
    if (mHandle)
        iconv_close(static_cast<iconv_t>(mHandle));
}

void CodePageDecoder::Append(std::string &out, std::string_view bytes)
{
    if (!mHandle) {
        out.append(bytes);
        return;
    }
    const iconv_t cd = static_cast<iconv_t>(mHandle);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);   // a fresh shift state for every text
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        const size_t at = out.size();
        // Four output bytes per input byte, plus 16, are reserved; the room left unused is cut off
        // right after the call.
        out.resize(at + inLeft * 4 + 16);
        char *dst = out.data() + at;
        size_t dstLeft = out.size() - at;
        const size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        const int err = r == size_t(-1) ? errno : 0;
        out.resize(out.size() - dstLeft);
        if (r != size_t(-1))
            break;
        // On E2BIG, iconv has already advanced past what it converted, so the loop only grows the
        // room and goes on.
        if (err == E2BIG)
            continue;
        // EILSEQ or EINVAL: the byte stays as it is
        out += *in;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // the end of a stateful encoding (a return to its initial state)
    char tail[16];
    char *dst = tail;
    size_t dstLeft = sizeof tail;
    // This call writes only the closing sequence of a stateful encoding, such as the escape of
    // ISO-2022-JP that returns it to ASCII.
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) != size_t(-1))
        out.append(tail, sizeof tail - dstLeft);
}

}   // namespace orvo
