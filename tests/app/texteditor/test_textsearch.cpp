// The text editors' search and replace through their shared commands: the search
// step on a plain QScintilla editor, the shared search values and the two
// search dialogs.
#include "texteditor/texteditorcommands.h"
#include "texteditor/textsearch.h"
#include "texteditor/textsearchdialog.h"
#include "questionfixture.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QtTest>

namespace {

using Sci = QsciScintillaBase;

// These helpers read and set positions through raw Scintilla messages, so every position the tests
// compare is a Scintilla byte offset, not a line and index pair.
long selStart(QsciScintilla &e)
{
    return e.SendScintilla(Sci::SCI_GETSELECTIONSTART);
}
long selEnd(QsciScintilla &e)
{
    return e.SendScintilla(Sci::SCI_GETSELECTIONEND);
}
long caret(QsciScintilla &e)
{
    return e.SendScintilla(Sci::SCI_GETCURRENTPOS);
}
// SCI_SETSEL puts the anchor at from and the caret at to, so from == to gives a bare caret with no
// selection.
void select(QsciScintilla &e, long from, long to)
{
    e.SendScintilla(Sci::SCI_SETSEL, from, to);
}

// Text editor commands whose dialogs are answered by the test and whose beeps are counted.
struct Commands
{
    TextEditorCommands commands;
    int beeps = 0;
    // Read only when a dialog comes up, so a test may set or replace it after construction.
    std::function<int(QDialog *)> answer; // answers the next dialog
    // With no answer set, every dialog is rejected.
    ModalDialogs dialogs{[this](QDialog &d) { return answer ? answer(&d) : int(QDialog::Rejected); }};
    Commands()
    {
        // Each failed search that beeps bumps the counter, so the tests can assert how many
        // searches came up empty.
        commands.prompts().beep = [this] { ++beeps; };
    }
};

} // namespace

// QtTest runs each private slot; a slot ending in _data supplies the rows for the slot of the same
// name.
class TestTextSearch : public QObject
{
    Q_OBJECT
private slots:
    // One step of the search: where it starts, what it selects.
    void searchStep_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<int>("selFrom");
        QTest::addColumn<int>("selTo");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("selectedOnly");
        QTest::addColumn<bool>("entireScope");
        QTest::addColumn<int>("foundAt"); // -1: nothing found

