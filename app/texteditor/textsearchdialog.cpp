/*
 * Builds the modal search dialog and its replace variant from Qt widgets. Both hold only what
 * their callers set through the accessors. The caller fills the dialog, runs it, and reads the
 * values back. The search and replace boxes are editable combo boxes whose item lists serve as
 * histories, exchanged as CR LF-joined text. On acceptance, done() calls the virtual
 * keepHistories, which moves the current texts to the top of their lists. The replace dialog
 * extends the base's text grid with a second row and its own history.
 */
#include "texteditor/textsearchdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The most history entries historyOf hands out, however many the box holds.
constexpr int kHistoryOut = 10;

QComboBox *textBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert); // the history is kept on OK only
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

} // namespace

TextSearchDialog::TextSearchDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Search Text"));
    auto *outer = new QVBoxLayout(this);
    // Kept in a member so the replace dialog can add its row beneath the search row through
    // textRows().
    mRows = new QGridLayout;
    mSearchText = textBox(this);
    mSearchText->setObjectName(QStringLiteral("cbSearchText"));
    auto *label = new QLabel(QStringLiteral("&Search for:"), this);
    label->setBuddy(mSearchText);
    mRows->addWidget(label, 0, 0);
    mRows->addWidget(mSearchText, 0, 1);
    outer->addLayout(mRows);

    auto *groups = new QHBoxLayout;
    auto *direction = new QGroupBox(QStringLiteral("Direction"), this);
    direction->setObjectName(QStringLiteral("rgSearchDirection"));
    auto *dirLayout = new QVBoxLayout(direction);
    mForward = new QRadioButton(QStringLiteral("&Forward"), direction);
    mBackward = new QRadioButton(QStringLiteral("&Backward"), direction);
    // A new dialog searches forward until setSearchBackwards says otherwise.
    mForward->setChecked(true);
    dirLayout->addWidget(mForward);
    dirLayout->addWidget(mBackward);
    dirLayout->addStretch();
    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    options->setObjectName(QStringLiteral("gbSearchOptions"));
    auto *optLayout = new QVBoxLayout(options);
    mCaseSensitive = new QCheckBox(QStringLiteral("C&ase sensitivity"), options);
    mWholeWords = new QCheckBox(QStringLiteral("&Whole words only"), options);
    mFromCursor = new QCheckBox(QStringLiteral("Search from &caret"), options);
    mSelectedOnly = new QCheckBox(QStringLiteral("&Selected text only"), options);
    mCaseSensitive->setObjectName(QStringLiteral("cbSearchCaseSensitive"));
    mWholeWords->setObjectName(QStringLiteral("cbSearchWholeWords"));
    mFromCursor->setObjectName(QStringLiteral("cbSearchFromCursor"));
    mSelectedOnly->setObjectName(QStringLiteral("cbSearchSelectedOnly"));
    for (QCheckBox *box : {mCaseSensitive, mWholeWords, mFromCursor, mSelectedOnly})
        optLayout->addWidget(box);
    groups->addWidget(direction);
    groups->addWidget(options, 1);
    outer->addLayout(groups);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter in a text box triggers OK, which accepts and keeps the histories.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    resize(332, 180);
}

QString TextSearchDialog::searchText() const
{
    return mSearchText->currentText();
}
void TextSearchDialog::setSearchText(const QString &text)
{
    mSearchText->setEditText(text);
}
QString TextSearchDialog::searchTextHistory() const
{
    return historyOf(mSearchText);
}

void TextSearchDialog::setSearchTextHistory(const QString &lines)
{
    setHistory(mSearchText, lines);
}

