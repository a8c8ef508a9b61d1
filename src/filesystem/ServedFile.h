#pragma once

// What the servers that hand the sources' files to clients (the web
// server, the media server) say of a file whose source fails them.

#include <cstdint>
#include <string>

namespace XFILE
{
class CServedFile
{
public:
  // For a file that did not open or is not there: whether its source did
  // not answer (a stat error other than ENOENT or ENOTDIR), logged as a
  // WARNING of the server; false for a file that is simply missing.
  static bool SourceDidNotAnswer(const char* server, const std::string& file);
  // The WARNING for a transfer cut short of the length its answer gave, at
  // the byte it reached: because a read failed, or because the file ended.
  static void LogCut(const char* server, const std::string& file, uint64_t at, bool readFailed);
};
} // namespace XFILE
