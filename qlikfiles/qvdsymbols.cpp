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
    f.Values.Reserve(f.NoOfSymbols);
    std::string text;
    for (int32_t i = 0; i < f.NoOfSymbols; ++i) {
        if (p >= n)
            throw std::runtime_error(damaged(f, i, "lies past the end of its table"));
        const size_t start = p;
        const uint8_t t = b[p++];
        if (i == 0) {
            f.FFieldType = t;
            f.FFieldTypeStable = true;
            f.ValFieldType = f.IsDate ? ZulFieldType::dftDate
                             : t == QvdSymText ? ZulFieldType::dftString
                                               : ZulFieldType::dftFloat;
        } else if (t != f.FFieldType) {
            f.FFieldTypeStable = false;
            if (t == QvdSymText)
                f.ValFieldType = ZulFieldType::dftString;
        }
        const size_t fixed = qvdsym::FixedBytes(t);
        if (fixed > n - p)
            throw std::runtime_error(damaged(f, i, "is cut off by the end of its table"));
        text.clear();
        if (qvdsym::HasText(t)) {
            p += fixed;
            const void *z = std::memchr(b + p, 0, n - p);
            if (!z)
                throw std::runtime_error(damaged(f, i, "has a text without its closing zero byte"));
            const size_t len = size_t(static_cast<const uint8_t *>(z) - (b + p));
            text.assign(reinterpret_cast<const char *>(b + p), len);
            p += len + 1;
            if (t == QvdSymText)
                f.HasUTF8String = true;
            else if (t == QvdSymIntText)
                f.Has32BitIntegerPlusString = true;
            else
                f.HasDoublePlusString = true;
        } else if (t == QvdSymInt) {
            int32_t v;
            std::memcpy(&v, b + p, 4);
            p += 4;
            if (f.IsDate && QvdDateText(double(v), text)) {
                f.Has32BitIntegerPlusDate = true;
            } else {
                char buf[16];
                auto r = std::to_chars(buf, buf + sizeof buf, v);
                text.assign(buf, r.ptr);
                if (!f.IsDate)
                    f.Has32bitInteger = true;
            }
        } else {
            double d;
            std::memcpy(&d, b + p, 8);
            p += 8;
            if (t == QvdSymDouble && f.IsDate && QvdDateText(QvdRound15(d), text)) {
                f.HasDoublePlusDate = true;
            } else {
                QvdAppendNumberText(text, d);
                if (!f.IsDate || t != QvdSymDouble)
                    f.HasDouble = true;
            }
        }
        const int32_t id = f.Values.AddStringToArray(text);
        f.Values.SetRecordId(id, int32_t(start));
    }
}

} // namespace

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
    const QvdField &f = Fields.at(size_t(fieldNo));
    out.clear();
    const int32_t count = f.Values.Count();
    for (int32_t i = 0; i < count; ++i) {
        const TreeRecord &r = f.Values.Record(i);
        if (r.RecordId >= 0) {
            const size_t len = qvdsym::SymbolSize(f.ValuesBuffer, size_t(r.RecordId));
            if (len == 0)
                throw std::runtime_error("Symbol " + std::to_string(i + 1) + " of field \"" + f.FieldName +
                                         "\" has no complete symbol bytes at position " +
                                         std::to_string(r.RecordId));
            out.insert(out.end(), f.ValuesBuffer.begin() + r.RecordId, f.ValuesBuffer.begin() + r.RecordId + len);
            continue;
        }
        double d = 0;
        bool number = false;
        if (f.ValFieldType == ZulFieldType::dftFloat)
            number = QvdTextToDouble(r.StrValue, d);
        else if (f.ValFieldType == ZulFieldType::dftDate)
            number = QvdTextToDateTime(r.StrValue, d) || QvdTextToDouble(r.StrValue, d);
        if (number) {
            qvdsym::AppendDouble(out, QvdSymDouble, d);
            continue;
        }
        if ((f.ValFieldType == ZulFieldType::dftFloat || f.ValFieldType == ZulFieldType::dftDate) && log) {
            LogMessage m;
            m.Status = "E";
            m.FieldName = f.FieldName;
            m.MessageText = "Failed to convert value: " + r.StrValue + " to " +
                            (f.ValFieldType == ZulFieldType::dftDate ? "date" : "number") +
                            " for field: " + f.FieldName;
            log(m);
        }
        // a text that is no number is kept as text rather than lost as 0
        qvdsym::AppendText(out, QvdSymText, r.StrValue);
    }
}

} // namespace orvo
