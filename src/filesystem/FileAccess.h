#pragma once

#include "core/FileAccessServices.h"

#include <string>

namespace XFILE
{

// The virtual file system behind the core readers and writers (the file
// access slots): reads through CFile, writes through CAtomicFileWriter (new
// files get 0644).
class CFileAccess
{
public:
  CFileAccess() = delete;

  static FileAccessServices::ReadResult ReadFile(const std::string& path, std::string& bytes,
                                                 std::string& contentCharset,
                                                 size_t maxBytes = FileAccessServices::NoLimit);
  static bool WriteFile(const std::string& path, const std::string& bytes);
};

} // namespace XFILE
