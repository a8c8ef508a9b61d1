#pragma once

#include "filesystem/protocols/OverrideDirectory.h"

#include <string>

namespace XFILE
{

// resource://<add-on id>/<folder>: a folder inside a resource add-on, listed
// at its real place and handed back under resource:// paths.
class CResourceDirectory : public COverrideDirectory
{
public:
  CResourceDirectory();
  ~CResourceDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;

protected:
  // Empty when the URL cannot be translated.
  std::string TranslatePath(const CURL& url) override;
};

} // namespace XFILE
