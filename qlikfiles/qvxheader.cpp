// QvxFile: construction, the field list and the XML header as written and read.
#include "qlikfiles/qvxfile.h"
#include "qlikfiles/qvdtext.h"
#include "qlikfiles/qvxcodepage.h"
#include "qlikfiles/qvxtext.h"

#include "toolkit/calendar.h"
#include "toolkit/filereader.h"
#include "toolkit/files.h"
#include "toolkit/text.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include <strings.h>

namespace orvo {

namespace {

// A header longer than this is taken for a file that is not a QVX file.
constexpr int64_t kMaxHeaderSize = 64 * 1024 * 1024;

// "true"/"false" in any letter case, or a number (non-zero is true).
bool parseBool(std::string_view s, bool &v)
{
    s = Trim(s);
    if (SameTextNoCase(s, "true") || SameTextNoCase(s, "false")) {
        v = SameTextNoCase(s, "true");
        return true;
    }
    int32_t n = 0;
    if (!ParseInteger(s, n))
        return false;
    v = n != 0;
    return true;
}

// The element's text with its first <Tag>...</Tag> (tags included) cut out.
std::string withoutElement(std::string_view xml, std::string_view tag)
{
    std::string open(1, '<'), close("</");
    open.append(tag).push_back('>');
    close.append(tag).push_back('>');
    const size_t a = FindNoCase(xml, open, 0);
    if (a == std::string_view::npos)
        return std::string(xml);
    const size_t b = FindNoCase(xml, close, a);
    std::string r(xml.substr(0, a));
    if (b != std::string_view::npos)
        r.append(xml.substr(b + close.size()));
    return r;
}

void element(std::string &out, const char *tag, std::string_view value)
{
    out += '<';
    out += tag;
    out += '>';
    AppendXmlEscaped(out, value);   // Qlik reads the header with an XML parser
    out += "</";
    out += tag;
    out += ">\r\n";
}

// How often `tag` (ASCII) occurs in text, letter case aside.
size_t countAsciiNoCase(std::string_view text, std::string_view tag)
{
    size_t n = 0;
    for (size_t at = text.find(tag[0]); at != std::string_view::npos && text.size() - at >= tag.size();
         at = text.find(tag[0], at + 1))
        if (strncasecmp(text.data() + at, tag.data(), tag.size()) == 0)
            ++n;
    return n;
}

const char *boolText(bool b)
{
    return b ? "true" : "false";
}

std::string intText(int64_t v)
{
    std::string s;
    qvxtext::AppendInt(s, v);
    return s;
}

// One <QvxFieldHeader> element's content; every value keeps its default
// when its element is missing or unreadable.
QvxField parseFieldHeader(std::string_view xml)
{
    QvxField f = DefaultQvxField();
    f.FieldName = XmlDecode(GetXmlValue(xml, "FieldName"));
    const std::string format = GetXmlValue(xml, "FieldFormat");
    const std::string own = withoutElement(xml, "FieldFormat");

    f.FTypeName = std::string(Trim(GetXmlValue(own, "Type")));
    FromText(f.FTypeName, f.FieldType);
    FromText(Trim(GetXmlValue(own, "Extent")), f.Extent);
    FromText(Trim(GetXmlValue(own, "NullRepresentation")), f.NullRepresentation);
    parseBool(GetXmlValue(own, "LittleEndian"), f.LittleEndian);
    ParseInteger(GetXmlValue(own, "CodePage"), f.CodePage);
    ParseInteger(GetXmlValue(own, "ByteWidth"), f.ByteWidth);
    ParseInteger(GetXmlValue(own, "FixPointDecimals"), f.FixPointDecimals);
    parseBool(GetXmlValue(own, "BigEndian"), f.BigEndian);

    FromText(Trim(GetXmlValue(format, "Type")), f.FType);
    ParseInteger(GetXmlValue(format, "nDec"), f.nDec);
    ParseInteger(GetXmlValue(format, "UseThou"), f.UseThou);
    f.Fmt = XmlDecode(GetXmlValue(format, "Fmt"));
    f.Dec = XmlDecode(GetXmlValue(format, "Dec"));
    f.Thou = XmlDecode(GetXmlValue(format, "Thou"));
    return f;
}

}   // namespace

QvxFile::QvxFile() : CreateUtcTime(NowDateTime()) {}

QvxFile::~QvxFile()
{
    try {
        CloseStreams();
    } catch (const std::exception &) {
        // nobody to tell: the cut file is gone
    }
}

void QvxFile::SetNumberOfFields(int32_t n)
{
    Fields.assign(size_t(n < 0 ? 0 : n), DefaultQvxField());
}

void QvxFile::SetDualType(bool b)
{
    mDualType = b;
    for (QvxField &f : Fields) {
        f.DualType = b;
        if (!b)
            continue;
        f.FieldType = QvFieldType::qvQVX_QV_DUAL;
        f.Extent = QvFieldExtent::qvQVX_QV_SPECIAL;
        f.NullRepresentation = QvFieldNullRepresentation::qvQVX_NULL_NEVER;
        f.LittleEndian = false;
        f.CodePage = 65001;
        f.ByteWidth = 0;
        f.FixPointDecimals = 0;
        f.FType = QvFieldAttrType::qvFAT_UNKNOWN;
        f.nDec = 0;
        f.UseThou = 0;
        f.Fmt.clear();
        f.Dec.clear();
        f.Thou.clear();
        f.BigEndian = false;   // as Qlik writes duals: their numbers are little-endian
    }
}

std::string QvxFile::GetXmlHeader() const
{
    std::string h;
    h.reserve(512 + Fields.size() * 600);
    h += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    h += "<QvxTableHeader>\r\n";
    element(h, "MajorVersion", MajorVersion);
    element(h, "MinorVersion", MinorVersion);
    element(h, "CreateUtcTime", QvdHeaderTimeText(CreateUtcTime));
    element(h, "TableName", TableName);
    element(h, "UsesSeparatorByte", boolText(UsesSeparatorByte));
    element(h, "BlockSize", intText(BlockSize));
    h += "<Fields>\r\n";
    for (const QvxField &f : Fields) {
        h += "<QvxFieldHeader>\r\n";
        element(h, "FieldName", f.FieldName);
        element(h, "Type", ToText(f.FieldType));
        element(h, "Extent", ToText(f.Extent));
        element(h, "NullRepresentation", ToText(f.NullRepresentation));
        element(h, "LittleEndian", boolText(f.LittleEndian));
        element(h, "CodePage", intText(f.CodePage));
        element(h, "ByteWidth", intText(f.ByteWidth));
        element(h, "FixPointDecimals", intText(f.FixPointDecimals));
        h += "<FieldFormat>\r\n";
        element(h, "Type", ToText(f.FType));
        element(h, "nDec", intText(f.nDec));
        element(h, "UseThou", intText(f.UseThou));
        element(h, "Fmt", f.Fmt);
        element(h, "Dec", f.Dec);
        element(h, "Thou", f.Thou);
        h += "</FieldFormat>\r\n";
        element(h, "BigEndian", boolText(f.BigEndian));
        h += "</QvxFieldHeader>\r\n";
    }
    h += "</Fields>\r\n";
    h += "</QvxTableHeader>\r\n";
    return h;
}

// Defaults of a parsed header: what the QVX format assumes for a missing element.
void QvxFile::resetHeader()
{
    MajorVersion.clear();
    MinorVersion.clear();
    CreateUtcTime = 0;
    TableName.clear();
    UsesSeparatorByte = false;
    BlockSize = 0;
    Fields.clear();
    mDualType = false;
}

void QvxFile::SetXmlHeader(std::string_view text)
{
    resetHeader();
    MajorVersion = XmlDecode(GetXmlValue(text, "MajorVersion"));
    MinorVersion = XmlDecode(GetXmlValue(text, "MinorVersion"));
    const std::string createdText = GetXmlValue(text, "CreateUtcTime");
    const std::string_view created = Trim(createdText);
    double dt = 0;
    if (!created.empty() && QvdParseHeaderTime(created, dt))
        CreateUtcTime = dt;   // not a date: the time stays at its default
    TableName = XmlDecode(GetXmlValue(text, "TableName"));
    parseBool(GetXmlValue(text, "UsesSeparatorByte"), UsesSeparatorByte);
    ParseInteger(GetXmlValue(text, "BlockSize"), BlockSize);

    const std::string_view fields = GetXmlRawValue(text, "Fields");
    static constexpr std::string_view kOpen = "<QvxFieldHeader>", kClose = "</QvxFieldHeader>";
    // room for them all at once: a list of many fields doubled would hold
    // three times their room for a moment
    Fields.reserve(countAsciiNoCase(fields, kOpen));
    size_t pos = 0, close = 0;
    while ((pos = FindNoCase(fields, kOpen, pos)) != std::string_view::npos) {
        const size_t start = pos + kOpen.size();
        // A field element ends at its closing tag, or cut short at the next one.
        // A missing closing tag is looked for once, not once per element.
        if (close != std::string_view::npos && close < start)
            close = FindNoCase(fields, kClose, start);
        const size_t next = FindNoCase(fields, kOpen, start);
        const size_t end = std::min({close, next, fields.size()});
        Fields.push_back(parseFieldHeader(fields.substr(start, end - start)));
        pos = end == close ? close + kClose.size() : end;
    }
}

void QvxFile::ReadHeader()
{
    mCurrentRecordNo = 0;
    mMended = MendedTexts();
    mHeaderMended = false;
    CloseStreams();
    resetHeader();
    FileXmlHeader.clear();

    const std::string path = NormalizeFileName(FileName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw std::runtime_error("Cannot open file \"" + FileName + "\": " +
                                 (std::filesystem::exists(path, ec) ? "it is not a file" : "it does not exist"));
    try {
        mReader = std::make_unique<BufferedFileReader>(FileName, ReadBufferSize);
    } catch (const std::exception &e) {
        throw std::runtime_error("Cannot open file \"" + FileName + "\": " + e.what());
    }
    mFileSize = mReader->Size();
    if (mFileSize == 0) {
        CloseStreams();
        throw std::runtime_error("Cannot open file \"" + FileName + "\": the file is empty");
    }

    int64_t len = mReader->LocateL(EndOfHeader, kMaxHeaderSize);
    if (len < 0) {
        len = mReader->Size() - mReader->Position();
        if (len > kMaxHeaderSize) {
            // a QVX header that long (hundreds of thousands of fields) is
            // refused for its size; anything else is not a QVX file
            std::string start(4096, '\0');
            start.resize(mReader->Read(start.data(), start.size()));
            CloseStreams();
            if (FindNoCase(start, "<QvxTableHeader", 0) != std::string_view::npos)
                throw std::runtime_error("Cannot open \"" + FileName + "\": its header is larger than " +
                                         std::to_string(kMaxHeaderSize >> 20) +
                                         " MB, the most the editor reads (too many fields)");
            throw std::runtime_error("\"" + FileName + "\" is not a QVX file: no end of its header");
        }
    }
    std::string raw(size_t(len), '\0');
    mReader->ReadBuffer(raw.data(), raw.size());
    if (!mReader->Eof())
        mReader->ReadByte();   // the terminator
    mHeaderMended = qvxtext::FirstMalformedUtf8(raw) != std::string_view::npos;
    if (mHeaderMended)
        qvxtext::AppendMendedUtf8(FileXmlHeader, raw);
    else
        FileXmlHeader = std::move(raw);
    SetXmlHeader(FileXmlHeader);
    if (Fields.empty()) {
        CloseStreams();
        throw std::runtime_error("\"" + FileName + "\" is not a QVX file: its header declares no fields");
    }
    if (FindNoCase(FileXmlHeader, "</Fields>", 0) == std::string_view::npos) {
        // The field list would be whatever the cut left of it.
        CloseStreams();
        Fields.clear();
        throw std::runtime_error("\"" + FileName + "\" is cut short: its header has no end");
    }
    mDecoders.clear();
    mDecoders.resize(Fields.size());
    mFieldsWithBytes.clear();
    mSameValuesRead = false;
    using NR = QvFieldNullRepresentation;
    for (size_t i = 0; i < Fields.size(); ++i) {
        const QvxField &f = Fields[i];
        if (f.FieldType == QvFieldType::qvQVX_TEXT && !CodePageDecoder::IsUnicode(f.CodePage))
            mDecoders[i] = std::make_unique<CodePageDecoder>(f.CodePage);
        const bool noBytes = f.FieldType != QvFieldType::qvQVX_QV_DUAL && f.Extent == QvFieldExtent::qvQVX_FIX &&
                             f.ByteWidth == 0 && f.NullRepresentation != NR::qvQVX_NULL_FLAG_WITH_UNDEFINED_DATA &&
                             f.NullRepresentation != NR::qvQVX_NULL_FLAG_SUPPRESS_DATA;
        if (!noBytes)
            mFieldsWithBytes.push_back(uint32_t(i));
    }
}

void QvxFile::CloseStreams()
{
    mReader.reset();
    closeOutput(mWriteFailed);
}

}   // namespace orvo
