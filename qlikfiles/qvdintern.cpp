#include "qlikfiles/qvdintern.h"
#include "qlikfiles/qvdsymbol.h"

#include <cstring>
#include <functional>
#include <stdexcept>

namespace orvo {

namespace {

uint32_t hashOf(std::string_view s)
{
    const size_t h = std::hash<std::string_view>{}(s);
    return uint32_t(h ^ (uint64_t(h) >> 32));
}

// The bytes of symbol `index` of f, or an empty view when it has none.
std::string_view bytesOf(const QvdField &f, int32_t index)
{
    const int32_t at = f.Values.RecordId(index);
    if (at < 0)
        return {};
    const size_t n = qvdsym::SymbolSize(f.ValuesBuffer, size_t(at));
    return {reinterpret_cast<const char *>(f.ValuesBuffer.data()) + at, n};
}

} // namespace

QvdSymbolInterner::QvdSymbolInterner(QvdFile &qvd) : mQvd(qvd), mTables(qvd.Fields.size())
{
    for (size_t j = 0; j < mTables.size(); ++j) {
        const QvdField &f = qvd.Fields[j];
        for (int32_t i = 0; i < f.Values.Count(); ++i) {
            const std::string_view b = bytesOf(f, i);
            if (!b.empty())
                insert(mTables[j], f, i, hashOf(b));
        }
    }
}

void QvdSymbolInterner::insert(Table &t, const QvdField &f, int32_t index, uint32_t hash)
{
    if ((t.used + 1) * 2 > t.slots.size()) {
        std::vector<Slot> old(t.slots.empty() ? 16 : t.slots.size() * 2);
        old.swap(t.slots);
        const size_t mask = t.slots.size() - 1;
        for (const Slot &s : old) {
            if (s.index < 0)
                continue;
            size_t k = s.hash & mask;
            while (t.slots[k].index >= 0)
                k = (k + 1) & mask;
            t.slots[k] = s;
        }
    }
    const size_t mask = t.slots.size() - 1;
    for (size_t k = hash & mask;; k = (k + 1) & mask) {
        Slot &s = t.slots[k];
        if (s.index < 0) {
            s = {index, hash};
            ++t.used;
            return;
        }
        if (s.hash == hash && bytesOf(f, s.index) == bytesOf(f, index))
            return;   // equal bytes: the first one stays
    }
}

int32_t QvdSymbolInterner::Intern(int32_t fieldNo, std::string_view symbol)
{
    QvdField &f = mQvd.Fields.at(size_t(fieldNo));
    Table &t = mTables.at(size_t(fieldNo));
    const uint32_t h = hashOf(symbol);
    if (!t.slots.empty()) {
        const size_t mask = t.slots.size() - 1;
        for (size_t k = h & mask; t.slots[k].index >= 0; k = (k + 1) & mask)
            if (t.slots[k].hash == h && bytesOf(f, t.slots[k].index) == symbol)
                return t.slots[k].index;
    }
    if (qvdsym::SymbolSize(reinterpret_cast<const uint8_t *>(symbol.data()), symbol.size(), 0) != symbol.size())
        throw std::logic_error("Field \"" + f.FieldName + "\": not one complete symbol");
    CArray &buf = f.ValuesBuffer;
    const size_t at = buf.size();
    if (at > size_t(INT32_MAX) - symbol.size())
        throw std::runtime_error("The symbols of field \"" + f.FieldName + "\" exceed 2 GiB");
    buf.insert(buf.end(), symbol.begin(), symbol.end());
    const int32_t index = QvdAddSymbol(f, buf.data() + at, int32_t(at), mText);
    insert(t, f, index, h);
    return index;
}

} // namespace orvo
