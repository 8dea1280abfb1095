/*
 * Builds the borderless about box from its form. The logo is painted in code, and the title,
 * version and link labels are filled during construction. Both links open through weblinks, so a
 * failure to open them is reported to the user. The version text and the product title come from
 * getFileVersionValue() for the running program's file, so they are empty when that lookup finds
 * nothing. Close accepts the dialog.
 */
#include "dialogs/aboutdialog.h"
#include "ui_aboutdialog.h"

#include "common/versioninfo.h"
#include "common/weblinks.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Paints a 180 by 64 logo on a transparent pixmap. It is a rounded rectangle with a top-to-bottom
// gradient, a large bold title in the upper 40 pixels, and a smaller line of text starting at y
// 38.
QPixmap drawLogo()
{
    QPixmap logo(180, 64);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 64);
    fill.setColorAt(0, QColor(0x3A, 0x7B, 0xD5));
    fill.setColorAt(1, QColor(0x15, 0x42, 0x8B));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(1, 1, 178, 62), 10, 10);
    p.fillPath(shape, fill);
    p.setPen(Qt::white);
    QFont big(QStringLiteral("Verdana"));
    big.setPixelSize(30);
    big.setBold(true);
    p.setFont(big);
    p.drawText(QRect(0, 2, 180, 40), Qt::AlignCenter, QStringLiteral("ORVO"));
    QFont small(QStringLiteral("Verdana"));
    small.setPixelSize(11);
    p.setFont(small);
    p.drawText(QRect(0, 38, 180, 20), Qt::AlignCenter, QStringLiteral("QVD \u00B7 QVX"));
    return logo;
}

QString linkHtml(const QString &href, const QString &text)
{
    // Both href and text are HTML-escaped before going into the anchor, so a character such as &
    // or < cannot break the label's rich text.
    return QStringLiteral("<a href=\"%1\" style=\"color:#0000FF; text-decoration:underline;\">%2</a>")
        .arg(href.toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    setFixedSize(438, 274);
    // The borderless box draws its own one-pixel edge.
    setStyleSheet(QStringLiteral("QDialog#AboutFrm { background: #808080; }"
                                 "QFrame#Panel2 { background: #FFFBF0; }"
                                 // The cream area keeps dark text whatever the theme.
                                 "QFrame#Panel2 QLabel { color: #000000; }"
                                 "QFrame#Panel1 { background: palette(window); }"
                                 "QFrame#Panel3 { background: #C0C0C0; }"));
    ui->Image1->setPixmap(drawLogo());
    QFont title(QStringLiteral("Verdana"));
    title.setPointSize(13);
    ui->PrLbl->setFont(title);
    ui->PrLbl->setContentsMargins(8, 4, 8, 0);
    // The same address is both the link target and its visible text.
    ui->ll->setText(linkHtml(webAddress(), webAddress()));
    ui->Label1->setText(linkHtml(QStringLiteral("mailto:") + mailAddress(), mailAddress()));
    // The lambdas ignore the link string that linkActivated passes and always open the fixed
    // address.
    connect(ui->ll, &QLabel::linkActivated, this, [this] { openWebsite(); });
    connect(ui->Label1, &QLabel::linkActivated, this, [this] { writeMail(); });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);

    // The running program's own version values.
    const QString self = QCoreApplication::applicationFilePath();
    ui->VerLbl->setText(QStringLiteral("Version: ") + getFileVersionValue(self, QStringLiteral("FileVersion")));
    // The description replaces whatever text PrLbl had from the form; the font set above stays.
    ui->PrLbl->setText(getFileVersionValue(self, QStringLiteral("FileDescription")));
}

AboutDialog::~AboutDialog()
{
    // ui is created in the constructor and owned only by this object.
    delete ui;
}

QString AboutDialog::webAddress()
{
    return QStringLiteral("https://www.tarvell.com");
}

QString AboutDialog::mailAddress()
{
    return QStringLiteral("info@tarvell.com");
}

void AboutDialog::openWebsite()
{
    weblinks::openOrTell(this, QUrl(webAddress()));
}

void AboutDialog::writeMail()
{
    weblinks::openOrTell(this, QUrl(QStringLiteral("mailto:") + mailAddress()));
}
