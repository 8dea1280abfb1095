#include "settings/settings.h"

namespace settings {

Setting<QString> mainwindow::recentFile(int index)
{
    return {QStringLiteral("P\\f") + QString::number(index), QString()};
}

QString gridLayoutKey(const QString &rootKey, int tag)
{
    return rootKey + QLatin1String("\\G_") + QString::number(tag);
}

} // namespace settings
