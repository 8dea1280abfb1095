/*
 * Runs each modal dialog through an installable runner, falling back to QDialog::exec when none is
 * set.
 */
#include "common/modaldialog.h"

#include <QDialog>

namespace modaldialog {

namespace {

Runner &runner()
{
    static Runner current;
    return current;
}

} // namespace

int run(QDialog &dialog)
{
    if (runner())
        return runner()(dialog);
    return dialog.exec();
}

void setRunner(Runner newRunner)
{
    runner() = std::move(newRunner);
}

} // namespace modaldialog
