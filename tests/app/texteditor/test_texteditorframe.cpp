// The text editor frame: its toolbar, popup menu and shortcuts, large
// icons, the text as CR LF lines, open and save, search and replace and
// printing through the text editor commands, and the completion list.
#include "texteditor/completionproposal.h"
#include "texteditor/texteditorcommands.h"
#include "gridfixture.h"
#include "questionfixture.h"
#include "metadata/loadstatementdialog.h"
#include "printing/textprinter.h"
#include "texteditor/texteditorframe.h"
#include "texteditor/textsearchdialog.h"
#include "common/usermessage.h"

#include "toolkit/utf8.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPrintDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

using Sci = QsciScintillaBase;

// Returns a marker text when the file cannot be opened, so a missing file never matches an
// expected empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// True only when the file opened and every byte was written.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Text editor commands whose search dialogs the test answers: each dialog gets
// the search text (and replacement) given and is confirmed.
struct Commands
{
    // While this object lives the frames run search commands through it (searchAndReplace reads
    // its searchState); withoutCommands checks that no instance is left once it is gone.
    TextEditorCommands commands;
    // Counts the beep a search raises when it finds nothing more.
    int beeps = 0;
    QStringList dialogs; // the window titles of the dialogs shown
    QString search, replace;
    // Answers every modal dialog. The replace text is set first; the replace dialog must also pass
    // the TextSearchDialog cast, since only that branch accepts and the replace tests expect text
    // to change. Every other dialog, such as a print dialog, is rejected.
    ModalDialogs answers{[this](QDialog &d) {
        dialogs << d.windowTitle();
        if (auto *r = qobject_cast<TextReplaceDialog *>(&d))
            r->setReplaceText(replace);
        if (auto *s = qobject_cast<TextSearchDialog *>(&d)) {
            s->setSearchText(search);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    }};
    Commands()
    {
        // The beep is counted instead of sounded.
        commands.prompts().beep = [this] { ++beeps; };
    }
};

QString selected(QsciScintilla *e)
{
    return e->selectedText();
}

long caret(QsciScintilla *e)
{
    // Scintilla reports the caret as a position in the document, counted from 0.
    return e->SendScintilla(Sci::SCI_GETCURRENTPOS);
}

// Shows a widget as the active window with the editor focused, for keys.
bool showForTyping(QWidget &w, QsciScintilla *editor)
{
    w.resize(700, 400);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    // Key clicks reach the editor and the window's shortcuts fire only when the window is active
    // and the editor has focus; false if activation never happens.
    QApplication::setActiveWindow(&w);
    editor->setFocus();
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

class TestTextEditorFrame : public QObject
{
    Q_OBJECT
private slots:
    void toolbarAsDesigned()
    {
        TextEditorFrame f;
        QStringList got;
        // Separators are written as name|-|visible and other actions as name|text|tip|visible,
        // with visibility as 1 or 0.
        for (QAction *a : f.toolBarActions())
            got << (a->isSeparator() ? QStringLiteral("%1|-|%2").arg(a->objectName()).arg(a->isVisible())
                                     : QStringLiteral("%1|%2|%3|%4")
                                           .arg(a->objectName(), a->text(), a->toolTip())
                                           .arg(a->isVisible()));
        // Fixes order, captions and tips, and which buttons start hidden: the completion toggle
        // and every button from tbRun on; tbCalc has neither text nor tip.
        const QStringList want = words({"tbOpen|Open|Open File|1",
                                        "tbsave|Save|Save File|1",
                                        "s2|-|1",
                                        "tbPrint|Print|Print File|1",
                                        "tbPrintPreview|Preview|Print Preview|1",
                                        "s3|-|1",
                                        "tbCut|Cut|Cut|1",
                                        "tbCopy|Copy|Copy|1",
                                        "tbPaste|Paste|Paste|1",
                                        "tbUndo|Undo|Undo|1",
                                        "rbRedo|Redo|Redo|1",
                                        "tbClear|Clear|Clear|1",
                                        "tbAutoComplete|Auto Compl...|Enable Auto Complete|0",
                                        "s4|-|1",
                                        "tbFind|Search|Search|1",
                                        "tbFindNext|Repeat|Repeat Search|1",
                                        "tbFindPrevios|Previous|Find Previous|1",
                                        "tbReplace|Replace|Replace|1",
                                        "sb5|-|1",
                                        "tbRun|Run|Run Script|0",
                                        "tbBuildSQL|SQL|SQL Builder|0",
                                        "tbCalc|||0",
                                        "tbStopOnError|Stop|Stop on Error|0",
                                        "tbShowLog|Show Log|Show Log|0",
                                        "tbEmail|Email|Email|0",
                                        "tbEdit|Edit|Edit|0"});
        QCOMPARE(got, want);
        // toggles: the completion starts up, Stop and Show Log down
        QVERIFY(f.action(QStringLiteral("tbAutoComplete"))->isCheckable());
        QVERIFY(!f.action(QStringLiteral("tbAutoComplete"))->isChecked());
        QVERIFY(f.action(QStringLiteral("tbStopOnError"))->isChecked());
        QVERIFY(f.action(QStringLiteral("tbShowLog"))->isChecked());
        QVERIFY(!f.action(QStringLiteral("tbRun"))->isCheckable());
    }

    void popupAsDesigned()
    {
        TextEditorFrame f;
        QStringList got;
        // Separators become "-", other actions name|text|shortcut; Open, Save As and the two print
        // entries have no key.
        for (QAction *a : f.popupMenu()->actions())
            got << (a->isSeparator()
                        ? QStringLiteral("-")
                        : QStringLiteral("%1|%2|%3").arg(a->objectName(), a->text(), a->shortcut().toString()));
        const QStringList want =
            words({"miOpen|Open|", "miSaveAs|Save As|", "-", "miPrint|Print|", "miPrintPreview|Print Preview|", "-",
                   "miCut|Cut|Ctrl+X", "miCopy|Copy|Ctrl+C", "miPaste|Paste|Ctrl+V", "miUndo|Undo|Ctrl+Z",
                   "Redo1|Redo|Ctrl+Y", "-", "miSearch|Search|Ctrl+F", "miRepeatSearch|Repeat Search|F3",
                   "miReplace|Replace|Ctrl+R"});
        QCOMPARE(got, want);
    }

    void largeIcons()
    {
        TextEditorFrame f;
        // Large icons are off by default.
        QCOMPARE(f.useLargeIcons(), TextEditorFrame::LargeIconsDefault);
        QVERIFY(!f.useLargeIcons());
        // The QToolButton the toolbar created for the named action.
        const auto button = [&f](const char *name) {
            return qobject_cast<QToolButton *>(f.toolBar()->widgetForAction(f.action(QLatin1String(name))));
        };
        const auto separator = [&f] { return f.toolBar()->widgetForAction(f.action(QStringLiteral("s3"))); };
        // Small mode: 24 by 24 buttons showing only the icon.
        QCOMPARE(button("tbPrint")->size(), QSize(24, 24));
        QCOMPARE(button("tbPrint")->toolButtonStyle(), Qt::ToolButtonIconOnly);

        f.setUseLargeIcons(true);
        // Large mode: 63 by 52 buttons with the caption under the icon; separator, dock panel and
        // toolbar grow with them.
        QCOMPARE(button("tbPrint")->size(), QSize(63, 52));
        QCOMPARE(button("tbPrint")->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // Hidden buttons are resized too, so one shown later matches the others.
        QCOMPARE(button("tbRun")->size(), QSize(63, 52)); // hidden ones too
        QCOMPARE(separator()->height(), 52);
        QCOMPARE(f.dockPanel()->height(), 60);
        QCOMPARE(f.toolBar()->height(), 58);
        // a resize keeps them
        f.resize(900, 500);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // A resize after showing must not lay the buttons out back to their small size.
        f.resize(950, 520);
        QCoreApplication::processEvents();
        QCOMPARE(button("tbPrint")->size(), QSize(63, 52));
        QCOMPARE(f.dockPanel()->height(), 60);

        // Turning the mode off restores every small size.
        f.setUseLargeIcons(false);
        QCOMPARE(button("tbPrint")->size(), QSize(24, 24));
        QCOMPARE(button("tbPrint")->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(separator()->height(), 24);
        QCOMPARE(f.dockPanel()->height(), 30);
        QCOMPARE(f.toolBar()->height(), 28);
    }

    // The text as lines, every one ended by CR LF.
    void linesText_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("shown"); // the editor's text
        QTest::addColumn<QString>("lines");
        // shown is the editor's text and lines what linesText returns: the editor drops one
        // trailing CR LF, linesText ends every line with CR LF.
        QTest::newRow("CR LF kept") << "a\r\nb\r\n"
                                    << "a\r\nb"
                                    << "a\r\nb\r\n";
        // Lone LF and lone CR both become CR LF.
        QTest::newRow("LF and CR become CR LF") << "a\nb\rc"
                                                << "a\r\nb\r\nc"
                                                << "a\r\nb\r\nc\r\n";
        QTest::newRow("trailing blanks stay") << "LOAD \r\nFrom \r\n"
                                              << "LOAD \r\nFrom "
                                              << "LOAD \r\nFrom \r\n";
        QTest::newRow("an empty last line") << "a\r\n\r\n"
                                            << "a\r\n"
                                            << "a\r\n\r\n";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        // The editor shows an empty text here, as in the row above, yet linesText must still
        // return one empty line, so the frame tells zero lines from one empty line.
        QTest::newRow("one empty line") << "\r\n"
                                        << ""
                                        << "\r\n";
    }
    void linesText()
    {
        QFETCH(QString, set);
        QFETCH(QString, shown);
        QFETCH(QString, lines);
        TextEditorFrame f;
        f.setLinesText(set);
        QCOMPARE(f.editor()->text(), shown);
        QCOMPARE(f.linesText(), lines);
        // typed line breaks are CR LF too
        f.editor()->SendScintilla(Sci::SCI_DOCUMENTEND);
        f.editor()->SendScintilla(Sci::SCI_NEWLINE);
        QVERIFY(f.editor()->text().endsWith(QStringLiteral("\r\n")));
    }

    // Open reads the file in the encoding its byte-order mark names (UTF-8
    // without one, Windows-1252 when that fails) and Save writes it back in
    // that encoding, with the mark it had; Save then proposes that file.
    void openAndSave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("saved");
        // LF-only input is read with CR LF breaks and saved with them plus a final break.
        QTest::newRow("UTF-8, LF") << QByteArray("a\nb\xc3\xa9\n") << QStringLiteral("a\r\nb\u00e9\r\n")
                                   << QByteArray("a\r\nb\xc3\xa9\r\n");
        QTest::newRow("UTF-8 with its mark")
            << QByteArray("\xEF\xBB\xBFx\r\ny") << QStringLiteral("x\r\ny\r\n") << QByteArray("\xEF\xBB\xBFx\r\ny\r\n");
        // Only the first mark is taken as the mark; the second stays in the text as U+FEFF and is
        // saved again after the first.
        QTest::newRow("UTF-8, a second mark is text")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xE2\x82\xAC\r\n") << QStringLiteral("\ufeff\u20ac\r\n")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xE2\x82\xAC\r\n");
        // The lengths are given because the data holds zero bytes, at which the char pointer
        // constructor would stop. The saved bytes add the line ending in the file's own two-byte
        // units.
        QTest::newRow("UTF-16 LE with its mark")
            << QByteArray("\xFF\xFEz\0\n\0\xAC\x20\x3D\xD8\x00\xDE", 12) << QStringLiteral("z\r\n\u20ac\U0001F600\r\n")
            << QByteArray("\xFF\xFEz\0\r\0\n\0\xAC\x20\x3D\xD8\x00\xDE\r\0\n\0", 18);
        // This input already ends with a line break, so it is saved byte for byte.
        QTest::newRow("UTF-16 BE with its mark")
            << QByteArray("\xFE\xFF\0z\0\r\0\n\x20\xAC\0\r\0\n", 14) << QStringLiteral("z\r\n\u20ac\r\n")
            << QByteArray("\xFE\xFF\0z\0\r\0\n\x20\xAC\0\r\0\n", 14);
        QTest::newRow("UTF-32 LE with its mark")
            << QByteArray("\xFF\xFE\0\0z\0\0\0\xAC\x20\0\0", 12) << QStringLiteral("z\u20ac\r\n")
            << QByteArray("\xFF\xFE\0\0z\0\0\0\xAC\x20\0\0\r\0\0\0\n\0\0\0", 20);
        QTest::newRow("UTF-32 BE with its mark")
            << QByteArray("\0\0\xFE\xFF\0\0\0z\0\x01\xF6\x00", 12) << QStringLiteral("z\U0001F600\r\n")
            << QByteArray("\0\0\xFE\xFF\0\0\0z\0\x01\xF6\x00\0\0\0\r\0\0\0\n", 20);
        // Bytes that are not valid UTF-8 are read as Windows-1252 and written back in it.
        QTest::newRow("Windows-1252") << QByteArray("caf\xE9 \x80\r\n") << QStringLiteral("caf\u00e9 \u20ac\r\n")
                                      << QByteArray("caf\xE9 \x80\r\n");
        QByteArray high; // every byte past ASCII, the five Windows-1252 leaves undefined too
        for (int b = 0x80; b <= 0xFF; ++b)
            high += char(b);
        // The expected text is derived from the same 128 bytes by Cp1252ToUtf8, and saving must
        // give them back unchanged.
        QTest::newRow("Windows-1252, every high byte")
            << high + "\r\n"
            << QString::fromStdString(orvo::Cp1252ToUtf8(high.toStdString())) + QStringLiteral("\r\n") << high + "\r\n";
        // Zero bytes are kept as U+0000 characters; the last line, a lone zero, gains its CR LF.
        QTest::newRow("a zero byte is text") << QByteArray("a\0b\r\n\0", 6) << QStringLiteral("a\u0000b\r\n\u0000\r\n")
                                             << QByteArray("a\0b\r\n\0\r\n", 8);
        QTest::newRow("ASCII") << QByteArray("LOAD *") << QStringLiteral("LOAD *\r\n") << QByteArray("LOAD *\r\n");
        // no lines, one empty line and a mark alone each stay as they are
        QTest::newRow("empty") << QByteArray() << QString() << QByteArray();
        QTest::newRow("one empty line") << QByteArray("\r\n") << QStringLiteral("\r\n") << QByteArray("\r\n");
        // A mark alone gives no text, but the save writes the mark back, so the encoding outlives
        // the empty content.
        QTest::newRow("UTF-8 mark alone") << QByteArray("\xEF\xBB\xBF") << QString() << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("UTF-8 mark and one empty line")
            << QByteArray("\xEF\xBB\xBF\r\n") << QStringLiteral("\r\n") << QByteArray("\xEF\xBB\xBF\r\n");
        QTest::newRow("UTF-16 LE mark alone") << QByteArray("\xFF\xFE") << QString() << QByteArray("\xFF\xFE");
    }
    void openAndSave()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, saved);
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.txt"));
        const QString out = dir.filePath(QStringLiteral("out.txt"));
        QVERIFY(writeAll(in, bytes));
        TextEditorFrame f;
        QStringList proposed;
        // Records each request's purpose and proposed name, and answers in for Open and out for
        // Save.
        FileDialogs files([&](filedialog::Request &request) {
            const bool open = request.purpose == filedialog::Purpose::Open;
            proposed << (open ? QStringLiteral("open:") : QStringLiteral("save:")) + request.fileName;
            return open ? in : out;
        });
        f.open();
        QCOMPARE(f.linesText(), text);
        // After an open, Save proposes the opened file.
        QCOMPARE(f.saveFileName(), in);
        f.saveAs();
        QCOMPARE(readAll(out), saved);
        // After the save, the open name follows it to out.
        QCOMPARE(f.openFileName(), out);
        // the menu's Save As asks every time, proposing the last name
        f.action(QStringLiteral("miSaveAs"))->trigger();
        // Open proposes no name, the first save proposes in and the menu's Save As proposes out.
        QCOMPARE(proposed,
                 QStringList({QStringLiteral("open:"), QStringLiteral("save:") + in, QStringLiteral("save:") + out}));
    }

    // A character Windows-1252 has no byte for is never dropped: the save
    // asks; Cancel writes nothing, Yes writes UTF-8, which later saves keep.
    void characterWindows1252CannotHold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named"); // the character and line the question names
        QTest::addColumn<QByteArray>("utf8");
        // é and € exist in Windows-1252, Ω does not; lines are counted from 1.
        QTest::newRow("Greek omega") << QStringLiteral("caf\u00e9 \u20ac\r\nx \u03a9 y")
                                     << QStringLiteral("\"\u03a9\" (U+03A9, line 2)")
                                     << QByteArray("caf\xC3\xA9 \xE2\x82\xAC\r\nx \xCE\xA9 y\r\n");
        // Byte 0x80 reads as € in Windows-1252, so U+0080 itself has no byte of its own.
        QTest::newRow("U+0080, whose byte is the euro sign")
            << QStringLiteral("\u0080") << QStringLiteral("(U+0080, line 1)") << QByteArray("\xC2\x80\r\n");
        // The question names the full code point, not UTF-16 halves, and the empty line counts
        // toward the line number.
        QTest::newRow("past the 16-bit plane")
            << QStringLiteral("a\r\n\r\n\U0001F600") << QStringLiteral("\"\U0001F600\" (U+1F600, line 3)")
            << QByteArray("a\r\n\r\n\xF0\x9F\x98\x80\r\n");
    }
    void characterWindows1252CannotHold()
    {
        QFETCH(QString, text);
        QFETCH(QString, named);
        QFETCH(QByteArray, utf8);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ansi.txt"));
        // This is not valid UTF-8, so loading it makes Windows-1252 the file's encoding.
        const QByteArray ansi("caf\xE9\r\n");
        QVERIFY(writeAll(path, ansi));
        TextEditorFrame f;
        QVERIFY(f.loadFromFile(path));
        f.setLinesText(text);

        QStringList questions;
        QMessageBox::StandardButton answer = QMessageBox::Cancel;
        usermessage::setAsker([&](QWidget *, usermessage::Kind kind, const QString &t, QMessageBox::StandardButtons b,
                                  QMessageBox::StandardButton) {
            questions << t;
            // Only a confirmation offering exactly Yes and Cancel gets answer; any other question
            // gets NoButton.
            if (kind != usermessage::Kind::Confirmation || b != (QMessageBox::Yes | QMessageBox::Cancel))
                return QMessageBox::NoButton;
            return answer;
        });
        // Cancel: the save reports failure and the file keeps its old bytes.
        QVERIFY(!f.saveToFile(path));
        QCOMPARE(readAll(path), ansi);
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.at(0).contains(path) && questions.at(0).contains(named) &&
                     questions.at(0).contains(QStringLiteral("UTF-8")),
                 qPrintable(questions.at(0)));

        answer = QMessageBox::Yes;
        // Yes: the file is written as UTF-8 with a final CR LF.
        QVERIFY(f.saveToFile(path));
        QCOMPARE(readAll(path), utf8);
        // The second save keeps UTF-8 without asking again, so two questions in all.
        QVERIFY(f.saveToFile(path));
        QCOMPARE(readAll(path), utf8);
        QCOMPARE(questions.size(), 2);
        // Hidden files are listed too, so a temporary file left behind would show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ansi.txt")});
        // The hook captures this test's locals, so it is cleared before they go out of scope.
        usermessage::setAsker({});
        QVERIFY(f.loadFromFile(path));
        // Reading the file back gives the text with its final CR LF.
        QCOMPARE(f.linesText(), text + QStringLiteral("\r\n"));
    }

    // Bytes behind a mark that are no characters of its encoding are shown
    // as U+FFFD, and the user is told so.
    void bytesThatAreNoCharacters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF"
                                             "a\xE9")
                               << QStringLiteral("a\ufffd\r\n") << QStringLiteral("UTF-8");
        // Lengths are explicit because of the embedded zero bytes.
        QTest::newRow("UTF-16 LE, a lone surrogate") << QByteArray("\xFF\xFEz\0\x00\xD8"
                                                                   "a\0",
                                                                   8)
                                                     << QStringLiteral("z\ufffda\r\n") << QStringLiteral("UTF-16 LE");
        QTest::newRow("UTF-16 BE, an odd byte at the end")
            << QByteArray("\xFE\xFF\0z\0", 5) << QStringLiteral("z\ufffd\r\n") << QStringLiteral("UTF-16 BE");
        // The last unit is read as a code point above U+10FFFF.
        QTest::newRow("UTF-32 LE, past U+10FFFF") << QByteArray("\xFF\xFE\0\0z\0\0\0\0\0\x11\0", 12)
                                                  << QStringLiteral("z\ufffd\r\n") << QStringLiteral("UTF-32 LE");
    }
    void bytesThatAreNoCharacters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.txt"));
        QVERIFY(writeAll(path, bytes));
        QStringList warnings;
        // Collects warnings only and answers Ok to anything.
        usermessage::setAsker([&](QWidget *, usermessage::Kind kind, const QString &t, QMessageBox::StandardButtons,
                                  QMessageBox::StandardButton) {
            if (kind == usermessage::Kind::Warning)
                warnings << t;
            return QMessageBox::Ok;
        });
        TextEditorFrame f;
        const bool loaded = f.loadFromFile(path);
        // Cleared before any QVERIFY, since a failing check returns at once and would leave the
        // hook holding this function's locals.
        usermessage::setAsker({});
        QVERIFY(loaded);
        QCOMPARE(f.linesText(), text);
        // One warning per file, naming the file and its encoding.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.at(0).contains(path) && warnings.at(0).contains(encoding), qPrintable(warnings.at(0)));
    }

    // Save replaces the file only with a complete new one; failures name the file.
    void saveAndOpenFailures()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("keep.txt"));
        QVERIFY(writeAll(target, "old"));
        TextEditorFrame f;
        f.setLinesText(QStringLiteral("new"));
        MessageBoxes m;
        // Saving over an existing file replaces its content and leaves no other file in the
        // directory.
        QVERIFY(f.saveToFile(target));
        QCOMPARE(readAll(target), QByteArray("new\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.txt")});
        QVERIFY(m.errors().isEmpty());

        const QString nowhere = dir.filePath(QStringLiteral("missing/out.txt"));
        // The folder does not exist: the save fails and one error names the path.
        QVERIFY(!f.saveToFile(nowhere));
        QCOMPARE(m.errors().size(), 1);
        QVERIFY2(m.errors().at(0).contains(nowhere), qPrintable(m.errors().at(0)));

        // a failed open leaves the text as it was
        FileDialogs files([&](filedialog::Request &) { return nowhere; });
        // The open fails, the text stays as it was and a second error names the path.
        f.open();
        QCOMPARE(f.linesText(), QStringLiteral("new\r\n"));
        QCOMPARE(m.errors().size(), 2);
        QVERIFY(m.errors().at(1).contains(nowhere));
        QVERIFY(f.saveFileName().isEmpty());
        // cancelled dialogs do nothing
        files.choose = [](filedialog::Request &) { return QString(); };
        f.saveAs();
        QCOMPARE(m.errors().size(), 2);
    }

    void editCommands()
    {
        TextEditorFrame f;
        QsciScintilla *e = f.editor();
        f.setLinesText(QStringLiteral("one two"));
        e->setSelection(0, 0, 0, 3);
        f.cut();
        QCOMPARE(e->text(), QStringLiteral(" two"));
        // Column 4 is the end of " two", so the paste appends.
        e->setCursorPosition(0, 4);
        f.paste();
        QCOMPARE(e->text(), QStringLiteral(" twoone"));
        f.undo();
        QCOMPARE(e->text(), QStringLiteral(" two"));
        f.redo();
        QCOMPARE(e->text(), QStringLiteral(" twoone"));
        e->selectAll();
        // Copies " twoone"; clear empties the text but not the clipboard, so the paste restores
        // it.
        f.copy();
        f.clear();
        QCOMPARE(f.linesText(), QString());
        f.paste();
        QCOMPARE(e->text(), QStringLiteral(" twoone"));
    }

    // Search, repeat, previous and replace run the text editor commands
    // on this editor with the program-wide search values.
    void searchAndReplace()
    {
        Commands t;
        TextEditorFrame f;
        QsciScintilla *e = f.editor();
        f.setLinesText(QStringLiteral("x1 x2 x3"));
        t.search = QStringLiteral("x");
        // Find asks for the text through the dialog and selects the first match from the start, at
        // 0.
        f.find();
        QCOMPARE(t.dialogs, QStringList{QStringLiteral("Search Text")});
        QCOMPARE(e->SendScintilla(Sci::SCI_GETSELECTIONSTART), 0L);
        QCOMPARE(selected(e), QStringLiteral("x"));
        f.findNext();
        QCOMPARE(e->SendScintilla(Sci::SCI_GETSELECTIONSTART), 3L);
        f.findNext();
        QCOMPARE(e->SendScintilla(Sci::SCI_GETSELECTIONSTART), 6L);
        f.findPrevious();
        QCOMPARE(e->SendScintilla(Sci::SCI_GETSELECTIONSTART), 3L);
        f.findNext();
        f.findNext(); // nothing after the last one
        // Searching past the last match beeps once instead of wrapping.
        QCOMPARE(t.beeps, 1);
        QCOMPARE(t.commands.searchState().searchText, QStringLiteral("x"));

        t.replace = QStringLiteral("yy");
        // The accepted replace dialog replaces every match: "x1 x2 x3" becomes "yy1 yy2 yy3".
        f.replace();
        QCOMPARE(t.dialogs.last(), QStringLiteral("Replace text"));
        QCOMPARE(f.linesText(), QStringLiteral("yy1 yy2 yy3\r\n"));
        // The third "yy" spans 8 to 10, so the caret ends at 10.
        QCOMPARE(caret(e), 10L); // after the last replacement
        // one undo step takes the whole replace back
        f.undo();
        QCOMPARE(f.linesText(), QStringLiteral("x1 x2 x3\r\n"));

        // a second editor shares the search text
        TextEditorFrame other;
        other.setLinesText(QStringLiteral("ab x"));
        // Nothing was searched in this frame, yet Repeat uses the shared text "x" and selects it
        // at 3.
        other.findNext();
        QCOMPARE(selected(other.editor()), QStringLiteral("x"));
    }

    // The menu's keys work while the focus is in the editor.
    void shortcutsInTheEditor()
    {
        Commands t;
        QWidget window;
        auto *box = new QVBoxLayout(&window);
        auto *f = new TextEditorFrame(&window);
        box->addWidget(f);
        QsciScintilla *e = f->editor();
        f->setLinesText(QStringLiteral("ab ab ab"));
        // Key clicks only reach the menu's shortcuts once the window is active.
        QVERIFY(showForTyping(window, e));
        t.search = QStringLiteral("ab");
        QTest::keyClick(e, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(t.dialogs, QStringList{QStringLiteral("Search Text")});
        QCOMPARE(e->SendScintilla(Sci::SCI_GETSELECTIONSTART), 0L);
        QTest::keyClick(e, Qt::Key_F3);
        QCOMPARE(e->SendScintilla(Sci::SCI_GETSELECTIONSTART), 3L);
        t.replace = QStringLiteral("c");
        QTest::keyClick(e, Qt::Key_R, Qt::ControlModifier);
        // Ctrl+R opened the second dialog, the replace dialog, and replaced all three "ab".
        QCOMPARE(t.dialogs.size(), 2);
        QCOMPARE(f->linesText(), QStringLiteral("c c c\r\n"));
        QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f->linesText(), QStringLiteral("ab ab ab\r\n"));
        QTest::keyClick(e, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f->linesText(), QStringLiteral("c c c\r\n"));

        // read-only: copy still works, the hidden commands' keys do nothing
        e->setReadOnly(true);
        // Hiding the actions is what switches their shortcuts off.
        for (const char *name : {"tbCut", "miCut", "tbPaste", "miPaste"})
            f->action(QLatin1String(name))->setVisible(false);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
        // The clipboard holds the editor's text, which lacks the final CR LF.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("c c c"));
        QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f->linesText(), QStringLiteral("c c c\r\n"));
    }

    // Without the text editor commands the search and print commands do nothing.
    void withoutCommands()
    {
        // No Commands object is alive here, so no instance exists and no dialog handler is
        // installed.
        QVERIFY(!TextEditorCommands::instance());
        TextEditorFrame f;
        f.setLinesText(QStringLiteral("abc"));
        for (const char *name : {"tbFind", "tbFindNext", "tbFindPrevios", "tbReplace", "tbPrint", "tbPrintPreview"})
            f.action(QLatin1String(name))->trigger();
        // Triggering the search and print actions leaves the text unchanged.
        QCOMPARE(f.linesText(), QStringLiteral("abc\r\n"));
    }

    // Printouts carry the caption of the tab page the frame sits on.
    void printTitle()
    {
        TextEditorCommands commands;
        QStringList titles;
        const ModalDialogs dialogs([&](QDialog &d) {
            // Each dialog is recorded as "print dialog" or, otherwise, the printer's title when it
            // opens; each is rejected.
            titles << (qobject_cast<QPrintDialog *>(&d) ? QStringLiteral("print dialog") : commands.printer()->title());
            return int(QDialog::Rejected);
        });
        QTabWidget tabs;
        auto *page = new QWidget;
        auto *onPage = new TextEditorFrame(page);
        (new QVBoxLayout(page))->addWidget(onPage);
        tabs.addTab(new QWidget, QStringLiteral("First"));
        tabs.addTab(page, QStringLiteral("XML"));
        QWidget plain;
        auto *elsewhere = new TextEditorFrame(&plain);
        TextEditorFrame alone;

        // onPage sits in the page of the tab captioned XML; a frame under a plain widget or
        // without a parent gets no title.
        QCOMPARE(onPage->printTitle(), QStringLiteral("XML"));
        QCOMPARE(elsewhere->printTitle(), QString());
        QCOMPARE(alone.printTitle(), QString());
        onPage->setLinesText(QStringLiteral("text"));
        onPage->printPreview();
        elsewhere->action(QStringLiteral("miPrintPreview"))->trigger();
        onPage->print();
        // Order: onPage's preview with XML, elsewhere's preview with no title, then print's
        // dialog, whose rejection stops the print.
        QCOMPARE(titles, QStringList({QStringLiteral("XML"), QString(), QStringLiteral("print dialog")}));
    }

    // The completion list is there only while its toggle is down; typing a
    // trigger character offers the items that begin with the word typed.
    void completion()
    {
        TextEditorFrame f;
        CompletionProposal *scp = f.completionProposal();
        // Lower-case letters plus ".,=" start a proposal; the item lists are split at the
        // delimiter, and the end-of-token characters bound the word being completed.
        QCOMPARE(scp->triggerChars(), QStringLiteral(".,=qwertyuiopasdfghjklzxcvbnm"));
        QCOMPARE(scp->delimiter(), QLatin1Char(','));
        QCOMPARE(scp->endOfTokenChars(), QStringLiteral("()[]. "));
        QCOMPARE(scp->timerInterval(), 300);
        QCOMPARE(scp->shortCut(), QKeySequence(Qt::CTRL | Qt::Key_Space));
        QCOMPARE(scp->title(), QStringLiteral("Completion Proposal"));
        scp->setItemListText(QStringLiteral("alpha,beta,Alphabet"));
        // Insert texts pair with items by position; Alphabet, the third item, has none.
        scp->setInsertListText(QStringLiteral("ALPHA(),BETA()"));
        QCOMPARE(scp->itemList().size(), 3);

        QsciScintilla *e = f.editor();
        QVERIFY(showForTyping(f, e));
        QTest::keyClicks(e, QStringLiteral("al"));
        // Longer than the 300 ms timer, so a list would have shown by now if it were attached.
        QTest::qWait(400);
        QVERIFY(!e->isListActive()); // not attached

        QAction *toggle = f.action(QStringLiteral("tbAutoComplete"));
        // Turning the toggle on attaches the proposal to this editor.
        toggle->trigger();
        QVERIFY(toggle->isChecked());
        QCOMPARE(scp->editor(), e);
        QTest::keyClicks(e, QStringLiteral(" x.al"));
        // "." ends a token, so the word is "al"; matching ignores case, which gives alpha and
        // Alphabet but not beta.
        QCOMPARE(scp->currentToken(), QStringLiteral("al"));
        QCOMPARE(scp->matches(), QStringList({QStringLiteral("alpha"), QStringLiteral("Alphabet")}));
        QTRY_VERIFY(e->isListActive());
        QTest::keyClick(e, Qt::Key_Return);
        QVERIFY(!e->isListActive());
        // Return inserts alpha's insert text in place of "al"; the first "al", typed before
        // attaching, stays.
        QCOMPARE(e->text(), QStringLiteral("al x.ALPHA()"));

        // the shortcut shows the list at once; an item without an insert text goes in as it is
        QTest::keyClicks(e, QStringLiteral(" Alphab"));
        // Closes any list the timer opened, so the next check shows the shortcut opens one itself.
        e->cancelList();
        QTest::keyClick(e, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(e->isListActive());
        // Tab accepts Alphabet, the only match, which goes in as it is.
        QTest::keyClick(e, Qt::Key_Tab);
        QCOMPARE(e->text(), QStringLiteral("al x.ALPHA() Alphabet"));

        toggle->trigger();
        // Turning the toggle off detaches the proposal, and typing offers no list.
        QVERIFY(!scp->editor());
        QTest::keyClicks(e, QStringLiteral(" b"));
        QTest::qWait(400);
        QVERIFY(!e->isListActive());
    }

    // Enter in the LOAD statement's editor starts a new line; the dialog stays open.
    void enterInTheLoadStatementEditor()
    {
        LoadStatementDialog dialog;
        dialog.editor()->setLinesText(QStringLiteral("[T]:\r\nLOAD \r\n"));
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("Copy to Clipboard"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Generate Load Statement"));
        // The dialog hides Open, its separator and its menu entry but keeps Save.
        QVERIFY(!dialog.editor()->action(QStringLiteral("tbOpen"))->isVisible());
        QVERIFY(!dialog.editor()->action(QStringLiteral("s2"))->isVisible());
        QVERIFY(!dialog.editor()->action(QStringLiteral("miOpen"))->isVisible());
        QVERIFY(dialog.editor()->action(QStringLiteral("tbsave"))->isVisible());
        QsciScintilla *e = dialog.editor()->editor();
        QVERIFY(showForTyping(dialog, e));
        e->setCursorPosition(1, 5);
        QTest::keyClick(e, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        // Return inserted an empty line in the editor instead of accepting the dialog.
        QCOMPARE(dialog.editor()->linesText(), QStringLiteral("[T]:\r\nLOAD \r\n\r\n"));
        QTest::keyClick(e, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(dialog.isVisible());
        // the button still closes it with OK
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestTextEditorFrame)
#include "test_texteditorframe.moc"
