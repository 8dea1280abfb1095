#pragma once

#include <QString>

#include <string_view>

// The core's texts are UTF-8 in std::string; Qt's texts are made from them here.
inline QString fromStd(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
