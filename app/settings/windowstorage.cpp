#include "settings/windowstorage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

QString rectText(int a, int b, int c, int d)
{
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

// "left,top,right,bottom"; an empty rectangle when the text is not four numbers.
QRect parseRect(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return {};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    if (v[2] <= v[0] || v[3] <= v[1])
        return {};
    return QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1));
}

// A stored position on a screen that is gone would hide the window.
bool onSomeScreen(const QRect &rect)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        if (screen->availableVirtualGeometry().intersects(rect))
            return true;
    }
    return screens.isEmpty();
}

// A damaged size far beyond every screen would make an unusable window.
QSize fitScreens(const QSize &size)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? size.boundedTo(screen->availableVirtualGeometry().size()) : size;
}

// The window manager's frame around a window. Some window systems know it
// only once the window is on the screen (0 before); the widget's own frame
// geometry is not updated when a window comes back where it was.
QMargins frameMargins(const QWidget *w)
{
    const QWindow *handle = w->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

bool isNormal(const QWidget *w)
{
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// The title bar stays on the screen: a client area starts no higher than
// the frame's top margin (titleBar) below the top of the work area.
QRect keepTitleBarOnScreen(const QWidget *w, QRect rect, int titleBar)
{
    const QScreen *screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = w->screen();
    if (!screen)
        return rect;
    const int top = screen->availableGeometry().top() + titleBar;
    if (rect.top() < top)
        rect.moveTop(top);
    return rect;
}

} // namespace

WindowStateStore::WindowStateStore(QWidget *owner, const QString &prefix, Placement keep, bool autoManage)
    : QObject(owner)
    , mOwner(owner)
    , mPrefix(prefix)
    , mKeep(keep)
{
    if (autoManage && owner)
        owner->installEventFilter(this);
}

QString WindowStateStore::readString(const QString &name, const QString &defaultValue) const
{
    return mStore ? mStore->readString(path(name), defaultValue) : defaultValue;
}

void WindowStateStore::writeString(const QString &name, const QString &value)
{
    if (mStore)
        mStore->writeString(path(name), value);
}

void WindowStateStore::restoreWindowPlacement()
{
    if (!mStore)
        return;
    mStore->reload();
    // The stored version is never above ours (0), so a restore always goes on.
    if (mVersionCheck && mStore->readInteger(path(settings::placement::formVersion), 0) < 0)
        return;
    restorePlacement();
    for (const Property &property : std::as_const(mProperties))
        property.restore(*mStore);
    mRestored = true;
    emit restored();
}

void WindowStateStore::saveWindowPlacement()
{
    if (!mStore)
        return;
    savePlacement();
    if (mVersionCheck)
        mStore->writeInteger(path(settings::placement::formVersion), 0);
    if (mRestored) {
        for (const Property &property : std::as_const(mProperties))
            property.save(*mStore);
    }
    emit saving();
    mStore->flush(); // a store that cannot be written keeps its defaults, silently
    mSaved = true;
}

void WindowStateStore::ownerDestroying()
{
    if (!mOwner)
        return;
    if (mOwner->isVisible() || (!mSaved && mRestored))
        saveWindowPlacement();
    mOwner->removeEventFilter(this);
    mOwner = nullptr;
    mProperties.clear(); // they refer to the owner's widgets
}

// The rectangle stored is the window's client area (geometry()), and it is
// given back as such: a window manager frames the window around it. Storing
// the frame's position made the window come back lower, or higher, by the
// title bar at every start.
void WindowStateStore::restorePlacement()
{
    QWidget *w = mOwner;
    if (!w || !w->isWindow() || mKeep == KeepNone)
        return;
    if (mKeep & (KeepSize | KeepPosition)) {
        const QRect rect = parseRect(mStore->readString(path(settings::placement::normPos), QString()));
        if (rect.isValid()) {
            // setGeometry() places the client area on every window system;
            // move() places the frame where the frame is known already.
            QRect target = w->geometry();
            if (mKeep & KeepSize)
                target.setSize(fitScreens(rect.size()));
            const bool position = (mKeep & KeepPosition) && onSomeScreen(rect);
            if (position) {
                w->winId();
                target.moveTopLeft(rect.topLeft());
            }
            w->setGeometry(target);
            // a position the window has already is not passed on, and the
            // window manager would place the window
            if (QWindow *handle = w->windowHandle(); handle && position)
                handle->setPosition(rect.topLeft());
            mNormalRect = QRect(w->geometry().topLeft(), w->size());
            mPlacementKnown = true;
        }
    }
    if (mKeep & KeepState) {
        const int showCmd = mStore->readInteger(path(settings::placement::showCmd), mDefaultShowCmd);
        Qt::WindowStates state = w->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
        if (showCmd == ShowMaximized)
            w->setWindowState(state | Qt::WindowMaximized);
        else if (showCmd == ShowNormal || showCmd == ShowMinimized) // never start minimised
            w->setWindowState(state);
    }
}

void WindowStateStore::noteNormalGeometry()
{
    QWidget *w = mOwner;
    if (!w || !w->isWindow() || !w->isVisible())
        return;
    // the frame may read as none for a moment while the window manager
    // reframes the window: the title bar's height is the largest seen
    mTitleBar = std::max(mTitleBar, frameMargins(w).top());
    if (isNormal(w))
        mNormalRect = w->geometry();
}

void WindowStateStore::savePlacement()
{
    QWidget *w = mOwner;
    if (!w || !w->isWindow() || mKeep == KeepNone)
        return;
    if (!mPlacementKnown && !w->isVisible())
        return; // never placed: keep what the store has
    if (mKeep & KeepState) {
        const int showCmd = w->isMaximized() ? ShowMaximized : w->isMinimized() ? ShowMinimized : ShowNormal;
        mStore->writeInteger(path(settings::placement::showCmd), showCmd);
    }
    if (mKeep & (KeepSize | KeepPosition)) {
        QRect rect = w->geometry();
        if (!isNormal(w)) {
            // where the window was last seen normal, or was placed from the
            // store; else where the window system keeps it
            if (mNormalRect.isValid())
                rect = mNormalRect;
            else if (w->normalGeometry().isValid())
                rect = w->normalGeometry();
        }
        rect = keepTitleBarOnScreen(w, rect, std::max(mTitleBar, frameMargins(w).top()));
        mStore->writeInteger(path(settings::placement::flags), 0);
        mStore->writeInteger(path(settings::placement::pixelsPerInch), w->logicalDpiY());
        mStore->writeString(path(settings::placement::minMaxPos), rectText(-1, -1, -1, -1));
        mStore->writeString(path(settings::placement::normPos),
                            rectText(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()));
    }
}

bool WindowStateStore::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mOwner) {
        if (event->type() == QEvent::Show) {
            if (!mRestored)
                restoreWindowPlacement();
            mPlacementKnown = true;
            noteNormalGeometry();
        } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
            saveWindowPlacement();
        } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            noteNormalGeometry();
        }
    }
    return QObject::eventFilter(watched, event);
}
