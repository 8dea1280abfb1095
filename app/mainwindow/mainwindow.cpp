#include "mainwindow/mainwindow.h"

#include "settings/settingsstore.h"
#include "mainwindow/donationbanner.h"
#include "settings/windowstorage.h"
#include "dialogs/optionsdialog.h"
#include "tableframe/tableframe.h"
#include "mainwindow/singleinstance.h"
#include "common/modaldialog.h"
#include "common/usermessage.h"
#include "toolkit/files.h"
#include "common/stdtext.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <exception>

namespace {

bool isTableFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toUpper();
    return suffix == QLatin1String("QVD") || suffix == QLatin1String("QVX");
}

bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A tab that may take a file: no file, and no edits of a new table.
bool isEmptyTab(const TableFrame *f)
{
    return f->fileName().isEmpty() && !f->hasUnsavedEdits();
}

QString missingFileText(const QString &path)
{
    if (QFileInfo(path).isDir())
        return QStringLiteral("\"%1\" is a folder, not a file.").arg(path);
    return QStringLiteral("File \"%1\" not found.").arg(path);
}

} // namespace

MainWindow::MainWindow(ThemeStyler *styler, QWidget *parent)
    : QMainWindow(parent)
    , mIniStore(std::make_unique<IniSettingsStore>(storelocations::iniFileName()))
    , mStyler(styler)
{
    setObjectName(QStringLiteral("MFrm"));
    setWindowTitle(applicationTitle());
    resize(1024, 700);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mBanner = new DonationBanner(central);
    mPages = new QTabWidget(central);
    mPages->setObjectName(QStringLiteral("PC"));
    mPages->setTabsClosable(true);
    mPages->setMovable(true);
    mPages->tabBar()->setExpanding(false);
    layout->addWidget(mBanner);
    layout->addWidget(mPages, 1);
    setCentralWidget(central);
    connect(mPages, &QTabWidget::tabCloseRequested, this, [this](int index) { closePage(index); });
    connect(mBanner, &DonationBanner::closeClicked, this, [this] { showBanner(false); });

    createActions();
    createMenu();

    // The options live as long as the window.
    mOptions = new OptionsDialog(mIniStore.get(), mStyler, this);
    mOptions->restoreSettings();
    setAcceptDrops(true);
    mBanner->chooseText();

    mWindowState =
        new WindowStateStore(this, settings::mainwindow::prefix,
                             WindowStateStore::KeepState | WindowStateStore::KeepSize | WindowStateStore::KeepPosition);
    mWindowState->setSettingsStore(mIniStore.get());
    mWindowState->setVersionCheck(false);
    mWindowState->setDefaultShowCmd(ShowMaximized);
    mWindowState->addProperty<bool>(
        settings::mainwindow::bannerVisible, [this] { return isBannerShown(); },
        [this](const bool &on) { showBanner(on); });
    connect(mWindowState, &WindowStateStore::restored, this, [this] {
        mRecent.restore(*mWindowState);
        updateRecentMenu();
    });
    connect(mWindowState, &WindowStateStore::saving, this, [this] { mRecent.save(*mWindowState); });
}

MainWindow::~MainWindow()
{
    mWindowState->ownerDestroying();
    // The options write to the store on their way out: before the store goes.
    delete mOptions;
}

QString MainWindow::applicationTitle()
{
    return QStringLiteral("Orvo QlikView Data File Editor") + QString::fromUtf8(orvo::PlatformSuffix());
}

void MainWindow::setSingleInstance(SingleInstance *instance)
{
    if (mInstance)
        mInstance->disconnect(this);
    mInstance = instance;
    if (!instance)
        return;
    connect(instance, &SingleInstance::cmdLineReceived, this, &MainWindow::cmdLineReceived);
    connect(instance, &SingleInstance::activateRequested, this, &MainWindow::bringToFront);
}

void MainWindow::createActions()
{
    const auto make = [this](const QString &name, const QString &text, const QKeySequence &key) {
        auto *action = new QAction(text, this);
        action->setObjectName(name);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action); // shortcuts work without the menu
        return action;
    };
    mOpenAction = make(QStringLiteral("OpenActn"), QStringLiteral("Open"), {});
    mSaveAction = make(QStringLiteral("SaveActn"), QStringLiteral("Save"), {});
    mSaveAsAction = make(QStringLiteral("SaveAsActn"), QStringLiteral("Save As"), {});
    mNewTabAction = make(QStringLiteral("NewTabAct"), QStringLiteral("New Tab"), QKeySequence(Qt::CTRL | Qt::Key_T));
    mOptionsAction = make(QStringLiteral("OptionsActn"), QStringLiteral("Options..."), QKeySequence(Qt::Key_F10));
    mExitAction = make(QStringLiteral("ExitActn"), QStringLiteral("Exit"), QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(mOpenAction, &QAction::triggered, this, &MainWindow::openFile);
    connect(mSaveAction, &QAction::triggered, this, [this] {
        if (TableFrame *f = activeFrame())
            f->save();
    });
    connect(mSaveAsAction, &QAction::triggered, this, [this] {
        if (TableFrame *f = activeFrame())
            f->saveAs();
    });
    connect(mNewTabAction, &QAction::triggered, this, &MainWindow::newTab);
    connect(mOptionsAction, &QAction::triggered, this, &MainWindow::showOptions);
    connect(mExitAction, &QAction::triggered, this, &MainWindow::exit);
}

