/*
 * Answers version queries from values built into the program rather than from a file's resource.
 * isOwnFile() decides whether the named file is the running executable. Only then is the value
 * name looked up, without regard to case, in a fixed table.
 */
#include "common/versioninfo.h"

#include "versioninfo_values.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

bool isOwnFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return true;
    const QString own = QCoreApplication::applicationFilePath();
    if (own.isEmpty())
        return false;
    // Both paths are made canonical so that links and relative names still match. A missing file
    // gives an empty canonical path, so it never counts as the program's own.
    const QString a = QFileInfo(fileName).canonicalFilePath();
    return !a.isEmpty() && a == QFileInfo(own).canonicalFilePath();
}

} // namespace

QString getFileVersionValue(const QString &fileName, const QString &valueName)
{
    if (!isOwnFile(fileName))
        return {};
    static const struct
    {
        const char *name;
        const char *value;
    } values[] = {
        {"FileVersion", ORVO_FILE_VERSION},         {"ProductVersion", ORVO_FILE_VERSION},
        {"FileDescription", ORVO_FILE_DESCRIPTION}, {"ProductName", ORVO_FILE_DESCRIPTION},
        {"CompanyName", ORVO_COMPANY_NAME},
    };
    for (const auto &v : values) {
        if (valueName.compare(QLatin1String(v.name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(v.value);
    }
    return {};
}
