/*
 * Offers a completion list in an attached QScintilla editor. setEditor installs an event filter
 * and connects the editor's character-added, user-list and destroyed signals. A trigger character
 * restarts a single-shot timer; its timeout, like the shortcut caught by the filter, calls
 * execute. execute filters the items by the word before the caret and shows them as a user list
 * tagged ListId. chosen maps the picked item to its insert text by index and replaces the word
 * with it. The item and insert lists are split with the delimiter in force when their text is set.
 */
#include "texteditor/completionproposal.h"

#include <Qsci/qsciscintilla.h>

#include <QKeyEvent>
#include <QTimer>

namespace {

// Tags the user list so chosen ignores picks from lists shown under other ids.
constexpr int ListId = 1;
using Sci = QsciScintillaBase;

} // namespace

CompletionProposal::CompletionProposal(QObject *parent)
    : QObject(parent)
    , mTimer(new QTimer(this))
{
    mTimer->setSingleShot(true);
    mTimer->setInterval(300);
    connect(mTimer, &QTimer::timeout, this, [this] { execute(); });
}

CompletionProposal::~CompletionProposal()
{
    setEditor(nullptr);
}

int CompletionProposal::timerInterval() const
{
    return mTimer->interval();
}

void CompletionProposal::setItemListText(const QString &text)
{
    // An empty text gives no items; split would give one empty item, which matches every token. A
    // later delimiter change does not re-split lists already set.
    mItems = text.isEmpty() ? QStringList() : text.split(mDelimiter);
}

void CompletionProposal::setInsertListText(const QString &text)
{
    mInserts = text.isEmpty() ? QStringList() : text.split(mDelimiter);
}

void CompletionProposal::setEditor(QsciScintilla *editor)
{
    if (editor == mEditor)
        return;
    // Detaching first stops a pending timer and drops the old connections, so no timeout or signal
    // acts on a previous editor.
    mTimer->stop();
    for (const QMetaObject::Connection &c : std::as_const(mConnections))
        disconnect(c);
    mConnections.clear();
    if (mEditor)
        mEditor->removeEventFilter(this);
    mEditor = editor;
    if (!editor)
        return;
    editor->installEventFilter(this);
    mConnections << connect(editor, &QsciScintillaBase::SCN_CHARADDED, this, &CompletionProposal::charAdded)
                 << connect(editor, &QsciScintilla::userListActivated, this, &CompletionProposal::chosen)
                 << connect(editor, &QObject::destroyed, this, [this] {
                        // Once the editor is gone, clearing mEditor makes currentToken, execute
                        // and chosen return early.
                        mTimer->stop();
                        mEditor = nullptr;
                        mConnections.clear();
                    });
}

void CompletionProposal::charAdded(int ch)
{
    // Only ASCII characters can be triggers. Any other typed character stops the timer, so the
    // list appears only when a trigger was the last key for the whole interval, for example "."
    // followed by 300 ms without typing.
    if (ch > 0 && ch < 0x80 && mTriggerChars.contains(QLatin1Char(char(ch))))
        mTimer->start();
    else
        mTimer->stop();
}

QString CompletionProposal::currentToken() const
{
    if (!mEditor)
        return {};
    const long pos = mEditor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long line = mEditor->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos);
    const long start = mEditor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const QString before = mEditor->text(int(start), int(pos));
    qsizetype from = before.size();
    // Walks back from the caret to the first end-of-token character or tab. With "foo(bar.ba"
    // before the caret, the token is "ba"; at the start of a line it is empty, and then every item
    // matches.
    while (from > 0 && !mEndOfTokenChars.contains(before.at(from - 1)) && before.at(from - 1) != QLatin1Char('\t'))
        --from;
    return before.mid(from);
}

QStringList CompletionProposal::matches() const
{
    const QString token = currentToken();
    QStringList out;
    for (const QString &item : mItems)
        if (item.startsWith(token, Qt::CaseInsensitive))
            out << item;
    return out;
}

bool CompletionProposal::execute()
{
    mTimer->stop();
    if (!mEditor)
        return false;
    mShown = matches();
    if (mShown.isEmpty())
        return false;
    // the list keeps our order; Tab and Enter choose
    mEditor->SendScintilla(Sci::SCI_AUTOCSETORDER, Sci::SC_ORDER_CUSTOM);
    mEditor->showUserList(ListId, mShown);
    return mEditor->isListActive();
}

void CompletionProposal::chosen(int id, const QString &text)
{
    if (id != ListId || !mEditor)
        return;
    // The first item with equal text picks the insert entry. An item without an entry at that
    // index inserts its own text.
    const qsizetype i = mItems.indexOf(text);
    const QString insert = i >= 0 && i < mInserts.size() ? mInserts.at(i) : text;
    const long pos = mEditor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    // Scintilla positions count bytes, so the token's length is taken in UTF-8 bytes to select it
    // back from the caret.
    const long tokenBytes = long(currentToken().toUtf8().size());
    mEditor->SendScintilla(Sci::SCI_SETSEL, pos - tokenBytes, pos);
    mEditor->replaceSelectedText(insert);
}

bool CompletionProposal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mEditor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (QKeySequence(key->keyCombination()) == mShortCut) {
            execute();
            // Consuming the key keeps the shortcut from reaching the editor.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
