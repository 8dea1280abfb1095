#include "recordgrid/gridcommands.h"

namespace {

GridCommands &ourTools()
{
    static GridCommands tools;
    return tools;
}

} // namespace

const GridCommands &gridTools()
{
    return ourTools();
}

void setGridTools(const GridCommands &tools)
{
    ourTools() = tools;
    emit GridToolsNotifier::instance()->changed();
}

GridToolsNotifier *GridToolsNotifier::instance()
{
    static GridToolsNotifier notifier;
    return &notifier;
}
