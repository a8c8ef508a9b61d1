#include "addons/Addon.h"

#include "addons/AddonMgr.h"
#include "paths/PathUtils.h"

namespace ADDON
{

CAddon::CAddon(const CPluginExtension* ext) : m_props(ext)
{
  m_strLibName = BuildLibName(ext);
  m_props.libname = m_strLibName;
  BuildProfilePath();
  m_userSettingsPath = PathUtils::AddFileToFolder(m_profilePath, "settings.xml");
  m_hasSettings = true;
}

CAddon::CAddon(const CPluginInfo* plugin) : m_props(plugin)
{
  // Without an extension there is nothing to configure or translate.
  m_checkedStrings = true;
}

CAddon::CAddon(const AddonProps& props) : m_props(props)
{
  m_strLibName = props.libname.empty() ? BuildLibName() : props.libname;
  BuildProfilePath();
  m_userSettingsPath = PathUtils::AddFileToFolder(m_profilePath, "settings.xml");
  m_hasSettings = true;
}

CAddon::CAddon(const CAddon& other)
    : IAddon(other), m_strLibName(other.m_strLibName), m_settingsLoaded(other.m_settingsLoaded),
      m_userSettingsLoaded(other.m_userSettingsLoaded), m_props(other.m_props),
      m_hasSettings(other.m_hasSettings)
{
  BuildProfilePath();
  m_userSettingsPath = PathUtils::AddFileToFolder(m_profilePath, "settings.xml");
}

AddonPtr CAddon::Clone() const
{
  return std::make_shared<CAddon>(*this);
}

void CAddon::BuildProfilePath()
{
  m_profilePath = "special://profile/addon_data/" + m_props.id + "/";
}

const std::string CAddon::LibPath() const
{
  return PathUtils::AddFileToFolder(m_props.path, m_strLibName);
}

const std::string CAddon::Icon() const
{
  return AddonFullPath(m_props.icon, m_props.path);
}

AddonVersion CAddon::GetDependencyVersion(const std::string& dependencyID) const
{
  const auto found = m_props.dependencies.find(dependencyID);
  return found != m_props.dependencies.end() ? found->second.first : AddonVersion("0.0.0");
}

bool CAddon::MeetsVersion(const AddonVersion& version) const
{
  return !(version < m_props.minversion) && !(m_props.version < version);
}

std::string CAddon::BuildLibName(const CPluginExtension* ext) const
{
  const TYPE type = m_props.type;
  if (ext == nullptr)
  {
    if (type == ADDON_SKIN)
      return "skin.xml";
    const std::string extension = GetDefaultLibraryExtension(type);
    return extension.empty() ? "" : "default" + extension;
  }
  const CAddonMgr& manager = CAddonMgr::GetInstance();
  std::string name;
  if (type == ADDON_VISUALIZATION || (type >= ADDON_PVRCLIENT && type <= ADDON_AUDIODECODER) ||
      (type >= ADDON_SCRAPER_LIBRARY && type <= ADDON_SCRIPT_MODULE))
    name = manager.GetExtValue(&ext->configuration, "@library");
  if (name.empty() &&
      (type == ADDON_VISUALIZATION || type == ADDON_PVRCLIENT || type == ADDON_ADSP ||
       type == ADDON_SCREENSAVER || type == ADDON_AUDIOENCODER || type == ADDON_AUDIODECODER))
    name = manager.GetPlatformLibraryName(&ext->configuration);
  return name;
}

CAddonLibrary::CAddonLibrary(const CPluginExtension* ext)
    : CAddon(ext), m_isVisualizationLibrary(Type() == ADDON_VISUALIZATION_LIBRARY)
{}

CAddonLibrary::CAddonLibrary(const AddonProps& props)
    : CAddon(props), m_isVisualizationLibrary(Type() == ADDON_VISUALIZATION_LIBRARY)
{}

AddonPtr CAddonLibrary::Clone() const
{
  return std::make_shared<CAddonLibrary>(*this);
}

} // namespace ADDON
