/*
 * Keeps one program-wide set of grid commands in a function-local static; installing replaces the
 * whole set, then signals the single notifier.
 */
#include "recordgrid/gridcommands.h"

namespace {

GridCommands &installedCommands()
{
    static GridCommands commands;
    return commands;
}

} // namespace

const GridCommands &gridCommands()
{
    return installedCommands();
}

void setGridCommands(const GridCommands &commands)
{
    installedCommands() = commands;
    // Emitted after the assignment, so receivers reading gridCommands() already see the new
    // routines.
    emit GridCommandsNotifier::instance()->changed();
}

GridCommandsNotifier *GridCommandsNotifier::instance()
{
    static GridCommandsNotifier notifier;
    return &notifier;
}
