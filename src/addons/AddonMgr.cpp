#include "addons/AddonMgr.h"

#include "addons/AddonsServices.h"
#include "addons/DescriptorIndexer.h"
#include "core/LocaleName.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/util/Util.h"
#include "paths/PathUtils.h"

#include <map>

namespace ADDON
{

namespace
{

const char* const AddonFolders[] = {"special://home/addons", "special://vrin/addons",
                                    "special://vrinbin/addons"};

// The roots a descriptor's "userdir" may create folders in.
const char* const UserDirRoots[] = {"special://profile/addon_data/", "special://home/"};

bool IsMetadataPoint(const std::string& point)
{
  return point == "vrin.addon.metadata" || point == "mivo.addon.metadata";
}

bool IsBinaryType(TYPE type)
{
  return type == ADDON_VISUALIZATION || type == ADDON_PVRCLIENT || type == ADDON_ADSP ||
         type == ADDON_SCREENSAVER || type == ADDON_AUDIOENCODER || type == ADDON_AUDIODECODER;
}

// The types the factory never makes an object for.
bool IsContentType(TYPE type)
{
  return type == ADDON_VIDEO || type == ADDON_AUDIO || type == ADDON_IMAGE ||
         type == ADDON_EXECUTABLE;
}

void FatalError(const std::string& message)
{
  CLog::Log(LOGERROR, "ADDONS: CPluffFatalError(%s)", message.c_str());
}

void FrameworkLog(int severity, const std::string& message, const std::string& pluginId)
{
  const int level = severity >= PluginLogError ? LOGINFO : LOGDEBUG;
  if (!pluginId.empty())
    CLog::Log(level, "ADDON: cpluff: '%s' reports '%s'", pluginId.c_str(), message.c_str());
  else
    CLog::Log(level, "ADDON: cpluff: '%s'", message.c_str());
}

std::string DescriptorText(const TiXmlElement& element)
{
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  element.Accept(&printer);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + printer.Str();
}

} // namespace

CAddonMgr& CAddonMgr::GetInstance()
{
  static CAddonMgr manager(std::make_unique<CDescriptorIndexer>());
  return manager;
}

CAddonMgr::CAddonMgr(std::unique_ptr<IPluginFramework> framework)
    : m_framework(std::move(framework))
{}

CAddonMgr::~CAddonMgr()
{
  DeInit();
}

bool CAddonMgr::Init()
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  if (m_initialized)
    return true;
  if (!m_framework)
    return false;
  m_framework->SetFatalErrorHandler(&FatalError);
  const int status = m_framework->Init();
  if (status != PluginOk)
  {
    CLog::Log(LOGERROR, "ADDONS: Fatal Error, cp_init() returned status: %i", status);
    return false;
  }
  int contextStatus = PluginOk;
  m_cpContext = m_framework->CreateContext(contextStatus);
  if (!m_cpContext)
  {
    // No context to hold the add-ons; queries keep answering empty.
    CLog::Log(LOGERROR, "ADDONS: Fatal Error, could not create a context (status %i)",
              contextStatus);
    return false;
  }
  for (const char* folder : AddonFolders)
  {
    // A root without a value (no home folder) holds no add-on.
    const std::string real = CSpecialPaths::TranslatePath(folder);
    if (real.empty())
      continue;
    const int registered = m_cpContext->RegisterPluginCollection(real);
    if (registered != PluginOk)
    {
      CLog::Log(LOGERROR, "ADDONS: Fatal Error, cp_register_pcollection() returned status: %i",
                registered);
      m_cpContext.reset();
      return false;
    }
  }
  const int logged = m_cpContext->RegisterLogger(
      &FrameworkLog, CLog::GetLogLevel() < LOG_LEVEL_DEBUG ? PluginLogError : PluginLogInfo);
  if (logged != PluginOk)
  {
    CLog::Log(LOGERROR, "ADDONS: Fatal Error, cp_register_logger() returned status: %i", logged);
    m_cpContext.reset();
    return false;
  }
  m_cpContext->ScanPlugins(1);
  m_initialized = true;
  return true;
}

