#include "dialogs/dialogbase.h"
#include "ui_dialogbase.h"

#include "settings/windowstorage.h"
#include "common/toolbarsizing.h"

#include <QKeyEvent>

DlgFrm::DlgFrm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DlgFrm)
    , mArs(std::make_unique<RegistryStorage>(RegistryStorage::Hive::LocalMachine))
    , mFs(new FormStorage(this, settings::dialogs::prefix, FormStorage::KeepPosition))
{
    ui->setupUi(this);
    mFs->setAppStorage(mArs.get());
    connect(ui->OKBtn, &QPushButton::clicked, this, [this] { okBtnClick(); });
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

DlgFrm::~DlgFrm()
{
    mFs->ownerDestroying();
    delete ui;
}

QWidget *DlgFrm::panel2() const
{
    return ui->Panel2;
}

QPushButton *DlgFrm::okBtn() const
{
    return ui->OKBtn;
}

QPushButton *DlgFrm::cancelBtn() const
{
    return ui->CancelBtn;
}

void DlgFrm::okBtnClick()
{
    accept();
}

void DlgFrm::keyPressEvent(QKeyEvent *event)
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

void DlgFrm::showEvent(QShowEvent *event)
{
    fixFormToolbars(this);
    QDialog::showEvent(event);
}
