#pragma once

#include "filesystem/protocols/OverrideDirectory.h"

#include <string>

namespace XFILE
{

// special:// folders: listed, created, tested and removed at their real
// location, while a listing still shows special paths to its caller.
class CSpecialProtocolDirectory : public COverrideDirectory
{
public:
  CSpecialProtocolDirectory();
  ~CSpecialProtocolDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;

protected:
  std::string TranslatePath(const CURL& url) override;
};

} // namespace XFILE
