/*
 * Tests the settings layer: the INI file reader and writer, the stores built on it (one on the INI
 * file, one on each registry hive file), typed Setting reads with their defaults, and
 * WindowStateStore's saving and restoring of window placement. The stored-settings slots share one
 * table, storedValues(). installStoredSettings copies three fixed files to where openStore's
 * stores read them. readAs and writeAs move each value by its QVariant type, and fileKeys turns a
 * table path into the file's "Section/Key" names so every key the files hold can be matched
 * against the table. MainWindowLike wires a WindowStateStore the way the main window is stored,
 * for the placement round trips.
 */
#include "settings/settingsstore.h"
#include "settings/windowstorage.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "dialogs/optionsdialog.h"
#include "metadata/metadatadialog.h"
#include "recordgrid/recordgrid.h"
#include "recordgrid/recordgridframe.h"
#include "common/themes.h"
#include "storefixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// A window stored the way the main window is.
struct MainWindowLike
{
    // Every instance uses the main window's prefix and keeps state, size and position, whatever
    // INI file name it is given.
    explicit MainWindowLike(const QString &iniName)
        : ini(iniName)
        , fs(&window, settings::mainwindow::prefix,
             WindowStateStore::KeepState | WindowStateStore::KeepSize | WindowStateStore::KeepPosition)
    {
        // The default show command comes from the showCmd setting, which firstRunGivesEveryDefault
        // reads as maximised with no file, so a first show with no stored value maximises the
        // window.
        fs.setSettingsStore(&ini);
        // Built with the version check off, like the main window, whose section
        // mainWindowPlacementRoundTrip checks to hold no FormVersion key.
        fs.setVersionCheck(false);
        fs.setDefaultShowCmd(settings::mainwindow::showCmd.defaultValue);
        // Both lambdas capture this, so the object must stay where it was built. The getter
        // supplies D_Visible when the store saves, and the setter receives the stored or default
        // value when it restores.
        fs.addProperty<bool>(
            settings::mainwindow::bannerVisible, [this] { return banner; }, [this](const bool &v) { banner = v; });
    }

    // The declaration order is needed: window is constructed before fs, which is handed its
    // address, and fs is destroyed before window and ini.
    IniSettingsStore ini;
    QWidget window;
    WindowStateStore fs;
    // A restore with no file still sets this through the setter. mainWindowPlacementRoundTrip sets
    // it false before the first show and finds it true afterwards, the bannerVisible default.
    bool banner = true;
};

// The settings files written by the program before its classes and files
// were renamed (tests/app/stored-settings): orvo.ini and the two registry
// stand-in hives.
enum class Stored { Ini, Machine, User };

// Maps each Stored kind to its fixed file in the folder named by ORVO_STORED_SETTINGS_DIR: the INI
// file, or one of the two hive files in a subfolder.
QString storedFile(Stored s)
{
    const QDir dir(QStringLiteral(ORVO_STORED_SETTINGS_DIR));
    switch (s) {
    case Stored::Ini: return dir.filePath(QStringLiteral("orvo.ini"));
    case Stored::Machine: return dir.filePath(QStringLiteral("Tarvell/HKEY_LOCAL_MACHINE.ini"));
    // User falls through to the final return, so the function returns a path for any value, even
    // one outside the enum.
    case Stored::User: break;
    }
    return dir.filePath(QStringLiteral("Tarvell/HKEY_CURRENT_USER.ini"));
}

// Makes a new store for each call, owned by the caller: the INI store on iniName(), or a
// RegistryStandInStore on the matching hive.
std::unique_ptr<SettingsStore> openStore(Stored s)
{
    switch (s) {
    case Stored::Ini: return std::make_unique<IniSettingsStore>(iniName());
    case Stored::Machine: return std::make_unique<RegistryStandInStore>(RegistryStandInStore::Hive::LocalMachine);
    case Stored::User: break;
    }
    return std::make_unique<RegistryStandInStore>(RegistryStandInStore::Hive::CurrentUser);
}

// Puts the stored files where today's stores look for them.
bool installStoredSettings()
{
    // Each target name is asked of a fresh store, so the copy lands exactly where openStore's
    // stores will read. mkpath creates the hive subfolder first. QFile::copy does not replace an
    // existing file, so the function returns false if a target is already there.
    for (Stored s : {Stored::Ini, Stored::Machine, Stored::User}) {
        const QString target = openStore(s)->fileName();
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(storedFile(s), target))
            return false;
        // The copy is set to owner read and write whatever bits the source had, so later flushes,
        // as in storedSettingsSaveBackUnchanged, can write to it.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

// Joins with the backslash the stores use between section and key; at("P", "NormPos") gives
// "P\NormPos", the path TestPlacement reads.
QString at(const QString &prefix, const QString &name)
{
    return prefix + QLatin1Char('\\') + name;
}

// Reads a value of the expected's type; the default never equals it.
QVariant readAs(const SettingsStore &store, const QString &path, const QVariant &expected)
{
    // The fallback always differs from expected, so a missing key cannot pass as found. A bool
    // gets its negation; an int expected to be 96 gets 96 - 12345 = -12249; a list gets
    // {"(missing)"}.
    switch (expected.typeId()) {
    case QMetaType::Bool: return store.readBoolean(path, !expected.toBool());
    case QMetaType::Int: return store.readInteger(path, expected.toInt() - 12345);
    case QMetaType::QStringList: return store.readStringList(path, {QStringLiteral("(missing)")});
    default: break;
    }
    // Anything else is read as a string, with "(missing)" as the fallback. An entry expected to be
    // an empty QString therefore fails unless the key exists with an empty value.
    return store.readString(path, QStringLiteral("(missing)"));
}

// Dispatches on the value's type in the same way as readAs, so a value read by readAs is written
// back with the matching typed call. Other types go through toString and writeString.
void writeAs(SettingsStore &store, const QString &path, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: store.writeBoolean(path, value.toBool()); break;
    case QMetaType::Int: store.writeInteger(path, value.toInt()); break;
    case QMetaType::QStringList: store.writeStringList(path, value.toStringList()); break;
    default: store.writeString(path, value.toString()); break;
    }
}

