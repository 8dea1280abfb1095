#pragma once

#include "dialogs/dialogbase.h"

#include <QColor>
#include <QString>

class QLabel;

namespace Ui {
class FieldStatsDialog;
}

// What "Field Metadata" shows of one cell and its field.
struct FieldStats
{
    QString fieldName;
    QString selectedValue;
    int length = 0;
    int leadingSpaces = 0;
    int trailingSpaces = 0;
    qint64 selectedValueCount = 0;
    QString dataType;
    qint64 uniqueValues = 0;
    qint64 nullValues = 0;
    QString uniqueness; // "33.33%"
    int bitWidth = 0;
    qint64 sizeBytes = 0;
    QString xmlType;
    QString tags;
    QString comments;
};

// "Field Metadata": the statistics of a cell's value and of its field, for
// reading only. A sizeable tool window on top of the program; OK closes it.
class FieldStatsDialog : public DialogBase
{
    Q_OBJECT
public:
    explicit FieldStatsDialog(QWidget *parent = nullptr);
    ~FieldStatsDialog() override;

    void setStats(const FieldStats &stats);
    // Top band and caption column colours (the theme's bar border and hot colour).
    void setColours(const QColor &band, const QColor &captions);

    // The value label of a caption such as "Length:" (tests read them).
    QLabel *valueLabel(const QString &objectName) const;
    QString fieldNameText() const;

private:
    void openOtherProductPage();

    Ui::FieldStatsDialog *ui;
};
