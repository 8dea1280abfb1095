// QvxFile: writing the header and dual records to a file or a stream receiver.
#include "qlikfiles/qvxfile.h"
#include "qlikfiles/qvdsymbol.h"

#include "toolkit/savefile.h"
#include "toolkit/calendar.h"
#include "toolkit/files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

// A date-time cut to whole seconds, counted from 1970-01-01 as the format's readers expect.
double wholeSeconds(double dt)
{
    // Rounding to milliseconds before truncating keeps a time stored as 9.9999999 s by float error
    // at 10 s rather than 9 s.
    const long long ms = std::llround((dt - double(UnixDateDelta)) * 86400000.0);
    const long long s = ms / 1000;   // toward zero, negative before 1970
    return double(s) / 86400.0 + double(UnixDateDelta);
}

}   // namespace

void QvxFile::WriteHeader()
{
    CloseStreams();
    // The counters, failure flag and buffer are reset so the object can begin a new output.
    mRecordsOut = 0;
    mWriteFailed = false;
    mWriteError.clear();
    mOutUsed = 0;
    mOutBuf.resize(size_t(64) << 10);   // grows to WriteBufferSize as records come
    // Records are written as duals (as counted texts in a field declared so)
    // whatever else a field declares: any other declaration would give a
    // file that its own header misdescribes.
    for (const QvxField &f : Fields)
        if ((f.FieldType != QvFieldType::qvQVX_QV_DUAL || f.Extent != QvFieldExtent::qvQVX_QV_SPECIAL) &&
            !IsCountedText(f))
            throw std::logic_error("QVX field \"" + f.FieldName + "\" is not declared dual (SetDualType(true))");
    const std::string h = GetXmlHeader();
    // No file is opened in stream mode: the header goes to the receiver at once, later bytes every
    // StreamRecordsPerHandOver records and at FinishWriting.
    if (WriteStream) {
        if (!onWriteToStream)
            throw std::logic_error("QVX stream mode needs a receiver (onWriteToStream)");
        mWriting = true;
        put(h.data(), h.size());
        putByte(EndOfHeader);
        handOver();
        return;
    }
    mOutPath = NormalizeFileName(FileName);
    mOut = std::fopen(mOutPath.c_str(), "wb");
    if (!mOut)
        throw std::runtime_error("Cannot create file \"" + FileName + "\": " + std::strerror(errno));
    // Only a regular file is removed when the write fails; never a device or the like.
    struct stat st {};
    // The kind is taken from the open descriptor, and later decisions on removing the file rest on
    // this flag.
    mOutIsFile = ::fstat(fileno(mOut), &st) == 0 && S_ISREG(st.st_mode);
    mWriting = true;
    put(h.data(), h.size());
    putByte(EndOfHeader);
}

void QvxFile::SetCountedText(int32_t fieldNo)
{
    // Sets exactly the attributes IsCountedText tests, so WriteHeader's check accepts the field
    // and putCountedText writes it; it must run before WriteHeader.
    QvxField &f = Fields.at(size_t(fieldNo));
    f.FieldType = QvFieldType::qvQVX_TEXT;
    f.Extent = QvFieldExtent::qvQVX_COUNTED;
    f.NullRepresentation = QvFieldNullRepresentation::qvQVX_NULL_FLAG_SUPPRESS_DATA;
    f.ByteWidth = 4;
    f.CodePage = 65001;
    f.BigEndian = false;
}

bool QvxFile::IsCountedText(const QvxField &f)
{
    return f.FieldType == QvFieldType::qvQVX_TEXT && f.Extent == QvFieldExtent::qvQVX_COUNTED &&
           f.NullRepresentation == QvFieldNullRepresentation::qvQVX_NULL_FLAG_SUPPRESS_DATA && f.ByteWidth == 4 &&
           f.CodePage == 65001 && !f.BigEndian;
}