// One expected entry: the file kind it lives in, the path as the settings code addresses it, and
// the value. The value's QVariant type picks the read, the write and the shape of the keys in
// fileKeys.
struct StoredValue
{
    Stored store;
    QString path;
    QVariant value;
};

// Every value of the stored files, addressed as today's code addresses it.
QList<StoredValue> storedValues()
{
    namespace p = settings::placement;
    namespace mw = settings::mainwindow;
    namespace op = settings::options;
    namespace sd = settings::searchdialog;
    namespace rd = settings::replacedialog;
    // Wraps the C strings as a QVariant holding a QStringList, so these entries read through
    // readStringList and expand into Count and Item keys in fileKeys.
    const auto list = [](std::initializer_list<const char *> items) {
        QStringList out;
        for (const char *i : items)
            out << QString::fromUtf8(i);
        return QVariant(out);
    };
    // Plain values of the INI file. ShowNormal is cast to int so that readAs and writeAs take the
    // integer path.
    QList<StoredValue> v{
        {Stored::Ini, mw::showCmd.path, int(ShowNormal)},
        {Stored::Ini, mw::bannerVisible.path, false},
        {Stored::Ini, mw::recentFile(0).path, QStringLiteral("/data/sales 2024.qvd")},
        {Stored::Ini, mw::recentFile(1).path, QStringLiteral("/data/old orders.qvd")},
        {Stored::Ini, mw::recentFile(2).path, QStringLiteral("/home/ann/Qlik/customers.qvx")},
        {Stored::Ini, op::makeBackup.path, false},
        {Stored::Ini, op::theme.path, 9},
        {Stored::Ini, op::singleCopy.path, false},
        {Stored::Ini, op::autoFormatGrid.path, true},
        {Stored::Ini, op::partialLoad.path, false},
        {Stored::Ini, sd::caseSensitive.path, true},
        {Stored::Ini, sd::searchText.path, QStringLiteral("Jones")},
        {Stored::Ini, sd::searchHistory.path, list({"Jones", "Sm?th*"})},
        {Stored::Ini, rd::replaceIndex.path, 0},
        {Stored::Ini, rd::replaceText.path, QStringLiteral("Johnson")},
        {Stored::Ini, rd::searchIndex.path, 0},
        {Stored::Ini, rd::searchText.path, QStringLiteral("jones")},
        {Stored::Ini, rd::caseSensitive.path, false},
        {Stored::Ini, rd::replaceHistory.path, list({"Johnson"})},
        {Stored::Ini, rd::searchHistory.path, list({"jones"})},
        {Stored::Ini, settings::tableframe::formVersion.path, 0},
    };
    // Recent-file slots from index 3 up to recentFileCount are expected to exist with empty
    // values; readAs's "(missing)" fallback makes an absent key fail the comparison.
    for (int i = 3; i < mw::recentFileCount; ++i)
        v.append({Stored::Ini, mw::recentFile(i).path, QString()});
    // The window placements: (store, prefix, NormPos, whether ShowCmd and FormVersion are kept).
    const struct
    {
        Stored store;
        QString prefix;
        const char *normPos;
        // The two flags choose whether ShowCmd and FormVersion are expected for that window. In
        // this table only the search and replace dialogs have a ShowCmd key, and only the main
        // window has no FormVersion key.
        bool showCmd, formVersion;
    } windows[] = {
        {Stored::Ini, mw::prefix, "42,52,942,652", false, false},
        {Stored::Ini, op::prefix, "27,37,362,297", false, true},
        {Stored::Ini, sd::prefix, "213,314,586,485", true, true},
        {Stored::Ini, rd::prefix, "208,299,591,500", true, true},
        {Stored::Machine, settings::dialogs::prefix, "35,46,370,231", false, true},
        {Stored::Machine, settings::metadatadialog::prefix, "62,72,839,516", false, true},
    };
    // Each window always adds Flags 0, PixelsPerInch 96, MinMaxPos "-1,-1,-1,-1" and its own
    // NormPos. The flags add up to two more keys, so the main window contributes four keys and the
    // search dialog six.
    for (const auto &w : windows) {
        v.append({w.store, at(w.prefix, p::flags), 0});
        v.append({w.store, at(w.prefix, p::pixelsPerInch), 96});
        v.append({w.store, at(w.prefix, p::minMaxPos), QStringLiteral("-1,-1,-1,-1")});
        v.append({w.store, at(w.prefix, p::normPos), QString::fromLatin1(w.normPos)});
        if (w.showCmd)
            v.append({w.store, at(w.prefix, p::showCmd), int(ShowNormal)});
        if (w.formVersion)
            v.append({w.store, at(w.prefix, p::formVersion), 0});
    }
    // The metadata dialog's field grid: its frame's buttons and its columns.
    const QString fields = QStringLiteral("MetadataDlgFrm.GFFLD");
    // The field grid's section is addressed by a literal prefix. Its three "_Down" booleans are
    // the frame buttons that storedSettingsRestoreTheWindows checks after a restore.
    v.append({Stored::Machine, at(fields, p::formVersion), 0});
    v.append({Stored::Machine, at(fields, QStringLiteral("tbShowGroupping_Down")), true});
    v.append({Stored::Machine, at(fields, QStringLiteral("tbAutoFormat_Down")), true});
    v.append({Stored::Machine, at(fields, QStringLiteral("tbIncS_Down")), false});
    // The column strings are compared only as whole strings here; storedSettingsRestoreTheWindows
    // checks their effect on the restored grid.
    const char *layouts[][2] = {
        {"No", "1,25,0,1"},        {"Field", "2,150,2,1"},        {"NumberOfValues", "0,93,0,1"},
        {"Uniqueness", "3,0,0,0"}, {"NumberOfNulls", "4,69,0,1"}, {"Density", "5,52,0,1"},
        {"BitWidth", "6,63,0,1"},  {"SizeBytes", "7,72,0,1"},     {"XmlType", "8,61,0,1"},
        {"Comments", "9,70,0,1"},  {"Tags", "10,32,0,1"}};
    // These go to the user hive under G_0, the section that gridLayoutKey gives for index 0
    // (pathsMapToSectionsAndKeys shows a store opened there writing into a section ending in
    // "\G_0").
    for (const auto &l : layouts)
        v.append({Stored::User, at(QStringLiteral("G_0"), QString::fromLatin1(l[0])), QString::fromLatin1(l[1])});
    return v;
}

