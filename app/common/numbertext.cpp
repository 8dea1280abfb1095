/*
 * Turns numbers into text with the regional separators. formatFloat reads the mask's digit counts,
 * rounds the value's fixed-notation digits as a string, then pads, trims and groups them, so the
 * rounding itself involves no floating-point arithmetic.
 */
#include "common/numbertext.h"

#include "common/stdtext.h"
#include "qlikfiles/qvdtext.h"
#include "toolkit/text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Decimal digits of |value| without exponent ("1234.5"), shortest form that reads back.
std::string plainDigits(double value)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// Adds one unit in the last place of a digit string; true when it grew a digit.
bool incrementDigits(std::string &digits)
{
    // Carries leftwards like hand addition: "199" becomes "200", and "99" becomes "100" and
    // returns true.
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

} // namespace

QString groupedNumber(qint64 n)
{
    // For -1234567 the digits are "1234567"; separators go in at 4 and then at 1, giving
    // "1,234,567".
    QString digits = QString::number(n < 0 ? -n : n);
    const std::string &sep = orvo::GetFormatSettings().ThousandSeparator;
    const QString separator = fromStd(sep);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, separator);
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString formatFloat(const QString &mask, double value)
{
    if (!std::isfinite(value))
        return fromStd(orvo::QvdNumberText(value));
    const auto isCore = [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',');
    };
    // Characters outside the first and last mask characters stay literal: "$#,##0.00 USD" splits
    // into "$", "#,##0.00" and " USD".
    qsizetype first = 0;
    while (first < mask.size() && !isCore(mask.at(first)))
        ++first;
    qsizetype last = mask.size();
    while (last > first && !isCore(mask.at(last - 1)))
        --last;
    const QString prefix = mask.left(first);
    const QString suffix = mask.mid(last);

    // '0's before the point set the minimum integer digits, '0's after it the minimum decimals,
    // and all digit marks after it the maximum; a comma after the point is ignored.
    int intZeros = 0, decZeros = 0, decTotal = 0;
    bool thousands = false, inDecimals = false;
    for (qsizetype i = first; i < last; ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('.'))
            inDecimals = true;
        else if (c == QLatin1Char(',') && !inDecimals)
            thousands = true;
        else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (inDecimals) {
                ++decTotal;
                decZeros += c == QLatin1Char('0');
            } else {
                intZeros += c == QLatin1Char('0');
            }
        }
    }

    // Round half away from zero on the shortest decimal form of the value.
    const std::string digits = plainDigits(value);
    const size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    // Mask "0.00" and 2.675: the third decimal '5' rounds "267" up to "268", giving "2.68"; for
    // 9.995, "999" becomes "1000" and whole takes the extra digit, "10".
    if (frac.size() > size_t(decTotal)) {
        const bool up = frac[size_t(decTotal)] >= '5';
        frac.resize(size_t(decTotal));
        if (up) {
            std::string all = whole + frac;
            incrementDigits(all);
            whole = all.substr(0, all.size() - frac.size());
            frac = all.substr(all.size() - frac.size());
        }
    }
    while (frac.size() > size_t(decZeros) && frac.back() == '0')
        frac.pop_back();
    if (frac.size() < size_t(decZeros))
        frac.append(size_t(decZeros) - frac.size(), '0');
    // Leading zeros go, then are padded back to the '0' count, so with no '0' before the point a
    // zero integer part is empty.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.size() < size_t(intZeros))
        whole.insert(0, size_t(intZeros) - whole.size(), '0');

    const orvo::FormatSettings &fs = orvo::GetFormatSettings();
    QString intText;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (thousands && i > 0 && (whole.size() - i) % 3 == 0)
            intText += fromStd(fs.ThousandSeparator);
        intText += QLatin1Char(whole[i]);
    }
    // A value that rounds to all zeros gets no minus sign: -0.001 with "0.00" shows "0.00".
    const bool nonZero = (whole + frac).find_first_not_of('0') != std::string::npos;
    QString out;
    if (value < 0 && nonZero)
        out += QLatin1Char('-');
    out += prefix + intText;
    if (!frac.empty())
        out += fromStd(fs.DecimalSeparator) + fromStd(frac);
    return out + suffix;
}
