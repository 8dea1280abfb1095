/*
 * Provides UTF-8 coding helpers, format settings read from the user's locale, Unicode
 * upper-casing, case-blind extraction of an XML tag's value, and parsing of date and time text
 * into an SQLTimeStamp and then a day-count double. One function-local ToolsState, created during
 * static initialisation, holds the format settings, an upper-cased copy used to match month names
 * and AM/PM markers, the current year and the user name. SetFormatSettings replaces the settings
 * and their upper copy together under the mutex. StrToSQLTimeStamp walks the value against a
 * format of the letters Y M D H N S F T, and then resolves month names, AM/PM and two-digit years
 * against UpperFormatSettings and CurrentYear.
 */
#include "toolkit/zultools.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <pwd.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wctype.h>

namespace orvo {

// ---------------------------------------------------------------- UTF-8

char32_t DecodeUtf8Char(std::string_view s, size_t &i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len;
    char32_t cp;
    char32_t min;
    // The lead byte fixes the length, the payload bits and the smallest value that length may
    // encode; continuation bytes, 0xC0, 0xC1 and 0xF5..0xFF fall to the else branch and count as
    // one bad byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2; cp = b0 & 0x1F; min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3; cp = b0 & 0x0F; min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4; cp = b0 & 0x07; min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut short by the end of the text yields U+FFFD and advances one byte, so the
    // bytes after it are decoded afresh.
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // Six bits per continuation byte: E2 82 AC gives 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values above U+10FFFF and surrogates. Every error advances exactly
    // one byte, which is what SanitizeUtf8 relies on.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

void AppendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u32string Utf8ToU32(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        out += DecodeUtf8Char(s, i);
    return out;
}

std::string U32ToUtf8(std::u32string_view s)
{
    std::string out;
    // Reserves one byte per code point, a lower bound that grows for anything beyond ASCII.
    out.reserve(s.size());
    for (char32_t c : s)
        AppendUtf8(out, c);
    return out;
}

std::string SanitizeUtf8(std::string s)
{
    // Most texts are valid: only rebuild from the first bad byte on.
    size_t i = 0;
    while (i < s.size()) {
        const size_t start = i;
        // Errors advance one byte, so a three-byte advance that yields 0xFFFD is a U+FFFD already
        // present in the text, and it is kept as it is.
        if (DecodeUtf8Char(s, i) == 0xFFFD && !(i - start == 3 && s.compare(start, 3, "\xEF\xBF\xBD") == 0)) {
            // The bytes before start decoded cleanly and are copied unchanged; from start on, each
            // character is decoded and re-encoded, so each bad byte becomes its own U+FFFD.
            std::string out(s, 0, start);
            for (size_t j = start; j < s.size();)
                AppendUtf8(out, DecodeUtf8Char(s, j));
            return out;
        }
    }
    return s;
}

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char32_t c = DecodeUtf8Char(s, i);
        // U+1F600 becomes 0xD83D 0xDE00: 0xF600 shifted right by 10 is 0x3D, and its low ten bits
        // are 0x200.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; any other
        // surrogate, alone or in the wrong order, becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// ---------------------------------------------------------------- locale

namespace {

// The locale whose character tables we use for upper-casing: the user's when
// it is a UTF-8 locale, else C.UTF-8 (code points are Unicode either way).
locale_t ctypeLocale()
{
    // Runs once, on first use, and the chosen locale is kept for the rest of the run. If neither
    // C.UTF-8 nor C can be created, loc is null and upperChar changes only ASCII.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "", nullptr);
        if (l && std::strcmp(nl_langinfo_l(CODESET, l), "UTF-8") == 0)
            return l;
        if (l)
            freelocale(l);
        l = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        return l ? l : newlocale(LC_ALL_MASK, "C", nullptr);
    }();
    return loc;
}

char32_t upperChar(char32_t c)
{
    // ASCII is handled without the locale, so the common case makes no library call.
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    const locale_t loc = ctypeLocale();
    return loc ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), loc)) : c;
}

std::string upperText(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        AppendUtf8(out, upperChar(DecodeUtf8Char(s, i)));
    return out;
}

std::string upperFirst(std::string_view s)
{
    if (s.empty())
        return {};
    size_t i = 0;
    std::string out;
    AppendUtf8(out, upperChar(DecodeUtf8Char(s, i)));
    // Only the first character is changed; the rest is copied byte for byte.
    out.append(s.substr(i));
    return out;
}

