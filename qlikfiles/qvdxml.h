#pragma once
// Small XML helpers for the QVD header: element values, entities, and a
// well-formedness check of the tag structure.

#include <string>
#include <string_view>

namespace orvo::qvdxml {

// The text of the first element `tag` (GetXmlRawValue) with its entities
// decoded (XmlDecode).
std::string Value(std::string_view xml, std::string_view tag);

// Throws std::runtime_error "Malformed QVD header (line L, column C): ..."
// when tags do not nest, an element is left open or text follows the root;
// and "Not a QVD file: ..." when the root is not QvdTableHeader.
void CheckWellFormed(std::string_view xml);

}   // namespace orvo::qvdxml
