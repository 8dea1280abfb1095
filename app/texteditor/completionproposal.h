#pragma once

#include <QKeySequence>
#include <QObject>
#include <QStringList>

class QsciScintilla;
class QTimer;

// A completion list for a text editor. While attached to an editor, typing
// one of the trigger characters starts a timer; when it runs out (or on the
// shortcut) the items that begin with the word before the caret are listed,
// and choosing one with Tab, Enter or a click replaces that word by the
// item's entry of the insert list (the item itself when that list has none).
// A word ends at the end-of-token characters. Without matching items
// nothing is shown.
class CompletionProposal : public QObject
{
    Q_OBJECT
public:
    explicit CompletionProposal(QObject *parent = nullptr);
    ~CompletionProposal() override;

    QString title() const { return QStringLiteral("Completion Proposal"); }

    QStringList itemList() const { return mItems; }
    // The lists as one text, entries separated by the delimiter.
    QChar delimiter() const { return mDelimiter; }
    void setDelimiter(QChar c) { mDelimiter = c; }
    void setItemListText(const QString &text);
    void setInsertListText(const QString &text);

    QString triggerChars() const { return mTriggerChars; }
    void setTriggerChars(const QString &chars) { mTriggerChars = chars; }
    QString endOfTokenChars() const { return mEndOfTokenChars; }
    int timerInterval() const;
    QKeySequence shortCut() const { return mShortCut; }

    // Attaches to an editor (null detaches); one editor at a time.
    void setEditor(QsciScintilla *editor);
    QsciScintilla *editor() const { return mEditor; }

    // The word before the caret.
    QString currentToken() const;
    // The items offered for the current word, in list order.
    QStringList matches() const;
    // Shows the list now; false when nothing matches (or no editor).
    bool execute();

private:
    void charAdded(int ch);
    void chosen(int id, const QString &text);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QsciScintilla *mEditor = nullptr;
    QList<QMetaObject::Connection> mConnections;
    QTimer *mTimer;
    QStringList mItems, mInserts;
    QChar mDelimiter = QLatin1Char(',');
    QString mTriggerChars = QStringLiteral(".");
    QString mEndOfTokenChars = QStringLiteral("()[]. ");
    QKeySequence mShortCut{Qt::CTRL | Qt::Key_Space};
    QStringList mShown; // the items of the list on screen
};
