// Symbol tables: reading every field's table into its value list, the bytes
// of its symbols, and the writer's encoding of a table.
#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdio.h"
#include "qlikfiles/qvdsymbol.h"
#include "qlikfiles/qvdtext.h"
#include "toolkit/cpus.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

namespace orvo {

namespace {

std::string damaged(const QvdField &f, int32_t i, const char *what)
{
    return "Damaged QVD file: symbol " + std::to_string(i + 1) + " of " + std::to_string(f.NoOfSymbols) +
           " of field \"" + f.FieldName + "\" " + what;
}

// Decodes the NoOfSymbols symbols of the field's table (FieldLength bytes at
// `start` of fd) into f.Values a piece at a time: no copy of the table stays
// (its symbols hold its bytes). Never reads past the table; a table that ends
// early fails with the symbol's number.
// `buf` is the caller's, kept from field to field.
void decodeSymbols(QvdField &f, int fd, int64_t start, CArray &buf)
{
    constexpr size_t Piece = size_t(256) << 10;
    const size_t n = size_t(std::max(f.FieldLength, 0));
    size_t base = 0;   // table position of buf[0]
    size_t have = 0;   // table bytes in buf
    size_t p = 0;      // the next symbol in buf
    // Keeps the unread rest and reads after it up to the end of the buffer,
    // which doubles for a symbol longer than it; false at the end.
    const auto more = [&] {
        if (base + have >= n)
            return false;
        if (p > 0)
            std::memmove(buf.data(), buf.data() + p, have - p);
        base += p;
        have -= p;
        p = 0;
        const size_t room = std::max(std::min(Piece, n), 2 * have);
        if (buf.size() < room)
            buf.resize(room);
        const size_t want = std::min(n - base - have, buf.size() - have);
        qvdio::ReadAt(fd, buf.data() + have, want, start + int64_t(base + have));
        have += want;
        return true;
    };
    // at most every byte but the type bytes is text
    f.Values.Reserve(f.NoOfSymbols, n > size_t(f.NoOfSymbols) ? n - size_t(f.NoOfSymbols) : 0);
    std::string text;
    for (int32_t i = 0; i < f.NoOfSymbols; ++i) {
        size_t size;
        while ((size = qvdsym::SymbolSize(buf.data(), have, p)) == 0 && more()) {
        }
        if (size == 0) {
            if (p >= have)
                throw std::runtime_error(damaged(f, i, "lies past the end of its table"));
            if (qvdsym::FixedBytes(buf[p]) > have - p - 1)
                throw std::runtime_error(damaged(f, i, "is cut off by the end of its table"));
            throw std::runtime_error(damaged(f, i, "has a text without its closing zero byte"));
        }
        QvdAddSymbol(f, buf.data() + p, int32_t(base + p), text);
        p += size;
    }
    QvdDropSymbolBytes(f);
}

// The bytes of symbol i made from its kind, number and text, appended to out.
size_t makeSymbol(const SymbolTree &v, int32_t i, CArray &out)
{
    const size_t at = out.size();
    const uint8_t t = v.Kind(i);
    switch (qvdsym::FixedBytes(t)) {
    case 4: qvdsym::AppendInt(out, t, int32_t(v.Number(i))); break;
    case 8: qvdsym::AppendDouble(out, t, v.Number(i)); break;
    default: out.push_back(t); break;
    }
    if (qvdsym::HasText(t)) {
        const std::string_view s = v.StoredText(i);
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
    return out.size() - at;
}

size_t madeSymbolSize(const SymbolTree &v, int32_t i)
{
    const uint8_t t = v.Kind(i);
    return 1 + qvdsym::FixedBytes(t) + (qvdsym::HasText(t) ? v.StoredText(i).size() + 1 : 0);
}

}   // namespace

int32_t QvdAddSymbol(QvdField &f, const uint8_t *sym, int32_t recordId, std::string &text, size_t size)
{
    const uint8_t t = sym[0];
    if (f.Values.Count() == 0) {
        f.FFieldType = t;
        f.FFieldTypeStable = true;
        f.ValFieldType = f.IsDate ? ValueType::dftDate : t == QvdSymText ? ValueType::dftString : ValueType::dftFloat;
        f.Values.SetTextMaker(QvdNumberTexts(f.IsDate));
    } else if (t != f.FFieldType) {
        f.FFieldTypeStable = false;
        if (t == QvdSymText)
            f.ValFieldType = ValueType::dftString;
    }
    const double number = qvdsym::NumberOf(sym);
    int32_t id;
    if (qvdsym::HasText(t)) {
        const char *s = reinterpret_cast<const char *>(sym + 1 + qvdsym::FixedBytes(t));
        const size_t n = size ? size - 2 - qvdsym::FixedBytes(t) : std::strlen(s);
        id = f.Values.AddValue(t, number, std::string_view(s, n));
        if (t == QvdSymText)
            f.HasUTF8String = true;
        else if (t == QvdSymIntText)
            f.Has32BitIntegerPlusString = true;
        else
            f.HasDoublePlusString = true;
    } else {
        // a number keeps no text; in a date field it is shown as a date
        // where it makes one
        id = f.Values.AddNumber(t, number);
        const bool date = f.IsDate && (text.clear(), QvdAppendSymbolText(text, sym, true) == QvdShownAs::Date);
        if (t == QvdSymInt) {
            if (date)
                f.Has32BitIntegerPlusDate = true;
            else if (!f.IsDate)
                f.Has32bitInteger = true;
        } else if (date) {
            f.HasDoublePlusDate = true;
        } else if (!f.IsDate || t != QvdSymDouble) {
            f.HasDouble = true;
        }
    }
    f.Values.SetRecordId(id, recordId);
    return id;
}

CArray &QvdSymbolBytes(QvdField &f)
{
    if (!f.SymbolBytesDropped)
        return f.ValuesBuffer;
    CArray out, one;
    for (int32_t i = 0; i < f.Values.Count(); ++i) {
        const int32_t at = f.Values.RecordId(i);
        if (at < 0)
            continue;
        if (size_t(at) == out.size()) {
            makeSymbol(f.Values, i, out);
            continue;
        }
        one.clear();
        makeSymbol(f.Values, i, one);
        if (out.size() < size_t(at) + one.size())
            out.resize(size_t(at) + one.size());
        std::memcpy(out.data() + at, one.data(), one.size());
    }
    f.ValuesBuffer.swap(out);
    f.SymbolBytesDropped = false;
    return f.ValuesBuffer;
}

void QvdDropSymbolBytes(QvdField &f)
{
    f.ValuesBuffer = CArray();
    f.SymbolBytesDropped = true;
}

size_t QvdAppendSymbolBytes(const QvdField &f, int32_t index, CArray &out)
{
    const int32_t at = f.Values.RecordId(index);
    if (at < 0)
        return 0;
    if (f.SymbolBytesDropped)
        return makeSymbol(f.Values, index, out);
    const size_t len = qvdsym::SymbolSize(f.ValuesBuffer, size_t(at));
    out.insert(out.end(), f.ValuesBuffer.begin() + at, f.ValuesBuffer.begin() + at + long(len));
    return len;
}

size_t QvdSymbolBytesSize(const QvdField &f, int32_t index)
{
    const int32_t at = f.Values.RecordId(index);
    if (at < 0)
        return 0;
    return f.SymbolBytesDropped ? madeSymbolSize(f.Values, index) : qvdsym::SymbolSize(f.ValuesBuffer, size_t(at));
}

namespace {

template <bool IsDate>
void numberText(uint8_t type, double v, std::string &out)
{
    uint8_t sym[9] = {type};
    if (type == QvdSymInt || type == QvdSymIntText) {
        const int32_t i = int32_t(v);
        std::memcpy(sym + 1, &i, 4);
        sym[0] = QvdSymInt;
    } else {
        std::memcpy(sym + 1, &v, 8);
        if (qvdsym::HasText(type))
            sym[0] = QvdSymDouble;
    }
    out.clear();
    QvdAppendSymbolText(out, sym, IsDate);
}

}   // namespace

SymbolTree::TextMaker QvdNumberTexts(bool isDate)
{
    return isDate ? numberText<true> : numberText<false>;
}

bool QvdFile::ReadSymbolTables(const CallBackProc &updateProgress)
{
    if (mFd < 0)
        return false;   // no file was opened by ReadHeader
    readTablesAndRows(updateProgress, nullptr, 0);
    mCurrentRecordNo = 0;
    return true;
}

QvdPackedRows QvdFile::ReadValuesAndRecords(int64_t recordsToRead, const CallBackProc &updateProgress)
{
    const int64_t rows = std::clamp<int64_t>(recordsToRead, 0, mFileNoOfRecords);
    if (mFd < 0) {
        if (rows > 0)
            throw std::runtime_error("Read error: no QVD file is open");
        return QvdPackedRows();   // as ReadSymbolTables, nothing to read
    }
    QvdPackedRows out(rows, mFileRecordByteSize);   // checked against the file by ReadHeader
    readTablesAndRows(updateProgress, out.Data(), out.Size());
    mCurrentRecordNo = rows;
    return out;
}

void QvdFile::readTablesAndRows(const CallBackProc &updateProgress, uint8_t *rows, size_t rowBytes)
{
    std::vector<QvdField *> todo;
    if (NoOfRecords > 0) {
        for (size_t i = 0; i < Fields.size(); ++i) {
            QvdField &f = Fields[i];
            if (updateProgress)
                updateProgress("Reading: " + f.FieldName, int64_t(i), int64_t(Fields.size()) - 1);
            if (f.NoOfSymbols == 0)
                continue;
            f.Values.Clear();
            todo.push_back(&f);
        }
    }
    // fields are independent: decode them side by side, largest first; the
    // rows are read in pieces meanwhile, each straight into its place
    std::sort(todo.begin(), todo.end(),
              [](const QvdField *a, const QvdField *b) { return a->FieldLength > b->FieldLength; });
    constexpr size_t RowPiece = size_t(8) << 20;
    const size_t pieces = (rowBytes + RowPiece - 1) / RowPiece;
    const size_t tasks = todo.size() + pieces;
    std::vector<std::exception_ptr> errors(tasks);
    std::atomic<size_t> next{0}, piecesRead{0};
    const auto work = [&](bool reports) {
        CArray buf;
        size_t reported = 0;
        for (size_t k; (k = next.fetch_add(1)) < tasks;) {
            try {
                if (k < todo.size()) {
                    decodeSymbols(*todo[k], mFd, mDataStart + todo[k]->Offset, buf);
                    continue;
                }
                const size_t at = (k - todo.size()) * RowPiece;
                qvdio::ReadAt(mFd, rows + at, std::min(RowPiece, rowBytes - at), mFileRowsStart + int64_t(at));
                const size_t read = piecesRead.fetch_add(1) + 1;
                // the caller's thread alone reports, about once a GiB
                constexpr size_t PiecesAGiB = (size_t(1) << 30) / RowPiece;
                if (reports && updateProgress && read / PiecesAGiB > reported) {
                    reported = read / PiecesAGiB;
                    updateProgress("Reading Data", int64_t(reported), int64_t((pieces + PiecesAGiB - 1) / PiecesAGiB));
                }
            } catch (...) {
                errors[k] = std::current_exception();
            }
        }
    };
    // a thread for each MiB at most: small files are not worth one (nor the
    // memory a thread's allocations take)
    int64_t bytes = int64_t(rowBytes);
    for (const QvdField *f : todo)
        bytes += f->FieldLength;
    const size_t threads = std::clamp<size_t>(size_t(bytes >> 20), 1, std::min<size_t>(tasks, UsableCpuCount()));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work, false);
        } catch (...) {
            break;   // no more threads: the ones running share the rest
        }
    }
    work(true);
    for (auto &t : pool)
        t.join();
    // report the first failing field in field order, then a failing read of the rows
    const QvdField *first = nullptr;
    std::exception_ptr err;
    for (size_t k = 0; k < todo.size(); ++k)
        if (errors[k] && (!first || todo[k] < first)) {
            first = todo[k];
            err = errors[k];
        }
    for (size_t k = todo.size(); k < tasks && !err; ++k)
        err = errors[k];
    if (err)
        std::rethrow_exception(err);
}

void QvdFile::EncodeSymbolTable(int32_t fieldNo, CArray &out) const
{
    const QvdField &f = SymbolsOf(size_t(fieldNo));
    out.clear();
    const int32_t count = f.Values.Count();
    std::string scratch;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t recordId = f.Values.RecordId(i);
        if (recordId >= 0) {
            if (QvdAppendSymbolBytes(f, i, out) == 0)
                throw std::runtime_error("Symbol " + std::to_string(i + 1) + " of field \"" + f.FieldName +
                                         "\" has no complete symbol bytes at position " + std::to_string(recordId));
            continue;
        }
        const std::string_view text = f.Values.Text(i, scratch);
        double d = 0;
        bool number = false;
        if (f.ValFieldType == ValueType::dftFloat)
            number = QvdTextToDouble(text, d);
        else if (f.ValFieldType == ValueType::dftDate)
            number = QvdTextToDateTime(text, d) || QvdTextToDouble(text, d);
        if (number) {
            qvdsym::AppendDouble(out, QvdSymDouble, d);
            continue;
        }
        // a text that is no number is kept as text rather than lost as 0
        qvdsym::AppendText(out, QvdSymText, text);
    }
}

}   // namespace orvo
