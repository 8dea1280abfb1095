// A text file of one long line, read from the end: StartReading with one
// footer line must find that the file has fewer lines than asked for, which
// means scanning it whole from the end. Prints the time for an ANSI and a
// UTF-16 file, and for comparison the old way (blocks growing by a fixed
// 64 KiB, each read to the end) on a smaller file.
//   bench_linereader [MIB [FIXED_STEP_MIB [DIR]]]   defaults 256, 16, /tmp
#include "toolkit/filereader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

using namespace orvo;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// One line of `bytes` bytes after the mark, no terminator.
void writeOneLine(const std::string &path, const std::string &mark, const std::string &unit, int64_t bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << mark;
    std::string chunk;
    while (int64_t(chunk.size()) < (1 << 20))
        chunk += unit;
    for (int64_t done = 0; done < bytes; done += int64_t(chunk.size()))
        out.write(chunk.data(), std::streamsize(std::min<int64_t>(int64_t(chunk.size()), bytes - done)));
}

void timeStartReading(const char *label, const std::string &path)
{
    BufferedFileReader r(path, 262144);
    r.SetFooterLines(1);
    r.SetLineTerminator("{CR}+{LF}");
    const auto t0 = Clock::now();
    r.StartReading();
    const double s = seconds(t0, Clock::now());
    std::printf("%-34s %8.1f MiB  %8.3f s  %8.0f MiB/s  (last line at %lld)\n", label, double(r.Size()) / 1048576.0, s,
                double(r.Size()) / 1048576.0 / s, static_cast<long long>(r.LastLinePosition()));
}

// The old scan: 64 KiB more each round, each round read to the end.
void timeFixedSteps(const std::string &path)
{
    BufferedFileReader r(path, 262144);
    r.SetLineTerminator("{CR}+{LF}");
    const int64_t size = r.Size();
    const auto t0 = Clock::now();
    int64_t lines = 0;
    for (int64_t offset = 65536;; offset += 65536) {
        r.SetPosition(offset > size ? 0 : size - offset);
        lines = 0;
        while (!r.Eof()) {
            r.ReadLn();
            ++lines;
        }
        if (lines > 2 || offset > size)
            break;
    }
    const double s = seconds(t0, Clock::now());
    std::printf("%-34s %8.1f MiB  %8.3f s\n", "ANSI, fixed 64 KiB steps (old)", double(size) / 1048576.0, s);
}

}   // namespace

int main(int argc, char **argv)
{
    try {
        const int64_t mib = argc > 1 ? std::atoll(argv[1]) : 256;
        const int64_t fixedMib = argc > 2 ? std::atoll(argv[2]) : 16;
        const std::filesystem::path dir = argc > 3 ? argv[3] : "/tmp";
        const std::string ansi = (dir / "orvo_bench_oneline.txt").string();
        const std::string utf16 = (dir / "orvo_bench_oneline16.txt").string();

        writeOneLine(ansi, "", "x", mib << 20);
        timeStartReading("ANSI, doubling blocks", ansi);
        writeOneLine(utf16, "\xFF\xFE", std::string("x\0", 2), mib << 20);
        timeStartReading("UTF-16 LE, doubling blocks", utf16);
        if (fixedMib > 0) {
            writeOneLine(ansi, "", "x", fixedMib << 20);
            timeStartReading("ANSI, doubling blocks", ansi);
            timeFixedSteps(ansi);
        }
        std::filesystem::remove(ansi);
        std::filesystem::remove(utf16);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