// "Section/Key" of a path in a store's file (a list: its Count and items).
QStringList fileKeys(Stored s, const QString &path, const QVariant &value)
{
    // INI sections carry no root. Hive stores nest every section under defaultRootKey, so a hive
    // path gains that root and a backslash, matching the section names that
    // storesOnOneFileMergeTheirWrites lists.
    const QString root = s == Stored::Ini ? QString() : RegistryStandInStore::defaultRootKey() + QLatin1Char('\\');
    // A list is its own section, named by the whole path, holding Count and Item0 to ItemN-1 (see
    // stringListsUseCountAndItems). {"Jones", "Sm?th*"} therefore gives the keys Count, Item0 and
    // Item1.
    if (value.typeId() == QMetaType::QStringList) {
        QStringList keys{root + path + QStringLiteral("/Count")};
        for (int i = 0; i < value.toStringList().size(); ++i)
            keys << root + path + QStringLiteral("/Item%1").arg(i);
        return keys;
    }
    // Other paths are split at the last backslash, so "TextSearchDialog\cbSearchText_Text" becomes
    // "TextSearchDialog/cbSearchText_Text", with any earlier backslashes kept in the section name.
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    return {root + path.left(cut) + QLatin1Char('/') + path.mid(cut + 1)};
}

} // namespace

// Each private slot runs as one test on the StoreTest fixture, whose mDir and iniName() give the
// folder and file name the stores use.
class TestSettings : public StoreTest
{
    Q_OBJECT
private slots:
    // All three store files resolve inside mDir: the INI file as orvo.ini and each hive file in a
    // subfolder, so the files the slots write stay in that folder.
    void storeFilesFollowTheOverrideFolder()
    {
        QCOMPARE(iniName(), mDir->filePath(QStringLiteral("orvo.ini")));
        QCOMPARE(storelocations::registryFileName(RegistryStandInStore::Hive::LocalMachine),
                 mDir->filePath(QStringLiteral("Tarvell/HKEY_LOCAL_MACHINE.ini")));
        QCOMPARE(storelocations::registryFileName(RegistryStandInStore::Hive::CurrentUser),
                 mDir->filePath(QStringLiteral("Tarvell/HKEY_CURRENT_USER.ini")));
    }

    // chooseIniFolder keeps a program folder that exists and is writable, and falls back to the
    // config folder when the program folder is missing or read-only.
    void iniGoesToConfigFolderWhenProgramFolderIsNotWritable()
    {
        const QString config = mDir->filePath(QStringLiteral("config"));
        QCOMPARE(storelocations::chooseIniFolder(mDir->path(), config), mDir->path());
        QCOMPARE(storelocations::chooseIniFolder(mDir->filePath(QStringLiteral("gone")), config), config);
        // Leaves the owner read and execute only. Whether the folder really became read-only is
        // measured rather than assumed, since the owner's bits may not stop every user.
        QFile::setPermissions(mDir->path(), QFile::ReadOwner | QFile::ExeOwner);
        const bool readOnly = !QFileInfo(mDir->path()).isWritable();
        const QString chosen = storelocations::chooseIniFolder(mDir->path(), config);
        // Write permission is put back before the QSKIP or QCOMPARE below, both of which can leave
        // the slot.
        QFile::setPermissions(mDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!readOnly)
            QSKIP("running as a user who may write anywhere");
        QCOMPARE(chosen, config);
    }

