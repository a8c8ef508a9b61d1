#pragma once

#include "addons/kinds/Resource.h"

#include <string>

namespace ADDON
{

// Pictures, plain under "resources" or packed in its Textures.tpk.
class CImageResource : public CResource
{
public:
  explicit CImageResource(const CPluginExtension* ext);
  explicit CImageResource(const AddonProps& props);
  CImageResource(const CImageResource& other);

  AddonPtr Clone() const override;
  // The bundle's reader is closed so that its file can go.
  void OnPreUnInstall() override;

  bool IsAllowed(const std::string& file) const override;
  std::string GetFullPath(const std::string& filePath) const override;

  // What the images are for ("@type"); "" when not given.
  const std::string& GetType() const { return m_type; }

private:
  // The tpk:// URL of the bundle; "" when the add-on has none.
  std::string GetBundleUrl() const;

  std::string m_type;
};

} // namespace ADDON
