/*
 * Extends the search dialog with a replacement text row. It binds the history, selected index and
 * text of both text boxes, plus the case option, to the replace dialog's settings keys. On an
 * accepted close the base records the search text first, then the replacement text is recorded.
 */
#include "tableframe/replacedialog.h"

#include <QComboBox>

ReplaceDialog::ReplaceDialog(QWidget *parent)
    : SearchDialog(parent, QStringLiteral("Replace text"), settings::replacedialog::prefix)
    , mReplaceText(makeTextBox(this, QStringLiteral("cbReplaceText")))
{
    addTextRow(QStringLiteral("&Replace with:"), QStringLiteral("Label2"), mReplaceText);
    orderTabs({mReplaceText});
    fixSize();
    namespace rd = settings::replacedialog;
    // Both boxes get the same three bindings; only the settings keys differ by box.
    for (QComboBox *box : {mReplaceText, searchTextBox()}) {
        const bool replace = box == mReplaceText;
        storeItems(box, replace ? rd::replaceHistory : rd::searchHistory);
        storeItemIndex(box, replace ? rd::replaceIndex : rd::searchIndex);
        storeText(box, replace ? rd::replaceText : rd::searchText);
    }
    storeCaseOption(rd::caseSensitive);
}

QString ReplaceDialog::replaceText() const
{
    return mReplaceText->currentText();
}

void ReplaceDialog::setReplaceText(const QString &text)
{
    mReplaceText->setEditText(text);
}

void ReplaceDialog::formCloseQuery()
{
    SearchDialog::formCloseQuery();
    // Runs after the base, so both histories are updated before the dialog closes.
    addToHistory(mReplaceText);
}
