// Use counts, text lengths and the description of a cell's value.
#include "tabledoc/rowstore.h"
#include "qlikfiles/qvdtext.h"
#include "tabledoc/parallel.h"
#include "toolkit/text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvo {

namespace {

// Length of a UTF-8 text in UTF-16 code units.
int32_t Utf16Length(std::string_view s)
{
    int32_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80)
            ++n;   // a lead byte or ASCII
        if (c >= 0xF0)
            ++n;   // outside the basic plane: a surrogate pair
    }
    return n;
}

// A number with 2 decimals after rounding to 8 significant digits; larger
// numbers in the general form.
std::string FixedText(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.8g", v);
    const double r = std::strtod(buf, nullptr);
    if (!std::isfinite(r) || std::fabs(r) >= 1e8)
        return QvdNumberText(r);
    std::snprintf(buf, sizeof buf, "%.2f", r);
    std::string s = buf;
    const auto dot = s.find('.');
    if (dot != std::string::npos)
        s.replace(dot, 1, GetFormatSettings().DecimalSeparator);
    return s;
}

// Kind of a symbol by its type byte; an unknown byte is read as a double.
const char *KindName(uint8_t type)
{
    switch (type) {
    case 1: return "32 bit Integer";
    case 4: return "String";
    case 5: return "32 bit Integer+String";
    case 6: return "Double+String";
    default: return "Double";
    }
}

// Cells or symbols below which counting stays on the calling thread.
constexpr int64_t kThreadsFrom = 1 << 16;

}   // namespace

int32_t RowStore::LongestText(const QvdField &f, int32_t from, int32_t to)
{
    int32_t m = 0;
    std::string scratch;
    for (int32_t i = std::max(from, 0); i < std::min(to, f.Values.Count()); ++i)
        m = std::max(m, Utf16Length(f.Values.Text(i, scratch)));
    return m;
}

void RowStore::CalculateLength()
{
    if (!mQvd)
        return;
    int64_t symbols = 0;
    for (const QvdField &f : mQvd->Fields)
        symbols += f.Values.Count();
    std::vector<int32_t> longest(mQvd->Fields.size());
    ParallelFor(
        mQvd->Fields.size(),
        [&](size_t j) { longest[j] = LongestText(mQvd->Fields[j], 0, mQvd->Fields[j].Values.Count()); },
        symbols >= kThreadsFrom ? WorkerCount() : 1);
    CalculateLength(longest);
}

void RowStore::CalculateLength(const std::vector<int32_t> &longest)
{
    if (!mQvd)
        return;
    for (size_t j = 0; j < mQvd->Fields.size(); ++j) {
        QvdField &f = mQvd->Fields[j];
        f.FieldMaxLength = std::max(Utf16Length(f.FieldName), j < longest.size() ? longest[j] : 0);
    }
}

