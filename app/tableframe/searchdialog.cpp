/*
 * Builds the search dialog, which is also the base of the replace dialog: a field-name box whose
 * first item stands for all fields, a search text box with history, a case option, and OK and
 * Cancel. A WindowStateStore keeps the window placement, plus the properties registered through
 * the store helpers as getter and setter pairs under the dialog's settings prefix. Each
 * constructor first builds the rows, then orders tabs, fixes the size and registers its
 * properties. done() refuses OK while the field name matches no item; otherwise it records the
 * history through formCloseQuery before closing. showEvent centres the dialog when the store holds
 * no saved position.
 */
#include "tableframe/searchdialog.h"

#include "settings/windowstorage.h"
#include "common/usermessage.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Watches a combo box's key presses and never consumes them. For Enter it only clears the
// selection first, so the box then handles Enter with the text shown.
class EnterRunsDialog : public QObject
{
public:
    explicit EnterRunsDialog(QComboBox *box)
        : QObject(box)
        , mBox(box)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Only while the popup list is closed, since with the list open Enter picks an item;
            // the lineEdit check covers boxes that are not editable.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mBox->lineEdit() && !mBox->view()->isVisible())
                mBox->lineEdit()->deselect();
        }
        // The event still reaches the box, because the base filter returns false.
        return QObject::eventFilter(watched, event);
    }

private:
    QComboBox *mBox;
};

// The dialog's window state, size and position are all restored.
constexpr auto kPlacement = WindowStateStore::KeepState | WindowStateStore::KeepSize | WindowStateStore::KeepPosition;

} // namespace

SearchDialog::SearchDialog(QWidget *parent)
    : SearchDialog(parent, QStringLiteral("Search Text"), settings::searchdialog::prefix)
{
    // The plain search dialog has no extra widgets after the search text.
    orderTabs({});
    fixSize();
    namespace sd = settings::searchdialog;
    storeCaseOption(sd::caseSensitive);
    storeItems(mSearchText, sd::searchHistory);
    storeText(mSearchText, sd::searchText);
}

// This protected constructor serves ReplaceDialog with its own caption and prefix. The store
// exists before build, ready for the later store calls.
SearchDialog::SearchDialog(QWidget *parent, const QString &caption, const QString &prefix)
    : QDialog(parent)
    , mWindowState(new WindowStateStore(this, prefix, kPlacement))
{
    build(caption);
}

SearchDialog::~SearchDialog()
{
    mWindowState->ownerDestroying();
}

QComboBox *SearchDialog::makeTextBox(QWidget *parent, const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // the history is kept by the close upkeep, not by Enter in the box
    box->setInsertPolicy(QComboBox::NoInsert);
    // The box shows up to 12 history entries and is wide enough for 28 characters.
    box->setMaxVisibleItems(12);
    box->setMinimumContentsLength(28);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    keepTypedText(box);
    return box;
}

void SearchDialog::keepTypedText(QComboBox *box)
{
    // A text is never swapped for a history entry in another case: Enter
    // looks the text up with the completer's case rule.
    box->completer()->setCaseSensitivity(Qt::CaseSensitive);
    // Enter with the text selected (as the dialog opens) would only accept
    // the inline completion; it runs the dialog with the text shown.
    box->installEventFilter(new EnterRunsDialog(box));
}