void MainWindow::createMenu()
{
    mApplicationMenu = new QMenu(this);
    mApplicationMenu->setObjectName(QStringLiteral("APM"));
    mApplicationMenu->setMinimumWidth(150);
    mApplicationMenu->addAction(mOpenAction);
    mApplicationMenu->addAction(mSaveAction);
    mApplicationMenu->addAction(mSaveAsAction);
    mApplicationMenu->addAction(mNewTabAction);
    mApplicationMenu->addAction(mOptionsAction);
    mApplicationMenu->addAction(mExitAction);
    mApplicationMenu->addSeparator();
    mRecentMenu = mApplicationMenu->addMenu(QStringLiteral("Recent Documents"));
    mRecentMenu->setMinimumWidth(300);
    for (int i = 0; i < RecentFiles::Count; ++i) {
        QAction *entry = mRecentMenu->addAction(QString());
        connect(entry, &QAction::triggered, this, [this, i] { openRecentFile(i); });
        mRecentActions.append(entry);
    }
    mApplicationMenu->addSeparator();
    mApplicationMenu->addAction(QStringLiteral("Close Menu"), mApplicationMenu, &QMenu::close);
    updateRecentMenu();

    // In a holder: the tab widget places its corner by the size hint, which
    // a fixed size alone does not change.
    auto *holder = new QWidget(this);
    auto *holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 3, 2, 2);
    mFileButton = new QToolButton(holder);
    holderLayout->addWidget(mFileButton);
    mFileButton->setObjectName(QStringLiteral("ASSB"));
    mFileButton->setText(QStringLiteral("File"));
    mFileButton->setFixedSize(58, 22);
    mFileButton->setMenu(mApplicationMenu);
    mFileButton->setPopupMode(QToolButton::InstantPopup);
    // Stands out like an office "File" button, whatever the theme.
    mFileButton->setStyleSheet(QStringLiteral(
        "QToolButton#ASSB { color: white; font-weight: bold; border: 1px solid #1F4E8C; border-radius: 3px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4A86D4, stop:1 #1F5FAF); }"
        "QToolButton#ASSB:hover, QToolButton#ASSB:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #5C97E0, stop:1 #2B6DC0); }"
        "QToolButton#ASSB::menu-indicator { image: none; width: 0px; }"));
    mFileButton->installEventFilter(this);
    mPages->setCornerWidget(holder, Qt::TopLeftCorner);

    // The menu opens on the first press, so the second press of a
    // double-click closes it: a menu closed that quickly by a click on the
    // button counts as a double-click on the button.
    connect(mApplicationMenu, &QMenu::aboutToShow, this,
            [this] { mMenuShownAt = QDateTime::currentMSecsSinceEpoch(); });
    connect(mApplicationMenu, &QMenu::aboutToHide, this, [this] {
        const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - mMenuShownAt;
        const bool onButton = mFileButton->rect().contains(mFileButton->mapFromGlobal(QCursor::pos()));
        if (onButton && elapsed <= QApplication::doubleClickInterval() &&
            (QApplication::mouseButtons() & Qt::LeftButton))
            showBanner(true);
    });
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mFileButton && event->type() == QEvent::MouseButtonDblClick) {
        // The banner comes back on a double-click of the "File" button.
        mApplicationMenu->close();
        showBanner(true);
        return true;
    }
    if (watched == mOpensWaitFor && event->type() == QEvent::Hide)
        modalClosed();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::updateRecentMenu()
{
    bool any = false;
    for (int i = 0; i < mRecentActions.size(); ++i) {
        const RecentFiles::Entry &e = mRecent.entry(i);
        QAction *action = mRecentActions.at(i);
        QString text = e.title;
        action->setText(text.replace(QLatin1Char('&'), QLatin1String("&&")));
        action->setToolTip(e.title);
        action->setVisible(e.visible && !e.title.isEmpty());
        any = any || action->isVisible();
    }
    mRecentMenu->setEnabled(any);
}

void MainWindow::showBanner(bool on)
{
    mBanner->setVisible(on);
}

bool MainWindow::isBannerShown() const
{
    return !mBanner->isHidden();
}

// ---- tabs ----

