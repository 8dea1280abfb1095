#pragma once

#include "tableframe/tableframe.h"
#include "mainwindow/recentfiles.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

class ThemeStyler;
class DonationBanner;
class WindowStateStore;
class IniSettingsStore;
class OptionsDialog;
class QAction;
class QMenu;
class QTabWidget;
class QToolButton;
class SingleInstance;

// The main window: a tab per open table (each tab is one TableFrame), the
// "File" button with the application menu and its recent files, the
// donation banner, and the roads by which files reach a tab (start-up file,
// second start, dropped files, recent files, Open).
//
// A file load yields to the event loop, so every open that arrives while a
// tab is loading waits in a queue and runs once the load has ended; closing
// a loading tab or the window is put off the same way. Opens also wait while
// a modal dialog is shown, as it works on the tab that is current.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // styler: the application styler that the options' theme drives (may be null).
    explicit MainWindow(ThemeStyler *styler = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    // "Orvo QlikView Data File Editor (64bit)".
    static QString applicationTitle();

    // Before the window is first shown: the first command-line argument, and
    // the single-instance layer whose "takes further starts" flag follows
    // "Single Copy" and whose forwarded command lines open new tabs.
    void setStartupFileName(const QString &fileName) { mStartupFileName = fileName; }
    const QString &startupFileName() const { return mStartupFileName; }
    void setSingleInstance(SingleInstance *instance);

    // A new tab with an empty table, made the active tab.
    TableFrame *addPage();
    // Closes a tab; false when refused (the last tab) or put off (a load runs).
    bool closePage(int index);

    int pageCount() const;
    TableFrame *frame(int index) const;
    TableFrame *activeFrame() const;
    bool anyLoading() const;

    // The roads into a tab.
    void openRecentFile(int index); // a recent-files entry was clicked
    void openDroppedFiles(const QStringList &paths);
    void cmdLineReceived(const QStringList &args); // a second start's arguments

    // A frame's file name changed: the recent-files list takes it.
    void addRecentFile(const QString &path);

    void showBanner(bool on);
    bool isBannerShown() const;

    QTabWidget *pages() const { return mPages; }
    OptionsDialog *options() const { return mOptions; }
    const RecentFiles &recentFiles() const { return mRecent; }
    DonationBanner *banner() const { return mBanner; }
    QToolButton *fileButton() const { return mFileButton; }
    QMenu *applicationMenu() const { return mApplicationMenu; }
    QMenu *recentMenu() const { return mRecentMenu; }
    QAction *openAction() const { return mOpenAction; }
    QAction *saveAction() const { return mSaveAction; }
    QAction *saveAsAction() const { return mSaveAsAction; }
    QAction *newTabAction() const { return mNewTabAction; }
    QAction *optionsAction() const { return mOptionsAction; }
    QAction *exitAction() const { return mExitAction; }

public slots:
    void newTab();
    void openFile();
    void showOptions();
    void exit();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Road { StartUp, SecondStart, Drop, Recent };
    struct PendingOpen
    {
        Road road;
        QString path;
    };

    void createActions();
    void createMenu();
    void prepareFirstShow();
    void updateRecentMenu();
    void bringToFront();

    void requestOpen(Road road, const QString &path);
    void processOpens();
    // The opens wait while a modal dialog is shown and go on once it closes.
    void resumeOpensAfter(QWidget *modal);
    void modalClosed();
    void runOpen(const PendingOpen &open);
    void loadInto(TableFrame *frame, const QString &path);
    // Loads into a tab of its own, closed again when the load fails.
    void loadIntoNewPage(const QString &path);
    void afterLoad();
    void setPageCaption(TableFrame *frame, const QString &path);
    void frameFileNameChanged(TableFrame *frame, const QString &path);
    int indexOfFrame(const TableFrame *frame) const;

    std::unique_ptr<IniSettingsStore> mIniStore;
    WindowStateStore *mWindowState = nullptr;
    OptionsDialog *mOptions = nullptr;
    ThemeStyler *mStyler = nullptr;
    QPointer<SingleInstance> mInstance;
    QTabWidget *mPages = nullptr;
    DonationBanner *mBanner = nullptr;
    QToolButton *mFileButton = nullptr;
    QMenu *mApplicationMenu = nullptr;
    QMenu *mRecentMenu = nullptr;
    QList<QAction *> mRecentActions;
    QAction *mOpenAction = nullptr;
    QAction *mSaveAction = nullptr;
    QAction *mSaveAsAction = nullptr;
    QAction *mNewTabAction = nullptr;
    QAction *mOptionsAction = nullptr;
    QAction *mExitAction = nullptr;

    RecentFiles mRecent;
    QString mStartupFileName;
    bool mShown = false;

    QList<PendingOpen> mOpens;
    bool mRunningOpens = false;
    QPointer<QWidget> mOpensWaitFor;
    QList<QPointer<TableFrame>> mClosesAfterLoad;
    bool mCloseAfterLoad = false;
    qint64 mMenuShownAt = 0; // for the double-click on the "File" button
};
