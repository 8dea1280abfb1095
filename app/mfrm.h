#pragma once

#include <QMainWindow>

// The main window: one tab per open file.
class MFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit MFrm(QWidget *parent = nullptr);
};
