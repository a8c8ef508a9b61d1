#pragma once

#include "filesystem/protocols/OverrideFile.h"

#include <string>

namespace XFILE
{

// special:// files: every operation, writing included, runs on the real path.
class CSpecialProtocolFile : public COverrideFile
{
public:
  CSpecialProtocolFile();
  ~CSpecialProtocolFile() override;

protected:
  std::string TranslatePath(const CURL& url) override;
};

} // namespace XFILE
