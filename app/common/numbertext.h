#pragma once

#include <QString>

// "1,234,567": a row number or count with the regional thousands separator.
QString groupedNumber(qint64 n);

// A number through a mask of '0' (digit always shown), '#' (digit shown when
// significant), '.' (the decimal point), ',' (thousands separators) and
// other characters taken literally; the regional separators are used. An
// integer part of 0 with no '0' before the point is left out, so "###,###"
// shows 0 as an empty text and 1234567 as "1,234,567".
QString formatFloat(const QString &mask, double value);
