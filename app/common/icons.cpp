/*
 * Picks a command's icon: the theme icon, else a style standard pixmap, else a drawn 24×24 rounded
 * square with the caption's first letter.
 */
#include "common/icons.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

void themeIconsFallback()
{
    // The static lambda runs only on the first call and sets a fallback only when none or
    // "hicolor" is set.
    static const bool once = [] {
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(once);
}

QIcon letterIcon(const QString &caption)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x3A, 0x7B, 0xD5));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 4, 4);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    // A blank caption draws no letter, leaving only the square.
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, caption.trimmed().left(1));
    return QIcon(pm);
}

QIcon commandIcon(const QString &themeName, const QString &caption, QStyle::StandardPixmap standard)
{
    themeIconsFallback();
    QIcon icon = QIcon::fromTheme(themeName);
    if (icon.isNull() && standard != QStyle::SP_CustomBase)
        icon = QApplication::style()->standardIcon(standard);
    return icon.isNull() ? letterIcon(caption) : icon;
}
