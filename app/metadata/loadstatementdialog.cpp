/*
 * Sets up the load statement dialog: a text editor fills the dialog's content area, three named
 * editor commands are hidden, and OK is relabelled as the copy command with its bar widened for
 * the longer caption.
 */
#include "metadata/loadstatementdialog.h"

#include "texteditor/texteditorframe.h"

#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>

LoadStatementDialog::LoadStatementDialog(QWidget *parent)
    : DialogBase(parent)
    , mEditor(new TextEditorFrame(content()))
{
    setObjectName(QStringLiteral("LoadStatementFrm"));
    setWindowTitle(QStringLiteral("Generate Load Statement"));
    setSizeGripEnabled(true);
    mEditor->setObjectName(QStringLiteral("se"));
    auto *box = new QVBoxLayout(content());
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(mEditor);
    // Hides the named editor commands; the statement itself is put into the editor by the caller
    // through editor().
    for (const char *name : {"tbOpen", "s2", "miOpen"})
        mEditor->action(QString::fromLatin1(name))->setVisible(false);
    okButton()->setText(QStringLiteral("Copy to Clipboard"));
    // the caption needs more room than the bar's designed width
    okButton()->parentWidget()->setMaximumWidth(QWIDGETSIZE_MAX);
    okButton()->parentWidget()->setMinimumWidth(0);
    resize(600, 420);
}