void CAddonMgr::DeInit()
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  m_cpContext.reset();
  if (m_initialized && m_framework)
    m_framework->Destroy();
  m_initialized = false;
}

bool CAddonMgr::IsInitialized() const
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  return m_initialized;
}

void CAddonMgr::RegisterAddonCreator(TYPE type, ExtensionCreator fromExtension,
                                     PropsCreator fromProps)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  m_creators[type] = {std::move(fromExtension), std::move(fromProps)};
}

std::vector<PluginInfoPtr> CAddonMgr::GetIndexedPlugins()
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  int status = PluginOk;
  return m_cpContext ? m_cpContext->GetPluginsInfo(status) : std::vector<PluginInfoPtr>();
}

// ---- descriptor access ----

const CPluginExtension* CAddonMgr::GetExtension(const CPluginInfo* plugin,
                                                const std::string& extPoint)
{
  if (plugin == nullptr)
    return nullptr;
  for (const CPluginExtension& extension : plugin->extensions)
  {
    if (extension.extPointId == extPoint)
      return &extension;
  }
  return nullptr;
}

std::string CAddonMgr::GetExtValue(const CPluginConfigElement* base, const std::string& path) const
{
  if (base == nullptr || !m_framework)
    return "";
  return m_framework->LookupCfgValue(base, path).value_or("");
}

bool CAddonMgr::GetExtValues(const CPluginConfigElement* base, const std::string& path,
                             std::vector<std::string>& result) const
{
  result.clear();
  const std::string value = GetExtValue(base, path);
  if (value.empty())
    return false;
  for (const std::string& word : TextUtils::Split(value, " "))
  {
    if (!word.empty())
      result.push_back(word);
  }
  return true;
}

bool CAddonMgr::GetExtElements(const CPluginConfigElement* base, const std::string& path,
                               std::vector<const CPluginConfigElement*>& result) const
{
  if (base == nullptr || path.empty())
    return false;
  for (const CPluginConfigElement& child : base->children)
  {
    if (child.name == path)
      result.push_back(&child);
  }
  return !result.empty();
}

std::string CAddonMgr::GetTranslatedString(const CPluginConfigElement* base,
                                           const std::string& tag) const
{
  if (base == nullptr)
    return "";
  const CLocaleName locale(GetServices<AddonsServices>()->getCurrentLocale());
  std::map<std::string, std::string> translated;
  for (const CPluginConfigElement& child : base->children)
  {
    if (child.name != tag)
      continue;
    const std::optional<std::string> lang = m_framework
                                                ? m_framework->LookupCfgValue(&child, "@lang")
                                                : std::nullopt;
    const std::string text = child.value.value_or("");
    if (lang && locale.EqualsText(*lang))
      translated.emplace(*lang, text);
    else if (!lang || *lang == "en" || *lang == "en_GB")
      translated.emplace("en_GB", text);
    else if (*lang == "no")
      translated.emplace("nb_NO", text);
  }
  std::set<std::string> keys;
  for (const auto& entry : translated)
    keys.insert(entry.first);
  std::string key = locale.PickBestMatch(keys);
  if (key.empty())
    key = "en_GB";
  const auto found = translated.find(key);
  return found != translated.end() ? found->second : "";
}

std::string CAddonMgr::GetPlatformLibraryName(const CPluginConfigElement* base) const
{
  // Linux builds name their libraries here; the other platforms' cannot load.
  return GetExtValue(base, "@library_linux");
}

