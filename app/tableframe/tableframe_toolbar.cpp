// The table frame's toolbar, popup menu and status bar.
#include "tableframe/tableframe.h"

#include "common/flowlayout.h"
#include "common/icons.h"
#include "tableframe/lockkeys.h"
#include "common/themes.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// Builds the frame's toolbar, popup menu and status bar. Every command is a QAction made by
// makeAction and registered in mActions under its object name, which is how the popup,
// updateUndoActions and the icon fallbacks find it. buildToolbar must run before buildPopup,
// because each popup item that mirrors a toolbar command looks that command up by name and uses it
// straight away. Both the toolbar and the status bar are appended to the frame's layout as a
// QVBoxLayout. The status bar keeps its labels in mPanels, indexed by the panel constants, with
// the progress bar standing at index ProgressPanel, and a timer polls the lock keys each second.
QAction *TableFrame::makeAction(const QString &name, const QString &caption, const QString &hint,
                                void (TableFrame::*handler)())
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    // With no handler the action starts disabled; tbAddTab is enabled again later with a
    // connection of its own.
    if (handler)
        connect(a, &QAction::triggered, this, handler);
    else
        a->setEnabled(false); // a command of its own issue, not built yet
    // Registering under the object name lets later code reach the action by that name, e.g.
    // "tbUndo" in updateUndoActions.
    mActions.insert(name, a);
    return a;
}

