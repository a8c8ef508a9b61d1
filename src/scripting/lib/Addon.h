#pragma once

#include "core/Exception.h"
#include "scripting/lib/AddonClass.h"

#include <memory>
#include <string>

namespace ADDON
{
class IAddon;
}

namespace VRINAddon
{
class CLanguageHook;
}

namespace VRINAddon::vrinaddon
{

class AddonException : public VrinCommons::Exception
{
public:
  explicit AddonException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// A script's view of an installed, enabled add-on (its own without an id):
// metadata, strings, settings and the settings dialog. While it lives the
// add-on manager counts its record among those scripts use.
class Addon : public AddonClass
{
public:
  explicit Addon(const char* id = nullptr);
  ~Addon() override;

  std::string getLocalizedString(int id);
  std::string getSetting(const char* id);
  // Into the open settings dialog of this add-on when it shows, else
  // stored and saved at once.
  void setSetting(const char* id, const std::string& value);
  void openSettings();
  std::string getAddonInfo(const char* id);

private:
  std::shared_ptr<ADDON::IAddon> m_addon;
  CLanguageHook* m_hook;
};

} // namespace VRINAddon::vrinaddon
