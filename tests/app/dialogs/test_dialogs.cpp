#include "dialogs/aboutdialog.h"
#include "common/weblinks.h"
#include "settings/settingsstore.h"
#include "dialogs/dialogbase.h"
#include "settings/windowstorage.h"
#include "dialogs/optionsdialog.h"
#include "tableframe/tablesizedialog.h"
#include "questionfixture.h"
#include "storefixture.h"
#include "common/themes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

template <typename T>
T *child(QWidget *parent, const char *name)
{
    // Looks the child up by object name. A missing child stops the run with qFatal and its name,
    // instead of failing later on a null pointer.
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

// A dialog whose OK handler refuses to close: Enter must go through it.
class GuardedDlg : public DialogBase
{
public:
    int okClicks = 0;

protected:
    // Counts the OK press but does not accept, so the dialog stays open. This shows whether Enter
    // reached the handler or closed the dialog some other way.
    void confirm() override { ++okClicks; }
};

// Stand-ins for the other dialogs that keep the base storage.
class OtherDlgA : public DialogBase
{
};
class OtherDlgB : public DialogBase
{
};

} // namespace

class TestDialogs : public StoreTest
{
    Q_OBJECT
private slots:
    void enterAndEscape_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << int(Qt::Key_Return) << QString() << int(QDialog::Accepted);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << QString() << int(QDialog::Accepted);
        // Enter accepts even with the focus on Cancel.
        QTest::newRow("Enter on Cancel") << int(Qt::Key_Return) << QStringLiteral("CancelBtn")
                                         << int(QDialog::Accepted);
        QTest::newRow("Enter in a spin edit")
            << int(Qt::Key_Return) << QStringLiteral("seRows") << int(QDialog::Accepted);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << QString() << int(QDialog::Rejected);
        QTest::newRow("Esc in a spin edit")
            << int(Qt::Key_Escape) << QStringLiteral("seRows") << int(QDialog::Rejected);
    }
    void enterAndEscape()
    {
        QFETCH(int, key);
        QFETCH(QString, focus);
        QFETCH(int, result);
        TableSizeDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QWidget *target = focus.isEmpty() ? static_cast<QWidget *>(&dlg) : dlg.findChild<QWidget *>(focus);
        QVERIFY(target);
        // For a spin box, the key goes to its inner line edit, where typing really arrives. Enter
        // and Esc must still close the dialog from there.
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(target))
            target = spin->findChild<QLineEdit *>();
        QTest::keyClick(target, Qt::Key(key));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), result);
    }

    void enterRunsTheOkHandler()
    {
        GuardedDlg dlg;
        dlg.show();
        QTest::keyClick(&dlg, Qt::Key_Return);
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        // The count is two: one from Enter and one from the mouse click on OK. After both, the
        // dialog is still visible.
        QCOMPARE(dlg.okClicks, 2);
        QVERIFY(dlg.isVisible());
        QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void baseLayout()
    {
        DialogBase dlg;
        QCOMPARE(dlg.size(), QSize(335, 330));
        QCOMPARE(dlg.okButton()->text(), QStringLiteral("OK"));
        QCOMPARE(dlg.cancelButton()->text(), QStringLiteral("Cancel"));
        dlg.show();
        // Panel sizes are checked only after show, once the layout has given them their size.
        QCOMPARE(child<QWidget>(&dlg, "Panel1")->height(), 41);
        QCOMPARE(child<QWidget>(&dlg, "Panel3")->width(), 194);
        // The base storage writes under the DlgFrm prefix and the SOFTWARE\Tarvell root key, which
        // the position tests below find again.
        QCOMPARE(dlg.windowStateStore()->prefix(), QStringLiteral("DlgFrm"));
        QCOMPARE(dlg.registryStore()->rootKey(), QStringLiteral("SOFTWARE\\Tarvell"));
    }

    void toolbarsAreSizedOnShow()
    {
        DialogBase dlg;
        auto *layout = new QVBoxLayout(dlg.content());
        auto *dock = new QWidget(dlg.content());
        // The dockPanel property marks this widget as a dock. On show it is fixed at 30 pixels
        // high, its bar at 28, and the combo box and every tool button at 24.
        dock->setProperty("dockPanel", true);
        auto *bar = new QToolBar(dock);
        bar->addAction(QStringLiteral("Go"));
        auto *box = new QComboBox;
        bar->addWidget(box);
        layout->addWidget(dock);
        dlg.show();
        QCOMPARE(dock->minimumHeight(), 30);
        QCOMPARE(dock->maximumHeight(), 30);
        QCOMPARE(bar->height(), 28);
        QCOMPARE(box->height(), 24);
        const auto buttons = bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
        QVERIFY(!buttons.isEmpty());
        for (QToolButton *button : buttons)
            QCOMPARE(button->maximumHeight(), 24);
    }

    void sizeDialogFieldsAndValues()
    {
        TableSizeDialog dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Change Size"));
        QCOMPARE(dlg.height(), 185);
        auto *rows = child<QSpinBox>(&dlg, "seRows");
        QCOMPARE(rows->minimum(), 1);
        QCOMPARE(rows->value(), 1);
        QVERIFY(rows->isGroupSeparatorShown());
        QCOMPARE(child<QLabel>(&dlg, "Label2")->text(), QStringLiteral("Rows"));
        QCOMPARE(child<QLabel>(&dlg, "Label1")->text(), QStringLiteral("Columns:"));
        // 1500000 must come back unchanged, so the rows field's maximum reaches at least that far.
        dlg.setRows(1500000);
        dlg.setColumns(0); // below the minimum: clamped
        QCOMPARE(dlg.rows(), 1500000);
        QCOMPARE(dlg.columns(), 1);
    }

    // Moving one of the dialogs on the base storage moves where the others open.
    void dialogsShareOneStoredPosition()
    {
        QPoint client; // the dialog's client area is what is stored
        {
            TableSizeDialog size;
            size.show();
            size.move(40, 50);
            // move sets the frame's position, while geometry() gives the client area's. NormPos is
            // checked against the client point, and pos() against the frame point.
            client = size.geometry().topLeft();
            size.reject();
        }
        const QString hklm = storelocations::registryFileName(RegistryStandInStore::Hive::LocalMachine);
        QVERIFY2(readText(hklm).contains(QStringLiteral("[SOFTWARE\\Tarvell\\DlgFrm]\n")), qPrintable(readText(hklm)));
        QVERIFY(readText(hklm).contains(QStringLiteral("\nNormPos=%1,%2,").arg(client.x()).arg(client.y())));
        {
            OtherDlgA a;
            a.show();
            // A dialog of another class opens where the size dialog was moved, and its own move is
            // what the next two dialogs open at.
            QCOMPARE(a.pos(), QPoint(40, 50));
            a.move(60, 70);
            a.accept();
        }
        OtherDlgB b;
        b.show();
        QCOMPARE(b.pos(), QPoint(60, 70));
        TableSizeDialog again;
        again.show();
        QCOMPARE(again.pos(), QPoint(60, 70));
    }

    // A dialog made and dropped unseen leaves the stored position alone.
    void unseenDialogKeepsStoredPosition()
    {
        {
            TableSizeDialog dlg;
            dlg.show();
            dlg.move(33, 44);
            dlg.accept();
        }
        {
            // Made and destroyed without show. Dropping it must not overwrite the stored 33,44.
            TableSizeDialog unseen;
        }
        TableSizeDialog dlg;
        dlg.show();
        QCOMPARE(dlg.pos(), QPoint(33, 44));
    }

    void optionsFirstRun()
    {
        IniSettingsStore ini(iniName());
        ThemeStyler styler;
        OptionsDialog dlg(&ini, &styler);
        // With no ini file yet, restoreSettings gives the defaults: every box checked and theme 0.
        // It also applies that theme to the styler.
        dlg.restoreSettings();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Options"));
        QVERIFY(dlg.makeBackup());
        QVERIFY(dlg.singleCopy());
        QVERIFY(dlg.autoFormatGrid());
        QVERIFY(dlg.partialLoadByDefault());
        QCOMPARE(dlg.themeIndex(), 0);
        QCOMPARE(child<QComboBox>(&dlg, "cbStyle")->currentText(), QStringLiteral("Office 2003 Blue"));
        QCOMPARE(styler.style(), TmsStyle::Office2003Blue);
        // Top to bottom, with the captions as users know them.
        const char *names[] = {"cbBackup", "cbSingleCopy", "cbAutoFormatGrid", "cbPartilalLoad"};
        const char *texts[] = {"Make a backup", "Single Copy", "Auto Format Grid", "Parrtial Load By Default"};
        dlg.show();
        int lastY = -1;
        for (int i = 0; i < 4; ++i) {
            auto *box = child<QCheckBox>(&dlg, names[i]);
            QCOMPARE(box->text(), QString::fromLatin1(texts[i]));
            // Each box must lie lower than the one before it, and the Theme label lower than all
            // four.
            QVERIFY(box->y() > lastY);
            lastY = box->y();
        }
        QVERIFY(child<QLabel>(&dlg, "Label1")->y() > lastY);
        QCOMPARE(child<QLabel>(&dlg, "Label1")->text(), QStringLiteral("Theme:"));
        dlg.reject();
    }

    // Cancel keeps and stores what was changed; the next start restores it.
    void optionsCancelWritesAndNextStartRestores()
    {
        QPoint client; // the dialog's client area is what is stored
        {
            IniSettingsStore ini(iniName());
            ThemeStyler styler;
            OptionsDialog dlg(&ini, &styler);
            dlg.restoreSettings();
            dlg.show();
            child<QCheckBox>(&dlg, "cbSingleCopy")->setChecked(false);
            child<QCheckBox>(&dlg, "cbBackup")->setChecked(false);
            auto *style = child<QComboBox>(&dlg, "cbStyle");
            style->setCurrentIndex(9);
            // setCurrentIndex alone does not emit activated, which Qt sends for a user's choice,
            // so it is emitted by hand. The theme then applies at once.
            emit style->activated(9);
            QCOMPARE(styler.style(), TmsStyle::WindowsXP);
            dlg.move(25, 35);
            client = dlg.geometry().topLeft();
            QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
            QVERIFY(!dlg.isVisible());
            QVERIFY(!dlg.singleCopy()); // in force at once, despite Cancel
        }
        const QString text = readText(iniName());
        // The DlgFrm section is written with Flags=0 and PixelsPerInch, then MinMaxPos as
        // -1,-1,-1,-1, then NormPos at the client point. Next come FormVersion=0 and the five
        // controls in the order stored, which is not their order on screen.
        QVERIFY2(text.contains(QStringLiteral("[DlgFrm]\nFlags=0\nPixelsPerInch=")), qPrintable(text));
        QVERIFY(
            text.contains(QStringLiteral("\nMinMaxPos=-1,-1,-1,-1\nNormPos=%1,%2,").arg(client.x()).arg(client.y())));
        QVERIFY(text.contains(QStringLiteral("\nFormVersion=0\ncbBackup_Checked=FALSE\ncbStyle_ItemIndex=9\n"
                                             "cbSingleCopy_Checked=FALSE\ncbAutoFormatGrid_Checked=TRUE\n"
                                             "cbPartilalLoad_Checked=TRUE\n")));

        IniSettingsStore ini(iniName());
        ThemeStyler styler;
        OptionsDialog dlg(&ini, &styler);
        dlg.restoreSettings();
        QVERIFY(!dlg.makeBackup());
        QVERIFY(!dlg.singleCopy());
        QVERIFY(dlg.autoFormatGrid());
        QCOMPARE(dlg.themeIndex(), 9);
        // Restoring the stored index 9 also sets the styler, without the combo box being touched.
        QCOMPARE(styler.style(), TmsStyle::WindowsXP); // applied at restore
        dlg.show();
        QCOMPARE(dlg.pos(), QPoint(25, 35));
        dlg.reject();
    }

    void optionsOkWritesAndSurvivesClosing()
    {
        IniSettingsStore ini(iniName());
        ThemeStyler styler;
        OptionsDialog dlg(&ini, &styler);
        dlg.restoreSettings();
        // The same dialog is shown twice. Each OK must write partialLoad at once, as read by a
        // fresh store, whether it is turned off or on.
        for (int round = 0; round < 2; ++round) {
            dlg.show();
            child<QCheckBox>(&dlg, "cbPartilalLoad")->setChecked(round == 1);
            QTest::keyClick(&dlg, Qt::Key_Return);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            IniSettingsStore reread(iniName());
            QCOMPARE(settings::options::partialLoad.read(reread), round == 1);
        }
    }

    void storedThemeIndex_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("style");
        // Any stored index that cannot be used falls back to entry 0, Office 2003 Blue. That
        // covers a missing value, -1, 14 (one past the last entry, 13), and text that is not a
        // number.
        QTest::newRow("missing") << QByteArray() << 0 << int(TmsStyle::Office2003Blue);
        QTest::newRow("none") << QByteArray("-1") << 0 << int(TmsStyle::Office2003Blue);
        QTest::newRow("too big") << QByteArray("14") << 0 << int(TmsStyle::Office2003Blue);
        QTest::newRow("not a number") << QByteArray("blue") << 0 << int(TmsStyle::Office2003Blue);
        QTest::newRow("Office 2007 Silver") << QByteArray("5") << 5 << int(TmsStyle::Office2007Silver);
        QTest::newRow("Terminal") << QByteArray("13") << 13 << int(TmsStyle::Terminal);
    }
    void storedThemeIndex()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, index);
        QFETCH(int, style);
        // The "missing" row writes no file at all, so the dialog starts with no ini.
        if (!stored.isEmpty()) {
            QFile file(iniName());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[DlgFrm]\ncbStyle_ItemIndex=" + stored + "\n");
        }
        IniSettingsStore ini(iniName());
        ThemeStyler styler;
        OptionsDialog dlg(&ini, &styler);
        dlg.restoreSettings();
        QCOMPARE(dlg.themeIndex(), index);
        QCOMPARE(int(styler.style()), style);
    }

    void aboutBoxShowsVersionTexts()
    {
        AboutDialog about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Box"));
        QCOMPARE(about.size(), QSize(438, 274));
        QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(child<QLabel>(&about, "VerLbl")->text(), QStringLiteral("Version: 6.5.0.5"));
        QCOMPARE(child<QLabel>(&about, "PrLbl")->text(), QStringLiteral("Orvo QVD/QVX Files Editor"));
        QCOMPARE(child<QPushButton>(&about, "Button1")->text(), QStringLiteral("Close"));

        QList<QUrl> opened;
        // The opener replaces whatever opens links and records each URL it is given. Returning
        // true reports the link as opened.
        weblinks::setOpener([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // The argument is empty. The label must open the dialog's own address whatever text comes
        // with the signal.
        emit child<QLabel>(&about, "ll")->linkActivated(QString());
        emit child<QLabel>(&about, "Label1")->linkActivated(QString());
        // From here on every opening fails, which is the case where the user is told.
        weblinks::setOpener([](const QUrl &) { return false; });
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0), QUrl(AboutDialog::webAddress()));
        QCOMPARE(opened.at(1).scheme(), QStringLiteral("mailto"));
        // no browser or mail program: the user is told, naming the link
        QStringList errors;
        {
            // MessageBoxes collects the error boxes shown while it is in scope, and errors() gives
            // their texts.
            MessageBoxes boxes;
            emit child<QLabel>(&about, "Label1")->linkActivated(QString());
            errors = boxes.errors();
        }
        // The message quotes the full mailto URL of the dialog's mail address.
        QCOMPARE(errors, QStringList{QStringLiteral("No program to open \"mailto:") + AboutDialog::mailAddress() +
                                     QStringLiteral("\" was found.")});

        about.show();
        // The Close button hides the about box.
        QTest::mouseClick(child<QPushButton>(&about, "Button1"), Qt::LeftButton);
        QVERIFY(!about.isVisible());
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
