#include "addons/kinds/SkinInfo.h"

#include "addons/AddonMgr.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DialogHelper.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/util/Util.h"
#include "gui/GraphicContext.h"
#include "gui/SkinIncludes.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace ADDON
{

namespace
{

struct LegacyResolution
{
  const char* name;
  int width;
  int height;
  float aspect;
};

constexpr LegacyResolution LegacyResolutions[] = {
    {"pal", 720, 576, 4.0f / 3.0f},  {"pal16x9", 720, 576, 16.0f / 9.0f},
    {"ntsc", 720, 480, 4.0f / 3.0f}, {"ntsc16x9", 720, 480, 16.0f / 9.0f},
    {"720p", 1280, 720, 0.0f},       {"1080i", 1920, 1080, 0.0f},
};

bool LegacyRecord(std::string name, CDisplayResolution& out)
{
  TextUtils::ToLower(name);
  for (const LegacyResolution& legacy : LegacyResolutions)
  {
    if (name == legacy.name)
    {
      out = CDisplayResolution(legacy.aspect, legacy.width, legacy.height, legacy.name);
      return true;
    }
  }
  return false;
}

std::string Attribute(const CPluginConfigElement* element, const char* name)
{
  return CAddonMgr::GetInstance().GetExtValue(element, std::string("@") + name);
}

std::string LocalizedString(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

float DisplayRatio(const CDisplayResolution& res)
{
  return static_cast<float>(res.width) * res.pixelRatio / static_cast<float>(res.height);
}

std::mutex g_currentLock;
std::shared_ptr<CSkinInfo> g_current;

} // namespace

CSkinInfo::CSkinInfo(const CPluginExtension* ext)
    : CAddon(ext), m_includes(std::make_shared<CSkinIncludes>())
{
  m_startupWindows = {
      {WindowHome, "513"},   {WindowTvChannels, "19180"}, {WindowRadioChannels, "19183"},
      {WindowPrograms, "0"}, {WindowPictures, "1"},       {WindowMusic, "2"},
      {WindowVideos, "3"},   {WindowFileManager, "7"},    {WindowSettings, "5"},
      {WindowWeather, "8"}};
  m_version = GetDependencyVersion("vrin.gui");
  if (ext == nullptr)
    return;
  const CPluginConfigElement* extension = &ext->configuration;
  std::vector<const CPluginConfigElement*> resolutions;
  CAddonMgr::GetInstance().GetExtElements(extension, "res", resolutions);
  for (const CPluginConfigElement* res : resolutions)
  {
    const int width = std::atoi(Attribute(res, "width").c_str());
    const int height = std::atoi(Attribute(res, "height").c_str());
    if (width <= 0 || height <= 0)
      continue;
    const std::string aspectText = Attribute(res, "aspect");
    float aspect = 0.0f;
    const std::vector<std::string> parts = TextUtils::Split(aspectText, ":");
    if (parts.size() == 2)
    {
      const float denominator = static_cast<float>(std::atof(parts[1].c_str()));
      if (denominator != 0.0f)
        aspect = static_cast<float>(std::atof(parts[0].c_str())) / denominator;
    }
    CDisplayResolution record(aspect, width, height, Attribute(res, "folder"));
    record.id = aspectText;
    m_resolutions.push_back(record);
    if (Attribute(res, "default") == "true")
      m_defaultRes = record;
  }
  if (m_resolutions.empty())
  {
    std::string legacy = Attribute(extension, "defaultwideresolution");
    if (legacy.empty())
      legacy = Attribute(extension, "defaultresolution");
    LegacyRecord(legacy, m_defaultRes);
  }
  const std::string slowdown = Attribute(extension, "effectslowdown");
  if (!slowdown.empty())
    m_effectsSlowDown = static_cast<float>(std::atof(slowdown.c_str()));
  m_debugging = Attribute(extension, "debugging") == "true";
}

CSkinInfo::CSkinInfo(const AddonProps& props, const CDisplayResolution& defaultRes)
    : CAddon(props), m_defaultRes(defaultRes), m_includes(std::make_shared<CSkinIncludes>())
{}

CSkinInfo::CSkinInfo(const CSkinInfo& other)
    : CAddon(other), m_defaultRes(other.m_defaultRes), m_resolutions(other.m_resolutions),
      m_version(other.m_version), m_effectsSlowDown(other.m_effectsSlowDown),
      m_includes(other.m_includes), m_currentAspect(other.m_currentAspect),
      m_startupWindows(other.m_startupWindows), m_debugging(other.m_debugging)
{
  std::lock_guard<std::mutex> lock(other.m_settingsLock);
  m_strings = other.m_strings;
  m_bools = other.m_bools;
}

CSkinInfo::~CSkinInfo() = default;

AddonPtr CSkinInfo::Clone() const
{
  return std::make_shared<CSkinInfo>(*this);
}

bool CSkinInfo::IsInUse() const
{
  return CSettings::Get().GetString(CSettings::SETTING_LOOKANDFEEL_SKIN) == ID();
}

void CSkinInfo::OnPreInstall()
{
  if (IsInUse())
    MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgExecuteBuiltIn, -1, -1,
                                                  nullptr, "UnloadSkin");
}

void CSkinInfo::OnPostInstall(bool update, bool modal)
{
  // The skin in use was unloaded before its files changed: it must come back
  // whatever the install was, or the interface stays without a skin.
  if (!IsInUse() &&
      (update || modal ||
       MIVO::MESSAGING::HELPERS::ShowYesNoDialogText(CVariant(Name()), CVariant(24099)) !=
           MIVO::MESSAGING::HELPERS::DialogResponse::YES))
    return;

  if (CGUIWindow* toast = CGUIWindowManager::GetInstance().GetWindow(WindowDialogInfo))
    toast->Close(true, 0, true, true);
  if (CSettings::Get().GetString(CSettings::SETTING_LOOKANDFEEL_SKIN) == ID())
    MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgExecuteBuiltIn, -1, -1,
                                                  nullptr, "ReloadSkin");
  else
    CSettings::Get().SetString(CSettings::SETTING_LOOKANDFEEL_SKIN, ID());
}

