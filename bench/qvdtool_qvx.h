#pragma once
// QVX side of qvdtool; each returns the process exit code.

#include <string>

int qvxDump(const std::string &path);
// A QVX of `fields` fields whose values take no bytes and `records` records of
// one byte (the record start), for the cost of wide headers.
int qvxGenWide(const std::string &path, long long fields, long long records);
