#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Splits at the last backslash, so A\B\C gives key path A\B and name C; a path without one is all
// name with an empty key path.
QString splitValueName(const QString &path, QString *keyPath)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    *keyPath = slash < 0 ? QString() : path.left(slash);
    return slash < 0 ? path : path.mid(slash + 1);
}

// Ignores case and surrounding spaces, so " yes " matches YES.
bool inWords(const QStringList &words, const QString &text)
{
    return words.contains(text.trimmed(), Qt::CaseInsensitive);
}

// Empty means no folder has been set in code, so overrideFolder() falls back to the environment
// variable.
QString ourOverrideFolder;

} // namespace

// ---- SettingsStore ----

SettingsStore::SettingsStore(const QString &fileName)
    : mFile(fileName)
{
    mFile.reload();
}

SettingsStore::~SettingsStore() = default;

const QStringList &SettingsStore::trueWords()
{
    static const QStringList words{QStringLiteral("TRUE"), QStringLiteral("YES"), QStringLiteral("Y")};
    return words;
}

const QStringList &SettingsStore::falseWords()
{
    static const QStringList words{QStringLiteral("FALSE"), QStringLiteral("NO"), QStringLiteral("N")};
    return words;
}

bool SettingsStore::hasValue(const QString &path) const
{
    const auto [section, key] = locate(path);
    return mFile.value(section, key).has_value();
}

QString SettingsStore::readString(const QString &path, const QString &defaultValue) const
{
    const auto [section, key] = locate(path);
    // A missing key gives the default, while a key that is present but empty gives an empty
    // string.
    return mFile.value(section, key).value_or(defaultValue);
}

void SettingsStore::writeString(const QString &path, const QString &value)
{
    const auto [section, key] = locate(path);
    mFile.setValue(section, key, value);
}

int SettingsStore::readInteger(const QString &path, int defaultValue) const
{
    const auto [section, key] = locate(path);
    const std::optional<QString> text = mFile.value(section, key);
    if (!text)
        return defaultValue;
    bool ok = false;
    // Surrounding spaces are ignored, and text that is not a whole number, such as 12abc, yields
    // the default.
    const int value = text->trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

void SettingsStore::writeInteger(const QString &path, int value)
{
    writeString(path, QString::number(value));
}

bool SettingsStore::readBoolean(const QString &path, bool defaultValue) const
{
    const auto [section, key] = locate(path);
    const std::optional<QString> text = mFile.value(section, key);
    if (!text)
        return defaultValue;
    // Words are tried before numbers, so Y reads true, 0 false and 2 true, while anything else,
    // such as maybe, returns the default.
    if (inWords(trueWords(), *text))
        return true;
    if (inWords(falseWords(), *text))
        return false;
    bool ok = false;
    const int number = text->trimmed().toInt(&ok);
    return ok ? number != 0 : defaultValue;
}

void SettingsStore::writeBoolean(const QString &path, bool value)
{
    // Always writes the first word of each list, TRUE or FALSE.
    writeString(path, value ? trueWords().first() : falseWords().first());
}

QStringList SettingsStore::readStringList(const QString &path, const QStringList &defaultValue) const
{
    const QString prefix = path + QLatin1Char('\\');
    const QString countPath = prefix + QLatin1String("Count");
    // A missing or negative count returns the default, so a list stored empty (Count 0) differs
    // from one never stored.
    int count = readInteger(countPath, -1);
    if (count < 0)
        return defaultValue;
    // A damaged count must not run far past the items the file holds.
    const qsizetype held = mFile.keys(locate(countPath).first).size() - 1;
    // held is the number of keys in the list's section minus Count itself, so Count=10 with three
    // items present reads only Item0 to Item2.
    count = int(std::min<qsizetype>(count, held));
    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(readString(prefix + QLatin1String("Item") + QString::number(i), QString()));
    return items;
}

void SettingsStore::writeStringList(const QString &path, const QStringList &value)
{
    // The sub-path holds nothing but the list: drop items of a longer old list.
    const QString prefix = path + QLatin1Char('\\');
    // The list owns the whole section that locate() gives its Count key, so clearing it first
    // leaves no stale items from a longer earlier list.
    mFile.removeSection(locate(prefix + QLatin1String("Count")).first);
    writeInteger(prefix + QLatin1String("Count"), int(value.size()));
    for (int i = 0; i < value.size(); ++i)
        writeString(prefix + QLatin1String("Item") + QString::number(i), value.at(i));
}

void SettingsStore::reload()
{
    mFile.reload();
}

bool SettingsStore::flush()
{
    // Writes only when something changed, so an untouched store returns true without opening the
    // file.
    return !mFile.hasPendingChanges() || mFile.save();
}

// ---- IniSettingsStore ----

IniSettingsStore::IniSettingsStore(const QString &fileName)
    : SettingsStore(fileName)
{
}

std::pair<QString, QString> IniSettingsStore::locate(const QString &path) const
{
    QString section;
    const QString key = splitValueName(path, &section);
    return {section.isEmpty() ? QString(defaultSection()) : section, key};
}

// ---- RegistryStandInStore ----

RegistryStandInStore::RegistryStandInStore(Hive hive, const QString &rootKey)
    : SettingsStore(storelocations::registryFileName(hive))
    , mHive(hive)
    , mRootKey(rootKey)
{
}

std::pair<QString, QString> RegistryStandInStore::locate(const QString &path) const
{
    QString subKey;
    const QString name = splitValueName(path, &subKey);
    // With root SOFTWARE\Tarvell, the path DlgFrm\Left maps to section SOFTWARE\Tarvell\DlgFrm and
    // key Left, and a bare name maps to the root key's own section.
    return {subKey.isEmpty() ? mRootKey : mRootKey + QLatin1Char('\\') + subKey, name};
}

// ---- storelocations ----

namespace storelocations {

void setOverrideFolder(const QString &folder)
{
    ourOverrideFolder = folder;
}

QString overrideFolder()
{
    // A folder set in code wins over ORVO_SETTINGS_DIR, and when both are empty there is no
    // override.
    if (!ourOverrideFolder.isEmpty())
        return ourOverrideFolder;
    return qEnvironmentVariable("ORVO_SETTINGS_DIR");
}

static QString configFolder()
{
    const QString folder = overrideFolder();
    if (!folder.isEmpty())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString chooseIniFolder(const QString &programFolder, const QString &configFolder)
{
    const QFileInfo info(programFolder);
    // The program folder is used only when it names an existing writable directory.
    if (!programFolder.isEmpty() && info.isDir() && info.isWritable())
        return programFolder;
    return configFolder;
}

QString iniFileName()
{
    const QString folder = overrideFolder();
    // With an override, orvo.ini goes directly into that folder, while the hives go into its
    // Tarvell sub-folder through configFolder().
    const QString chosen = !folder.isEmpty()
                               ? folder
                               : chooseIniFolder(QCoreApplication::applicationDirPath(),
                                                 QDir(configFolder()).filePath(QStringLiteral("Tarvell")));
    return QDir(chosen).filePath(QStringLiteral("orvo.ini"));
}

QString registryFileName(RegistryStandInStore::Hive hive)
{
    // Any hive other than LocalMachine maps to the current-user file.
    const QString name = hive == RegistryStandInStore::Hive::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE.ini")
                                                                          : QStringLiteral("HKEY_CURRENT_USER.ini");
    return QDir(configFolder()).filePath(QStringLiteral("Tarvell/") + name);
}

} // namespace storelocations
