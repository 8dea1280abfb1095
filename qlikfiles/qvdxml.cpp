/*
 * Checks the nesting of a QVD header's tags without building a tree: a stack holds views of the
 * open element names, and each closing tag must match the top of the stack byte for byte.
 * Processing instructions, comments, CDATA sections and other "<!" declarations are stepped over
 * whole. Any error is thrown with the line and column at which the offending tag starts. Value
 * only decodes entities and does not use the check.
 */
#include "qlikfiles/qvdxml.h"

#include "toolkit/text.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace orvo::qvdxml {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

[[noreturn]] void fail(std::string_view xml, size_t pos, const std::string &what)
{
    size_t line = 1, col = 1;
    for (size_t i = 0; i < pos && i < xml.size(); ++i) {
        if (xml[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    throw std::runtime_error("Malformed QVD header (line " + std::to_string(line) + ", column " + std::to_string(col) +
                             "): " + what);
}

// At most 40 bytes are kept, and control bytes become '?', so a name cut from a damaged header
// keeps the message on one line.
std::string shown(std::string_view name)
{
    std::string s;
    for (char c : name.substr(0, 40))
        s += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    return s;
}

}   // namespace

std::string Value(std::string_view xml, std::string_view tag)
{
    return XmlDecode(GetXmlRawValue(xml, tag));
}

void CheckWellFormed(std::string_view xml)
{
    std::vector<std::string_view> open;
    bool rootSeen = false, rootClosed = false;
    size_t i = 0;
    const size_t n = xml.size();
    // A leading UTF-8 byte order mark is skipped, so it is not counted as text before the root.
    if (n >= 3 && xml.substr(0, 3) == "\xEF\xBB\xBF")
        i = 3;
    while (i < n) {
        const char c = xml[i];
        if (c != '<') {
            // Blanks may stand outside elements; other text there means no header at all before
            // the root, and trailing data after it.
            if (open.empty() && !isBlank(c)) {
                if (!rootSeen)
                    throw std::runtime_error("Not a QVD file: the header is not XML");
                fail(xml, i, "data after the end of the table header");
            }
            ++i;
            continue;
        }
        const std::string_view rest = xml.substr(i);
        size_t end;
        // The forms that may hold a '>' are matched before the plain search for '>'.
        if (rest.starts_with("<?")) {
            end = rest.find("?>");
            if (end == std::string_view::npos)
                fail(xml, i, "unterminated processing instruction");
            i += end + 2;
            continue;
        }
        if (rest.starts_with("<!--")) {
            end = rest.find("-->");
            if (end == std::string_view::npos)
                fail(xml, i, "unterminated comment");
            i += end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            end = rest.find("]]>");
            if (end == std::string_view::npos)
                fail(xml, i, "unterminated CDATA section");
            i += end + 3;
            continue;
        }
        end = rest.find('>');
        if (end == std::string_view::npos)
            fail(xml, i, "unterminated tag");
        // Other "<!" declarations are skipped up to their first '>', with no check of their
        // contents.
        if (rest.starts_with("<!")) {
            i += end + 1;
            continue;
        }
        std::string_view tag = rest.substr(1, end - 1);
        // Trailing blanks are trimmed, so "</Field >" closes <Field>.
        if (!tag.empty() && tag[0] == '/') {
            std::string_view name = tag.substr(1);
            while (!name.empty() && isBlank(name.back()))
                name.remove_suffix(1);
            if (open.empty())
                fail(xml, i, "</" + shown(name) + "> closes no element");
            if (open.back() != name)
                fail(xml, i, "</" + shown(name) + "> does not close <" + shown(open.back()) + ">");
            open.pop_back();
            if (open.empty())
                rootClosed = true;
        } else {
            // "<A/>" yields the name "A" and is never pushed; when nothing is open, it is a root
            // that closes itself.
            const bool selfClosing = !tag.empty() && tag.back() == '/';
            if (selfClosing)
                tag.remove_suffix(1);
            size_t k = 0;
            while (k < tag.size() && !isBlank(tag[k]))
                ++k;
            const std::string_view name = tag.substr(0, k);
            // The name ends at the first blank, and attributes are not checked; a '<' inside the
            // name, as in "<a<b>", means an earlier tag was left open.
            if (name.empty() || name.find('<') != std::string_view::npos)
                fail(xml, i, "invalid tag <" + shown(tag) + ">");
            if (rootClosed)
                fail(xml, i, "data after the end of the table header");
            if (!rootSeen) {
                rootSeen = true;
                if (name != "QvdTableHeader")
                    fail(xml, i, "the first element is <" + shown(name) + ">, not <QvdTableHeader>");
            }
            if (!selfClosing) {
                open.push_back(name);
            } else if (open.empty()) {
                rootClosed = true;
            }
        }
        i += end + 1;
    }
    if (!rootSeen)
        throw std::runtime_error("Not a QVD file: no table header");
    if (!open.empty())
        fail(xml, n, "<" + shown(open.back()) + "> is not closed");
}

}   // namespace orvo::qvdxml
