#pragma once

#include "filesystem/protocols/OverrideFile.h"

#include <string>

namespace XFILE
{

// resource://<add-on id>/<path>: a file inside a resource add-on, read at its
// real place once the add-on has allowed it. Read-only.
class CResourceFile : public COverrideFile
{
public:
  CResourceFile();
  ~CResourceFile() override;

  // The real path of a resource URL; false when the add-on is no enabled
  // resource, refuses the path, or the path would leave the add-on's folder.
  // translated is the URL's own text on failure.
  static bool TranslatePath(const CURL& url, std::string& translated);

protected:
  // Empty when the URL cannot be translated.
  std::string TranslatePath(const CURL& url) override;
};

} // namespace XFILE
