#pragma once

#include "addons/kinds/Resource.h"

#include <string>

namespace ADDON
{

// A set of interface sounds: its sounds.xml and WAV files.
class CUISoundsResource : public CResource
{
public:
  explicit CUISoundsResource(const CPluginExtension* ext);
  explicit CUISoundsResource(const AddonProps& props);
  CUISoundsResource(const CUISoundsResource& other) = default;

  AddonPtr Clone() const override;
  // "lookandfeel.soundskin" names it, letter case counting.
  bool IsInUse() const override;
  // The sounds in use are read again from the new files.
  void OnPostInstall(bool update, bool modal) override;

  bool IsAllowed(const std::string& file) const override;
};

} // namespace ADDON
