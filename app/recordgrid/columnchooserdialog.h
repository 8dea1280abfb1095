#pragma once

#include "dialogs/dialogbase.h"

class RecordGrid;
class QListWidget;

namespace Ui {
class ColumnChooserDialog;
}

// The column chooser: the grid's hidden columns (sorted) and visible
// columns (in screen order) in two lists, moved between them with ">",
// ">>", "<", "<<" or a double-click. OK shows and hides the grid's columns
// by their titles; Cancel changes nothing. It keeps no position.
class ColumnChooserDialog : public DialogBase
{
    Q_OBJECT
public:
    explicit ColumnChooserDialog(QWidget *parent = nullptr);
    ~ColumnChooserDialog() override;

    // Fills the lists from the grid and shows the dialog modally.
    int execFor(RecordGrid *grid);
    // Fills the lists from the grid (what execFor does before showing).
    void fill(RecordGrid *grid);

    QListWidget *hiddenColumnList() const;
    QListWidget *shownColumnList() const;
    void includeSelected();
    void excludeSelected();
    void includeAll();
    void excludeAll();

protected:
    void confirm() override;

private:
    static void moveSelected(QListWidget *list, QListWidget *items);
    static int getFirstSelection(const QListWidget *list);
    void setItem(QListWidget *list, int index);
    void moveAll(QListWidget *from, QListWidget *to);
    void setButtons();

    Ui::ColumnChooserDialog *ui;
    RecordGrid *mGrid = nullptr;
};

// Opens the column chooser on a grid (modal over the grid's window).
void customizeGridColumns(RecordGrid *grid);
