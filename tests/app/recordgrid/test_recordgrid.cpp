#include "recordgrid/recordgrid.h"
#include "recordgrid/recordgrid_finddialog.h"
#include "recordgrid/recordgrid_parts.h"
#include "gridfixture.h"
#include "questionfixture.h"
#include "storefixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

enum { Id, Name, City };

// A shown grid over a data set.
struct Shown
{
    explicit Shown(std::unique_ptr<DataSet> data)
        : ds(std::move(data))
    {
        window.resize(600, 400);
        grid = new RecordGrid(&window);
        grid->resize(600, 400);
        grid->setDataSet(ds.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    RecordGridTitles *titles() const { return static_cast<RecordGridTitles *>(grid->view()->horizontalHeader()); }
    QPoint titlePoint(int col) const
    {
        return QPoint(titles()->sectionViewportPosition(col) + titles()->sectionSize(col) / 2,
                      titles()->titleHeight() / 2);
    }
    void clickTitle(int col) const { QTest::mouseClick(titles()->viewport(), Qt::LeftButton, {}, titlePoint(col)); }
    QComboBox *openFilter(int col) const
    {
        QTest::mouseClick(titles()->viewport(), Qt::LeftButton, {}, titles()->filterRect(col).center());
        return qobject_cast<QComboBox *>(grid->filterEditor());
    }

    std::unique_ptr<DataSet> ds;
    QWidget window;
    RecordGrid *grid;
};

const QStringList kNames = words({"bob", "Ann", "carl", "anna", "Bea"});
const QStringList kCities = words({"Riga", "Oslo", "Riga", "Bern", "Oslo"});

} // namespace

class TestRecordGrid : public StoreTest
{
    Q_OBJECT
private slots:
    void initTestCase() { RecordGrid::setDefaultEmptyDataText(QStringLiteral("<No Records>")); }

    // A title click marks the column ascending, the next one descending,
    // and sorts the data set that way; another column takes the marker.
    void titleClicksSortAndMark()
    {
        Shown s(makePeople(kNames));
        QSignalSpy clicked(s.grid, &RecordGrid::titleClicked);
        s.ds->setRecNo(2); // carl
        s.clickTitle(Name);
        QCOMPARE(s.ds->text(Name), QStringLiteral("carl")); // a title click moves no record
        QCOMPARE(s.grid->selectionType(), RecordGrid::SelectionType::None);
        QCOMPARE(s.grid->sortMarker(Name), RecordGrid::SortMarker::Up);
        QCOMPARE(column(*s.ds, Name), words({"Ann", "Bea", "anna", "bob", "carl"})); // case-sensitive
        s.clickTitle(Name);
        QCOMPARE(s.grid->sortMarker(Name), RecordGrid::SortMarker::Down);
        QCOMPARE(column(*s.ds, Name), words({"carl", "bob", "anna", "Bea", "Ann"}));
        s.clickTitle(Id);
        QCOMPARE(s.grid->sortMarker(Name), RecordGrid::SortMarker::None);
        QCOMPARE(s.grid->sortMarker(Id), RecordGrid::SortMarker::Up);
        QCOMPARE(column(*s.ds, Id), words({"1", "2", "3", "4", "5"}));
        QCOMPARE(clicked.count(), 3);
    }

    // The filter row: a value chosen from the list applies as the list
    // closes (program-wide option) and matches whole texts; typed text
    // applies with Enter and matches parts; Esc changes nothing; "(All)" clears.
    void titleFilters()
    {
        Shown s(makePeople(kNames, kCities));
        RecordGrid::setFiltersApplyOnClose(true);
        QComboBox *box = s.openFilter(City);
        QVERIFY(box);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, words({"(All)", "Bern", "Oslo", "Riga"}));
        emit box->activated(2);
        QCOMPARE(column(*s.ds, Name), words({"Ann", "Bea"}));
        QCOMPARE(s.grid->columnFilter(City).text, QStringLiteral("Oslo"));
        QTRY_VERIFY(!s.grid->filterEditor());