        // "abc" matches case-insensitively at 0, 4 (ABC), 8 (inside abcd) and 13.
        const QString t = QStringLiteral("abc ABC abcd abc");
        //                                0   4   8    13
        QTest::newRow("whole text from its start")
            << t << "abc" << 13 << 13 << false << false << false << false << true << 0;
        // Without the entire scope, the search starts at the caret at 1, so the first match is
        // "ABC" at 4.
        QTest::newRow("from the caret") << t << "abc" << 1 << 1 << false << false << false << false << false << 4;
        QTest::newRow("case sensitive") << t << "ABC" << 0 << 0 << false << true << false << false << true << 4;
        QTest::newRow("case sensitive misses") << t << "aBc" << 0 << 0 << false << true << false << false << true << -1;
        // From 5, "abc" at 8 is followed by "d" and is not a whole word, so 13 is the first hit.
        QTest::newRow("whole words skip abcd")
            << t << "abc" << 5 << 5 << false << false << true << false << false << 13;
        // A backward search over the entire scope starts at the text's end, so the last match, at
        // 13, comes first.
        QTest::newRow("backwards from the end")
            << t << "abc" << 0 << 0 << true << false << false << false << true << 13;
        // Backwards from the caret at 12, the match 8..11 ends before the caret, so it is found;
        // whole words are off.
        QTest::newRow("backwards from the caret")
            << t << "abc" << 12 << 12 << true << false << false << false << false << 8;
        // The selection 5..12 holds "BC abcd"; the only match lying fully inside it is 8..11.
        QTest::newRow("selection only") << t << "abc" << 5 << 12 << false << false << false << true << true << 8;
        // The selection 1..7 holds "bc ABC", and case sensitivity rejects "ABC".
        QTest::newRow("selection only misses") << t << "abc" << 1 << 7 << false << true << false << true << true << -1;
        // A collapsed selection makes "selected only" fall back to the whole text.
        QTest::newRow("no selection: whole text")
            << t << "abcd" << 2 << 2 << false << false << false << true << true << 8;
        // An empty search text finds nothing and returns 0.
        QTest::newRow("empty search text") << t << "" << 0 << 0 << false << false << false << false << true << -1;
        // The caret already sits at the end and nothing wraps round, so nothing is found.
        QTest::newRow("not past the end") << t << "abc" << 16 << 16 << false << false << false << false << false << -1;
    }
    void searchStep()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(int, selFrom);
        QFETCH(int, selTo);
        QFETCH(int, foundAt);
        QsciScintilla e;
        e.setText(text);
        select(e, selFrom, selTo);
        TextSearchOptions o;
        QFETCH(bool, backwards);
        o.backwards = backwards;
        QFETCH(bool, matchCase);
        o.matchCase = matchCase;
        QFETCH(bool, wholeWord);
        o.wholeWord = wholeWord;
        QFETCH(bool, selectedOnly);
        o.selectedOnly = selectedOnly;
        QFETCH(bool, entireScope);
        o.entireScope = entireScope;
        // The replace option stays off, so the replacement text is ignored and the count is 0 or
        // 1.
        const int n = searchReplace(&e, find, QString(), o);
        QCOMPARE(n, foundAt < 0 ? 0 : 1);
        if (foundAt >= 0) {
            QCOMPARE(selStart(e), long(foundAt));
            QCOMPARE(selEnd(e), long(foundAt + find.size()));
            // Backwards, the caret lands on the match's start; forwards, it lands on the match's
            // end.
            QCOMPARE(caret(e), backwards ? long(foundAt) : long(foundAt + find.size()));
        }
        // A plain search step must never edit the text.
        QCOMPARE(e.text(), text);
    }

    // Replace all goes on after each replacement and never round again: "x"
    // by "xx" ends; backwards too; one undo takes it all back.
    void replaceAllEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("with");
        QTest::addColumn<int>("caretAt");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<bool>("entireScope");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caretAfter");
        // Each replacement continues after the inserted "xx", so the new x's are never matched
        // again: 3 replacements, and the caret ends at 8, after the last "xx".
        QTest::newRow("x by xx") << "x-x-x"
                                 << "x"
                                 << "xx" << 0 << false << true << 3 << "xx-xx-xx" << 8;
        // Going backwards, the last replacement is the first "xx", so the caret ends at 0.
        QTest::newRow("x by xx backwards") << "x-x-x"
                                           << "x"
                                           << "xx" << 0 << true << true << 3 << "xx-xx-xx" << 0;
        // From 2 without wrapping, only the x's at 2 and 4 are replaced, and the caret ends after
        // the last "y", at 5.
        QTest::newRow("from the caret, no wrap") << "x-x-x"
                                                 << "x"
                                                 << "y" << 2 << false << false << 2 << "x-y-y" << 5;
        // Backwards from 3, only the x's at 0 and 2 lie before the caret, so the x at 4 stays.
        QTest::newRow("backwards from the caret") << "x-x-x"
                                                  << "x"
                                                  << "yy" << 3 << true << false << 2 << "yy-yy-x" << 0;
        // Deleting both x's leaves "abc", with the caret at 2, where the second x was removed.
        QTest::newRow("by nothing") << "axbxc"
                                    << "x"
                                    << "" << 0 << false << true << 2 << "abc" << 2;
        // Matches never overlap: "aa" is found at 0 and 2, not at 1, so "aaaa" becomes "aa".
        QTest::newRow("aa in aaaa") << "aaaa"
                                    << "aa"
                                    << "a" << 0 << false << true << 2 << "aa" << 2;
        // With no match, the caret stays at 0 and the undo check is skipped.
        QTest::newRow("none") << "abc"
                              << "x"
                              << "y" << 0 << false << true << 0 << "abc" << 0;
    }
    void replaceAllEnds()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, with);
        QFETCH(int, caretAt);
        QFETCH(int, count);
        QFETCH(QString, result);
        QFETCH(int, caretAfter);
        QsciScintilla e;
        e.setText(text);
        // Clearing the undo history drops setText from it, so the single undo below can only
        // revert the replacements, all as one action.
        e.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
        select(e, caretAt, caretAt);
        TextSearchOptions o;
        o.replace = true;
        QFETCH(bool, backwards);
        o.backwards = backwards;
        QFETCH(bool, entireScope);
        o.entireScope = entireScope;
        QCOMPARE(searchReplace(&e, find, with, o), count);
        QCOMPARE(e.text(), result);
        QCOMPARE(caret(e), long(caretAfter));
        if (count) {
            e.undo();
            QCOMPARE(e.text(), text);
        }
    }

    // Replace within the selection keeps to it, as it grows.
    void replaceInSelection()
    {
        QsciScintilla e;
        e.setText(QStringLiteral("x x x x"));
        // The selection 2..5 holds the x's at 2 and 4. After the first replacement it grows by 2,
        // so the second x, now at 6, still counts, while the x at the original 6 stays outside.
        select(e, 2, 5);
        TextSearchOptions o;
        o.replace = true;
        o.selectedOnly = true;
        QCOMPARE(searchReplace(&e, QStringLiteral("x"), QStringLiteral("abc"), o), 2);
        QCOMPARE(e.text(), QStringLiteral("x abc abc x"));
    }

    // Non-ASCII text: positions are the editor's bytes.
    void utf8Text()
    {
        QsciScintilla e;
        // In UTF-8, é takes two bytes and € three, so "été" is 5 bytes for 3 characters; matching
        // and replacing must use byte lengths.
        e.setUtf8(true);
        e.setText(QStringLiteral("\u00e9t\u00e9 \u20ac \u00e9t\u00e9"));
        TextSearchOptions o;
        o.replace = true;
        QCOMPARE(searchReplace(&e, QStringLiteral("\u00e9t\u00e9"), QStringLiteral("summer"), o), 2);
        QCOMPARE(e.text(), QStringLiteral("summer \u20ac summer"));
    }

    // A dialog replace of "x" by "y" in a text with three x: all three,
    // without questions; the caret stays after the last, so a repeat search
    // goes on from there, finds nothing and beeps.
    void dialogReplaceThenRepeat()
    {
        Commands t;
        QsciScintilla e;
        e.setText(QStringLiteral("x1 x2 x3 end"));
        int dialogs = 0;
        // Any dialog that is not the replace dialog is rejected, so an unexpected dialog cannot
        // change the text.
        t.answer = [&](QDialog *d) {
            ++dialogs;
            auto *r = qobject_cast<TextReplaceDialog *>(d);
            if (!r)
                return int(QDialog::Rejected);
            r->setSearchText(QStringLiteral("x"));
            r->setReplaceText(QStringLiteral("y"));
            // Calling done() runs the dialog's own accept handling, which dialogHistory shows is
            // where the history is recorded.
            r->done(QDialog::Accepted);
            return int(QDialog::Accepted);
        };
        t.commands.showSearchDialog(true, &e);
        QCOMPARE(dialogs, 1);
        QCOMPARE(e.text(), QStringLiteral("y1 y2 y3 end"));
        // The last replacement covers 6..7, so the caret rests at 7.
        QCOMPARE(caret(e), 7L);
        QVERIFY(t.commands.searchState().continueFromCaret);
        QCOMPARE(t.beeps, 0);

        // The repeat search starts at the caret at 7, finds no x, beeps, and leaves an empty
        // selection at 7.
        t.commands.search(false, false, &e);
        QCOMPARE(t.beeps, 1);
        QCOMPARE(selStart(e), 7L);
        QCOMPARE(selEnd(e), 7L);
        // The histories keep the confirmed texts after the dialog is gone.
        QCOMPARE(t.commands.searchState().searchHistory, QStringLiteral("x"));
        QCOMPARE(t.commands.searchState().replaceHistory, QStringLiteral("y"));
    }

    // Before any search text was confirmed a repeat search finds nothing and beeps.
    void repeatWithoutSearchText()
    {
        Commands t;
        QsciScintilla e;
        e.setText(QStringLiteral("abc"));
        // There is no search text yet, so the forward and backward repeats each beep once.
        t.commands.search(false, false, &e);
        t.commands.search(false, true, &e);
        QCOMPARE(t.beeps, 2);
        QCOMPARE(e.text(), QStringLiteral("abc"));
    }

    // Nothing found: the selection collapses onto its end, or onto its start
    // when searching backwards.
    void notFoundCollapsesSelection()
    {
        Commands t;
        // The search text is set straight in the shared state, with no dialog.
        t.commands.searchState().searchText = QStringLiteral("zzz");
        QsciScintilla e;
        e.setText(QStringLiteral("hello world"));
        select(e, 2, 7);
        // A forward miss collapses the selection 2..7 onto 7.
        t.commands.search(false, false, &e);
        QCOMPARE(selStart(e), 7L);
        QCOMPARE(selEnd(e), 7L);
        select(e, 2, 7);
        // A backward miss collapses the same selection onto 2.
        t.commands.search(false, true, &e);
        QCOMPARE(selStart(e), 2L);
        QCOMPARE(selEnd(e), 2L);
        QCOMPARE(t.beeps, 2);
    }

    // The dialog's options are carried into the search and shown again next time.
    void dialogOptionsCarriedThrough()
    {
        Commands t;
        QsciScintilla e;
        e.setText(QStringLiteral("Word word words WORD"));
        //                         0    5    10    16
        select(e, 20, 20);
        t.answer = [](QDialog *d) {
            // A static_cast is enough because showSearchDialog(false) is expected to open the
            // search dialog.
            auto *s = static_cast<TextSearchDialog *>(d);
            s->setSearchText(QStringLiteral("word"));
            s->setSearchBackwards(true);
            s->setSearchCaseSensitive(true);
            s->setSearchWholeWords(true);
            s->setSearchFromCursor(true);
            s->done(QDialog::Accepted);
            return int(QDialog::Accepted);
        };
        t.commands.showSearchDialog(false, &e);
        // backwards from the caret, case and whole word: "word" at 5, not "WORD" or "words"
        QCOMPARE(selStart(e), 5L);
        QCOMPARE(selEnd(e), 9L);
        const TextSearchState &st = t.commands.searchState();
        // Selection only was never set, so it stays off.
        QVERIFY(st.backwards && st.caseSensitive && st.wholeWords && st.fromCaretOption && !st.selectionOnly);

        // the next dialog opens with them; Cancel changes nothing
        bool shown = false;
        // This checks that the dialog opens filled with the last confirmed values, then changes
        // some of them and cancels.
        t.answer = [&](QDialog *d) {
            auto *s = static_cast<TextSearchDialog *>(d);
            shown = s->searchBackwards() && s->searchCaseSensitive() && s->searchWholeWords() &&
                    s->searchFromCursor() && !s->searchInSelectionOnly() && s->searchText() == QLatin1String("word");
            s->setSearchText(QStringLiteral("other"));
            s->setSearchCaseSensitive(false);
            s->done(QDialog::Rejected);
            return int(QDialog::Rejected);
        };
        t.commands.showSearchDialog(false, &e);
        QVERIFY(shown);
        // st is a reference, so it shows the current state: the cancel left the text, the case
        // option and the selection as they were.
        QCOMPARE(st.searchText, QStringLiteral("word"));
        QVERIFY(st.caseSensitive);
        QCOMPARE(selStart(e), 5L);
    }

    // A confirmed dialog without "from caret" searches the whole text again;
    // repeat searches then go on from the caret.
    void dialogSearchesWholeTextThenRepeatsFromCaret()
    {
        Commands t;
        QsciScintilla e;
        e.setText(QStringLiteral("ab ab ab"));
        // The caret starts at the end, 8.
        select(e, 8, 8);
        t.answer = [](QDialog *d) {
            static_cast<TextSearchDialog *>(d)->setSearchText(QStringLiteral("ab"));
            d->done(QDialog::Accepted);
            return int(QDialog::Accepted);
        };
        // Without "from caret", the search starts at the text's start despite the caret at 8.
        t.commands.showSearchDialog(false, &e);
        QCOMPARE(selStart(e), 0L);
        // Repeats continue from the current match: 3, then 6.
        t.commands.search(false, false, &e);
        QCOMPARE(selStart(e), 3L);
        t.commands.search(false, false, &e);
        QCOMPARE(selStart(e), 6L);
        // Backwards from the selection 6..8, the previous match is at 3.
        t.commands.search(false, true, &e); // previous
        QCOMPARE(selStart(e), 3L);
        QCOMPARE(t.beeps, 0);
    }

    // History: the confirmed text goes first, once; 10 entries are handed on;
    // an empty text or Cancel changes nothing.
    void dialogHistory()
    {
        TextReplaceDialog d;
        QStringList twelve;
        for (int i = 1; i <= 12; ++i)
            twelve << QStringLiteral("t%1").arg(i);
        // The history is passed as one CRLF-joined string, and only the first ten entries come
        // back.
        d.setSearchTextHistory(twelve.join(QStringLiteral("\r\n")));
        QCOMPARE(d.searchTextHistory(), twelve.mid(0, 10).join(QStringLiteral("\r\n")));

        // Confirming t3 moves it to the front and removes its old place, giving t3, t1, t2, t4.
        d.setSearchText(QStringLiteral("t3"));
        d.setReplaceText(QStringLiteral("new"));
        d.done(QDialog::Accepted);
        const QStringList after = d.searchTextHistory().split(QStringLiteral("\r\n"));
        QCOMPARE(after.mid(0, 4),
                 (QStringList{QStringLiteral("t3"), QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t4")}));
        // The combo box still holds all twelve entries; only the history string handed on is cut
        // to ten.
        QCOMPARE(d.findChild<QComboBox *>(QStringLiteral("cbSearchText"))->count(), 12);
        QCOMPARE(d.searchText(), QStringLiteral("t3"));
        // A fresh dialog has no replace history, so only "new" is in it.
        QCOMPARE(d.replaceTextHistory(), QStringLiteral("new"));

        const QString before = d.searchTextHistory();
        // Confirming an empty search text leaves the history as it was.
        d.setSearchText(QString());
        d.done(QDialog::Accepted);
        QCOMPARE(d.searchTextHistory(), before);
        d.setSearchText(QStringLiteral("cancelled"));
        d.done(QDialog::Rejected);
        QCOMPARE(d.searchTextHistory(), before);
    }

    // Checks the window titles, the default direction and that each label is the text or title of
    // some child widget; "&" marks a mnemonic, and title covers group boxes.
    void dialogTexts()
    {
        TextSearchDialog s;
        TextReplaceDialog r;
        QCOMPARE(s.windowTitle(), QStringLiteral("Search Text"));
        QCOMPARE(r.windowTitle(), QStringLiteral("Replace text"));
        QVERIFY(!s.searchBackwards());
        s.setSearchBackwards(true);
        QVERIFY(s.searchBackwards());
        for (const char *label : {"&Search for:", "&Forward", "&Backward", "C&ase sensitivity", "&Whole words only",
                                  "Search from &caret", "&Selected text only"}) {
            bool found = false;
            // found accumulates with ||, so one matching widget is enough.
            for (QWidget *w : s.findChildren<QWidget *>())
                found = found || w->property("text").toString() == QLatin1String(label) ||
                        w->property("title").toString() == QLatin1String(label);
            QVERIFY2(found, label);
        }
    }
};

// QTEST_MAIN creates the application object and runs the slots; the moc include is needed because
// this Q_OBJECT class is defined in the .cpp file.
QTEST_MAIN(TestTextSearch)
#include "test_textsearch.moc"
