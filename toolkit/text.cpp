// Regional settings and the unit's start-up state, upper-casing, splitting
// and XML values.

#include "toolkit/text.h"
#include "toolkit/utf8.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <initializer_list>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>
#include <wctype.h>

namespace orvo {

// ---------------------------------------------------------------- locale

namespace {

// The locale whose character tables we use for upper-casing: the user's when
// it is a UTF-8 locale, else C.UTF-8 (code points are Unicode either way).
locale_t ctypeLocale()
{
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

std::string upperText(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        AppendUtf8(out, UpperChar(DecodeUtf8Char(s, i)));
    return out;
}

std::string upperFirst(std::string_view s)
{
    if (s.empty())
        return {};
    size_t i = 0;
    std::string out;
    AppendUtf8(out, UpperChar(DecodeUtf8Char(s, i)));
    out.append(s.substr(i));
    return out;
}

// Text of a locale item converted to UTF-8 from the locale's code set.
std::string localeText(nl_item item, locale_t loc, const char *codeset)
{
    const char *raw = nl_langinfo_l(item, loc);
    std::string in = raw ? raw : "";
    if (in.empty() || std::strcmp(codeset, "UTF-8") == 0)
        return in;
    iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return SanitizeUtf8(in);
    std::string out(in.size() * 4 + 4, '\0');
    char *src = in.data();
    size_t srcLeft = in.size();
    char *dst = out.data();
    size_t dstLeft = out.size();
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok)
        return SanitizeUtf8(in);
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
            while (i < fmt.size() && (fmt[i] == 'E' || fmt[i] == 'O' || fmt[i] == '-' || fmt[i] == '_' ||
                                      fmt[i] == '0' || fmt[i] == '^' || fmt[i] == '#'))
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
    up.TwoDigitYearCenturyWindow = 50;
    return up;
}

std::string lookupUserName()
{
    std::string name;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd *res = nullptr;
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

// The settings are immutable snapshots: a reader takes the current one
// without a lock and may keep using it while another thread installs a new
// one. Replaced snapshots are kept (settings change a handful of times in a
// run, and settings met before take their snapshot again), so no reader is
// ever left with a dangling reference.
struct Snapshot {
    FormatSettings settings;
    FormatSettings upper;
};

struct ToolsState {
    std::mutex lock;   // serialises writers
    std::atomic<const Snapshot *> current{nullptr};
    std::vector<std::unique_ptr<Snapshot>> all;
    uint16_t year = 0;
    std::string userName;

    ToolsState() : year(GetCurrentYear()), userName(lookupUserName()) { install(LocaleFormatSettings()); }

    void install(const FormatSettings &fs)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto &kept : all)
            if (kept->settings == fs) {
                current.store(kept.get(), std::memory_order_release);
                return;
            }
        auto snap = std::make_unique<Snapshot>();
        snap->settings = fs;
        snap->upper = makeUpper(fs);
        current.store(snap.get(), std::memory_order_release);
        all.push_back(std::move(snap));
    }
};

ToolsState &state()
{
    static ToolsState s;
    return s;
}

const Snapshot &snapshot()
{
    return *state().current.load(std::memory_order_acquire);
}

// Taken when the program starts, like the rest of the unit state.
[[maybe_unused]] const bool stateTaken = (state(), true);

}   // namespace

FormatSettings DefaultFormatSettings()
{
    FormatSettings fs;
    static const char *const longNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    for (int m = 0; m < 12; ++m) {
        fs.LongMonthNames[m] = longNames[m];
        fs.ShortMonthNames[m] = std::string(longNames[m], 3);
    }
    return fs;
}

FormatSettings LocaleFormatSettings()
{
    FormatSettings fs = DefaultFormatSettings();
    locale_t loc = newlocale(LC_ALL_MASK, "", nullptr);
    if (!loc)
        return fs;
    const std::string codeset = nl_langinfo_l(CODESET, loc);
    // The plain C/POSIX locale keeps the defaults (its thousand separator is empty).
    const char *lcName = nullptr;
#ifdef _NL_LOCALE_NAME
    lcName = nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), loc);
#endif
    const bool plainC = lcName && (std::strcmp(lcName, "C") == 0 || std::strcmp(lcName, "POSIX") == 0);
    if (!plainC) {
        const auto text = [&](nl_item item) { return localeText(item, loc, codeset.c_str()); };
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
    freelocale(loc);
    return fs;
}

const FormatSettings &GetFormatSettings()
{
    return snapshot().settings;
}

void SetFormatSettings(const FormatSettings &fs)
{
    state().install(fs);
}

const FormatSettings &UpperFormatSettings()
{
    return snapshot().upper;
}

uint16_t CurrentYear()
{
    return state().year;
}

void SetCurrentYear(uint16_t year)
{
    state().year = year;
}

uint16_t GetCurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return static_cast<uint16_t>(tm.tm_year + 1900);
}

const std::string &UserName()
{
    return state().userName;
}

char32_t UpperChar(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    const locale_t loc = ctypeLocale();
    return loc ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), loc)) : c;
}

// ---------------------------------------------------------------- texts

