// The table a document holds, private to the document's own sources: a load
// fills a new one and the document takes it only when the load succeeds.
#pragma once

#include "qlikfiles/qvdfile.h"
#include "tabledoc/rowstore.h"
#include "tabledoc/tabledocument.h"

#include <memory>
#include <string>

namespace orvo {

struct TableDocument::Table {
    std::unique_ptr<QvdFile> qvd = std::make_unique<QvdFile>();
    std::unique_ptr<RowStore> rowStore = std::make_unique<RowStore>();
    std::string xml;
    std::string qvxHeader;   // a QVX file's header text as read, instead of xml
    std::string tableName;
    bool rowsLeftOut = false;   // a partial load stopped before the file's end
    std::string notice;         // what the load changed, after the file's name
};

}   // namespace orvo
