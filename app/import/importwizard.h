#pragma once

#include <QPointer>
#include <QWizard>

#include <memory>

class DataSet;
class ImportPreviewModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace orvo {
class Workbook;
}

// "Data Import Wizard": the rows of one sheet of a workbook (XLS, XLSX, XLSM,
// XLSB) into a data set. Pages: welcome, the file, the sheet, and the
// preview with "Process Now", which inserts one record per sheet row (the
// first row too) and writes "OK" or "Failed-" and the reason beside it.
// Sheet columns go to the data set's visible fields in their order.
class ImportWizard : public QWizard
{
    Q_OBJECT
public:
    enum PageId { WelcomePage, FilePage, SheetPage, ReadyPage };

    explicit ImportWizard(QWidget *parent = nullptr);
    ~ImportWizard() override;

    DataSet *dataSet() const;
    void setDataSet(DataSet *ds);

    // The parts a caller or a test drives.
    QLineEdit *fileEdit() const { return mFileEdit; }
    QComboBox *sheetBox() const { return mSheetBox; }
    QTableView *sheetGrid() const { return mSheetGrid; }
    ImportPreviewModel *preview() const { return mPreview; }
    QPushButton *startButton() const { return mStartButton; }
    QProgressBar *progressBar() const { return mProgressBar; }
    QLabel *routeMapPicture() const { return mPicture; }
    bool importing() const { return mImporting; }

    // "Process Now": imports every preview row.
    void importRows();

    void done(int result) override;

protected:
    bool validateCurrentPage() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWizardPage *makeWelcomePage();
    QWizardPage *makeFilePage();
    QWizardPage *makeSheetPage();
    QWizardPage *makeReadyPage();
    QWidget *makeRouteMap();
    void prepareFirstShow();
    void pageChanged(int id);
    void browse();
    bool acceptFilePage();
    bool acceptSheetPage();
    void importRow(int row);
    void setImporting(bool on);

    QPointer<DataSet> mDataSet;
    std::unique_ptr<orvo::Workbook> mWorkbook;
    int mSheetId = -1; // from 1; -1 when the name was not found
    int mRowCount = 0;
    int mColCount = 0;
    QString mSheetName;
    bool mImporting = false;
    bool mShown = false;

    QLabel *mPicture = nullptr;
    QLineEdit *mFileEdit = nullptr;
    QComboBox *mSheetBox = nullptr;
    QLabel *mProgressLabel = nullptr;
    QPushButton *mStartButton = nullptr;
    QProgressBar *mProgressBar = nullptr;
    QTableView *mSheetGrid = nullptr;
    ImportPreviewModel *mPreview = nullptr;
};

// Runs the wizard modally over `parent` on a data set; grids showing the data
// set do not follow the inserted records until it closes.
void showImportWizard(QWidget *parent, DataSet *ds);

// Makes the wizard the grid frames' import command (shown only by frames
// whose host shows "Import Data").
void installImportWizard();