        box = s.openFilter(Name);
        QTest::keyClicks(box->lineEdit(), QStringLiteral("NN"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(column(*s.ds, Name), words({"Ann"})); // both filters hold

        box = s.openFilter(Name);
        QTest::keyClicks(box->lineEdit(), QStringLiteral("zzz"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
        QCOMPARE(s.grid->columnFilter(Name).text, QStringLiteral("NN"));

        box = s.openFilter(City);
        emit box->activated(0);
        QCOMPARE(column(*s.ds, Name), words({"Ann", "anna"}));

        // Without the option the chosen value waits for Enter.
        RecordGrid::setFiltersApplyOnClose(false);
        box = s.openFilter(City);
        box->setCurrentIndex(1);
        emit box->activated(1);
        QCOMPARE(s.ds->recordCount(), 2);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(column(*s.ds, Name), words({"anna"}));
        RecordGrid::setFiltersApplyOnClose(true);
    }

    // The search panel filters while typing, over the visible columns, and
    // takes its filter along when it is switched off.
    void searchPanelFiltersWhileTyping()
    {
        Shown s(makePeople(kNames, kCities));
        s.grid->setSearchPanelEnabled(true);
        QVERIFY(s.grid->searchPanel()->isVisible());
        QTest::keyClicks(s.grid->searchEdit(), QStringLiteral("OS"));
        QCOMPARE(column(*s.ds, Name), words({"Ann", "Bea"}));
        s.grid->setColumnVisible(City, false);
        s.grid->searchEdit()->setText(QStringLiteral("o"));
        QCOMPARE(column(*s.ds, Name), words({"bob"}));
        s.grid->setSearchPanelEnabled(false);
        QVERIFY(!s.grid->searchPanel()->isVisible());
        QCOMPARE(s.ds->recordCount(), 5);
    }

    // Typing in the grid goes to the first row of the column starting with
    // the typed text, and the data set follows; the data set moves the grid.
    void incrementalSearchAndCurrentRecord()
    {
        Shown s(makePeople(kNames));
        QTableView *view = s.grid->view();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, Name));
        QTest::keyClicks(view, QStringLiteral("ca"));
        QCOMPARE(s.ds->recNo(), 2);
        s.ds->setRecNo(4);
        QCOMPARE(view->currentIndex().row(), 4);
        QCOMPARE(view->currentIndex().column(), int(Name));
        view->setCurrentIndex(view->model()->index(1, Id));
        QCOMPARE(s.ds->recNo(), 1);
    }

    // With the data set's controls disabled the grid neither paints, nor
    // follows, nor lays its rows out (with events processed after every
    // record, as the import wizard does, that would measure all rows each
    // time); afterwards it shows all rows and the current record.
    void disabledControlsFreezeTheGrid()
    {
        Shown s(makePeople(kNames));
        QTableView *view = s.grid->view();
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        {
            ControlsDisabler still(*s.ds);
            QVERIFY(!view->updatesEnabled());
            for (int i = 0; i < 100; ++i) {
                s.ds->append();
                s.ds->setValue(Name, QStringLiteral("new"));
                s.ds->post();
                QCoreApplication::processEvents();
            }
            QCOMPARE(view->currentIndex().row(), 0);
            QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        }
        QVERIFY(view->updatesEnabled());
        QCOMPARE(view->currentIndex().row(), 104);
        QVERIFY(view->verticalScrollBar()->maximum() > 0);
    }

    // A grid given another data set, or whose data set goes, while the
    // controls are disabled paints again; one given a frozen set stays still.
    void freezeFollowsTheDataSetShown()
    {
        Shown s(makePeople(kNames));
        QTableView *view = s.grid->view();
        auto other = makePeople(kNames);
        {
            ControlsDisabler still(*s.ds);
            s.grid->setDataSet(other.get());
            QVERIFY(view->updatesEnabled());
        }
        {
            ControlsDisabler still(*other);
            s.grid->setDataSet(s.ds.get());
            QVERIFY(view->updatesEnabled());
            s.grid->setDataSet(other.get());
            QVERIFY(!view->updatesEnabled());
            other.reset();
        }
        QVERIFY(view->updatesEnabled());
        QVERIFY(!s.grid->dataSet());
    }

    void selectionTypes()
    {
        Shown s(makePeople(kNames));
        QTableView *view = s.grid->view();
        view->setCurrentIndex(view->model()->index(1, Id));
        QCOMPARE(s.grid->selectionType(), RecordGrid::SelectionType::None);
        view->selectionModel()->select(QItemSelection(view->model()->index(0, 0), view->model()->index(1, 1)),
                                       QItemSelectionModel::ClearAndSelect);
        QCOMPARE(s.grid->selectionType(), RecordGrid::SelectionType::Rect);
        view->clearSelection();
        view->selectColumn(City);
        QCOMPARE(s.grid->selectionType(), RecordGrid::SelectionType::Columns);
        view->clearSelection();
        // The indicator's check box selects a whole row.
        auto *indicator = static_cast<RecordGridIndicator *>(view->verticalHeader());
        const int y = indicator->sectionViewportPosition(3) + indicator->sectionSize(3) / 2;
        QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {}, QPoint(12 + RecordGridIndicator::BoxSize / 2, y));
        QCOMPARE(s.grid->selectedRows(), QList<int>{3});
        QCOMPARE(s.grid->selectionType(), RecordGrid::SelectionType::Rows);
        view->selectAll();
        QCOMPARE(s.grid->selectionType(), RecordGrid::SelectionType::All);
    }

