/*
 * Checks the settings layer against the files named by the store fixture. IniFile parses and
 * writes the ini text. IniSettingsStore and RegistryStandInStore map backslash paths to sections
 * and keys, and typed Setting objects read values with their defaults. WindowStateStore restores a
 * widget's placement and extra properties when it is shown and saves them back. Stores are read
 * and written in memory until flush, and flush reports whether the file could be written.
 */
#include "settings/settingsstore.h"
#include "settings/windowstorage.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "storefixture.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

namespace {

// A window stored the way the main window is.
struct MainWindowLike
{
    // Members are declared ini, window, fs, so the store and the widget exist before fs is built
    // around them. The property hooks read and write banner. banner starts true so that a restore
    // which leaves it alone can be told apart.
    explicit MainWindowLike(const QString &iniName)
        : ini(iniName)
        , fs(&window, settings::mainwindow::prefix,
             WindowStateStore::KeepState | WindowStateStore::KeepSize | WindowStateStore::KeepPosition)
    {
        fs.setAppStorage(&ini);
        fs.setVersionCheck(false);
        fs.setDefaultShowCmd(settings::mainwindow::showCmd.defaultValue);
        fs.addProperty<bool>(settings::mainwindow::bannerVisible, [this] { return banner; },
                             [this](const bool &v) { banner = v; });
    }

    IniSettingsStore ini;
    QWidget window;
    WindowStateStore fs;
    bool banner = true;
};

} // namespace

class TestSettings : public StoreTest
{
    Q_OBJECT
private slots:
    // With the fixture's folder override, the ini and both hive files sit under mDir. The hive
    // files go in a "Tarvell" subfolder, one per hive.
    void storeFilesFollowTheOverrideFolder()
    {
        QCOMPARE(iniName(), mDir->filePath(QStringLiteral("orvo.ini")));
        QCOMPARE(storelocations::registryFileName(RegistryStandInStore::Hive::LocalMachine),
                 mDir->filePath(QStringLiteral("Tarvell/HKEY_LOCAL_MACHINE.ini")));
        QCOMPARE(storelocations::registryFileName(RegistryStandInStore::Hive::CurrentUser),
                 mDir->filePath(QStringLiteral("Tarvell/HKEY_CURRENT_USER.ini")));
    }

    void iniGoesToConfigFolderWhenProgramFolderIsNotWritable()
    {
        const QString config = mDir->filePath(QStringLiteral("config"));
        // A writable program folder is kept. A missing one falls back to the config folder.
        QCOMPARE(storelocations::chooseIniFolder(mDir->path(), config), mDir->path());
        QCOMPARE(storelocations::chooseIniFolder(mDir->filePath(QStringLiteral("gone")), config), config);
        QFile::setPermissions(mDir->path(), QFile::ReadOwner | QFile::ExeOwner);
        const bool readOnly = !QFileInfo(mDir->path()).isWritable();
        const QString chosen = storelocations::chooseIniFolder(mDir->path(), config);
        // Permissions are restored before any check can fail, so a failed test never leaves the
        // temporary folder unwritable. The skip covers a user whom permissions do not stop.
        QFile::setPermissions(mDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!readOnly)
            QSKIP("running as a user who may write anywhere");
        QCOMPARE(chosen, config);
    }

    // Names with blanks, "General", "@" and commas stay exactly as given.
    void iniKeepsNamesAndValuesVerbatim()
    {
        IniFile ini(iniName());
        ini.setValue(QStringLiteral("General"), QStringLiteral("Some Key"), QStringLiteral("@a,b;c"));
        ini.setValue(QStringLiteral("TextSearchDialog\\cbSearchText_Items"), QStringLiteral("Count"),
                     QStringLiteral("2"));
        ini.setValue(QStringLiteral("P"), QStringLiteral("NormPos"), QStringLiteral("1,2,3,4"));
        QVERIFY(ini.save());
        // Sections come out in the order they were first set, with a blank line between sections
        // and none after the last.
        QCOMPARE(readText(iniName()), QStringLiteral("[General]\nSome Key=@a,b;c\n\n"
                                                     "[TextSearchDialog\\cbSearchText_Items]\nCount=2\n\n"
                                                     "[P]\nNormPos=1,2,3,4\n"));
    }

