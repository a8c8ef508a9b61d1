#pragma once

#include "core/IFileAccess.h"

namespace XFILE
{

// The virtual file system behind the core readers and writers: reads through
// CFile, writes through CAtomicFileWriter (new files get 0644).
class CFileAccess : public IFileAccess
{
public:
  ReadResult ReadFile(const std::string& path, std::string& bytes,
                      std::string& contentCharset) override;
  bool WriteFile(const std::string& path, const std::string& bytes) override;

  // Makes this the file access of core (XML documents, PO files).
  static void Register();
};

} // namespace XFILE