    // Deleting the selection asks first; the selected records go, others stay.
    void deleteSelectionAsks()
    {
        Shown s(makePeople(kNames));
        MessageBoxes questions;
        s.grid->selectRow(1, true);
        s.grid->selectRow(3, true);
        s.grid->deleteSelection();
        QCOMPARE(s.ds->recordCount(), 5);
        questions.yes = true;
        // At one go: the current record does not walk through the selected
        // rows (each step cost the grid a pass over its selection and rows).
        QSignalSpy moves(s.ds.get(), &DataSet::currentChanged);
        s.grid->deleteSelection();
        QCOMPARE(questions.texts(), words({"Delete all selected records?", "Delete all selected records?"}));
        QVERIFY(questions.allAskedWith(QMessageBox::Ok | QMessageBox::Cancel));
        QVERIFY(questions.errors().isEmpty());
        QCOMPARE(column(*s.ds, Name), words({"bob", "carl", "Bea"}));
        QCOMPARE(moves.size(), 1);
        QCOMPARE(s.ds->text(Name), QStringLiteral("Bea"));
        QVERIFY(s.grid->selectedRows().isEmpty());
    }

    // Copy: the selected block, columns in screen order, TAB and CR LF.
    void copyTakesTheBlockInScreenOrder()
    {
        Shown s(makePeople(kNames, kCities));
        s.grid->moveColumn(City, 0);
        QTableView *view = s.grid->view();
        view->selectionModel()->select(QItemSelection(view->model()->index(1, Id), view->model()->index(2, City)),
                                       QItemSelectionModel::ClearAndSelect);
        s.grid->setColumnVisible(Name, false);
        s.grid->copySelection();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Oslo\t2\r\nRiga\t3"));
    }

