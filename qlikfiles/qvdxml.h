#pragma once
// Small XML helpers for the QVD header: element values, entities, and a
// well-formedness check of the tag structure.

#include <string>
#include <string_view>

namespace orvo::qvdxml {

// Position of `needle` in `hay` at or after `from`, ASCII letters compared
// without case; npos when absent.
size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from = 0);

// Raw text of the first element `tag`: the text between the first opening tag
// and the first closing tag (tags matched without case); empty when absent.
std::string_view RawValue(std::string_view xml, std::string_view tag);
// The same with entities decoded.
std::string Value(std::string_view xml, std::string_view tag);

// Decodes the predefined entities and numeric character references; a stray
// '&' stays as it is.
std::string Decode(std::string_view s);
// Appends s with '&', '<' and '>' escaped.
void AppendEscaped(std::string &out, std::string_view s);

// Throws std::runtime_error "Malformed QVD header (line L, column C): ..."
// when tags do not nest, an element is left open or text follows the root;
// and "Not a QVD file: ..." when the root is not QvdTableHeader.
void CheckWellFormed(std::string_view xml);

} // namespace orvo::qvdxml
