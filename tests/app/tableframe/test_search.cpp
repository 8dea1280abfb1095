// The table frame's search commands: the three dialogs, marking, the walk
// over marked cells, replacing with its question, Mark and UnMark, and what
// the dialogs keep in the INI file. The dialogs are answered by a script
// that fills and closes them as a user would.
#include "tableframe/tablegrid.h"
#include "tableframe/confirmreplacedialog.h"
#include "tableframe/replacedialog.h"
#include "settings/windowstorage.h"
#include "tableframe/tableframe.h"
#include "questionfixture.h"
#include "storefixture.h"
#include "tableframe/tablemodel.h"
#include "common/usermessage.h"

#include "toolkit/text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <functional>

namespace {

using Step = std::function<int(QDialog &)>;

// Answers the dialogs in order while it lives; records the questions asked.
struct Script
{
    QList<Step> steps;
    QStringList questions;
    int unexpected = 0;

    ModalDialogs dialogs{[this](QDialog &d) {
        if (auto *confirm = qobject_cast<ConfirmReplaceDialog *>(&d))
            questions << confirm->question();
        if (steps.isEmpty()) {
            ++unexpected;
            return int(QDialog::Rejected);
        }
        return steps.takeFirst()(d);
    }};
};

struct SearchInput
{
    SearchInput(const QString &text, bool caseSensitive = true, const QString &field = QStringLiteral("All"),
                const QString &replaceWith = {}, bool ok = true)
        : text(text)
        , caseSensitive(caseSensitive)
        , field(field)
        , replaceWith(replaceWith)
        , ok(ok)
    {
    }
    QString text;
    bool caseSensitive;
    QString field;
    QString replaceWith; // replace dialog only
    bool ok;
    int fieldItem = -1;        // chooses this item of the field box (else the one named `field`)
    bool typeField = false;    // types `field` into the field box
    bool enterInField = false; // then Enter there instead of OK
};

// Shows the search or replace dialog (its store restores), types the
// input and presses OK or Cancel. `seen` gets what the dialog showed.
Step fillSearch(const SearchInput &in, SearchDialog **seen = nullptr)
{
    return [in, seen](QDialog &d) {
        auto *dlg = qobject_cast<SearchDialog *>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->show();
        if (seen)
            *seen = dlg;
        dlg->searchTextBox()->setEditText(in.text);
        dlg->setCaseSensitive(in.caseSensitive);
        QComboBox *fields = dlg->fieldBox();
        if (in.typeField) {
            fields->lineEdit()->selectAll();
            QTest::keyClicks(fields, in.field);
        } else {
            fields->setCurrentIndex(in.fieldItem >= 0 ? in.fieldItem : fields->findText(in.field));
        }
        if (auto *r = qobject_cast<ReplaceDialog *>(dlg))
            r->replaceTextBox()->setEditText(in.replaceWith);
        if (in.enterInField)
            QTest::keyClick(fields, Qt::Key_Return);
        else
            (in.ok ? dlg->okButton() : dlg->cancelButton())->click();
        return dlg->result();
    };
}

// Presses one button of the replace question.
Step answer(ConfirmReplaceDialog::Answer a)
{
    return [a](QDialog &d) {
        auto *confirm = qobject_cast<ConfirmReplaceDialog *>(&d);
        if (!confirm)
            return -1;
        confirm->button(a)->click();
        return confirm->result();
    };
}

bool setCell(TableFrame &f, int r, int c, const QString &text)
{
    return f.model()->setData(f.model()->index(r - 1, c - 1), text);
}

// Fills the new table's first rows (grid rows 1 ..); "" leaves a cell null.
void fill(TableFrame &f, const QList<QStringList> &rows)
{
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                QVERIFY(setCell(f, r + 1, c + 1, rows[r][c]));
}

using CellList = QList<QPoint>; // (column, row) in grid coordinates

CellList markedCells(TableFrame &f)
{
    CellList out;
    orvo::RowStore &rowStore = f.document().Rows();
    for (int r = 0; r < rowStore.RowCount(); ++r)
        for (int c = 0; c < rowStore.FieldsCount(); ++c)
            if (rowStore.GetCellValueMarked(r, c))
                out << QPoint(c + 1, r + 1);
    return out;
}

QPoint current(TableFrame &f)
{
    const QModelIndex i = f.grid()->currentIndex();
    return i.isValid() ? QPoint(i.column() + 1, i.row() + 1) : QPoint();
}

QStringList column(TableFrame &f, int c, int rows)
{
    QStringList out;
    for (int r = 1; r <= rows; ++r)
        out << f.gridText(r, c);
    return out;
}

// The dialog's named controls in tab order, from the search text on.
QStringList tabOrder(SearchDialog &dlg)
{
    const QStringList names{
        QStringLiteral("cbSearchText"), QStringLiteral("cbReplaceText"), QStringLiteral("cbSearchCaseSensitive"),
        QStringLiteral("btnOK"),        QStringLiteral("btnCancel"),     QStringLiteral("cbFieldName")};
    QStringList order;
    QWidget *w = dlg.searchTextBox();
    for (int guard = 0; guard < 100; ++guard) {
        if (names.contains(w->objectName()) && !order.contains(w->objectName()) && (w->focusPolicy() & Qt::TabFocus))
            order << w->objectName();
        w = w->nextInFocusChain();
        if (w == dlg.searchTextBox())
            break;
    }
    return order;
}

} // namespace

class TestSearch : public StoreTest
{
    Q_OBJECT
private slots:
    void initTestCase() { orvo::SetFormatSettings(orvo::DefaultFormatSettings()); }
    void cleanupTestCase() { ConfirmReplaceDialog::freeInstance(); }