    // Names with blanks, "General", "@" and commas stay exactly as given.
    void iniKeepsNamesAndValuesVerbatim()
    {
        // The expected text shows sections in the order they were first set, a blank line between
        // sections and none after the last, and a backslash in a section name written as is.
        IniFile ini(iniName());
        ini.setValue(QStringLiteral("General"), QStringLiteral("Some Key"), QStringLiteral("@a,b;c"));
        ini.setValue(QStringLiteral("TextSearchDialog\\cbSearchText_Items"), QStringLiteral("Count"),
                     QStringLiteral("2"));
        ini.setValue(QStringLiteral("P"), QStringLiteral("NormPos"), QStringLiteral("1,2,3,4"));
        QVERIFY(ini.save());
        QCOMPARE(readText(iniName()), QStringLiteral("[General]\nSome Key=@a,b;c\n\n"
                                                     "[TextSearchDialog\\cbSearchText_Items]\nCount=2\n\n"
                                                     "[P]\nNormPos=1,2,3,4\n"));
    }

    void iniReadsLikeTheProfileApi()
    {
        // The input mixes CRLF and LF line ends and has a key before any section, padded key and
        // value, a comment line, a repeated key differing only in case, and a line with no '='.
        QVERIFY(writeText(iniName(),
                          "stray=1\r\n[dlgfrm]\r\n  cbBackup_Checked =  no \r\n; note\r\nCBBACKUP_CHECKED=YES\r\n"
                          "[P]\nf0=/tmp/a b.qvd\nbroken line\n"));
        IniFile ini(iniName());
        QVERIFY(ini.reload());
        // Lookups ignore case in section and key and trim blanks around both. Of two keys with the
        // same name the first wins, giving "no" rather than "YES".
        QCOMPARE(ini.value(QStringLiteral("DlgFrm"), QStringLiteral("cbbackup_checked")), QStringLiteral("no"));
        QCOMPARE(ini.value(QStringLiteral("P"), QStringLiteral("f0")), QStringLiteral("/tmp/a b.qvd"));
        // A key before any section is not filed under "orvo", the section IniSettingsStore uses
        // for paths with no section (pathsMapToSectionsAndKeys).
        QVERIFY(!ini.value(QStringLiteral("orvo"), QStringLiteral("stray")));
        // Sections keep the spelling of their first appearance and the file's order, and the line
        // without '=' adds nothing.
        QCOMPARE(ini.sections(), (QStringList{QStringLiteral("dlgfrm"), QStringLiteral("P")}));
        // Line breaks in a value must not split it.
        ini.setValue(QStringLiteral("P"), QStringLiteral("f1"), QStringLiteral("a\nb"));
        QVERIFY(ini.save());
        IniFile again(iniName());
        again.reload();
        // The newline was saved as a blank, so "a\nb" comes back as "a b".
        QCOMPARE(again.value(QStringLiteral("P"), QStringLiteral("f1")), QStringLiteral("a b"));
    }

    // Every value comes back exactly, blanks at its ends and quotes
    // included, and a profile reader (trims, then strips one pair of outer
    // quotes) reads the written line the same.
    void iniValuesComeBackExactly_data()
    {
        // Each row pairs a value with the exact text written after "cbSearchText_Text=". A value
        // with a blank or tab at either end, or that begins and ends with a quote, is wrapped in
        // one more pair of quotes. A lone quote, a quote at one end only and the empty value are
        // written bare.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("a blank before") << " lead"
                                        << "\" lead\"";
        QTest::newRow("a blank after") << "trail "
                                       << "\"trail \"";
        QTest::newRow("blanks and a tab") << "  \tboth  "
                                          << "\"  \tboth  \"";
        QTest::newRow("blanks only") << "   "
                                     << "\"   \"";
        QTest::newRow("in quotes") << "\"x\""
                                   << "\"\"x\"\"";
        QTest::newRow("in quotes with blanks") << "\" x \""
                                               << "\"\" x \"\"";
        QTest::newRow("two quotes") << "\"\""
                                    << "\"\"\"\"";
        // A single character cannot be stripped by the profile reader, which needs two, so no
        // wrapping is needed.
        QTest::newRow("one quote") << "\""
                                   << "\"";
        QTest::newRow("a quote at one end") << "\"x"
                                            << "\"x";
        QTest::newRow("blanks inside") << "a b"
                                       << "a b";
        QTest::newRow("empty") << ""
                               << "";
    }
    void iniValuesComeBackExactly()
    {
        QFETCH(QString, value);
        QFETCH(QString, line);
        IniFile ini(iniName());
        ini.setValue(QStringLiteral("TextSearchDialog"), QStringLiteral("cbSearchText_Text"), value);
        QVERIFY(ini.save());
        QCOMPARE(readText(iniName()),
                 QStringLiteral("[TextSearchDialog]\ncbSearchText_Text=") + line + QLatin1Char('\n'));
        IniFile again(iniName());
        QVERIFY(again.reload());
        QCOMPARE(again.value(QStringLiteral("TextSearchDialog"), QStringLiteral("cbSearchText_Text")), value);
        // Emulates the profile reader. "\" lead\"" trims to itself and loses its outer pair,
        // giving " lead"; "\"\"x\"\"" gives "\"x\"", which is why quoted values get an extra pair.
        QString profile = line.trimmed();
        if (profile.size() >= 2 && profile.startsWith(QLatin1Char('"')) && profile.endsWith(QLatin1Char('"')))
            profile = profile.mid(1, profile.size() - 2);
        QCOMPARE(profile, value);
    }