const CDisplayResolution& CSkinInfo::Closest(const std::vector<CDisplayResolution>& candidates,
                                             const CDisplayResolution& target)
{
  const CDisplayResolution* best = &candidates.front();
  const float targetRatio = DisplayRatio(target);
  for (const CDisplayResolution& candidate : candidates)
  {
    const float ratioDiff = std::fabs(DisplayRatio(candidate) - targetRatio);
    const float bestRatioDiff = std::fabs(DisplayRatio(*best) - targetRatio);
    if (ratioDiff != bestRatioDiff)
    {
      if (ratioDiff < bestRatioDiff)
        best = &candidate;
      continue;
    }
    const int heightDiff = std::abs(candidate.height - target.height);
    const int bestHeightDiff = std::abs(best->height - target.height);
    if (heightDiff != bestHeightDiff)
    {
      if (heightDiff < bestHeightDiff)
        best = &candidate;
      continue;
    }
    if (std::abs(candidate.width - target.width) < std::abs(best->width - target.width))
      best = &candidate;
  }
  return *best;
}

void CSkinInfo::Start()
{
  // A skin no one has set anything in yet has no file: nothing failed.
  if (!LoadUserSettings() && !UserSettingsPath().empty() &&
      XFILE::CFile::Exists(UserSettingsPath(), false))
    CLog::Log(LOGWARNING, "CSkinInfo: failed to load skin settings");
  if (m_resolutions.empty())
  {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(CSpecialPaths::TranslatePath(Path()), error))
    {
      CDisplayResolution record;
      if (entry.is_directory(error) && LegacyRecord(entry.path().filename().string(), record))
        m_resolutions.push_back(record);
    }
    return;
  }
  m_currentAspect = Closest(m_resolutions, CGraphicContext::GetInstance().GetResInfo()).id;
}

std::string CSkinInfo::GetSkinPath(const std::string& file, CDisplayResolution* res,
                                   const std::string& baseDir) const
{
  if (m_resolutions.empty())
    return "";
  const std::string folder = baseDir.empty() ? Path() : baseDir;
  const CDisplayResolution& chosen = Closest(m_resolutions,
                                             CGraphicContext::GetInstance().GetResInfo());
  if (res != nullptr)
    *res = chosen;
  const std::string chosenFolder = PathUtils::AddFileToFolder(folder, chosen.mode);
  const std::string path = FindIgnoringCase(chosenFolder, file);
  if (!path.empty())
    return path;
  if (res != nullptr)
    *res = m_defaultRes;
  const std::string fallback = PathUtils::AddFileToFolder(folder, m_defaultRes.mode);
  const std::string found = fallback != chosenFolder ? FindIgnoringCase(fallback, file) : "";
  return found.empty() ? PathUtils::AddFileToFolder(fallback, file) : found;
}

