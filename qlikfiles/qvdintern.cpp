#include "qlikfiles/qvdintern.h"
#include "qlikfiles/qvdsymbol.h"

#include <algorithm>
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

// The size of the bytes of symbol `index` of f, from its kind and text.
size_t sizeOf(const QvdField &f, int32_t index)
{
    const uint8_t t = f.Values.Kind(index);
    return 1 + qvdsym::FixedBytes(t) + (qvdsym::HasText(t) ? f.Values.StoredText(index).size() + 1 : 0);
}

} // namespace

QvdSymbolInterner::QvdSymbolInterner(QvdFile &qvd) : mQvd(qvd), mTables(qvd.Fields.size())
{
    for (size_t j = 0; j < mTables.size(); ++j) {
        QvdField &f = qvd.Fields[j];
        QvdSymbolBytes(f);   // compared with the bytes of new values
        Table &t = mTables[j];
        for (int32_t i = 0; i < f.Values.Count(); ++i) {
            const std::string_view b = bytesOf(f, i);
            if (b.empty())
                continue;
            if ((t.used + 1) * 2 > t.slots.size())
                grow(t);
            Slot &s = find(t, f, b, hashOf(b));
            if (s.index < 0) {   // of equal bytes the first one stays
                s = {i, hashOf(b)};
                ++t.used;
            }
        }
    }
}

namespace {

// Lists smaller than this double as they fill: a small file takes no room it
// does not use.
constexpr size_t GrowAheadFrom = size_t(64) << 10;

} // namespace

void QvdSymbolInterner::grow(Table &t) const
{
    size_t size = t.slots.empty() ? 16 : t.slots.size() * 2;
    if (t.slots.size() >= GrowAheadFrom / sizeof(Slot))
        while (double(size) < 2 * double(t.used + 1) * mGrowth && size < (size_t(1) << 32))
            size *= 2;
    std::vector<Slot> old(size);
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

QvdSymbolInterner::Slot &QvdSymbolInterner::find(Table &t, const QvdField &f, std::string_view symbol,
                                                 uint32_t hash)
{
    const size_t mask = t.slots.size() - 1;
    const CArray &buf = f.ValuesBuffer;
    for (size_t k = hash & mask;; k = (k + 1) & mask) {
        Slot &s = t.slots[k];
        if (s.index < 0)
            return s;
        if (s.hash != hash)
            continue;
        // a complete symbol that the stored bytes start with is that symbol:
        // its type byte tells where it ends
        const int32_t at = f.Values.RecordId(s.index);
        if (at >= 0 && buf.size() - size_t(at) >= symbol.size() &&
            std::memcmp(buf.data() + at, symbol.data(), symbol.size()) == 0 &&
            (!t.wholeBytes || sizeOf(f, s.index) == symbol.size()))
            return s;
    }
}

int32_t QvdSymbolInterner::Intern(int32_t fieldNo, std::string_view symbol)
{
    return intern(mQvd.Fields.at(size_t(fieldNo)), mTables.at(size_t(fieldNo)), symbol, hashOf(symbol));
}

void QvdSymbolInterner::InternColumn(int32_t fieldNo, const char *bytes, const uint32_t *ends, size_t count,
                                     int32_t *out)
{
    QvdField &f = mQvd.Fields.at(size_t(fieldNo));
    Table &t = mTables.at(size_t(fieldNo));
    // the hashes first: the slot of a value some way ahead is fetched from
    // memory while this one is looked up
    t.hashes.resize(count);
    uint32_t from = 0;
    for (size_t r = 0; r < count; ++r) {
        t.hashes[r] = hashOf(std::string_view(bytes + from, ends[r] - from));
        from = ends[r];
    }
    constexpr size_t Ahead = 8;
    from = 0;
    for (size_t r = 0; r < count; ++r) {
        if (r + Ahead < count && !t.slots.empty())
            __builtin_prefetch(&t.slots[t.hashes[r + Ahead] & (t.slots.size() - 1)]);
        const uint32_t to = ends[r];
        out[r] = to == from ? -1 : intern(f, t, std::string_view(bytes + from, to - from), t.hashes[r]);
        from = to;
    }
}

int32_t QvdSymbolInterner::intern(QvdField &f, Table &t, std::string_view symbol, uint32_t h)
{
    if ((t.used + 1) * 2 > t.slots.size())
        grow(t);
    Slot &s = find(t, f, symbol, h);
    if (s.index >= 0)
        return s.index;
    const size_t size = qvdsym::SymbolSize(reinterpret_cast<const uint8_t *>(symbol.data()), symbol.size(), 0);
    // a text holding zero bytes ends at the symbol's last byte
    const bool whole = size == symbol.size() ||
                       (t.wholeBytes && size != 0 && qvdsym::HasText(uint8_t(symbol[0])) && symbol.back() == '\0');
    if (!whole)
        throw std::logic_error("Field \"" + f.FieldName + "\": not one complete symbol");
    CArray &buf = f.ValuesBuffer;
    const size_t at = buf.size();
    if (at > size_t(INT32_MAX) - symbol.size())
        throw std::runtime_error("The symbols of field \"" + f.FieldName + "\" exceed 2 GiB");
    if (buf.capacity() - at < symbol.size())
        reserveAhead(f, symbol.size());
    buf.insert(buf.end(), symbol.begin(), symbol.end());
    const int32_t index = QvdAddSymbol(f, buf.data() + at, int32_t(at), t.text, symbol.size());
    s = {index, h};
    ++t.used;
    return index;
}

void QvdSymbolInterner::reserveAhead(QvdField &f, size_t n) const
{
    CArray &buf = f.ValuesBuffer;
    if (buf.capacity() < GrowAheadFrom || mGrowth <= 2)
        return;   // doubling does
    const auto ahead = [this](double now, double most) { return size_t(std::min(now * mGrowth, most)); };
    buf.reserve(ahead(double(buf.size() + n), double(INT32_MAX)));
    f.Values.Reserve(int32_t(ahead(double(f.Values.Count()) + 1, double(INT32_MAX))),
                     f.Values.TextBytes() ? ahead(double(f.Values.TextBytes()), double(UINT32_MAX)) : 0);
}

} // namespace orvo
