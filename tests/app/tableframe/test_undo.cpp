// The table frame's Undo and Redo: every command taken back and done again
// over a real QVD and QVX file, the modified flag and the save, the history's
// bound.
#include "tableframe/tableframe.h"
#include "tableframe/tablegrid.h"
#include "tableframe/tablehistory.h"
#include "tableframe/tablemodel.h"
#include "tableframe/tablesizedialog.h"
#include "tableframe/replacedialog.h"
#include "tableframe/confirmreplacedialog.h"
#include "questionfixture.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// Fixture directory set at build time; each test that needs a file skips when that file is absent,
// rather than failing.
const QString kFixtures = QStringLiteral(ORVO_FIXTURES_DIR);

// What the user sees: every grid text (field names and row numbers
// included), the columns' widths and the marks.
struct View
{
    QStringList texts;
    QList<int> widths;
    QList<bool> marks;
    bool operator==(const View &) const = default;
};

// Reads the table back the way a user sees it, so two reads compare with ==. The View is filled
// from gridText, from the grid's column widths and from the model's background role. Whether each
// cell is marked is all that is kept; its colour is not.
View viewOf(TableFrame &f)
{
    View v;
    TableModel *m = f.model();
    // The bounds are inclusive because grid row 0 and grid column 0 hold the headers. gridText(r,
    // c) shows model cell (r-1, c-1), so a 3x2 table yields 4x3 = 12 texts.
    for (int r = 0; r <= m->rowCount(); ++r)
        for (int c = 0; c <= m->columnCount(); ++c)
            v.texts << m->gridText(r, c);
    for (int c = 0; c < m->columnCount(); ++c)
        v.widths << f.grid()->columnWidth(c);
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            v.marks << m->data(m->index(r, c), Qt::BackgroundRole).isValid();
    return v;
}

// Answers the dialogs while it lives: Change Size gets `rows` x `cols`, the replace
// dialog replaces `find` in every field with `with`, the replace question
// gets Yes to all.
struct Answers
{
    int rows = 0, cols = 0;
    QString find, with;

    // The order of the checks matters: the size dialog is tried first, then the replace dialog.
    // Every other modal dialog, the replace question included, falls through to Yes to all. The
    // fields are read when a dialog opens, so a command must set them before it triggers that
    // dialog.
    ModalDialogs dialogs{[this](QDialog &d) {
        if (auto *size = qobject_cast<TableSizeDialog *>(&d)) {
            size->setRows(rows);
            size->setColumns(cols);
            return int(QDialog::Accepted);
        }
        if (auto *replace = qobject_cast<ReplaceDialog *>(&d)) {
            replace->searchTextBox()->setEditText(find);
            replace->replaceTextBox()->setEditText(with);
            // Index 0 of the field box is the one taken here as every field.
            replace->fieldBox()->setCurrentIndex(0);
            return int(QDialog::Accepted);
        }
        return int(ConfirmReplaceDialog::YesToAll);
    }};
};

struct Command
{
    QString step; // its name in the Undo tool tip
    // Gets the Answers so it can fill in what the dialogs will be given before it starts the
    // command.
    std::function<void(TableFrame &, Answers &)> run;
};

