/*
 * Holds one add-on in memory: its properties, its settings and its translated strings.
 * Construction stores the properties, and the files are read later, when a setting or a string is
 * first asked for. LoadSettings fills one map with the defaults from the add-on's definition and
 * lays the user's values over them; GetSetting, UpdateSetting and SaveSettings then work on that
 * map. Saving writes the map to the profile folder before the add-on manager and the services hear
 * of it.
 */
#include "addons/Addon.h"

#include "addons/AddonLifecycleServices.h"
#include "addons/AddonMgr.h"
#include "addons/AddonsServices.h"
#include "addons/DescriptorIndexer.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "paths/PathUtils.h"
#include "settings/Settings.h"

#include <cstdlib>

namespace ADDON
{

namespace
{

const std::string AddonDataFolder = "special://profile/addon_data/";

} // namespace

CAddon::CAddon(const CPluginExtension* ext)
    : m_addonXmlDoc(std::make_unique<CVRINTinyXML>()), m_props(ext)
{
  // BuildLibName reads the type from m_props, so it can run only once the initializer list is
  // done. Called from a constructor, the virtual call lands in CAddon's own version even when a
  // derived class overrides it.
  m_strLibName = BuildLibName(ext);
  m_props.libname = m_strLibName;
  BuildProfilePath();
  m_hasSettings = true;
}

CAddon::CAddon(const CPluginInfo* plugin)
    : m_addonXmlDoc(std::make_unique<CVRINTinyXML>()), m_props(plugin)
{
  // Without an extension there is nothing to configure or translate.
  m_checkedStrings = true;
}

CAddon::CAddon(const AddonProps& props)
    : m_addonXmlDoc(std::make_unique<CVRINTinyXML>()), m_props(props)
{
  // A library name already in the record wins; without one the type's default is used, as there is
  // no extension to ask.
  m_strLibName = props.libname.empty() ? BuildLibName() : props.libname;
  BuildProfilePath();
  m_hasSettings = true;
}

// The parsed definition is copied whole, so a forced reload of the copy leaves the original's tree
// alone. The string table and its two flags are not copied: the copy looks for its strings itself
// on the first GetString.
CAddon::CAddon(const CAddon& other)
    : IAddon(other), m_addonXmlDoc(std::make_unique<CVRINTinyXML>(*other.m_addonXmlDoc)),
      m_strLibName(other.m_strLibName), m_settingsLoaded(other.m_settingsLoaded),
      m_userSettingsLoaded(other.m_userSettingsLoaded), m_props(other.m_props),
      m_hasSettings(other.m_hasSettings), m_settings(other.m_settings)
{
  BuildProfilePath();
}

CAddon::~CAddon() = default;

AddonPtr CAddon::Clone() const
{
  return std::make_shared<CAddon>(*this);
}

void CAddon::BuildProfilePath()
{
  // Records from the database or from scripts did not pass the indexer.
  if (!CDescriptorIndexer::IsSafeId(m_props.id))
  {
    m_profilePath.clear();
    m_userSettingsPath.clear();
    return;
  }
  m_profilePath = AddonDataFolder + m_props.id + "/";
  m_userSettingsPath = PathUtils::AddFileToFolder(m_profilePath, "settings.xml");
}

// ---- settings ----

bool CAddon::LoadSettings(bool bForce)
{
  if (m_settingsLoaded && !bForce)
    return true;
  if (!m_hasSettings)
    return false;
  const std::string file = PathUtils::AddFileToFolder(m_props.path, "resources/settings.xml");
  if (m_addonXmlDoc->LoadFile(file))
  {
    const TiXmlElement* root = m_addonXmlDoc->RootElement();
    if (root == nullptr || !TextUtils::EqualsNoCase(root->ValueStr(), "settings"))
    {
      CLog::Log(LOGERROR, "Error loading Settings %s: cannot find root element 'settings'",
                file.c_str());
      return false;
    }
    // The defaults must come first, because that pass clears the map. With a default of 5 and a
    // user value of 8 the map ends at 8; a setting the user file does not name stays at 5.
    SettingsFromXML(*m_addonXmlDoc, true);
    LoadUserSettings();
    m_settingsLoaded = true;
    return true;
  }
  // A missing definition is passed over without a log entry; only a file that is there but cannot
  // be loaded is reported.
  if (XFILE::CFile::Exists(file))
    CLog::Log(LOGERROR, "Unable to load: %s, Line %d\n%s", file.c_str(), m_addonXmlDoc->ErrorRow(),
              m_addonXmlDoc->ErrorDesc());
  m_hasSettings = false;
  return false;
}

bool CAddon::LoadUserSettings()
{
  // Reset first, so that a reload after the user file has gone does not go on reporting user
  // settings.
  m_userSettingsLoaded = false;
  if (m_userSettingsPath.empty())
    return false;
  CVRINTinyXML doc;
  if (doc.LoadFile(m_userSettingsPath))
    m_userSettingsLoaded = SettingsFromXML(doc, false);
  return m_userSettingsLoaded;
}

bool CAddon::SettingsFromXML(const CVRINTinyXML& doc, bool loadDefaults)
{
  const TiXmlElement* root = doc.RootElement();
  if (root == nullptr)
    return false;
  if (loadDefaults)
    m_settings.clear();

  const char* const valueName = loadDefaults ? "default" : "value";
  bool foundSetting = false;
  // Settings lie in categories; loose ones count only when there are none.
  ForEachSetting(root, [&](const TiXmlElement& setting) {
    const char* id = setting.Attribute("id");
    const char* value = setting.Attribute(valueName);
    // A setting without an id or without the wanted attribute is passed over and gets no entry in
    // the map. When an id comes twice, the later value wins.
    if (id != nullptr && value != nullptr)
    {
      m_settings[id] = value;
      foundSetting = true;
    }
    return true;
  });
  return foundSetting;
}

void CAddon::SettingsToXML(CVRINTinyXML& doc) const
{
  doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
  TiXmlElement root("settings");
  // The whole map is written, defaults included. Once saved, a value hides later changes to that
  // default in the definition.
  for (const auto& [id, value] : m_settings)
  {
    TiXmlElement setting("setting");
    setting.SetAttribute("id", id);
    setting.SetAttribute("value", value);
    root.InsertEndChild(setting);
  }
  doc.InsertEndChild(root);
  // Values may be passwords: the file is the user's alone, and it is
  // replaced whole so that a crash never leaves half of it.
  if (XFILE::CAtomicFileWriter::WriteXmlFile(m_userSettingsPath, doc, 0600,
                                             XFILE::CAtomicFileWriter::ExistingMode::Replace))
    CLog::Log(LOGDEBUG, "CAddon[%s]: saved %zu settings", m_props.id.c_str(), m_settings.size());
}

bool CAddon::HasSettings()
{
  return LoadSettings(false);
}

bool CAddon::HasUserSettings()
{
  return LoadSettings(false) && m_userSettingsLoaded;
}

bool CAddon::ReloadSettings()
{
  return LoadSettings(true);
}

std::string CAddon::GetSetting(const std::string& key)
{
  if (!LoadSettings(false))
    return "";
  const auto found = m_settings.find(key);
  return found != m_settings.end() ? found->second : "";
}

void CAddon::UpdateSetting(const std::string& key, const std::string& value)
{
  // Load before storing: a first load after the store would clear the map and lose the new value.
  // The result is ignored, so an add-on without a definition can hold values too. Nothing reaches
  // the disk until SaveSettings.
  LoadSettings(false);
  if (!key.empty())
    m_settings[key] = value;
}

void CAddon::SaveSettings()
{
  // This asks whether the map holds anything, not whether a definition was read, so values that
  // came only from UpdateSetting are saved as well.
  if (!SettingsLoaded())
    return;
  if (m_userSettingsPath.empty())
  {
    CLog::Log(LOGWARNING, "CAddon: settings of an add-on whose id is no folder name are not saved");
    return;
  }
  // The add-on data folder first, then the add-on's own; either failing
  // leaves the write to fail and the values in memory.
  if (!XFILE::CDirectory::Exists(AddonDataFolder))
    XFILE::CDirectory::Create(AddonDataFolder);
  if (!XFILE::CDirectory::Exists(m_profilePath))
    XFILE::CDirectory::Create(m_profilePath);

  CVRINTinyXML doc;
  SettingsToXML(doc);
  m_userSettingsLoaded = true;

  CAddonMgr::GetInstance().ReloadSettings(ID());
  GetServices<AddonsServices>()->onSettingsChanged(ID());
  GetServices<AddonLifecycleServices>()->settingsSaved(*this);
}

TiXmlElement* CAddon::GetSettingsXML()
{
  // The tree belongs to m_addonXmlDoc. A forced LoadSettings parses into the same document, so
  // pointers into the old tree must not be kept across it.
  return m_addonXmlDoc->RootElement();
}

void ForEachSetting(const TiXmlElement* root,
                    const std::function<bool(const TiXmlElement& setting)>& visit)
{
  // A null root leaves category null and nothing is visited, which lets SettingLabel pass null for
  // an add-on without settings.
  const TiXmlElement* category = root != nullptr ? root->FirstChildElement("category") : nullptr;
  if (category == nullptr)
    category = root;
  for (; category != nullptr; category = category->NextSiblingElement("category"))
    for (const TiXmlElement* setting = category->FirstChildElement("setting"); setting != nullptr;
         setting = setting->NextSiblingElement("setting"))
      if (!visit(*setting))
        return;
}

std::string SettingLabel(IAddon& addon, const std::string& id)
{
  std::string caption = id;
  // HasSettings comes before GetSettingsXML because it is what loads the definition. The walk
  // stops at the first setting with the wanted id.
  ForEachSetting(
      addon.HasSettings() ? addon.GetSettingsXML() : nullptr, [&](const TiXmlElement& setting) {
        const char* name = setting.Attribute("id");
        if (name == nullptr || id != name)
          return true;
        const char* label = setting.Attribute("label");
        if (label == nullptr || *label == '\0')
          return false;
        // The label "Quality" is shown as it stands, while "32001" is looked up as string 32001.
        // If that string is empty the caption stays the id.
        if (!TextUtils::IsNaturalNumber(label))
          caption = label;
        else if (const std::string text = addon.GetString(static_cast<uint32_t>(std::atoi(label)));
                 !text.empty())
          caption = text;
        return false;
      });
  return caption;
}

// ---- strings ----

bool CAddon::LoadStrings()
{
  const std::string language = CSettings::Get().GetString(CSettings::SETTING_LOCALE_LANGUAGE);
  std::string folder = PathUtils::AddFileToFolder(m_props.path, "resources/language");
  PathUtils::AddSlashAtEnd(folder);
  m_strings = GetServices<LocalizedStringServices>()->loadStringTable(folder, language);
  m_hasStrings = m_strings != nullptr;
  m_checkedStrings = true;
  // True says that the search was made, not that a table was found; m_hasStrings tells that.
  return true;
}

void CAddon::ClearStrings()
{
  // m_checkedStrings is left alone, so once the strings have been looked for, GetString answers ""
  // after this until LoadStrings is called again.
  m_strings.reset();
  m_hasStrings = false;
}

std::string CAddon::GetString(uint32_t id)
{
  if (!m_hasStrings && !m_checkedStrings)
    LoadStrings();
  return m_strings != nullptr ? m_strings->Get(id) : "";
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
  // An unknown dependency and one that asks for 0.0.0 give the same answer.
  return found != m_props.dependencies.end() ? found->second.first : AddonVersion("0.0.0");
}

bool CAddon::MeetsVersion(const AddonVersion& version) const
{
  // The asked version must lie between minversion and the add-on's own version, both included.
  // With minversion 1.5.0 and version 2.0.0, 1.5.0 and 1.8.0 pass, while 1.4.0 and 2.1.0 do not.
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
  // The two ranges rest on the order of the TYPE values, so a type inserted between their ends is
  // taken in as well. The descriptor's @library is asked first, and the platform's library name
  // only fills in when that is empty.
  if (type == ADDON_VISUALIZATION || (type >= ADDON_PVRCLIENT && type <= ADDON_AUDIODECODER) ||
      (type >= ADDON_SCRAPER_LIBRARY && type <= ADDON_SCRIPT_MODULE))
    name = manager.GetExtValue(&ext->configuration, "@library");
  if (name.empty() &&
      (type == ADDON_VISUALIZATION || type == ADDON_PVRCLIENT || type == ADDON_ADSP ||
       type == ADDON_SCREENSAVER || type == ADDON_AUDIOENCODER || type == ADDON_AUDIODECODER))
    name = manager.GetPlatformLibraryName(&ext->configuration);
  return name;
}

// Type() can be used here because the CAddon base, with its properties, is complete before this
// class's own member is set.
CAddonLibrary::CAddonLibrary(const CPluginExtension* ext)
    : CAddon(ext), m_isVisualizationLibrary(Type() == ADDON_VISUALIZATION_LIBRARY)
{}

CAddonLibrary::CAddonLibrary(const AddonProps& props)
    : CAddon(props), m_isVisualizationLibrary(Type() == ADDON_VISUALIZATION_LIBRARY)
{}

AddonPtr CAddonLibrary::Clone() const
{
  // Without this override a clone would be a plain CAddon and lose the flag.
  return std::make_shared<CAddonLibrary>(*this);
}

} // namespace ADDON
