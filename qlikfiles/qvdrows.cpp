// The row index: reading packed rows, and writing a file row by row.
#include "qlikfiles/qvdrows.h"
#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace orvo {

namespace {

// Reads are split into 1 GiB pieces.
constexpr int64_t kGiB = int64_t(1) << 30;

}   // namespace

QvdPackedRows::QvdPackedRows(int64_t rows, int64_t recordByteSize)
    : mSize(size_t(rows) * size_t(recordByteSize)), mRows(rows), mRecordByteSize(recordByteSize)
{
    // mSize is computed before this check, but a negative argument throws before anything is
    // allocated.
    if (rows < 0 || recordByteSize < 0)
        throw std::invalid_argument("negative row count or row size");
    // default-initialised: the rows are read over it, no zero-filling
    mData.reset(new uint8_t[mSize ? mSize : 1]);
}

QvdRowPacker::QvdRowPacker(const int32_t *widths, size_t count)
    : mWidths(new uint32_t[count ? count : 1]), mCount(count)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < count; ++i) {
        // Each width must be within 0..56 bits. The record size is the total rounded up to bytes,
        // so widths 3, 5 and 9 give 17 bits and 3 bytes.
        if (widths[i] < 0 || widths[i] > 56)
            throw std::invalid_argument("bit width out of range");
        mWidths[i] = uint32_t(widths[i]);
        bits += uint32_t(widths[i]);
    }
    mRecordByteSize = size_t((bits + 7) / 8);
}

// ---------------------------------------------------------------------------
// Reading

int64_t QvdFile::ReadRecords(uint8_t *buffer, size_t bufferSize, int64_t recordsToRead,
                             const CallBackProc &updateProgress)
{
    if (mFd < 0)
        throw std::runtime_error("Read error: no QVD file is open");
    // The count is clamped to 0 through the file's record count.
    const int64_t rows = std::clamp<int64_t>(recordsToRead, 0, mFileNoOfRecords);
    const int64_t total = rows * mFileRecordByteSize;   // checked against the file by ReadHeader
    if (uint64_t(total) > bufferSize)
        throw std::invalid_argument("ReadRecords: the buffer is smaller than the rows asked for");
    const int64_t start = mFileRowsStart;
    // Progress is reported before each whole GiB piece and never for the remainder, so a 2.5 GiB
    // read reports 1/2 and 2/2 and then reads 0.5 GiB, and a file under 1 GiB reports nothing.
    const int64_t chunks = total / kGiB;
    for (int64_t i = 1; i <= chunks; ++i) {
        if (updateProgress)
            updateProgress("Reading Data", i, chunks);
        qvdio::ReadAt(mFd, buffer + (i - 1) * kGiB, size_t(kGiB), start + (i - 1) * kGiB);
    }
    if (total % kGiB)
        qvdio::ReadAt(mFd, buffer + chunks * kGiB, size_t(total % kGiB), start + chunks * kGiB);
    mCurrentRecordNo += rows;
    return rows;
}

QvdPackedRows QvdFile::ReadRecords(int64_t recordsToRead, const CallBackProc &updateProgress)
{
    if (mFd < 0)
        throw std::runtime_error("Read error: no QVD file is open");
    const int64_t rows = std::clamp<int64_t>(recordsToRead, 0, mFileNoOfRecords);
    // The packed rows are sized for the clamped count, so the inner ReadRecords never finds the
    // buffer too small.
    QvdPackedRows out(rows, mFileRecordByteSize);
    ReadRecords(out.Data(), out.Size(), rows, updateProgress);
    return out;
}

int64_t QvdFile::ReadRecords(CArray &buffer, int64_t recordsToRead, const CallBackProc &updateProgress)
{
    const int64_t rows = std::clamp<int64_t>(recordsToRead, 0, mFileNoOfRecords);
    const size_t need = size_t(rows * mFileRecordByteSize);
    // The buffer only grows, and its whole size is passed on as the bound.
    if (buffer.size() < need)
        buffer.resize(need);
    return ReadRecords(buffer.data(), buffer.size(), rows, updateProgress);
}

// ---------------------------------------------------------------------------
// Writing row by row

void QvdFile::StartWriting()
{
    if (mFileName.empty())
        throw std::runtime_error("No file name to write to");
    CloseStreams();
    if (!mValuesMapFileName.empty())
        qvdio::RemoveQuietly(mValuesMapFileName);
    // The row values are spooled to a sibling ".qvdvm" file after the streams are closed and any
    // earlier spool is removed.
    const int fd = CreateSiblingFile(mFileName, ".qvdvm", mValuesMapFileName);
    mValuesMap = fdopen(fd, "w+b");
    if (!mValuesMap) {
        ::close(fd);
        throw std::runtime_error("Cannot create file " + mValuesMapFileName);
    }
    mRowsWritten = 0;
}

void QvdFile::WriteRecord()
{
    if (!mValuesMap)
        throw std::runtime_error("WriteRecord: StartWriting was not called");
    // Each row is written as Indexes.size() int32 values. FinishWriting reads the rows back with
    // the size Indexes has then, so that size must stay the same for every row.
    if (!Indexes.empty() && std::fwrite(Indexes.data(), 4, Indexes.size(), mValuesMap) != Indexes.size())
        throw std::runtime_error("Cannot write file " + mValuesMapFileName + " (" + std::strerror(errno) + ")");
    ++mRowsWritten;
}

void QvdFile::FinishWriting()
{
    if (!mValuesMap)
        throw std::runtime_error("FinishWriting: StartWriting was not called");
    // Flushing first makes every buffered row visible to the pread calls on the descriptor.
    if (std::fflush(mValuesMap) != 0)
        throw std::runtime_error("Cannot write file " + mValuesMapFileName + " (" + std::strerror(errno) + ")");
    const int64_t want = NoOfRecords;
    // Fewer rows than NoOfRecords throws; extra rows are allowed, and only the first NoOfRecords
    // are written.
    if (want > mRowsWritten)
        throw std::runtime_error("Read error: the row-values file holds " + std::to_string(mRowsWritten) +
                                 " rows, not " + std::to_string(want));
    const int fd = fileno(mValuesMap);
    const size_t nf = Fields.size();
    const size_t width = Indexes.size();
    std::vector<int32_t> rec;
    // For each batch the callback reads rows first..first+count from byte first*width*4 and fills
    // nf indexes per row, with -1 for fields past the spooled width; for example, width 2 and nf 3
    // turn a row a,b into a,b,-1.
    WriteFile(want, [&](int64_t first, int64_t count, int32_t *out) {
        rec.resize(size_t(count) * width);
        if (!rec.empty())
            qvdio::ReadAt(fd, rec.data(), rec.size() * 4, first * int64_t(width) * 4);
        for (int64_t r = 0; r < count; ++r)
            for (size_t j = 0; j < nf; ++j)
                out[size_t(r) * nf + j] = j < width ? rec[size_t(r) * width + j] : -1;
    });
    // The spool is closed, its file removed and its name cleared, so a later StartWriting begins
    // from nothing.
    std::fclose(mValuesMap);
    mValuesMap = nullptr;
    qvdio::RemoveQuietly(mValuesMapFileName);
    mValuesMapFileName.clear();
}

}   // namespace orvo
