#pragma once

#include "addons/Addon.h"

#include <string>

namespace ADDON
{

// An add-on that carries files and no code. Each kind decides which of its
// files resource:// may hand out; all of them lie under "resources".
class CResource : public CAddon
{
public:
  using CAddon::CAddon;

  AddonPtr Clone() const override = 0;

  // Whether the file or folder (relative to the add-on, "" for its top) may
  // be read.
  virtual bool IsAllowed(const std::string& file) const = 0;
  // The real location of an allowed path; "" for one that would leave the
  // add-on.
  virtual std::string GetFullPath(const std::string& filePath) const;

  std::string GetResourcePath() const;

protected:
  // Paths come from resource:// URLs, so from skins and scripts: no parent
  // step, no absolute path and no backslash, whatever the kind allows.
  static bool StaysInside(const std::string& file);
};

} // namespace ADDON
