#pragma once

#include "filesystem/IDirectory.h"

#include <string>

namespace XFILE
{

// Base of alias protocols' folders: creating, testing and removing run on the
// real path that TranslatePath gives, through the directory front object.
// Each subclass lists by itself.
class COverrideDirectory : public IDirectory
{
public:
  COverrideDirectory();
  ~COverrideDirectory() override;

  bool Create(const CURL& url) override;
  // Answers from the directory cache when the real folder is cached.
  bool Exists(const CURL& url) override;
  bool Remove(const CURL& url) override;

protected:
  // The real path of an alias URL; empty when it cannot be translated.
  virtual std::string TranslatePath(const CURL& url) = 0;
};

} // namespace XFILE
