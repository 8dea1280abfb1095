// Developer tool for QVD and QVX files: dump, load, rewrite, gen.
#include "qvdtool_qvx.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qvdtool dump|load FILE | rewrite IN OUT | gen OUT ...\n");
        return 2;
    }
    const std::string cmd = argv[1], path = argv[2];
    const bool qvx = path.size() > 4 && path.compare(path.size() - 4, 4, ".qvx") == 0;
    if (qvx && cmd == "dump")
        return qvxDump(path);
    if (qvx && cmd == "load")
        return qvxLoad(path);
    std::fprintf(stderr, "qvdtool: %s is not supported yet\n", cmd.c_str());
    return 2;
}
