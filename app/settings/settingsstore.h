#pragma once

#include "settings/inifile.h"

#include <QString>
#include <QStringList>

#include <utility>

// The program's settings stores. A value is addressed by a path "A\B": the
// value B under the section or key A (see each store for what A means).
// Booleans are written "TRUE"/"FALSE" and read from the word lists below;
// string lists are a sub-path holding "Count" and "Item0", "Item1", ...
//
// Every store is a file that is read when the store is made and written by
// flush(). A store that cannot be written keeps working from memory and
// reports nothing to the user; flush() only says so to its caller.
class SettingsStore
{
public:
    virtual ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    static const QStringList &trueWords();  // "TRUE", "YES", "Y"
    static const QStringList &falseWords(); // "FALSE", "NO", "N"

    bool hasValue(const QString &path) const;
    QString readString(const QString &path, const QString &defaultValue) const;
    void writeString(const QString &path, const QString &value);
    int readInteger(const QString &path, int defaultValue) const;
    void writeInteger(const QString &path, int value);
    bool readBoolean(const QString &path, bool defaultValue) const;
    void writeBoolean(const QString &path, bool value);
    QStringList readStringList(const QString &path, const QStringList &defaultValue) const;
    void writeStringList(const QString &path, const QStringList &value);

    // Reads the file again, keeping changes not yet written.
    void reload();
    // Writes pending changes; false when the file could not be written.
    bool flush();

    const QString &fileName() const { return mFile.fileName(); }
    const IniFile &file() const { return mFile; }

protected:
    explicit SettingsStore(const QString &fileName);
    // The section and key of the file that hold a path's value.
    virtual std::pair<QString, QString> locate(const QString &path) const = 0;

private:
    IniFile mFile;
};

// "orvo.ini": "A" is the section, "B" the key; a path without a backslash
// goes to the default section "orvo".
class IniSettingsStore : public SettingsStore
{
public:
    explicit IniSettingsStore(const QString &fileName);
    static QLatin1String defaultSection() { return QLatin1String("orvo"); }

protected:
    std::pair<QString, QString> locate(const QString &path) const override;
};

// The registry stand-in: one file per hive, whose sections are full key
// paths ("SOFTWARE\Tarvell\DlgFrm") and whose keys are the value names.
// "A" is a sub-key of the store's root key.
class RegistryStandInStore : public SettingsStore
{
public:
    enum class Hive { LocalMachine, CurrentUser };

    explicit RegistryStandInStore(Hive hive, const QString &rootKey = defaultRootKey());
    static QLatin1String defaultRootKey() { return QLatin1String("SOFTWARE\\Tarvell"); }

    Hive hive() const { return mHive; }
    const QString &rootKey() const { return mRootKey; }

protected:
    std::pair<QString, QString> locate(const QString &path) const override;

private:
    Hive mHive;
    QString mRootKey;
};

// Where the stores' files live.
namespace storelocations {

// "orvo.ini" in the program's folder when that folder is writable, else in
// the "Tarvell" folder of the user's configuration folder.
QString iniFileName();
// <configuration folder>/Tarvell/HKEY_LOCAL_MACHINE.ini or HKEY_CURRENT_USER.ini.
QString registryFileName(RegistryStandInStore::Hive hive);
// The rule behind iniFileName(), for given folders.
QString chooseIniFolder(const QString &programFolder, const QString &configFolder);

// Puts every store into one folder (orvo.ini there, the hives in its
// "Tarvell" sub-folder); empty restores the normal places. The environment
// variable ORVO_SETTINGS_DIR does the same when no folder is set here.
void setOverrideFolder(const QString &folder);
QString overrideFolder();

} // namespace storelocations
