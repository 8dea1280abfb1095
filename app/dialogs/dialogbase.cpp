#include "dialogs/dialogbase.h"
#include "ui_dialogbase.h"

#include "settings/windowstorage.h"
#include "common/toolbarsizing.h"

#include <QKeyEvent>

DialogBase::DialogBase(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogBase)
    , mRegistryStore(std::make_unique<RegistryStandInStore>(RegistryStandInStore::Hive::LocalMachine))
    , mWindowState(new WindowStateStore(this, settings::dialogs::prefix, WindowStateStore::KeepPosition))
{
    ui->setupUi(this);
    mWindowState->setSettingsStore(mRegistryStore.get());
    connect(ui->OKBtn, &QPushButton::clicked, this, [this] { confirm(); });
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

DialogBase::~DialogBase()
{
    // The store is told while the form's widgets still exist; ui is deleted only after that.
    mWindowState->ownerDestroying();
    delete ui;
}

QWidget *DialogBase::content() const
{
    return ui->Panel2;
}

QPushButton *DialogBase::okButton() const
{
    return ui->OKBtn;
}

QPushButton *DialogBase::cancelButton() const
{
    return ui->CancelBtn;
}

void DialogBase::confirm()
{
    accept();
}

void DialogBase::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with any modifier other than the keypad one, for example Ctrl+Enter, goes on to
        // QDialog unchanged.
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        confirm();
        return;
    case Qt::Key_Escape: reject(); return;
    default: break;
    }
    QDialog::keyPressEvent(event);
}

void DialogBase::showEvent(QShowEvent *event)
{
    // Toolbars are sized before Qt's own show handling runs.
    fixFormToolbars(this);
    QDialog::showEvent(event);
}
