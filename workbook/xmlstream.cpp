/*
 * Drives libexpat over a package part that arrives in pieces and turns its callbacks into the
 * virtual Start, End and Text of a subclass, with local names and element depths. The static C
 * callbacks find the object through the parser's user data and keep the depth count. They catch
 * every exception, keep the first one and stop the parser. Parse then rethrows it once XML_Parse
 * returns. Entity declarations stop the parse as well. The parser, the failure and the depth are
 * members reset by each Parse, so one object runs one Parse at a time.
 */
#include "workbook/xmlstream.h"

#include "workbook/package.h"
#include "workbook/workbookparts.h"

#include <expat.h>

#include <memory>

namespace orvo::workbook {

// The unique_ptr frees the parser on every exit, including the throws from check.
void XmlStream::Parse(const Package &pkg, const std::string &part)
{
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), &XML_ParserFree);
    if (!parser)
        throw std::bad_alloc();
    mParser = parser.get();
    // Reset so that a stream object can be used for another Parse after a failed one.
    mFailure = nullptr;
    mDepth = 0;
    XML_SetUserData(mParser, this);
    XML_SetElementHandler(mParser, &onStart, &onEnd);
    XML_SetCharacterDataHandler(mParser, &onText);
    XML_SetEntityDeclHandler(mParser, &onEntity);
    // Handlers must not throw through the C library: they stop the parser
    // and the failure is thrown here.
    const auto check = [&](XML_Status status) {
        // A stopped parser returns an error status too, so the handler's own exception is checked
        // first and reported instead of expat's abort message.
        if (mFailure)
            std::rethrow_exception(mFailure);
        if (status != XML_STATUS_OK)
            throw Damaged("the part " + part + " is no well-formed XML (" + XML_ErrorString(XML_GetErrorCode(mParser)) +
                          " at line " + std::to_string(XML_GetCurrentLineNumber(mParser)) + ", column " +
                          std::to_string(XML_GetCurrentColumnNumber(mParser)) + ")");
    };
    pkg.Stream(part,
               [&](std::string_view piece) { check(XML_Parse(mParser, piece.data(), int(piece.size()), XML_FALSE)); });
    // The final empty call with isFinal set lets expat report a part that ends before its root
    // element closes.
    check(XML_Parse(mParser, nullptr, 0, XML_TRUE));
}

void XmlStream::stop(std::exception_ptr failure)
{
    // Only the first failure is kept; a later stop cannot replace it.
    if (!mFailure)
        mFailure = std::move(failure);
    XML_StopParser(mParser, XML_FALSE);
}

void XmlStream::onStart(void *self, const char *name, const char **attributes)
{
    auto *s = static_cast<XmlStream *>(self);
    try {
        // Post-increment gives the root element depth 0 and each child its parent's depth plus
        // one.
        s->Start(LocalName(name), s->mDepth++, attributes);
    } catch (...) {
        s->stop(std::current_exception());
    }
}

void XmlStream::onEnd(void *self, const char *name)
{
    auto *s = static_cast<XmlStream *>(self);
    try {
        // Pre-decrement hands End the same depth that its element's Start received.
        s->End(LocalName(name), --s->mDepth);
    } catch (...) {
        s->stop(std::current_exception());
    }
}

void XmlStream::onText(void *self, const char *text, int length)
{
    auto *s = static_cast<XmlStream *>(self);
    try {
        s->Text(std::string_view(text, size_t(length)));
    } catch (...) {
        s->stop(std::current_exception());
    }
}

// Entities are no part of SpreadsheetML and the way to make a small part
// expand without bounds.
void XmlStream::onEntity(void *self, const char *, int, const char *, int, const char *, const char *, const char *,
                         const char *)
{
    auto *s = static_cast<XmlStream *>(self);
    s->stop(std::make_exception_ptr(Damaged("a part declares XML entities")));
}

const char *AttributeValue(const char **attributes, std::string_view localName)
{
    // Names and values alternate and a null name ends the array. The prefix is ignored, so "r:id"
    // and "id" both match "id", and the first match wins.
    for (; attributes[0]; attributes += 2)
        if (LocalName(attributes[0]) == localName)
            return attributes[1];
    return nullptr;
}

}   // namespace orvo::workbook
