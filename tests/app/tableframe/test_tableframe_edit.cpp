// The table frame's commands: toolbar and popup tables, the clipboard
// texts, rows and columns, Change Size, Rename Table and the spreadsheet
// transfer.
#include "tableframe/searchdialog.h"
#include "tableframe/tablegrid.h"
#include "tableframe/tableframe.h"
#include "tableframe/tablehistory.h"
#include "tableframe/tablesizedialog.h"
#include "common/spreadsheettransfer.h"
#include "questionfixture.h"
#include "storefixture.h"
#include "tableframe/tablemodel.h"
#include "common/usermessage.h"
#include "common/weblinks.h"

#include "tabledoc/cellblock.h"
#include "toolkit/text.h"

#include "common/tables.h"
#include "common/xlsxsheet.h"

#include <QAction>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using orvotest::Cell;
using orvotest::Rows;

namespace {

const QString kFixtures = QStringLiteral(ORVO_FIXTURES_DIR);
const Cell N; // null

QString fixture(const char *name)
{
    return kFixtures + QStringLiteral("/qvd/") + QLatin1String(name);
}

// Loads fixture `name` into frame f, or skips the test without fixtures.
#define LOAD_FIXTURE(f, name)                                                                                          \
    do {                                                                                                               \
        if (!QFile::exists(fixture(name)))                                                                             \
            QSKIP("fixtures missing");                                                                                 \
        QVERIFY(f.loadData(fixture(name)));                                                                            \
    } while (false)

QString clipboard()
{
    return QGuiApplication::clipboard()->text();
}

void setClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

bool setCell(TableFrame &f, int r, int c, const QString &text)
{
    return f.model()->setData(f.model()->index(r - 1, c - 1), text);
}

void trigger(TableFrame &f, const char *name)
{
    QAction *a = f.action(QLatin1String(name));
    QVERIFY2(a, name);
    QVERIFY2(a->isEnabled(), name);
    a->trigger();
}

// A grid rectangle from its inclusive corners (row, column).
QRect cells(int top, int left, int bottom, int right)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Answers the next modal dialog once it really shows (only for its picture:
// every other test answers dialogs through ModalDialogs).
void whenModal(std::function<void(QWidget *)> answer)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        }
    });
    timer->start();
}

// Change Size through its dialog; `fill` sets the spin edits.
void changeSize(TableFrame &f, std::function<void(QSpinBox *rows, QSpinBox *cols)> fill, bool ok = true)
{
    int runs = 0;
    const ModalDialogs dialogs([&](QDialog &d) {
        ++runs;
        [&] {
            auto *dlg = qobject_cast<TableSizeDialog *>(&d);
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Change Size"));
            fill(dlg->findChild<QSpinBox *>(QStringLiteral("seRows")),
                 dlg->findChild<QSpinBox *>(QStringLiteral("seColumns")));
            ok ? dlg->accept() : dlg->reject();
        }();
        return d.result();
    });
    f.action(QStringLiteral("Size1"))->trigger();
    QCOMPARE(runs, 1);
}

// The frame's counts must equal a full recount.
void expectCountsOfARecount(TableFrame &f)
{
    orvo::RowStore &d = f.document().Rows();
    std::vector<std::vector<int32_t>> uses;
    std::vector<int32_t> nulls, unused;
    const auto take = [&] {
        uses.clear();
        nulls.clear();
        unused.clear();
        for (const orvo::QvdField *fp : d.ShownFields()) {
            std::vector<int32_t> u;
            for (int32_t i = 0; i < fp->Values.Count(); ++i)
                u.push_back(fp->Values.UseCount(i));
            uses.push_back(u);
            nulls.push_back(fp->NumberOfNulls);
            unused.push_back(fp->NumberOfUnusedValues);
        }
    };
    take();
    const auto keptUses = uses;
    const auto keptNulls = nulls, keptUnused = unused;
    d.CountValues();
    take();
    QVERIFY(keptUses == uses);
    QVERIFY(keptNulls == nulls);
    QVERIFY(keptUnused == unused);
}

Rows shown(TableFrame &f)
{
    return orvotest::cells(f.document().Rows());
}

std::vector<std::string> fieldNames(TableFrame &f)
{
    return orvotest::names(f.document().Rows());
}

// A new frame whose first rows hold `rows` (texts; nullopt stays null).
void fill(TableFrame &f, const Rows &rows)
{
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c])
                QVERIFY(setCell(f, int(r) + 1, int(c) + 1, QString::fromStdString(*rows[r][c])));
}

// A spreadsheet transfer that counts what it is sent.
struct SendCounter : SpreadsheetTransfer
{
    int *sent;
    explicit SendCounter(int *s)
        : sent(s)
    {
    }
    bool send(QWidget *, const orvo::TableDocument &) override { return ++*sent > 0; }
};

// The toolbar and popup commands of a frame by their action names.
QStringList commandsOfAFrame()
{
    return QStringLiteral("tbOpen tbSave tbSaveAs tbAddTab tbPaste tbCopy tbCut tbUndo tbRedo tbDeleteRow AddRow "
                          "tbAddCol tbDeleteField tbFind tbReS rbRepeatSearch tbExcelExport tbMark tbUnMarkAll "
                          "tbAutoFormat tbAbout tbWeb tbDonate tbMetaData tbPartial tbRefresh MenuItem1 MenuItem2 "
                          "SavetotheRepository1 SelectAll1 MenuItem9 MenuItem6 MenuItem8 Undo1 Redo1 Find1 "
                          "RepeatSearch1 Replace1 ableMetadata1 FieldMetadata1 RenameTable1 Size1 InsertColumn1 "
                          "DeleteColumn1 InsertRow1 DeleteRow1")
        .split(QLatin1Char(' '));
}