    void iniReadsLikeTheProfileApi()
    {
        // The input holds a key before any section, CRLF line ends, blanks around a key and a
        // value, a ";" comment, the same key again in other case, and a line without "=".
        QVERIFY(writeText(iniName(), "stray=1\r\n[dlgfrm]\r\n  cbBackup_Checked =  no \r\n; note\r\nCBBACKUP_CHECKED=YES\r\n"
                             "[P]\nf0=/tmp/a b.qvd\nbroken line\n"));
        IniFile ini(iniName());
        QVERIFY(ini.reload());
        // Section and key lookups ignore case, blanks are trimmed, and the first
        // "cbBackup_Checked" wins, giving "no" rather than "YES".
        QCOMPARE(ini.value(QStringLiteral("DlgFrm"), QStringLiteral("cbbackup_checked")), QStringLiteral("no"));
        QCOMPARE(ini.value(QStringLiteral("P"), QStringLiteral("f0")), QStringLiteral("/tmp/a b.qvd"));
        // "stray" comes before any section header, so no section holds it.
        QVERIFY(!ini.value(QStringLiteral("orvo"), QStringLiteral("stray")));
        // A section keeps the spelling it had when first read ("dlgfrm"). The stray key creates no
        // section.
        QCOMPARE(ini.sections(), (QStringList{QStringLiteral("dlgfrm"), QStringLiteral("P")}));
        // Line breaks in a value must not split it.
        ini.setValue(QStringLiteral("P"), QStringLiteral("f1"), QStringLiteral("a\nb"));
        QVERIFY(ini.save());
        IniFile again(iniName());
        again.reload();
        // A line break in a value is written as a blank.
        QCOMPARE(again.value(QStringLiteral("P"), QStringLiteral("f1")), QStringLiteral("a b"));
    }

    // Two stores on one file keep each other's writes.
    void storesOnOneFileMergeTheirWrites()
    {
        RegistryStandInStore first(RegistryStandInStore::Hive::LocalMachine);
        RegistryStandInStore second(RegistryStandInStore::Hive::LocalMachine);
        first.writeString(QStringLiteral("DlgFrm\\NormPos"), QStringLiteral("1,2,3,4"));
        second.writeString(QStringLiteral("MetaDataDlgFrm\\NormPos"), QStringLiteral("5,6,7,8"));
        QVERIFY(first.flush());
        // The second flush adds its section to what the first wrote instead of replacing the file.
        // Both sections sit under "SOFTWARE\Tarvell".
        QVERIFY(second.flush());
        RegistryStandInStore third(RegistryStandInStore::Hive::LocalMachine);
        QCOMPARE(third.readString(QStringLiteral("DlgFrm\\NormPos"), {}), QStringLiteral("1,2,3,4"));
        QCOMPARE(third.readString(QStringLiteral("MetaDataDlgFrm\\NormPos"), {}), QStringLiteral("5,6,7,8"));
        QCOMPARE(third.file().sections(),
                 (QStringList{QStringLiteral("SOFTWARE\\Tarvell\\DlgFrm"), QStringLiteral("SOFTWARE\\Tarvell\\MetaDataDlgFrm")}));
    }

    void pathsMapToSectionsAndKeys()
    {
        IniSettingsStore ini(iniName());
        // A path without a backslash goes to the "orvo" section. "SQL\FormVersion" splits at the
        // backslash into section and key.
        ini.writeInteger(QStringLiteral("Loose"), 1);
        ini.writeInteger(QStringLiteral("SQL\\FormVersion"), 0);
        // gridLayoutKey with index 0 names the "G_0" key under the default root, and the key
        // becomes the section for every path this store writes.
        RegistryStandInStore user(RegistryStandInStore::Hive::CurrentUser,
                             settings::gridLayoutKey(RegistryStandInStore::defaultRootKey(), 0));
        user.writeInteger(QStringLiteral("Width"), 80);
        QVERIFY(ini.flush());
        QVERIFY(user.flush());
        QCOMPARE(readText(iniName()), QStringLiteral("[orvo]\nLoose=1\n\n[SQL]\nFormVersion=0\n"));
        QCOMPARE(readText(user.fileName()), QStringLiteral("[SOFTWARE\\Tarvell\\G_0]\nWidth=80\n"));
    }