// Skins name their files in any case, as on the file systems they were
// written for: the file of that name ignoring case when the exact one is not
// there. "" when neither exists. A folder is listed once, at its first miss:
// a skin's files do not change while it is loaded.
std::string CSkinInfo::FindIgnoringCase(const std::string& folder, const std::string& file) const
{
  const std::string exact = PathUtils::AddFileToFolder(folder, file);
  if (XFILE::CFile::Exists(exact))
    return exact;
  std::string key = file;
  TextUtils::ToLower(key);
  std::lock_guard<std::mutex> lock(m_foldersLock);
  auto listed = m_folderNames.find(folder);
  if (listed == m_folderNames.end())
  {
    std::map<std::string, std::string> names;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(CSpecialPaths::TranslatePath(folder), error))
    {
      std::string name = entry.path().filename().string();
      std::string lower = name;
      TextUtils::ToLower(lower);
      names.emplace(std::move(lower), std::move(name));
    }
    listed = m_folderNames.emplace(folder, std::move(names)).first;
  }
  const auto found = listed->second.find(key);
  return found != listed->second.end() ? PathUtils::AddFileToFolder(folder, found->second) : "";
}

bool CSkinInfo::HasSkinFile(const std::string& file) const
{
  const std::string path = GetSkinPath(file);
  return !path.empty() && XFILE::CFile::Exists(path);
}

void CSkinInfo::GetSkinPaths(std::vector<std::string>& paths) const
{
  CDisplayResolution res;
  GetSkinPath("Home.xml", &res);
  if (!res.mode.empty())
    paths.push_back(PathUtils::AddFileToFolder(Path(), res.mode));
  if (res.mode != m_defaultRes.mode)
    paths.push_back(PathUtils::AddFileToFolder(Path(), m_defaultRes.mode));
}

void CSkinInfo::LoadIncludes()
{
  const std::string path = CSpecialPaths::TranslatePathNative(GetSkinPath("includes.xml"));
  CLog::Log(LOGINFO, "Loading skin includes from %s", path.c_str());
  m_includes->Clear();
  m_includes->LoadFile(path);
}

int CSkinInfo::GetStartWindow() const
{
  const int setting = CSettings::Get().GetInt(CSettings::SETTING_LOOKANDFEEL_STARTUPWINDOW);
  for (const auto& [id, name] : m_startupWindows)
    if (id == setting)
      return id;
  // Only skins made at run time have none, and no one starts with those.
  return m_startupWindows.empty() ? WindowHome : m_startupWindows.front().first;
}

int CSkinInfo::GetFirstWindow() const
{
  if (HasSkinFile("Startup.xml"))
    return 12999;
  return GetStartWindow();
}

// ---- skin settings ----

int CSkinInfo::TranslateString(const std::string& setting)
{
  std::lock_guard<std::mutex> lock(m_settingsLock);
  for (const auto& [number, record] : m_strings)
  {
    if (TextUtils::EqualsNoCase(record->GetName(), setting))
      return number;
  }
  const int number = static_cast<int>(m_strings.size() + m_bools.size());
  auto record = std::make_shared<CSkinSettingStringRecord>();
  record->SetName(setting);
  m_strings[number] = std::move(record);
  return number;
}

int CSkinInfo::TranslateBool(const std::string& setting)
{
  std::lock_guard<std::mutex> lock(m_settingsLock);
  for (const auto& [number, record] : m_bools)
  {
    if (TextUtils::EqualsNoCase(record->GetName(), setting))
      return number;
  }
  const int number = static_cast<int>(m_strings.size() + m_bools.size());
  auto record = std::make_shared<CSkinSettingBoolRecord>();
  record->SetName(setting);
  m_bools[number] = std::move(record);
  return number;
}

std::string CSkinInfo::GetString(int setting) const
{
  std::lock_guard<std::mutex> lock(m_settingsLock);
  const auto found = m_strings.find(setting);
  return found != m_strings.end() ? found->second->value : std::string();
}

bool CSkinInfo::GetBool(int setting) const
{
  std::lock_guard<std::mutex> lock(m_settingsLock);
  const auto found = m_bools.find(setting);
  return found != m_bools.end() && found->second->value;
}

void CSkinInfo::SetString(int setting, const std::string& label)
{
  std::lock_guard<std::mutex> lock(m_settingsLock);
  const auto found = m_strings.find(setting);
  if (found == m_strings.end())
  {
    // Logged at the highest level, as the skin asked for what it never made,
    // but the program goes on.
    CLog::Log(LOGFATAL, "%s: unknown setting (%d) requested", "ADDON::CSkinInfo::SetString",
              setting);
    return;
  }
  found->second->value = label;
}

