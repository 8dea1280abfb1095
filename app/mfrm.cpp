/*
 * Main window with a tab widget as its central area, sized 1024 by 700.
 */
#include "mfrm.h"

#include <QTabWidget>

MFrm::MFrm(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Orvo QVD/QVX Files Editor (64bit)"));
    setCentralWidget(new QTabWidget(this));
    resize(1024, 700);
}
