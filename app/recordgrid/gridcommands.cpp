#include "recordgrid/gridcommands.h"

namespace {

GridTools &ourTools()
{
    static GridTools tools;
    return tools;
}

} // namespace

const GridTools &gridTools()
{
    return ourTools();
}

void setGridTools(const GridTools &tools)
{
    ourTools() = tools;
    emit GridToolsNotifier::instance()->changed();
}

GridToolsNotifier *GridToolsNotifier::instance()
{
    static GridToolsNotifier notifier;
    return &notifier;
}
