#include "qvdtool_qvx.h"

#include <cstdio>

int qvxDump(const std::string &)
{
    std::fprintf(stderr, "qvdtool: QVX files are not supported yet\n");
    return 2;
}

int qvxLoad(const std::string &path)
{
    return qvxDump(path);
}
