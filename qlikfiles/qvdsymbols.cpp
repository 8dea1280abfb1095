// Symbol tables: reading every field's table into its ValuesBuffer and value
// list, and the writer's encoding of a table.
#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdio.h"
#include "qlikfiles/qvdsymbol.h"
#include "qlikfiles/qvdtext.h"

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

// Decodes the NoOfSymbols symbols of f.ValuesBuffer into f.Values. Never reads
// past the buffer; a table that ends early fails with the symbol's number.
void decodeSymbols(QvdField &f)
{
    const uint8_t *b = f.ValuesBuffer.data();
    const size_t n = f.ValuesBuffer.size();
    size_t p = 0;
    // at most every byte but the type bytes is text
    f.Values.Reserve(f.NoOfSymbols, n > size_t(f.NoOfSymbols) ? n - size_t(f.NoOfSymbols) : 0);
    std::string text;
    for (int32_t i = 0; i < f.NoOfSymbols; ++i) {
        if (p >= n)
            throw std::runtime_error(damaged(f, i, "lies past the end of its table"));
        const uint8_t t = b[p];
        const size_t fixed = qvdsym::FixedBytes(t);
        if (fixed > n - p - 1)
            throw std::runtime_error(damaged(f, i, "is cut off by the end of its table"));
        const size_t size = qvdsym::SymbolSize(b, n, p);
        if (size == 0)
            throw std::runtime_error(damaged(f, i, "has a text without its closing zero byte"));
        QvdAddSymbol(f, b + p, int32_t(p), text);
        p += size;
    }
}

} // namespace

int32_t QvdAddSymbol(QvdField &f, const uint8_t *sym, int32_t recordId, std::string &text)
{
    const uint8_t t = sym[0];
    if (f.Values.Count() == 0) {
        f.FFieldType = t;
        f.FFieldTypeStable = true;
        f.ValFieldType = f.IsDate ? ZulFieldType::dftDate
                         : t == QvdSymText ? ZulFieldType::dftString
                                           : ZulFieldType::dftFloat;
        f.Values.SetTextMaker(QvdNumberTexts(f.IsDate));
    } else if (t != f.FFieldType) {
        f.FFieldTypeStable = false;
        if (t == QvdSymText)
            f.ValFieldType = ZulFieldType::dftString;
    }
    const double number = qvdsym::NumberOf(sym);
    int32_t id;
    if (qvdsym::HasText(t)) {
        const char *s = reinterpret_cast<const char *>(sym + 1 + qvdsym::FixedBytes(t));
        id = f.Values.AddValue(t, number, std::string_view(s, std::strlen(s)));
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

ZulBinaryTree::TextMaker QvdNumberTexts(bool isDate)
{
    return [isDate](uint8_t type, double v, std::string &out) {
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
        QvdAppendSymbolText(out, sym, isDate);
    };
}

bool QvdFile::ReadValuesORVO(const CallBackProc &updateProgress)
{
    if (mFd < 0)
        return false;   // no file was opened by ReadHeader
    if (NoOfRecords > 0) {
        std::vector<QvdField *> todo;
        for (size_t i = 0; i < Fields.size(); ++i) {
            QvdField &f = Fields[i];
            if (updateProgress)
                updateProgress("Reading: " + f.FieldName, int64_t(i), int64_t(Fields.size()) - 1);
            if (f.NoOfSymbols == 0)
                continue;
            f.ValuesBuffer.resize(size_t(f.FieldLength));
            if (f.FieldLength > 0)
                qvdio::ReadAt(mFd, f.ValuesBuffer.data(), size_t(f.FieldLength), mDataStart + f.Offset);
            f.Values.ResetDATA();
            todo.push_back(&f);
        }
        // fields are independent: decode them side by side, largest first
        std::sort(todo.begin(), todo.end(),
                  [](const QvdField *a, const QvdField *b) { return a->FieldLength > b->FieldLength; });
        std::vector<std::exception_ptr> errors(todo.size());
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t k; (k = next.fetch_add(1)) < todo.size();) {
                try {
                    decodeSymbols(*todo[k]);
                } catch (...) {
                    errors[k] = std::current_exception();
                }
            }
        };
        // small tables are not worth a thread
        int64_t bytes = 0;
        for (const QvdField *f : todo)
            bytes += f->FieldLength;
        const size_t threads = bytes < (int64_t(1) << 20)
                                   ? 1
                                   : std::min<size_t>(todo.size(), std::max(1u, std::thread::hardware_concurrency()));
        std::vector<std::thread> pool;
        for (size_t t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
        for (auto &t : pool)
            t.join();
        // report the first failing field in field order
        const QvdField *first = nullptr;
        std::exception_ptr err;
        for (size_t k = 0; k < todo.size(); ++k)
            if (errors[k] && (!first || todo[k] < first)) {
                first = todo[k];
                err = errors[k];
            }
        if (err)
            std::rethrow_exception(err);
    }
    mCurrentRecordNo = 0;
    return true;
}

void QvdFile::EncodeSymbolTable(int32_t fieldNo, CArray &out, const WriteToLog &log) const
{
    const QvdField &f = SymbolsOf(size_t(fieldNo));
    out.clear();
    const int32_t count = f.Values.Count();
    std::string scratch;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t recordId = f.Values.RecordId(i);
        if (recordId >= 0) {
            const size_t len = qvdsym::SymbolSize(f.ValuesBuffer, size_t(recordId));
            if (len == 0)
                throw std::runtime_error("Symbol " + std::to_string(i + 1) + " of field \"" + f.FieldName +
                                         "\" has no complete symbol bytes at position " +
                                         std::to_string(recordId));
            out.insert(out.end(), f.ValuesBuffer.begin() + recordId, f.ValuesBuffer.begin() + recordId + len);
            continue;
        }
        const std::string_view text = f.Values.Text(i, scratch);
        double d = 0;
        bool number = false;
        if (f.ValFieldType == ZulFieldType::dftFloat)
            number = QvdTextToDouble(text, d);
        else if (f.ValFieldType == ZulFieldType::dftDate)
            number = QvdTextToDateTime(text, d) || QvdTextToDouble(text, d);
        if (number) {
            qvdsym::AppendDouble(out, QvdSymDouble, d);
            continue;
        }
        if ((f.ValFieldType == ZulFieldType::dftFloat || f.ValFieldType == ZulFieldType::dftDate) && log) {
            LogMessage m;
            m.Status = "E";
            m.FieldName = f.FieldName;
            m.MessageText = "Failed to convert value: " + std::string(text) + " to " +
                            (f.ValFieldType == ZulFieldType::dftDate ? "date" : "number") +
                            " for field: " + f.FieldName;
            log(m);
        }
        // a text that is no number is kept as text rather than lost as 0
        qvdsym::AppendText(out, QvdSymText, text);
    }
}

} // namespace orvo