    // Values written before blanks and quotes were kept read as they did.
    void iniReadsEarlierValuesAsBefore()
    {
        // These lines are written bare, not by save. Unquoted blanks at the ends are trimmed, so "
        // x y  " gives "x y".
        QVERIFY(writeText(iniName(), "[S]\nquoted=\"x\"\nblanks=  x y  \nhalf=\"x\nempty=\"\"\n"));
        IniFile ini(iniName());
        QVERIFY(ini.reload());
        // An outer pair of quotes is removed only when what it encloses would itself have been
        // written quoted. "\"x\"" and "\"\"" keep their quotes, while the saved line "\"\"\"\""
        // reads back as "\"\"".
        QCOMPARE(ini.value(QStringLiteral("S"), QStringLiteral("quoted")), QStringLiteral("\"x\""));
        QCOMPARE(ini.value(QStringLiteral("S"), QStringLiteral("blanks")), QStringLiteral("x y"));
        QCOMPARE(ini.value(QStringLiteral("S"), QStringLiteral("half")), QStringLiteral("\"x"));
        QCOMPARE(ini.value(QStringLiteral("S"), QStringLiteral("empty")), QStringLiteral("\"\""));
    }

    // Two stores on one file keep each other's writes.
    void storesOnOneFileMergeTheirWrites()
    {
        // Both stores open the same machine hive file. After both flushes a third store sees both
        // keys, so the second flush did not write over the first store's key.
        RegistryStandInStore first(RegistryStandInStore::Hive::LocalMachine);
        RegistryStandInStore second(RegistryStandInStore::Hive::LocalMachine);
        first.writeString(QStringLiteral("DlgFrm\\NormPos"), QStringLiteral("1,2,3,4"));
        second.writeString(QStringLiteral("MetaDataDlgFrm\\NormPos"), QStringLiteral("5,6,7,8"));
        QVERIFY(first.flush());
        QVERIFY(second.flush());
        RegistryStandInStore third(RegistryStandInStore::Hive::LocalMachine);
        QCOMPARE(third.readString(QStringLiteral("DlgFrm\\NormPos"), {}), QStringLiteral("1,2,3,4"));
        QCOMPARE(third.readString(QStringLiteral("MetaDataDlgFrm\\NormPos"), {}), QStringLiteral("5,6,7,8"));
        QCOMPARE(third.file().sections(), (QStringList{QStringLiteral("SOFTWARE\\Tarvell\\DlgFrm"),
                                                       QStringLiteral("SOFTWARE\\Tarvell\\MetaDataDlgFrm")}));
    }

    void pathsMapToSectionsAndKeys()
    {
        // A path with no backslash goes to the "orvo" section, and "SQL\FormVersion" becomes key
        // FormVersion in section SQL. The user store is opened on a root key, so "Width" lands in
        // that root's G_0 section.
        IniSettingsStore ini(iniName());
        ini.writeInteger(QStringLiteral("Loose"), 1);
        ini.writeInteger(QStringLiteral("SQL\\FormVersion"), 0);
        RegistryStandInStore user(RegistryStandInStore::Hive::CurrentUser,
                                  settings::gridLayoutKey(RegistryStandInStore::defaultRootKey(), 0));
        user.writeInteger(QStringLiteral("Width"), 80);
        QVERIFY(ini.flush());
        QVERIFY(user.flush());
        QCOMPARE(readText(iniName()), QStringLiteral("[orvo]\nLoose=1\n\n[SQL]\nFormVersion=0\n"));
        QCOMPARE(readText(user.fileName()), QStringLiteral("[SOFTWARE\\Tarvell\\G_0]\nWidth=80\n"));
    }

