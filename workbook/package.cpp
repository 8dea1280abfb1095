/*
 * Reads a workbook's zip package with libzip. Parts are located by name without regard to case.
 * Stream inflates a part in pieces and stops when the inflated byte count passes a ratio-based
 * limit. Read collects those pieces up to 1 GiB, and ReadXml parses them in place with pugixml, so
 * an XmlPart's bytes must live as long as its document. Relationships reads the ".rels" part
 * beside a part and resolves its targets relative to that part's directory. The free helpers match
 * elements and attributes by local name, whatever their prefix.
 */
#include "workbook/package.h"

#include "workbook/workbookparts.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace orvo::workbook {

namespace {

// A part larger than this is refused rather than read into memory.
constexpr zip_uint64_t kMaxPartBytes = zip_uint64_t(1) << 30;
// A part inflating to more than this many times its compressed size is a zip
// bomb, once it is past kBombCheckFrom.
constexpr zip_uint64_t kMaxInflateRatio = 100;
// Below this size no part counts as a bomb, so small, highly compressible parts are still read.
constexpr zip_uint64_t kBombCheckFrom = zip_uint64_t(4) << 20;
// What a part is read in.
constexpr size_t kPieceBytes = 256 << 10;

// Strips every leading slash, so "/xl/workbook.xml" and "xl/workbook.xml" name the same part.
std::string partName(std::string_view part)
{
    while (!part.empty() && part.front() == '/')
        part.remove_prefix(1);
    return std::string(part);
}

// "xl/worksheets/../sheet.xml" -> "xl/sheet.xml".
std::string normalise(const std::string &path)
{
    std::vector<std::string> parts;
    size_t from = 0;
    // The "<=" makes the piece after the last slash count too. Empty pieces and "." are dropped,
    // and a ".." at the top is ignored rather than failing: "xl/worksheets/../sheet.xml" keeps xl,
    // adds worksheets, pops it and keeps sheet.xml.
    while (from <= path.size()) {
        size_t slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string piece = path.substr(from, slash - from);
        if (piece == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        from = slash + 1;
    }
    std::string out;
    for (const std::string &p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

}   // namespace

Package::Package(const std::string &file)
{
    int err = 0;
    mZip = zip_open(file.c_str(), ZIP_RDONLY, &err);
    // The libzip error code becomes a message through a temporary zip_error_t, which is finalised
    // before the throw.
    if (!mZip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const std::string msg = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw Damaged("not a readable zip archive: " + msg);
    }
}

Package::~Package()
{
    // zip_discard closes the archive without writing anything back.
    if (mZip)
        zip_discard(mZip);
}

bool Package::Has(std::string_view part) const
{
    return zip_name_locate(mZip, partName(part).c_str(), ZIP_FL_NOCASE) >= 0;
}

void Package::Stream(std::string_view part, const std::function<void(std::string_view)> &take) const
{
    const std::string name = partName(part);
    const zip_int64_t index = zip_name_locate(mZip, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        throw Damaged("the part " + name + " is missing");
    zip_stat_t st;
    zip_stat_init(&st);
    // The compressed size is required because the bomb limit is derived from it.
    if (zip_stat_index(mZip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_SIZE))
        throw Damaged("the part " + name + " cannot be read: " + zip_strerror(mZip));
    // The inflated bytes come from at most the compressed size: counting
    // them bounds the ratio whatever size the header claims.
    const zip_uint64_t limit =
        std::max(kBombCheckFrom, std::min(st.comp_size, zip_uint64_t(1) << 56) * kMaxInflateRatio);
    // Builds the exception instead of throwing it, so both checks below share one message.
    const auto bomb = [&] {
        return Damaged("the part " + name + " inflates to more than " + std::to_string(kMaxInflateRatio) +
                       " times its compressed size (a zip bomb)");
    };
    // The limit caps comp_size at 2^56 so that multiplying by 100 cannot overflow 64 bits. A 10
    // KiB part gets the 4 MiB floor and a 1 MiB part gets 100 MiB. A header size already above the
    // limit is refused before anything is inflated.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit)
        throw bomb();
    // The unique_ptr closes the part on every exit, including exceptions thrown by take.
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen_index(mZip, zip_uint64_t(index), 0), &zip_fclose);
    if (!f)
        throw Damaged("the part " + name + " cannot be read: " + zip_strerror(mZip));
    // Small parts (relationships, a small sheet) need no large buffer; a
    // wrong size in the header only makes the pieces smaller.
    const size_t pieceBytes = size_t(std::clamp<zip_uint64_t>(st.valid & ZIP_STAT_SIZE ? st.size + 1 : kPieceBytes,
                                                              zip_uint64_t(4) << 10, kPieceBytes));
    // The piece size is the claimed size plus one, clamped to 4 KiB through 256 KiB. The extra
    // byte lets a whole part fit in one read, after which the next read returns 0: a 1000-byte
    // part gets 4 KiB and a 1 MiB part gets 256 KiB.
    const std::unique_ptr<char[]> buf(new char[pieceBytes]);
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f.get(), buf.get(), pieceBytes);
        if (n < 0)
            throw Damaged("the part " + name + " cannot be read: " + zip_file_strerror(f.get()));
        if (n == 0)
            break;
        // Counts the bytes actually inflated, so a header that understates the size cannot get
        // around the limit.
        total += zip_uint64_t(n);
        if (total > limit)
            throw bomb();
        // Each piece points into buf and is valid only during this call.
        take(std::string_view(buf.get(), size_t(n)));
    }
}

std::string Package::Read(std::string_view part) const
{
    std::string out;
    Stream(part, [&](std::string_view piece) {
        // The check runs before appending, so the string never grows past kMaxPartBytes.
        if (out.size() + piece.size() > kMaxPartBytes)
            throw Damaged("the part " + partName(part) + " is too large");
        out.append(piece);
    });
    return out;
}

void Package::ReadXml(std::string_view part, XmlPart &out) const
{
    out.bytes = Read(part);
    // Parsing in place makes the document's strings point into out.bytes, so they must not change
    // while doc is used. parse_ws_pcdata_single keeps a text that is only whitespace, such as " ".
    const pugi::xml_parse_result r = out.doc.load_buffer_inplace(out.bytes.data(), out.bytes.size(),
                                                                 pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!r)
        throw Damaged("the part " + partName(part) + " is no well-formed XML (" + r.description() + " at byte " +
                      std::to_string(r.offset) + ")");
}

std::vector<Package::Relationship> Package::Relationships(std::string_view part) const
{
    const std::string name = partName(part);
    const size_t slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the package's own "" gives
    // "_rels/.rels".
    const std::string relsName = dir + "_rels/" + file + ".rels";
    std::vector<Relationship> out;
    if (!Has(relsName))
        return out;
    XmlPart rels;
    ReadXml(relsName, rels);
    for (pugi::xml_node n : Child(rels.doc, "Relationships").children()) {
        if (LocalName(n.name()) != "Relationship")
            continue;
        if (std::strcmp(n.attribute("TargetMode").value(), "External") == 0)
            continue;
        const std::string target = n.attribute("Target").value();
        Relationship r;
        r.id = n.attribute("Id").value();
        r.type = n.attribute("Type").value();
        // A target that starts with '/' counts from the package root; any other counts from the
        // part's directory, so "worksheets/sheet1.xml" under "xl/" becomes
        // "xl/worksheets/sheet1.xml". normalise also drops the leading '/'.
        r.target = normalise(!target.empty() && target[0] == '/' ? target : dir + target);
        out.push_back(std::move(r));
    }
    return out;
}

// Needs a '/' right before kind and at least one more character, so "worksheet" does not match a
// type that ends in "Xworksheet" or is "worksheet" alone.
bool IsRelationshipOf(const std::string &type, std::string_view kind)
{
    return type.size() > kind.size() && type.compare(type.size() - kind.size(), kind.size(), kind) == 0 &&
           type[type.size() - kind.size() - 1] == '/';
}

std::string_view LocalName(const char *name)
{
    std::string_view s(name);
    const size_t colon = s.find(':');
    // Only the first colon splits, and a name without a prefix is returned whole.
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

pugi::xml_node Child(pugi::xml_node node, std::string_view localName)
{
    // Text and comment nodes are skipped; only elements can match.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && LocalName(c.name()) == localName)
            return c;
    return {};
}

pugi::xml_attribute Attribute(pugi::xml_node node, std::string_view localName)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (LocalName(a.name()) == localName)
            return a;
    return {};
}

}   // namespace orvo::workbook
