#pragma once

#include <QIcon>
#include <QStyle>

// The pictures of the program's toolbars and menus: the desktop's icon theme
// (Adwaita where the desktop names none), else the style's standard picture,
// else a plain icon of the command's first letter.
QIcon commandIcon(const QString &themeName, const QString &caption,
                  QStyle::StandardPixmap standard = QStyle::SP_CustomBase);

// Lets QIcon::fromTheme find the fallback theme; commandIcon does it itself.
void themeIconsFallback();

// A plain icon of a command's first letter.
QIcon letterIcon(const QString &caption);