    // Reading ignores case and takes "Y", "1" and "-1" as true, and "n" and "0" as false. Each
    // row's default is the opposite of the expected result, so a fallback cannot pass. Unknown
    // text and an empty value give the default.
    void booleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        const char *trueTexts[] = {"TRUE", "true", "Yes", "Y", "y", "1", "-1"};
        for (const char *t : trueTexts)
            QTest::newRow(t) << QString::fromLatin1(t) << false << true;
        const char *falseTexts[] = {"FALSE", "False", "NO", "n", "0"};
        for (const char *t : falseTexts)
            QTest::newRow(t) << QString::fromLatin1(t) << true << false;
        QTest::newRow("garbage keeps default true") << QStringLiteral("maybe") << true << true;
        QTest::newRow("garbage keeps default false") << QStringLiteral("maybe") << false << false;
        QTest::newRow("empty keeps default") << QString() << true << true;
    }
    void booleans()
    {
        QFETCH(QString, text);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        IniSettingsStore ini(iniName());
        ini.writeString(QStringLiteral("DlgFrm\\x"), text);
        QCOMPARE(ini.readBoolean(QStringLiteral("DlgFrm\\x"), defaultValue), expected);
    }

    void booleansAreWrittenInCapitals()
    {
        IniSettingsStore ini(iniName());
        ini.writeBoolean(QStringLiteral("P\\D_Visible"), true);
        ini.writeBoolean(QStringLiteral("P\\Other"), false);
        QVERIFY(ini.flush());
        QCOMPARE(readText(iniName()), QStringLiteral("[P]\nD_Visible=TRUE\nOther=FALSE\n"));
    }

    // theme.read falls back to -1, its default (firstRunGivesEveryDefault). "x3" is rejected whole
    // rather than read as 3, while blanks around a number are accepted, so " 4 " gives 4.
    void integersFallBackOnBadText()
    {
        IniSettingsStore ini(iniName());
        ini.writeString(QStringLiteral("DlgFrm\\cbStyle_ItemIndex"), QStringLiteral("x3"));
        QCOMPARE(settings::options::theme.read(ini), -1);
        ini.writeString(QStringLiteral("DlgFrm\\cbStyle_ItemIndex"), QStringLiteral(" 4 "));
        QCOMPARE(settings::options::theme.read(ini), 4);
    }

    // A shorter list leaves no items of the longer one behind.
    void stringListsUseCountAndItems()
    {
        // The second write rewrites the whole section as Count=1 and Item0, so the text no longer
        // holds Item1 or Item2 from the three-item list.
        IniSettingsStore ini(iniName());
        const Setting<QStringList> &history = settings::searchdialog::searchHistory;
        history.write(ini, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        history.write(ini, {QStringLiteral("x")});
        QVERIFY(ini.flush());
        QCOMPARE(readText(iniName()), QStringLiteral("[TextSearchDialog\\cbSearchText_Items]\nCount=1\nItem0=x\n"));
        IniSettingsStore again(iniName());
        QCOMPARE(history.read(again), QStringList{QStringLiteral("x")});
    }

    // A damaged count reads what the file holds, without running up to it.
    void stringListCountIsBoundedByTheItems()
    {
        // With a count of two billion but only two items, the read returns just "a" and "b". The
        // neighbouring cbSearchText_Text section adds nothing to the list.
        QVERIFY(writeText(iniName(), "[TextSearchDialog\\cbSearchText_Items]\nCount=2000000000\nItem0=a\nItem1=b\n"
                                     "[TextSearchDialog]\ncbSearchText_Text=a\n"));
        IniSettingsStore ini(iniName());
        QCOMPARE(settings::searchdialog::searchHistory.read(ini),
                 QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(writeText(iniName(), "[TextSearchDialog\\cbSearchText_Items]\nCount=-3\n"));
        // reload lets the same open store pick up the rewritten file. A negative count reads as no
        // list, so the caller's fallback comes back unchanged.
        ini.reload();
        const QStringList fallback{QStringLiteral("d")};
        QCOMPARE(ini.readStringList(settings::searchdialog::searchHistory.path, fallback), fallback);
    }

    // The first run finds no file and gets every default.
    void firstRunGivesEveryDefault()
    {
        // The slot relies on starting with no INI file. recentFile(7) also shows the path form
        // "P\f" followed by the index.
        QVERIFY(!QFile::exists(iniName()));
        IniSettingsStore ini(iniName());
        QCOMPARE(settings::mainwindow::showCmd.read(ini), int(ShowMaximized));
        QCOMPARE(settings::mainwindow::bannerVisible.read(ini), true);
        for (int i = 0; i < settings::mainwindow::recentFileCount; ++i)
            QCOMPARE(settings::mainwindow::recentFile(i).read(ini), QString());
        QCOMPARE(settings::mainwindow::recentFile(7).path, QStringLiteral("P\\f7"));
        QCOMPARE(settings::options::makeBackup.read(ini), true);
        QCOMPARE(settings::options::theme.read(ini), -1);
        QCOMPARE(settings::options::singleCopy.read(ini), true);
        QCOMPARE(settings::options::autoFormatGrid.read(ini), true);
        QCOMPARE(settings::options::partialLoad.read(ini), true);
        QCOMPARE(settings::searchdialog::searchText.read(ini), QString());
        QCOMPARE(settings::searchdialog::searchHistory.read(ini), QStringList());
        QCOMPARE(settings::searchdialog::caseSensitive.read(ini), false);
        QCOMPARE(settings::replacedialog::searchText.read(ini), QString());
        QCOMPARE(settings::replacedialog::replaceText.read(ini), QString());
        QCOMPARE(settings::replacedialog::searchHistory.read(ini), QStringList());
        QCOMPARE(settings::replacedialog::replaceHistory.read(ini), QStringList());
        QCOMPARE(settings::tableframe::formVersion.read(ini), 0);
        QVERIFY(!QFile::exists(iniName())); // reading writes nothing
    }

    // A store whose file cannot be written keeps working from memory.
    void unwritableStoreKeepsDefaultsSilently()
    {
        // A plain file named blocker stands where a folder is needed, so the INI file under it can
        // never be created.
        const QString blocker = mDir->filePath(QStringLiteral("blocker"));
        QVERIFY(writeText(blocker, "not a folder"));
        IniSettingsStore ini(blocker + QStringLiteral("/orvo.ini"));
        QCOMPARE(settings::options::makeBackup.read(ini), true);
        settings::options::makeBackup.write(ini, false);
        // The write is kept in memory and the read sees it, while every flush returns false and
        // leaves the change pending.
        QVERIFY(!ini.flush());
        QCOMPARE(settings::options::makeBackup.read(ini), false);
        QVERIFY(!ini.flush()); // still pending, still refused, no crash
    }

    // The main window's storage: state, size, position, a stored property and
    // values written by its own save handler; no "FormVersion".
    void mainWindowPlacementRoundTrip()
    {
        // NormPos is left,top,right,bottom with right = left + width and bottom = top + height. A
        // client area at (30,40) of 500x300 is stored as "30,40,530,340".
        QRect client; // the window's client area is what is stored
        {
            MainWindowLike main(iniName());
            main.banner = false;
            // The handler writes through fs during the save, so its keys land in the same [P]
            // section after the placement keys. The connection's context is fs, so it ends with
            // the store at the end of the block.
            connect(&main.fs, &WindowStateStore::saving, &main.fs, [&] {
                main.fs.writeString(QStringLiteral("f0"), QStringLiteral("/data/new.qvd"));
                main.fs.writeString(QStringLiteral("f1"), QStringLiteral("/data/old.qvd"));
            });
            main.window.show();
            QVERIFY(main.fs.hasRestored());
            // No file exists yet, so the default show command maximises the window and the setter
            // restores the banner to true.
            QVERIFY(main.window.isMaximized()); // first run: maximised
            QVERIFY(main.banner);
            main.window.showNormal();
            main.window.move(30, 40);
            main.window.resize(500, 300);
            client = main.window.geometry();
            // Set false again because the restore at show put it back to true; the save must write
            // D_Visible=FALSE.
            main.banner = false;
            QVERIFY(main.window.close());
        }
        const QString text = readText(iniName());
        // Only the text up to PixelsPerInch is fixed, since that value depends on the screen. Keys
        // appear in a set order: ShowCmd, Flags, PixelsPerInch, MinMaxPos, NormPos, D_Visible,
        // then the handler's keys.
        QVERIFY2(text.startsWith(QStringLiteral("[P]\nShowCmd=1\nFlags=0\nPixelsPerInch=")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\nMinMaxPos=-1,-1,-1,-1\nNormPos=%1,%2,%3,%4\nD_Visible=FALSE\n"
                                              "f0=/data/new.qvd\nf1=/data/old.qvd\n")
                                   .arg(client.left())
                                   .arg(client.top())
                                   .arg(client.left() + 500)
                                   .arg(client.top() + 300)),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("FormVersion")));

        // A second store on the written file restores normal state, position and size, and the
        // banner as false. The handler's keys read back through fs relative to "P", and f2, never
        // written, reads as the empty fallback.
        MainWindowLike main(iniName());
        main.window.show();
        QVERIFY(!main.window.isMaximized());
        QCOMPARE(main.window.pos(), QPoint(30, 40));
        QCOMPARE(main.window.size(), QSize(500, 300));
        QVERIFY(!main.banner);
        QCOMPARE(main.fs.readString(QStringLiteral("f1"), {}), QStringLiteral("/data/old.qvd"));
        QCOMPARE(main.fs.readString(QStringLiteral("f2"), {}), QString());
    }

    void garbledPlacementIsIgnored()
    {
        // NormPos has a non-number and ShowCmd is not a number; the window keeps the size set
        // below and is not maximised.
        QVERIFY(writeText(iniName(), "[P]\nNormPos=1,2,x,4\nShowCmd=banana\n"));
        IniSettingsStore ini(iniName());
        QWidget window;
        window.setGeometry(10, 20, 200, 100);
        WindowStateStore fs(&window, settings::mainwindow::prefix,
                            WindowStateStore::KeepState | WindowStateStore::KeepSize);
        fs.setSettingsStore(&ini);
        window.show();
        QCOMPARE(window.size(), QSize(200, 100));
        QVERIFY(!window.isMaximized());
    }

    // A stored size far beyond every screen is cut down to the screens.
    void oversizedPlacementFitsTheScreens()
    {
        // The right and bottom edges fit in an int, and the restored size is kept within the
        // available area of all the primary screen's sibling screens.
        QVERIFY(writeText(iniName(), "[P]\nNormPos=0,0,2000000000,2000000000\nShowCmd=1\n"));
        IniSettingsStore ini(iniName());
        QWidget window;
        WindowStateStore fs(&window, settings::mainwindow::prefix,
                            WindowStateStore::KeepState | WindowStateStore::KeepSize);
        fs.setSettingsStore(&ini);
        window.show();
        const QSize screens = QGuiApplication::primaryScreen()->availableVirtualGeometry().size();
        QVERIFY2(window.width() <= screens.width() && window.height() <= screens.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(window.width()).arg(window.height())));
    }

    // Frames act only when called; stores without a file do nothing.
    void frameStorageActsOnlyWhenCalled()
    {
        // With KeepNone and false, show and hide neither restore nor write; the explicit calls
        // write only FormVersion=0 under SQL, the table frame's section.
        IniSettingsStore ini(iniName());
        QWidget frame;
        WindowStateStore fs(&frame, settings::tableframe::prefix, WindowStateStore::KeepNone, false);
        fs.setSettingsStore(&ini);
        frame.show();
        frame.hide();
        QVERIFY(!fs.hasRestored());
        QVERIFY(!QFile::exists(iniName()));
        fs.restoreWindowPlacement();
        fs.saveWindowPlacement();
        QCOMPARE(readText(iniName()), QStringLiteral("[SQL]\nFormVersion=0\n"));

        // This store is given no settings store, so both calls do nothing and it never counts as
        // restored.
        WindowStateStore none(&frame, QStringLiteral("DIW"), WindowStateStore::KeepNone, false);
        none.restoreWindowPlacement();
        none.saveWindowPlacement();
        QVERIFY(!none.hasRestored());
    }

    // Settings files written before the renames read the same values
    // through today's settings, and the table covers every key they hold.
    void storedSettingsReadTheSame_data()
    {
        // Each row is named by the store's enum number and its path, so an INI entry for the main
        // window's NormPos is named "0 P\NormPos".
        QTest::addColumn<int>("store");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("expected");
        for (const StoredValue &v : storedValues())
            QTest::addRow("%d %s", int(v.store), qPrintable(v.path)) << int(v.store) << v.path << v.value;
    }
    void storedSettingsReadTheSame()
    {
        QFETCH(int, store);
        QFETCH(QString, path);
        QFETCH(QVariant, expected);
        // The files are installed again for each row. QFile::copy does not replace an existing
        // file, so this passes only if the row starts without the copies.
        QVERIFY(installStoredSettings());
        QCOMPARE(readAs(*openStore(Stored(store)), path, expected), expected);
    }

    void storedSettingsAreAllChecked()
    {
        // Collects every key the table accounts for, then fails on the first file key not in that
        // set, naming it. Table entries with no key in a file are caught instead by
        // storedSettingsReadTheSame, whose fallbacks never match.
        QSet<QString> checked;
        for (const StoredValue &v : storedValues())
            for (const QString &key : fileKeys(v.store, v.path, v.value))
                checked.insert(key);
        for (Stored s : {Stored::Ini, Stored::Machine, Stored::User}) {
            IniFile file(storedFile(s));
            QVERIFY(file.reload());
            // Without this, a file that reloads with no sections would let the loops below pass
            // without checking anything.
            QVERIFY(!file.sections().isEmpty());
            for (const QString &section : file.sections())
                for (const QString &key : file.keys(section))
                    QVERIFY2(checked.contains(section + QLatin1Char('/') + key),
                             qPrintable(section + QLatin1Char('/') + key));
        }
    }

    // Writing the stored values back unchanged keeps each file's text; a
    // list is written as a new section at the file's end, so after the lists
    // every value still reads the same.
    void storedSettingsSaveBackUnchanged()
    {
        // Scalars are written back with the values just read and must leave each file's text
        // unchanged byte for byte; list values are written afterwards.
        QVERIFY(installStoredSettings());
        const QList<StoredValue> values = storedValues();
        for (Stored s : {Stored::Ini, Stored::Machine, Stored::User}) {
            const std::unique_ptr<SettingsStore> store = openStore(s);
            for (const StoredValue &v : values)
                if (v.store == s && v.value.typeId() != QMetaType::QStringList)
                    writeAs(*store, v.path, readAs(*store, v.path, v.value));
            QVERIFY(store->flush());
            QCOMPARE(readText(store->fileName()), readText(storedFile(s)));
            for (const StoredValue &v : values)
                if (v.store == s && v.value.typeId() == QMetaType::QStringList)
                    writeAs(*store, v.path, readAs(*store, v.path, v.value));
            QVERIFY(store->flush());
        }
        // Fresh stores reread the flushed files, so this checks what reached the disk rather than
        // what the writing stores hold in memory.
        for (const StoredValue &v : values)
            QCOMPARE(readAs(*openStore(v.store), v.path, v.value), v.value);
    }

    // Today's windows find their stored values under the old names.
    void storedSettingsRestoreTheWindows()
    {
        QVERIFY(installStoredSettings());
        {
            IniSettingsStore ini(iniName());
            ThemeStyler styler;
            OptionsDialog options(&ini, &styler);
            // The options come from the installed INI file: theme index 9, and makeBackup,
            // singleCopy and partialLoad false, unlike their true defaults.
            options.restoreSettings();
            QVERIFY(!options.makeBackup());
            QVERIFY(!options.singleCopy());
            QVERIFY(options.autoFormatGrid());
            QVERIFY(!options.partialLoadByDefault());
            QCOMPARE(options.themeIndex(), 9);
        }
        {
            // The installed INI file gives ShowCmd normal, D_Visible false and the third recent
            // file in f2.
            MainWindowLike main(iniName());
            main.window.show();
            QVERIFY(!main.window.isMaximized()); // "ShowCmd" normal, not the first run's maximised
            QVERIFY(!main.banner);
            QCOMPARE(main.fs.readString(QStringLiteral("f2"), {}), QStringLiteral("/home/ann/Qlik/customers.qvx"));
        }
        MetadataDialog dlg;
        // Prepared with empty arguments only to build its field frame; the frame's restore must be
        // called explicitly, since frames act only when called (frameStorageActsOnlyWhenCalled).
        dlg.prepare(QString(), {}, false, 0);
        RecordGridFrame *frame = dlg.fieldsFrame();
        frame->windowStateStore()->restoreWindowPlacement();
        // stored unlike the defaults
        QVERIFY(!frame->action(QStringLiteral("tbIncS"))->isChecked());
        QVERIFY(frame->action(QStringLiteral("tbAutoFormat"))->isChecked());
        QVERIFY(frame->action(QStringLiteral("tbShowGroupping"))->isChecked());
        // The column checks follow from the G_0 strings installed in the user hive.
        const RecordGrid *grid = frame->grid();
        QCOMPARE(grid->columnWidth(1), 150);
        QCOMPARE(grid->sortMarker(1), RecordGrid::SortMarker::Down);
        QVERIFY(!grid->isColumnVisible(3));
        QCOMPARE(grid->view()->horizontalHeader()->visualIndex(2), 0);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The dialog's stored NormPos "62,72,839,516" gives 839 - 62 = 777 and 516 - 72 = 444,
        // which confirms that right and bottom are stored as left plus width and top plus height.
        QCOMPARE(dlg.size(), QSize(777, 444));
    }
};

// QTEST_MAIN creates the application and runs each private slot, with data slots supplying the
// rows. The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
