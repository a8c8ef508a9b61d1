#pragma once

#include "application/AddonLookup.h"
#include "application/LangInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace ADDON
{

// Language add-ons as the regional settings and the string tables use them:
// the descriptor's locale, charsets, disc languages and sort tokens, and the
// files of its "resources" folder.
class CLanguageAddons
{
public:
  static std::shared_ptr<const CLangInfo::LanguageAddon>
  FromDescriptor(const CAddonDescriptor& descriptor);
  // Null when the id names no installed language add-on.
  static std::shared_ptr<const CLangInfo::LanguageAddon> Find(const std::string& id);
  static std::vector<std::shared_ptr<const CLangInfo::LanguageAddon>> Installed();
  // The real path of a file inside the add-on's resources; "" when the path
  // would leave them.
  static std::string GetFullPath(const CAddonDescriptor& descriptor,
                                 const std::string& relativePath);
};

} // namespace ADDON
