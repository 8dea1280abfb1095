// A whole load as the editor does it (QVD or QVX by the extension this
// harness is built with), then every cell's text and description. A damaged
// file may fail with a message (std::runtime_error); anything else (a crash,
// a sanitizer report, another exception, a leak, a hang, memory out of
// proportion to the input) is a fault.
#include "fuzzfile.h"

#ifndef ORVO_FUZZ_EXTENSION
#error "build with ORVO_FUZZ_EXTENSION=\".qvd\" or \".qvx\""
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = orvofuzz::WriteScratch(std::string("input") + ORVO_FUZZ_EXTENSION, data, size);
    orvo::TableDocument doc;
    try {
        doc.LoadData(path);
    } catch (const std::runtime_error &) {
        return 0;
    }
    volatile size_t sum = orvofuzz::TouchCells(doc);
    (void)sum;
    return 0;
}