void SearchDialog::build(const QString &caption)
{
    // Any caption other than "Search Text" gets the replace dialog's object name.
    setObjectName(caption == QLatin1String("Search Text") ? QStringLiteral("qSearchDialog")
                                                          : QStringLiteral("qReplaceDialog"));
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(8);
    mGrid = new QGridLayout;
    mGrid->setHorizontalSpacing(8);
    mGrid->setVerticalSpacing(6);
    outer->addLayout(mGrid);

    mFieldName = new QComboBox(this);
    mFieldName->setObjectName(QStringLiteral("cbFieldName"));
    mFieldName->setEditable(true);
    mFieldName->setInsertPolicy(QComboBox::NoInsert);
    keepTypedText(mFieldName);
    addTextRow(QStringLiteral("&Field Name:"), QStringLiteral("Label3"), mFieldName);
    mSearchText = makeTextBox(this, QStringLiteral("cbSearchText"));
    addTextRow(QStringLiteral("&Search for:"), QStringLiteral("Label1"), mSearchText);

    mOptions = new QGroupBox(QStringLiteral("Options"), this);
    mOptions->setObjectName(QStringLiteral("gbSearchOptions"));
    auto *optionsLayout = new QVBoxLayout(mOptions);
    mCaseSensitive = new QCheckBox(QStringLiteral("C&ase sensitivity"), mOptions);
    mCaseSensitive->setObjectName(QStringLiteral("cbSearchCaseSensitive"));
    optionsLayout->addWidget(mCaseSensitive);
    outer->addWidget(mOptions);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    mOK = new QPushButton(QStringLiteral("OK"), this);
    mOK->setObjectName(QStringLiteral("btnOK"));
    mOK->setDefault(true);
    mCancel = new QPushButton(QStringLiteral("Cancel"), this);
    mCancel->setObjectName(QStringLiteral("btnCancel"));
    mCancel->setAutoDefault(false);
    buttons->addWidget(mOK);
    buttons->addWidget(mCancel);
    outer->addLayout(buttons);
    connect(mOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SearchDialog::addTextRow(const QString &label, const QString &labelName, QComboBox *box)
{
    // A fresh QGridLayout reports one row with no item at (0, 0), so the first row goes to 0 and
    // later rows are appended. The field name takes row 0, the search text row 1 and the
    // replacement text row 2.
    const int row = mGrid->rowCount() == 1 && !mGrid->itemAtPosition(0, 0) ? 0 : mGrid->rowCount();
    auto *l = new QLabel(label, this);
    l->setObjectName(labelName);
    // The buddy lets the label's & shortcut move focus into the box.
    l->setBuddy(box);
    mGrid->addWidget(l, row, 0);
    mGrid->addWidget(box, row, 1);
}

// The tab chain runs: search text, extra widgets, case option, OK, Cancel, field name. Focus
// starts in the search text.
void SearchDialog::orderTabs(std::initializer_list<QWidget *> afterSearchText)
{
    QWidget *previous = mSearchText;
    for (QWidget *w : afterSearchText) {
        setTabOrder(previous, w);
        previous = w;
    }
    for (QWidget *w : {static_cast<QWidget *>(mCaseSensitive), static_cast<QWidget *>(mOK),
                       static_cast<QWidget *>(mCancel), static_cast<QWidget *>(mFieldName)}) {
        setTabOrder(previous, w);
        previous = w;
    }
    mSearchText->setFocus();
}

void SearchDialog::fixSize()
{
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void SearchDialog::storeItems(QComboBox *box, const Setting<QStringList> &setting)
{
    // Saves every item in order; loading replaces the box's items with the saved list.
    mWindowState->addProperty<QStringList>(
        setting,
        [box] {
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            return items;
        },
        [box](const QStringList &items) {
            box->clear();
            box->addItems(items);
        });
}

void SearchDialog::storeItemIndex(QComboBox *box, const Setting<int> &setting)
{
    mWindowState->addProperty<int>(
        setting, [box] { return box->currentIndex(); },
        [box](const int &i) { box->setCurrentIndex(i >= 0 && i < box->count() ? i : -1); });
}

void SearchDialog::storeText(QComboBox *box, const Setting<QString> &setting)
{
    mWindowState->addProperty<QString>(
        setting, [box] { return box->currentText(); }, [box](const QString &s) { box->setEditText(s); });
}

void SearchDialog::storeCaseOption(const Setting<bool> &setting)
{
    mWindowState->addProperty<bool>(
        setting, [this] { return caseSensitive(); }, [this](const bool &on) { setCaseSensitive(on); });
}

void SearchDialog::setSettingsStore(SettingsStore *store)
{
    mWindowState->setSettingsStore(store);
}

QString SearchDialog::searchText() const
{
    return mSearchText->currentText();
}

void SearchDialog::setSearchText(const QString &text)
{
    mSearchText->setEditText(text);
}

bool SearchDialog::caseSensitive() const
{
    return mCaseSensitive->isChecked();
}

void SearchDialog::setCaseSensitive(bool on)
{
    mCaseSensitive->setChecked(on);
}

void SearchDialog::setFieldNames(const QStringList &names, const QString &current, int currentItem)
{
    mFieldName->clear();
    mFieldName->addItem(allFieldsText());
    mFieldName->addItems(names);
    // currentItem is kept only when it is in range and its text equals current. Otherwise the
    // exact name is searched, falling back to item 0, all fields. Example: names {"A", "B"},
    // current "B" and currentItem 5 give 2.
    if (currentItem < 0 || currentItem >= mFieldName->count() || mFieldName->itemText(currentItem) != current)
        currentItem = std::max(0, findField(current));
    mFieldName->setCurrentIndex(currentItem);
}

int SearchDialog::findField(const QString &text) const
{
    // Matches only the whole string in the same letter case.
    return mFieldName->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

int SearchDialog::fieldIndex() const
{
    // the item chosen, unless the text was typed over since
    const int chosen = mFieldName->currentIndex();
    const QString text = mFieldName->currentText();
    // Gives -1 when the typed text matches no item.
    return chosen >= 0 && mFieldName->itemText(chosen) == text ? chosen : findField(text);
}

QString SearchDialog::fieldText() const
{
    // When nothing matches, the index is -1 and the text is empty.
    return mFieldName->itemText(fieldIndex());
}

void SearchDialog::addToHistory(QComboBox *box)
{
    const QString text = box->currentText();
    // Empty text is never recorded.
    if (text.isEmpty())
        return;
    // An exact match moves to the top instead of appearing twice; entries that differ only in case
    // stay separate.
    const int old = box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (old >= 0)
        box->removeItem(old);
    box->insertItem(0, text);
    box->setCurrentIndex(0);
    box->setEditText(text);
}

void SearchDialog::formCloseQuery()
{
    addToHistory(mSearchText);
}

// OK with an unknown field name keeps the dialog open, shows the error, and selects the name for
// retyping. Cancel or closing the window ends the dialog without recording history.
void SearchDialog::done(int result)
{
    if (result == QDialog::Accepted && fieldIndex() < 0) {
        // a mistyped name must not widen the search to every field
        usermessage::error(this, QStringLiteral("No field is named \"%1\".").arg(mFieldName->currentText()));
        mFieldName->setFocus();
        mFieldName->lineEdit()->selectAll();
        return;
    }
    if (result == QDialog::Accepted)
        formCloseQuery();
    QDialog::done(result);
}

void SearchDialog::showEvent(QShowEvent *event)
{
    // The store placed the dialog when it holds a position; else the centre
    // of the screen.
    SettingsStore *store = mWindowState->settingsStore();
    // The key is the prefix, a backslash and the normal-position name. Without a store or that
    // key, the dialog is centred on its parent's screen, or else on the primary screen.
    if (!store || !store->hasValue(mWindowState->prefix() + QLatin1Char('\\') + settings::placement::normPos)) {
        QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
    // The base runs after the move, so the window appears at its final place.
    QDialog::showEvent(event);
}
