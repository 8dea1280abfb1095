#pragma once

#include "settings/settingsstore.h"

#include <QString>
#include <QStringList>

#include <type_traits>

// One stored value: its full storage path ("Section\Value") and its default,
// side by side. The store is chosen by the caller (see the namespaces below).
template <typename T>
struct Setting
{
    QString path;
    T defaultValue;

    T read(const SettingsStore &store) const
    {
        if constexpr (std::is_same_v<T, bool>)
            return store.readBoolean(path, defaultValue);
        else if constexpr (std::is_same_v<T, int>)
            return store.readInteger(path, defaultValue);
        else if constexpr (std::is_same_v<T, QStringList>)
            return store.readStringList(path, defaultValue);
        else
            return store.readString(path, defaultValue);
    }

    void write(SettingsStore &store, const T &value) const
    {
        if constexpr (std::is_same_v<T, bool>)
            store.writeBoolean(path, value);
        else if constexpr (std::is_same_v<T, int>)
            store.writeInteger(path, value);
        else if constexpr (std::is_same_v<T, QStringList>)
            store.writeStringList(path, value);
        else
            store.writeString(path, value);
    }
};

// The window's show state as stored in "ShowCmd".
enum ShowCmd : int { ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3 };

namespace settings {

// Value names a form storage writes under its prefix for the window placement.
namespace placement {
inline const QString showCmd = QStringLiteral("ShowCmd");
inline const QString flags = QStringLiteral("Flags");
inline const QString pixelsPerInch = QStringLiteral("PixelsPerInch");
inline const QString minMaxPos = QStringLiteral("MinMaxPos");
inline const QString normPos = QStringLiteral("NormPos");
inline const QString formVersion = QStringLiteral("FormVersion");
} // namespace placement

// ---- orvo.ini ----

// Main window: section "P".
namespace mainwindow {
inline const QString prefix = QStringLiteral("P");
inline const Setting<int> showCmd{QStringLiteral("P\\ShowCmd"), ShowMaximized};
inline const Setting<bool> bannerVisible{QStringLiteral("P\\D_Visible"), true};
inline constexpr int recentFileCount = 8;
// "f0" (newest) to "f7": full paths, empty when unused.
Setting<QString> recentFile(int index);
} // namespace mainwindow

// Options dialog: section "DlgFrm".
namespace options {
inline const QString prefix = QStringLiteral("DlgFrm");
inline const Setting<bool> makeBackup{QStringLiteral("DlgFrm\\cbBackup_Checked"), true};
// Index into the theme list; -1 (none) becomes the first theme when applied.
inline const Setting<int> theme{QStringLiteral("DlgFrm\\cbStyle_ItemIndex"), -1};
inline const Setting<bool> singleCopy{QStringLiteral("DlgFrm\\cbSingleCopy_Checked"), true};
inline const Setting<bool> autoFormatGrid{QStringLiteral("DlgFrm\\cbAutoFormatGrid_Checked"), true};
inline const Setting<bool> partialLoad{QStringLiteral("DlgFrm\\cbPartilalLoad_Checked"), true};
// The most each tab's undo history keeps, in MiB.
inline const Setting<int> undoHistoryMiB{QStringLiteral("DlgFrm\\UndoHistoryMiB"), 512};
} // namespace options

// Grid search dialog: section "TextSearchDialog".
namespace searchdialog {
inline const QString prefix = QStringLiteral("TextSearchDialog");
inline const Setting<bool> caseSensitive{QStringLiteral("TextSearchDialog\\cbSearchCaseSensitive_Checked"), false};
inline const Setting<QStringList> searchHistory{QStringLiteral("TextSearchDialog\\cbSearchText_Items"), {}};
inline const Setting<QString> searchText{QStringLiteral("TextSearchDialog\\cbSearchText_Text"), {}};
} // namespace searchdialog

// Grid replace dialog: section "TextReplaceDialog".
namespace replacedialog {
inline const QString prefix = QStringLiteral("TextReplaceDialog");
inline const Setting<QString> replaceText{QStringLiteral("TextReplaceDialog\\cbReplaceText_Text"), {}};
inline const Setting<QStringList> replaceHistory{QStringLiteral("TextReplaceDialog\\cbReplaceText_Items"), {}};
inline const Setting<int> replaceIndex{QStringLiteral("TextReplaceDialog\\cbReplaceText_ItemIndex"), -1};
inline const Setting<bool> caseSensitive{QStringLiteral("TextReplaceDialog\\cbSearchCaseSensitive_Checked"), false};
inline const Setting<int> searchIndex{QStringLiteral("TextReplaceDialog\\cbSearchText_ItemIndex"), -1};
inline const Setting<QStringList> searchHistory{QStringLiteral("TextReplaceDialog\\cbSearchText_Items"), {}};
inline const Setting<QString> searchText{QStringLiteral("TextReplaceDialog\\cbSearchText_Text"), {}};
} // namespace replacedialog

// Table frame: section "SQL" holds only its "FormVersion".
namespace tableframe {
inline const QString prefix = QStringLiteral("SQL");
inline const Setting<int> formVersion{QStringLiteral("SQL\\FormVersion"), 0};
} // namespace tableframe

// ---- machine-wide registry store (SOFTWARE\Tarvell) ----

// Position shared by the dialogs that keep the dialog base's storage.
namespace dialogs {
inline const QString prefix = QStringLiteral("DlgFrm");
} // namespace dialogs

// Metadata dialog: size and position.
namespace metadatadialog {
inline const QString prefix = QStringLiteral("MetaDataDlgFrm");
} // namespace metadatadialog

// A grid frame's toolbar as the user arranged it, beside the frame's other
// values under its storage prefix ("MetadataDlgFrm.GFFLD").
namespace gridframe {
// Every button and separator by name, in toolbar order.
Setting<QStringList> buttonOrder(const QString &prefix);
// The buttons the user took off the toolbar.
Setting<QStringList> removedButtons(const QString &prefix);
Setting<bool> largeIcons(const QString &prefix);
} // namespace gridframe

// ---- per-user registry store ----

// Root key of a grid frame's layouts: the store's root key, "\G_" and the tag.
QString gridLayoutKey(const QString &rootKey, int tag);

} // namespace settings