void CSkinInfo::SetBool(int setting, bool set)
{
  std::lock_guard<std::mutex> lock(m_settingsLock);
  const auto found = m_bools.find(setting);
  if (found == m_bools.end())
  {
    CLog::Log(LOGFATAL, "%s: unknown setting (%d) requested", "ADDON::CSkinInfo::SetBool", setting);
    return;
  }
  found->second->value = set;
}

void CSkinInfo::Reset(const std::string& setting)
{
  std::lock_guard<std::mutex> lock(m_settingsLock);
  for (const auto& [number, record] : m_strings)
  {
    if (TextUtils::EqualsNoCase(record->GetName(), setting))
      record->value.clear();
  }
  for (const auto& [number, record] : m_bools)
  {
    if (TextUtils::EqualsNoCase(record->GetName(), setting))
      record->value = false;
  }
}

void CSkinInfo::Reset()
{
  std::lock_guard<std::mutex> lock(m_settingsLock);
  for (const auto& [number, record] : m_bools)
    record->value = false;
  for (const auto& [number, record] : m_strings)
    record->value.clear();
}

bool CSkinInfo::SettingsLoaded() const
{
  std::lock_guard<std::mutex> lock(m_settingsLock);
  return !m_strings.empty() || !m_bools.empty();
}

bool CSkinInfo::SettingsFromXML(const CVRINTinyXML& doc, bool /*loadDefaults*/)
{
  const TiXmlElement* root = doc.RootElement();
  if (root == nullptr || root->ValueStr() != "settings")
  {
    CLog::Log(LOGWARNING, "CSkinInfo: no <settings> tag found");
    return false;
  }
  std::lock_guard<std::mutex> lock(m_settingsLock);
  m_strings.clear();
  m_bools.clear();
  // Numbered in document order; callers only ask by name.
  int number = 0;
  for (const TiXmlElement* element = root->FirstChildElement("setting"); element != nullptr;
       element = element->NextSiblingElement("setting"))
  {
    const char* type = element->Attribute("type");
    const std::string kind = type != nullptr ? type : "";
    if (kind == "string")
    {
      auto record = std::make_shared<CSkinSettingStringRecord>();
      if (record->Deserialize(element))
        m_strings[number++] = std::move(record);
    }
    else if (kind == "bool")
    {
      auto record = std::make_shared<CSkinSettingBoolRecord>();
      if (record->Deserialize(element))
        m_bools[number++] = std::move(record);
    }
  }
  return true;
}

void CSkinInfo::SettingsToXML(CVRINTinyXML& doc) const
{
  doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
  TiXmlNode* settings = doc.InsertEndChild(TiXmlElement("settings"));
  if (settings == nullptr || settings->ToElement() == nullptr)
  {
    CLog::Log(LOGWARNING, "CSkinInfo: could not create <settings> tag");
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_settingsLock);
    for (const auto& [number, record] : m_bools)
    {
      if (!record->Serialize(settings->ToElement()))
        CLog::Log(LOGWARNING, "CSkinInfo: failed to save bool setting \"%s\"",
                  record->GetName().c_str());
    }
    for (const auto& [number, record] : m_strings)
    {
      if (!record->Serialize(settings->ToElement()))
        CLog::Log(LOGWARNING, "CSkinInfo: failed to save string setting \"%s\"",
                  record->GetName().c_str());
    }
  }
  // Replaced whole, so a crash never leaves half of the file.
  if (!UserSettingsPath().empty() &&
      !XFILE::CAtomicFileWriter::WriteXmlFile(UserSettingsPath(), doc))
    CLog::Log(LOGERROR, "CSkinInfo: could not write %s", UserSettingsPath().c_str());
}

namespace
{

// The skin settings' view of one skin object.
class CSkinStore : public ISkinSettingsStore
{
public:
  explicit CSkinStore(std::shared_ptr<CSkinInfo> skin) : m_skin(std::move(skin)) {}

  std::string ID() const override { return m_skin->ID(); }
  int TranslateString(const std::string& name) override { return m_skin->TranslateString(name); }
  int TranslateBool(const std::string& name) override { return m_skin->TranslateBool(name); }
  std::string GetString(int setting) const override { return m_skin->GetString(setting); }
  bool GetBool(int setting) const override { return m_skin->GetBool(setting); }
  void SetString(int setting, const std::string& value) override
  {
    m_skin->SetString(setting, value);
  }
  void SetBool(int setting, bool value) override { m_skin->SetBool(setting, value); }
  void SaveSettings() override { m_skin->SaveSettings(); }

private:
  std::shared_ptr<CSkinInfo> m_skin;
};

} // namespace

SkinSettingsStorePtr CSkinInfo::SettingsStore(const std::shared_ptr<CSkinInfo>& skin)
{
  return skin != nullptr ? std::make_shared<CSkinStore>(skin) : nullptr;
}

