#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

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

    // How links are opened (the default browser or mail program); tests swap it.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);

private:
    void openWebsite();
    void writeMail();
    // a link nothing opens is told to the user
    void openOrTell(const QUrl &url);

    Ui::AboutDialog *ui;
};
