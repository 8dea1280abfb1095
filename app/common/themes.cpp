/*
 * Maps the theme list and the stored theme numbers to styles, each style to a set of colours, and
 * a set of colours to an application palette plus one style sheet. ThemeStyler::setStyle applies
 * both to the whole application and then emits changed(); withFadedDisabledState builds the grey
 * disabled pixmaps that icons need under these looks.
 */
#include "common/themes.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPalette>
#include <QStyle>

const QList<ThemeItem> &themeItems()
{
    // Two names end in a blank, as users have always seen them.
    static const QList<ThemeItem> items{
        {QStringLiteral("Office 2003 Blue"), TmsStyle::Office2003Blue},
        {QStringLiteral("Office 2003 Silver"), TmsStyle::Office2003Silver},
        {QStringLiteral("Office 2003 Olive"), TmsStyle::Office2003Olive},
        {QStringLiteral("Office 2007 Luna"), TmsStyle::Office2007Luna},
        {QStringLiteral("Office 2007 Obsidian "), TmsStyle::Office2007Obsidian},
        {QStringLiteral("Office 2007 Silver"), TmsStyle::Office2007Silver},
        {QStringLiteral("Office 2010 Blue"), TmsStyle::Office2010Blue},
        {QStringLiteral("Office 2010 Silver"), TmsStyle::Office2010Silver},
        {QStringLiteral("Office 2010 Black"), TmsStyle::Office2010Black},
        {QStringLiteral("Windows XP"), TmsStyle::WindowsXP},
        {QStringLiteral("Whidbey"), TmsStyle::Whidbey},
        {QStringLiteral("Windows Vista"), TmsStyle::WindowsVista},
        {QStringLiteral("Windows 7"), TmsStyle::Windows7},
        {QStringLiteral("Terminal "), TmsStyle::Terminal},
    };
    return items;
}

std::optional<TmsStyle> styleForThemeId(int themeId)
{
    // Theme numbers have an order of their own: id 1 is style 2 and id 4 is style 13, so an id
    // cannot be cast to TmsStyle.
    static constexpr TmsStyle byId[] = {
        TmsStyle::Office2003Blue, TmsStyle::Office2003Olive,  TmsStyle::Office2007Luna,  TmsStyle::Office2007Obsidian,
        TmsStyle::Office2010Blue, TmsStyle::Office2010Silver, TmsStyle::Office2010Black, TmsStyle::WindowsXP,
        TmsStyle::Whidbey,        TmsStyle::WindowsVista,     TmsStyle::Windows7,        TmsStyle::Terminal,
    };
    // Twelve ids, 0 to 11; anything else, negative ones included, gives no style.
    if (themeId < 0 || themeId >= int(std::size(byId)))
        return std::nullopt;
    return byId[themeId];
}

ThemeLook themeLook(TmsStyle style)
{
    //                 window     bar top    bar bottom highlight  text       bar text
    switch (style) {
    // Each case lists the colours in ThemeLook's field order and marks the look as its own.
    case TmsStyle::Office2003Blue:
        return {0xFFD6E4F7, 0xFFDDECFE, 0xFF81A9E2, 0xFFFFD58D, 0xFF000000, 0xFF000000, true};
    case TmsStyle::Office2003Silver:
        return {0xFFEBEBF1, 0xFFF7F7FB, 0xFFB6B5CA, 0xFFFFD58D, 0xFF000000, 0xFF000000, true};
    case TmsStyle::Office2003Olive:
        return {0xFFEEEFDC, 0xFFF4F7DE, 0xFFB7C691, 0xFFFFD58D, 0xFF000000, 0xFF000000, true};
    case TmsStyle::Office2007Luna:
        return {0xFFC4DAF6, 0xFFE3EFFF, 0xFFAFD2FF, 0xFFFFE28D, 0xFF15428B, 0xFF15428B, true};
    case TmsStyle::Office2007Obsidian:
        return {0xFF5F5F5F, 0xFF7A7A7A, 0xFF3F3F3F, 0xFFFFD17A, 0xFFFFFFFF, 0xFFFFFFFF, true};
    case TmsStyle::Office2007Silver:
        return {0xFFDDE1E7, 0xFFF2F4F7, 0xFFC5CBD3, 0xFFFFE28D, 0xFF000000, 0xFF000000, true};
    case TmsStyle::Office2010Blue:
        return {0xFFCFDDEE, 0xFFEAF0F8, 0xFFC2D4EB, 0xFFFCE28F, 0xFF1E395B, 0xFF1E395B, true};
    case TmsStyle::Office2010Silver:
        return {0xFFE9EDF1, 0xFFFFFFFF, 0xFFDCE1E7, 0xFFFCE28F, 0xFF3B3B3B, 0xFF3B3B3B, true};
    case TmsStyle::Office2010Black:
        return {0xFF6D6D6D, 0xFF8A8A8A, 0xFF474747, 0xFFFCE28F, 0xFFFFFFFF, 0xFFFFFFFF, true};
    case TmsStyle::WindowsXP: return {0xFFECE9D8, 0xFFFCFCF9, 0xFFE0DDCC, 0xFF316AC5, 0xFF000000, 0xFF000000, true};
    case TmsStyle::Whidbey: return {0xFFF0EEE4, 0xFFFAFAF7, 0xFFD8D4C2, 0xFFC1D2EE, 0xFF000000, 0xFF000000, true};
    case TmsStyle::WindowsVista: return {0xFFEEF3FA, 0xFFFDFEFF, 0xFFD5E1F0, 0xFFCCE8FF, 0xFF000000, 0xFF000000, true};
    case TmsStyle::Windows7: return {0xFFDCE6F4, 0xFFFFFFFF, 0xFFE1EAF6, 0xFFCDE6F7, 0xFF1E395B, 0xFF1E395B, true};
    case TmsStyle::Terminal: return {0xFFC0C0C0, 0xFFC0C0C0, 0xFFC0C0C0, 0xFF000080, 0xFF000000, 0xFF000000, true};
    // These two, and any value outside the enum, fall through to the custom look, whose hasOwnLook
    // is false.
    case TmsStyle::Office2003Classic:
    case TmsStyle::Custom: break;
    }
    return {0xFFEFEFEF, 0xFFF7F7F7, 0xFFD9D9D9, 0xFF3D7BCF, 0xFF000000, 0xFF000000, false};
}

