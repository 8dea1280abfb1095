#pragma once
// Values that arrive with their bytes (a QVX load) become symbols of a
// QvdFile's fields: equal bytes give one symbol, different bytes different
// symbols, however they are shown (the integer 1 and the text "1", or two
// doubles that show alike, stay two values).

#include "qlikfiles/qvdfile.h"
#include "toolkit/bigblocks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

class QvdSymbolInterner {
public:
    // Indexes the symbols the fields hold now, and drops the fields' symbol
    // bytes (QvdDropSymbolBytes): a load keeps no second copy of its symbols.
    // The fields must not get symbols by other means while the interner is
    // in use.
    explicit QvdSymbolInterner(QvdFile &qvd);

    // The index of the symbol of field `fieldNo` whose bytes are `symbol`
    // (one complete symbol, type byte first: 1, 2, 4, 5 or 6), appended to
    // the field's symbols as a file read adds them (QvdAddSymbol, its
    // RecordId where its bytes would follow the others') when there is none
    // yet. One lookup a value; calls for
    // different fields may run on different threads at once.
    int32_t Intern(int32_t fieldNo, std::string_view symbol);
    // Intern for `count` values of a field held one after another in `bytes`,
    // value r ending at ends[r]; a value of no bytes is a null (-1). Their
    // indexes go to out[0 .. count-1].
    void InternColumn(int32_t fieldNo, const char *bytes, const uint32_t *ends, size_t count, int32_t *out);

    // From now on the symbols of field `fieldNo` are told apart by all their
    // bytes, so a text holding zero bytes is kept whole (its symbol's size
    // tells where it ends) and a lookup compares sizes as well. Called while
    // no Intern runs.
    void KeepZeroBytes(int32_t fieldNo) { table(size_t(fieldNo)).wholeBytes = true; }

    // How many times the values interned so far the caller expects in all
    // (a file's size against the part read): a field of many symbols then
    // grows its lists that much at once rather than doubling them again and
    // again. Set while no Intern runs.
    void ExpectGrowth(double factor) { mGrowth = factor; }

private:
    struct Slot {
        int32_t index = -1;   // -1: empty
        uint32_t hash = 0;
    };
    struct Table {
        std::vector<Slot, BigBlockAllocator<Slot>> slots;   // a power of two, at most 3/4 full
        size_t used = 0;
        std::string text;               // scratch of QvdAddSymbol
        size_t end = 0;                 // the bytes of the field's symbols
        size_t reserved = 0;            // symbols the lists have room for, as far as reserveAhead knows
        std::vector<uint32_t> hashes;   // scratch of InternColumn
        bool wholeBytes = false;        // KeepZeroBytes
    };
    // The field's table, made when first needed: a file of many fields that
    // hold nothing or one value needs few.
    Table &table(size_t fieldNo)
    {
        std::unique_ptr<Table> &t = mTables.at(fieldNo);
        if (!t)
            t = std::make_unique<Table>();
        return *t;
    }
    int32_t intern(QvdField &f, Table &t, std::string_view symbol, uint32_t hash);
    // True when one more symbol would fill the table past 3/4 (a probe
    // then still ends within a few slots, mostly of one cache line).
    static bool full(const Table &t) { return (t.used + 1) * 4 > t.slots.size() * 3; }
    void grow(Table &t) const;
    // Room ahead in the field's value lists, when they are full.
    void reserveAhead(QvdField &f, Table &t) const;
    // The slot of the symbol with these bytes, or the empty slot where it goes.
    static Slot &find(Table &t, const QvdField &f, std::string_view symbol, uint32_t hash);

    QvdFile &mQvd;
    std::vector<std::unique_ptr<Table>> mTables;   // by field; calls for different fields may make theirs at once
    double mGrowth = 1;
};

}   // namespace orvo