// The commands that start a load: they wait while any frame loads.
QStringList loadingCommands()
{
    return {QStringLiteral("tbOpen"), QStringLiteral("MenuItem1"), QStringLiteral("tbPartial"),
            QStringLiteral("tbRefresh")};
}

// What a frame shows and holds, a line each, for a comparison before and
// after a command.
QStringList frameState(TableFrame &f)
{
    orvo::RowStore &d = f.document().Rows();
    QStringList out;
    for (int64_t r = 0; r < d.RowCount(); ++r) {
        QString row = QStringLiteral("row %1:").arg(r + 1);
        for (int32_t c = 0; c < d.FieldsCount(); ++c) {
            const int32_t i = d.CellIndex(r, c);
            row +=
                QLatin1Char(' ') + (i < 0 ? QStringLiteral("-") : QString::fromStdString(d.Field(c).Values.TextOf(i)));
            if (d.GetCellValueMarked(r, c))
                row += QLatin1Char('*');
        }
        out << row;
    }
    QString names = QStringLiteral("fields:");
    for (const std::string &n : orvotest::names(d))
        names += QLatin1Char(' ') + QString::fromStdString(n);
    out << names;
    QString widths = QStringLiteral("widths:");
    for (int c = 0; c < f.model()->columnCount(); ++c)
        widths += QLatin1Char(' ') + QString::number(f.grid()->columnWidth(c));
    out << widths;
    const QRect s = f.selection();
    const QModelIndex cur = f.grid()->currentIndex();
    out << QStringLiteral("table: %1, file: %2, modified: %3, edits: %4")
               .arg(QString::fromStdString(f.document().TableName), f.fileName())
               .arg(f.isModified())
               .arg(f.hasUnsavedEdits())
        << QStringLiteral("undo: %1, redo: %2").arg(f.history()->undoText(), f.history()->redoText())
        << QStringLiteral("status: ") + f.statusText(TableFrame::StepPanel)
        << QStringLiteral("partial: %1").arg(f.partialLoad())
        << QStringLiteral("current: %1 %2").arg(cur.row()).arg(cur.column())
        << QStringLiteral("selection: %1 %2 %3 %4").arg(s.top()).arg(s.left()).arg(s.bottom()).arg(s.right())
        << QStringLiteral("walk: %1 %2").arg(f.foundY()).arg(f.foundX())
        << QStringLiteral("editing: %1").arg(f.grid()->editing()) << QStringLiteral("clipboard: ") + clipboard();
    return out;
}

} // namespace

class TestTableFrameEdit : public StoreTest
{
    Q_OBJECT
private slots:
    void initTestCase() { orvo::SetFormatSettings(orvo::DefaultFormatSettings()); }

