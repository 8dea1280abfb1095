// A data set filled record by record while a grid shows it, the way the
// import wizard fills one (controls disabled, pending events processed after
// every record), then sorted and filtered, and a tenth of its rows deleted
// as a grid selection.
// bench_dataset [RECORDS]; run with QT_QPA_PLATFORM=offscreen on a machine
// without a display.
#include "recordgrid/dataset.h"
#include "recordgrid/recordgrid.h"
#include "common/usermessage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <cstdio>
#include <cstdlib>

namespace {

std::unique_ptr<DataSet> makeSet()
{
    auto ds = std::make_unique<DataSet>();
    ds->addField({QStringLiteral("Id"), FieldType::Integer});
    ds->addField({QStringLiteral("Name"), FieldType::String, 40});
    ds->addField({QStringLiteral("Amount"), FieldType::Float});
    ds->open();
    return ds;
}

void fill(DataSet &ds, int records, bool insert)
{
    ControlsDisabler still(ds);
    for (int i = 0; i < records; ++i) {
        if (insert)
            ds.insert();
        else
            ds.append();
        ds.setValue(0, QString::number(i));
        ds.setValue(1, QStringLiteral("name %1").arg(i % 977));
        ds.setValue(2, QStringLiteral("%1.25").arg(i % 1000));
        ds.post();
        QCoreApplication::processEvents();
    }
}

}   // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 50000;
    // the grid's questions are answered OK
    usermessage::setAsker([](QWidget *, usermessage::Kind, const QString &, QMessageBox::StandardButtons,
                             QMessageBox::StandardButton) { return QMessageBox::Ok; });
    for (const bool insert : {false, true}) {
        auto ds = makeSet();
        RecordGrid grid;
        grid.resize(800, 600);
        grid.setDataSet(ds.get());
        grid.show();
        QElapsedTimer t;
        t.start();
        fill(*ds, records, insert);
        const qint64 filled = t.restart();
        ds->sort(1, Qt::AscendingOrder);
        const qint64 sorted = t.restart();
        ds->setFilter([](const QList<QVariant> &v) { return v.at(0).toInt() % 3 == 0; });
        const qint64 filtered = t.restart();
        QCoreApplication::processEvents();
        // Every tenth row ticked in the grid, then deleted at one go.
        ds->setFilter({});
        for (int r = 0; r < ds->recordCount(); r += 10)
            grid.selectRow(r, true);
        t.restart();
        grid.deleteSelection();
        const qint64 deleted = t.restart();
        std::printf("%d records by %s: fill %lld ms, sort %lld ms, filter %lld ms, delete a tenth %lld ms\n", records,
                    insert ? "insert" : "append", filled, sorted, filtered, deleted);
        std::fflush(stdout);
    }
    return 0;
}