void TableFrame::buildToolbar()
{
    // name becomes the action's object name and key, caption its text, hint its tooltip, and icon
    // the theme icon name; a null handler gives a disabled action.
    struct Button
    {
        const char *name, *caption, *hint, *icon;
        void (TableFrame::*handler)();
    };
    struct Group
    {
        const char *name, *caption;
        std::initializer_list<Button> buttons;
    };
    // Groups appear in this order, each as its own toolbar with its caption underneath and a
    // vertical line after it.
    const Group groups[] = {
        {"tb1",
         "File",
         {{"tbOpen", "Open", "Open", "document-open", &TableFrame::openFile},
          {"tbSave", "Save     ", "Save", "document-save", &TableFrame::save},
          {"tbSaveAs", "Save As", "Save As", "document-save-as", &TableFrame::saveAs},
          {"tbAddTab", "New", "New", "document-new", nullptr}}},
        {"tb2",
         "Clipboard",
         {{"tbPaste", "Paste", "Paste", "edit-paste", &TableFrame::paste},
          {"tbCopy", "Copy", "Copy", "edit-copy", &TableFrame::copy},
          {"tbCut", "Cut", "Cut", "edit-cut", &TableFrame::cut},
          {"tbUndo", "Undo", "Undo", "edit-undo", &TableFrame::undo},
          {"tbRedo", "Redo", "Redo", "edit-redo", &TableFrame::redo}}},
        {"tb4",
         "Layout",
         {{"tbDeleteRow", "Delete Row(s)", "Delete Row", "list-remove", &TableFrame::deleteRows},
          {"AddRow", "Add Row  ", "Insert Row", "list-add", &TableFrame::insertRow},
          {"tbAddCol", "Insert Column", "Insert Column", "insert-object", &TableFrame::insertColumn},
          {"tbDeleteField", "Delete Colum(s)", "Delete Column", "edit-delete", &TableFrame::deleteColumns}}},
        {"tb5",
         "Find",
         {{"tbFind", "Search ", "Search", "edit-find", &TableFrame::search},
          {"tbReS", "Replace", "Replace", "edit-find-replace", &TableFrame::replace},
          {"rbRepeatSearch", "Repeat ", "Repeat Search", "go-next", &TableFrame::repeatSearch}}},
        {"tb6",
         "Export",
         {{"tbExcelExport", "Excel", "Export Data Into Excel", "x-office-spreadsheet", &TableFrame::exportToExcel}}},
        {"tb7",
         "Miscellaneous",
         {{"tbMark", "Mark", "Mark Value", "bookmark-new", &TableFrame::markValues},
          {"tbUnMarkAll", "UnMark", "Un Mark Values", "edit-clear", &TableFrame::unmarkAll},
          {"tbAutoFormat", "Fit to content", "Fit to content", "zoom-fit-best", &TableFrame::fitToContent},
          {"tbAbout", "About", "About", "help-about", &TableFrame::showAbout},
          {"tbWeb", "Help", "Ask question and hope for the best", "help-browser", &TableFrame::openSupportForum},
          {"tbDonate", "Donate", "Donate", "emblem-favorite", &TableFrame::openDonationPage},
          {"tbMetaData", "Metadata", "Table Metadata", "document-properties", &TableFrame::showMetadata}}},
        {"AdvToolBar1",
         "Load",
         {{"tbPartial", "Partial", "Load 1000 Records Only", "format-justify-fill", &TableFrame::togglePartialLoad},
          {"tbRefresh", "Reload", "Reload Data", "view-refresh", &TableFrame::reload}}},
    };

    // Runs before any QIcon::fromTheme lookup below.
    themeIconsFallback();
    auto *pager = new QFrame(this);
    pager->setObjectName(QStringLiteral("AdvToolBarPager1"));
    pager->setProperty("stylerPanel", true);
    // The theme colours every button's text; commands not available stay grey.
    pager->setStyleSheet(QStringLiteral("QToolBar QToolButton:disabled { color: #8C8C8C; }"));
    // Groups wrap onto a second line when the window is narrow.
    auto *flow = new FlowLayout(pager, 0);
    flow->setContentsMargins(2, 2, 2, 0);
    for (const Group &g : groups) {
        auto *box = new QWidget(pager);
        auto *outer = new QHBoxLayout(box);
        outer->setContentsMargins(0, 0, 2, 0);
        outer->setSpacing(2);
        auto *col = new QVBoxLayout;
        col->setSpacing(0);
        auto *bar = new QToolBar(QString::fromLatin1(g.caption), box);
        bar->setObjectName(QString::fromLatin1(g.name));
        // Text under the icon, so each button shows its caption as well.
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->setIconSize(QSize(24, 24));
        for (const Button &b : g.buttons) {
            QAction *a = makeAction(QString::fromLatin1(b.name), QString::fromLatin1(b.caption),
                                    QString::fromLatin1(b.hint), b.handler);
            a->setIcon(QIcon::fromTheme(QString::fromLatin1(b.icon)));
            bar->addAction(a);
        }
        auto *caption = new QLabel(QString::fromLatin1(g.caption), box);
        caption->setAlignment(Qt::AlignCenter);
        QFont small = caption->font();
        // The group's caption is 85 % of the label font, e.g. 10 pt becomes 8.5 pt.
        small.setPointSizeF(small.pointSizeF() * 0.85);
        caption->setFont(small);
        col->addWidget(bar);
        col->addWidget(caption);
        outer->addLayout(col);
        // Compares addresses with the array's last element, so only the last group gets no
        // separator line.
        if (&g != std::end(groups) - 1) {
            auto *line = new QFrame(box);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            outer->addWidget(line);
        }
        flow->addWidget(box);
    }

    QAction *partial = mActions.value(QStringLiteral("tbPartial"));
    // Checkable so the button shows whether partial loading is on.
    partial->setCheckable(true);
    // the host's New, which asks mayStart() itself: nothing of this frame changes
    connect(mActions.value(QStringLiteral("tbAddTab")), &QAction::triggered, this, &TableFrame::newTabRequested);
    // makeAction disabled it for its null handler; it is enabled here once it has its connection.
    mActions.value(QStringLiteral("tbAddTab"))->setEnabled(true);
    // Icons the desktop theme lacks come from the style.
    const auto fallback = [this](const char *name, QStyle::StandardPixmap sp) {
        QAction *a = mActions.value(QString::fromLatin1(name));
        if (a->icon().isNull())
            a->setIcon(style()->standardIcon(sp));
    };
    fallback("tbOpen", QStyle::SP_DialogOpenButton);
    fallback("tbSave", QStyle::SP_DialogSaveButton);
    fallback("tbSaveAs", QStyle::SP_DriveFDIcon);
    fallback("tbAddTab", QStyle::SP_FileIcon);
    fallback("tbRefresh", QStyle::SP_BrowserReload);
    fallback("tbAbout", QStyle::SP_MessageBoxInformation);
    fallback("tbWeb", QStyle::SP_DialogHelpButton);
    fallback("tbDeleteField", QStyle::SP_TrashIcon);
    fallback("tbMetaData", QStyle::SP_FileDialogDetailedView);
    fallback("tbPartial", QStyle::SP_FileDialogListView);
    fallback("tbAutoFormat", QStyle::SP_TitleBarMaxButton);
    fallback("tbUndo", QStyle::SP_ArrowBack);
    fallback("tbRedo", QStyle::SP_ArrowForward);
    // Any action registered so far that still has no icon gets one drawn from its text, and every
    // one then gets the faded disabled state.
    for (QAction *a : std::as_const(mActions)) {
        if (a->icon().isNull())
            a->setIcon(letterIcon(a->text()));
        a->setIcon(withFadedDisabledState(a->icon()));
    }
    // The pager is appended to the frame's layout after whatever that layout already holds.
    static_cast<QVBoxLayout *>(layout())->addWidget(pager);
}

