#pragma once

#include "tabledoc/qvdocument.h"

#include <QWidget>

class OrvoPropDlgFrm;

// The document of one tab: one table (QvDocument) shown in a virtual grid,
// with its toolbar and status bar.
class QvFrame : public QWidget
{
    Q_OBJECT
public:
    // options: the program's options dialog, read at the moment of use.
    explicit QvFrame(OrvoPropDlgFrm *options, QWidget *parent = nullptr);
    ~QvFrame() override;

    orvo::QvDocument &document() { return mDoc; }
    const orvo::QvDocument &document() const { return mDoc; }

    QString fileName() const;
    // Sets the file name (emits fileNameChanged) without loading.
    void setFileName(const QString &fileName);
    // Loads a file in the mode of the "Partial" button. A failure is shown in
    // a message box and the frame keeps its table; returns false then.
    bool loadData(const QString &fileName);
    bool isLoading() const { return mDoc.Loading(); }
    bool isModified() const { return mDoc.Modified(); }

    bool partialLoad() const;
    void setPartialLoad(bool on);

public slots:
    void tbOpenClick();      // the Open command: file dialog, then load
    void tbRefreshClick();   // reload in the current mode

signals:
    // A new file name (TWriteData of the frame): the host updates its recent
    // files and the tab caption.
    void fileNameChanged(const QString &fileName);
    void loadFinished(bool ok);

private:
    orvo::QvDocument mDoc;
    OrvoPropDlgFrm *mOptions;
    bool mPartial = false;
};
