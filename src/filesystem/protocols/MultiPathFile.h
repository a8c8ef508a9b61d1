#pragma once

#include "filesystem/protocols/OverrideFile.h"

namespace XFILE
{

// A file of a multipath:// folder (the multipath URL followed by its name):
// opened, tested and stated in the first member that has it. Read-only.
class CMultiPathFile : public COverrideFile
{
public:
  CMultiPathFile();
  ~CMultiPathFile() override;

  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  int Stat(const CURL& url, struct stat* buffer) override;

protected:
  std::string TranslatePath(const CURL& url) override;
};

} // namespace XFILE
