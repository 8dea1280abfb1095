#include "dialogs/dialogbase.h"
#include "ui_dialogbase.h"

#include "settings/windowstorage.h"
#include "common/toolbarsizing.h"

#include <QKeyEvent>

DialogBase::DialogBase(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogBase)
    , mArs(std::make_unique<RegistryStandInStore>(RegistryStandInStore::Hive::LocalMachine))
    , mFs(new WindowStateStore(this, settings::dialogs::prefix, WindowStateStore::KeepPosition))
{
    ui->setupUi(this);
    mFs->setAppStorage(mArs.get());
    connect(ui->OKBtn, &QPushButton::clicked, this, [this] { okBtnClick(); });
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

DialogBase::~DialogBase()
{
    mFs->ownerDestroying();
    delete ui;
}

QWidget *DialogBase::panel2() const
{
    return ui->Panel2;
}

QPushButton *DialogBase::okBtn() const
{
    return ui->OKBtn;
}

QPushButton *DialogBase::cancelBtn() const
{
    return ui->CancelBtn;
}

void DialogBase::okBtnClick()
{
    accept();
}

void DialogBase::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        okBtnClick();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void DialogBase::showEvent(QShowEvent *event)
{
    fixFormToolbars(this);
    QDialog::showEvent(event);
}
