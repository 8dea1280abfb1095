#pragma once

#include <QDialog>

class RecordGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The grid's find dialog: a text, the column to look in (or all), the
// case option; "Find Next" moves the grid to the next cell holding the text.
class RecordGridFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RecordGridFindDialog(RecordGrid *grid);

    QLineEdit *textEdit() const { return mText; }
    // Returns whether a cell was found.
    bool findNext();

protected:
    void showEvent(QShowEvent *event) override;

private:
    RecordGrid *mGrid;
    QLineEdit *mText;
    QComboBox *mColumn;
    QCheckBox *mCase;
    QLabel *mStatus;
};
