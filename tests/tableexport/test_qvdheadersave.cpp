// What the editor's QVD and QVX saves write into a file's header: the row
// layout, the table's own comment and tags, times, and texts XML can hold.
#include "support.h"
#include "tableexport/tableexport.h"

#include "qlikfiles/qvxfile.h"
#include "toolkit/calendar.h"
#include "toolkit/text.h"

using namespace exporttest;

namespace {

std::unique_ptr<QvdFile> headerOf(const std::string &path)
{
    auto q = std::make_unique<QvdFile>();
    q->SetFileName(path);
    q->ReadHeader();
    return q;
}

// A table whose every field holds one value is written with a byte per row,
// as Qlik writes it, and reads back.
TEST(QvdSave, OneValuePerFieldIsOneByteARow)
{
    TempDir dir;
    TableDocument doc;
    setTable(doc, {"A", "B"}, {{Cell("x"), Cell("7")}, {Cell("x"), Cell("7")}, {Cell("x"), Cell("7")}});
    SaveToFile(doc, dir / "one.qvd");
    const auto q = headerOf(dir / "one.qvd");
    EXPECT_EQ(q->FileRecordByteSize(), 1);
    EXPECT_EQ(q->FileNoOfRecords(), 3);
    TableDocument back;
    ASSERT_TRUE(back.LoadData(dir / "one.qvd"));
    EXPECT_EQ(cells(back), cells(doc));
}

// A field that holds nulls takes ceil(log2(n + 2)) bits for n values.
TEST(QvdSave, FieldsWithNullsTakeTheFewestBits)
{
    TempDir dir;
    Rows rows;
    for (int r = 0; r < 14; ++r)
        rows.push_back({r % 7 == 6 ? Cell() : Cell(std::to_string(r % 7)), Cell(std::to_string(r % 2))});
    TableDocument doc;
    setTable(doc, {"Six", "Two"}, rows);   // six values and nulls: 3 bits (not 5)
    SaveToFile(doc, dir / "n.qvd");
    const auto q = headerOf(dir / "n.qvd");
    EXPECT_EQ(q->Fields[0].Bias, -2);
    EXPECT_EQ(q->Fields[0].BitWidth, 3);
    EXPECT_EQ(q->Fields[1].BitOffset, 3);
    TableDocument back;
    ASSERT_TRUE(back.LoadData(dir / "n.qvd"));
    EXPECT_EQ(cells(back), cells(doc));
}

// The table's comment and tags survive the editor's save, again and again.
TEST(QvdSave, TableCommentAndTagsAreKept)
{
    TempDir dir;
    TableDocument doc;
    setTable(doc, {"A"}, {{Cell("1")}});
    doc.Qvd().TableComment = "Sales <2024> & more";
    doc.Qvd().TableTags = "$project,$mine";
    SaveToFile(doc, dir / "c1.qvd");
    for (const char *name : {"c2.qvd", "c3.qvd"}) {
        TableDocument loaded;
        ASSERT_TRUE(loaded.LoadData(dir / (name[1] == '2' ? "c1.qvd" : "c2.qvd")));
        EXPECT_EQ(loaded.Qvd().TableComment, "Sales <2024> & more");
        EXPECT_EQ(loaded.Qvd().TableTags, "$project,$mine");
        SaveToFile(loaded, dir / name);
    }
    EXPECT_NE(readFile(dir / "c3.qvd")
                  .find("<TableTags>\r\n<String>$project</String>\r\n<String>$mine</String>\r\n"
                        "</TableTags>"),
              std::string::npos);
}

// Times in headers are written with ':' whatever the regional time separator,
// and read so: a Qlik file's own times too.
TEST(QvdSave, HeaderTimesUseColonsUnderAnyRegion)
{
    struct Region {
        FormatSettings saved = GetFormatSettings();
        Region()
        {
            FormatSettings fs = DefaultFormatSettings();
            fs.TimeSeparator = ".";
            SetFormatSettings(fs);
        }
        ~Region() { SetFormatSettings(saved); }
    } region;
    TempDir dir;
    TableDocument doc;
    setTable(doc, {"A"}, {{Cell("1")}});
    const double now = NowDateTime();
    for (const char *name : {"t.qvd", "t.qvx"}) {
        SCOPED_TRACE(name);
        SaveToFile(doc, dir / name);
        const std::string bytes = readFile(dir / name);
        const size_t at = bytes.find("<CreateUtcTime>") + 15;
        const std::string text = bytes.substr(at, bytes.find("</CreateUtcTime>", at) - at);
        ASSERT_EQ(text.size(), 19u) << text;
        EXPECT_EQ(text.substr(13, 1) + text.substr(16, 1), "::") << text;
        double read = 0;
        if (std::string(name) == "t.qvd") {
            read = headerOf(dir / name)->CreateUtcTime;
        } else {
            QvxFile x;
            x.FileName = dir / name;
            x.ReadHeader();
            read = x.CreateUtcTime;
        }
        EXPECT_LT(std::abs(read - now), 1.0 / 1440) << text;   // the time written, read back
    }
    const fs::path fixture = fixturesDir() / "qvd" / "exec_LanguageList.qvd";
    if (fs::exists(fixture)) {
        EXPECT_EQ(headerOf(fixture.string())->CreateUtcTime, EncodeDateTime(2014, 12, 25, 21, 24, 11, 0));
    }
}

// A control character XML cannot hold stops a QVD or QVX save with a message
// naming the field; nothing is written. Other formats take such names.
TEST(QvdSave, ControlCharactersInHeaderTextsAreRefused)
{
    struct Case {
        const char *what;
        std::function<void(TableDocument &)> spoil;
        const char *message;
        bool qvx;   // also refused for QVX
    } cases[] = {
        {"field name", [](TableDocument &d) { d.Rows().Field(1).FieldName = "B\x01"; },
         "the name of field 2 (B\x01) holds the control character U+0001", true},
        {"table name", [](TableDocument &d) { d.TableName = "T\x1F"; },
         "the table name holds the control character U+001F", true},
        {"field comment", [](TableDocument &d) { d.Rows().Field(0).Comment = "x\x0By"; },
         "the comment of field 1 (A) holds the control character U+000B", false},
        {"table comment", [](TableDocument &d) { d.Qvd().TableComment = "\x07"; },
         "the table's comment holds the control character U+0007", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TableDocument doc;
        setTable(doc, {"A", "B"}, {{Cell("1"), Cell("tab\there\r\nline")}});
        c.spoil(doc);
        for (const char *ext : {"qvd", "qvx"}) {
            const std::string target = dir / (std::string("t.") + ext);
            const bool refused = std::string(ext) == "qvd" || c.qvx;
            try {
                SaveToFile(doc, target);
                EXPECT_FALSE(refused) << ext;
            } catch (const ExportError &e) {
                EXPECT_TRUE(refused) << ext << ": " << e.what();
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
            EXPECT_EQ(fs::exists(target), !refused);
        }
        SaveToFile(doc, dir / "t.txt");
    }
}

}   // namespace