StringArray SplitString(std::string_view s, std::string_view sep)
{
    StringArray out;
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

// The upper-cased character at i; i moves past it. ASCII letters by
// themselves, whatever the locale's tables say.
char32_t upperCharAt(std::string_view s, size_t &i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return (b >= 'a' && b <= 'z') ? b - 32 : b;
    }
    return UpperChar(DecodeUtf8Char(s, i));
}

// Byte offset of the first occurrence of needle (already upper-cased code
// points) in hay at or after `from`, comparing upper-cased characters.
size_t findNoCase(std::string_view hay, std::u32string_view needle, size_t from)
{
    if (needle.empty())
        return from <= hay.size() ? from : std::string_view::npos;
    // Tags start with '<', which no other character upper-cases to: jump
    // from one to the next.
    const bool jump = needle[0] < 0x80 && !(needle[0] >= 'A' && needle[0] <= 'Z');
    for (size_t start = from; start < hay.size();) {
        if (jump) {
            const void *hit = std::memchr(hay.data() + start, int(needle[0]), hay.size() - start);
            if (!hit)
                break;
            start = size_t(static_cast<const char *>(hit) - hay.data());
        }
        size_t i = start;
        size_t k = 0;
        while (k < needle.size() && i < hay.size() && upperCharAt(hay, i) == needle[k])
            ++k;
        if (k == needle.size())
            return start;
        // Next character start.
        DecodeUtf8Char(hay, start);
    }
    return std::string_view::npos;
}

// The upper-cased code points of s, without an allocation for the short
// tags and keywords looked for most of the time.
class UpperPoints {
public:
    // The pieces one after the other.
    explicit UpperPoints(std::initializer_list<std::string_view> pieces)
    {
        size_t bytes = 0;
        for (std::string_view s : pieces)
            bytes += s.size();
        const bool big = bytes > mSmall.size();
        for (std::string_view s : pieces)
            for (size_t i = 0; i < s.size();) {
                const char32_t c = upperCharAt(s, i);
                if (big)
                    mBig.push_back(c);
                else
                    mSmall[mCount++] = c;
            }
    }
    std::u32string_view View() const
    {
        return mBig.empty() ? std::u32string_view(mSmall.data(), mCount) : std::u32string_view(mBig);
    }

private:
    std::array<char32_t, 64> mSmall{};
    size_t mCount = 0;
    std::u32string mBig;
};

}   // namespace

size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from)
{
    return findNoCase(hay, UpperPoints({needle}).View(), from);
}

bool SameTextNoCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

bool ParseInteger(std::string_view s, int64_t &value)
{
    s = Trim(s);
    if (s.size() > 1 && s[0] == '+' && s[1] != '-')
        s.remove_prefix(1);
    int64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    value = v;
    return true;
}

bool ParseInteger(std::string_view s, int32_t &value)
{
    int64_t v = 0;
    if (!ParseInteger(s, v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// Length of the entity at s[0] == '&' and its decoded text, or 0.
size_t entity(std::string_view s, std::string &out)
{
    const size_t semi = s.find(';');
    if (semi == std::string_view::npos || semi < 2 || semi > 12)
        return 0;
    const std::string_view name = s.substr(1, semi - 1);
    static const struct {
        const char *name;
        char ch;
    } named[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto &e : named)
        if (name == e.name) {
            out += e.ch;
            return semi + 1;
        }
    if (name[0] != '#')
        return 0;
    uint32_t cp = 0;
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return 0;
    for (char c : digits) {
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = uint32_t(c - '0');
        else if (hex && asciiLower(c) >= 'a' && asciiLower(c) <= 'f')
            d = uint32_t(asciiLower(c) - 'a' + 10);
        else
            return 0;
        cp = cp * (hex ? 16 : 10) + d;
        if (cp > 0x10FFFF)
            return 0;
    }
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    AppendUtf8(out, char32_t(cp));
    return semi + 1;
}

}   // namespace

std::string XmlDecode(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const size_t amp = s.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, amp - i));
        const size_t n = entity(s.substr(amp), out);
        if (n == 0) {
            out += '&';
            i = amp + 1;
        } else {
            i = amp + n;
        }
    }
    return out;
}

void AppendXmlEscaped(std::string &out, std::string_view s)
{
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

std::string GetXmlValue(std::string_view xmlText, std::string_view tagName)
{
    return std::string(GetXmlRawValue(xmlText, tagName));
}

std::string_view GetXmlRawValue(std::string_view xmlText, std::string_view tagName)
{
    const UpperPoints closeTag({"</", tagName, ">"});
    const UpperPoints openTag({"<", tagName, ">"});
    const std::u32string_view open = openTag.View();
    std::string_view head = xmlText;
    if (const size_t c = findNoCase(xmlText, closeTag.View(), 0); c != std::string_view::npos)
        head = xmlText.substr(0, c);
    const size_t o = findNoCase(head, open, 0);
    if (o == std::string_view::npos)
        return {};
    // The match may have consumed a different byte count than the tag text;
    // skip exactly the matched characters.
    size_t i = o;
    for (size_t k = 0; k < open.size(); ++k)
        DecodeUtf8Char(head, i);
    return head.substr(i);
}

}   // namespace orvo
