/*
 * Fills a QvdFile with synthetic fields and symbols and returns a row source that works out each
 * cell's symbol index on demand. QvdGenerate builds each field's symbol bytes in ValuesBuffer and
 * the matching SymbolTree entries with their RecordIds, as a file read would leave them. It then
 * captures a copy of the spec in the returned lambda. Every cell comes from QvdGenIndex, which
 * depends only on the spec, the row and the field, so batches can be asked for in any order, or
 * twice, and give the same indexes.
 */
#include "qlikfiles/qvdgen.h"
#include "qlikfiles/qvdsymbol.h"
#include "qlikfiles/qvdtext.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace orvo {

namespace {

// Scrambles all 64 bits of x with an added constant and two xor-shift-multiply rounds, so
// neighbouring rows and fields give unrelated hashes.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Per-field settings cycle through the spec's lists: with Distinct {10, 3}, field 0 gets 10, field
// 1 gets 3 and field 2 gets 10 again. An empty list gives 1 distinct value, or type 4 in typeOf.
int32_t distinctOf(const QvdGenSpec &s, int32_t j)
{
    return s.Distinct.empty() ? 1 : s.Distinct[size_t(j) % s.Distinct.size()];
}

uint8_t typeOf(const QvdGenSpec &s, int32_t j)
{
    return s.Types.empty() ? 4 : s.Types[size_t(j) % s.Types.size()];
}

}   // namespace

int32_t QvdGenIndex(const QvdGenSpec &s, int64_t row, int32_t field)
{
    const uint64_t h = mix(s.Seed ^ mix(uint64_t(row) * 0x100000001B3ull + uint64_t(field)));
    // The top 53 bits of h times 2^-53 give a fraction in [0, 1), and the cell is null when it
    // falls below NullFraction.
    if (s.NullFraction > 0 && double(h >> 11) * 0x1.0p-53 < s.NullFraction)
        return -1;
    const int32_t d = distinctOf(s, field);
    // A field with no symbols can only hold nulls.
    if (d <= 0)
        return -1;
    if (s.Sorted)
        return s.Rows > 0 ? int32_t(row * d / s.Rows) : 0;
    // Mixing h once more keeps the index apart from the bits that decided the null test.
    return int32_t(mix(h) % uint64_t(d));
}

QvdRowSource QvdGenerate(QvdFile &q, const QvdGenSpec &spec)
{
    if (spec.Fields < 0 || spec.Rows < 0)
        throw std::invalid_argument("negative number of fields or rows");
    q.TableName = "Generated";
    q.SetNumberOfFields(spec.Fields);
    std::string text;
    for (int32_t j = 0; j < spec.Fields; ++j) {
        QvdField &f = q.Fields[size_t(j)];
        const uint8_t t = typeOf(spec, j);
        const int32_t d = distinctOf(spec, j);
        if (t != 1 && t != 2 && t != 4 && t != 5 && t != 6)
            throw std::invalid_argument("symbol type must be 1, 2, 4, 5 or 6");
        if (d < 0)
            throw std::invalid_argument("the number of distinct values must not be negative");
        f.FieldName = "F" + std::to_string(j + 1) + "_t" + std::to_string(t);
        f.ValFieldType = t == 4 ? ValueType::dftString : ValueType::dftFloat;
        f.Values.Reserve(d);
        f.Values.SetTextMaker(QvdNumberTexts(false));
        f.ValuesBuffer.reserve(size_t(d) * 12);
        for (int32_t i = 0; i < d; ++i) {
            // A symbol's RecordId is the byte position where its bytes begin in ValuesBuffer, so
            // it is taken before they are appended.
            const int32_t pos = int32_t(f.ValuesBuffer.size());
            int32_t id;
            switch (t) {
            case 1: {
                // Symbol i of a type 1 field is i*3-7, giving -7, -4, -1 and so on. Type 2 gives
                // i*0.25+0.125, that is 0.125, 0.375 and so on.
                const int32_t v = i * 3 - 7;
                qvdsym::AppendInt(f.ValuesBuffer, 1, v);
                id = f.Values.AddNumber(1, v);
                break;
            }
            case 2: {
                const double v = i * 0.25 + 0.125;
                qvdsym::AppendDouble(f.ValuesBuffer, 2, v);
                id = f.Values.AddNumber(2, v);
                break;
            }
            case 4:
                text = "text value " + std::to_string(i);
                qvdsym::AppendText(f.ValuesBuffer, 4, text);
                id = f.Values.AddValue(4, 0, text);
                break;
            case 5:
                text = "#" + std::to_string(i);
                // Types 5 and 6 store a number and then its text as one symbol, so the text is
                // appended straight after the number.
                qvdsym::AppendInt(f.ValuesBuffer, 5, i);
                qvdsym::AppendText(f.ValuesBuffer, 0, text);
                id = f.Values.AddValue(5, i, text);
                break;
            default:
                text = std::to_string(i) + ".50 EUR";
                qvdsym::AppendDouble(f.ValuesBuffer, 6, i + 0.5);
                qvdsym::AppendText(f.ValuesBuffer, 0, text);
                id = f.Values.AddValue(6, i + 0.5, text);
                break;
            }
            f.Values.SetRecordId(id, pos);
        }
        f.Has32bitInteger = t == 1;
        f.HasDouble = t == 2;
        f.HasUTF8String = t == 4;
        f.Has32BitIntegerPlusString = t == 5;
        f.HasDoublePlusString = t == 6;
        // Fields that may get nulls are given Bias -2 up front, so the writer packs the rows in
        // one pass.
        f.Bias = spec.NullFraction > 0 ? -2 : 0;
    }
    // The spec is copied so the row source stays valid after the caller's spec is gone.
    const QvdGenSpec s = spec;
    const int32_t nf = spec.Fields;
    return [s, nf](int64_t first, int64_t count, int32_t *out) {
        // Writes nf indexes per row, row after row, as QvdRowSource requires.
        for (int64_t r = 0; r < count; ++r)
            for (int32_t j = 0; j < nf; ++j)
                *out++ = QvdGenIndex(s, first + r, j);
    };
}

}   // namespace orvo