void SettingOptionsSkinColorsFiller(const CSetting* setting, StringSettingOptions& list,
                                    std::string& current, void*)
{
  const auto skin = CurrentSkin();
  if (!skin || setting == nullptr)
    return;
  std::string value = static_cast<const CSettingString*>(setting)->GetValue();
  if (PathUtils::HasExtension(value, ".xml"))
    PathUtils::RemoveExtension(value);
  current = "SKINDEFAULT";
  list.emplace_back(LocalizedString(15109), "SKINDEFAULT");

  CFileItemList items;
  XFILE::CDirectory::GetDirectory(
      CSpecialPaths::TranslatePath(PathUtils::AddFileToFolder(skin->Path(), "colors")), items,
      ".xml", 0);
  std::vector<std::string> names;
  for (const CFileItemPtr& item : items.GetList())
  {
    if (item->m_bIsFolder || TextUtils::EqualsNoCase(item->GetLabel(), "defaults.xml"))
      continue;
    const std::string& label = item->GetLabel();
    if (label.size() > 4)
      names.push_back(label.substr(0, label.size() - 4));
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return TextUtils::CompareNoCase(a.c_str(), b.c_str()) < 0;
  });
  for (const std::string& name : names)
  {
    list.emplace_back(name, name);
    if (TextUtils::EqualsNoCase(name, value))
      current = value;
  }
}

void SettingOptionsSkinFontsFiller(const CSetting* setting, StringSettingOptions& list,
                                   std::string& current, void*)
{
  const auto skin = CurrentSkin();
  if (!skin || setting == nullptr)
    return;
  const std::string value = static_cast<const CSettingString*>(setting)->GetValue();
  const std::string path = skin->GetSkinPath("Font.xml");
  CVRINTinyXML document;
  if (!document.LoadFile(path))
  {
    CLog::Log(LOGERROR, "FillInSkinFonts: Couldn't load %s", path.c_str());
    return;
  }
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || root->ValueStr() != "fonts")
  {
    CLog::Log(LOGERROR, "FillInSkinFonts: file %s doesn't start with <fonts>", path.c_str());
    return;
  }
  bool matched = false;
  for (const TiXmlElement* set = root->FirstChildElement("fontset"); set != nullptr;
       set = set->NextSiblingElement("fontset"))
  {
    const char* id = set->Attribute("id");
    if (id == nullptr)
      continue;
    const char* idloc = set->Attribute("idloc");
    list.emplace_back(idloc != nullptr ? LocalizedString(std::atoi(idloc)) : std::string(id), id);
    matched = matched || TextUtils::EqualsNoCase(id, value);
  }
  if (list.empty())
  {
    list.emplace_back(LocalizedString(13278), "");
    current.clear();
  }
  else if (!matched)
    current = list.front().second;
}

void SettingOptionsSkinThemesFiller(const CSetting* setting, StringSettingOptions& list,
                                    std::string& current, void*)
{
  if (!CurrentSkin() || setting == nullptr)
    return;
  std::string value = static_cast<const CSettingString*>(setting)->GetValue();
  PathUtils::RemoveExtension(value);
  current = "SKINDEFAULT";
  list.emplace_back(LocalizedString(15109), "SKINDEFAULT");
  std::vector<std::string> themes;
  CUtil::ListSkinThemes(themes);
  for (const std::string& theme : themes)
  {
    list.emplace_back(theme, theme);
    if (TextUtils::EqualsNoCase(theme, value))
      current = value;
  }
}

void SettingOptionsStartupWindowsFiller(const CSetting* setting, IntegerSettingOptions& list,
                                        int& current, void*)
{
  const auto skin = CurrentSkin();
  if (!skin || setting == nullptr)
    return;
  const int value = static_cast<const CSettingInt*>(setting)->GetValue();
  current = -1;
  for (const auto& [id, name] : skin->GetStartupWindows())
  {
    const std::string label = TextUtils::IsNaturalNumber(name)
                                  ? LocalizedString(std::atoi(name.c_str()))
                                  : name;
    list.emplace_back(label, id);
    if (id == value)
      current = value;
  }
  if (current < 0 && !list.empty())
    current = list.front().second;
}

std::shared_ptr<CSkinInfo> CurrentSkin()
{
  std::lock_guard<std::mutex> lock(g_currentLock);
  return g_current;
}

void SetCurrentSkin(std::shared_ptr<CSkinInfo> skin)
{
  std::lock_guard<std::mutex> lock(g_currentLock);
  g_current = std::move(skin);
}

} // namespace ADDON
