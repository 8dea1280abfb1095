#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>

class SettingsStore;
class DataSet;
class RecordGrid;
class WindowStateStore;
class QAction;
class QMenu;
class QToolBar;

// How the user arranged a frame's toolbar.
struct ToolBarOptions
{
    QStringList order;   // every button and separator by name
    QStringList removed; // buttons the user took off
    bool largeIcons = false;

    bool operator==(const ToolBarOptions &) const = default;
};

// A frame showing a data set in a RecordGrid under a toolbar of commands:
// refresh keeping the layout, post, delete, copy of the current record,
// print and preview, export, export into a spreadsheet program, column
// chooser, optimal widths, grouping panel, incremental search panel, find,
// import. A host places it, gives it a data set (setDataSet) and a store
// (setSettingsStore), calls one of the prepare routines and hides the commands
// it does not want (action(name)->setVisible(false)).
//
// The toolbar's buttons and separators and the popup menu's items are
// QActions named as the commands ("tbRefresh", "s1", "Refresh1", ...).
// Commands that need the shared grid commands (gridcommands.h) stay disabled until those
// are installed.
//
// Layouts: a frame whose store is a RegistryStandInStore keeps its grids' column
// order, widths, sort markers and visibility in the per-user store under the
// key <store's root key>\G_<tag>, written by refresh and after the column
// chooser, read back by refresh. A frame without such a store keeps no
// layout, so frames never share one by accident.
//
// The toolbar's arrangement (order, buttons taken off, large pictures) is the
// user's: set through the toolbar's own menu, kept in the frame's store under
// its storage prefix and read back when the frame is first shown, after the
// host has hidden what it does not want.
class RecordGridFrame : public QWidget
{
    Q_OBJECT
public:
    explicit RecordGridFrame(QWidget *parent = nullptr);
    ~RecordGridFrame() override;

    // Colour and grid as designed (targetGrid() is the frame's grid again).
    void prepare();
    // prepare(), no separators s1, s8, AdvToolBarSeparator1; titles in the theme's panel colour.
    void prepareThemed();
    // prepareThemed(), no "Open Package", "Execute Now" or "Properties"; "Import Data" shown.
    void prepareWithImport();

    RecordGrid *grid() const { return mGrid; }
    // The grid print, preview, export, find, copy and the column chooser act on.
    RecordGrid *targetGrid() const { return mTargetGrid ? mTargetGrid.data() : mGrid; }
    void setTargetGrid(RecordGrid *grid) { mTargetGrid = grid; }
    void setDataSet(DataSet *ds);
    DataSet *dataSet() const;

    void setTag(int tag) { mTag = tag; }
    // The frame storage's store; a RegistryStandInStore gives the layout key its root.
    void setSettingsStore(SettingsStore *store);
    SettingsStore *settingsStore() const { return mStore; }
    WindowStateStore *windowStateStore() const { return mWindowState; }
    // "<root key>\G_<tag>", or empty when the frame keeps no layout.
    QString layoutKey() const;

    QAction *action(const QString &name) const { return mActions.value(name); }
    QToolBar *toolBar() const { return mToolBar; }
    QMenu *popupMenu() const { return mPopupMenu; }
    QWidget *dockPanel() const { return mDockPanel; }
    // Puts a widget between the toolbar and the grid (the frame takes it).
    void addBelowToolBar(QWidget *widget);
    // Actions in toolbar order (buttons and separators).
    QList<QAction *> toolBarActions() const;
    // The toolbar's own menu (right click on it): "Add or Remove Buttons"
    // lists the buttons the host shows, each checked while on the toolbar;
    // "Options" opens the toolbar's options dialog. Built afresh each time;
    // the caller owns it.
    QMenu *makeToolBarOptionMenu(QWidget *parent);

    // The toolbar's arrangement. Applying it leaves what the host hid alone
    // and keeps the designed order of names it lacks; it stores nothing.
    ToolBarOptions toolBarOptions() const;
    void applyToolBarOptions(const ToolBarOptions &options);
    // Runs the options dialog; after OK applies and stores its choices.
    void showToolBarOptions();
    void saveToolBarOptions();
    void restoreToolBarOptions();

    // Layout storage.
    void saveLayout();
    void restoreLayout();

    // The commands.
    void refresh();
    void post();
    void deleteRecord();
    void duplicateCurrentRecord();
    void print();
    void printPreview();
    void find();
    void exportGrid();
    void importData();
    void exportToSpreadsheet();
    void chooseColumns();
    void resetGrid();
    void fitColumnWidths();
    void showGrouping();
    void showSearchPanel();

    // Preview windows opened from this frame and still open.
    QList<QWidget *> openPreviews() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildToolbar();
    void sizeToolButton(QAction *a);
    void setButtonRemoved(QAction *a, bool removed);
    void buildMenu();
    void updateGridCommands();
    void rebuildWindowStateStore();
    // Runs a command; a data set error goes to the user.
    void run(const std::function<void()> &command);

    QWidget *mDockPanel;
    QToolBar *mToolBar;
    RecordGrid *mGrid;
    QMenu *mPopupMenu;
    WindowStateStore *mWindowState = nullptr;
    SettingsStore *mStore = nullptr;
    QPointer<RecordGrid> mTargetGrid;
    QHash<QString, QAction *> mActions;
    QList<QAction *> mToolOrder;
    QStringList mDesignedOrder;
    QList<QPointer<QWidget>> mPreviews;
    // Buttons the user took off the toolbar (the host's hidden ones are not listed).
    QSet<QAction *> mRemovedByUser;
    int mTag = 0;
    bool mResetGrid = false;
    bool mLargeIcons = false;
    bool mToolBarRestored = false;
};
