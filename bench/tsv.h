#pragma once
// The dump format of qvdtool: tab-separated UTF-8 with \t \n \r \\ escaped
// and \N for null.

#include <string>
#include <string_view>

inline void appendTsvEscaped(std::string &out, std::string_view s)
{
    for (char c : s) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
}
