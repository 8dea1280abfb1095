#pragma once

#include "settings/settings.h"

#include <QString>

#include <array>
#include <functional>

class WindowStateStore;

// The eight entries of the application menu's recent-files list: full paths,
// newest first, each visible only while its file exists. Entries of missing
// files stay in the list (and in the store) but are hidden.
class RecentFiles
{
public:
    static constexpr int Count = settings::mainwindow::recentFileCount;

    struct Entry
    {
        QString title; // full path; empty when unused
        bool visible = false;
    };

    // Whether a file exists; replaceable for tests.
    using ExistsFn = std::function<bool(const QString &)>;
    explicit RecentFiles(ExistsFn exists = {});

    const Entry &entry(int index) const { return mEntries.at(index); }

    // A file was opened or saved under a new name: every entry's visibility
    // is refreshed; a listed path keeps its place, a new one goes to the top
    // and the oldest entry drops out.
    void add(const QString &path);
    void hide(int index);

    // Values "f0" .. "f7" under the storage's prefix; a hidden entry is
    // saved too.
    void restore(const WindowStateStore &storage);
    void save(WindowStateStore &storage) const;

private:
    bool exists(const QString &path) const;

    ExistsFn mExists;
    std::array<Entry, Count> mEntries;
};
