/*
 * Builds the settings whose path depends on an argument by appending a fixed value name to it, so
 * recentFile(3) is P\f3 with an empty default.
 */
#include "settings/settings.h"

namespace settings {

Setting<QString> mainwindow::recentFile(int index)
{
    return {QStringLiteral("P\\f") + QString::number(index), QString()};
}

Setting<QStringList> gridframe::buttonOrder(const QString &prefix)
{
    return {prefix + QLatin1String("\\tb_ButtonOrder"), {}};
}

Setting<QStringList> gridframe::removedButtons(const QString &prefix)
{
    return {prefix + QLatin1String("\\tb_RemovedButtons"), {}};
}

Setting<bool> gridframe::largeIcons(const QString &prefix)
{
    return {prefix + QLatin1String("\\tb_LargeIcons"), false};
}

// gridLayoutKey("Root", 5) gives Root\G_5.
QString gridLayoutKey(const QString &rootKey, int tag)
{
    return rootKey + QLatin1String("\\G_") + QString::number(tag);
}

} // namespace settings
