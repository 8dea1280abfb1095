// QvdFile::WriteFile: the header, the symbol tables and the packed rows of a
// whole QVD file into one sink.
#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdio.h"
#include "qlikfiles/qvdrows.h"
#include "toolkit/cpus.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvo {

namespace {

std::string cellLabel(int64_t row, const QvdField &f)
{
    return "row " + std::to_string(row + 1) + ", field \"" + f.FieldName + "\"";
}

}   // namespace

void QvdFile::WriteFile(int64_t rowCount, const QvdRowSource &rows, const CallBackProc &progress, bool scanForNulls)
{
    WriteFile(mFileName, rowCount, rows, progress, scanForNulls);
}

namespace {

// One block of rows packed by one worker: the rows' indexes and packed bytes,
// or the first fault met in them.
struct PackedBlock {
    std::vector<int32_t> idx;
    std::vector<uint8_t> out;
    int64_t first = 0, count = 0;
    std::exception_ptr error;
    std::vector<char> newNull;   // fields with a null whose Bias is not -2
    bool scanning = false;
};

}   // namespace

void QvdFile::WriteFile(const std::string &target, int64_t rowCount, const QvdRowSource &rows,
                        const CallBackProc &progress, bool scanForNulls)
{
    if (target.empty())
        throw std::runtime_error("No file name to write to");
    SaveFile out(target);
    WriteFile(out, target, rowCount, rows, progress, scanForNulls);
    out.Commit();
}