    void booleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        // Each row's default is the opposite of its expected value, so only a text that is really
        // parsed can pass. Any other text, or an empty one, keeps the default.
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
        // Booleans are written as TRUE and FALSE.
        QCOMPARE(readText(iniName()), QStringLiteral("[P]\nD_Visible=TRUE\nOther=FALSE\n"));
    }

    void integersFallBackOnBadText()
    {
        IniSettingsStore ini(iniName());
        ini.writeString(QStringLiteral("DlgFrm\\cbStyle_ItemIndex"), QStringLiteral("x3"));
        // "x3" is not a number, so the theme's default of -1 comes back. Blanks around " 4 " are
        // allowed.
        QCOMPARE(settings::options::theme.read(ini), -1);
        ini.writeString(QStringLiteral("DlgFrm\\cbStyle_ItemIndex"), QStringLiteral(" 4 "));
        QCOMPARE(settings::options::theme.read(ini), 4);
    }

    // A shorter list leaves no items of the longer one behind.
    void stringListsUseCountAndItems()
    {
        IniSettingsStore ini(iniName());
        const Setting<QStringList> &history = settings::searchdialog::searchHistory;
        history.write(ini, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        history.write(ini, {QStringLiteral("x")});
        QVERIFY(ini.flush());
        // A list is kept as Count plus Item0, Item1, and so on in its own "_Items" section.
        // Writing one item removes Item1 and Item2 left from the three-item list.
        QCOMPARE(readText(iniName()), QStringLiteral("[TextSearchDialog\\cbSearchText_Items]\nCount=1\nItem0=x\n"));
        IniSettingsStore again(iniName());
        QCOMPARE(history.read(again), QStringList{QStringLiteral("x")});
    }

    // A damaged count reads what the file holds, without running up to it.
    void stringListCountIsBoundedByTheItems()
    {
        QVERIFY(writeText(iniName(), "[TextSearchDialog\\cbSearchText_Items]\nCount=2000000000\nItem0=a\nItem1=b\n"
                                     "[TextSearchDialog]\ncbSearchText_Text=a\n"));
        IniSettingsStore ini(iniName());
        // A count of 2000000000 yields only the two items that are present.
        QCOMPARE(settings::searchdialog::searchHistory.read(ini), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(writeText(iniName(), "[TextSearchDialog\\cbSearchText_Items]\nCount=-3\n"));
        ini.reload();
        const QStringList fallback{QStringLiteral("d")};
        // A negative count returns the caller's fallback, not an empty list.
        QCOMPARE(ini.readStringList(settings::searchdialog::searchHistory.path, fallback), fallback);
    }

    // The first run finds no file and gets every default.
    void firstRunGivesEveryDefault()
    {
        QVERIFY(!QFile::exists(iniName()));
        IniSettingsStore ini(iniName());
        // The stored show command defaults to maximised.
        QCOMPARE(settings::mainwindow::showCmd.read(ini), int(ShowMaximized));
        QCOMPARE(settings::mainwindow::bannerVisible.read(ini), true);
        for (int i = 0; i < settings::mainwindow::recentFileCount; ++i)
            QCOMPARE(settings::mainwindow::recentFile(i).read(ini), QString());
        // Recent file i lives at "P\f<i>", so entry 7 is "f7" in section P.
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
        // Every read above fell back to its default without creating the file.
        QVERIFY(!QFile::exists(iniName())); // reading writes nothing
    }

    // A store whose file cannot be written keeps working from memory.
    void unwritableStoreKeepsDefaultsSilently()
    {
        const QString blocker = mDir->filePath(QStringLiteral("blocker"));
        // A plain file where the folder should be makes the ini path unwritable.
        QVERIFY(writeText(blocker, "not a folder"));
        IniSettingsStore ini(blocker + QStringLiteral("/orvo.ini"));
        QCOMPARE(settings::options::makeBackup.read(ini), true);
        settings::options::makeBackup.write(ini, false);
        QVERIFY(!ini.flush());
        // The failed flush keeps the written value in memory, so reads still see false.
        QCOMPARE(settings::options::makeBackup.read(ini), false);
        QVERIFY(!ini.flush()); // still pending, still refused, no crash
    }

    // The main window's storage: state, size, position, a stored property and
    // values written by its own save handler; no "FormVersion".
    void mainWindowPlacementRoundTrip()
    {
        QRect client;   // the window's client area is what is stored
        {
            // The first show restores from an empty file: the window is maximised and banner is
            // set back to its default of true.
            MainWindowLike main(iniName());
            main.banner = false;
            // Values written by the saving handler through fs's short keys land in fs's section,
            // right after the stored property.
            connect(&main.fs, &WindowStateStore::saving, &main.fs, [&] {
                main.fs.writeString(QStringLiteral("f0"), QStringLiteral("/data/new.qvd"));
                main.fs.writeString(QStringLiteral("f1"), QStringLiteral("/data/old.qvd"));
            });
            main.window.show();
            QVERIFY(main.fs.hasRestored());
            QVERIFY(main.window.isMaximized()); // first run: maximised
            QVERIFY(main.banner);
            main.window.showNormal();
            main.window.move(30, 40);
            main.window.resize(500, 300);
            // The client geometry is recorded after the move and resize. NormPos stores it as
            // left, top, right and bottom, where right is left plus 500 and bottom is top plus
            // 300.
            client = main.window.geometry();
            main.banner = false;
            QVERIFY(main.window.close());
        }
        // By the end of the block above, the placement has been written. ShowCmd=1 is the normal
        // state reached by showNormal.
        const QString text = readText(iniName());
        QVERIFY2(text.startsWith(QStringLiteral("[P]\nShowCmd=1\nFlags=0\nPixelsPerInch=")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\nMinMaxPos=-1,-1,-1,-1\nNormPos=%1,%2,%3,%4\nD_Visible=FALSE\n"
                                              "f0=/data/new.qvd\nf1=/data/old.qvd\n")
                                   .arg(client.left()).arg(client.top())
                                   .arg(client.left() + 500).arg(client.top() + 300)),
                 qPrintable(text));
        // MainWindowLike turns the version check off, and no FormVersion key appears.
        QVERIFY(!text.contains(QStringLiteral("FormVersion")));

        MainWindowLike main(iniName());
        main.window.show();
        // A second window on the same file restores the normal state, the moved position and the
        // size. The stored client rectangle comes back as the same frame position.
        QVERIFY(!main.window.isMaximized());
        QCOMPARE(main.window.pos(), QPoint(30, 40));
        QCOMPARE(main.window.size(), QSize(500, 300));
        QVERIFY(!main.banner);
        QCOMPARE(main.fs.readString(QStringLiteral("f1"), {}), QStringLiteral("/data/old.qvd"));
        QCOMPARE(main.fs.readString(QStringLiteral("f2"), {}), QString());
    }

    void garbledPlacementIsIgnored()
    {
        // A non-number inside NormPos and a ShowCmd of "banana" must both be ignored. The window
        // keeps its own geometry and is not maximised.
        QVERIFY(writeText(iniName(), "[P]\nNormPos=1,2,x,4\nShowCmd=banana\n"));
        IniSettingsStore ini(iniName());
        QWidget window;
        window.setGeometry(10, 20, 200, 100);
        WindowStateStore fs(&window, settings::mainwindow::prefix, WindowStateStore::KeepState | WindowStateStore::KeepSize);
        fs.setAppStorage(&ini);
        window.show();
        QCOMPARE(window.size(), QSize(200, 100));
        QVERIFY(!window.isMaximized());
    }

    // A stored size far beyond every screen is cut down to the screens.
    void oversizedPlacementFitsTheScreens()
    {
        // A stored size of 2000000000 on both axes must be cut to the primary screen's available
        // virtual geometry.
        QVERIFY(writeText(iniName(), "[P]\nNormPos=0,0,2000000000,2000000000\nShowCmd=1\n"));
        IniSettingsStore ini(iniName());
        QWidget window;
        WindowStateStore fs(&window, settings::mainwindow::prefix, WindowStateStore::KeepState | WindowStateStore::KeepSize);
        fs.setAppStorage(&ini);
        window.show();
        const QSize screens = QGuiApplication::primaryScreen()->availableVirtualGeometry().size();
        QVERIFY2(window.width() <= screens.width() && window.height() <= screens.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(window.width()).arg(window.height())));
    }

    // Frames act only when called; stores without a file do nothing.
    void frameStorageActsOnlyWhenCalled()
    {
        IniSettingsStore ini(iniName());
        QWidget frame;
        // KeepNone with false means showing and hiding the frame neither restores nor saves.
        WindowStateStore fs(&frame, settings::tableframe::prefix, WindowStateStore::KeepNone, false);
        fs.setAppStorage(&ini);
        frame.show();
        frame.hide();
        QVERIFY(!fs.hasRestored());
        QVERIFY(!QFile::exists(iniName()));
        fs.restoreFormPlacement();
        fs.saveFormPlacement();
        // The explicit calls write only FormVersion=0 in the SQL section under the tableframe
        // prefix.
        QCOMPARE(readText(iniName()), QStringLiteral("[SQL]\nFormVersion=0\n"));

        // This store has no app storage set, so both calls do nothing and nothing counts as
        // restored.
        WindowStateStore none(&frame, QStringLiteral("DIW"), WindowStateStore::KeepNone, false);
        none.restoreFormPlacement();
        none.saveFormPlacement();
        QVERIFY(!none.hasRestored());
    }
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
