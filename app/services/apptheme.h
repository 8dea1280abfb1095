#pragma once

#include "common/themes.h"

// The program's theme: the application styler, which carries its style to
// every window, and the theme number the options chose. The program makes
// one at start-up, before the main window.
class AppTheme
{
public:
    ThemeStyler *styler() { return &mStyler; }
    // The last number given to setTheme, -1 until then.
    int themeId() const { return mThemeId; }
    // Numbers 0 to 11 choose a style (styleForThemeId); any other number
    // keeps the style. The style is carried to every window either way.
    void setTheme(int themeId);
    // Carries the application styler's style to every window.
    void applyTheme();

private:
    ThemeStyler mStyler;
    int mThemeId = -1;
};
