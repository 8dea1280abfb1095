// The table frame's clipboard and row commands on a large table, through the
// window (offscreen), the grid and its model included.
//
//   bench_frameedit [DIR]      (default /tmp; the file is made when missing)
//
// On a table of 10,000,000 rows x 10 fields:
// 1. Copy of 1,000,000 rows x 10 columns;
// 2. Paste of 100,000 rows x 10 columns into the middle, and at the last row
//    (99,999 rows appended);
// 3. Delete Row(s) of 1,000,000 selected rows, then Add Row in the middle.
#include "tableframe/tableframe.h"
#include "tableframe/tablemodel.h"

#include "qlikfiles/qvdgen.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>

#include <chrono>
#include <cstdio>
#include <filesystem>

using namespace orvo;

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

QRect cells(int top, int left, int bottom, int right)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

double run(TableFrame &f, const char *command)
{
    const auto t = Clock::now();
    f.action(QLatin1String(command))->trigger();
    QCoreApplication::processEvents();   // the repaint it asked for
    return since(t);
}

}   // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::string path = dir + "/frameedit_10m_x10.qvd";
    if (!std::filesystem::exists(path)) {
        std::printf("generating %s ...\n", path.c_str());
        QvdGenSpec spec;
        spec.Rows = 10000000;
        spec.Fields = 10;
        spec.Types = {1, 2, 4, 5, 6};
        spec.Distinct = {10, 1000, 100000, 1000000};
        spec.NullFraction = 0.01;
        QvdFile q;
        q.SetFileName(path);
        q.WriteFile(spec.Rows, QvdGenerate(q, spec));
    }

    TableFrame f(nullptr);
    f.resize(1200, 700);
    f.show();
    auto t = Clock::now();
    if (!f.loadData(QString::fromStdString(path)))
        return 1;
    std::printf("load of %d rows x %d fields: %.2f s\n", f.model()->rowCount(), f.model()->columnCount(), since(t));
    QClipboard *clip = QGuiApplication::clipboard();

    f.setSelection(cells(1, 1, 1000000, 10));
    double s = run(f, "tbCopy");
    std::printf("Copy of 1,000,000 x 10 cells: %.3f s (%lld characters)\n", s, (long long)clip->text().size());

    // a block of the table's own values, so that every field takes them
    f.setSelection(cells(2000001, 1, 2100000, 10));
    f.action(QStringLiteral("tbCopy"))->trigger();
    f.setSelection(cells(5000001, 1, 5000001, 1));
    s = run(f, "tbPaste");
    std::printf("Paste of 100,000 x 10 cells into the middle: %.3f s\n", s);
    const int rows = f.model()->rowCount();
    f.setSelection(cells(rows, 1, rows, 1));
    s = run(f, "tbPaste");
    std::printf("Paste of 100,000 x 10 cells at the last row (99,999 rows appended): %.3f s (%d rows now)\n", s,
                f.model()->rowCount());

    f.setSelection(cells(3000001, 1, 4000000, 10));
    s = run(f, "tbDeleteRow");
    std::printf("Delete Row(s) of 1,000,000 selected rows: %.3f s (%d rows left)\n", s, f.model()->rowCount());

    f.setSelection(cells(4000001, 1, 4000001, 1));
    s = run(f, "AddRow");
    std::printf("Add Row in the middle: %.3f s\n", s);

    t = Clock::now();
    f.document().Rows().CountValues();
    std::printf("a full recount of the edited table (for comparison): %.3f s\n", since(t));
    return 0;
}
