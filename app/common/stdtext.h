#pragma once

#include <QFile>
#include <QString>

#include <string>
#include <string_view>

// The core's texts are UTF-8 in std::string; Qt's texts are made from them
// here, and go back to the core through toStd.
inline QString fromStd(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

inline std::string toStd(const QString &s)
{
    return s.toStdString();
}

// A file name for the core, in the file system's encoding: every file name
// the core opens or writes comes through here.
inline std::string pathToStd(const QString &fileName)
{
    return QFile::encodeName(fileName).toStdString();
}