// Text of a locale item converted to UTF-8 from the locale's code set.
std::string localeText(nl_item item, locale_t loc, const char *codeset)
{
    const char *raw = nl_langinfo_l(item, loc);
    std::string in = raw ? raw : "";
    // UTF-8 locales and empty items need no conversion.
    if (in.empty() || std::strcmp(codeset, "UTF-8") == 0)
        return in;
    iconv_t cd = iconv_open("UTF-8", codeset);
    // If the converter cannot be opened or conversion fails, the raw bytes are kept, with
    // malformed UTF-8 replaced.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return SanitizeUtf8(in);
    // Each source character takes at least one byte and turns into at most four UTF-8 bytes, so
    // four bytes per input byte plus slack is always enough room.
    std::string out(in.size() * 4 + 4, '\0');
    char *src = in.data();
    size_t srcLeft = in.size();
    char *dst = out.data();
    size_t dstLeft = out.size();
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok)
        return SanitizeUtf8(in);
    // dstLeft is the unused tail, so this trims out to the bytes actually written.
    out.resize(out.size() - dstLeft);
    return out;
}

// First literal character of a strftime format that is not part of a
// conversion and not a blank: "%H:%M:%S" gives ":", "%d.%m.%Y" gives ".".
std::string separatorOf(std::string_view fmt, std::string_view fallback)
{
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%') {
            ++i;
            // Skips flags and the E and O modifiers after '%'. The composite conversions %T and %R
            // imply ':', %D implies '/' and %F implies '-'; any other conversion letter is passed
            // over by the continue.
            while (i < fmt.size() && (fmt[i] == 'E' || fmt[i] == 'O' || fmt[i] == '-' || fmt[i] == '_'
                                      || fmt[i] == '0' || fmt[i] == '^' || fmt[i] == '#'))
                ++i;
            if (i < fmt.size() && (fmt[i] == 'T' || fmt[i] == 'R'))
                return ":";
            if (i < fmt.size() && fmt[i] == 'D')
                return "/";
            if (i < fmt.size() && fmt[i] == 'F')
                return "-";
            continue;
        }
        if (fmt[i] != ' ') {
            // The separator may be a multibyte character, so one whole character is taken; "%d.
            // %m." gives ".".
            size_t j = i;
            DecodeUtf8Char(fmt, j);
            return std::string(fmt.substr(i, j - i));
        }
    }
    return std::string(fallback);
}

FormatSettings makeUpper(const FormatSettings &fs)
{
    FormatSettings up = fs;
    for (auto &m : up.LongMonthNames)
        m = upperText(m);
    up.TimeAMString = upperFirst(fs.TimeAMString);
    up.TimePMString = upperFirst(fs.TimePMString);
    // The upper copy always uses a window of 50, whatever fs holds, and two-digit years are
    // resolved against this copy.
    up.TwoDigitYearCenturyWindow = 50;
    return up;
}

std::string lookupUserName()
{
    std::string name;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd *res = nullptr;
    // Falls back to getlogin_r when the password entry cannot be read or holds no name.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_name)
        name = res->pw_name;
    if (name.empty()) {
        char login[256] = {};
        if (getlogin_r(login, sizeof login) == 0)
            name = login;
    }
    // The name was asked for with a 33-byte buffer: a longer one was "none".
    if (name.empty() || name.size() > 32)
        return "Unknown";
    return name;
}

struct ToolsState {
    std::mutex lock;
    FormatSettings settings;
    FormatSettings upper;
    uint16_t year = 0;
    std::string userName;

    // settings is declared before upper, so it is built first and makeUpper reads a complete
    // value.
    ToolsState()
        : settings(LocaleFormatSettings()), upper(makeUpper(settings)), year(GetCurrentYear()),
          userName(lookupUserName())
    {
    }
};

ToolsState &state()
{
    static ToolsState s;
    return s;
}

// Taken when the program starts, like the rest of the unit state.
[[maybe_unused]] const bool stateTaken = (state(), true);

} // namespace

FormatSettings DefaultFormatSettings()
{
    FormatSettings fs;
    static const char *const longNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    for (int m = 0; m < 12; ++m) {
        fs.LongMonthNames[m] = longNames[m];
        // Short names are the first three letters of the English long names.
        fs.ShortMonthNames[m] = std::string(longNames[m], 3);
    }
    return fs;
}

FormatSettings LocaleFormatSettings()
{
    FormatSettings fs = DefaultFormatSettings();
    // An empty name takes the locale from the environment; if it cannot be created, the English
    // defaults are returned.
    locale_t loc = newlocale(LC_ALL_MASK, "", nullptr);
    if (!loc)
        return fs;
    const std::string codeset = nl_langinfo_l(CODESET, loc);
    // The plain C/POSIX locale keeps the defaults (its thousand separator is empty).
    const char *lcName = nullptr;
#ifdef _NL_LOCALE_NAME
    // _NL_LOCALE_NAME exists only on some C libraries; without it lcName stays null and even the C
    // locale is read item by item.
    lcName = nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), loc);
