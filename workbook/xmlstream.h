#pragma once
// A part's XML read as a stream of elements and texts (libexpat), for the
// parts that grow with the cells: memory stays that of one piece of the part.

#include <exception>
#include <string>
#include <string_view>

typedef struct XML_ParserStruct *XML_Parser;

namespace orvo::workbook {

class Package;

class XmlStream {
public:
    virtual ~XmlStream() = default;
    // Reads the part through the handlers; throws Damaged when the part is
    // not well-formed, declares entities, or a handler throws it.
    void Parse(const Package &pkg, const std::string &part);

protected:
    // `name` is the local name ("x:c" -> "c"); `depth` counts the open
    // ancestors (0 for the root); `attributes` are name / value pairs ending
    // in null.
    virtual void Start(std::string_view name, int depth, const char **attributes) = 0;
    virtual void End(std::string_view name, int depth) = 0;
    // Character data, in any number of pieces.
    virtual void Text(std::string_view text) = 0;

private:
    static void onStart(void *self, const char *name, const char **attributes);
    static void onEnd(void *self, const char *name);
    static void onText(void *self, const char *text, int length);
    static void onEntity(void *self, const char *, int, const char *, int, const char *, const char *, const char *,
                         const char *);
    void stop(std::exception_ptr failure);

    XML_Parser mParser = nullptr;
    std::exception_ptr mFailure;
    int mDepth = 0;
};

// An attribute's value by its local name; null when there is none.
const char *AttributeValue(const char **attributes, std::string_view localName);

}   // namespace orvo::workbook
