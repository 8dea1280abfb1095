/*
 * Builds the read-only field metadata window inside DialogBase's content area from the designer
 * form, styles it, and fills its labels from one FieldStats. The constructor hides the base's
 * Cancel button, pushes OK to the right, and adds a button at the left of the base's button bar
 * that opens another product's web page. setColours tints the top band and the caption column and
 * picks black or white text by lightness. setStats writes each FieldStats member into its label,
 * with numbers in decimal. The generated form object is owned here and deleted in the destructor.
 */
#include "tableframe/fieldstatsdialog.h"
#include "ui_fieldstatsdialog.h"

#include "common/weblinks.h"

#include <QHBoxLayout>
#include <QPushButton>

FieldStatsDialog::FieldStatsDialog(QWidget *parent)
    : DialogBase(parent)
    , ui(new Ui::FieldStatsDialog)
{
    // The form is built into the base's content widget, not into the dialog itself, so the base
    // keeps its own button bar.
    ui->setupUi(content());
    setWindowTitle(QStringLiteral("Field Metadata"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    cancelButton()->hide();
    // OK keeps a button's width at the right end of the bar.
    okButton()->setFixedWidth(85);
    // qobject_cast gives null when OK's layout is not a horizontal box, and then no stretch is
    // added.
    if (auto *buttons = qobject_cast<QHBoxLayout *>(okButton()->parentWidget()->layout()))
        buttons->insertStretch(0, 1);

    QFont big(QStringLiteral("Calibri"));
    big.setPixelSize(40);
    ui->FieldNameLbl->setFont(big);
    QFont values(QStringLiteral("Tahoma"));
    values.setPixelSize(15);
    // Panel5 holds the value labels and LeftPanel the caption labels, so the two columns get
    // different font sizes.
    for (QLabel *l : ui->Panel5->findChildren<QLabel *>())
        l->setFont(values);
    QFont captions(QStringLiteral("Tahoma"));
    captions.setPixelSize(13);
    for (QLabel *l : ui->LeftPanel->findChildren<QLabel *>())
        l->setFont(captions);
    // The value column is white whatever the theme: keep its text dark.
    ui->Panel5->setStyleSheet(QStringLiteral("QFrame#Panel5 { background: #FFFFFF; } QLabel { color: #000000; }"));
    // These colours apply until the caller passes the theme's colours.
    setColours(QColor(0x81, 0xA9, 0xE2), QColor(0xFF, 0xD5, 0x8D));

    auto *brovik = new QPushButton(QStringLiteral("Use Brovik to transform QVD files"));
    brovik->setObjectName(QStringLiteral("getBrovikbtn"));
    brovik->setAutoDefault(false);
    connect(brovik, &QPushButton::clicked, this, [this] { openOtherProductPage(); });
    // The button sits at the left end of the base's button bar.
    if (auto *bar = qobject_cast<QHBoxLayout *>(okButton()->parentWidget()->parentWidget()->layout())) {
        bar->insertSpacing(0, 8);
        bar->insertWidget(1, brovik);
    }
    resize(764, 484 + 41);
}

FieldStatsDialog::~FieldStatsDialog()
{
    delete ui;
}

void FieldStatsDialog::setColours(const QColor &band, const QColor &captions)
{
    // Dark bands get light text.
    const auto textOn = [](const QColor &c) {
        // Lightness runs 0 to 255. The default band (0x81, 0xA9, 0xE2) has lightness (226 + 129) /
        // 2 = 177, and the default captions 198, so both get black text.
        return c.lightness() > 140 ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    };
    ui->TopBand->setStyleSheet(
        QStringLiteral("QFrame#TopBand { background: %1; } QLabel { color: %2; }").arg(band.name(), textOn(band)));
    ui->LeftPanel->setStyleSheet(QStringLiteral("QFrame#LeftPanel { background: %1; } QLabel { color: %2; }")
                                     .arg(captions.name(), textOn(captions)));
}

void FieldStatsDialog::setStats(const FieldStats &s)
{
    ui->FieldNameLbl->setText(s.fieldName);
    ui->FieldNameLbl->setToolTip(s.fieldName);
    ui->SelectedValueLbl->setText(s.selectedValue);
    // The "<qt>" prefix makes the tooltip rich text, which Qt wraps, and escaping keeps the
    // value's characters literal.
    ui->SelectedValueLbl->setToolTip(QStringLiteral("<qt>") + s.selectedValue.toHtmlEscaped());
    ui->LengthLbl->setText(QString::number(s.length));
    ui->LeadingSpacesLbl->setText(QString::number(s.leadingSpaces));
    ui->TrailingSpacesLbl->setText(QString::number(s.trailingSpaces));
    ui->SelectedValueCountLbl->setText(QString::number(s.selectedValueCount));
    ui->DataTypeLbl->setText(s.dataType);
    ui->UniqueValuesLbl->setText(QString::number(s.uniqueValues));
    ui->NullValuesLbl->setText(QString::number(s.nullValues));
    ui->UniqnessLbl->setText(s.uniqueness);
    ui->BitwidthLbl->setText(QString::number(s.bitWidth));
    ui->SizeBytesLbl->setText(QString::number(s.sizeBytes));
    ui->XMLTypeLbl->setText(s.xmlType);
    ui->TagsLbl->setText(s.tags);
    ui->CommentsLbl->setText(s.comments);
}

QLabel *FieldStatsDialog::valueLabel(const QString &objectName) const
{
    // Searches all descendants by object name and returns null when none matches.
    return findChild<QLabel *>(objectName);
}

QString FieldStatsDialog::fieldNameText() const
{
    return ui->FieldNameLbl->text();
}

void FieldStatsDialog::openOtherProductPage()
{
    weblinks::openOrTell(this, weblinks::otherProduct());
}