void RowStore::CountValues()
{
    const size_t nf = mFieldOrder.size();
    if (!mQvd || nf == 0)
        return;
    const int64_t rows = RowCount();
    std::vector<int32_t> symbols(nf);
    for (size_t p = 0; p < nf; ++p)
        symbols[p] = Shown(int32_t(p))->Values.Count();
    // a small table is counted sooner than threads start
    const size_t threads = rows * int64_t(nf) >= kThreadsFrom ? WorkerCount() : 1;
    // chunks of rows of 2^20 cells at least, twice as many as there are
    // threads so that they end together
    const size_t chunks =
        threads == 1 ? 1 : size_t(std::clamp<int64_t>(rows * int64_t(nf) >> 20, 1, 2 * int64_t(threads)));
    struct Part {
        std::vector<int32_t> counts;
        int64_t nulls = 0;
    };
    std::vector<Part> parts(nf * chunks);
    // Fields of few symbols take partial counts in every chunk, up to a
    // byte for every 16 cells and 16 MiB (a small table's counting takes
    // little memory beside it); the others count into their own counts with
    // atomic steps.
    std::vector<char> shared(nf, 0);
    const size_t budget = size_t(std::clamp<int64_t>(rows * int64_t(nf) / 16, int64_t(16) << 10, int64_t(16) << 20));
    if (chunks > 1) {
        std::vector<size_t> bySize(nf);
        for (size_t p = 0; p < nf; ++p)
            bySize[p] = p;
        std::sort(bySize.begin(), bySize.end(), [&](size_t x, size_t y) { return symbols[x] < symbols[y]; });
        size_t bytes = 0;
        for (const size_t p : bySize) {
            bytes += size_t(symbols[p]) * (chunks - 1) * sizeof(int32_t);
            shared[p] = bytes > budget;
        }
    }

    // The pooled rows of each chunk, counted once: a field whose pool column
    // holds one index for every slot (a field of zero-byte values) counts
    // them in one step, not a step per row.
    struct Listed {
        int64_t slots = 0, nulls = 0;
        bool packed = false;   // some listed row is a packed one
    };
    std::vector<Listed> listed(chunks);
    ParallelFor(
        chunks,
        [&](size_t c) {
            const int64_t a = rows * int64_t(c) / int64_t(chunks), b = rows * int64_t(c + 1) / int64_t(chunks);
            Listed &l = listed[c];
            mMap.ForEach(a, b - a, [&](int64_t, const RowMap::Span &s) {
                if (s.kind != RowMap::Span::List)
                    return;
                for (int64_t i = 0; i < s.count; ++i) {
                    const Ref ref = s.refs[i];
                    if (RowMap::IsSlot(ref))
                        ++l.slots;
                    else if (RowMap::IsNull(ref))
                        ++l.nulls;
                    else
                        l.packed = true;
                }
            });
        },
        threads);

    // Each chunk of rows counts every field, a block of rows at a time, so
    // that the packed rows are read from memory once, not once a field.
    for (size_t p = 0; p < nf; ++p) {
        int32_t *cnt = Shown(int32_t(p))->Values.UseCounts();
        std::fill(cnt, cnt + symbols[p], 0);
    }
    ParallelFor(
        chunks,
        [&](size_t c) {
            const int64_t a = rows * int64_t(c) / int64_t(chunks), b = rows * int64_t(c + 1) / int64_t(chunks);
            struct Counter {
                int32_t fieldNo, nsym;
                int32_t *cnt;
                bool shared;
                bool same;   // a pool column of one index: the listed rows of the chunk at once
                int64_t nulls = 0;
                void Add(int32_t i)
                {
                    if (i < 0 || i >= nsym)
                        ++nulls;
                    else if (shared)
                        std::atomic_ref<int32_t>(cnt[i]).fetch_add(1, std::memory_order_relaxed);
                    else
                        ++cnt[i];
                }
                void Add(int32_t i, int64_t n)
                {
                    if (i < 0 || i >= nsym)
                        nulls += n;
                    else if (shared)
                        std::atomic_ref<int32_t>(cnt[i]).fetch_add(int32_t(n), std::memory_order_relaxed);
                    else
                        cnt[i] += int32_t(n);
                }
            };
            std::vector<Counter> counters;
            counters.reserve(nf);
            for (size_t p = 0; p < nf; ++p) {
                const int32_t fieldNo = mFieldOrder[p];
                Counter k{fieldNo, symbols[p], Shown(int32_t(p))->Values.UseCounts(), shared[p] != 0,
                          !listed[c].packed && (size_t(fieldNo) >= mPool.size() || !mPool[size_t(fieldNo)].IsArray())};
                if (!k.shared && c > 0) {
                    Part &part = parts[p * chunks + c];
                    part.counts.assign(size_t(k.nsym), 0);
                    k.cnt = part.counts.data();
                }
                if (k.same) {
                    k.Add(size_t(fieldNo) < mPool.size() ? mPool[size_t(fieldNo)].Same() : -1, listed[c].slots);
                    k.nulls += listed[c].nulls;
                }
                counters.push_back(k);
            }
            constexpr int64_t BlockRows = 1 << 14;
            mMap.ForEach(a, b - a, [&](int64_t, const RowMap::Span &s) {
                if (s.kind == RowMap::Span::Packed) {
                    for (int64_t from = 0; from < s.count; from += BlockRows) {
                        const int64_t n = std::min(BlockRows, s.count - from);
                        for (Counter &k : counters) {
                            if (size_t(k.fieldNo) >= mLayouts.size()) {
                                for (int64_t i = 0; i < n; ++i)
                                    k.Add(IndexAt(s.At(from + i), k.fieldNo));
                            } else if (mLayouts[size_t(k.fieldNo)].Width == 0) {
                                // a field of no bits holds the same value in every
                                // packed row: a run costs one step however long
                                k.Add(QvdDecodeIndex(nullptr, 0, mLayouts[size_t(k.fieldNo)]), n);
                            } else {
                                QvdForEachIndex(mPacked.Data(), mPacked.Size(), mStride, int64_t(s.base) + from, n,
                                                mLayouts[size_t(k.fieldNo)], [&k](int64_t, int32_t i) { k.Add(i); });
                            }
                        }
                    }
                    return;
                }
                for (Counter &k : counters) {
                    if (k.same && s.kind == RowMap::Span::List)
                        continue;
                    if (s.kind == RowMap::Span::Nulls)
                        k.nulls += s.count;
                    else
                        for (int64_t i = 0; i < s.count; ++i)
                            k.Add(IndexAt(s.At(i), k.fieldNo));
                }
            });
            for (size_t p = 0; p < nf; ++p)
                parts[p * chunks + c].nulls = counters[p].nulls;
        },
        threads);

    ParallelFor(
        nf,
        [&](size_t p) {
            QvdField &f = *Shown(int32_t(p));
            int32_t *sum = f.Values.UseCounts();
            const size_t nsym = size_t(symbols[p]);
            int64_t nulls = parts[p * chunks].nulls;
            for (size_t c = 1; c < chunks; ++c) {
                const Part &other = parts[p * chunks + c];
                nulls += other.nulls;
                if (!other.counts.empty())
                    for (size_t i = 0; i < nsym; ++i)
                        sum[i] += other.counts[i];
            }
            int32_t unused = 0;
            for (size_t i = 0; i < nsym; ++i)
                unused += sum[i] == 0;
            f.NumberOfNulls = int32_t(nulls);
            f.NumberOfUnusedValues = unused;
        },
        threads);
}

std::string RowStore::DescribeCell(int64_t row, int64_t col, bool withValue)
{
    const QvdField *f = nullptr;
    const int32_t i = CellSymbol(row, col, f);
    if (i < 0)
        return "Null";
    std::string s;
    if (f->Values.RecordId(i) >= 0) {
        // a symbol with bytes: its kind is their type byte
        const uint8_t t = f->Values.Kind(i);
        s = KindName(t);
        if (withValue) {
            s += ": " + f->Values.TextOf(i);
            if (t == 5)
                s += " / " + std::to_string(int32_t(f->Values.Number(i)));
            else if (t == 6)
                s += " / " + FixedText(f->Values.Number(i));
        }
    }
    return f->IsDate ? s + " (Date)" : s;
}

std::string RowStore::GetMetaData(int64_t row, int64_t col)
{
    return DescribeCell(row, col, true);
}

std::string RowStore::GetDataType(int64_t row, int64_t col)
{
    return DescribeCell(row, col, false);
}

}   // namespace orvo
