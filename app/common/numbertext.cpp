#include "common/numbertext.h"

#include "toolkit/text.h"

QString groupedNumber(qint64 n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    const std::string &sep = orvo::GetFormatSettings().ThousandSeparator;
    const QString separator = QString::fromUtf8(sep.data(), qsizetype(sep.size()));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, separator);
    return n < 0 ? QLatin1Char('-') + digits : digits;
}
