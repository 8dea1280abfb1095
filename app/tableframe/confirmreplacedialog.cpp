/*
 * Builds the one shared box that asks before each replacement, and works out where to show it.
 * theInstance holds a guarded pointer, so instance() makes a new dialog after the old one was
 * deleted, and hasInstance and freeInstance read and clear that same pointer. The constructor lays
 * out an icon, a wrapping question label and four answer buttons. Each button ends the modal run
 * with its Answer value, and exec() returns that value. setQuestion fills the label and refits the
 * box; placeNear computes a spot beside an editor line, and prepareCentred centres the box on the
 * primary screen.
 */
#include "tableframe/confirmreplacedialog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

// QPointer turns null when the dialog is destroyed by any route, so later calls never see a
// dangling pointer.
QPointer<ConfirmReplaceDialog> &theInstance()
{
    static QPointer<ConfirmReplaceDialog> dialog;
    return dialog;
}

} // namespace

ConfirmReplaceDialog *ConfirmReplaceDialog::instance()
{
    QPointer<ConfirmReplaceDialog> &d = theInstance();
    // On the first call, or after freeInstance or deleteLater removed the previous dialog, a new
    // one is made without a parent.
    if (!d) {
        d = new ConfirmReplaceDialog;
        // the program's end takes it along
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, d, &QObject::deleteLater);
    }
    return d;
}

bool ConfirmReplaceDialog::hasInstance()
{
    return !theInstance().isNull();
}

void ConfirmReplaceDialog::freeInstance()
{
    // Deleting through the guarded pointer nulls it. With no instance, data() is null and the
    // delete does nothing.
    delete theInstance().data();
}

QString ConfirmReplaceDialog::questionText(const QString &replaceText)
{
    // The text goes in as it stands; the label shows plain text, so markup in the search text
    // appears literally.
    return QStringLiteral("Replace this occurence of \"%1\"?").arg(replaceText);
}

ConfirmReplaceDialog::ConfirmReplaceDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmReplaceDialog"));
    setWindowTitle(QStringLiteral("Confirm replace"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    mImage = new QLabel(this);
    mImage->setObjectName(QStringLiteral("Image1"));
    mImage->setFixedSize(32, 32);
    mImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(32, 32));
    mConfirmation = new QLabel(this);
    mConfirmation->setObjectName(QStringLiteral("lblConfirmation"));
    mConfirmation->setWordWrap(true);
    // Quotes and angle brackets in the replaced text show as typed instead of being read as rich
    // text.
    mConfirmation->setTextFormat(Qt::PlainText);
    mConfirmation->setMinimumWidth(300);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(mImage, 0, Qt::AlignTop);
    top->addWidget(mConfirmation, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Each row maps an Answer to a button object name and caption; the rows give the left-to-right
    // order after the stretch.
    const struct
    {
        Answer answer;
        const char *name, *caption;
    } defs[] = {{Yes, "btnReplace", "&Yes"},
                {No, "btnSkip", "&No"},
                {Cancel, "btnCancel", "Cancel"},
                {YesToAll, "btnReplaceAll", "Yes to &all"}};
    for (const auto &def : defs) {
        auto *b = new QPushButton(QString::fromLatin1(def.caption), this);
        b->setObjectName(QString::fromLatin1(def.name));
        // With auto-default off on every button, Enter triggers only Yes, which is made the
        // default below.
        b->setAutoDefault(false);
        // done(result) makes exec() return this Answer. Cancel equals QDialog::Rejected, so
        // closing the window gives the same result as the Cancel button.
        const int result = def.answer;
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons->addWidget(b);
        // The array is indexed by Answer value: Cancel 0, Yes 1, No 2, YesToAll 3, which fills all
        // four slots.
        mButtons[def.answer] = b;
    }
    mButtons[Yes]->setDefault(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(12);
    outer->addLayout(top);
    outer->addLayout(buttons);
    // A fixed-size constraint keeps the dialog at its layout's size hint, so new question text
    // grows or shrinks it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

ConfirmReplaceDialog::~ConfirmReplaceDialog() = default;

QPushButton *ConfirmReplaceDialog::button(Answer answer) const
{
    // There is no range check: answer must be one of the four Answer values.
    return mButtons[answer];
}

QString ConfirmReplaceDialog::question() const
{
    return mConfirmation->text();
}

void ConfirmReplaceDialog::setQuestion(const QString &replaceText)
{
    mConfirmation->setText(questionText(replaceText));
    // Refits to the newly wrapped text so the size is right before the caller positions the box.
    adjustSize();
}

// Horizontally, a box wider than the editor is centred over it: with editor left 0, width 400 and
// box width 500, x becomes -50. A box that would pass the editor's right edge is moved left to end
// there. Any other x, even one left of the editor, stays. Vertically, a line whose bottom lies
// below two thirds of the editor gets the box above it, 4 pixels clear; otherwise the box goes 4
// pixels below the line. Example: top 100, height 300, y2 350 > 300, so with y1 330 and h 120, y
// is 206.
QPoint ConfirmReplaceDialog::placeNear(const QSize &size, const QRect &editorRect, int x, int y1, int y2)
{
    const int w = size.width(), h = size.height();
    const int ew = editorRect.width(), eh = editorRect.height();
    if (w >= ew)
        x = editorRect.left() - (w - ew) / 2;
    else if (x + w > editorRect.left() + ew)
        x = editorRect.left() + ew - w;
    // two thirds of the height, rounded to the nearest pixel
    const int twoThirds = int(std::lround(double(eh) * 2.0 / 3.0));
    const int y = y2 > editorRect.top() + twoThirds ? y1 - h - 4 : y2 + 4;
    return {x, y};
}

void ConfirmReplaceDialog::prepareCentred(const QString &replaceText)
{
    setQuestion(replaceText);
    // Without a primary screen the dialog stays where it is. frameGeometry includes the window
    // frame, so the whole window is centred.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}
