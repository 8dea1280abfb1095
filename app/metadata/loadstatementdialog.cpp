#include "metadata/loadstatementdialog.h"

#include "texteditor/texteditorframe.h"

#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>

LoadStatementDialog::LoadStatementDialog(QWidget *parent)
    : DialogBase(parent)
    , mSe(new TextEditorFrame(panel2()))
{
    setObjectName(QStringLiteral("LoadStatementFrm"));
    setWindowTitle(QStringLiteral("Generate Load Statement"));
    setSizeGripEnabled(true);
    mSe->setObjectName(QStringLiteral("se"));
    auto *box = new QVBoxLayout(panel2());
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(mSe);
    for (const char *name : {"tbOpen", "s2", "miOpen"})
        mSe->action(QString::fromLatin1(name))->setVisible(false);
    okBtn()->setText(QStringLiteral("Copy to Clipboard"));
    // the caption needs more room than the bar's designed width
    okBtn()->parentWidget()->setMaximumWidth(QWIDGETSIZE_MAX);
    okBtn()->parentWidget()->setMinimumWidth(0);
    resize(600, 420);
}