// Keyed by the same names the data table lists, so each data row finds its command. A name that is
// missing would give an empty run.
QHash<QString, Command> commands()
{
    // QPoint takes x first, so columns go in left and right and rows go in top and bottom.
    const auto select = [](TableFrame &f, int top, int left, int bottom, int right) {
        f.setSelection(QRect(QPoint(left, top), QPoint(right, bottom)));
    };
    return {
        {QStringLiteral("edit"),
         {QStringLiteral("Edit Cell"),
          [](TableFrame &f, Answers &) { f.model()->setData(f.model()->index(1, 1), QStringLiteral("42")); }}},
        {QStringLiteral("paste"),
         {QStringLiteral("Paste"),
          [select](TableFrame &f, Answers &) {
              // Three CRLF-separated rows of tab-separated cells. The middle row has an empty cell
              // and the last row is short, so the paste meets gaps and ragged rows.
              QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\t3\r\n4\t\t6\r\n\t8"));
              const int rows = f.model()->rowCount(), cols = f.model()->columnCount();
              // A one-cell selection at row rowCount and column columnCount is where the paste is
              // anchored.
              select(f, rows, cols, rows, cols);
              f.paste();
          }}},
        {QStringLiteral("cut"),
         {QStringLiteral("Cut"),
          [select](TableFrame &f, Answers &) {
              // Selects rows 1 to 3 across columns 1 and 2, a block of six cells.
              select(f, 1, 1, 3, 2);
              f.cut();
          }}},
        {QStringLiteral("replace"),
         {QStringLiteral("Replace"),
          [](TableFrame &f, Answers &a) {
              a.find = QStringLiteral("*1*");
              a.with = QStringLiteral("9");
              f.replace();
          }}},
        {QStringLiteral("delete rows"),
         {QStringLiteral("Delete Row"),
          [select](TableFrame &f, Answers &) {
              // Two rows in one command, and still one step named Delete Row.
              select(f, 2, 1, 3, 1);
              f.deleteRows();
          }}},
        {QStringLiteral("insert row"),
         {QStringLiteral("Insert Row"),
          [select](TableFrame &f, Answers &) {
              select(f, 2, 1, 2, 1);
              f.insertRow();
          }}},
        {QStringLiteral("insert column"),
         {QStringLiteral("Insert Column"),
          [select](TableFrame &f, Answers &) {
              select(f, 1, 2, 1, 2);
              f.insertColumn();
          }}},
        {QStringLiteral("delete columns"),
         {QStringLiteral("Delete Column"),
          [select](TableFrame &f, Answers &) {
              select(f, 1, 1, 1, 2);
              f.deleteColumns();
          }}},
        {QStringLiteral("change size"),
         {QStringLiteral("Change Size"),
          [](TableFrame &f, Answers &a) {
              // Shrinks to 2 rows and adds two columns at once. Both values are read when the
              // command runs, so the answer follows each file's own width.
              a.rows = 2;
              a.cols = f.model()->columnCount() + 2;
              f.changeSize();
          }}},
        {QStringLiteral("rename field"),
         {QStringLiteral("Rename Field"),
          [](TableFrame &f, Answers &) { f.model()->setHeaderData(0, Qt::Horizontal, QStringLiteral("Renamed")); }}},
        {QStringLiteral("move column"),
         {QStringLiteral("Move Column"), [](TableFrame &f, Answers &) { emit f.grid()->columnMoveRequested(0, 2); }}},
        {QStringLiteral("append row"),
         {QStringLiteral("Add Row"), [](TableFrame &f, Answers &) { f.model()->appendRow(); }}},
    };
}

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT
private slots:

    void everyCommandUndoesAndRedoes_data()
    {
        // Two files times twelve commands gives 24 rows, each named "file: command".
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("command");
        for (const char *file : {"qvd/sbentley_test_qvd_null.qvd", "qvx/qvx_ManyDataTypes_Qlik.qvx"})
            for (const char *command : {"edit", "paste", "cut", "replace", "delete rows", "insert row", "insert column",
                                        "delete columns", "change size", "rename field", "move column", "append row"})
                QTest::addRow("%s: %s", file, command) << QString::fromLatin1(file) << QString::fromLatin1(command);
    }
    // Each command is one step: Undo gives back what the grid showed, widths
    // and marks included, and the unmodified table; Redo the table after it.
    void everyCommandUndoesAndRedoes()
    {
        QFETCH(QString, file);
        QFETCH(QString, command);
        const QString path = kFixtures + QLatin1Char('/') + file;
        if (!QFile::exists(path))
            QSKIP("fixtures missing");
        TableFrame f(nullptr);
        Answers answers;
        QVERIFY(f.loadData(path));
        QAction *undo = f.action(QStringLiteral("tbUndo"));
        QAction *redo = f.action(QStringLiteral("tbRedo"));
        QVERIFY(undo && redo);
        // A freshly loaded table has no steps, so both actions start disabled.
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        f.grid()->setColumnWidth(1, 177); // a width of its own comes back with its column
        const View before = viewOf(f);
        const Command c = commands().value(command);
        c.run(f, answers);
        const View after = viewOf(f);
        // Without a visible change, getting the old view back after Undo would prove nothing.
        QVERIFY(after != before);
        QVERIFY(f.hasUnsavedEdits());
        // Each command must leave exactly one step, however many cells it touched.
        QCOMPARE(f.history()->count(), 1);
        QVERIFY(undo->isEnabled());
        QCOMPARE(undo->toolTip(), QStringLiteral("Undo ") + c.step);
        // The first entry of the Undo list carries the same name as the tool tip.
        QCOMPARE(f.action(QStringLiteral("Undo1"))->text(), QStringLiteral("Undo ") + c.step);

        undo->trigger();
        QCOMPARE(viewOf(f), before);
        QVERIFY(!f.isModified());
        QVERIFY(!f.hasUnsavedEdits());
        QVERIFY(!undo->isEnabled());
        QCOMPARE(redo->toolTip(), QStringLiteral("Redo ") + c.step);
        // After an Undo the step panel names the step last taken back.
        QCOMPARE(f.statusText(TableFrame::StepPanel), QStringLiteral("Undo ") + c.step);

        redo->trigger();
        QCOMPARE(viewOf(f), after);
        QVERIFY(f.isModified());
        QVERIFY(f.hasUnsavedEdits());
        // With one step redone there is nothing further to redo.
        QVERIFY(!redo->isEnabled());
    }

    // A save makes its table the clean one without dropping the history; a
    // load drops it.
    void aSaveIsTheNewCleanStateAndALoadClearsTheHistory()
    {
        const QString src = kFixtures + QStringLiteral("/qvd/sbentley_test_qvd_null.qvd");
        if (!QFile::exists(src))
            QSKIP("fixtures missing");
        // The fixture is copied so that save() writes to a temporary file and the fixture stays
        // untouched.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.qvd"));
        QVERIFY(QFile::copy(src, path));
        TableFrame f(nullptr);
        QVERIFY(f.loadData(path));
        TableModel *m = f.model();
        // Model cell (0, 1) shows at grid (1, 2), which is what the compares below read.
        m->setData(m->index(0, 1), QStringLiteral("first"));
        f.save();
        QVERIFY(!f.hasUnsavedEdits());
        m->setData(m->index(1, 1), QStringLiteral("second"));
        QVERIFY(f.hasUnsavedEdits());
        f.undo();
        // Undoing the edit made after the save lands on the saved table, so the table is clean
        // again.
        QVERIFY(!f.hasUnsavedEdits());
        QCOMPARE(m->gridText(1, 2), QStringLiteral("first"));
        f.undo(); // before the save: the file holds more than this
        QVERIFY(f.hasUnsavedEdits());
        QVERIFY(f.isModified());
        // Q1 is the cell's text as loaded, from before the first edit.
        QCOMPARE(m->gridText(1, 2), QStringLiteral("Q1"));
        f.redo();
        // Redo returns to the saved table, so it is clean once more. A count of 2 shows the save
        // kept both steps.
        QVERIFY(!f.hasUnsavedEdits());
        QCOMPARE(f.history()->count(), 2);

        f.reload();
        // The reload leaves the table as on disk, so no step is left to undo or redo.
        QCOMPARE(f.history()->count(), 0);
        QVERIFY(!f.action(QStringLiteral("tbUndo"))->isEnabled());
        QVERIFY(!f.action(QStringLiteral("tbRedo"))->isEnabled());
    }

    // The bound drops the oldest steps, never the newest, and says so once.
    void theHistoryKeepsItsBoundAndTellsOnce()
    {
        // mBoxes is shared by every test, so earlier messages are cleared before counting.
        mBoxes.shown.clear();
        mBoxes.asked.clear();
        const auto told = [this] {
            return int(std::count_if(mBoxes.shown.cbegin(), mBoxes.shown.cend(), [](const MessageBoxes::Box &b) {
                return b.text.contains(QStringLiteral("can no longer be undone"));
            }));
        };
        TableFrame f(nullptr);
        TableHistory *h = f.history();
        // Each new step exceeds the limit alone, so it pushes out every older step.
        h->setByteLimit(1); // every step is over it alone
        TableModel *m = f.model();
        for (int i = 0; i < 5; ++i)
            m->setData(m->index(i, 0), QString::number(i));
        // Five edits leave only the newest step. Four drops bring a single message.
        QCOMPARE(h->count(), 1);
        QCOMPARE(told(), 1);
        f.undo();
        QCOMPARE(m->gridText(5, 1), QString());
        // Undo took back only the "4" at model row 4. The "3" stays because its step is gone.
        QCOMPARE(m->gridText(4, 1), QStringLiteral("3"));
        QVERIFY(!h->canUndo());

        // big enough for a few: the oldest go first
        h->setByteLimit(qint64(1) << 20);
        for (int i = 0; i < 5; ++i)
            m->setData(m->index(i, 1), QString::number(i));
        QCOMPARE(h->count(), 5);
        const qint64 five = h->bytes();
        // One byte under the total of five forces exactly one drop, the oldest.
        h->setByteLimit(five - 1);
        QCOMPARE(h->count(), 4);
        // The message is still counted once, so a second round of drops does not repeat it.
        QCOMPARE(told(), 1);

        // a dropped step takes all it was counted with, the rows it kept too
        h->clear();
        h->setByteLimit(qint64(1) << 20);
        f.setSelection(QRect(QPoint(1, 2), QPoint(1, 3)));
        f.deleteRows();
        const qint64 deleted = h->bytes();
        m->setData(m->index(0, 0), QStringLiteral("7"));
        const qint64 both = h->bytes();
        h->setByteLimit(both - 1);
        QCOMPARE(h->count(), 1);
        // What is left equals the edit's own bytes, so dropping the delete freed everything
        // counted with it, the deleted rows included.
        QCOMPARE(h->bytes(), both - deleted);
    }

private:
    // Lives as long as the test object, so it records the boxes of every test.
    MessageBoxes mBoxes; // the errors of every test are swallowed
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestUndo)
#include "test_undo.moc"