namespace {

// Light highlights need dark text on them, dark ones light text.
QColor onHighlight(const ThemeLook &look)
{
    // Qt's HSL lightness runs from 0 to 255; above 140 the highlight counts as light.
    return QColor::fromRgb(look.highlight).lightness() > 140 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

QString themeStyleSheet(const ThemeLook &look)
{
    // Colours become "#rrggbb" names without alpha; every look's colours are fully opaque.
    const auto c = [](QRgb rgb) { return QColor::fromRgb(rgb).name(); };
    const QString bar = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
                            .arg(c(look.barTop), c(look.barBottom));
    // %1 is the bar gradient, %2 the bar text, %3 white, %4 the bar bottom used as a border, %5
    // the highlight and %6 the text colour for it.
    const QString sheet =
        QStringLiteral("QToolBar { background: %1; border: none; }\n"
                       "QToolBar QToolButton { color: %2; }\n"
                       "QStatusBar { background: %1; color: %2; }\n"
                       "QStatusBar QLabel { color: %2; }\n"
                       "QTabBar::tab { background: %1; color: %2; border: 1px solid %4; padding: 3px 10px; }\n"
                       // The selected tab is white in every look: its caption must be dark.
                       "QTabBar::tab:selected { background: %3; color: #000000; }\n"
                       "QMenuBar { background: %1; color: %2; }\n"
                       "QMenu { background: %3; color: #000000; border: 1px solid %4; }\n"
                       "QMenu::item:selected { background: %5; color: %6; }\n"
                       "QMenu::item:disabled { color: #8C8C8C; }\n"
                       "QWidget[stylerPanel=\"true\"] { background: %1; color: %2; }\n");
    // The multi-argument arg fills all six placeholders in one pass, so a '%' inside an inserted
    // text is never taken for a placeholder.
    return sheet.arg(bar, c(look.barText), QStringLiteral("#FFFFFF"), c(look.barBottom), c(look.highlight),
                     onHighlight(look).name());
}

namespace {

QPalette themePalette(const ThemeLook &look)
{
    // Starts from the style's standard palette so that roles not set here keep their defaults.
    QPalette palette = QApplication::style()->standardPalette();
    const QColor window = QColor::fromRgb(look.window);
    const QColor text = QColor::fromRgb(look.windowText);
    const QColor highlight = QColor::fromRgb(look.highlight);
    // Only the active and inactive groups take the look; of the disabled roles only Window
    // changes.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Button, window.lighter(108));
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, onHighlight(look));
        // Edit fields and views stay white with black text in every look.
        palette.setColor(group, QPalette::Base, QColor(Qt::white));
        palette.setColor(group, QPalette::Text, QColor(Qt::black));
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    return palette;
}

} // namespace

ThemeStyler::ThemeStyler(QObject *parent)
    : QObject(parent)
{
}

void ThemeStyler::setStyle(TmsStyle style)
{
    mStyle = style;
    const ThemeLook look = themeLook(style);
    // Palette and style sheet need a QApplication; under a plain QCoreApplication, or none, only
    // the stored style and the signal happen.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setPalette(themePalette(look));
        qApp->setStyleSheet(themeStyleSheet(look));
    }
    // Emitted on every call, also when the style is unchanged.
    emit changed();
}

QIcon withFadedDisabledState(const QIcon &icon, const QList<int> &sizes)
{
    if (icon.isNull())
        return icon;
    QIcon out;
    for (const int size : sizes) {
        const QPixmap normal = icon.pixmap(QSize(size, size), QIcon::Normal, QIcon::Off);
        // Sizes the icon cannot render are skipped; if none render, the original icon comes back.
        if (normal.isNull())
            continue;
        out.addPixmap(normal, QIcon::Normal, QIcon::Off);
        // ARGB32 stores one QRgb per pixel, which lets each scan line be read as a QRgb array.
        QImage faded = normal.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < faded.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(faded.scanLine(y));
            for (int x = 0; x < faded.width(); ++x) {
                const int grey = qGray(line[x]);
                // Each pixel turns to its grey value at 35% of its alpha: a fully opaque pixel
                // ends at alpha 89.
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 35 / 100);
            }
        }
        QPixmap pm = QPixmap::fromImage(faded);
        // Gives the faded pixmap the source's device pixel ratio so both states share one logical
        // size.
        pm.setDevicePixelRatio(normal.devicePixelRatio());
        out.addPixmap(pm, QIcon::Disabled, QIcon::Off);
    }
    return out.isNull() ? icon : out;
}
