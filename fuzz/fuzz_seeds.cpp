// Writes the small generated seeds of the harnesses into a folder: tables of
// every symbol kind, with and without nulls, as QVD files (qvdtool gen's
// generator) and as QVX files saved through the editor's own save.
//     fuzz_seeds FOLDER
#include "qlikfiles/qvdgen.h"
#include "tabledoc/tabledocument.h"
#include "tableexport/tableexport.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: fuzz_seeds FOLDER\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    struct Seed {
        const char *name;
        orvo::QvdGenSpec spec;
    };
    const Seed seeds[] = {
        {"kinds", {12, 5, {3, 4, 2, 5, 3}, {1, 2, 4, 5, 6}, false, 0, 1}},
        {"nulls", {20, 3, {2, 7, 1}, {4, 6, 1}, false, 0.3, 2}},
        {"sorted", {16, 2, {16, 1}, {5, 2}, true, 0, 3}},
        {"one", {1, 1, {1}, {4}, false, 0, 4}},
        {"empty", {0, 2, {1}, {4}, false, 0, 5}},
        {"wide", {3, 40, {2}, {1, 4}, false, 0.1, 6}},
    };
    int failed = 0;
    // A date field holding a value of a type byte no kind has (read as a
    // double 0) beside a real double 0: the round trip once took the first
    // one's changed text through a QVX file for a fault.
    {
        const std::string header =
            "<QvdTableHeader><QvBuildNo>50668</QvBuildNo><TableName>T</TableName><Fields><QvdFieldHeader><FieldName>D</"
            "FieldName>"
            "<BitOffset>0</BitOffset><BitWidth>8</BitWidth><Bias>0</Bias><NumberFormat><Type>TIME</Type>"
            "<nDec>0</nDec><UseThou>0</UseThou></NumberFormat><NoOfSymbols>2</NoOfSymbols><Offset>0</"
            "Offset><Length>18</Length></QvdFieldHeader>"
            "</Fields><RecordByteSize>1</RecordByteSize><NoOfRecords>2</NoOfRecords><Offset>18</Offset>"
            "<Length>2</Length></QvdTableHeader>\r\n";
        std::string bytes = header + std::string(1, '\0');
        bytes += std::string("\x03", 1) + std::string(8, '\0') + std::string("\x02", 1) + std::string(8, '\0');
        bytes += std::string("\x00\x01", 2);
        FILE *f = std::fopen((dir + "/odd_kind_in_date_field.qvd").c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "%s: cannot write\n", dir.c_str());
            failed = 1;
        }
    }
    // Hand-made QVX files: a counted text holding a zero byte, values with
    // control characters, and names that differ only in letter case or
    // brackets (one SQL column each, distinct XML elements).
    {
        const auto field = [](const std::string &name, const char *type, const char *extent, int width) {
            return "<QvxFieldHeader><FieldName>" + name + "</FieldName><Type>" + type + "</Type><Extent>" + extent +
                   "</Extent><NullRepresentation>QVX_NULL_NEVER</NullRepresentation><BigEndian>false</BigEndian>"
                   "<CodePage>65001</CodePage><ByteWidth>" +
                   std::to_string(width) +
                   "</ByteWidth><FixPointDecimals>0</FixPointDecimals><FieldFormat><Type>UNKNOWN</Type>"
                   "</FieldFormat></QvxFieldHeader>";
        };
        const auto header = [](const std::string &fields) {
            return "<?xml version=\"1.0\"?><QvxTableHeader><MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion>"
                   "<TableName>T</TableName><UsesSeparatorByte>true</UsesSeparatorByte><BlockSize>0</BlockSize>"
                   "<Fields>" +
                   fields + "</Fields></QvxTableHeader>" + std::string(1, '\0');
        };
        const auto counted = [](const std::string &text) {
            return std::string(1, char(text.size())) + std::string(1, '\0') + text;   // 2-byte length
        };
        const auto dual = [](const std::string &text) { return std::string(1, '\x04') + text + std::string(1, '\0'); };
        struct Hand {
            const char *name;
            std::string bytes;
        };
        const Hand hand[] = {
            {"counted_zero_byte.qvx",
             header(field("A", "QVX_TEXT", "QVX_COUNTED", 2) + field("B", "QVX_TEXT", "QVX_COUNTED", 2)) + "\x1E" +
                 counted(std::string("a\0b", 3)) + counted("x") + "\x1E" + counted("a") +
                 counted(std::string("\0", 1)) + "\x1C"},
            {"control_characters.qvx",
             header(field("C", "QVX_QV_DUAL", "QVX_QV_SPECIAL", 0) + field("D", "QVX_TEXT", "QVX_COUNTED", 2)) +
                 "\x1E" +
                 dual("c\x01"
                      "d") +
                 counted("\x1F\t\r\n") + "\x1E" + dual("\xEF\xBF\xBE") + counted(std::string("e\x08\0f", 4)) + "\x1C"},
            {"names_alike.qvx",
             header(field("Id", "QVX_QV_DUAL", "QVX_QV_SPECIAL", 0) + field("ID", "QVX_QV_DUAL", "QVX_QV_SPECIAL", 0) +
                    field("[x]", "QVX_QV_DUAL", "QVX_QV_SPECIAL", 0) + field("x", "QVX_QV_DUAL", "QVX_QV_SPECIAL", 0) +
                    field("x2", "QVX_QV_DUAL", "QVX_QV_SPECIAL", 0)) +
                 "\x1E" + dual("1") + dual("2") + dual("3") + dual("4") + dual("5") + "\x1C"},
        };
        for (const Hand &h : hand) {
            FILE *f = std::fopen((dir + "/" + h.name).c_str(), "wb");
            if (!f || std::fwrite(h.bytes.data(), 1, h.bytes.size(), f) != h.bytes.size() || std::fclose(f) != 0) {
                std::fprintf(stderr, "%s/%s: cannot write\n", dir.c_str(), h.name);
                failed = 1;
            }
        }
    }
    for (const Seed &s : seeds) {
        const std::string qvd = dir + "/gen_" + s.name + ".qvd";
        try {
            orvo::QvdFile q;
            q.SetFileName(qvd);
            q.TableName = s.name;
            q.WriteFile(s.spec.Rows, orvo::QvdGenerate(q, s.spec));
            orvo::TableDocument doc;
            doc.LoadData(qvd);
            orvo::SaveToFile(doc, dir + "/gen_" + s.name + ".qvx");
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", qvd.c_str(), e.what());
            failed = 1;
        }
    }
    return failed;
}