bool TextSearchDialog::searchBackwards() const
{
    return mBackward->isChecked();
}
// The two radio buttons share one group box and are exclusive, so checking one unchecks the other.
void TextSearchDialog::setSearchBackwards(bool on)
{
    (on ? mBackward : mForward)->setChecked(true);
}
bool TextSearchDialog::searchCaseSensitive() const
{
    return mCaseSensitive->isChecked();
}
void TextSearchDialog::setSearchCaseSensitive(bool on)
{
    mCaseSensitive->setChecked(on);
}
bool TextSearchDialog::searchWholeWords() const
{
    return mWholeWords->isChecked();
}
void TextSearchDialog::setSearchWholeWords(bool on)
{
    mWholeWords->setChecked(on);
}
bool TextSearchDialog::searchFromCursor() const
{
    return mFromCursor->isChecked();
}
void TextSearchDialog::setSearchFromCursor(bool on)
{
    mFromCursor->setChecked(on);
}
bool TextSearchDialog::searchInSelectionOnly() const
{
    return mSelectedOnly->isChecked();
}
void TextSearchDialog::setSearchInSelectionOnly(bool on)
{
    mSelectedOnly->setChecked(on);
}

// Only an accepted result touches the histories; cancelling leaves the lists as they were set.
void TextSearchDialog::done(int result)
{
    if (result == QDialog::Accepted)
        keepHistories();
    QDialog::done(result);
}

void TextSearchDialog::keepHistories()
{
    moveToTop(mSearchText);
}

// With items "a", "b", "c" and the text "b", the list becomes "b", "a", "c". An empty text is
// never added, and because the match is case-sensitive, "B" would become a new entry alongside
// "b".
void TextSearchDialog::moveToTop(QComboBox *box)
{
    const QString text = box->currentText();
    if (text.isEmpty())
        return;
    const int at = box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (at >= 0)
        box->removeItem(at);
    box->insertItem(0, text);
    box->setEditText(text); // removing the item may have cleared it
}

QString TextSearchDialog::historyOf(const QComboBox *box)
{
    // Items are read from the top, so the newest entries are the ones handed on.
    QStringList items;
    for (int i = 0; i < box->count() && i < kHistoryOut; ++i)
        items << box->itemText(i);
    return items.join(QStringLiteral("\r\n"));
}

void TextSearchDialog::setHistory(QComboBox *box, const QString &lines)
{
    // clear() empties the edit text as well, so the text shown is saved and restored afterwards.
    const QString text = box->currentText();
    box->clear();
    // Without this check, splitting an empty string would add one empty entry. With it, "x\r\ny"
    // becomes the items "x" and "y".
    if (!lines.isEmpty()) {
        QString all = lines;
        all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        box->addItems(all.split(QLatin1Char('\n')));
    }
    box->setEditText(text);
}

// Inserts its replacement text as row 1 of the base's grid, directly under the search text.
TextReplaceDialog::TextReplaceDialog(QWidget *parent)
    : TextSearchDialog(parent)
{
    setWindowTitle(QStringLiteral("Replace text"));
    mReplaceText = textBox(this);
    mReplaceText->setObjectName(QStringLiteral("cbReplaceText"));
    auto *label = new QLabel(QStringLiteral("&Replace with:"), this);
    label->setBuddy(mReplaceText);
    textRows()->addWidget(label, 1, 0);
    textRows()->addWidget(mReplaceText, 1, 1);
    // The search box is private to the base, so it is found by the object name the base gave it,
    // making Tab go from it straight to the replacement box.
    setTabOrder(findChild<QComboBox *>(QStringLiteral("cbSearchText")), mReplaceText);
    resize(332, 210);
}

QString TextReplaceDialog::replaceText() const
{
    return mReplaceText->currentText();
}
void TextReplaceDialog::setReplaceText(const QString &text)
{
    mReplaceText->setEditText(text);
}
QString TextReplaceDialog::replaceTextHistory() const
{
    return historyOf(mReplaceText);
}
void TextReplaceDialog::setReplaceTextHistory(const QString &lines)
{
    setHistory(mReplaceText, lines);
}

// The base moves the search text to the top first, then the replacement text is moved the same
// way.
void TextReplaceDialog::keepHistories()
{
    TextSearchDialog::keepHistories();
    moveToTop(mReplaceText);
}
