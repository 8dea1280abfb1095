// Writes the small generated seeds of the harnesses into a folder: tables of
// every symbol kind, with and without nulls, as QVD files (qvdtool gen's
// generator) and as QVX files saved through the editor's own save.
//     fuzz_seeds FOLDER
#include "qlikfiles/qvdgen.h"
#include "tabledoc/qvdocument.h"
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
            "<QvdTableHeader><QvBuildNo>50668</QvBuildNo><TableName>T</TableName><Fields><QvdFieldHeader><FieldName>D</FieldName>"
            "<BitOffset>0</BitOffset><BitWidth>8</BitWidth><Bias>0</Bias><NumberFormat><Type>TIME</Type>"
            "<nDec>0</nDec><UseThou>0</UseThou></NumberFormat><NoOfSymbols>2</NoOfSymbols><Offset>0</Offset><Length>18</Length></QvdFieldHeader>"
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
    for (const Seed &s : seeds) {
        const std::string qvd = dir + "/gen_" + s.name + ".qvd";
        try {
            orvo::QvdFile q;
            q.SetFileName(qvd);
            q.TableName = s.name;
            q.WriteFile(s.spec.Rows, orvo::QvdGenerate(q, s.spec));
            orvo::QvDocument doc;
            doc.LoadData(qvd);
            orvo::SaveToFile(doc, dir + "/gen_" + s.name + ".qvx");
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", qvd.c_str(), e.what());
            failed = 1;
        }
    }
    return failed;
}
