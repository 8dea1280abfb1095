// The texts a QVD or QVX header holds must be XML 1.0 text.
#include "tableexport/exportrows.h"

#include "tabledoc/tabledocument.h"
#include "tableexport/tableexport.h"

#include <cstdio>

namespace orvo {

namespace {

// The first control character of s that XML 1.0 cannot hold, or 0.
unsigned char forbiddenControl(std::string_view s)
{
    // Bytes from 0x80 up, which make up multi-byte UTF-8 characters, never match, and a zero byte
    // is not reported because 0 already means none. For "a\x07b" the result is 0x07.
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x01 && c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return c;
    }
    return 0;
}

std::string codePoint(unsigned char c)
{
    char buf[16];
    // The byte is printed as at least four hex digits, so 0x07 gives "U+0007".
    std::snprintf(buf, sizeof buf, "U+%04X", c);
    return buf;
}

}   // namespace

void CheckHeaderTexts(const TableDocument &doc, ExportType type, const std::string &target)
{
    const char *format = type == ExportType::Qvx ? "a QVX file" : "a QVD file";
    const std::string head = "Cannot save \"" + target + "\": ";
    // refuse always throws, so the checks stop at the first fault, in this order: the table name,
    // then for QVD the table's comment and tags, then for each field its name, comment, tags and
    // format texts.
    auto refuse = [&](const std::string &what, unsigned char c) {
        throw ExportError(head + what + " holds the control character " + codePoint(c) + ", which " + format +
                          " cannot store. Please correct it first!");
    };
    if (const unsigned char c = forbiddenControl(doc.TableName))
        refuse("the table name", c);
    // The table's comment and tags are checked only for QVD, since only that header is given them.
    if (type == ExportType::Qvd)
        for (const std::string *t : {&doc.Qvd().TableComment, &doc.Qvd().TableTags})
            if (const unsigned char c = forbiddenControl(*t))
                refuse(t == &doc.Qvd().TableComment ? "the table's comment" : "the table's tags", c);
    const RowStore &rowStore = doc.Rows();
    for (int32_t col = 0; col < rowStore.FieldsCount(); ++col) {
        const QvdField &f = rowStore.Field(col);
        const std::string field = "field " + std::to_string(col + 1) + " (" + f.FieldName + ")";
        if (const unsigned char c = forbiddenControl(f.FieldName))
            refuse("the name of " + field, c);
        // Fmt, Dec and Thou are all reported as "the number format" of the field.
        const std::string *texts[] = {&f.Comment, &f.Tags, &f.Fmt, &f.Dec, &f.Thou};
        for (const std::string *t : texts) {
            if (type == ExportType::Qvx && (t == &f.Comment || t == &f.Tags))
                continue;   // a QVX header holds neither
            if (const unsigned char c = forbiddenControl(*t))
                refuse(t == &f.Comment ? "the comment of " + field
                       : t == &f.Tags  ? "the tags of " + field
                                       : "the number format of " + field,
                       c);
        }
    }
}

}   // namespace orvo