#endif
    const bool plainC = lcName && (std::strcmp(lcName, "C") == 0 || std::strcmp(lcName, "POSIX") == 0);
    if (!plainC) {
        const auto text = [&](nl_item item) { return localeText(item, loc, codeset.c_str()); };
        // An empty radix keeps the default separator, while an empty thousand separator is stored
        // as empty.
        if (auto s = text(RADIXCHAR); !s.empty())
            fs.DecimalSeparator = s;
        fs.ThousandSeparator = text(THOUSEP);
        fs.DateSeparator = separatorOf(text(D_FMT), "/");
        fs.TimeSeparator = separatorOf(text(T_FMT), ":");
        static const nl_item mon[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                        MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
        static const nl_item abmon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                          ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
        for (int m = 0; m < 12; ++m) {
            if (auto s = text(mon[m]); !s.empty())
                fs.LongMonthNames[m] = s;
            if (auto s = text(abmon[m]); !s.empty())
                fs.ShortMonthNames[m] = s;
        }
        fs.TimeAMString = text(AM_STR);
        fs.TimePMString = text(PM_STR);
    }
    // Every text was copied out through localeText, so nothing refers to loc after it is freed.
    freelocale(loc);
    return fs;
}

const FormatSettings &GetFormatSettings()
{
    return state().settings;
}

void SetFormatSettings(const FormatSettings &fs)
{
    ToolsState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.settings = fs;
    // The upper copy is rebuilt from the new settings in the same locked step, so the two always
    // match.
    s.upper = makeUpper(fs);
}

const FormatSettings &UpperFormatSettings()
{
    return state().upper;
}

uint16_t CurrentYear()
{
    return state().year;
}

void SetCurrentYear(uint16_t year)
{
    // Changes the year that fills a missing year and the base of the two-digit window in
    // StrToSQLTimeStamp.
    state().year = year;
}

uint16_t GetCurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900.
    return static_cast<uint16_t>(tm.tm_year + 1900);
}

const std::string &UserName()
{
    return state().userName;
}

std::string UpperCase(std::string_view s)
{
    return upperText(s);
}

// ---------------------------------------------------------------- texts

StringArray SplitString(std::string_view s, std::string_view sep)
{
    StringArray out;
    // An empty separator gives an empty array. Otherwise n hits give n + 1 pieces, empty ones
    // included: "a,,b" split on "," gives "a", "", "b", and an empty s gives one empty text.
    if (sep.empty())
        return out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = s.find(sep, pos);
        if (hit == std::string_view::npos) {
            out.emplace_back(s.substr(pos));
            return out;
        }
        out.emplace_back(s.substr(pos, hit - pos));
        pos = hit + sep.size();
    }
}

namespace {

// Byte offset of the first occurrence of needle (already upper-cased code
// points) in hay at or after `from`, comparing upper-cased characters.
size_t findNoCase(std::string_view hay, const std::u32string &needle, size_t from)
{
    if (needle.empty())
        return from <= hay.size() ? from : std::string_view::npos;
    // Tags start with '<', which no other character upper-cases to: jump
    // from one to the next.
    const bool jump = needle[0] < 0x80 && !(needle[0] >= 'A' && needle[0] <= 'Z');
    for (size_t start = from; start < hay.size();) {
        if (jump) {
            // memchr finds the next byte equal to the needle's first character, so positions where
            // it cannot match are skipped.
            const void *hit = std::memchr(hay.data() + start, int(needle[0]), hay.size() - start);
            if (!hit)
                break;
            start = size_t(static_cast<const char *>(hit) - hay.data());
        }
        size_t i = start;
        size_t k = 0;
        // ASCII bytes are upper-cased inline; other characters are decoded and upper-cased through
        // the locale, so i may advance by up to four bytes per needle character.
        while (k < needle.size() && i < hay.size()) {
            const auto b = static_cast<unsigned char>(hay[i]);
            char32_t c;
            if (b < 0x80) {
                c = (b >= 'a' && b <= 'z') ? b - 32 : b;
                ++i;
            } else {
                c = upperChar(DecodeUtf8Char(hay, i));
            }
            if (c != needle[k])
                break;
            ++k;
        }
        if (k == needle.size())
            return start;
        // Next character start.
        DecodeUtf8Char(hay, start);
    }
    return std::string_view::npos;
}

std::u32string upperPoints(std::string_view s)
{
    std::u32string out = Utf8ToU32(s);
    for (auto &c : out)
        c = upperChar(c);
    return out;
}

} // namespace

