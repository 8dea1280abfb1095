#pragma once

#include "settings/settings.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Keeps a window's placement and a list of stored properties in a store,
// under a path prefix ("DlgFrm" for "DlgFrm\NormPos" and so on).
//
// Owned by a window (autoManage on), it restores when the window is first
// shown, before the window's own show handling, and saves whenever the window
// closes or hides; the window's destructor must call ownerDestroying() while
// its widgets still exist (it saves what a close would have saved). Owned by
// a frame (autoManage off), it acts only when called. Without a store it
// does nothing.
class WindowStateStore : public QObject
{
    Q_OBJECT
public:
    enum PlacementPart { KeepNone = 0, KeepState = 1, KeepSize = 2, KeepPosition = 4 };
    Q_DECLARE_FLAGS(Placement, PlacementPart)

    WindowStateStore(QWidget *owner, const QString &prefix, Placement keep, bool autoManage = true);

    void setSettingsStore(SettingsStore *store) { mStore = store; }
    SettingsStore *settingsStore() const { return mStore; }
    const QString &prefix() const { return mPrefix; }

    // "FormVersion" is written and checked unless this is switched off.
    void setVersionCheck(bool on) { mVersionCheck = on; }
    // Show state used when the store holds no "ShowCmd" (-1: leave the window's own).
    void setDefaultShowCmd(int showCmd) { mDefaultShowCmd = showCmd; }

    // A stored property: its setting (under this prefix) and how to get and set it.
    template <typename T>
    void addProperty(const Setting<T> &setting, std::function<T()> get, std::function<void(const T &)> set)
    {
        Q_ASSERT(setting.path.startsWith(mPrefix + QLatin1Char('\\')));
        mProperties.append(Property{[setting, set](const SettingsStore &store) { set(setting.read(store)); },
                                    [setting, get](SettingsStore &store) { setting.write(store, get()); }});
    }

    // One value under the prefix.
    QString readString(const QString &name, const QString &defaultValue) const;
    void writeString(const QString &name, const QString &value);

    void restoreWindowPlacement();
    void saveWindowPlacement();
    // Saves when the owner is still open or has restored without saving,
    // then lets go of the owner; call from the owner's destructor.
    void ownerDestroying();

    bool hasRestored() const { return mRestored; }

signals:
    // After a restore: the owner reads its own values.
    void restored();
    // During a save, before the store is written: the owner writes its own values.
    void saving();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Property
    {
        std::function<void(const SettingsStore &)> restore;
        std::function<void(SettingsStore &)> save;
    };

    QString path(const QString &name) const { return mPrefix + QLatin1Char('\\') + name; }
    void restorePlacement();
    void savePlacement();
    void noteNormalGeometry();

    QPointer<QWidget> mOwner;
    SettingsStore *mStore = nullptr;
    QString mPrefix;
    Placement mKeep;
    bool mVersionCheck = true;
    int mDefaultShowCmd = -1;
    bool mRestored = false;
    bool mSaved = false;
    bool mPlacementKnown = false; // shown once, or placed from the store
    QRect mNormalRect;            // the client area when last seen normal (or as restored)
    int mTitleBar = 0;            // the frame's top margin, once the window manager has framed the window
    QList<Property> mProperties;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(WindowStateStore::Placement)