    // Captions, labels, buttons and the field list of the three dialogs.
    void dialogs()
    {
        SearchDialog s;
        QCOMPARE(s.windowTitle(), QStringLiteral("Search Text"));
        QCOMPARE(s.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("&Search for:"));
        QCOMPARE(s.findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("&Field Name:"));
        QCOMPARE(s.findChild<QGroupBox *>(QStringLiteral("gbSearchOptions"))->title(), QStringLiteral("Options"));
        QCOMPARE(s.caseSensitiveBox()->text(), QStringLiteral("C&ase sensitivity"));
        QCOMPARE(s.okButton()->text(), QStringLiteral("OK"));
        QVERIFY(s.okButton()->isDefault());
        QCOMPARE(s.cancelButton()->text(), QStringLiteral("Cancel"));
        QVERIFY(!s.findChild<QComboBox *>(QStringLiteral("cbReplaceText")));
        QCOMPARE(tabOrder(s),
                 (QStringList{QStringLiteral("cbSearchText"), QStringLiteral("cbSearchCaseSensitive"),
                              QStringLiteral("btnOK"), QStringLiteral("btnCancel"), QStringLiteral("cbFieldName")}));
        s.setFieldNames({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("B"));
        QCOMPARE(s.fieldBox()->count(), 3);
        QCOMPARE(s.fieldBox()->itemText(0), QStringLiteral("All"));
        QCOMPARE(s.fieldIndex(), 2);
        {
            // the remembered item holds another name now: the name decides
            const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
            s.setFieldNames({a, b, c}, c, 3);
            QCOMPARE(s.fieldIndex(), 3);
            s.setFieldNames({QStringLiteral("X"), a, b, c}, c, 3);
            QCOMPARE(s.fieldIndex(), 4);
            QCOMPARE(s.fieldText(), c);
        }
        s.setFieldNames({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("Gone"));
        QCOMPARE(s.fieldIndex(), 0);
        s.fieldBox()->setEditText(QStringLiteral("A")); // typed: names the first field
        QCOMPARE(s.fieldIndex(), 1);
        s.fieldBox()->setEditText(QStringLiteral("a")); // names no field: the case counts
        QCOMPARE(s.fieldIndex(), -1);
        s.fieldBox()->setEditText(QStringLiteral("nothing")); // names no field
        QCOMPARE(s.fieldIndex(), -1);
        {
            // OK is refused with a message; the dialog stays
            MessageBoxes messages;
            s.show();
            s.okButton()->click();
            QVERIFY(s.isVisible());
            QCOMPARE(messages.errors(), QStringList{QStringLiteral("No field is named \"nothing\".")});
            s.fieldBox()->setCurrentIndex(0);
            s.okButton()->click();
            QVERIFY(!s.isVisible());
            QCOMPARE(s.result(), int(QDialog::Accepted));
            QCOMPARE(messages.errors().size(), 1);
        }

        ReplaceDialog r;
        QCOMPARE(r.windowTitle(), QStringLiteral("Replace text"));
        QCOMPARE(r.findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("&Replace with:"));
        QVERIFY(r.replaceTextBox()->isEditable());
        QCOMPARE(tabOrder(r), (QStringList{QStringLiteral("cbSearchText"), QStringLiteral("cbReplaceText"),
                                           QStringLiteral("cbSearchCaseSensitive"), QStringLiteral("btnOK"),
                                           QStringLiteral("btnCancel"), QStringLiteral("cbFieldName")}));

        ConfirmReplaceDialog *c = ConfirmReplaceDialog::instance();
        QCOMPARE(ConfirmReplaceDialog::instance(), c); // one for the program
        QCOMPARE(c->windowTitle(), QStringLiteral("Confirm replace"));
        QCOMPARE(c->button(ConfirmReplaceDialog::Yes)->text(), QStringLiteral("&Yes"));
        QVERIFY(c->button(ConfirmReplaceDialog::Yes)->isDefault());
        QCOMPARE(c->button(ConfirmReplaceDialog::No)->text(), QStringLiteral("&No"));
        QCOMPARE(c->button(ConfirmReplaceDialog::Cancel)->text(), QStringLiteral("Cancel"));
        QCOMPARE(c->button(ConfirmReplaceDialog::YesToAll)->text(), QStringLiteral("Yes to &all"));
        QVERIFY(c->findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().width() > 0);
        c->prepareCentred(QStringLiteral("new"));
        QCOMPARE(c->question(), QStringLiteral("Replace this occurence of \"new\"?"));
        ConfirmReplaceDialog::freeInstance();
        QVERIFY(!ConfirmReplaceDialog::hasInstance());
    }

    // Where the question goes near an editor position: above the line in
    // the lower third, below it elsewhere; kept within the editor's width.
    void confirmPlacement_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y1");
        QTest::addColumn<int>("y2");
        QTest::addColumn<QPoint>("want");
        // editor: left 100, top 50, 600 x 300 (right 700); two thirds = 200
        QTest::newRow("below") << QSize(200, 80) << 150 << 60 << 76 << QPoint(150, 80);
        QTest::newRow("above") << QSize(200, 80) << 150 << 260 << 276 << QPoint(150, 176);
        QTest::newRow("at two thirds") << QSize(200, 80) << 150 << 234 << 250 << QPoint(150, 254);
        QTest::newRow("past the right") << QSize(200, 80) << 650 << 60 << 76 << QPoint(500, 80);
        QTest::newRow("wider than the editor") << QSize(700, 80) << 650 << 60 << 76 << QPoint(50, 80);
    }

    void confirmPlacement()
    {
        QFETCH(QSize, size);
        QFETCH(int, x);
        QFETCH(int, y1);
        QFETCH(int, y2);
        QFETCH(QPoint, want);
        QCOMPARE(ConfirmReplaceDialog::placeNear(size, QRect(100, 50, 600, 300), x, y1, y2), want);
    }

    void toolbarAndMenu()
    {
        TableFrame f(nullptr);
        const struct
        {
            const char *name, *caption, *hint;
        } buttons[] = {{"tbFind", "Search ", "Search"},
                       {"tbReS", "Replace", "Replace"},
                       {"rbRepeatSearch", "Repeat ", "Repeat Search"},
                       {"tbMark", "Mark", "Mark Value"},
                       {"tbUnMarkAll", "UnMark", "Un Mark Values"}};
        for (const auto &b : buttons) {
            QAction *a = f.action(QLatin1String(b.name));
            QVERIFY2(a && a->isEnabled(), b.name);
            QCOMPARE(a->text(), QLatin1String(b.caption));
            QCOMPARE(a->toolTip(), QLatin1String(b.hint));
        }
        QCOMPARE(f.action(QStringLiteral("Find1"))->text(), QStringLiteral("Search..."));
        QCOMPARE(f.action(QStringLiteral("Find1"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(f.action(QStringLiteral("Replace1"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QCOMPARE(f.action(QStringLiteral("RepeatSearch1"))->shortcut(), QKeySequence(Qt::Key_F3));
        // the popup's items run the toolbar's commands
        Script s;
        s.steps << fillSearch({QStringLiteral("x"), true, QStringLiteral("All"), {}, false});
        f.action(QStringLiteral("Find1"))->trigger();
        QVERIFY(s.steps.isEmpty());
        QCOMPARE(s.unexpected, 0);
    }

    // A search run selects one marked cell per Repeat, row by row; after
    // the last, Repeat selects nothing and the next one starts at the top.
    // Repeat before any search opens the search dialog.
    void searchAndRepeat()
    {
        TableFrame f(nullptr);
        fill(f, {{QStringLiteral("x"), QStringLiteral("a")},
                 {QStringLiteral("b"), QStringLiteral("x")},
                 {},
                 {QStringLiteral("x"), QStringLiteral("X")}});
        Script s;
        s.steps << fillSearch({QStringLiteral("x")});
        f.repeatSearch(); // no search yet: the search dialog
        QVERIFY(s.steps.isEmpty());
        QCOMPARE(f.statusText(TableFrame::StepPanel), QStringLiteral("Done!"));
        QCOMPARE(current(f), QPoint(1, 1));
        QCOMPARE(markedCells(f), (CellList{{1, 1}, {2, 2}, {1, 4}}));
        f.repeatSearch();
        QCOMPARE(current(f), QPoint(2, 2));
        f.repeatSearch();
        QCOMPARE(current(f), QPoint(1, 4));
        f.repeatSearch(); // the end: nothing selected, no message
        QCOMPARE(current(f), QPoint(1, 4));
        f.repeatSearch();
        QCOMPARE(current(f), QPoint(1, 1));
        // a cell the user selects: the walk resumes there, that cell first
        f.setCurrentCell(2, 2);
        f.repeatSearch();
        QCOMPARE(current(f), QPoint(2, 2));
        QCOMPARE(s.unexpected, 0);

        // case-insensitive: X too; Cancel in the dialog changes nothing
        s.steps << fillSearch({QStringLiteral("x"), false});
        f.search();
        QCOMPARE(markedCells(f), (CellList{{1, 1}, {2, 2}, {1, 4}, {2, 4}}));
        s.steps << fillSearch({QStringLiteral("b"), true, QStringLiteral("All"), {}, false});
        f.search();
        QCOMPARE(markedCells(f).size(), 4);
        QCOMPARE(s.unexpected, 0);
    }

    // A search in one field clears every mark first; with "All" an exact
    // search keeps the earlier marks and the walk visits them too.
    void fieldSearchAndAllFields()
    {
        TableFrame f(nullptr);
        fill(f, {{QStringLiteral("x"), QStringLiteral("a")}, {QStringLiteral("a"), QStringLiteral("x")}});
        Script s;
        s.steps << fillSearch({QStringLiteral("a"), true, QStringLiteral("F2")});
        f.search();
        QCOMPARE(markedCells(f), (CellList{{2, 1}}));
        QCOMPARE(f.searchField(), QStringLiteral("F2"));
        s.steps << fillSearch({QStringLiteral("x"), true, QStringLiteral("F1")});
        f.search();
        QCOMPARE(markedCells(f), (CellList{{1, 1}}));
        QCOMPARE(current(f), QPoint(1, 1));
        f.repeatSearch(); // only F1 is walked
        QCOMPARE(current(f), QPoint(1, 1));
        s.steps << fillSearch({QStringLiteral("x"), true, QStringLiteral("All")});
        f.search();
        QCOMPARE(markedCells(f), (CellList{{1, 1}, {2, 2}}));
        s.steps << fillSearch({QStringLiteral("a"), true, QStringLiteral("All")});
        f.search();
        QCOMPARE(markedCells(f), (CellList{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
        QCOMPARE(current(f), QPoint(1, 1)); // an earlier mark is visited first
        // the dialog offers the last field choice
        SearchDialog *seen = nullptr;
        s.steps << [&seen](QDialog &d) {
            seen = qobject_cast<SearchDialog *>(&d);
            return seen ? seen->fieldBox()->currentIndex() : -1;
        };
        f.search();
        QVERIFY(seen);
        QCOMPARE(s.unexpected, 0);
    }

    // The item chosen decides the field, whatever the names: a field named
    // "All" is that field alone, and of two fields of one name each is
    // itself. The next dialog offers the same item, and a search with it
    // stays in that field.
    void fieldChosenByItem_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("item");
        const QString all = QStringLiteral("All"), x = QStringLiteral("X");
        QTest::newRow("a field named All") << QStringList{all, QStringLiteral("F2")} << 1;
        QTest::newRow("the first of two names") << QStringList{x, x} << 1;
        QTest::newRow("the second of two names") << QStringList{x, x} << 2;
    }

    void fieldChosenByItem()
    {
        QFETCH(QStringList, names);
        QFETCH(int, item);
        TableFrame f(nullptr);
        const QString a = QStringLiteral("a"), b = QStringLiteral("b"), Z = QStringLiteral("Z");
        fill(f, {{a, a}, {a, b}});
        orvo::RowStore &rowStore = f.document().Rows();
        for (int c = 0; c < names.size(); ++c)
            rowStore.Field(c).FieldName = names[c].toStdString();
        Script s;
        SearchInput in(a, true, {}, Z);
        in.fieldItem = item;
        s.steps << fillSearch(in) << answer(ConfirmReplaceDialog::YesToAll);
        f.replace();
        const QList<QStringList> before{{a, a}, {a, b}}, after{{Z, Z}, {Z, b}};
        for (int c = 1; c <= 2; ++c)
            QCOMPARE(column(f, c, 2), (c == item ? after : before)[c - 1]);

        // the last choice comes back; searching a text only the other
        // field holds finds nothing
        int shown = -1;
        s.steps << [&shown](QDialog &d) {
            auto *dlg = qobject_cast<SearchDialog *>(&d);
            if (!dlg)
                return -1;
            shown = dlg->fieldBox()->currentIndex();
            dlg->searchTextBox()->setEditText(QStringLiteral("a"));
            dlg->okButton()->click();
            return dlg->result();
        };
        f.search();
        QCOMPARE(shown, item);
        QVERIFY(markedCells(f).isEmpty());
        QCOMPARE(s.unexpected, 0);
    }

    // A typed field name picks a field only when it is one exactly; any
    // other text refuses OK with a message, and nothing is marked or
    // replaced.
    void typedFieldName_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("enter"); // Enter in the field box, else OK
        for (const bool replace : {false, true}) {
            const char *run = replace ? "replace" : "search";
            QTest::addRow("%s: the name", run) << replace << QStringLiteral("F2") << true << false;
            QTest::addRow("%s: the name, Enter", run) << replace << QStringLiteral("F2") << true << true;
            QTest::addRow("%s: a space more", run) << replace << QStringLiteral("F 2") << false << false;
            QTest::addRow("%s: another case", run) << replace << QStringLiteral("f2") << false << false;
            QTest::addRow("%s: another case, Enter", run) << replace << QStringLiteral("f2") << false << true;
        }
    }

    void typedFieldName()
    {
        QFETCH(bool, replace);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(bool, enter);
        MessageBoxes messages;
        TableFrame f(nullptr);
        const QString a = QStringLiteral("a");
        fill(f, {{a, a}});
        f.document().SetModified(false);
        Script s;
        SearchInput in(a, true, typed, QStringLiteral("Z"));
        in.typeField = true;
        in.enterInField = enter;
        s.steps << fillSearch(in);
        if (replace && accepted)
            s.steps << answer(ConfirmReplaceDialog::YesToAll);
        replace ? f.replace() : f.search();
        QCOMPARE(s.unexpected, 0);
        if (!accepted) {
            QCOMPARE(messages.errors(), QStringList{QStringLiteral("No field is named \"%1\".").arg(typed)});
            QVERIFY(markedCells(f).isEmpty());
            QCOMPARE(column(f, 1, 1) + column(f, 2, 1), (QStringList{a, a}));
            QVERIFY(!f.isModified());
            return;
        }
        QVERIFY(messages.errors().isEmpty());
        if (replace)
            QCOMPARE(column(f, 1, 1) + column(f, 2, 1), (QStringList{a, QStringLiteral("Z")}));
        else
            QCOMPARE(markedCells(f), (CellList{{2, 1}}));
    }

    // A cancelled dialog leaves the run before it as it was: Repeat after a
    // cancelled Replace goes on searching (it never replaces with nothing),
    // and after a cancelled Search a replace run goes on asking.
    void cancelledDialogKeepsTheRun()
    {
        TableFrame f(nullptr);
        const QString a = QStringLiteral("a"), b = QStringLiteral("b"), R = QStringLiteral("R");
        fill(f, {{a}, {b}, {a}, {a}});
        Script s;
        s.steps << fillSearch({a, true, QStringLiteral("F1")});
        f.search();
        QCOMPARE(current(f), QPoint(1, 1));
        s.steps << fillSearch({a, true, QStringLiteral("F1"), {}, false});
        f.replace();
        s.steps << answer(ConfirmReplaceDialog::YesToAll); // only if it wrongly asks
        f.repeatSearch();
        QVERIFY(s.questions.isEmpty());
        QCOMPARE(current(f), QPoint(1, 3));
        QCOMPARE(column(f, 1, 4), (QStringList{a, b, a, a}));
        QVERIFY(!f.searchWalk().Replace);
        s.steps.clear();

        s.steps << fillSearch({a, true, QStringLiteral("F1"), R}) << answer(ConfirmReplaceDialog::Cancel);
        f.replace();
        s.steps << fillSearch({QStringLiteral("zz"), true, QStringLiteral("F1"), {}, false});
        f.search();
        s.steps << answer(ConfirmReplaceDialog::Yes) << answer(ConfirmReplaceDialog::Cancel);
        f.repeatSearch(); // resumes after the cancelled cell
        const QString question = QStringLiteral("Replace this occurence of \"R\"?");
        QCOMPARE(s.questions, (QStringList{question, question, question}));
        QCOMPARE(column(f, 1, 4), (QStringList{a, b, R, a}));
        QCOMPARE(s.unexpected, 0);
    }

    // The dialogs open with the last text and its history; one Enter in
    // the text box runs them with the text shown, also one typed in
    // another case than a text of the history.
    void enterRunsTheDialog_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("typed");
        for (const bool replace : {false, true}) {
            const char *run = replace ? "replace" : "search";
            QTest::addRow("%s: the last text", run) << replace << QString();
            QTest::addRow("%s: typed in another case", run) << replace << QStringLiteral("B");
        }
    }

    void enterRunsTheDialog()
    {
        QFETCH(bool, replace);
        QFETCH(QString, typed);
        IniSettingsStore ini(iniName());
        const QStringList history{QStringLiteral("b"), QStringLiteral("a")};
        namespace sd = settings::searchdialog;
        namespace rd = settings::replacedialog;
        sd::searchHistory.write(ini, history);
        sd::searchText.write(ini, history[0]);
        sd::caseSensitive.write(ini, true);
        rd::searchHistory.write(ini, history);
        rd::searchIndex.write(ini, 0);
        rd::searchText.write(ini, history[0]);
        rd::replaceHistory.write(ini, {QStringLiteral("R")});
        rd::replaceIndex.write(ini, 0);
        rd::replaceText.write(ini, QStringLiteral("R"));
        rd::caseSensitive.write(ini, true);
        TableFrame f(nullptr);
        const QString a = QStringLiteral("a"), b = QStringLiteral("b");
        fill(f, {{a}, {b}});
        f.windowStateStore()->setSettingsStore(&ini);
        Script s;
        QString target, ran;
        s.steps << [&target, &ran, typed](QDialog &d) {
            d.show();
            d.activateWindow();
            // the key goes where the focus is as the dialog opens
            QWidget *w = QTest::qWaitForWindowActive(&d) ? QApplication::focusWidget() : nullptr;
            target = w ? w->objectName() : QString();
            if (w) {
                QTest::keyClicks(w, typed);
                QTest::keyClick(w, Qt::Key_Return);
            }
            if (auto *dlg = qobject_cast<SearchDialog *>(&d))
                ran = dlg->searchText();
            const int result = d.result();
            d.hide();
            return result;
        };
        const bool found = typed.isEmpty();
        if (replace && found)
            s.steps << answer(ConfirmReplaceDialog::Yes);
        replace ? f.replace() : f.search();
        QCOMPARE(target, QStringLiteral("cbSearchText"));
        QCOMPARE(ran, found ? b : typed);
        QCOMPARE(s.unexpected, 0);
        QVERIFY(s.steps.isEmpty());
        QVERIFY(f.searchWalk().EverSearched);
        if (replace)
            QCOMPARE(column(f, 1, 2), (QStringList{a, found ? QStringLiteral("R") : b}));
        else
            QCOMPARE(current(f), found ? QPoint(1, 2) : QPoint());
    }

    void replaceAnswers_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("result");
        QTest::addColumn<int>("questions");
        using A = ConfirmReplaceDialog;
        const QString a = QStringLiteral("a"), b = QStringLiteral("b"), R = QStringLiteral("R");
        QTest::newRow("yes to each") << QList<int>{A::Yes, A::Yes, A::Yes} << QStringList{R, R, b, R} << 3;
        QTest::newRow("no to the second") << QList<int>{A::Yes, A::No, A::Yes} << QStringList{R, a, b, R} << 3;
        QTest::newRow("cancel at the second") << QList<int>{A::Yes, A::Cancel} << QStringList{R, a, b, a} << 2;
        QTest::newRow("yes to all at the first") << QList<int>{A::YesToAll} << QStringList{R, R, b, R} << 1;
    }

    // Each answer of the replace question over the cells a, a, b, a.
    void replaceAnswers()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, result);
        QFETCH(int, questions);
        TableFrame f(nullptr);
        fill(f, {{QStringLiteral("a")}, {QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("a")}});
        f.document().SetModified(false);
        Script s;
        s.steps << fillSearch({QStringLiteral("a"), true, QStringLiteral("F1"), QStringLiteral("R")});
        for (int ans : answers)
            s.steps << answer(ConfirmReplaceDialog::Answer(ans));
        f.replace();
        QCOMPARE(column(f, 1, 4), result);
        QCOMPARE(s.questions.size(), questions);
        QCOMPARE(s.questions.value(0), QStringLiteral("Replace this occurence of \"R\"?"));
        QCOMPARE(f.isModified(), answers.first() != ConfirmReplaceDialog::Cancel);
        QCOMPARE(s.unexpected, 0);
    }

    // Cancel ends the run at its cell and Repeat goes on asking; after the
    // end of a replace run Repeat does nothing. Every run asks with its own
    // text, also after Yes to all in the one before.
    void replaceRuns()
    {
        TableFrame f(nullptr);
        fill(f, {{QStringLiteral("a"), QStringLiteral("a")}, {QStringLiteral("a")}});
        Script s;
        s.steps << fillSearch({QStringLiteral("a"), true, QStringLiteral("All"), QStringLiteral("one")})
                << answer(ConfirmReplaceDialog::Cancel);
        f.replace();
        QCOMPARE(current(f), QPoint(1, 1));
        s.steps << answer(ConfirmReplaceDialog::YesToAll);
        f.repeatSearch(); // from the cell after the cancelled one
        QCOMPARE(column(f, 1, 2), (QStringList{QStringLiteral("a"), QStringLiteral("one")}));
        QCOMPARE(f.gridText(1, 2), QStringLiteral("one"));
        QCOMPARE(s.questions.size(), 2);
        // without questions the grid shows the last cell replaced, and the
        // walk stays past the end of the table (9 rows)
        QCOMPARE(current(f), QPoint(1, 2));
        QCOMPARE(f.foundY(), 10);
        f.repeatSearch(); // past the end: nothing
        QCOMPARE(s.questions.size(), 2);
        QCOMPARE(current(f), QPoint(1, 2));
        QCOMPARE(s.unexpected, 0);

        s.steps << fillSearch({QStringLiteral("?*"), true, QStringLiteral("All"), QStringLiteral("two")})
                << answer(ConfirmReplaceDialog::Yes) << answer(ConfirmReplaceDialog::No)
                << answer(ConfirmReplaceDialog::No);
        f.replace();
        QCOMPARE(s.questions.size(), 5);
        QCOMPARE(s.questions.value(2), QStringLiteral("Replace this occurence of \"two\"?"));
        QCOMPARE(f.gridText(1, 1), QStringLiteral("two"));
        QCOMPARE(s.unexpected, 0);
        // a search run empties the replacement: the next Replace offers the
        // stored text only
        s.steps << fillSearch({QStringLiteral("zz")});
        f.search();
        QVERIFY(f.searchWalk().ReplaceWith.empty());
    }

    // Yes to all covers the rest of its own walk only: a Repeat later asks
    // again for every cell, the one answered No before (clicked again) and
    // values marked since.
    void yesToAllEndsWithItsWalk()
    {
        const QString a = QStringLiteral("a"), b = QStringLiteral("b"), Z = QStringLiteral("Z");
        {
            TableFrame f(nullptr);
            fill(f, {{a}, {a}, {a}, {b}});
            Script s;
            s.steps << fillSearch({a, true, QStringLiteral("F1"), Z}) << answer(ConfirmReplaceDialog::No)
                    << answer(ConfirmReplaceDialog::YesToAll);
            f.replace();
            QCOMPARE(column(f, 1, 4), (QStringList{a, Z, Z, b}));
            f.setCurrentCell(1, 1);
            s.steps << answer(ConfirmReplaceDialog::No);
            f.repeatSearch();
            QCOMPARE(s.questions.size(), 3);
            QCOMPARE(column(f, 1, 4), (QStringList{a, Z, Z, b}));
            QCOMPARE(s.unexpected, 0);
        }

        // a real table: C000004 replaced with Yes to all, then a C000034
        // cell clicked and marked
        const QString orders = QStringLiteral(ORVO_FIXTURES_DIR "/qvd/ae_Orders.qvd");
        if (!QFileInfo::exists(orders))
            QSKIP("fixtures folder missing");
        TableFrame f(nullptr);
        QVERIFY(f.loadData(orders));
        const int customer = 4;
        QCOMPARE(f.gridText(0, customer), QStringLiteral("CustomerID"));
        const int rows = f.document().Rows().RowCount();
        const QString before = QStringLiteral("C000004"), marked = QStringLiteral("C000034"), XX = QStringLiteral("XX");
        const QStringList original = column(f, customer, rows);
        Script s;
        s.steps << fillSearch({before, true, QStringLiteral("CustomerID"), XX})
                << answer(ConfirmReplaceDialog::YesToAll);
        f.replace();
        QCOMPARE(column(f, customer, rows).count(XX), original.count(before));
        const int row = int(original.indexOf(marked)) + 1;
        QVERIFY(row > 0);
        f.setCurrentCell(row, customer);
        f.markValues();
        s.steps << answer(ConfirmReplaceDialog::No) << answer(ConfirmReplaceDialog::Cancel);
        f.repeatSearch();
        QCOMPARE(s.questions.size(), 3);
        QCOMPARE(column(f, customer, rows).count(marked), original.count(marked));
        QCOMPARE(s.unexpected, 0);
    }

    // While the question is shown the grid no longer draws the marks the
    // replace run cleared (column 2 here); those of its own text it does.
    void questionShowsTheRunsMarksOnly()
    {
        TableFrame f(nullptr);
        f.resize(800, 600);
        const QString a = QStringLiteral("a"), x = QStringLiteral("x");
        fill(f, {{a, x}, {a, x}, {a, x}});
        f.setSelection(QRect(QPoint(2, 1), QPoint(2, 3)));
        f.markValues();
        f.setCurrentCell(4, 3);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::qWait(50);
        TableGrid *grid = f.grid();
        const auto greenIn = [&f, grid](int c) {
            QRect cells = grid->visualRect(f.model()->index(1, c - 1)) | grid->visualRect(f.model()->index(2, c - 1));
            cells.translate(grid->viewport()->mapTo(f.window(), QPoint(0, 0)));
            const QImage shown = f.window()->screen()->grabWindow(f.window()->winId()).toImage();
            int green = 0;
            for (int yy = cells.top(); yy <= cells.bottom(); ++yy)
                for (int xx = cells.left(); xx <= cells.right(); ++xx)
                    green += shown.pixelColor(xx, yy) == QColor(0x00, 0x80, 0x00);
            return green;
        };
        QTRY_VERIFY(greenIn(2) > 0);
        int greenBefore = -1, greenOwn = -1;
        Script s;
        s.steps << fillSearch({a, true, QStringLiteral("F1"), QStringLiteral("R")}) << [&](QDialog &d) {
            greenBefore = greenIn(2);
            greenOwn = greenIn(1);
            return answer(ConfirmReplaceDialog::Cancel)(d);
        };
        f.replace();
        QCOMPARE(s.unexpected, 0);
        QVERIFY(greenOwn > 0);
        QCOMPARE(greenBefore, 0);
    }

    // A replace run never writes into cells an earlier search or Mark left
    // marked: only cells matching its own text take the replacement.
    void replaceIgnoresEarlierMarks()
    {
        TableFrame f(nullptr);
        fill(f, {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("b"), QStringLiteral("a")}});
        f.setCurrentCell(1, 2);
        f.markValues();
        Script s;
        s.steps << fillSearch({QStringLiteral("a"), true, QStringLiteral("All"), QStringLiteral("R")})
                << answer(ConfirmReplaceDialog::YesToAll);
        f.replace();
        QCOMPARE(column(f, 1, 2), (QStringList{QStringLiteral("R"), QStringLiteral("b")}));
        QCOMPARE(column(f, 2, 2), (QStringList{QStringLiteral("b"), QStringLiteral("R")}));
        QCOMPARE(s.unexpected, 0);
    }

    // A value the field refuses stops the run with the field's message and
    // leaves the cell as it was.
    void refusedReplacementStops()
    {
        MessageBoxes messages;
        TableFrame f(nullptr);
        fill(f, {{QStringLiteral("12")}, {QStringLiteral("13")}});
        f.document().SetModified(false);
        Script s;
        s.steps << fillSearch({QStringLiteral("1?"), true, QStringLiteral("F1"), QStringLiteral("abc")})
                << answer(ConfirmReplaceDialog::YesToAll);
        f.replace();
        QCOMPARE(messages.errors().size(), 1);
        QVERIFY2(messages.errors()[0].contains(QStringLiteral("'abc'")), qPrintable(messages.errors()[0]));
        QCOMPARE(column(f, 1, 2), (QStringList{QStringLiteral("12"), QStringLiteral("13")}));
        QVERIFY(!f.isModified());
        QCOMPARE(s.unexpected, 0);
    }

    // An empty search text in a mode that matches patterns: a message box,
    // no marks changed, nothing walked, the status not left on "Searching".
    void blankPatternIsRefused()
    {
        MessageBoxes messages;
        TableFrame f(nullptr);
        fill(f, {{QStringLiteral("a")}, {QStringLiteral("b")}});
        f.setCurrentCell(2, 1);
        f.markValues();
        Script s;
        s.steps << fillSearch({QString(), false});
        f.search();
        QCOMPARE(messages.errors(), QStringList{QStringLiteral("Search string cannot be blank")});
        QCOMPARE(markedCells(f), (CellList{{1, 2}}));
        QVERIFY(f.statusText(TableFrame::StepPanel) != QStringLiteral("Searching"));
        QCOMPARE(current(f), QPoint(1, 2));
        // case-sensitive, it looks for the empty value: none, so nothing
        s.steps << fillSearch({QString(), true});
        f.search();
        QCOMPARE(messages.errors().size(), 1);
        QCOMPARE(f.statusText(TableFrame::StepPanel), QStringLiteral("Done!"));
    }

    // Mark marks the values of the selected cells (every cell holding them
    // shows marked); null cells are skipped. UnMark clears all and leaves
    // the walk where it was.
    void markAndUnMark()
    {
        TableFrame f(nullptr);
        fill(f, {{QStringLiteral("a"), QString()},
                 {QString(), QStringLiteral("c")},
                 {QStringLiteral("b"), QStringLiteral("a")},
                 {QStringLiteral("a"), QStringLiteral("c")}});
        f.setSelection(QRect(QPoint(1, 1), QPoint(2, 2)));
        f.markValues();
        QVERIFY(f.document().Rows().Marked());
        QCOMPARE(markedCells(f), (CellList{{1, 1}, {2, 2}, {1, 4}, {2, 4}}));
        QCOMPARE(f.model()->data(f.model()->index(3, 0), Qt::BackgroundRole).value<QColor>(), QColor(0x00, 0x80, 0x00));
        QVERIFY(!f.model()->data(f.model()->index(1, 0), Qt::BackgroundRole).isValid()); // null
        // the walk goes to the marks
        Script s;
        s.steps << fillSearch({QStringLiteral("b"), true, QStringLiteral("All")});
        f.search();
        QCOMPARE(current(f), QPoint(1, 1));
        const int x = f.foundX(), y = f.foundY();
        f.unmarkAll();
        QVERIFY(markedCells(f).isEmpty());
        QVERIFY(!f.document().Rows().Marked());
        QCOMPARE(f.foundX(), x);
        QCOMPARE(f.foundY(), y);
    }

    // Values with equal texts (duals such as month names): an exact search
    // marks every one, and the walk visits each cell.
    void dualsWithEqualTexts()
    {
        TableFrame f(nullptr);
        fill(f, {{QStringLiteral("Jan")}, {QStringLiteral("Feb")}, {QStringLiteral("Jan")}});
        orvo::RowStore &rowStore = f.document().Rows();
        orvo::QvdField &field = rowStore.Field(0);
        const int32_t twin = field.Values.AddStringToArray("Jan"); // a second symbol "Jan"
        orvo::DataRecord row = rowStore.GetData(2);
        row[0] = uint32_t(twin);
        rowStore.SetData(2, row);
        QCOMPARE(rowStore.CellIndex(2, 0), twin);
        QVERIFY(rowStore.CellIndex(0, 0) != twin);
        Script s;
        s.steps << fillSearch({QStringLiteral("Jan")});
        f.search();
        QCOMPARE(markedCells(f), (CellList{{1, 1}, {1, 3}}));
        f.repeatSearch();
        QCOMPARE(current(f), QPoint(1, 3));
    }

    // The dialogs keep their values and histories in the INI file: newest
    // first, no duplicates; Cancel adds nothing to a history but the dialog
    // still writes what it shows.
    void historiesInTheIni()
    {
        IniSettingsStore ini(iniName());
        TableFrame f(nullptr);
        f.windowStateStore()->setSettingsStore(&ini);
        Script s;
        SearchDialog *seen = nullptr;
        for (const char *text : {"abc", "xyz", "abc"})
            s.steps << fillSearch({QLatin1String(text), false});
        s.steps << fillSearch({QStringLiteral("zzz"), true, QStringLiteral("All"), {}, false}, &seen);
        for (int i = 0; i < 4; ++i)
            f.search();
        QCOMPARE(s.unexpected, 0);
        namespace sd = settings::searchdialog;
        IniSettingsStore back(iniName());
        QCOMPARE(sd::searchHistory.read(back), (QStringList{QStringLiteral("abc"), QStringLiteral("xyz")}));
        QCOMPARE(sd::searchText.read(back), QStringLiteral("zzz"));
        QCOMPARE(sd::caseSensitive.read(back), true);
        QVERIFY(back.hasValue(QStringLiteral("TextSearchDialog\\NormPos")));
        const QString text = readText(iniName());
        QVERIFY2(text.contains(QStringLiteral("cbSearchCaseSensitive_Checked=TRUE")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("[TextSearchDialog\\cbSearchText_Items]\nCount=2\nItem0=abc\nItem1=xyz")),
                 qPrintable(text));

        // the next dialog shows what was stored
        QStringList shown;
        s.steps << [&shown](QDialog &d) {
            auto *dlg = qobject_cast<SearchDialog *>(&d);
            dlg->show();
            shown << dlg->searchText() << (dlg->caseSensitive() ? QStringLiteral("cs") : QStringLiteral("ci"));
            for (int i = 0; i < dlg->searchTextBox()->count(); ++i)
                shown << dlg->searchTextBox()->itemText(i);
            dlg->reject();
            return dlg->result();
        };
        f.search();
        QCOMPARE(shown, (QStringList{QStringLiteral("zzz"), QStringLiteral("cs"), QStringLiteral("abc"),
                                     QStringLiteral("xyz")}));

        // the replace dialog keeps both texts, both histories and their items
        for (const char *with : {"one", "two", "one"})
            s.steps << fillSearch({QStringLiteral("q"), false, QStringLiteral("All"), QLatin1String(with)});
        for (int i = 0; i < 3; ++i)
            f.replace();
        QCOMPARE(s.unexpected, 0);
        namespace rd = settings::replacedialog;
        IniSettingsStore again(iniName());
        QCOMPARE(rd::replaceHistory.read(again), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(rd::replaceText.read(again), QStringLiteral("one"));
        QCOMPARE(rd::replaceIndex.read(again), 0);
        QCOMPARE(rd::searchHistory.read(again), QStringList{QStringLiteral("q")});
        QCOMPARE(rd::searchText.read(again), QStringLiteral("q"));
        QCOMPARE(rd::searchIndex.read(again), 0);
        QCOMPARE(rd::caseSensitive.read(again), false);
        // the search dialog's section is left alone
        QCOMPARE(sd::searchHistory.read(again), (QStringList{QStringLiteral("abc"), QStringLiteral("xyz")}));
    }

    // Screenshots of the three dialogs (only when ORVO_SCREENSHOTS names a
    // folder).
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("ORVO_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("ORVO_SCREENSHOTS not set");
        IniSettingsStore ini(iniName());
        SearchDialog s;
        s.setSettingsStore(&ini);
        s.setFieldNames({QStringLiteral("CustomerID"), QStringLiteral("Name")}, QStringLiteral("Name"));
        s.show();
        s.searchTextBox()->addItems({QStringLiteral("Sm?th*"), QStringLiteral("Jones")});
        s.setSearchText(QStringLiteral("Sm?th*"));
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QTest::qWait(200);
        QVERIFY(s.grab().save(dir + QStringLiteral("/search-dialog.png")));
        ReplaceDialog r;
        r.setSettingsStore(&ini);
        r.setFieldNames({QStringLiteral("CustomerID"), QStringLiteral("Name")}, QStringLiteral("All"));
        r.show();
        r.setSearchText(QStringLiteral("jones"));
        r.setReplaceText(QStringLiteral("Johnson"));
        QVERIFY(QTest::qWaitForWindowExposed(&r));
        QTest::qWait(200);
        QVERIFY(r.grab().save(dir + QStringLiteral("/replace-dialog.png")));
        ConfirmReplaceDialog *c = ConfirmReplaceDialog::instance();
        c->prepareCentred(QStringLiteral("Johnson"));
        c->show();
        QVERIFY(QTest::qWaitForWindowExposed(c));
        QTest::qWait(200);
        QVERIFY(c->grab().save(dir + QStringLiteral("/confirm-replace.png")));
        c->hide();

        // a frame after a search: marked cells green, the found cell current
        TableFrame f(nullptr);
        f.resize(900, 400);
        fill(f, {{QStringLiteral("Smith"), QStringLiteral("1")},
                 {QStringLiteral("Jones"), QStringLiteral("2")},
                 {QStringLiteral("Smyth"), QStringLiteral("3")},
                 {QString(), QStringLiteral("4")}});
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        Script script;
        script.steps << fillSearch({QStringLiteral("sm?th"), false});
        f.search();
        f.repeatSearch();
        QTest::qWait(200);
        QVERIFY(f.grab().save(dir + QStringLiteral("/frame-marks.png")));
    }
};

QTEST_MAIN(TestSearch)
#include "test_search.moc"
