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
    enum PageId { WelcomeP, UseMaskP, SourceIsTableOrSqlP, ReadyP };

    explicit ImportWizard(QWidget *parent = nullptr);
    ~ImportWizard() override;

    DataSet *dataSet() const;
    void setDataSet(DataSet *ds);

    // The parts a caller or a test drives.
    QLineEdit *fe() const { return mFe; }
    QComboBox *cbSheet() const { return mCbSheet; }
    QTableView *gData() const { return mGData; }
    ImportPreviewModel *preview() const { return mPreview; }
    QPushButton *startBtn() const { return mStartBtn; }
    QProgressBar *pb() const { return mPb; }
    QLabel *routeMapPicture() const { return mPicture; }
    bool importing() const { return mImporting; }

    // "Process Now": imports every preview row.
    void startBtnClick();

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
    void formShow();
    void pageChanged(int id);
    void browse();
    bool useMaskPNextButtonClick();
    bool sourceIsTableOrSqlPNextButtonClick();
    void importRow(int row);
    void setImporting(bool on);

    QPointer<DataSet> mDs;
    std::unique_ptr<orvo::Workbook> mXls;
    int mSheetId = -1; // from 1; -1 when the name was not found
    int mRowCount = 0;
    int mColCount = 0;
    QString mSheetName;
    bool mImporting = false;
    bool mShown = false;

    QLabel *mPicture = nullptr;
    QLineEdit *mFe = nullptr;
    QComboBox *mCbSheet = nullptr;
    QLabel *mProgressLbl = nullptr;
    QPushButton *mStartBtn = nullptr;
    QProgressBar *mPb = nullptr;
    QTableView *mGData = nullptr;
    ImportPreviewModel *mPreview = nullptr;
};

// Runs the wizard modally over `parent` on a data set; grids showing the data
// set do not follow the inserted records until it closes.
void showImportWizard(QWidget *parent, DataSet *ds);

// Makes the wizard the grid frames' import command (shown only by frames
// whose host shows "Import Data").
void installImportWizard();
