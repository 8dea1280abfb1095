/*
 * Records the theme number and sets the styler's style, or reapplies the current style when the
 * number maps to none.
 */
#include "services/apptheme.h"

#include <optional>

void AppTheme::setTheme(int themeId)
{
    mThemeId = themeId;
    if (const std::optional<TmsStyle> style = styleForThemeId(themeId))
        mStyler.setStyle(*style); // which carries it to every window
    else
        applyTheme();
}

void AppTheme::applyTheme()
{
    mStyler.setStyle(mStyler.style());
}