    // Grouped rows come under a caption per value; the columns keep their
    // order, widths and visibility across grouping; new records regroup.
    void grouping()
    {
        Shown s(makePeople(kNames, kCities));
        s.grid->setColumnWidth(Name, 123);
        s.grid->setColumnVisible(Id, false);
        s.grid->moveColumn(City, 0);
        s.grid->setGroupColumns({City});
        QAbstractItemModel *model = s.grid->view()->model();
        QCOMPARE(model->rowCount(), 8);
        auto *groups = qobject_cast<GroupModel *>(model);
        QVERIFY(groups);
        QCOMPARE(groups->caption(0), QStringLiteral("City: Bern (1)"));
        QCOMPARE(groups->caption(2), QStringLiteral("City: Oslo (2)"));
        QCOMPARE(s.grid->dataRow(3), 1); // Ann
        QCOMPARE(s.grid->viewRow(4), 4); // Bea
        QVERIFY(s.grid->isGroupRow(5));
        QCOMPARE(s.grid->columnWidth(Name), 123);
        QVERIFY(!s.grid->isColumnVisible(Id));
        QCOMPARE(s.grid->columnOrder().first(), int(City));

        s.ds->setRecNo(2); // carl
        QCOMPARE(s.grid->view()->currentIndex().row(), s.grid->viewRow(2));
        s.ds->append();
        s.ds->setValue(City, QStringLiteral("Bern"));
        s.ds->post();
        QCOMPARE(groups->caption(0), QStringLiteral("City: Bern (2)"));
        QCOMPARE(s.grid->columnWidth(Name), 123);

        s.grid->setGroupColumns({});
        QCOMPARE(s.grid->view()->model(), static_cast<QAbstractItemModel *>(s.ds.get()));
        QCOMPARE(s.grid->columnWidth(Name), 123);
    }

    // A data set that goes before its grid leaves the grid empty, not dangling.
    void dataSetGoesFirst()
    {
        Shown s(makePeople(kNames, kCities));
        s.grid->setGroupColumns({City});
        s.ds.reset();
        QVERIFY(!s.grid->dataSet());
        QVERIFY(s.grid->groupColumns().isEmpty());
        QCOMPARE(s.grid->columnCount(), 0);
        s.grid->view()->viewport()->grab();
        s.grid->setSearchPanelEnabled(true);
        s.grid->searchEdit()->setText(QStringLiteral("x"));
    }

    // A title dropped on the grouping panel groups by its column.
    void dropOnGroupingPanel()
    {
        Shown s(makePeople(kNames, kCities));
        s.grid->setGroupingPanelVisible(true);
        QMimeData mime;
        mime.setData(RecordGridGroupPanel::mimeType(), QByteArray::number(int(City)));
        auto *panel = qobject_cast<RecordGridGroupPanel *>(s.grid->groupingPanel());
        QVERIFY(panel->acceptDrops());
        QVERIFY(panel->dropColumn(&mime));
        const QMimeData other;
        QVERIFY(!panel->dropColumn(&other));
        QCOMPARE(s.grid->groupColumns(), QList<int>{City});
    }

    // "<No Records>" is drawn when there are no rows (a grid's own text wins).
    void emptyDataText()
    {
        Shown s(makePeople({}));
        QCOMPARE(s.grid->emptyDataText(), QStringLiteral("<No Records>"));
        const QImage withText = s.grid->view()->viewport()->grab().toImage();
        s.grid->setEmptyDataText(QStringLiteral(" "));
        const QImage without = s.grid->view()->viewport()->grab().toImage();
        QVERIFY(withText != without);
        QCOMPARE(s.grid->emptyDataText(), QStringLiteral(" "));
    }

    // Optimal widths measure every row, not only those in sight.
    void optimalWidthsMeasureEveryRow()
    {
        QStringList names;
        for (int i = 0; i < 1200; ++i) // beyond what a fit measures by default
            names << QStringLiteral("x");
        names << QStringLiteral("a very long name at the very end");
        Shown s(makePeople(names));
        s.grid->optimizeColumnWidths();
        QVERIFY(s.grid->columnWidth(Name) > s.grid->view()->fontMetrics().horizontalAdvance(names.last()));
    }

