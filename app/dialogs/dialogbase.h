#pragma once

#include <QDialog>

#include <memory>

class WindowStateStore;
class QPushButton;
class RegistryStandInStore;

namespace Ui {
class DialogBase;
}

// The base of the program's modal dialogs: the content() area above a button
// bar with OK and Cancel. Enter anywhere in the dialog runs confirm(),
// Esc closes it with Cancel. Its form storage keeps the position in the
// machine-wide store under "DlgFrm" (one position shared by every dialog
// that keeps this storage). The caller owns the dialog: make it on the stack
// or give it a parent, show it with exec() and read its values afterwards.
class DialogBase : public QDialog
{
    Q_OBJECT
public:
    explicit DialogBase(QWidget *parent = nullptr);
    ~DialogBase() override;

    QWidget *content() const;
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;
    WindowStateStore *windowStateStore() const { return mWindowState; }
    RegistryStandInStore *registryStore() const { return mRegistryStore.get(); }

protected:
    // What OK and Enter do; the base closes the dialog with OK.
    virtual void confirm();

    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Ui::DialogBase *ui;
    std::unique_ptr<RegistryStandInStore> mRegistryStore;
    WindowStateStore *mWindowState;
};
