/*
 * Keeps the recent-files list in a fixed array with the newest entry at index 0, and mirrors it to
 * the window-state store as one value per slot. A slot's visibility is recomputed from whether its
 * path names an existing file, using the injected check when one was given and the file system
 * otherwise.
 */
#include "mainwindow/recentfiles.h"

#include "settings/windowstorage.h"

#include <QFileInfo>

namespace {

// The value's name under the main window's storage prefix ("f0" for "P\\f0").
QString valueName(int index)
{
    return settings::mainwindow::recentFile(index).path.section(QLatin1Char('\\'), 1);
}

} // namespace

RecentFiles::RecentFiles(ExistsFn exists)
    : mExists(std::move(exists))
{
}

bool RecentFiles::exists(const QString &path) const
{
    // An unused slot holds an empty path, so it always stays hidden.
    if (path.isEmpty())
        return false;
    return mExists ? mExists(path) : QFileInfo(path).isFile();
}

void RecentFiles::add(const QString &path)
{
    for (Entry &e : mEntries)
        e.visible = exists(e.title);
    for (const Entry &e : mEntries) {
        if (e.title == path)
            return;
    }
    // Copies from the bottom up so that no entry is overwritten before it has moved; the last
    // slot's entry is lost and slot 0 is freed for the new path.
    for (int i = Count - 1; i > 0; --i)
        mEntries[i] = mEntries[i - 1];
    mEntries[0] = Entry{path, true};
}

void RecentFiles::hide(int index)
{
    if (index >= 0 && index < Count)
        mEntries[index].visible = false;
}

void RecentFiles::restore(const WindowStateStore &storage)
{
    for (int i = 0; i < Count; ++i) {
        Entry &e = mEntries[i];
        e.title = storage.readString(valueName(i), e.title);
        e.visible = exists(e.title);
    }
}

void RecentFiles::save(WindowStateStore &storage) const
{
    for (int i = 0; i < Count; ++i)
        storage.writeString(valueName(i), mEntries[i].title);
}
