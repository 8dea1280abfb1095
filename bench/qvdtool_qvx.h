#pragma once
// QVX side of qvdtool; each returns the process exit code.

#include <string>

int qvxDump(const std::string &path);
