#include "qvframe.h"

#include "orvopropdlgfrm.h"

#include <QFileDialog>
#include <QMessageBox>

QvFrame::QvFrame(OrvoPropDlgFrm *options, QWidget *parent)
    : QWidget(parent)
    , mOptions(options)
{
    mDoc.OnChangeFile = [this](const std::string &name) {
        emit fileNameChanged(QString::fromStdString(name));
    };
    mPartial = mOptions && mOptions->partialLoadByDefault();
}

QvFrame::~QvFrame() = default;

QString QvFrame::fileName() const
{
    return QString::fromStdString(mDoc.FileName());
}

void QvFrame::setFileName(const QString &fileName)
{
    mDoc.SetFileName(fileName.toStdString());
}

bool QvFrame::partialLoad() const
{
    return mPartial;
}

void QvFrame::setPartialLoad(bool on)
{
    mPartial = on;
}

bool QvFrame::loadData(const QString &fileName)
{
    if (fileName.isEmpty() || isLoading())
        return false;
    mDoc.PartialLoad = mPartial;
    bool ok = false;
    try {
        ok = mDoc.LoadData(fileName.toStdString());
    } catch (const std::exception &e) {
        QMessageBox::critical(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
    emit loadFinished(ok);
    return ok;
}

void QvFrame::tbOpenClick()
{
    if (isLoading())
        return;
    const QString name = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("QlikView Files (*.qvd *.qvx)"));
    if (!name.isEmpty())
        loadData(name);
}

void QvFrame::tbRefreshClick()
{
    if (!isLoading())
        loadData(fileName());
}
