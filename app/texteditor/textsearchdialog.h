#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QRadioButton;

// The text editor's search dialog. It keeps nothing between runs: its caller
// fills it through the properties, shows it modally and reads them back.
// Closing with OK puts the search text first in its history (the history
// properties hand on at most 10 entries).
class TextSearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TextSearchDialog(QWidget *parent = nullptr);

    QString searchText() const;
    void setSearchText(const QString &text);
    // The first 10 history entries joined by CR LF; setting replaces them by the lines given.
    QString searchTextHistory() const;
    void setSearchTextHistory(const QString &lines);
    bool searchBackwards() const;
    void setSearchBackwards(bool on);
    bool searchCaseSensitive() const;
    void setSearchCaseSensitive(bool on);
    bool searchWholeWords() const;
    void setSearchWholeWords(bool on);
    bool searchFromCursor() const;
    void setSearchFromCursor(bool on);
    bool searchInSelectionOnly() const;
    void setSearchInSelectionOnly(bool on);

    void done(int result) override;

protected:
    // On OK: the texts go first in their histories.
    virtual void keepHistories();
    // Puts the box's text first in its list (once), keeping the text shown.
    static void moveToTop(QComboBox *box);
    static QString historyOf(const QComboBox *box);
    static void setHistory(QComboBox *box, const QString &lines);
    // The replace dialog adds its rows under the search text's row.
    QGridLayout *textRows() const { return mRows; }

private:
    QGridLayout *mRows;
    QComboBox *mSearchText;
    QRadioButton *mForward, *mBackward;
    QCheckBox *mCaseSensitive, *mWholeWords, *mFromCursor, *mSelectedOnly;
};

// The text editor's replace dialog: the search dialog with a replacement text.
class TextReplaceDialog : public TextSearchDialog
{
    Q_OBJECT
public:
    explicit TextReplaceDialog(QWidget *parent = nullptr);

    QString replaceText() const;
    void setReplaceText(const QString &text);
    QString replaceTextHistory() const;
    void setReplaceTextHistory(const QString &lines);

protected:
    void keepHistories() override;

private:
    QComboBox *mReplaceText;
};
