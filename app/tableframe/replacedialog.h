#pragma once

#include "tableframe/searchdialog.h"

// "Replace text": the search dialog with a replacement text and its
// history, below the search text. Its values live in the section
// "TextReplaceDialog"; on OK both texts move to the top of their histories.
class ReplaceDialog : public SearchDialog
{
    Q_OBJECT
public:
    explicit ReplaceDialog(QWidget *parent = nullptr);

    QString replaceText() const;
    void setReplaceText(const QString &text);
    QComboBox *replaceTextBox() const { return mReplaceText; }

protected:
    void formCloseQuery() override;

private:
    QComboBox *mReplaceText;
};
