// Symbol tables (decoding, shown texts, the writer's encoding) and symbol
// editing.
#include "test_qvd_support.h"
#include "toolkit/dates.h"
#include "toolkit/text.h"

#include "qlikfiles/qvdgen.h"
#include "qlikfiles/qvdsymbol.h"
#include "qlikfiles/qvdtext.h"

using namespace qvdtest;

namespace {

// Builds a byte array from small ints, so raw symbol bytes can be written out in a test.
CArray bytes(std::initializer_list<int> b)
{
    CArray out;
    for (int x : b)
        out.push_back(uint8_t(x));
    return out;
}

CArray concat(std::initializer_list<CArray> parts)
{
    CArray out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// sym1, sym2 and sym4 each write one symbol, a type byte followed by its value, using the kind
// given as the second argument.
CArray sym1(int32_t v)
{
    CArray o;
    qvdsym::AppendInt(o, 1, v);
    return o;
}
CArray sym2(double v)
{
    CArray o;
    qvdsym::AppendDouble(o, 2, v);
    return o;
}
CArray sym4(const std::string &s)
{
    CArray o;
    qvdsym::AppendText(o, 4, s);
    return o;
}
// The text is appended with kind 0, which adds no type byte of its own. sym5(7, "seven") is 1 + 4
// + 5 + 1 = 11 bytes, as the RecordId check in ShownTextsAndFlags confirms.
CArray sym5(int32_t v, const std::string &s)
{
    CArray o;
    qvdsym::AppendInt(o, 5, v);
    qvdsym::AppendText(o, 0, s);
    return o;
}
// A double with text: the type byte and the double, then the text with no type byte, as in sym5.
CArray sym6(double v, const std::string &s)
{
    CArray o;
    qvdsym::AppendDouble(o, 6, v);
    qvdsym::AppendText(o, 0, s);
    return o;
}

// One field's raw symbol bytes, and whether the field is declared a date field rather than a
// string field.
struct FieldBytes {
    CArray symbols;
    bool date = false;
};

// Writes a one-row file whose fields hold these symbol bytes (stored as they
// stand) and loads it.
void loadFields(const std::vector<FieldBytes> &fields, Table &t, int64_t rows = 1)
{
    TempDir dir;
    QvdFile w;
    w.SetFileName((dir / "s.qvd").string());
    // Each field's buffer is stored as given. Each symbol gets a placeholder "?" entry whose
    // record id is its byte offset, found by stepping through the buffer with SymbolSize.
    w.SetNumberOfFields(int32_t(fields.size()));
    for (size_t j = 0; j < fields.size(); ++j) {
        QvdField &f = w.Fields[j];
        f.FieldName = "F";
        f.FieldName += std::to_string(j);
        f.ValuesBuffer = fields[j].symbols;
        f.ValFieldType = fields[j].date ? ValueType::dftDate : ValueType::dftString;
        for (size_t p = 0; p < f.ValuesBuffer.size();) {
            f.Values.SetRecordId(f.Values.AddStringToArray("?"), int32_t(p));
            p += qvdsym::SymbolSize(f.ValuesBuffer, p);
        }
    }
    // All cells are 0, so every row points at each field's first symbol.
    const std::vector<int32_t> cells(fields.size() * size_t(rows), 0);
    w.WriteFile(rows, rowsOf(cells, int32_t(fields.size())));
    load(dir / "s.qvd", t);
}

class QvdSymbols : public ::testing::Test {
protected:
    // Some tests change the regional settings, so they are pinned before and after each test to
    // keep the tests independent.
    void SetUp() override { pinSettings(); }
    void TearDown() override { pinSettings(); }
};

TEST_F(QvdSymbols, ShownTextsAndFlags)
{
    Table t;
    loadFields(
        {{concat({sym1(43000), sym2(1.5), sym1(2000000), sym2(24.150000000000002)}), true},
         {concat({sym1(43000), sym2(1.5), sym2(1e20), sym2(-0.0001), sym2(1e-7)}), false},
         {concat({sym4(""), sym5(7, "seven"), sym6(2.5, "2,5 EUR"), bytes({3, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F})}), false}},
        t);
    const QvdField &d = t.q.Fields[0], &n = t.q.Fields[1], &x = t.q.Fields[2];
    // In a date field, integer 43000 shows as a timestamp and 1.5 as noon of the day after day 1.
    // 2000000 would be past the year 3000 and is shown as a plain number.
    EXPECT_EQ(d.SymbolText(0), "2017-09-22 00:00:00.000");
    EXPECT_EQ(d.SymbolText(1), "1899-12-31 12:00:00.000");
    EXPECT_EQ(d.SymbolText(2), "2000000") << "year 7374 is shown as a number";
    EXPECT_EQ(d.SymbolText(3), "1900-01-23 03:36:00.000");
    // Date fields set the "plus date" flags for their integers and doubles in place of the plain
    // number flags.
    EXPECT_TRUE(d.Has32BitIntegerPlusDate && d.HasDoublePlusDate);
    EXPECT_FALSE(d.Has32bitInteger || d.HasDouble);
    EXPECT_EQ(d.ValFieldType, ValueType::dftDate);

    EXPECT_EQ(n.SymbolText(0), "43000");
    EXPECT_EQ(n.SymbolText(1), "1.5");
    EXPECT_EQ(n.SymbolText(2), "1E20");
    EXPECT_EQ(n.SymbolText(3), "-0.0001");
    EXPECT_EQ(n.SymbolText(4), "1E-7");
    EXPECT_TRUE(n.Has32bitInteger && n.HasDouble);
    // A field mixing integers and doubles is not type-stable, but it stays a float field.
    EXPECT_FALSE(n.FFieldTypeStable);
    EXPECT_EQ(n.ValFieldType, ValueType::dftFloat) << "symbols 1, 2: stays a number field";

    EXPECT_EQ(x.SymbolText(0), "") << "a lone zero byte is the empty text";
    EXPECT_EQ(x.SymbolText(1), "seven");
    EXPECT_EQ(x.SymbolText(2), "2,5 EUR");
    // Type byte 3 is not among the kinds written above, yet its eight bytes are read as a double
    // and shown as "1".
    EXPECT_EQ(x.SymbolText(3), "1") << "an unknown type byte reads as a double";
    EXPECT_TRUE(x.HasUTF8String && x.Has32BitIntegerPlusString && x.HasDoublePlusString && x.HasDouble);
    EXPECT_EQ(x.ValFieldType, ValueType::dftString);
    // Record ids are byte offsets. sym4("") takes 2 bytes, so symbol 1 starts at 2, and symbol 2
    // starts at 2 + 11.
    EXPECT_EQ(x.Values.RecordId(1), 2);
    EXPECT_EQ(x.Values.RecordId(2), 2 + 11);

    // each symbol's kind and number as stored; numbers keep no text until
    // shown, and a typed text finds the number it shows
    EXPECT_EQ(n.Values.Kind(0), 1);
    EXPECT_EQ(n.Values.Number(0), 43000);
    EXPECT_EQ(n.Values.Kind(2), 2);
    EXPECT_EQ(n.Values.Number(2), 1e20);
    EXPECT_FALSE(n.Values.HasStoredText(2));
    EXPECT_EQ(x.Values.Kind(3), 3);
    EXPECT_EQ(x.Values.Number(3), 1.0);
    EXPECT_EQ(x.Values.Kind(2), 6);
    EXPECT_EQ(x.Values.Number(2), 2.5);
    EXPECT_EQ(x.Values.StoredText(2), "2,5 EUR");
    std::string scratch;
    // The overload with a scratch string returns the same texts. For an index past the symbols it
    // returns the empty text.
    EXPECT_EQ(d.SymbolText(1, scratch), "1899-12-31 12:00:00.000");
    EXPECT_EQ(x.SymbolText(9, scratch), "") << "no such symbol";
    // Assigning a text finds the existing symbol whose shown text matches, "1E20" in field n and
    // the date in field d, without adding symbols. The counts stay at 5 and 4.
    t.q.AssignFieldValueString(1, "1E20");
    EXPECT_EQ(t.q.Indexes[1], 2u);
    t.q.AssignFieldValueString(0, "1899-12-31 12:00:00.000");
    EXPECT_EQ(t.q.Indexes[0], 1u);
    EXPECT_EQ(n.Values.Count(), 5);
    EXPECT_EQ(d.Values.Count(), 4);
}

TEST_F(QvdSymbols, DateTextsUpToTheYear3000)
{
    // In each case, text is the expected timestamp; a null pointer means the value has no date
    // text and QvdDateText returns false.
    struct Case {
        double v;
        const char *text;   // nullptr: shown as a number
    } cases[] = {
        {0, "1899-12-30 00:00:00.000"},
        {402133, "3000-12-31 00:00:00.000"},
        {402133.999, "3000-12-31 23:58:33.600"},
        {402133.99999999999, nullptr},   // rounds to the first millisecond of 3001
        {402134, nullptr},
        {-693593, "0001-01-01 00:00:00.000"},
        {-693594, nullptr},
        {-1.5, "1899-12-29 12:00:00.000"},
        {-0.25, "1899-12-30 06:00:00.000"},
        {-1.99999999999, "1899-12-28 00:00:00.000"},   // rounds to day -2
        {43861.99999999999, "2020-02-01 00:00:00.000"},
        {1e300, nullptr},
    };
    for (const auto &c : cases) {
        std::string out = "unchanged";
        // The function's result, not a change to out, says whether a date was produced. out is
        // compared only when one is expected.
        const bool ok = QvdDateText(c.v, out);
        EXPECT_EQ(ok, c.text != nullptr) << c.v;
        if (c.text) {
            EXPECT_EQ(out, c.text) << c.v;
        }
    }
    Table t;
    // In a date field, integers and doubles follow the same limit: day 402133 shows as a date, and
    // 402134 falls back to its number.
    loadFields({{concat({sym1(402133), sym1(402134), sym2(402133.5)}), true}}, t);
    EXPECT_EQ(t.q.Fields[0].SymbolText(0), "3000-12-31 00:00:00.000");
    EXPECT_EQ(t.q.Fields[0].SymbolText(1), "402134");
    EXPECT_EQ(t.q.Fields[0].SymbolText(2), "3000-12-31 12:00:00.000");
}

// A date text the grid shows reads back as the same date, also for the
// years 1 to 99 ("0050" is no two-digit year).
TEST_F(QvdSymbols, DateTextsReadBackInEveryYear)
{
    // Years below 100 are included so a four-digit year such as "0050" is not read back as a
    // two-digit year.
    for (const int year : {1, 9, 10, 50, 94, 99, 100, 1899, 1994, 2050, 3000}) {
        SQLTimeStamp ts{uint16_t(year), 3, 4, 5, 6, 7, 89};
        double d = 0;
        ASSERT_TRUE(SQLTimeStampToDateTime(ts, d)) << year;
        std::string text;
        ASSERT_TRUE(QvdDateText(d, text)) << year;
        double back = -1;
        EXPECT_TRUE(QvdTextToDateTime(text, back)) << text;
        EXPECT_EQ(back, d) << text;
        // The text must give back the same day number through both parsers, the one that reports
        // failure and the one that throws.
        EXPECT_EQ(QvdStrToDateTime(text), d) << text;
    }
}

TEST_F(QvdSymbols, RegionalSeparators)
{
    // A decimal comma and a dot as time separator change both shown numbers and date times. The
    // parser then refuses "1.5".
    FormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = ",";
    fs.TimeSeparator = ".";
    SetFormatSettings(fs);
    Table t;
    loadFields({{concat({sym2(1.5), sym2(-1234.25)}), false}, {concat({sym2(43000.5)}), true}}, t);
    EXPECT_EQ(t.q.Fields[0].SymbolText(0), "1,5");
    EXPECT_EQ(t.q.Fields[0].SymbolText(1), "-1234,25");
    EXPECT_EQ(t.q.Fields[1].SymbolText(0), "2017-09-22 12.00.00.000");
    double v = 0;
    EXPECT_TRUE(QvdTextToDouble("1,5", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(QvdTextToDouble("1.5", v));
}

TEST_F(QvdSymbols, TypedNumberConversions)
{
    // Each case states whether the text converts to int32 and to double, and the double expected.
    // Surrounding spaces and a single sign are accepted, while overflow, nan and inf are refused.
    struct Case {
        const char *text;
        bool isInt, isFloat;
        double value;
    } cases[] = {
        {"42", true, true, 42},
        {"-7", true, true, -7},
        {"+7", true, true, 7},
        {" 12 ", true, true, 12},
        {"12.5", false, true, 12.5},
        {".5", false, true, 0.5},
        {"1e3", false, true, 1000},
        {"-1.5E-2", false, true, -0.015},
        {"2147483647", true, true, 2147483647.0},
        {"2147483648", false, true, 2147483648.0},
        {"", false, false, 0},
        {"-", false, false, 0},
        {"+", false, false, 0},
        {"+-1", false, false, 0},
        {"--1", false, false, 0},
        {"1-2", false, false, 0},
        {"1e400", false, false, 0},
        {"1,5", false, false, 0},
        {"12abc", false, false, 0},
        {"nan", false, false, 0},
        {"inf", false, false, 0},
    };
    for (const auto &c : cases) {
        int32_t i = 0;
        double d = 0;
        EXPECT_EQ(QvdTextToInt32(c.text, i), c.isInt) << c.text;
        EXPECT_EQ(QvdTextToDouble(c.text, d), c.isFloat) << c.text;
        if (c.isFloat) {
            EXPECT_EQ(d, c.value) << c.text;
        }
    }
    // The throwing converters quote the text in their messages.
    try {
        QvdStrToInt("4x");
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "'4x' is not a valid integer value");
    }
    try {
        QvdStrToFloat("4,5");
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "'4,5' is not a valid floating point value");
    }
}

TEST_F(QvdSymbols, TypeOrderDecidesTheValueKind)
{
    Table t;
    // Field 0 starts with an integer and then a text, field 1 has the reverse order, and field 2
    // holds only int-plus-text duals. The checks show the mix turns the first two into unstable or
    // string fields, while the duals stay a stable float field.
    loadFields({{concat({sym1(1), sym4("a")}), false},
                {concat({sym4("a"), sym1(1)}), false},
                {concat({sym5(1, "a"), sym5(2, "b")}), false}},
               t);
    EXPECT_EQ(t.q.Fields[0].ValFieldType, ValueType::dftString);
    EXPECT_FALSE(t.q.Fields[0].FFieldTypeStable);
    EXPECT_EQ(t.q.Fields[1].ValFieldType, ValueType::dftString);
    EXPECT_EQ(t.q.Fields[2].ValFieldType, ValueType::dftFloat);
    EXPECT_TRUE(t.q.Fields[2].FFieldTypeStable);
    EXPECT_EQ(t.q.Fields[2].SymbolText(1), "b");
}

TEST_F(QvdSymbols, WriterEncodesNewValuesAndCopiesStoredOnes)
{
    QvdFile q;
    // Fields 0 to 2 have no stored bytes, so their new values are encoded from their shown texts
    // by field type. Field 3 holds stored symbols, which must be copied as they are.
    q.SetNumberOfFields(4);
    q.Fields[0].ValFieldType = ValueType::dftString;
    q.Fields[1].ValFieldType = ValueType::dftFloat;
    q.Fields[2].ValFieldType = ValueType::dftDate;
    q.Fields[3].ValuesBuffer = concat({sym6(2.5, "x"), sym1(9)});
    q.Fields[3].Values.SetRecordId(q.Fields[3].Values.AddStringToArray("x"), 0);
    q.Fields[3].Values.SetRecordId(q.Fields[3].Values.AddStringToArray("9"), 11);
    q.Fields[0].Values.AddStringToTree("abc");
    q.Fields[1].Values.AddStringToTree("1.5");
    q.Fields[1].Values.AddStringToTree("x");
    q.Fields[2].Values.AddStringToTree("2017-09-22 00:00:00.000");
    CArray out;
    // Each call leaves out holding only that field's table, so out can be reused between calls.
    q.EncodeSymbolTable(0, out);
    EXPECT_EQ(out, bytes({4, 'a', 'b', 'c', 0}));
    q.EncodeSymbolTable(1, out);
    // In the float field, "1.5" becomes a double symbol, and "x", which is not a number, becomes a
    // text symbol.
    EXPECT_EQ(out, concat({bytes({2, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), bytes({4, 'x', 0})}));
    q.EncodeSymbolTable(2, out);
    EXPECT_EQ(out, bytes({2, 0, 0, 0, 0, 0, 0xFF, 0xE4, 0x40}));
    q.EncodeSymbolTable(3, out);
    EXPECT_EQ(out, q.Fields[3].ValuesBuffer);
    // a stored symbol that does not lie whole in the bytes is refused
    q.Fields[3].Values.SetRecordId(1, 40);
    EXPECT_THROW(q.EncodeSymbolTable(3, out), std::runtime_error);
}

// A loaded field of the given symbols, with one use of each counted.
struct QvdEdit : QvdSymbols {
    // The Table the fixture loads its one field into.
    Table t;
    // Loads one field with these symbols and gives each a use count of 1, so edits can be checked
    // against the use counts.
    void make(std::initializer_list<CArray> symbols, bool date = false)
    {
        loadFields({{concat(symbols), date}}, t);
        QvdField &f = t.q.Fields[0];
        for (int32_t i = 0; i < f.SymbolCount(); ++i)
            f.Values.SetUseCount(i, 1);
    }
    QvdField &f() { return t.q.Fields[0]; }
    // The bytes appended to the field's buffer from a given size on, that is, what an edit added.
    CArray tail(size_t from) { return CArray(f().ValuesBuffer.begin() + long(from), f().ValuesBuffer.end()); }
};

TEST_F(QvdEdit, ExistingTextIsReused)
{
    make({sym4("a"), sym4("b")});
    // Symbol "b" starts unused and the field counts one unused value. Reusing it must raise its
    // use count and clear that count without adding bytes.
    f().Values.SetUseCount(1, 0);
    f().NumberOfUnusedValues = 1;
    const size_t size = symbolBytes(f()).size();
    t.q.EditFieldValue(0, 0, "b");
    EXPECT_EQ(f().CurrentValueIndex, 1u);
    EXPECT_EQ(t.q.Indexes[0], 1u);
    EXPECT_EQ(f().Values.UseCount(1), 1);
    EXPECT_EQ(f().NumberOfUnusedValues, 0);
    EXPECT_EQ(symbolBytes(f()).size(), size);
}

TEST_F(QvdEdit, NewSymbolKeepsTheKindOfTheValueItReplaces)
{
    // old is the symbol being replaced, typed is the text entered, appended is the symbol bytes
    // expected at the end of the buffer, and others are further symbols that give the field its
    // mix of kinds.
    struct Case {
        const char *what;
        CArray old;
        bool date;
        const char *typed;
        CArray appended;
        CArray others = {};   // the field's other symbols, after the old one
    } cases[] = {
        {"double", sym2(1), false, "12.5", sym2(12.5)},
        {"int and text", sym5(1, "1"), false, "42", sym5(42, "42")},
        {"double and text, date field", sym6(1, "x"), true, "2020-01-31 10:20:30.000",
         sym6(43861 + (10 * 3600 + 20 * 60 + 30) / 86400.0, "2020-01-31 10:20:30.000")},
        {"a date alone", sym6(1, "x"), true, "2020-01-31", sym6(43861, "2020-01-31")},
        // dates in integer date fields stay dates; one typed in another form
        // than the field shows keeps its text beside the number
        {"whole day over int", sym1(43000), true, "2020-01-31", sym5(43861, "2020-01-31")},
        {"whole day as shown over int", sym1(43000), true, "2020-01-31 00:00:00.000", sym1(43861)},
        {"date and time over int", sym1(43000), true, "2020-01-31 12:00:00.000", sym2(43861.5)},
        {"whole day over int and text", sym5(43000, "x"), true, "2020-01-31", sym5(43861, "2020-01-31")},
        {"date and time over int and text", sym5(43000, "x"), true, "2020-01-31 06:00:00.000",
         sym6(43861.25, "2020-01-31 06:00:00.000")},
        {"a day number in a date field", sym1(43000), true, "43001", sym5(43001, "43001")},
        // over a text, the kind the field's other symbols give where the
        // typed text converts to it, else a text as the one it replaces
        {"a number over a text, field of texts and duals", sym4("Alan Apple"), false, "42", sym6(42, "42"),
         sym6(36558, "36558")},
        {"a text over a text, field of texts and duals", sym4("Alan Apple"), false, "Alan Changed",
         sym4("Alan Changed"), sym6(36558, "36558")},
        {"a text over a text, field of texts and integers", sym4("a"), false, "12.5", sym4("12.5"), sym1(7)},
        {"a text over a text, field of texts and numbers", sym4("a"), false, "1,5", sym4("1,5"), sym2(0.5)},
        {"a date over a text, date field", sym4("none"), true, "2020-01-31", sym6(43861, "2020-01-31"), sym1(43000)},
        {"a text over a text, date field", sym4("none"), true, "12.5", sym4("12.5"), sym1(43000)},
    };
    for (const auto &c : cases) {
        // The new symbol is index 1, or index 2 when there are others. Its record id is the old
        // byte size, its text is exactly what was typed, and its use count is 1.
        make({c.old, c.others}, c.date);
        const size_t size = symbolBytes(f()).size();
        ASSERT_NO_THROW(t.q.EditFieldValue(0, 0, c.typed)) << c.what;
        EXPECT_EQ(tail(size), c.appended) << c.what;
        const int32_t i = int32_t(f().CurrentValueIndex);
        ASSERT_EQ(i, c.others.empty() ? 1 : 2) << c.what;
        EXPECT_EQ(f().Values.RecordId(i), int32_t(size)) << c.what;
        EXPECT_EQ(f().Values.TextOf(i), c.typed) << c.what;
        EXPECT_EQ(f().Values.UseCount(i), 1) << c.what;
    }
}

TEST_F(QvdEdit, SymbolsForNullCellsFollowTheFlags)
{
    make({sym4("x")});
    size_t size = symbolBytes(f()).size();
    // Old index -1 is a null cell. The new symbol's kind comes from the field's flags: a text
    // field appends a text, and a field of int-plus-text duals appends a double with its text.
    t.q.EditFieldValue(0, -1, "abc");
    EXPECT_EQ(tail(size), sym4("abc"));
    EXPECT_EQ(f().Values.RecordId(1), int32_t(size));

    make({sym5(1, "one")});
    size = symbolBytes(f()).size();
    t.q.EditFieldValue(0, -1, "7");
    EXPECT_EQ(tail(size), sym6(7, "7"));

    // the first value of a column that never held one
    QvdFile q;
    // The field has no symbols, only the flag for 32-bit integers, so "5" becomes the first
    // symbol: a plain integer at index 0.
    q.SetNumberOfFields(1);
    q.Fields[0].Has32bitInteger = true;
    q.EditFieldValue(0, -2, "5");
    EXPECT_EQ(q.Fields[0].CurrentValueIndex, 0u);
    EXPECT_EQ(q.Fields[0].Values.UseCount(0), 1);
    EXPECT_EQ(q.Fields[0].ValuesBuffer, sym1(5));
}

TEST_F(QvdEdit, FailedConversionAppendsNothing)
{
    struct Case {
        CArray old;
        bool date;
        const char *typed;
        const char *message;
    } cases[] = {
        {sym1(1), false, "12.5", "'12.5' is not a valid integer value"},
        {sym2(1), false, "abc", "'abc' is not a valid floating point value"},
        {sym6(1, "x"), true, "31/01/2020", "is not a valid date and/or time"},
        // a date field whose values are day numbers names the date format
        {sym1(43000), true, "31/01/2020", "'31/01/2020' is not a valid date and/or time (format: YYYY-MM-DD"},
        {sym5(43000, "x"), true, "2020-02-30", "'2020-02-30' is not a valid date and/or time (format: YYYY-MM-DD"},
    };
    for (const auto &c : cases) {
        make({c.old}, c.date);
        // Indexes[0] is set first so the check below can show that a failed edit leaves the
        // current index alone.
        t.q.Indexes[0] = 0;
        const size_t size = symbolBytes(f()).size();
        try {
            t.q.EditFieldValue(0, 0, c.typed);
            ADD_FAILURE() << c.typed;
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // A failed conversion must leave the buffer, the symbol count and the current index
        // unchanged.
        EXPECT_EQ(symbolBytes(f()).size(), size);
        EXPECT_EQ(f().SymbolCount(), 1);
        EXPECT_EQ(t.q.Indexes[0], 0u);
    }
}

TEST_F(QvdEdit, EmptyTextIsNull)
{
    make({sym4(""), sym4("a")});
    // The empty text sets the current index to null (0xFFFFFFFF) and the field's Bias to -2.
    // RowLayout keeps Bias 0 because the loaded rows were packed with it.
    t.q.EditFieldValue(0, 2, "");
    EXPECT_EQ(f().CurrentValueIndex, 0xFFFFFFFFu);
    EXPECT_EQ(t.q.Indexes[0], 0xFFFFFFFFu);
    EXPECT_EQ(f().Bias, -2);
    EXPECT_EQ(f().RowLayout.Bias, 0) << "the packed rows keep their bias";
    // Assigning "" differs from editing to "": it finds the stored empty-text symbol 0.
    t.q.AssignFieldValueString(0, "");
    EXPECT_EQ(f().CurrentValueIndex, 0u) << "the stored empty text is found";
}

TEST_F(QvdEdit, AssignFindsLoadedSymbolsAndAddsNewOnes)
{
    make({sym4("a"), sym4("b")});
    t.q.AssignFieldValueString(0, "b");
    EXPECT_EQ(t.q.Indexes[0], 1u);
    // A new text gets the next index. Its record id of -1 shows that it has no stored bytes yet,
    // and assigning it again finds it instead of adding another symbol.
    t.q.AssignFieldValueString(0, "c");
    EXPECT_EQ(t.q.Indexes[0], 2u);
    EXPECT_EQ(f().Values.RecordId(2), -1);
    t.q.AssignFieldValueString(0, "c");
    EXPECT_EQ(t.q.Indexes[0], 2u);
    EXPECT_EQ(f().SymbolCount(), 3);
    EXPECT_EQ(f().Bias, 0);
    t.q.AssignFieldValueString(0, "");
    EXPECT_EQ(t.q.Indexes[0], 0xFFFFFFFFu);
    EXPECT_EQ(f().Bias, -2);
}

TEST_F(QvdEdit, EditedTableWritesAndReadsBack)
{
    pinSettings();
    TempDir dir;
    QvdFile w;
    w.SetFileName((dir / "a.qvd").string());
    // The spec is built inline here because the gen helper belongs to the other file.
    const QvdGenSpec spec = [] {
        QvdGenSpec s;
        s.Rows = 20;
        s.Fields = 3;
        s.Distinct = {4, 3, 2};
        s.Types = {4, 2, 5};
        return s;
    }();
    w.WriteFile(spec.Rows, QvdGenerate(w, spec));
    Table t;
    load(dir / "a.qvd", t);
    // row 0 edited: a new text, a new number and a null; row 1 by assignment
    std::vector<int32_t> cells;
    for (int64_t r = 0; r < spec.Rows; ++r)
        for (int32_t j = 0; j < 3; ++j)
            cells.push_back(t.index(r, j));
    // The cells are taken from the loaded rows first. Each edit's resulting index then replaces
    // its cell: row 0 for the edits, row 1 field 0 (cells[3]) for the assignment.
    t.q.EditFieldValue(0, t.q.Fields[0].Values.RecordId(cells[0]), "brand new");
    cells[0] = int32_t(t.q.Indexes[0]);
    t.q.EditFieldValue(1, t.q.Fields[1].Values.RecordId(cells[1]), "99.75");
    cells[1] = int32_t(t.q.Indexes[1]);
    t.q.EditFieldValue(2, 0, "");
    cells[2] = -1;
    t.q.AssignFieldValueString(0, "assigned");
    cells[3] = int32_t(t.q.Indexes[0]);
    // Saving under a new name keeps a.qvd as it was. Rows 2 onward must then read back unchanged
    // from b.qvd.
    t.q.SetFileName((dir / "b.qvd").string());
    t.q.WriteFile(spec.Rows, rowsOf(cells, 3));

    Table u;
    load(dir / "b.qvd", u);
    EXPECT_EQ(u.shown(0, 0), "brand new");
    EXPECT_EQ(u.shown(0, 1), "99.75");
    EXPECT_EQ(u.shown(0, 2), "\\N");
    EXPECT_EQ(u.shown(1, 0), "assigned");
    for (int64_t r = 2; r < spec.Rows; ++r)
        for (int32_t j = 0; j < 3; ++j)
            EXPECT_EQ(u.shown(r, j), t.shown(r, j));
}

}   // namespace