void TableFrame::buildPopup()
{
    mPopup = new QMenu(this);
    mPopup->setObjectName(QStringLiteral("pm"));
    // With sameAs the handler is null, so makeAction creates the item disabled and the toolbar
    // command's state is copied onto it; otherwise the item calls its own handler.
    const auto item = [this](const char *name, const char *caption, const QKeySequence &key, const char *sameAs,
                             void (TableFrame::*handler)()) {
        QAction *a = makeAction(QString::fromLatin1(name), QString::fromLatin1(caption), QString(), handler);
        if (sameAs) {
            // the toolbar's command under another name: enabled with it
            QAction *command = mActions.value(QString::fromLatin1(sameAs));
            a->setEnabled(command->isEnabled());
            // The item keeps following the command's enabled state from now on, and triggering it
            // triggers the command.
            connect(command, &QAction::enabledChanged, a, &QAction::setEnabled);
            connect(a, &QAction::triggered, command, &QAction::trigger);
        }
        // Wherever the focus is in the window: a message box or a closed
        // editor may leave it outside the frame. Only the shown tab's frame
        // answers, as the frames of the other tabs are hidden.
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        // Added to the frame as well, so the shortcut works while the popup is closed.
        addAction(a);
        mPopup->addAction(a);
    };
    // An empty key sequence leaves an item without a shortcut.
    const QKeySequence none;
    item("MenuItem1", "Open", none, "tbOpen", nullptr);
    item("MenuItem2", "Save", QKeySequence(Qt::CTRL | Qt::Key_S), "tbSave", nullptr);
    item("SavetotheRepository1", "Save As", none, "tbSaveAs", nullptr);
    mPopup->addSeparator();
    item("SelectAll1", "Select All", QKeySequence(Qt::CTRL | Qt::Key_A), nullptr, &TableFrame::selectAll);
    item("MenuItem9", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X), "tbCut", nullptr);
    item("MenuItem6", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), "tbCopy", nullptr);
    item("MenuItem8", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V), "tbPaste", nullptr);
    item("Undo1", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), "tbUndo", nullptr);
    item("Redo1", "Redo", QKeySequence(Qt::CTRL | Qt::Key_Y), "tbRedo", nullptr);
    // Replaces the single shortcut set by item with two, so both Ctrl+Y and Ctrl+Shift+Z redo.
    mActions.value(QStringLiteral("Redo1"))
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // The hidden separator keeps its place in the menu without showing.
    mPopup->addSeparator()->setVisible(false); // MenuItem7
    item("Find1", "Search...", QKeySequence(Qt::CTRL | Qt::Key_F), "tbFind", nullptr);
    item("RepeatSearch1", "Repeat Search...", QKeySequence(Qt::Key_F3), "rbRepeatSearch", nullptr);
    item("Replace1", "Replace...", QKeySequence(Qt::CTRL | Qt::Key_R), "tbReS", nullptr);
    mPopup->addSeparator();
    item("ableMetadata1", "Metadata...", QKeySequence(Qt::Key_F5), "tbMetaData", nullptr);
    // Field metadata has no toolbar button and calls its own handler.
    item("FieldMetadata1", "Field Metadata...", QKeySequence(Qt::Key_F6), nullptr, &TableFrame::showFieldMetadata);
    mPopup->addSeparator();
    item("RenameTable1", "Rename Table...", none, nullptr, &TableFrame::renameTable);
    item("Size1", "Change Size...", none, nullptr, &TableFrame::changeSize);
    mPopup->addSeparator();
    item("InsertColumn1", "Insert Column", QKeySequence(Qt::CTRL | Qt::Key_Insert), "tbAddCol", nullptr);
    item("DeleteColumn1", "Delete Column(s)", QKeySequence(Qt::CTRL | Qt::Key_Delete), "tbDeleteField", nullptr);
    mPopup->addSeparator();
    item("InsertRow1", "Insert Row", QKeySequence(Qt::SHIFT | Qt::Key_Insert), "AddRow", nullptr);
    item("DeleteRow1", "Delete Row(s)", QKeySequence(Qt::SHIFT | Qt::Key_Delete), "tbDeleteRow", nullptr);
}