TableFrame *MainWindow::addPage()
{
    auto *frame = new TableFrame(mOptions, mPages);
    frame->setObjectName(QStringLiteral("QvFrame1") + QString::number(mPages->count()));
    connect(frame, &TableFrame::fileNameChanged, this,
            [this, frame](const QString &path) { frameFileNameChanged(frame, path); });
    connect(frame, &TableFrame::loadFinished, this, [this, frame] {
        // A failed load may take the frame's file name back without a word.
        setPageCaption(frame, frame->fileName());
        QTimer::singleShot(0, this, &MainWindow::afterLoad);
    });
    connect(frame, &TableFrame::newTabRequested, this, &MainWindow::newTab);
    frame->setStyler(mStyler);
    // The frame keeps only its form version, in the main window's INI store.
    frame->windowStateStore()->setSettingsStore(mIniStore.get());
    frame->windowStateStore()->restoreWindowPlacement();
    frame->setPartialLoad(mOptions->partialLoadByDefault());
    const int index = mPages->addTab(frame, frame->displayName());
    for (const auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        if (QWidget *button = mPages->tabBar()->tabButton(index, side))
            button->setToolTip(QStringLiteral("Close"));
    }
    mPages->setCurrentIndex(index);
    return frame;
}

bool MainWindow::closePage(int index)
{
    TableFrame *closing = frame(index);
    if (!closing || mPages->count() <= 1)
        return false;
    if (closing->isLoading()) {
        // The load still works on this frame: the tab goes when the load ends.
        if (!mClosesAfterLoad.contains(closing))
            mClosesAfterLoad.append(closing);
        return false;
    }
    if (closing->hasUnsavedEdits()) {
        mPages->setCurrentWidget(closing); // the question is about this tab
        if (!closing->maySaveChanges())
            return false;
    }
    const int active = mPages->currentIndex();
    if (active > 0)
        mPages->setCurrentIndex(active - 1);
    mPages->removeTab(mPages->indexOf(closing));
    closing->deleteLater();
    return true;
}

int MainWindow::pageCount() const
{
    return mPages->count();
}

TableFrame *MainWindow::frame(int index) const
{
    return qobject_cast<TableFrame *>(mPages->widget(index));
}

TableFrame *MainWindow::activeFrame() const
{
    return qobject_cast<TableFrame *>(mPages->currentWidget());
}

int MainWindow::indexOfFrame(const TableFrame *f) const
{
    for (int i = 0; i < mPages->count(); ++i) {
        if (frame(i) == f)
            return i;
    }
    return -1;
}

// Asks the frames, not the count of running loads (TableFrame::anyLoading):
// the count stays up until loadData returns, also over the load's closing
// notice box, while the opens and closes put off by a load go on from
// afterLoad as soon as the load has ended, when the count may still be up.
bool MainWindow::anyLoading() const
{
    for (int i = 0; i < mPages->count(); ++i) {
        if (TableFrame *f = frame(i); f && f->isLoading())
            return true;
    }
    return false;
}

void MainWindow::setPageCaption(TableFrame *f, const QString &path)
{
    const int index = indexOfFrame(f);
    if (index >= 0) {
        mPages->setTabText(index, f->displayName());
        mPages->setTabToolTip(index, path);
    }
}

void MainWindow::frameFileNameChanged(TableFrame *f, const QString &path)
{
    setPageCaption(f, path);
    addRecentFile(path);
}

void MainWindow::addRecentFile(const QString &path)
{
    if (path.isEmpty())
        return;
    mRecent.add(path);
    updateRecentMenu();
}

// ---- actions ----

void MainWindow::newTab()
{
    TableFrame *active = activeFrame();
    if (active && !active->mayStart(TableFrame::Need::NoLoadHere))
        return;
    addPage();
}

void MainWindow::openFile()
{
    // the frame's Open: it refuses while any tab loads
    if (TableFrame *active = activeFrame())
        active->openFile();
}

void MainWindow::showOptions()
{
    modaldialog::run(*mOptions);
    if (mInstance)
        mInstance->setActive(mOptions->singleCopy());
}

void MainWindow::exit()
{
    close();
}

// ---- window events ----

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!mShown) {
        mShown = true;
        prepareFirstShow();
    }
}