void QvdFile::WriteFile(OutputSink &sink, const std::string &target, int64_t rowCount, const QvdRowSource &rows,
                        const CallBackProc &progress, bool scanForNulls)
{
    if (rowCount < 0 || rowCount > INT32_MAX)
        throw std::runtime_error("Cannot write " + std::to_string(rowCount) + " rows: at most 2147483647");
    if (rowCount > 0 && !rows)
        throw std::invalid_argument("WriteFile: no row source");
    if (!mLent.empty() && mLent.size() != Fields.size())
        throw std::invalid_argument("WriteFile: lent symbols of another number of fields");
    const size_t nf = Fields.size();

    // symbol tables: a table read from the file and not edited is its stored
    // bytes; others are encoded
    std::vector<CArray> encoded(nf);
    std::vector<const CArray *> table(nf);
    std::vector<char> asStored(nf, 0);
    int64_t symbolBytes = 0;
    for (size_t j = 0; j < nf; ++j) {
        QvdField &f = Fields[j];
        const QvdField &s = SymbolsOf(j);
        bool stored = true;
        size_t pos = 0;
        for (int32_t i = 0; i < s.Values.Count() && stored; ++i) {
            const size_t len = s.Values.RecordId(i) == int32_t(pos) ? QvdSymbolBytesSize(s, i) : 0;
            stored = len > 0;
            pos += len;
        }
        if (stored && s.SymbolBytesDropped) {
            // the symbols as read, their bytes made again
            encoded[j].reserve(pos);
            for (int32_t i = 0; i < s.Values.Count(); ++i)
                QvdAppendSymbolBytes(s, i, encoded[j]);
            table[j] = &encoded[j];
            asStored[j] = 1;
        } else if (stored && pos == s.ValuesBuffer.size()) {
            table[j] = &s.ValuesBuffer;
            asStored[j] = 1;
        } else {
            EncodeSymbolTable(int32_t(j), encoded[j]);
            table[j] = &encoded[j];
        }
        if (table[j]->size() > size_t(INT32_MAX))
            throw std::runtime_error("The symbol table of field \"" + f.FieldName + "\" exceeds 2 GiB");
        f.Offset = symbolBytes;
        f.FieldLength = int32_t(table[j]->size());
        symbolBytes += int64_t(table[j]->size());
    }
    Offset = symbolBytes;
    NoOfRecords = rowCount;

    std::vector<int32_t> counts(nf);
    for (size_t j = 0; j < nf; ++j)
        counts[j] = SymbolsOf(j).Values.Count();
    // blocks of about 4 MiB of indexes, no larger than the table; as many
    // packed side by side as there are workers, then written in order
    const int64_t blockRows = std::max<int64_t>(
        1, std::min<int64_t>({65536, int64_t((size_t(1) << 20) / std::max<size_t>(nf, 1)), rowCount}));
    const size_t workers =
        std::min<size_t>(ParallelRows ? std::max<size_t>(1, std::min<size_t>(UsableCpuCount(), 16)) : 1,
                         size_t((std::max<int64_t>(rowCount, 1) + blockRows - 1) / blockRows));

    // A field that holds a null is written with Bias -2, whatever it had. The
    // rows are packed with the biases as they stand; a null met in a field
    // without Bias -2 turns the rest of the pass into a scan for such fields,
    // and the file is written again with their Bias set.
    for (;;) {
        const std::string header = BuildXmlHeader(target);   // sets the bit layout and RecordByteSize
        std::vector<int32_t> widths(nf);
        std::vector<uint32_t> add(nf);
        for (size_t j = 0; j < nf; ++j) {
            widths[j] = Fields[j].BitWidth;
            add[j] = Fields[j].Bias == -2 ? 2 : 0;
        }
        const QvdRowPacker packer(widths.data(), nf);
        const size_t rbs = packer.RecordByteSize();

        sink.Rewind();
        qvdio::QvdOutput out(sink);
        out.Write(header.data(), header.size());
        const uint8_t zero = 0;
        out.Write(&zero, 1);
        for (size_t j = 0; j < nf; ++j)
            out.Write(table[j]->data(), table[j]->size());

        // rows whose every field lies as it is to be written: copied as they are
        bool copy = mOffered.data && mOffered.rows == rowCount && int64_t(rbs) == mOffered.recordByteSize &&
                    mOffered.layouts.size() == nf;
        for (size_t j = 0; copy && j < nf; ++j) {
            const QvdRowLayout &l = mOffered.layouts[j];
            const QvdField &f = Fields[j];
            copy = asStored[j] && l.Symbols == counts[j] && int64_t(l.StartByte) * 8 + l.Shift == f.BitOffset &&
                   int32_t(l.Width) == f.BitWidth && l.Bias == f.Bias;
        }
        if (copy) {
            const size_t total = size_t(rowCount) * rbs;
            const size_t step = std::max<size_t>(rbs, (size_t(64) << 20) / std::max<size_t>(rbs, 1) * rbs);
            for (size_t at = 0; at < total; at += step) {
                const size_t n = std::min(step, total - at);
                out.Write(mOffered.data + at, n);
                if (progress)
                    progress("Writing data", rbs ? int64_t((at + n) / rbs) : rowCount, rowCount);
            }
            out.Flush();
            break;
        }

        std::vector<PackedBlock> blocks(workers);
        for (PackedBlock &b : blocks) {
            b.idx.resize(size_t(blockRows) * std::max<size_t>(nf, 1));
            b.out.resize(size_t(blockRows) * rbs);
            b.newNull.assign(nf, 0);
        }
        const auto pack = [&](PackedBlock &b) {
            try {
                if (nf)
                    rows(b.first, b.count, b.idx.data());
                const int32_t *p = b.idx.data();
                uint8_t *dst = b.out.data();
                uint32_t stored[64];
                std::vector<uint32_t> wide(nf > 64 ? nf : 0);
                uint32_t *st = nf > 64 ? wide.data() : stored;
                for (int64_t r = 0; r < b.count; ++r) {
                    for (size_t j = 0; j < nf; ++j, ++p) {
                        const int32_t v = *p;
                        if (v == -1) {
                            if (!add[j]) {
                                if (!scanForNulls)
                                    throw std::runtime_error("Cannot write " + cellLabel(b.first + r, Fields[j]) +
                                                             ": a null in a field whose Bias is not -2");
                                b.newNull[j] = 1;
                                b.scanning = true;
                            }
                            st[j] = 0;
                        } else {
                            if (v < 0 || v >= counts[j])
                                throw std::runtime_error("Cannot write " + cellLabel(b.first + r, Fields[j]) +
                                                         ": symbol index " + std::to_string(v) + " is out of range");
                            st[j] = uint32_t(v) + add[j];
                        }
                    }
                    if (!b.scanning) {
                        packer.Pack(st, dst);
                        dst += rbs;
                    }
                }
            } catch (...) {
                b.error = std::current_exception();
            }
        };

        bool scanning = false;
        std::vector<char> newNull(nf, 0);
        for (int64_t r0 = 0; r0 < rowCount;) {
            size_t used = 0;
            for (; used < workers && r0 < rowCount; ++used) {
                PackedBlock &b = blocks[used];
                b.first = r0;
                b.count = std::min(blockRows, rowCount - r0);
                b.error = nullptr;
                b.scanning = scanning;
                r0 += b.count;
            }
            std::vector<std::thread> pool;
            for (size_t k = 1; k < used; ++k) {
                try {
                    pool.emplace_back(pack, std::ref(blocks[k]));
                } catch (...) {
                    pack(blocks[k]);   // no thread to be had: packed here
                }
            }
            pack(blocks[0]);
            for (auto &t : pool)
                t.join();
            for (size_t k = 0; k < used; ++k) {
                PackedBlock &b = blocks[k];
                if (b.error)
                    std::rethrow_exception(b.error);
                for (size_t j = 0; j < nf; ++j)
                    newNull[j] |= b.newNull[j];
                scanning = scanning || b.scanning;
                if (!scanning)
                    out.Write(b.out.data(), size_t(b.count) * rbs);
                if (progress)
                    progress("Writing data", b.first + b.count, rowCount);
            }
        }
        if (!scanning) {
            out.Flush();
            break;
        }
        for (size_t j = 0; j < nf; ++j)
            if (newNull[j])
                Fields[j].Bias = -2;
    }
}

}   // namespace orvo