std::string GetXmlValue(std::string_view xmlText, std::string_view tagName)
{
    std::string tag("</");
    tag.append(tagName).append(">");
    // For tagName "Name", close holds "</NAME>", and erasing the '/' leaves "<NAME>" for open.
    const std::u32string close = upperPoints(tag);
    tag.erase(1, 1);
    const std::u32string open = upperPoints(tag);
    std::string_view head = xmlText;
    // Only the text before the first closing tag is searched, and the value runs from the end of
    // the opening tag up to it; "<a>x</a>" with tag "A" gives "x". Without a closing tag, the
    // value runs to the end of the text.
    if (const size_t c = findNoCase(xmlText, close, 0); c != std::string_view::npos)
        head = xmlText.substr(0, c);
    const size_t o = findNoCase(head, open, 0);
    if (o == std::string_view::npos)
        return {};
    // The match may have consumed a different byte count than the tag text;
    // skip exactly the matched characters.
    size_t i = o;
    for (size_t k = 0; k < open.size(); ++k)
        DecodeUtf8Char(head, i);
    return std::string(head.substr(i));
}

// ---------------------------------------------------------------- dates

namespace {

bool isBlankChar(char32_t c)
{
    // ASCII blanks, NEL and no-break space, then the Unicode space, line and paragraph separators;
    // any of them matches any other as a single space.
    if (c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0)
        return true;
    // Space, line and paragraph separators (Zs, Zl, Zp).
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
           || c == 0x205F || c == 0x3000;
}

int letterIndex(char32_t f)
{
    // The indexes match the enum Y..T in StrToSQLTimeStamp, which uses them to pick a slot in
    // items.
    switch (f) {
    case 'Y': return 0;
    case 'M': return 1;
    case 'D': return 2;
    case 'H': return 3;
    case 'N': return 4;
    case 'S': return 5;
    case 'F': return 6;
    case 'T': return 7;
    default: return -1;
    }
}

bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

void takeDigit(DTItem &item, char32_t c)
{
    // Each digit shifts the value by one decimal place; values past 65535 wrap modulo 65536.
    item.value = static_cast<uint16_t>(item.value * 10 + (c - '0'));
    item.digits = static_cast<uint8_t>(item.digits + 1);
    item.parsed = true;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

char32_t firstChar(std::string_view s)
{
    if (s.empty())
        return 0;
    size_t i = 0;
    return DecodeUtf8Char(s, i);
}

// Characters of s; with upper, a to z become A to Z (nothing else changes).
void decodeInto(std::u32string &out, std::string_view s, bool upper)
{
    out.clear();
    for (size_t i = 0; i < s.size();) {
        char32_t c = DecodeUtf8Char(s, i);
        if (upper && c >= 'a' && c <= 'z')
            c -= 32;
        out += c;
    }
}

std::string asciiUpper(std::string_view s)
{
    // Only a to z change; the result is used in the error text.
    std::string out(s);
    for (auto &ch : out)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 32);
    return out;
}

} // namespace

