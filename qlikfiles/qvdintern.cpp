/*
 * Gives each field a hash table of slots, each holding a symbol's index and its hash, so that
 * bytes arriving from a load map either to a symbol the field already has or to a newly appended
 * one. The constructor indexes the symbols the fields hold now, keeping the first of any equal
 * byte runs, and then drops the fields' symbol bytes; from then on a lookup compares kind, number
 * and text through holds. Intern and InternColumn both go through intern. It grows the table
 * before it passes 3/4 full and probes linearly with find. On a miss it checks that the bytes are
 * one complete symbol, gives it the running byte end as its RecordId and appends it through
 * QvdAddSymbol.
 */
#include "qlikfiles/qvdintern.h"
#include "qlikfiles/qvdsymbol.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace orvo {

namespace {

// On a 64-bit size_t the high half is xored into the low half, so every bit of the library hash
// affects the 32-bit hash kept in a slot.
uint32_t hashOf(std::string_view s)
{
    const size_t h = std::hash<std::string_view>{}(s);
    return uint32_t(h ^ (uint64_t(h) >> 32));
}

// True when value i of `values` is the complete symbol `symbol`: its kind,
// the bits of its number and its text (a text's zero bytes included).
bool holds(const SymbolTree &values, int32_t i, std::string_view symbol)
{
    // The first byte is the kind, so `symbol` must hold at least one byte; a different kind fails
    // before any size check.
    const uint8_t t = uint8_t(symbol[0]);
    if (values.Kind(i) != t)
        return false;
    const size_t fixed = qvdsym::FixedBytes(t);
    const bool text = qvdsym::HasText(t);
    // The size must fit the kind: a text kind needs the type byte, its fixed number bytes and a
    // final zero, and any other kind exactly the type byte plus the fixed bytes; for example, 4
    // fixed bytes and no text means exactly 5 bytes.
    if (symbol.size() < 1 + fixed + (text ? 1 : 0) || (!text && symbol.size() != 1 + fixed))
        return false;
    // A 4-byte number is an int32 compared by value with the stored double, while an 8-byte one is
    // compared bit for bit, so doubles that compare equal but differ in bits (0.0 and -0.0) stay
    // two symbols.
    if (fixed == 4) {
        int32_t n;
        std::memcpy(&n, symbol.data() + 1, 4);
        if (double(n) != values.Number(i))
            return false;
    } else if (fixed == 8) {
        const double d = values.Number(i);
        if (std::memcmp(&d, symbol.data() + 1, 8) != 0)
            return false;
    }
    // The text lies between the number and the final zero; for a 4-byte kind of 9 bytes that is
    // substr(5, 3), bytes 5 to 7.
    return !text ||
           (symbol.back() == '\0' && values.StoredText(i) == symbol.substr(1 + fixed, symbol.size() - 2 - fixed));
}

}   // namespace

QvdSymbolInterner::QvdSymbolInterner(QvdFile &qvd) : mQvd(qvd), mTables(qvd.Fields.size())
{
    CArray bytes;
    for (size_t j = 0; j < mTables.size(); ++j) {
        QvdField &f = qvd.Fields[j];
        // A field with neither values nor value bytes gets no table and only has its bytes
        // dropped.
        if (f.Values.Count() == 0 && f.ValuesBuffer.empty()) {
            QvdDropSymbolBytes(f);
            continue;
        }
        Table &t = table(j);
        // end starts at the byte size of the field's present symbols, so every appended symbol
        // gets a RecordId after them.
        t.end = QvdSymbolBytes(f).size();
        for (int32_t i = 0; i < f.Values.Count(); ++i) {
            bytes.clear();
            // A value for which no bytes are appended is left out of the index.
            if (QvdAppendSymbolBytes(f, i, bytes) == 0)
                continue;
            const std::string_view b(reinterpret_cast<const char *>(bytes.data()), bytes.size());
            if (full(t))
                grow(t);
            Slot &s = find(t, f, b, hashOf(b));
            if (s.index < 0) {   // of equal bytes the first one stays
                s = {i, hashOf(b)};
                ++t.used;
            }
        }
        // new symbols are kept by their kind, number and text alone
        QvdDropSymbolBytes(f);
    }
}

namespace {

// Lists smaller than this double as they fill: a small file takes no room it
// does not use.
constexpr size_t GrowAheadFrom = size_t(64) << 10;

}   // namespace