void MainWindow::prepareFirstShow()
{
    mOptions->restoreSettings();
    if (mInstance)
        mInstance->setActive(mOptions->singleCopy());
    addPage();
    if (!mStartupFileName.isEmpty())
        requestOpen(Road::StartUp, mStartupFileName);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (anyLoading()) {
        // Closing now would free a frame under its running load.
        mCloseAfterLoad = true;
        event->ignore();
        return;
    }
    // One question per tab holding edits; Cancel, or a save that fails,
    // keeps the window open.
    for (int i = 0; i < mPages->count(); ++i) {
        TableFrame *f = frame(i);
        if (!f || !f->hasUnsavedEdits())
            continue;
        mPages->setCurrentIndex(i);
        if (!f->maySaveChanges()) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void MainWindow::dropEvent(QDropEvent *event)
{
    QStringList paths;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths.append(QFileInfo(url.toLocalFile()).absoluteFilePath());
    }
    event->acceptProposedAction();
    openDroppedFiles(paths);
}

// ---- the roads into a tab ----

void MainWindow::openRecentFile(int index)
{
    if (index < 0 || index >= RecentFiles::Count)
        return;
    requestOpen(Road::Recent, mRecent.entry(index).title);
}

void MainWindow::openDroppedFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (isTableFile(path))
            requestOpen(Road::Drop, path);
    }
}

void MainWindow::cmdLineReceived(const QStringList &args)
{
    if (args.isEmpty())
        return;
    mStartupFileName = args.first();
    requestOpen(Road::SecondStart, args.first());
}

void MainWindow::requestOpen(Road road, const QString &path)
{
    if (path.isEmpty())
        return;
    mOpens.append(PendingOpen{road, path});
    // Never inside the caller: a drop or a forwarded command line may arrive
    // while a load yields to the event loop.
    QTimer::singleShot(0, this, &MainWindow::processOpens);
}

void MainWindow::processOpens()
{
    if (mRunningOpens)
        return;
    mRunningOpens = true;
    while (!mOpens.isEmpty() && !anyLoading() && !mCloseAfterLoad) {
        // A modal dialog works on the current tab: a new tab must not slip
        // in front of it.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            resumeOpensAfter(modal);
            break;
        }
        const PendingOpen open = mOpens.takeFirst();
        try {
            runOpen(open);
        } catch (const std::exception &e) {
            usermessage::error(this, fromStd(e.what()));
        }
    }
    mRunningOpens = false;
}

void MainWindow::resumeOpensAfter(QWidget *modal)
{
    if (mOpensWaitFor == modal)
        return;
    if (mOpensWaitFor)
        mOpensWaitFor->removeEventFilter(this);
    mOpensWaitFor = modal;
    modal->installEventFilter(this);
    connect(modal, &QObject::destroyed, this, &MainWindow::modalClosed, Qt::UniqueConnection);
}

void MainWindow::modalClosed()
{
    if (mOpensWaitFor)
        mOpensWaitFor->removeEventFilter(this);
    mOpensWaitFor = nullptr;
    // after the code that ran the dialog has finished with it
    QTimer::singleShot(0, this, &MainWindow::processOpens);
}

void MainWindow::runOpen(const PendingOpen &open)
{
    if (!fileExists(open.path)) {
        if (open.road == Road::Recent) {
            for (int i = 0; i < RecentFiles::Count; ++i) {
                if (mRecent.entry(i).title == open.path)
                    mRecent.hide(i);
            }
            updateRecentMenu();
        }
        usermessage::error(this, missingFileText(open.path));
        return;
    }

    switch (open.road) {
    case Road::StartUp:
        // The first tab, made when the window was first shown.
        if (frame(0) && isEmptyTab(frame(0)))
            loadInto(frame(0), open.path);
        else
            loadIntoNewPage(open.path);
        return;
    case Road::SecondStart:
        loadIntoNewPage(open.path); // always a new tab
        return;
    case Road::Drop:
    case Road::Recent: break;
    }

    // The first tab that shows the file or has none decides.
    for (int i = 0; i < mPages->count(); ++i) {
        TableFrame *f = frame(i);
        if (!f)
            continue;
        if (f->fileName() == open.path) {
            if (open.road == Road::Recent)
                mPages->setCurrentIndex(i);
            return;
        }
        if (isEmptyTab(f)) {
            mPages->setCurrentIndex(i);
            loadInto(f, open.path);
            return;
        }
    }
    loadIntoNewPage(open.path);
}

void MainWindow::loadIntoNewPage(const QString &path)
{
    TableFrame *f = addPage();
    // a tab made for a file that does not load would stay as an empty "Unknown"
    if (!f->loadData(path))
        closePage(indexOfFrame(f));
}

void MainWindow::loadInto(TableFrame *f, const QString &path)
{
    // The frame takes the name, and the recent files the path, only once the
    // file has loaded.
    f->loadData(path);
}

void MainWindow::afterLoad()
{
    if (anyLoading())
        return;
    const QList<QPointer<TableFrame>> closes = std::exchange(mClosesAfterLoad, {});
    for (const QPointer<TableFrame> &f : closes) {
        if (f)
            closePage(indexOfFrame(f));
    }
    if (mCloseAfterLoad) {
        mCloseAfterLoad = false;
        mOpens.clear();
        close();
        return;
    }
    processOpens();
}