    void findNext()
    {
        Shown s(makePeople(kNames, kCities));
        QTableView *view = s.grid->view();
        view->setCurrentIndex(view->model()->index(0, Id));
        QVERIFY(s.grid->findNext(QStringLiteral("riga"), -1, Qt::CaseInsensitive));
        QCOMPARE(view->currentIndex(), view->model()->index(0, City));
        QVERIFY(s.grid->findNext(QStringLiteral("riga"), -1, Qt::CaseInsensitive));
        QCOMPARE(view->currentIndex(), view->model()->index(2, City));
        QCOMPARE(s.ds->recNo(), 2);
        QVERIFY(!s.grid->findNext(QStringLiteral("riga"), -1, Qt::CaseInsensitive));
        view->setCurrentIndex(view->model()->index(0, Id));
        QVERIFY(!s.grid->findNext(QStringLiteral("riga"), -1, Qt::CaseSensitive));
        QVERIFY(s.grid->findNext(QStringLiteral("a"), Name, Qt::CaseSensitive));
        QCOMPARE(view->currentIndex(), view->model()->index(2, Name)); // carl, not "Ann" (other case)
    }

    // The find dialog is modal only when the grid's window is shown modally.
    void findDialogModality()
    {
        Shown s(makePeople(kNames));
        QVERIFY(!s.grid->findDialogIsModal());
        s.grid->showFindDialog();
        QVERIFY(s.grid->findDialog()->isVisible());
        QVERIFY(!s.grid->findDialog()->isModal());
        s.grid->findDialog()->textEdit()->setText(QStringLiteral("Bea"));
        QVERIFY(s.grid->findDialog()->findNext());
        QCOMPARE(s.ds->recNo(), 4);
        s.grid->findDialog()->close();

        QDialog modal;
        auto *grid = new RecordGrid(&modal);
        grid->setDataSet(s.ds.get());
        bool wasModal = false;
        QTimer::singleShot(0, &modal, [&] { grid->showFindDialog(); });
        QTimer::singleShot(50, &modal, [&] {
            wasModal = grid->findDialogIsModal() && QApplication::activeModalWidget() == grid->findDialog();
            if (grid->findDialog())
                grid->findDialog()->reject();
            modal.reject();
        });
        modal.exec();
        QVERIFY(wasModal);
    }

    // A layout written and read back; damaged or unknown values are skipped.
    void layoutRoundTrip()
    {
        Shown a(makePeople(kNames));
        a.grid->moveColumn(City, 0);
        a.grid->setColumnWidth(Name, 140);
        a.grid->setColumnVisible(Id, false);
        a.grid->setSortMarker(Name, RecordGrid::SortMarker::Down);
        RegistryStandInStore store(RegistryStandInStore::Hive::CurrentUser);
        a.grid->saveLayout(store, QStringLiteral("G_1"));
        const QStringList city = store.readString(QStringLiteral("G_1\\City"), QString()).split(QLatin1Char(','));
        QCOMPARE(city.size(), 4);
        QCOMPARE(city.at(0), QStringLiteral("0")); // first on screen, no marker, visible
        QCOMPARE(city.at(2), QStringLiteral("0"));
        QCOMPARE(city.at(3), QStringLiteral("1"));
        store.writeString(QStringLiteral("G_1\\Gone"), QStringLiteral("0,50,0,1"));

        Shown b(makePeople(kNames));
        b.grid->restoreLayout(store, QStringLiteral("G_1"), RecordGrid::ColWidths);
        QCOMPARE(b.grid->columnWidth(Name), 140);
        QCOMPARE(b.grid->columnOrder(), (QList<int>{Id, Name, City}));
        b.grid->restoreLayout(store, QStringLiteral("G_1"),
                              RecordGrid::ColIndex | RecordGrid::SortMarkers | RecordGrid::ColVisible);
        QCOMPARE(b.grid->columnOrder(), (QList<int>{City, Id, Name}));
        QVERIFY(!b.grid->isColumnVisible(Id));
        QCOMPARE(b.grid->sortMarker(Name), RecordGrid::SortMarker::Down);

        store.writeString(QStringLiteral("G_1\\Name"), QStringLiteral("1,x,0"));
        Shown c(makePeople(kNames));
        const int before = c.grid->columnWidth(Name);
        c.grid->restoreLayout(store, QStringLiteral("G_1"), RecordGrid::ColWidths);
        QCOMPARE(c.grid->columnWidth(Name), before);
    }
};

QTEST_MAIN(TestRecordGrid)
#include "test_recordgrid.moc"
