#include "recordgrid/gridcommands.h"

namespace {

GridCommands &ourTools()
{
    static GridCommands tools;
    return tools;
}

} // namespace

const GridCommands &gridCommands()
{
    return ourTools();
}

void setGridCommands(const GridCommands &tools)
{
    ourTools() = tools;
    emit GridCommandsNotifier::instance()->changed();
}

GridCommandsNotifier *GridCommandsNotifier::instance()
{
    static GridCommandsNotifier notifier;
    return &notifier;
}