    // The toolbar's commands of the clipboard, layout and export groups:
    // captions with their blanks and spellings, hints, enabled.
    void toolbarTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        const char *rows[][3] = {
            {"tbPaste", "Paste", "Paste"},
            {"tbCopy", "Copy", "Copy"},
            {"tbCut", "Cut", "Cut"},
            {"tbDeleteRow", "Delete Row(s)", "Delete Row"},
            {"AddRow", "Add Row  ", "Insert Row"},
            {"tbAddCol", "Insert Column", "Insert Column"},
            {"tbDeleteField", "Delete Colum(s)", "Delete Column"},
            {"tbExcelExport", "Excel", "Export Data Into Excel"},
            {"tbAbout", "About", "About"},
            {"tbWeb", "Help", "Ask question and hope for the best"},
            {"tbDonate", "Donate", "Donate"},
            {"tbMetaData", "Metadata", "Table Metadata"},
        };
        for (const auto &r : rows)
            QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]) << QString::fromLatin1(r[2]);
    }
    void toolbarTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        TableFrame f(nullptr);
        QAction *a = f.action(name);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->toolTip(), hint);
        QVERIFY(a->isEnabled());
    }

    // The popup menu top to bottom: captions, shortcuts, separators.
    void popupTable()
    {
        TableFrame f(nullptr);
        QStringList got;
        for (QAction *a : f.popupMenu()->actions()) {
            if (a->isSeparator()) {
                got << (a->isVisible() ? QStringLiteral("-") : QStringLiteral("(-)"));
                continue;
            }
            got << a->objectName() + QLatin1Char('|') + a->text() + QLatin1Char('|') +
                       a->shortcut().toString(QKeySequence::PortableText);
        }
        const QStringList want = {
            QStringLiteral("MenuItem1|Open|"),
            QStringLiteral("MenuItem2|Save|Ctrl+S"),
            QStringLiteral("SavetotheRepository1|Save As|"),
            QStringLiteral("-"),
            QStringLiteral("SelectAll1|Select All|Ctrl+A"),
            QStringLiteral("MenuItem9|Cut|Ctrl+X"),
            QStringLiteral("MenuItem6|Copy|Ctrl+C"),
            QStringLiteral("MenuItem8|Paste|Ctrl+V"),
            QStringLiteral("Undo1|Undo|Ctrl+Z"),
            QStringLiteral("Redo1|Redo|Ctrl+Y"),
            QStringLiteral("(-)"),
            QStringLiteral("Find1|Search...|Ctrl+F"),
            QStringLiteral("RepeatSearch1|Repeat Search...|F3"),
            QStringLiteral("Replace1|Replace...|Ctrl+R"),
            QStringLiteral("-"),
            QStringLiteral("ableMetadata1|Metadata...|F5"),
            QStringLiteral("FieldMetadata1|Field Metadata...|F6"),
            QStringLiteral("-"),
            QStringLiteral("RenameTable1|Rename Table...|"),
            QStringLiteral("Size1|Change Size...|"),
            QStringLiteral("-"),
            QStringLiteral("InsertColumn1|Insert Column|Ctrl+Ins"),
            QStringLiteral("DeleteColumn1|Delete Column(s)|Ctrl+Del"),
            QStringLiteral("-"),
            QStringLiteral("InsertRow1|Insert Row|Shift+Ins"),
            QStringLiteral("DeleteRow1|Delete Row(s)|Shift+Del"),
        };
        QCOMPARE(got, want);
        for (const char *name : {"MenuItem9", "MenuItem6", "MenuItem8", "RenameTable1", "Size1", "InsertColumn1",
                                 "DeleteColumn1", "InsertRow1", "DeleteRow1", "ableMetadata1"})
            QVERIFY2(f.action(QLatin1String(name))->isEnabled(), name);
    }

    // A popup item follows its toolbar command: enabling the command
    // enables the item (also when it was disabled as the menu was built),
    // and the item runs the command.
    void popupItemFollowsItsCommand()
    {
        TableFrame f(nullptr);
        QAction *copy = f.action(QStringLiteral("tbCopy"));
        QAction *item = f.action(QStringLiteral("MenuItem6"));
        copy->setEnabled(false);
        QVERIFY(!item->isEnabled());
        copy->setEnabled(true);
        QVERIFY(item->isEnabled());
        QVERIFY(setCell(f, 1, 1, QStringLiteral("popup")));
        f.setSelection(cells(1, 1, 1, 1));
        setClipboard(QString());
        item->trigger();
        QCOMPARE(clipboard(), QStringLiteral("popup"));

        QAction *find = f.action(QStringLiteral("tbFind"));
        QAction *findItem = f.action(QStringLiteral("Find1"));
        const bool was = find->isEnabled();
        find->setEnabled(!was);
        QCOMPARE(findItem->isEnabled(), !was);
        find->setEnabled(was);
        QCOMPARE(findItem->isEnabled(), was);
    }

    // The popup's shortcuts reach the commands from the grid.
    void shortcutsFromTheGrid()
    {
        MessageBoxes messages;
        TableFrame f(nullptr);
        f.resize(800, 500);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QApplication::setActiveWindow(&f);
        f.grid()->setFocus();
        fill(f, {{"a", "b"}, {"c", "d"}});
        f.setSelection(cells(1, 1, 2, 2));
        setClipboard(QString());
        QTest::keyClick(f.grid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard(), QStringLiteral("a\tb\r\nc\td"));
        f.setSelection(cells(1, 3, 1, 3));
        QTest::keyClick(f.grid(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.gridText(2, 4), QStringLiteral("d"));
        QTest::keyClick(f.grid(), Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(f.model()->rowCount(), 10);
        QCOMPARE(f.gridText(3, 4), QStringLiteral("d"));
        QTest::keyClick(f.grid(), Qt::Key_Delete, Qt::ShiftModifier); // row 1 goes
        QCOMPARE(f.model()->rowCount(), 9);
        QCOMPARE(f.gridText(1, 1), QString());
        QCOMPARE(f.gridText(2, 1), QStringLiteral("c"));
        QTest::keyClick(f.grid(), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(f.model()->columnCount(), 5);
        QTest::keyClick(f.grid(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f.model()->columnCount(), 4);
        f.setSelection(cells(2, 1, 2, 1));
        QTest::keyClick(f.grid(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(clipboard(), QStringLiteral("c"));
        QCOMPARE(f.gridText(2, 1), QString());
        QCOMPARE(f.statusText(TableFrame::CellPanel), QStringLiteral("Null"));
        QVERIFY(messages.errors().isEmpty());
    }

    // The clipboard text byte for byte: TAB between cells, CR LF between
    // rows and none after the last, a null as nothing, nothing quoted.
    void copyTexts_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("text");
        QTest::newRow("one cell") << cells(1, 2, 1, 2) << QStringLiteral("b 1");
        QTest::newRow("a null cell") << cells(2, 2, 2, 2) << QString();
        QTest::newRow("two rows by three") << cells(1, 1, 2, 3) << QStringLiteral("a1\tb 1\t\"c1\"\r\na2\t\tc;2");
        QTest::newRow("a column") << cells(1, 3, 3, 3) << QStringLiteral("\"c1\"\r\nc;2\r\n");
        QTest::newRow("null corners") << cells(2, 2, 3, 4) << QStringLiteral("\tc;2\t\r\n\t\t");
    }
    void copyTexts()
    {
        MessageBoxes messages;
        QFETCH(QRect, rect);
        QFETCH(QString, text);
        TableFrame f(nullptr);
        fill(f, {{"a1", "b 1", "\"c1\""}, {"a2", N, "c;2"}});
        const bool modified = f.isModified();
        f.setSelection(rect);
        setClipboard(QStringLiteral("old"));
        trigger(f, "tbCopy");
        QCOMPARE(clipboard(), text);
        QCOMPARE(f.isModified(), modified);
        QCOMPARE(f.selection(), rect);
    }

    // Cut: the clipboard as Copy gives it; the cells are null afterwards,
    // null cells stay so, and the table is modified.
    void cutEmptiesTheCells()
    {
        MessageBoxes messages;
        TableFrame f(nullptr);
        LOAD_FIXTURE(f, "sbentley_test_qvd_null.qvd");
        QVERIFY(!f.isModified());
        const Rows before = shown(f);
        const QRect rect = cells(1, 2, 3, 4);
        f.setSelection(rect);
        trigger(f, "tbCopy");
        const QString copied = clipboard();
        setClipboard(QString());
        trigger(f, "tbCut");
        QCOMPARE(clipboard(), copied);
        QVERIFY(f.isModified());
        const Rows after = shown(f);
        for (size_t r = 0; r < before.size(); ++r)
            for (size_t c = 0; c < before[r].size(); ++c) {
                const bool cut = r < 3 && c >= 1 && c <= 3;
                QVERIFY(after[r][c] == (cut ? N : before[r][c]));
            }
        expectCountsOfARecount(f);
    }

    // Copy -> paste into a new table gives the same texts; the pasted fields
    // take the kinds of their first values.
    void copyPasteRoundTrip()
    {
        MessageBoxes messages;
        TableFrame src(nullptr);
        LOAD_FIXTURE(src, "ae_Orders.qvd");
        src.setSelection(cells(5, 2, 40, 6)); // dates, numbers and texts
        trigger(src, "tbCopy");
        const QString text = clipboard();
        QCOMPARE(text.count(QStringLiteral("\r\n")), 35);

        TableFrame dst(nullptr);
        dst.setSelection(cells(3, 2, 3, 2));
        trigger(dst, "tbPaste");
        QCOMPARE(messages.errors(), QStringList());
        QCOMPARE(dst.model()->rowCount(), 38);
        QCOMPARE(dst.model()->columnCount(), 6);
        dst.setSelection(cells(3, 2, 38, 6));
        trigger(dst, "tbCopy");
        QCOMPARE(clipboard(), text);
        for (int c = 2; c <= 6; ++c)
            QCOMPARE(dst.gridText(4, c), src.gridText(6, c));
        QCOMPARE(dst.gridText(0, 5), QStringLiteral("F5"));
        QCOMPARE(dst.gridText(0, 6), QStringLiteral("F6"));
        QCOMPARE(dst.gridText(2, 2), QString());
        expectCountsOfARecount(dst);
    }

    // Paste at the last row: rows and fields are appended first, each new
    // field typed by its first value; an empty part makes a cell null; the
    // current cell goes back to the paste's corner and the view stays put.
    void pasteGrowsTheTable()
    {
        MessageBoxes messages;
        TableFrame f(nullptr);
        f.resize(600, 300);
        fill(f, {{"x", "y", "z", "w"}});
        for (int r = 1; r <= 40; ++r)
            f.action(QStringLiteral("AddRow"))->trigger();
        QCOMPARE(f.model()->rowCount(), 49);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.grid()->scrollToBottom();
        const int scrolled = f.grid()->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        f.setSelection(cells(49, 3, 49, 3));
        f.grid()->verticalScrollBar()->setValue(scrolled);
        setClipboard(QStringLiteral("a\tb\r\n\t12\t1.5\r\nc\n"));
        trigger(f, "tbPaste");
        QCOMPARE(f.model()->rowCount(), 51);
        QCOMPARE(f.model()->columnCount(), 5);
        QCOMPARE(f.gridText(0, 5), QStringLiteral("F5"));
        const Rows t = shown(f);
        QVERIFY(t[48] == (std::vector<Cell>{N, N, "a", "b", N}));
        QVERIFY(t[49] == (std::vector<Cell>{N, N, N, "12", "1.5"}));
        QVERIFY(t[50] == (std::vector<Cell>{N, N, "c", N, N}));
        QVERIFY(f.document().Rows().Field(4).HasDouble);
        QCOMPARE(f.grid()->currentIndex(), f.model()->index(48, 2));
        QCOMPARE(f.statusText(TableFrame::CellPanel), QStringLiteral("String: a"));
        QCOMPARE(f.selection(), cells(49, 3, 49, 3));
        QCOMPARE(f.grid()->verticalScrollBar()->value(), scrolled);
        QVERIFY(f.isModified());
        expectCountsOfARecount(f);
    }

    // The first refused value stops the paste with one message; what went in
    // before it stays and the table is modified.
    void pasteStopsAtARefusedValue()
    {
        MessageBoxes messages;
        TableFrame f(nullptr);
        LOAD_FIXTURE(f, "ae_Orders.qvd");
        const QString quantity = f.gridText(3, 9);
        f.setSelection(cells(1, 9, 1, 9));
        setClipboard(QStringLiteral("7\r\n8\r\nmany\r\n9\r\nlots"));
        trigger(f, "tbPaste");
        QCOMPARE(messages.errors().size(), 1);
        QVERIFY2(messages.errors().first().contains(QStringLiteral("many")), qPrintable(messages.errors().first()));
        QCOMPARE(f.gridText(1, 9), QStringLiteral("7"));
        QCOMPARE(f.gridText(2, 9), QStringLiteral("8"));
        QCOMPARE(f.gridText(3, 9), quantity);
        QVERIFY(f.isModified());
        expectCountsOfARecount(f);
    }

    // Delete Row(s): the selected rows go and the selection stays where it
    // was; one row left is never deleted; a selection of every row of more
    // empties the table, and then Add Row and Paste start at row 1.
    void deleteRows()
    {
        MessageBoxes messages;
        TableFrame f(nullptr);
        LOAD_FIXTURE(f, "ae_Orders.qvd");
        const int rows = f.model()->rowCount();
        const QString date = f.gridText(1, 2);
        const QString row7 = f.gridText(7, 1) + f.gridText(7, 3);
        f.setSelection(cells(3, 2, 6, 4));
        trigger(f, "tbDeleteRow");
        QCOMPARE(f.model()->rowCount(), rows - 4);
        QCOMPARE(f.gridText(3, 1) + f.gridText(3, 3), row7);
        QCOMPARE(f.selection(), cells(3, 2, 6, 4));
        QVERIFY(f.isModified());
        expectCountsOfARecount(f);

        f.action(QStringLiteral("SelectAll1"))->trigger();
        trigger(f, "DeleteRow1");
        QCOMPARE(f.model()->rowCount(), 0);
        QVERIFY(f.selection().isNull());
        expectCountsOfARecount(f);
        trigger(f, "tbDeleteRow"); // nothing to delete
        trigger(f, "AddRow");
        QCOMPARE(f.model()->rowCount(), 1);
        QCOMPARE(f.gridText(1, 0), QStringLiteral("1"));
        trigger(f, "tbDeleteRow"); // the last row stays
        QCOMPARE(f.model()->rowCount(), 1);

        QVERIFY(f.model()->removeRows(0, 1));
        setClipboard(QStringLiteral("77\t") + date);
        trigger(f, "tbPaste");
        QCOMPARE(messages.errors(), QStringList());
        QCOMPARE(f.model()->rowCount(), 1);
        QCOMPARE(f.gridText(1, 1), QStringLiteral("77"));
        QCOMPARE(f.gridText(1, 2), date);
        expectCountsOfARecount(f);
    }

    // Add Row puts a null row below the selection's top row; Insert Column a
    // new field at the selection's left column, named with the first free
    // "F<n>"; Delete Column(s) never takes the last field.
    void rowsAndColumns()
    {
        MessageBoxes messages;
        TableFrame f(nullptr);
        fill(f, {{"a", "b", "c", "d"}, {"e", "f", "g", "h"}, {"i", "j", "k", "l"}});
        f.setSelection(cells(1, 2, 2, 3));
        trigger(f, "InsertRow1");
        QCOMPARE(f.model()->rowCount(), 10);
        QVERIFY(shown(f)[1] == (std::vector<Cell>{N, N, N, N}));
        QCOMPARE(f.gridText(3, 1), QStringLiteral("e"));

        f.setSelection(cells(1, 2, 1, 3));
        trigger(f, "tbAddCol");
        QVERIFY(fieldNames(f) == (std::vector<std::string>{"F1", "F5", "F2", "F3", "F4"}));
        QCOMPARE(f.gridText(1, 3), QStringLiteral("b"));
        QCOMPARE(f.gridText(1, 2), QString());
        trigger(f, "InsertColumn1");
        QVERIFY(fieldNames(f) == (std::vector<std::string>{"F1", "F6", "F5", "F2", "F3", "F4"}));

        f.setSelection(cells(2, 2, 4, 4));
        trigger(f, "tbDeleteField");
        QVERIFY(fieldNames(f) == (std::vector<std::string>{"F1", "F3", "F4"}));
        QCOMPARE(f.gridText(1, 2), QStringLiteral("c"));
        f.action(QStringLiteral("SelectAll1"))->trigger();
        trigger(f, "DeleteColumn1"); // every column: refused
        QCOMPARE(f.model()->columnCount(), 3);
        f.setSelection(cells(1, 1, 1, 2));
        trigger(f, "tbDeleteField");
        QVERIFY(fieldNames(f) == (std::vector<std::string>{"F4"}));
        trigger(f, "tbDeleteField");
        QCOMPARE(f.model()->columnCount(), 1);
        QCOMPARE(f.gridText(1, 1), QStringLiteral("d"));
        expectCountsOfARecount(f);
    }

    // Change Size: fewer rows keep the first ones, more rows are null, the
    // same size leaves the table unmodified; columns likewise; the dialog
    // offers a sane largest size, or the table's own when it is larger.
    void changeSizeOfALoadedTable()
    {
        MessageBoxes messages;
        TableFrame f(nullptr);
        LOAD_FIXTURE(f, "sbentley_test_qvd_null.qvd");
        const int rows = f.model()->rowCount();
        const int cols = f.model()->columnCount();
        const std::vector<std::string> names = fieldNames(f);
        int offeredRows = -1, offeredCols = -1, maxRows = 0, maxCols = 0;
        changeSize(f, [&](QSpinBox *r, QSpinBox *c) {
            offeredRows = r->value();
            offeredCols = c->value();
            maxRows = r->maximum();
            maxCols = c->maximum();
            QCOMPARE(r->minimum(), 1);
            QCOMPARE(c->minimum(), 1);
        });
        QCOMPARE(offeredRows, rows);
        QCOMPARE(offeredCols, cols);
        QCOMPARE(qint64(maxRows), TableFrame::MaxRows);
        QCOMPARE(maxCols, 16384);
        QVERIFY(!f.isModified()); // the same size

        const Rows before = shown(f);
        changeSize(f, [](QSpinBox *r, QSpinBox *) { r->setValue(3); });
        QVERIFY(f.isModified());
        QCOMPARE(f.model()->rowCount(), 3);
        QVERIFY(shown(f) == Rows(before.begin(), before.begin() + 3));
        changeSize(f, [&](QSpinBox *r, QSpinBox *c) {
            r->setValue(rows + 2);
            c->setValue(cols + 2);
        });
        QCOMPARE(f.model()->rowCount(), rows + 2);
        QCOMPARE(f.model()->columnCount(), cols + 2);
        QCOMPARE(f.gridText(0, cols + 2), QStringLiteral("F%1").arg(cols + 2));
        QVERIFY(shown(f)[3] == std::vector<Cell>(size_t(cols + 2)));
        expectCountsOfARecount(f);
        changeSize(f, [](QSpinBox *, QSpinBox *c) { c->setValue(2); });
        QCOMPARE(f.model()->columnCount(), 2);
        QVERIFY(fieldNames(f) == std::vector<std::string>(names.begin(), names.begin() + 2));
        changeSize(
            f, [](QSpinBox *r, QSpinBox *) { r->setValue(1); }, false); // Cancel
        QCOMPARE(f.model()->rowCount(), rows + 2);

        // a table wider than the dialog's limit keeps its width
        f.model()->insertColumns(2, 16400 - 2);
        changeSize(f, [&](QSpinBox *, QSpinBox *c) { maxCols = c->maximum(); });
        QCOMPARE(maxCols, 16400);
        QCOMPARE(f.model()->columnCount(), 16400);
    }

    // Rename Table: OK takes the text, an empty one too; Cancel keeps the
    // name; neither marks the table modified.
    void renameTable()
    {
        TableFrame f(nullptr);
        LOAD_FIXTURE(f, "sbentley_test_qvd_null.qvd");
        const std::string name = f.document().TableName;
        // the dialog's title and label, the name it showed; then what is typed and pressed
        QStringList shown;
        QString typed;
        bool accept = false;
        const ModalDialogs dialogs([&](QDialog &d) {
            auto *box = qobject_cast<QInputDialog *>(&d);
            if (!box)
                return int(QDialog::Rejected);
            shown = {box->windowTitle(), box->labelText(), box->textValue()};
            box->setTextValue(typed);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        });
        const auto answer = [&](const QString &text, bool ok) {
            typed = text;
            accept = ok;
            shown.clear();
        };
        answer(QStringLiteral("Sales 2024"), true);
        trigger(f, "RenameTable1");
        QCOMPARE(shown, QStringList({QStringLiteral("Table Name"), QString(), QString::fromStdString(name)}));
        QCOMPARE(f.document().TableName, std::string("Sales 2024"));
        answer(QStringLiteral("ignored"), false);
        trigger(f, "RenameTable1");
        QCOMPARE(shown.value(2), QStringLiteral("Sales 2024"));
        QCOMPARE(f.document().TableName, std::string("Sales 2024"));
        answer(QString(), true);
        trigger(f, "RenameTable1");
        QCOMPARE(f.document().TableName, std::string());
        QVERIFY(!f.isModified());
    }

    // Help and Donate open the support forum and the donation page, Excel a
    // workbook file; none marks the table modified.
    void links()
    {
        QList<QUrl> pages;
        weblinks::setOpener([&](const QUrl &url) {
            pages << url;
            return true;
        });
        TableFrame f(nullptr);
        f.document().SetModified(false);
        trigger(f, "tbWeb");
        trigger(f, "tbDonate");
        // the workbook of "Excel" goes to the desktop the same way
        trigger(f, "tbExcelExport");
        weblinks::setOpener([](const QUrl &) { return false; });
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages.mid(0, 2), QList<QUrl>({weblinks::supportForum(), weblinks::donationPage()}));
        const QString workbook = pages[2].toLocalFile();
        QVERIFY2(workbook.startsWith(QDir::tempPath()) && workbook.endsWith(QStringLiteral(".xlsx")),
                 qPrintable(workbook));
        QVERIFY(QFile::remove(workbook));
        QVERIFY(!f.isModified());

        // a desktop without a browser: each is told, naming the page
        MessageBoxes boxes;
        trigger(f, "tbWeb");
        trigger(f, "tbDonate");
        QCOMPARE(boxes.errors(),
                 QStringList({QStringLiteral("No program to open \"https://www.tarvell.com/forum\" was found."),
                              QStringLiteral("No program to open \"https://www.tarvell.com/donate\" was found.")}));
    }

    void excelColumnNames()
    {
        const struct
        {
            int n;
            const char *name;
        } cases[] = {
            {0, ""}, {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"},
        };
        for (const auto &c : cases)
            QCOMPARE(excelColumnName(c.n), QLatin1String(c.name));
    }

    // "Excel": a workbook of the names and the shown texts, opened through
    // the opener; 27 fields reach column AA. A desktop without a program for
    // it is told, naming the workbook, which stays to be opened by hand; a
    // table no sheet can hold is told and leaves no file.
    void spreadsheetTransfer()
    {
        MessageBoxes messages;
        QTemporaryDir dir;
        WebPages web;
        auto transfer = std::make_shared<WorkbookFileTransfer>();
        transfer->setFolder(dir.path());
        TableFrame f(nullptr);
        f.setSpreadsheet(transfer);
        f.model()->insertColumns(4, 23);
        fill(f, {{"a", N, "c"}, {N, "two words"}});
        QVERIFY(setCell(f, 1, 27, QStringLiteral("last")));
        QVERIFY(f.model()->moveColumn(0, 1));
        const bool modified = f.isModified();
        trigger(f, "tbExcelExport");
        QCOMPARE(web.pages.size(), 1);
        QVERIFY(web.pages.first().isLocalFile());
        const QString path = web.pages.first().toLocalFile();
        QCOMPARE(path, transfer->lastFile());
        QVERIFY(path.startsWith(dir.path()));
        QVERIFY(path.endsWith(QStringLiteral(".xlsx")));
        const orvotest::XlsxSheet sheet = orvotest::readXlsxSheet(path.toStdString());
        QCOMPARE(QString::fromStdString(sheet.error), QString());
        QVERIFY(sheet.cells.size() >= 3 && sheet.cells.size() <= 10); // null rows at the end may be absent
        QCOMPARE(sheet.cells[0].size(), size_t(27));
        QCOMPARE(sheet.cells[0][0], std::string("F2"));
        QCOMPARE(sheet.cells[0][1], std::string("F1"));
        QCOMPARE(sheet.cells[0][26], std::string("F27"));
        QCOMPARE(sheet.cells[1][1], std::string("a"));
        QCOMPARE(sheet.cells[1][2], std::string("c"));
        QCOMPARE(sheet.cells[1][26], std::string("last"));
        QCOMPARE(sheet.cells[2][0], std::string("two words"));
        QCOMPARE(f.isModified(), modified);

        QVERIFY(messages.errors().isEmpty());

        web.opens = false;
        trigger(f, "tbExcelExport");
        QCOMPARE(web.pages.size(), 2);
        QCOMPARE(messages.errors().size(), 1);
        QVERIFY2(messages.errors()[0].contains(QLatin1Char('"') + QDir::toNativeSeparators(transfer->lastFile()) +
                                               QLatin1Char('"')),
                 qPrintable(messages.errors()[0]));
        QVERIFY(QFile::exists(transfer->lastFile()));
        QVERIFY(orvotest::readXlsxSheet(transfer->lastFile().toStdString()).error.empty());
        web.opens = true;
        f.model()->insertColumns(0, 16384 - 27 + 1); // wider than a sheet
        trigger(f, "tbExcelExport");
        QCOMPARE(web.pages.size(), 2);
        QCOMPARE(messages.errors().size(), 2);
        QVERIFY2(messages.errors()[1].contains(QStringLiteral("16,384 columns")), qPrintable(messages.errors()[1]));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    // A text the workbook cannot store (malformed UTF-8, a zero byte) is
    // told naming its row and field; nothing is sent and no file is left.
    void spreadsheetTransferRefusesTexts()
    {
        QTemporaryDir dir;
        WebPages web;
        auto transfer = std::make_shared<WorkbookFileTransfer>();
        transfer->setFolder(dir.path());
        TableFrame f(nullptr);
        f.setSpreadsheet(transfer);
        fill(f, {{"a", "b"}, {"c", "d"}});
        for (const std::string &text : {std::string("x\xFFy"), std::string("x\0y", 3)}) {
            MessageBoxes messages;
            f.document().Rows().SetCellValue(1, 1, text);
            trigger(f, "tbExcelExport");
            QCOMPARE(messages.errors().size(), 1);
            QVERIFY2(messages.errors()[0].contains(QStringLiteral("row 2 of field \"F2\" holds")),
                     qPrintable(messages.errors()[0]));
        }
        QVERIFY(web.pages.isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // Screenshots of the Change Size dialog, the popup menu and a frame
    // after a paste (only when ORVO_SCREENSHOTS names a folder).
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("ORVO_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("ORVO_SCREENSHOTS not set");
        TableFrame f(nullptr);
        f.resize(1000, 500);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        setClipboard(QStringLiteral("a\t12\t1.5\r\nb\t13\t2.5\r\nc\t\t3.5\t2020-01-31\t2020-01-31"));
        f.setSelection(cells(8, 2, 8, 2));
        trigger(f, "tbPaste");
        QTest::qWait(100);
        QVERIFY(f.grab().save(dir + QStringLiteral("/frame-pasted.png")));
        f.model()->insertRows(f.model()->rowCount(), 1234567);
        // the dialog must really show to be pictured, so it is answered once it does
        whenModal([dir](QWidget *w) {
            QTest::qWait(100);
            w->grab().save(dir + QStringLiteral("/changesize.png"));
            static_cast<QDialog *>(w)->reject();
        });
        f.action(QStringLiteral("Size1"))->trigger();
        f.popupMenu()->popup(f.mapToGlobal(QPoint(200, 200)));
        QTest::qWait(200);
        QVERIFY(f.popupMenu()->grab().save(dir + QStringLiteral("/popup.png")));
        f.popupMenu()->hide();
    }

    // While a file loads the commands do nothing: the table shown meanwhile
    // stays as it was and nothing is sent.
    void commandsWaitForALoad()
    {
        MessageBoxes messages;
        if (!QFile::exists(fixture("ae_Orders.qvd")))
            QSKIP("fixtures missing");
        TableFrame f(nullptr);
        QVERIFY(setCell(f, 1, 1, QStringLiteral("kept")));
        int sent = 0;
        f.setSpreadsheet(std::make_shared<SendCounter>(&sent));
        Rows during;
        QStringList ran;
        f.document().OnYield = [&] {
            if (!ran.isEmpty())
                return;
            setClipboard(QStringLiteral("x\ty"));
            f.setSelection(cells(1, 1, 2, 2));
            for (const char *name : {"tbPaste", "tbCut", "tbDeleteRow", "AddRow", "tbAddCol", "tbDeleteField",
                                     "tbExcelExport", "Size1", "RenameTable1"}) {
                f.action(QLatin1String(name))->trigger();
                ran << QLatin1String(name);
            }
            during = shown(f);
        };
        QVERIFY(f.loadData(fixture("ae_Orders.qvd")));
        QVERIFY(!ran.isEmpty());
        Rows before(9, std::vector<Cell>(4));
        before[0][0] = "kept";
        QVERIFY(during == before);
        QCOMPARE(sent, 0);
        QVERIFY(!f.isModified());
        QCOMPARE(f.gridText(1, 1), QStringLiteral("10248"));
    }

    // Every toolbar and popup command of a frame does nothing while the
    // frame loads: no cell, mark, name, width, status text, history step,
    // selection or clipboard text changes, no box or dialog shows, nothing is
    // sent or opened. Select All only selects. Open, Reload and Partial also
    // wait in another frame: they would start a second load.
    void everyCommandWaitsForALoad_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onlySelects");
        QTest::addColumn<bool>("waitsInEveryFrame");
        QTest::addColumn<bool>("editorOpen");
        // An open editor shows whether a command committed it; Undo and Redo
        // refuse anyway while one is open.
        const QStringList history = {QStringLiteral("tbUndo"), QStringLiteral("tbRedo"), QStringLiteral("Undo1"),
                                     QStringLiteral("Redo1")};
        for (const QString &name : commandsOfAFrame()) {
            const bool everyFrame = loadingCommands().contains(name);
            QTest::newRow(qPrintable(name)) << name << (name == QLatin1String("SelectAll1")) << everyFrame
                                            << (!everyFrame && !history.contains(name));
        }
    }
    void everyCommandWaitsForALoad()
    {
        QFETCH(QString, name);
        QFETCH(bool, onlySelects);
        QFETCH(bool, waitsInEveryFrame);
        QFETCH(bool, editorOpen);
        if (!QFile::exists(fixture("qvd4js_small_Products.qvd")))
            QSKIP("fixtures missing");
        TableFrame f(nullptr), other(nullptr);
        // a new command of the frame gets its row
        QStringList actions;
        for (const QAction *a : f.findChildren<QAction *>()) {
            if (!a->objectName().isEmpty() && f.action(a->objectName()) == a)
                actions << a->objectName();
        }
        actions.sort();
        QStringList rows = commandsOfAFrame();
        rows.sort();
        QCOMPARE(actions, rows);
        // the boxes and dialogs the commands asked for, cancelled
        QStringList asked;
        MessageBoxes messages;
        FileDialogs files([&asked](filedialog::Request &) {
            asked << QStringLiteral("file dialog");
            return QString();
        });
        // a modal window shown outside those roads fails the test instead of
        // waiting for a user
        QStringList shown;
        QTimer closer;
        closer.setInterval(0);
        connect(&closer, &QTimer::timeout, &closer, [&shown] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                shown << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->windowTitle();
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
                else
                    w->close();
            }
        });
        int sent = 0;
        f.setSpreadsheet(std::make_shared<SendCounter>(&sent));
        WebPages web;

        // a table with edits, a step to undo and one to redo, and two marked
        // cells, the first current (a search for them)
        fill(f, {{"kept"}, {N, "kept"}, {N, N, "undone"}});
        f.undo();
        {
            int searches = 0;
            const ModalDialogs search([&searches](QDialog &d) {
                if (auto *dlg = qobject_cast<SearchDialog *>(&d)) {
                    ++searches;
                    dlg->setSearchText(QStringLiteral("kept"));
                    dlg->accept();
                }
                return d.result();
            });
            f.search();
            QCOMPARE(searches, 1);
        }
        QCOMPARE(f.foundY(), 1);
        QVERIFY(f.document().Rows().GetCellValueMarked(0, 0) && f.document().Rows().GetCellValueMarked(1, 1));
        QVERIFY(f.history()->canUndo() && f.history()->canRedo());
        other.setFileName(fixture("ae_GeoData.qvd"));
        QVERIFY(setCell(other, 1, 1, QStringLiteral("typed")));

        TableFrame &target = waitsInEveryFrame ? other : f;
        if (editorOpen) {
            // the load leaves a cell editor open
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            f.grid()->edit(f.model()->index(1, 0));
            auto *editor = f.grid()->viewport()->findChild<QLineEdit *>();
            QVERIFY(editor);
            editor->setText(QStringLiteral("typed"));
        }
        const ModalDialogs dialogs([&asked](QDialog &d) {
            asked << QString::fromLatin1(d.metaObject()->className()) + QLatin1Char(' ') + d.windowTitle();
            return int(QDialog::Rejected);
        });
        QStringList before, after;
        QRect everyCell;
        bool ran = false;
        f.document().OnYield = [&] {
            if (ran)
                return;
            ran = true;
            setClipboard(QStringLiteral("x\ty"));
            target.setSelection(cells(1, 1, 2, 2));
            before = frameState(target);
            everyCell = cells(1, 1, target.model()->rowCount(), target.model()->columnCount());
            QAction *a = target.action(name);
            QVERIFY(a && a->isEnabled());
            closer.start();
            a->trigger();
            closer.stop();
            after = frameState(target);
        };
        QVERIFY(f.loadData(fixture("qvd4js_small_Products.qvd")));
        QVERIFY(ran);
        QVERIFY(before.contains(QStringLiteral("editing: %1").arg(editorOpen)));
        if (onlySelects) {
            const auto selected = [](const QRect &s) {
                return QStringLiteral("selection: %1 %2 %3 %4")
                    .arg(s.top())
                    .arg(s.left())
                    .arg(s.bottom())
                    .arg(s.right());
            };
            QCOMPARE(before.removeAll(selected(cells(1, 1, 2, 2))), 1);
            QCOMPARE(after.removeAll(selected(everyCell)), 1);
        }
        QCOMPARE(after, before);
        QCOMPARE(messages.texts() + messages.errors(), QStringList());
        QCOMPARE(asked, QStringList());
        QCOMPARE(shown, QStringList());
        QCOMPARE(sent, 0);
        QCOMPARE(web.pages, QList<QUrl>());
    }

    // The workbooks handed to the spreadsheet program, opened or not, are
    // removed when the program ends (run last: the application quits).
    void spreadsheetWorkbooksRemovedAtExit()
    {
        MessageBoxes messages;
        QTemporaryDir dir;
        WebPages web;
        WorkbookFileTransfer transfer;
        transfer.setFolder(dir.path());
        TableFrame f(nullptr);
        fill(f, {{"a", "b"}});
        QVERIFY(transfer.send(&f, f.document()));
        const QString opened = transfer.lastFile();
        web.opens = false;
        QVERIFY(!transfer.send(&f, f.document()));
        const QString notOpened = transfer.lastFile();
        QVERIFY(opened != notOpened);
        QVERIFY(QFile::exists(opened) && QFile::exists(notOpened));
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
        QVERIFY(!QFile::exists(opened));
        QVERIFY(!QFile::exists(notOpened));
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

QTEST_MAIN(TestTableFrameEdit)
#include "test_tableframe_edit.moc"