// The null flag, then the 4-byte length and the bytes unless a null.
void QvxFile::putCountedText(std::string_view text, bool isNull)
{
    putByte(isNull ? 1 : 0);
    if (isNull)
        return;
    if (text.size() > UINT32_MAX)
        throw std::runtime_error("A text of more than 4 GiB cannot be written");
    const auto n = uint32_t(text.size());
    // The length is little-endian: 300 bytes give 2C 01 00 00.
    const uint8_t b[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    put(b, 4);
    put(text.data(), text.size());
}

void QvxFile::AssignFieldValue2(int32_t fieldNo, std::string_view utf8)
{
    QvxField &f = Fields.at(size_t(fieldNo));
    // HasFieldValue is left as it was, so a number assigned earlier still goes out with this text
    // in a float or date field.
    f.QVX_TEXTUTF8.assign(utf8);
    f.FieldIsNull = false;
}

void QvxFile::AssignFieldValue(int32_t fieldNo, double value)
{
    QvxField &f = Fields.at(size_t(fieldNo));
    f.FieldValue = value;
    f.HasFieldValue = true;
    f.FieldIsNull = false;
}

void QvxFile::AssignFieldNull(int32_t fieldNo)
{
    // Only the flag is set; the previous text and value stay and are written again once a later
    // assignment clears it.
    Fields.at(size_t(fieldNo)).FieldIsNull = true;
}

void QvxFile::writeFieldValue(const QvxField &f, std::string_view text, bool isNull)
{
    if (IsCountedText(f)) {
        putCountedText(text, isNull);
        return;
    }
    if (isNull) {
        putByte(QvxDualMarker::Null);
        return;
    }
    // A zero byte ends the text on reading: what follows it would desynchronise the records.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    // Only float and date fields with a value assigned carry a double; every other field is
    // written as text alone.
    const bool numeric =
        (f.ValFieldType == ValueType::dftFloat || f.ValFieldType == ValueType::dftDate) && f.HasFieldValue;
    if (numeric) {
        const double d = f.ValFieldType == ValueType::dftDate ? wholeSeconds(f.FieldValue) : f.FieldValue;
        uint64_t u;
        // The double's bits go out least significant byte first after the marker, nine bytes in
        // all, and the text follows with a terminating zero.
        std::memcpy(&u, &d, 8);
        uint8_t b[9];
        b[0] = QvxDualMarker::DoubleAndText;
        for (int i = 0; i < 8; ++i)
            b[1 + i] = uint8_t(u >> (8 * i));
        put(b, sizeof b);
    } else {
        putByte(QvxDualMarker::Text);
    }
    put(text.data(), text.size());
    putByte(0);
}

void QvxFile::beginRecord()
{
    // Records need WriteHeader first; after a write failure each further record throws the saved
    // message instead of writing.
    if (!mWriting)
        throw std::logic_error("QVX record written before its header");
    if (mWriteFailed)
        throw std::runtime_error(mWriteError);
    if (UsesSeparatorByte)
        putByte(StartOfRecord);
}

void QvxFile::endRecord()
{
    // The count runs only in stream mode: with StreamRecordsPerHandOver 1000 the buffer goes to
    // the receiver after records 1000, 2000 and so on.
    if (WriteStream && ++mRecordsOut % StreamRecordsPerHandOver == 0)
        handOver();
}

void QvxFile::WriteRecord()
{
    beginRecord();
    for (const QvxField &f : Fields)
        writeFieldValue(f, f.QVX_TEXTUTF8, f.FieldIsNull);
    endRecord();
}

void QvxFile::WriteDualRecord(const std::string_view *values)
{
    beginRecord();
    for (size_t i = 0; i < Fields.size(); ++i) {
        const std::string_view v = values[i];
        if (IsCountedText(Fields[i])) {
            // A counted-text field takes a prepacked Text dual: the marker and the terminating
            // zero are stripped, so marker, "ab", zero writes "ab"; an empty view writes a null.
            if (!v.empty() && (v[0] != char(QvxDualMarker::Text) || v.size() < 2 || v.back() != '\0'))
                throw std::logic_error("QVX field \"" + Fields[i].FieldName + "\": not one complete text");
            putCountedText(v.empty() ? v : v.substr(1, v.size() - 2), v.empty());
            continue;
        }
        if (v.empty()) {
            putByte(QvxDualMarker::Null);
            continue;
        }
        const auto *b = reinterpret_cast<const uint8_t *>(v.data());
        const uint8_t m = b[0];
        const bool known = m == QvxDualMarker::Int || m == QvxDualMarker::Double || m == QvxDualMarker::Text ||
                           m == QvxDualMarker::IntAndText || m == QvxDualMarker::DoubleAndText;
        // SymbolSize from offset 0 must consume the whole view, so a value with extra or missing
        // bytes is refused before its bytes reach the buffer.
        if (!known || qvdsym::SymbolSize(b, v.size(), 0) != v.size())
            throw std::logic_error("QVX field \"" + Fields[i].FieldName + "\": not one complete dual value");
        put(b, v.size());
    }
    endRecord();
}

void QvxFile::WriteRecord(const RecordValues &rec)
{
    beginRecord();
    for (size_t i = 0; i < Fields.size(); ++i) {
        // Fields beyond the end of rec are written as nulls; values beyond the fields are ignored.
        if (i < rec.size())
            writeFieldValue(Fields[i], rec[i].StrValue, rec[i].ValueIsNull);
        else
            writeFieldValue(Fields[i], {}, true);
    }
    endRecord();
}

void QvxFile::FinishWriting()
{
    // Without a header nothing was written, so there is nothing to finish.
    if (!mWriting) {
        CloseStreams();
        return;
    }
    if (WriteStream) {
        // In stream mode the receiver gets the end marker and the remaining bytes; there is no
        // file to flush or sync.
        if (UsesSeparatorByte)
            putByte(EndOfFile);
        handOver();
        CloseStreams();
        return;
    }
    try {
        // A failure during the records surfaces here too, and the catch below discards the partial
        // file.
        if (mWriteFailed)
            throw std::runtime_error(mWriteError);
        if (UsesSeparatorByte)
            putByte(EndOfFile);
        flushOut();
        // Cleared so that writeFailed reports "write error" when fflush fails without setting
        // errno.
        errno = 0;
        if (std::fflush(mOut) != 0)
            writeFailed();
        if (const int err = SyncDescriptor(fileno(mOut))) {
            errno = err;
            writeFailed();
        }
        std::FILE *f = mOut;
        // mOut is cleared before fclose so that nothing closes the stream a second time if fclose
        // fails.
        mOut = nullptr;
        if (std::fclose(f) != 0)
            writeFailed();
        // a new file's name lasts only once its folder is synced
        if (mOutIsFile) {
            if (const int err = SyncFolderOf(mOutPath)) {
                errno = err;
                writeFailed();
            }
        }
    } catch (...) {
        mWriteFailed = true;
        CloseStreams();   // removes the incomplete file
        throw;
    }
    CloseStreams();
}

void QvxFile::AbortWriting()
{
    // The failure flag is raised only while a file is still open; stream output has no file.
    mWriteFailed = mOut != nullptr;
    CloseStreams();
}

void QvxFile::put(const void *data, size_t n)
{
    // In stream mode the buffer only grows, by doubling or to the needed size, and everything
    // waits for handOver. For a file it doubles up to WriteBufferSize, is then flushed, and a
    // chunk larger than the whole buffer is written directly after the flush so byte order holds.
    // E.g. 60 KiB used plus 10 KiB more grows 64 KiB to 128 KiB when WriteBufferSize allows.
    if (mOutUsed + n > mOutBuf.size()) {
        if (WriteStream) {
            mOutBuf.resize(std::max(mOutBuf.size() * 2, mOutUsed + n));
        } else {
            if (mOutBuf.size() < WriteBufferSize)
                mOutBuf.resize(std::min(WriteBufferSize, std::max(mOutBuf.size() * 2, mOutUsed + n)));
            if (mOutUsed + n > mOutBuf.size()) {
                flushOut();
                if (n > mOutBuf.size()) {
                    if (std::fwrite(data, 1, n, mOut) != n)
                        writeFailed();
                    return;
                }
            }
        }
    }
    std::memcpy(mOutBuf.data() + mOutUsed, data, n);
    mOutUsed += n;
}

void QvxFile::putByte(uint8_t b)
{
    if (mOutUsed < mOutBuf.size())
        mOutBuf[mOutUsed++] = b;
    else
        put(&b, 1);
}

void QvxFile::flushOut()
{
    // In stream mode mOut stays null, so this never writes there.
    if (mOutUsed == 0 || !mOut)
        return;
    const size_t n = mOutUsed;
    mOutUsed = 0;
    if (std::fwrite(mOutBuf.data(), 1, n, mOut) != n)
        writeFailed();
}

void QvxFile::handOver()
{
    if (mOutUsed == 0)
        return;
    const size_t n = mOutUsed;
    mOutUsed = 0;
    onWriteToStream(mOutBuf.data(), n);
}

void QvxFile::writeFailed()
{
    // errno is saved first because building the message could change it.
    const int err = errno;
    mWriteFailed = true;
    mWriteError = "Cannot write file \"" + FileName + "\": " + (err ? std::strerror(err) : "write error");
    // Nothing incomplete stays behind; later writes repeat the error.
    if (mOut) {
        // The close result is ignored because the write has already failed.
        std::fclose(mOut);
        mOut = nullptr;
        if (mOutIsFile)
            std::remove(mOutPath.c_str());
        mOutIsFile = false;
    }
    throw std::runtime_error(mWriteError);
}

void QvxFile::closeOutput(bool removeFile)
{
    // With removeFile false the output is being completed: pending bytes are written and a close
    // error reported; with removeFile true both are only cleanup and a regular file is deleted.
    int err = 0;   // why completing the file failed
    if (mOut) {
        errno = 0;
        if (!removeFile && mOutUsed > 0 && std::fwrite(mOutBuf.data(), 1, mOutUsed, mOut) != mOutUsed)
            err = errno ? errno : EIO;
        errno = 0;
        if (std::fclose(mOut) != 0 && !removeFile && !err)
            err = errno ? errno : EIO;
        mOut = nullptr;
        // a file that could not be completed is cut inside a record
        if ((removeFile || err) && mOutIsFile)
            std::remove(mOutPath.c_str());
    } else if (removeFile && mWriting && !WriteStream && mOutIsFile) {
        std::remove(mOutPath.c_str());
    }
    // State is reset before any throw below, so the object is ready for another WriteHeader either
    // way.
    mOutIsFile = false;
    mOutUsed = 0;
    mOutBuf.clear();
    mWriting = false;
    mWriteFailed = false;
    if (err)
        throw std::runtime_error("Cannot write file \"" + FileName + "\": " + std::strerror(err));
}

}   // namespace orvo