// Doubles the slot count, starting at 16. Once the list holds 64 KiB of 8-byte slots (8192), it
// keeps doubling until (used+1)*mGrowth fits under 3/4, capped at 2^32 slots; for example, 8192
// slots, used 6143 and growth 4 end at 32768 slots, since 32768*3 is no longer below 4*6144*4.
void QvdSymbolInterner::grow(Table &t) const
{
    size_t size = t.slots.empty() ? 16 : t.slots.size() * 2;
    if (t.slots.size() >= GrowAheadFrom / sizeof(Slot))
        while (double(size) * 3 < 4 * double(t.used + 1) * mGrowth && size < (size_t(1) << 32))
            size *= 2;
    // The new vector is swapped in, and each occupied old slot is placed again by its stored hash,
    // so no symbol is hashed twice.
    std::vector<Slot, BigBlockAllocator<Slot>> old(size);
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

// Probes from hash & mask until it reaches an empty slot or a slot with the same hash whose symbol
// matches. The loop ends only because callers grow the table first, which keeps it non-empty and
// at most 3/4 full.
QvdSymbolInterner::Slot &QvdSymbolInterner::find(Table &t, const QvdField &f, std::string_view symbol, uint32_t hash)
{
    const size_t mask = t.slots.size() - 1;
    for (size_t k = hash & mask;; k = (k + 1) & mask) {
        Slot &s = t.slots[k];
        if (s.index < 0 || (s.hash == hash && holds(f.Values, s.index, symbol)))
            return s;
    }
}

int32_t QvdSymbolInterner::Intern(int32_t fieldNo, std::string_view symbol)
{
    // The field is taken with at, so a field number out of range throws std::out_of_range.
    return intern(mQvd.Fields.at(size_t(fieldNo)), table(size_t(fieldNo)), symbol, hashOf(symbol));
}

void QvdSymbolInterner::InternColumn(int32_t fieldNo, const char *bytes, const uint32_t *ends, size_t count,
                                     int32_t *out)
{
    QvdField &f = mQvd.Fields.at(size_t(fieldNo));
    Table &t = table(size_t(fieldNo));
    // the hashes first: the slot of a value some way ahead is fetched from
    // memory while this one is looked up
    t.hashes.resize(count);
    // Value r spans the bytes from ends[r-1], or from 0 for the first value, up to ends[r], so
    // ends must not decrease.
    uint32_t from = 0;
    for (size_t r = 0; r < count; ++r) {
        t.hashes[r] = hashOf(std::string_view(bytes + from, ends[r] - from));
        from = ends[r];
    }
    constexpr size_t Ahead = 8;
    from = 0;
    for (size_t r = 0; r < count; ++r) {
        // The prefetch uses the slot count as it is now; no prefetch is done while the table has
        // no slots, because the mask would wrap.
        if (r + Ahead < count && !t.slots.empty())
            __builtin_prefetch(&t.slots[t.hashes[r + Ahead] & (t.slots.size() - 1)]);
        const uint32_t to = ends[r];
        // A value of no bytes becomes -1 without touching the table.
        out[r] = to == from ? -1 : intern(f, t, std::string_view(bytes + from, to - from), t.hashes[r]);
        from = to;
    }
}

int32_t QvdSymbolInterner::intern(QvdField &f, Table &t, std::string_view symbol, uint32_t h)
{
    if (full(t))
        grow(t);
    Slot &s = find(t, f, symbol, h);
    if (s.index >= 0)
        return s.index;
    // SymbolSize gives the length of the first complete symbol. The bytes are whole when that
    // length covers all of them, or, after KeepZeroBytes, when a text kind ends in a zero and so
    // may hold zeros inside its text.
    const size_t size = qvdsym::SymbolSize(reinterpret_cast<const uint8_t *>(symbol.data()), symbol.size(), 0);
    // a text holding zero bytes ends at the symbol's last byte
    const bool whole = size == symbol.size() ||
                       (t.wholeBytes && size != 0 && qvdsym::HasText(uint8_t(symbol[0])) && symbol.back() == '\0');
    if (!whole)
        throw std::logic_error("Field \"" + f.FieldName + "\": not one complete symbol");
    // its RecordId: where its bytes would be had the field kept them
    const size_t at = t.end;
    // RecordIds are int32, so the end after this symbol must stay within INT32_MAX.
    if (at > size_t(INT32_MAX) - symbol.size())
        throw std::runtime_error("The symbols of field \"" + f.FieldName + "\" exceed 2 GiB");
    if (size_t(f.Values.Count()) >= t.reserved)
        reserveAhead(f, t);
    const int32_t index =
        QvdAddSymbol(f, reinterpret_cast<const uint8_t *>(symbol.data()), int32_t(at), t.text, symbol.size());
    t.end = at + symbol.size();
    // `s` is the empty slot find returned; nothing has moved the slots since, so the reference is
    // still valid.
    s = {index, h};
    ++t.used;
    return index;
}

void QvdSymbolInterner::reserveAhead(QvdField &f, Table &t) const
{
    const size_t count = size_t(f.Values.Count());
    // Below 16384 values (64 KiB of indexes), or with a growth of 2 or less, only room for one
    // more is recorded and the lists double by themselves. Otherwise (count+1)*mGrowth values are
    // reserved, for example 60003 for 20000 values at growth 3, with text bytes scaled the same
    // way up to UINT32_MAX.
    if (count < GrowAheadFrom / sizeof(int32_t) || mGrowth <= 2) {
        t.reserved = count + 1;   // doubling does
        return;
    }
    const auto ahead = [this](double now, double most) { return size_t(std::min(now * mGrowth, most)); };
    t.reserved = ahead(double(count) + 1, double(INT32_MAX));
    f.Values.Reserve(int32_t(t.reserved),
                     f.Values.TextBytes() ? ahead(double(f.Values.TextBytes()), double(UINT32_MAX)) : 0);
}

}   // namespace orvo
