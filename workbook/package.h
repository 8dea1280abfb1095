#pragma once
// The zip package of XLSX, XLSM and XLSB workbooks: parts by name and the
// relationships between them.

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace orvo::workbook {

class Package {
public:
    // Throws Damaged when the file is no readable zip archive.
    explicit Package(const std::string &file);
    ~Package();
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    // Part names are found without regard to case; a leading '/' is ignored.
    bool Has(std::string_view part) const;
    // Hands the part's bytes to `take` in pieces as they inflate; throws
    // Damaged when it is missing, does not decompress, or inflates to more
    // than 100 times its compressed size once past 4 MiB (a zip bomb).
    void Stream(std::string_view part, const std::function<void(std::string_view)> &take) const;
    // The whole part; Damaged as Stream, and when larger than the readers take.
    std::string Read(std::string_view part) const;
    // A part parsed as XML in place: the document points into its bytes.
    struct XmlPart {
        std::string bytes;
        pugi::xml_document doc;
    };
    // Throws Damaged when the part is not well-formed.
    void ReadXml(std::string_view part, XmlPart &out) const;

    struct Relationship {
        std::string id;
        std::string type;     // the type URI
        std::string target;   // the part name the target resolves to
    };
    // The relationships of a part (from "dir/_rels/name.rels"; "" for the
    // package's own); none when that part is missing. External targets are
    // left out.
    std::vector<Relationship> Relationships(std::string_view part) const;

private:
    zip *mZip = nullptr;
};

// Whether a relationship type URI ends in "/" + kind ("worksheet", "styles"...).
bool IsRelationshipOf(const std::string &type, std::string_view kind);

// Local name of an element or attribute ("x:c" -> "c").
std::string_view LocalName(const char *name);
// First child element with that local name.
pugi::xml_node Child(pugi::xml_node node, std::string_view localName);
// Attribute by local name (any prefix).
pugi::xml_attribute Attribute(pugi::xml_node node, std::string_view localName);

}   // namespace orvo::workbook
