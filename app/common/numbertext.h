#pragma once

#include <QString>

// "1,234,567": a row number or count with the regional thousands separator.
QString groupedNumber(qint64 n);
