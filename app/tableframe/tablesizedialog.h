#pragma once

#include "dialogs/dialogbase.h"

namespace Ui {
class TableSizeDialog;
}

// "Change Size": the caller fills rows and columns, runs the dialog and
// reads both back after OK.
class TableSizeDialog : public DialogBase
{
    Q_OBJECT
public:
    explicit TableSizeDialog(QWidget *parent = nullptr);
    ~TableSizeDialog() override;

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
    Ui::TableSizeDialog *ui;
};
