#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QRgb>
#include <QString>

#include <optional>

// The application styles; the numbers are the program's style numbers.
enum class TmsStyle : int {
    Office2003Blue = 0,
    Office2003Silver = 1,
    Office2003Olive = 2,
    Office2003Classic = 3,
    Office2007Luna = 4,
    Office2007Obsidian = 5,
    WindowsXP = 6,
    Whidbey = 7,
    Custom = 8,
    Office2007Silver = 9,
    WindowsVista = 10,
    Windows7 = 11,
    Terminal = 12,
    Office2010Blue = 13,
    Office2010Silver = 14,
    Office2010Black = 15,
};

// One entry of the options dialog's theme list.
struct ThemeItem
{
    QString name;
    TmsStyle style;
};

// The options dialog's list, in list order ("Office 2003 Blue" first).
const QList<ThemeItem> &themeItems();

// The style of a theme number as the program numbers its themes (0 to 11);
// none for other numbers.
std::optional<TmsStyle> styleForThemeId(int themeId);

// The colours of one look. Styles without a look of their own (Office 2003
// Classic, Custom, unknown numbers) get the custom look.
struct ThemeLook
{
    QRgb window;     // dialogs and window backgrounds
    QRgb barTop;     // toolbars, status bars and tab bars: gradient top
    QRgb barBottom;  // ... and bottom
    QRgb highlight;  // selection and hot items
    QRgb windowText; // text on window backgrounds
    QRgb barText;    // text on bars and menus
    bool hasOwnLook; // false: this is the custom look
};
ThemeLook themeLook(TmsStyle style);

// The program's application styler: its style is the theme. Setting a style
// (also the same one again) carries it to every window at once: the
// application palette and one style sheet for menus, tab bars, panels,
// status bars and toolbars. Widgets with the dynamic property
// "stylerPanel" set to true are styled as panels.
class ThemeStyler : public QObject
{
    Q_OBJECT
public:
    explicit ThemeStyler(QObject *parent = nullptr);

    // Custom until a theme is chosen; nothing is restyled until then.
    TmsStyle style() const { return mStyle; }
    void setStyle(TmsStyle style);

signals:
    void changed();

private:
    TmsStyle mStyle = TmsStyle::Custom;
};

// The style sheet of a look (exposed for tests).
QString themeStyleSheet(const ThemeLook &look);

// The icon with its own grey, faded pixmaps for the disabled state. The
// style's own disabled pixmaps shade towards the window colour, which leaves
// them as bright as the enabled ones under the dark themes.
QIcon withFadedDisabledState(const QIcon &icon, const QList<int> &sizes = {16, 24, 32});
