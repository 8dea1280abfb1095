#include "mfrm.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MFrm window;
    window.show();
    return app.exec();
}
