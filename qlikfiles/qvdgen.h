#pragma once
// Synthetic QVD tables for tests, benchmarks and qvdtool gen: fields of a
// chosen symbol type and number of distinct values, rows in symbol order or
// random, with or without nulls. Deterministic for a given seed.

#include "qlikfiles/qvdfile.h"

#include <cstdint>
#include <vector>

namespace orvo {

struct QvdGenSpec {
    int64_t Rows = 0;
    int32_t Fields = 1;
    std::vector<int32_t> Distinct{10};   // per field, repeated when shorter
    std::vector<uint8_t> Types{4};       // symbol type 1, 2, 4, 5 or 6 per field, repeated
    bool Sorted = false;                 // rows in symbol order, else random
    double NullFraction = 0;             // share of null cells (0 = none)
    uint64_t Seed = 1;
};

// Sets up `q`'s fields and symbols (stored symbol bytes, as a file read would
// leave them) and returns the row source for QvdFile::WriteFile.
QvdRowSource QvdGenerate(QvdFile &q, const QvdGenSpec &spec);

// Symbol index of cell (row, field) of a generated table, -1 for null.
int32_t QvdGenIndex(const QvdGenSpec &spec, int64_t row, int32_t field);

}   // namespace orvo
