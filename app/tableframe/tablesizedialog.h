#pragma once

#include "dialogs/dialogbase.h"

namespace Ui {
class SizeDlgFrm;
}

// "Change Size": the caller fills rows and columns, runs the dialog and
// reads both back after OK.
class SizeDlgFrm : public DlgFrm
{
    Q_OBJECT
public:
    explicit SizeDlgFrm(QWidget *parent = nullptr);
    ~SizeDlgFrm() override;

    int rows() const;
    void setRows(int rows);
    int columns() const;
    void setColumns(int columns);
    // The largest values the spin edits take (from 1 upwards).
    void setMaximums(int rows, int columns);

protected:
    // Typing goes into the Rows box, replacing its number.
    void showEvent(QShowEvent *event) override;

private:
    Ui::SizeDlgFrm *ui;
};
