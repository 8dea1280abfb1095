#pragma once

#include <QString>

// The text of one version value of a program file: "FileVersion",
// "ProductVersion", "FileDescription", "ProductName" or "CompanyName".
// Linux executables carry no version resource, so the build embeds the
// program's own values; they are returned for the running program's file
// (an empty file name means that file too). Any other file, or any other
// value name, gives an empty text.
QString getFileVersionValue(const QString &fileName, const QString &valueName);
