#pragma once

class QToolBar;
class QWidget;

// Toolbar sizing shared by the dialogs and the text editor frame. For every
// widget inside the form or frame, in creation order:
//  1. a dock panel (a widget whose dynamic property "dockPanel" is true)
//     gets a fixed height of 30;
//  2. a toolbar gets height 28;
//  3. a toolbar button stops sizing itself to its contents;
//  4. any widget placed on a toolbar (its buttons too) gets height 24.
void fixFormToolbars(QWidget *form);
void fixFrameToolbars(QWidget *frame);

// Large pictures on a docked toolbar: the dock panel, the toolbar and
// everything on it grow by largeToolbarIconSize - 16, and keep that size
// through the sizing above. The caller sizes its buttons' widths.
inline constexpr int largeToolbarIconSize = 32;
void setLargeToolbarIcons(QWidget *adp, QToolBar *tb, bool large);

// A frame's dock panel ("adp", 30 high) holding its toolbar ("tb": locked,
// small pictures, 28 high), laid out above the frame's body.
void layOutDockedToolbar(QWidget *frame, QWidget *adp, QToolBar *tb, QWidget *body);