bool CAddonMgr::PlatformSupportsAddon(const CPluginInfo* plugin) const
{
  if (plugin == nullptr || plugin->extensions.empty())
    return false;
  const CPluginExtension* metadata = GetExtension(plugin, "vrin.addon.metadata");
  if (metadata == nullptr)
    metadata = GetExtension(plugin, "mivo.addon.metadata");
  if (metadata == nullptr)
    return false;
  std::vector<std::string> platforms;
  if (!GetExtValues(&metadata->configuration, "platform", platforms))
    return true;
  for (const std::string& platform : platforms)
  {
    if (platform == "all" || platform == "linux")
      return true;
  }
  return false;
}

// ---- factory and descriptor loading ----

AddonPtr CAddonMgr::Factory(const CPluginExtension* ext)
{
  if (ext == nullptr || ext->plugin == nullptr)
    return nullptr;
  const CPluginInfo* plugin = ext->plugin;
  if (!PlatformSupportsAddon(plugin))
    return nullptr;
  if (const CPluginConfigElement* settings =
          m_framework ? m_framework->LookupCfgElement(&ext->configuration, "settings") : nullptr)
    CheckUserDirs(settings);

  const TYPE type = TranslateType(ext->extPointId);
  if (type == ADDON_UNKNOWN || IsContentType(type))
    return nullptr;

  if (IsBinaryType(type))
  {
    if (type == ADDON_SCREENSAVER &&
        TextUtils::StartsWithNoCase(plugin->identifier, "screensaver.vrin.builtin."))
      return std::make_shared<CAddon>(ext);
    const bool scriptScreensaver = type == ADDON_SCREENSAVER &&
                                   TextUtils::EndsWithNoCase(
                                       GetExtValue(&ext->configuration, "@library"), ".py");
    const bool builtinEncoder = type == ADDON_AUDIOENCODER &&
                                TextUtils::StartsWith(plugin->identifier,
                                                      "audioencoder.vrin.builtin.");
    if (!scriptScreensaver && !builtinEncoder &&
        GetPlatformLibraryName(&plugin->extensions.front().configuration).empty())
      return nullptr;
  }

  ExtensionCreator creator;
  {
    std::lock_guard<std::recursive_mutex> lock(m_critSection);
    const auto found = m_creators.find(type);
    if (found != m_creators.end())
      creator = found->second.first;
  }
  AddonPtr addon;
  if (creator)
    addon = creator(ext);
  else if (type == ADDON_VISUALIZATION_LIBRARY)
    addon = std::make_shared<CAddonLibrary>(ext);
  else
    addon = std::make_shared<CAddon>(ext);

  if (addon && type == ADDON_SCRIPT_WEATHER &&
      addon->GetDependencyVersion("vrin.python") < AddonVersion("2.0"))
  {
    CLog::Log(LOGINFO, "%s: Weather add-ons for api < 2.0 unsupported (%s)",
              "ADDON::CAddonMgr::Factory", addon->ID().c_str());
    return nullptr;
  }
  return addon;
}

AddonPtr CAddonMgr::AddonFromProps(const AddonProps& props)
{
  if (props.type == ADDON_UNKNOWN || IsContentType(props.type) || props.type < ADDON_UNKNOWN ||
      props.type > ADDON_SCRIPT_MODULE)
    return nullptr;
  PropsCreator creator;
  {
    std::lock_guard<std::recursive_mutex> lock(m_critSection);
    const auto found = m_creators.find(props.type);
    if (found != m_creators.end())
      creator = found->second.second;
  }
  if (creator)
    return creator(props);
  if (props.type == ADDON_VISUALIZATION_LIBRARY)
    return std::make_shared<CAddonLibrary>(props);
  return std::make_shared<CAddon>(props);
}