void TableFrame::buildStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusPanel"));
    bar->setSizeGripEnabled(false);
    // Each entry's index is its panel's index in mPanels and in statusText; the index
    // ProgressPanel itself belongs to the progress bar made below.
    const struct
    {
        const char *text, *hint;
        int minWidth;
    } panels[ProgressPanel] = {
        {"Search", "", 50},
        {"00:00:00", "Time Taken", 0},
        {"0", "Records Per Second", 0},
        {"0", "Records Loaded", 0},
        {"NUM", "", 0},
        {"CAPS", "", 0},
        {"Not Loaded", "", 80},
        {"", "", 300},
    };
    for (int i = 0; i < ProgressPanel; ++i) {
        auto *l = new QLabel(QString::fromLatin1(panels[i].text), bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setToolTip(QString::fromLatin1(panels[i].hint));
        l->setMinimumWidth(panels[i].minWidth);
        l->setContentsMargins(4, 0, 4, 0);
        // The time, speed and record count panels keep their numbers centred.
        if (i >= TimePanel && i <= RecordsPanel)
            l->setAlignment(Qt::AlignCenter);
        // The cell panel keeps a fixed width so long values do not push the other panels around,
        // and plain text shows a value literally even when it looks like markup.
        if (i == CellPanel) {
            l->setFixedWidth(300);
            l->setTextFormat(Qt::PlainText);
        }
        mPanels[i] = l;
        // Only the step panel stretches, taking the width the others leave.
        bar->addWidget(l, i == StepPanel ? 1 : 0);
    }
    mProgress = new QProgressBar(bar);
    mProgress->setObjectName(QStringLiteral("StatusPanel8"));
    mProgress->setTextVisible(true);
    // Shows the value as a percentage, e.g. 40 of the 0 to 100 range reads "40%".
    mProgress->setFormat(QStringLiteral("%p%"));
    mProgress->setFixedWidth(160);
    mProgress->setMaximumHeight(16);
    mProgress->setRange(0, 100);
    mProgress->setValue(0);
    bar->addWidget(mProgress);
    static_cast<QVBoxLayout *>(layout())->addWidget(bar);

    // The lock keys are read every 1000 ms, and once right away so the panels are right before the
    // first tick.
    mLockTimer = new QTimer(this);
    connect(mLockTimer, &QTimer::timeout, this, &TableFrame::updateLockKeys);
    mLockTimer->start(1000);
    updateLockKeys();
}

void TableFrame::updateLockKeys()
{
    // An unknown state hides the panel; a known one shows it, enabled only while the key is on.
    const auto show = [](QLabel *l, std::optional<bool> on) {
        l->setVisible(on.has_value());
        l->setEnabled(on.value_or(false));
    };
    show(mPanels[NumLockPanel], lockkeys::numLock());
    show(mPanels[CapsLockPanel], lockkeys::capsLock());
}

QString TableFrame::statusText(int panel) const
{
    // The progress bar's text is its formatted percentage, e.g. "40%".
    if (panel == ProgressPanel)
        return mProgress->text();
    // Any index outside 0 to ProgressPanel gives an empty string.
    return panel >= 0 && panel < ProgressPanel ? mPanels[panel]->text() : QString();
}
