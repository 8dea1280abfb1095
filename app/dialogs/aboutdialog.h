#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

namespace Ui {
class AboutFrm;
}

// "About Box": logo, product description, version and the makers' web and
// mail addresses. Borderless; Close (or Esc) closes it.
class AboutFrm : public QDialog
{
    Q_OBJECT
public:
    explicit AboutFrm(QWidget *parent = nullptr);
    ~AboutFrm() override;

    static QString webAddress();
    static QString mailAddress();

    // How links are opened (the default browser or mail program); tests swap it.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);

    void llClick();
    void label1Click();

private:
    Ui::AboutFrm *ui;
};
