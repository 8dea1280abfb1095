#pragma once

#include <QDialog>

namespace Ui {
class AboutDialog;
}

// "About Box": logo, product description, version and the makers' web and
// mail addresses. Borderless; Close (or Esc) closes it.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    static QString webAddress();
    static QString mailAddress();

private:
    void openWebsite();
    void writeMail();

    Ui::AboutDialog *ui;
};