bool CAddonMgr::CheckUserDirs(const CPluginConfigElement* settings)
{
  if (settings == nullptr || !m_framework)
    return false;
  const CPluginConfigElement* userdirs = m_framework->LookupCfgElement(settings, "userdirs");
  if (userdirs == nullptr)
    return false;
  std::vector<const CPluginConfigElement*> elements;
  if (!GetExtElements(userdirs, "userdir", elements))
    return false;
  for (const CPluginConfigElement* element : elements)
  {
    const std::string path = GetExtValue(element, "@path");
    // The path comes from the descriptor: only the add-on data and the
    // user's own folders may be written to.
    bool allowed = false;
    for (const char* root : UserDirRoots)
      allowed = allowed || PathUtils::IsInsideFolder(path, root);
    if (!allowed)
    {
      CLog::Log(LOGERROR,
                "CAddonMgr::CheckUserDirs: Refused directory %s outside the user folders.",
                path.c_str());
      return false;
    }
    if (XFILE::CDirectory::Exists(path, true))
      continue;
    const std::string real = CSpecialPaths::TranslatePath(path);
    if (real.empty() || !CUtil::CreateDirectoryExA(real))
    {
      CLog::Log(LOGERROR, "CAddonMgr::CheckUserDirs: Unable to create directory %s.", path.c_str());
      return false;
    }
  }
  return true;
}

AddonPtr CAddonMgr::GetAddonFromDescriptor(const CPluginInfo* plugin, const std::string& extPoint)
{
  if (plugin == nullptr)
    return nullptr;
  if (plugin->extensions.empty() && extPoint.empty())
    return std::make_shared<CAddon>(plugin);
  for (const CPluginExtension& extension : plugin->extensions)
  {
    if (IsMetadataPoint(extension.extPointId))
      continue;
    if (extPoint.empty() || extension.extPointId == extPoint)
      return Factory(&extension);
  }
  return nullptr;
}

bool CAddonMgr::LoadAddonDescription(const std::string& path, AddonPtr& addon)
{
  const std::string real = CSpecialPaths::TranslatePath(path);
  PluginInfoPtr plugin;
  {
    std::lock_guard<std::recursive_mutex> lock(m_critSection);
    if (!m_cpContext)
      return false;
    int status = PluginOk;
    plugin = m_cpContext->LoadPluginDescriptor(real, status);
  }
  if (!plugin)
    return false;
  addon = GetAddonFromDescriptor(plugin.get(), "");
  return addon != nullptr;
}

std::unique_ptr<IPluginContext> CAddonMgr::ScratchContext()
{
  if (!m_framework)
    return nullptr;
  int status = PluginOk;
  std::unique_ptr<IPluginContext> context = m_framework->CreateContext(status);
  if (context)
    context->RegisterLogger(&FrameworkLog, PluginLogError);
  return context;
}

AddonPtr CAddonMgr::FromMemory(IPluginContext& context, const TiXmlElement& element)
{
  int status = PluginOk;
  const PluginInfoPtr plugin = context.LoadPluginDescriptorFromMemory(DescriptorText(element),
                                                                      status);
  return plugin ? GetAddonFromDescriptor(plugin.get(), "") : nullptr;
}

bool CAddonMgr::AddonsFromRepoXML(const TiXmlElement* root, VECADDONS& addons)
{
  const std::unique_ptr<IPluginContext> context = root != nullptr ? ScratchContext() : nullptr;
  if (!context)
    return false;
  // The index was parsed, within the depth limit, into the document the
  // root belongs to: each entry is read from there, not printed and parsed
  // once more, which would cost the whole parse again.
  for (const TiXmlElement* element = root->FirstChildElement("addon"); element != nullptr;
       element = element->NextSiblingElement("addon"))
  {
    int read = PluginOk;
    const PluginInfoPtr plugin = context->LoadPluginDescriptorFromElement(*element, read);
    if (AddonPtr addon = plugin ? GetAddonFromDescriptor(plugin.get(), "") : nullptr)
      addons.push_back(std::move(addon));
  }
  return true;
}

bool CAddonMgr::LoadAddonDescriptionFromMemory(const TiXmlElement* root, AddonPtr& addon)
{
  const std::unique_ptr<IPluginContext> context = root != nullptr ? ScratchContext() : nullptr;
  if (!context)
    return false;
  addon = FromMemory(*context, *root);
  return addon != nullptr;
}

} // namespace ADDON