void StrToSQLTimeStamp(SQLTimeStamp &result, std::string_view value, std::string_view format)
{
    // result is cleared first, so it reads as all zero if the parse throws.
    result = SQLTimeStamp{};
    DTItem items[8];
    enum { Y, M, D, H, N, S, F, T };

    // Decoded once per thread into reused buffers: the parser runs per symbol.
    thread_local std::u32string v;
    thread_local std::u32string fmt;
    // The value is upper-cased for ASCII only, and month text is compared with the upper-cased
    // settings later.
    decodeInto(v, value, true);
    decodeInto(fmt, format, false);
    // A ':' in the format stands for the locale's time separator, and ':' itself when that
    // separator is empty.
    char32_t timeSep = firstChar(GetFormatSettings().TimeSeparator);
    if (timeSep == 0)
        timeSep = ':';

    size_t i = 0;
    while (i < v.size() && v[i] == U' ')
        ++i;
    size_t p = 0;
    bool ok = true;
    // Stops at the first mismatch or when either text runs out; format letters that were never
    // reached leave their items unparsed.
    while (ok && i < v.size() && p < fmt.size()) {
        char32_t f = fmt[p++];
        if (f == ':')
            f = timeSep;
        char32_t c = v[i];
        if (isBlankChar(c))
            c = U' ';
        if (isBlankChar(f))
            f = U' ';
        const int li = letterIndex(f);
        if (li >= 0) {
            DTItem &item = items[li];
            if (isDigit(c)) {
                takeDigit(item, c);
                // A lone letter (or the last of a run of one) takes up to two digits.
                const bool nextDiffers = p >= fmt.size() || fmt[p] != f;
                if (item.digits == 1 && nextDiffers && i + 1 < v.size() && isDigit(v[i + 1])) {
                    ++i;
                    takeDigit(item, v[i]);
                }
            } else if (li == M || li == T) {
                AppendUtf8(item.StrValue, c);
            } else {
                ok = false;
            }
        } else if (c != f) {
            ok = false;
        }
        // On a mismatch i is not advanced, and the loop ends.
        if (ok)
            ++i;
    }

    const FormatSettings &up = UpperFormatSettings();
    if (!items[M].StrValue.empty()) {
        // 13 remains when no name matches; the first month whose upper-cased name starts with the
        // text wins, so with English names "MA" gives 3, not 5.
        uint16_t month = 13;
        for (int m = 0; m < 12; ++m) {
            if (startsWith(up.LongMonthNames[m], items[M].StrValue)) {
                month = static_cast<uint16_t>(m + 1);
                break;
            }
        }
        items[M].value = month;
    }
    if (!items[T].StrValue.empty()) {
        // Only first characters are compared: "PM" with hour 3 gives 15, and "AM" with hour 12
        // gives 0.
        const char32_t c = upperChar(firstChar(items[T].StrValue));
        const char32_t pm = firstChar(up.TimePMString);
        const char32_t am = firstChar(up.TimeAMString);
        if (pm != 0 && c == pm && items[H].value < 12)
            items[H].value = static_cast<uint16_t>(items[H].value + 12);
        if (am != 0 && c == am && items[H].value > 11)
            items[H].value = static_cast<uint16_t>(items[H].value - 12);
    }

    SQLTimeStamp ts;
    if (ok) {
        int year = items[Y].value;
        if (!items[Y].parsed) {
            year = CurrentYear();
        } else if (year >= 1 && year <= 99) {
            const int base = int(CurrentYear()) - up.TwoDigitYearCenturyWindow;
            year += (base / 100) * 100;
            if (year < base)
                year += 100;
        }
        ts.Year = static_cast<uint16_t>(year);
    } else {
        // A failed parse still returns its partial result when a date part (month and day) or a
        // time part (hour and minute) is complete, neither part is half-filled, and the month is
        // at most 12; the year is then taken without the century step.
        const bool noDate = !items[M].parsed || !items[D].parsed;
        const bool noTime = !items[H].parsed || !items[N].parsed;
        if ((noDate && noTime) || items[M].parsed != items[D].parsed || items[H].parsed != items[N].parsed
            || items[M].value > 12)
            throw std::runtime_error("'" + asciiUpper(value) + "' is not a valid date and/or time (format: "
                                     + std::string(format) + ")");
        ts.Year = items[Y].value;
    }
    ts.Month = items[M].value;
    ts.Day = items[D].value;
    ts.Hour = items[H].value;
    ts.Minute = items[N].value;
    ts.Second = items[S].value;
    ts.Fractions = items[F].value;
    result = ts;
}

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day at the end of the year; 1970-01-01 traces to 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

bool SQLTimeStampToDateTime(const SQLTimeStamp &ts, double &result)
{
    // An all-zero timestamp stands for the empty date and gives 0.
    if (ts.Year == 0 && ts.Month == 0 && ts.Day == 0 && ts.Hour == 0 && ts.Minute == 0 && ts.Second == 0
        && ts.Fractions == 0) {
        result = 0;
        return true;
    }
    static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (ts.Year < 1 || ts.Year > 9999 || ts.Month < 1 || ts.Month > 12 || ts.Day < 1)
        return false;
    // February gains a day in leap years, so February 29 passes only then.
    const int dim = monthDays[ts.Month - 1] + (ts.Month == 2 && isLeap(ts.Year) ? 1 : 0);
    if (ts.Day > dim || ts.Hour > 23 || ts.Minute > 59 || ts.Second > 59 || ts.Fractions > 999)
        return false;
    // 1899-12-30 is day 0.
    const double date = double(daysFromCivil(ts.Year, ts.Month, ts.Day) - daysFromCivil(1899, 12, 30));
    // Fractions are milliseconds, at most 999, so 12:00:00.000 gives 0.5 of a day.
    const double time = (ts.Hour * 3600000.0 + ts.Minute * 60000.0 + ts.Second * 1000.0 + ts.Fractions) / 86400000.0;
    // Before the epoch the time counts away from zero as well.
    result = date >= 0 ? date + time : date - time;
    return true;
}

} // namespace orvo
