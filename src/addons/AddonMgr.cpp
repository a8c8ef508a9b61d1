/*
 * Keeps the index of installed add-ons and turns their descriptors into add-on objects. Init scans
 * the add-on folders through the plugin framework into m_cpContext, then loads the disabled set
 * and the update blacklist from the database; without a context the queries answer empty. A query
 * walks the context's descriptors, filters them by m_disabled and lets Factory choose between a
 * registered creator and a plain class. One recursive mutex guards the context, the sets and the
 * creators, since methods holding it call others that take it again. A change of the enabled state
 * goes to the database, then to memory, and is announced after the lock is released.
 */
#include "addons/AddonMgr.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonLifecycleServices.h"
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
#include "settings/Settings.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace ADDON
{

// The manager's own enable and disable tell the layers above through these.
void NotifyEnabled(CAddonMgr& manager, const std::string& id);
void NotifyDisabled(CAddonMgr& manager, const std::string& id);

namespace
{

// One counter for the whole process, shared by each CAddonMgr object, so a change in one manager
// also makes readers of another ask again.
std::atomic<unsigned> g_changes{0};

// Counted under the manager's lock, before or after the change: a reader
// counts first and asks under the lock, so it never keeps an answer older
// than the count it saw.
void CountChange()
{
  // The release half publishes the count to the acquire load in Changes(), which reads it without
  // the mutex.
  g_changes.fetch_add(1, std::memory_order_acq_rel);
}

// The default scan roots, translated to real paths in InitLocked. A manager made with the
// two-argument constructor scans the caller's folders instead.
const char* const AddonFolders[] = {"special://home/addons", "special://vrin/addons",
                                    "special://vrinbin/addons"};

// The roots a descriptor's "userdir" may create folders in.
const char* const UserDirRoots[] = {"special://profile/addon_data/", "special://home/"};

// A metadata point describes the add-on and is not a kind of its own, so GetAddonFromDescriptor
// passes over it when it looks for the extension to build. Both spellings count.
bool IsMetadataPoint(const std::string& point)
{
  return point == "vrin.addon.metadata" || point == "mivo.addon.metadata";
}

// For these types Factory asks for a library name in the descriptor before it makes an object,
// apart from the script and built-in cases it lets through.
bool IsBinaryType(TYPE type)
{
  return type == ADDON_VISUALIZATION || type == ADDON_PVRCLIENT || type == ADDON_ADSP ||
         type == ADDON_SCREENSAVER || type == ADDON_AUDIOENCODER || type == ADDON_AUDIODECODER;
}

// The types the factory never makes an object for.
bool IsContentType(TYPE type)
{
  // Factory and AddonFromProps both answer null for these, so a plugin whose first usable
  // extension is one of them counts as not installed in IsAddonInstalled.
  return type == ADDON_VIDEO || type == ADDON_AUDIO || type == ADDON_IMAGE ||
         type == ADDON_EXECUTABLE;
}

// Only logs and returns; whatever the framework does after a fatal error happens after this
// handler.
void FatalError(const std::string& message)
{
  CLog::Log(LOGERROR, "ADDONS: CPluffFatalError(%s)", message.c_str());
}

void FrameworkLog(int severity, const std::string& message, const std::string& pluginId)
{
  // The framework's own errors are logged at info level and everything milder at debug level, so a
  // faulty descriptor does not show up as an error of the application.
  const int level = severity >= PluginLogError ? LOGINFO : LOGDEBUG;
  if (!pluginId.empty())
    CLog::Log(level, "ADDON: cpluff: '%s' reports '%s'", pluginId.c_str(), message.c_str());
  else
    CLog::Log(level, "ADDON: cpluff: '%s'", message.c_str());
}

std::string DescriptorText(const TiXmlElement& element)
{
  // Stream printing leaves out indentation and line breaks. The XML declaration is put in front
  // because the framework is handed a complete document, while the element is only one node of a
  // larger one.
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  element.Accept(&printer);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + printer.Str();
}

} // namespace

CAddonMgr& CAddonMgr::GetInstance()
{
  // Made on the first call, which C++ guarantees to happen once even with several threads. Nothing
  // is scanned until Init is called.
  static CAddonMgr manager(std::make_unique<CDescriptorIndexer>());
  return manager;
}

CAddonMgr::CAddonMgr(std::unique_ptr<IPluginFramework> framework)
    : CAddonMgr(std::move(framework),
                std::vector<std::string>(std::begin(AddonFolders), std::end(AddonFolders)))
{}

CAddonMgr::CAddonMgr(std::unique_ptr<IPluginFramework> framework, std::vector<std::string> folders)
    : m_framework(std::move(framework)), m_folders(std::move(folders))
{}

CAddonMgr::~CAddonMgr()
{
  // Releases the context and the framework in DeInit's order while all members still exist;
  // leaving it to member destruction would skip Destroy().
  DeInit();
}

bool CAddonMgr::Init()
{
  bool ok = false;
  {
    // The lock ends with this block, before NotifyObservers, because an observer may ask the
    // manager from another thread and would otherwise wait for it. Observers are notified whatever
    // the result was.
    std::lock_guard<std::recursive_mutex> lock(m_critSection);
    ok = InitLocked();
  }
  // The scan's news reaches observers once the lock is free.
  NotifyObservers(static_cast<ObservableMessage>(AddonsChanged));
  return ok;
}

bool CAddonMgr::InitLocked()
{
  // Counted even when the call returns early just below; a spare count costs a reader one more
  // question, a missing one would leave it with an old answer.
  CountChange();
  if (m_initialized)
    return true;
  if (!m_framework)
  {
    CLog::Log(LOGERROR, "ADDONS: Fatal Error, could not load libcpluff");
    return false;
  }
  // Kept across DeInit, which only closes it, so a second Init opens the same object again.
  if (!m_database)
    m_database = std::make_unique<CAddonDatabase>();
  m_database->Open();
  m_framework->SetFatalErrorHandler(&FatalError);
  const int status = m_framework->Init();
  if (status != PluginOk)
  {
    CLog::Log(LOGERROR, "ADDONS: Fatal Error, cp_init() returned status: %i", status);
    return false;
  }
  int contextStatus = PluginOk;
  // From here on m_cpContext decides whether queries can answer. The failure paths below reset it,
  // so a half-built index is never visible, and m_initialized stays false so that a later Init
  // starts over.
  m_cpContext = m_framework->CreateContext(contextStatus);
  if (!m_cpContext)
  {
    // No context to hold the add-ons; queries keep answering empty.
    CLog::Log(LOGERROR, "ADDONS: Fatal Error, could not create a context (status %i)",
              contextStatus);
    return false;
  }
  for (const std::string& folder : m_folders)
  {
    // A root without a value (no home folder) holds no add-on.
    const std::string real = CSpecialPaths::TranslatePath(folder);
    if (real.empty())
      continue;
    // Only names the folder to the framework; its descriptors are read by the scan in
    // FindAddonsLocked, so each folder has to be registered before that call.
    const int registered = m_cpContext->RegisterPluginCollection(real);
    if (registered != PluginOk)
    {
      CLog::Log(LOGERROR, "ADDONS: Fatal Error, cp_register_pcollection() returned status: %i",
                registered);
      m_cpContext.reset();
      return false;
    }
  }
  // Below the debug log level the framework passes on its errors alone; at debug level or above it
  // reports from info upwards.
  const int logged = m_cpContext->RegisterLogger(
      &FrameworkLog, CLog::GetLogLevel() < LOG_LEVEL_DEBUG ? PluginLogError : PluginLogInfo);
  if (logged != PluginOk)
  {
    CLog::Log(LOGERROR, "ADDONS: Fatal Error, cp_register_logger() returned status: %i", logged);
    m_cpContext.reset();
    return false;
  }
  // Needs the context with its folders registered, and comes before the shipped add-ons are looked
  // up, since GetAddons reads what this scan found.
  FindAddonsLocked();
  m_initialized = true;

  // PVR clients and audio decoders that ship start disabled the first time
  // they are seen; what the user chooses later stays.
  VECADDONS shipped;
  // m_disabled is still empty at this point, so asking for the enabled add-ons returns those of
  // the type whatever the database says. The second call appends to the same list.
  GetAddons(ADDON_PVRCLIENT, shipped, true);
  GetAddons(ADDON_AUDIODECODER, shipped, true);
  const std::string installation = CSpecialPaths::TranslatePath("special://vrin/addons");
  std::vector<std::string> firstSeen;
  for (const AddonPtr& addon : shipped)
  {
    if (!installation.empty() && TextUtils::StartsWith(addon->Path(), installation) &&
        !m_database->IsSystemAddonRegistered(addon->ID()))
      firstSeen.push_back(addon->ID());
  }
  if (!firstSeen.empty())
  {
    // One commit: each write on its own waits for the disk, on the main
    // thread of a first start. The disabled set is read back below, so a
    // commit that fails leaves the manager as the file is.
    // Without a transaction each write commits on its own: nothing to end.
    const bool batched = m_database->BeginTransaction();
    for (const std::string& id : firstSeen)
    {
      // The disabled mark and the system entry belong together: with the entry alone the add-on
      // would start enabled and never be picked up here again.
      m_database->DisableAddon(id, true);
      m_database->AddSystemAddon(id);
    }
    if (batched && !m_database->CommitTransaction())
    {
      CLog::Log(LOGERROR, "ADDONS: the shipped add-ons seen first could not be stored");
      // After the rollback the ids are still not registered as system add-ons, so the next start
      // treats them as first seen and tries again.
      m_database->RollbackTransaction();
    }
  }

  std::vector<std::string> ids;
  // Read after the writes above so that the set includes the marks just stored. Until this line
  // the set says nothing about the user's choices.
  m_database->GetDisabled(ids);
  m_disabled = std::set<std::string>(ids.begin(), ids.end());
  ids.clear();
  m_database->GetBlacklisted(ids);
  m_updateBlacklist.insert(ids.begin(), ids.end());

  // The disabled set is in place now, so only enabled repositories are logged.
  VECADDONS repositories;
  if (GetAddons(ADDON_REPOSITORY, repositories, true))
  {
    for (const AddonPtr& repository : repositories)
      CLog::Log(LOGNOTICE, "ADDONS: Using repository %s", repository->ID().c_str());
  }
  return true;
}

void CAddonMgr::DeInit()
{
  // The context was made by the framework, so it is released first and the framework destroyed
  // after it. m_disabled is cleared as well, which the next InitLocked relies on when it looks for
  // shipped add-ons.
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  CountChange();
  m_cpContext.reset();
  if (m_initialized && m_framework)
    m_framework->Destroy();
  m_initialized = false;
  if (m_database)
    m_database->Close();
  m_disabled.clear();
}

bool CAddonMgr::IsInitialized() const
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  return m_initialized;
}

unsigned CAddonMgr::Changes()
{
  // Takes no lock, so it is cheap enough to call before each use of a cached answer. A reader that
  // stored its answer with count 7 keeps it while this returns 7; a disable raises it to 8 and the
  // reader asks again.
  return g_changes.load(std::memory_order_acquire);
}

void CAddonMgr::FindAddonsLocked()
{
  // The caller holds the lock. Without a context there is nothing to scan and no change is marked.
  // SetChanged only marks the news here; the public callers send it with NotifyObservers once the
  // lock is free.
  if (m_framework && m_cpContext)
  {
    CountChange();
    m_cpContext->ScanPlugins(1);
    SetChanged();
  }
}

void CAddonMgr::FindAddons()
{
  {
    std::lock_guard<std::recursive_mutex> lock(m_critSection);
    FindAddonsLocked();
  }
  NotifyObservers(static_cast<ObservableMessage>(AddonsChanged));
}

void CAddonMgr::UnregisterAddon(const std::string& id)
{
  {
    // Takes the add-on out of the framework's index only. The disabled and blacklist marks stay
    // until OnPostUnInstall drops them.
    std::lock_guard<std::recursive_mutex> lock(m_critSection);
    if (m_framework && m_cpContext)
    {
      CountChange();
      m_cpContext->UninstallPlugin(id);
      SetChanged();
    }
  }
  NotifyObservers(static_cast<ObservableMessage>(AddonsChanged));
}

// ---- queries ----

bool CAddonMgr::GetAddons(TYPE type, VECADDONS& addons, bool enabled)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  if (!m_cpContext)
    return false;
  // The status is not looked at: an empty list already means that there is nothing to return.
  int status = PluginOk;
  for (const PluginExtensionPtr& extension :
       m_cpContext->GetExtensionsInfo(TranslateType(type, false), status))
  {
    const std::string& id = extension->plugin->identifier;
    // Skips an add-on whose state is not the one asked for. With enabled true, an id in m_disabled
    // gives true == true and is skipped; with enabled false, an id missing from the set gives
    // false == false and is skipped.
    if (enabled == (m_disabled.count(id) > 0))
      continue;
    // Null when the platform, the type or a missing library rules the add-on out; such entries are
    // left out without failing the query.
    AddonPtr addon = Factory(extension.get());
    if (!addon)
      continue;
    // An enabled add-on may have a live object already. Returning that one instead of the fresh
    // copy lets the caller see its current state; a disabled add-on is returned as the fresh copy.
    if (enabled)
    {
      if (AddonPtr running = addon->GetRunningInstance())
        addon = std::move(running);
    }
    addons.push_back(std::move(addon));
  }
  // Looks at the whole list, so a caller that passes one already filled gets true even if this
  // call added nothing.
  return !addons.empty();
}

bool CAddonMgr::GetAllAddons(VECADDONS& addons, bool enabled)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  if (!m_cpContext)
    return false;
  int status = PluginOk;
  for (const PluginInfoPtr& plugin : m_cpContext->GetPluginsInfo(status))
  {
    // A plugin gives at most one add-on here, made from its first extension. One without
    // extensions is skipped before front() is called, which is undefined on an empty vector.
    if (plugin->extensions.empty() || enabled == (m_disabled.count(plugin->identifier) > 0))
      continue;
    AddonPtr addon = Factory(&plugin->extensions.front());
    if (!addon)
      continue;
    if (enabled)
    {
      if (AddonPtr running = addon->GetRunningInstance())
        addon = std::move(running);
    }
    addons.push_back(std::move(addon));
  }
  return !addons.empty();
}

bool CAddonMgr::HasAddons(TYPE type, bool enabled)
{
  // Builds the objects of the type just to see whether there are any, so it costs as much as
  // GetAddons.
  VECADDONS addons;
  return GetAddons(type, addons, enabled);
}

bool CAddonMgr::GetAddon(const std::string& id, AddonPtr& addon, TYPE type, bool enabledOnly)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  return GetAddonLocked(id, addon, type, enabledOnly);
}

bool CAddonMgr::GetAddonLocked(const std::string& id, AddonPtr& addon, TYPE type, bool enabledOnly)
{
  // The caller holds the lock. Go by the return value, not by the pointer: when enabledOnly turns
  // a disabled add-on down, addon has already been filled.
  if (!m_cpContext)
    return false;
  int status = PluginOk;
  const PluginInfoPtr plugin = m_cpContext->GetPluginInfo(id, status);
  if (status != PluginOk || !plugin)
    return false;
  // With ADDON_UNKNOWN the empty point name picks the first extension that is not metadata;
  // otherwise only an extension of that type will do, so an id can be found as one type and
  // missing as another.
  addon = GetAddonFromDescriptor(plugin.get(),
                                 type == ADDON_UNKNOWN ? std::string() : TranslateType(type));
  if (!addon)
    return false;
  if (enabledOnly && m_disabled.count(id) > 0)
    return false;
  if (AddonPtr running = addon->GetRunningInstance())
    addon = std::move(running);
  return true;
}

bool CAddonMgr::IsAddonInstalled(const std::string& id)
{
  // Installed means that an object can be made from the descriptor. An add-on whose platform list
  // leaves out this one counts as not installed, while a disabled one still counts.
  AddonPtr addon;
  return GetAddon(id, addon, ADDON_UNKNOWN, false);
}

bool CAddonMgr::CanAddonBeInstalled(const AddonPtr& addon)
{
  if (!addon || IsAddonInstalled(addon->ID()))
    return false;
  // The broken text is a reason; any text in it blocks the installation.
  return addon->Props().broken.empty();
}

namespace
{

// Reading and writing are separate because some types have only one of them: GetDefault fails for
// ADDON_SKIN, which can only be set, and SetDefault fails for ADDON_WEB_INTERFACE, which can only
// be read.
struct DefaultSetting
{
  TYPE type;
  const char* read;
  const char* write;
};

// The setting that names the default add-on of a type; null where the type
// has none to read or write.
const DefaultSetting DefaultSettings[] = {
    {ADDON_VISUALIZATION, "musicplayer.visualisation", "musicplayer.visualisation"},
    {ADDON_SKIN, nullptr, "lookandfeel.skin"},
    {ADDON_SCRIPT_WEATHER, nullptr, "weather.addon"},
    {ADDON_SCRAPER_ALBUMS, "musiclibrary.albumsscraper", "musiclibrary.albumsscraper"},
    {ADDON_SCRAPER_ARTISTS, "musiclibrary.artistsscraper", "musiclibrary.artistsscraper"},
    {ADDON_SCRAPER_MOVIES, "scrapers.moviesdefault", "scrapers.moviesdefault"},
    {ADDON_SCRAPER_MUSICVIDEOS, "scrapers.musicvideosdefault", "scrapers.musicvideosdefault"},
    {ADDON_SCRAPER_TVSHOWS, "scrapers.tvshowsdefault", "scrapers.tvshowsdefault"},
    {ADDON_SCREENSAVER, "screensaver.mode", "screensaver.mode"},
    {ADDON_WEB_INTERFACE, "services.webskin", nullptr},
    {ADDON_RESOURCE_LANGUAGE, "locale.language", "locale.language"},
    {ADDON_RESOURCE_UISOUNDS, nullptr, "lookandfeel.soundskin"},
};

// Null for a type without a row, such as ADDON_SERVICE; both callers then return false without
// touching the settings.
const DefaultSetting* DefaultSettingOf(TYPE type)
{
  for (const DefaultSetting& setting : DefaultSettings)
  {
    if (setting.type == type)
      return &setting;
  }
  return nullptr;
}

} // namespace

bool CAddonMgr::GetDefault(TYPE type, AddonPtr& addon)
{
  const DefaultSetting* setting = DefaultSettingOf(type);
  if (setting == nullptr || setting->read == nullptr)
    return false;
  // The setting may name an add-on that is gone, disabled or of another type; GetAddon then
  // returns false and no substitute is chosen.
  return GetAddon(CSettings::Get().GetString(setting->read), addon, type, true);
}

bool CAddonMgr::SetDefault(TYPE type, const std::string& addonId)
{
  const DefaultSetting* setting = DefaultSettingOf(type);
  if (setting == nullptr || setting->write == nullptr)
    return false;
  // The id is stored as given and not checked against the installed add-ons; that happens when
  // GetDefault reads it. The manager's lock is not taken here.
  CSettings::Get().SetString(setting->write, addonId);
  return true;
}

std::string CAddonMgr::GetString(const std::string& id, uint32_t number)
{
  AddonPtr addon;
  if (GetAddon(id, addon, ADDON_UNKNOWN, true))
    return addon->GetString(number);
  return "";
}

VECADDONS CAddonMgr::GetAvailableUpdates()
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  VECADDONS updates;
  VECADDONS installed;
  if (!m_database || !GetAllAddons(installed, true))
    return updates;
  for (const AddonPtr& addon : installed)
  {
    // Strictly older only: installed 1.2.0 with 1.3.0 on offer is listed, 1.3.0 with 1.3.0 is not.
    // The list holds the installed objects, not the newer versions, and costs one database
    // question per add-on under the lock.
    if (addon->Version() < m_database->GetAddonVersion(addon->ID()).first)
      updates.push_back(addon);
  }
  return updates;
}

bool CAddonMgr::HasAvailableUpdates()
{
  return !GetAvailableUpdates().empty();
}

// ---- enabled state ----

bool CAddonMgr::IsAddonDisabled(const std::string& id)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  return m_disabled.count(id) > 0;
}

bool CAddonMgr::CanAddonBeDisabled(const std::string& id)
{
  if (id.empty())
    return false;
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  return CanAddonBeDisabledLocked(id);
}

bool CAddonMgr::CanAddonBeDisabledLocked(const std::string& id)
{
  AddonPtr addon;
  // An add-on in use is refused whatever its type, so this has to come before the types that may
  // otherwise be disabled.
  if (!GetAddonLocked(id, addon, ADDON_UNKNOWN, false) || !addon || addon->IsInUse())
    return false;
  const TYPE type = addon->Type();
  // These types may be switched off even when they ship with the application; InitLocked itself
  // disables shipped PVR clients and audio decoders.
  if (type == ADDON_PVRCLIENT || type == ADDON_ADSP || type == ADDON_AUDIODECODER ||
      type == ADDON_AUDIOENCODER)
    return true;
  const std::string installation = CSpecialPaths::TranslatePath("special://vrin/addons");
  return installation.empty() || !TextUtils::StartsWith(addon->Path(), installation);
}

bool CAddonMgr::DisableAddon(const std::string& id)
{
  AddonPtr addon;
  {
    std::lock_guard<std::recursive_mutex> lock(m_critSection);
    // Already disabled is a success, but nothing is announced, so a repeated call does not stop a
    // service twice.
    if (m_disabled.count(id) > 0)
      return true;
    if (id.empty() || !CanAddonBeDisabledLocked(id) || !m_database)
      return false;
    // A mark the database holds already (the set was out of step) is kept:
    // the set follows the database rather than failing after its change.
    if (!m_database->IsAddonDisabled(id) && !m_database->DisableAddon(id, true))
      return false;
    // Comes after the database write, so a failed write leaves the set and the file as they were.
    m_disabled.insert(id);
    CountChange();
    // Fetched with enabledOnly false because the id has just entered the disabled set; with true
    // the lookup would fail and the event would be lost.
    GetAddonLocked(id, addon, ADDON_UNKNOWN, false);
  }
  // The layers above are told without the lock: they may call back from
  // threads of their own.
  if (addon)
    GetServices<AddonLifecycleServices>()->addManagementEvent(addon, 24141);
  NotifyDisabled(*this, id);
  return true;
}

bool CAddonMgr::EnableAddon(const std::string& id)
{
  AddonPtr addon;
  {
    std::lock_guard<std::recursive_mutex> lock(m_critSection);
    // An id that is not in the set counts as enabled, so an unknown or empty id also returns true,
    // without a database write or an event.
    if (m_disabled.count(id) == 0)
      return true;
    if (!m_database || !m_database->DisableAddon(id, false))
      return false;
    // Has to happen before NotifyEnabled below, which looks for enabled add-ons only and would
    // find nothing while the id is still in the set.
    m_disabled.erase(id);
    CountChange();
    GetAddonLocked(id, addon, ADDON_UNKNOWN, false);
  }
  if (addon)
    GetServices<AddonLifecycleServices>()->addManagementEvent(addon, 24064);
  NotifyEnabled(*this, id);
  return true;
}

void CAddonMgr::OnPostUnInstall(const std::string& id)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  // Without this, installing the same id again in this run would bring the add-on back disabled or
  // kept from updates.
  m_disabled.erase(id);
  CountChange();
  m_updateBlacklist.erase(id);
}

// ---- update blacklist ----

bool CAddonMgr::IsBlacklisted(const std::string& id) const
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  return m_updateBlacklist.count(id) > 0;
}

bool CAddonMgr::AddToUpdateBlacklist(const std::string& id)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  if (m_updateBlacklist.count(id) > 0)
    return true;
  // Database first, as for the disabled state: if the write fails the set is unchanged and the
  // caller gets false.
  if (!m_database || !m_database->BlacklistAddon(id))
    return false;
  m_updateBlacklist.insert(id);
  return true;
}

bool CAddonMgr::RemoveFromUpdateBlacklist(const std::string& id)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  if (m_updateBlacklist.count(id) == 0)
    return true;
  if (!m_database || !m_database->RemoveAddonFromBlacklist(id))
    return false;
  return m_updateBlacklist.erase(id) > 0;
}

// ---- settings reload ----

void CAddonMgr::RegisterSettingsReload(const AddonPtr& addon)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  // The list holds a shared pointer, so a registered object stays alive until it is unregistered.
  // Registering the same object twice makes two entries.
  m_settingsReload.push_back(addon);
}

void CAddonMgr::UnregisterSettingsReload(const AddonPtr& addon)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  // Compares the pointer, not the id, so another object of the same id keeps its entry. One call
  // removes one entry; an object that is not in the list is ignored.
  const auto found = std::find(m_settingsReload.begin(), m_settingsReload.end(), addon);
  if (found != m_settingsReload.end())
    m_settingsReload.erase(found);
}

bool CAddonMgr::ReloadSettings(const std::string& id)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  for (const AddonPtr& addon : m_settingsReload)
  {
    // The first registered object of the id answers and its result is returned. It reloads while
    // the manager's lock is held, so it may call the manager on this thread but must not wait for
    // another thread that does.
    if (addon && addon->ID() == id)
      return addon->ReloadSettings();
  }
  return false;
}

// ---- callback registry ----

namespace
{

// Filled while the subsystems that run add-on instances start and stop.
// Never destroyed: a subsystem owned by a static made before the first
// registration (the PVR manager's clients) unregisters after a static map
// would already be gone at exit.
std::map<TYPE, IAddonMgrCallback*>& Callbacks()
{
  static auto* const callbacks = new std::map<TYPE, IAddonMgrCallback*>();
  return *callbacks;
}

} // namespace

void CAddonMgr::RegisterAddonMgrCallback(TYPE type, IAddonMgrCallback* callback)
{
  // Null is never stored, so a null from GetCallbackForType can only mean that the type has no
  // callback.
  if (callback == nullptr)
    return;
  // Replaces an earlier callback of the type. The map does not own the pointer: the subsystem has
  // to unregister before its object dies. The map has no lock of its own.
  Callbacks()[type] = callback;
}

void CAddonMgr::UnregisterAddonMgrCallback(TYPE type)
{
  Callbacks().erase(type);
}

IAddonMgrCallback* CAddonMgr::GetCallbackForType(TYPE type)
{
  const auto found = Callbacks().find(type);
  return found != Callbacks().end() ? found->second : nullptr;
}

void CAddonMgr::RegisterAddonCreator(TYPE type, ExtensionCreator fromExtension,
                                     PropsCreator fromProps)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  // A later registration for the type replaces both creators. Objects made earlier stay as they
  // are, so the change is counted to make readers fetch theirs again.
  m_creators[type] = {std::move(fromExtension), std::move(fromProps)};
  // The kind's add-ons are made as that kind from now on.
  CountChange();
}

std::vector<PluginInfoPtr> CAddonMgr::GetIndexedPlugins()
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  int status = PluginOk;
  // Gives the descriptors as indexed, disabled add-ons included, without making objects or
  // filtering by platform.
  return m_cpContext ? m_cpContext->GetPluginsInfo(status) : std::vector<PluginInfoPtr>();
}

PluginInfoPtr CAddonMgr::GetPluginInfo(const std::string& id)
{
  std::lock_guard<std::recursive_mutex> lock(m_critSection);
  int status = PluginOk;
  PluginInfoPtr plugin = m_cpContext ? m_cpContext->GetPluginInfo(id, status) : nullptr;
  return status == PluginOk ? plugin : nullptr;
}

// ---- descriptor access ----

const CPluginExtension* CAddonMgr::GetExtension(const CPluginInfo* plugin,
                                                const std::string& extPoint)
{
  if (plugin == nullptr)
    return nullptr;
  // The first extension of the point wins. The result points into the plugin, so it must not
  // outlive it.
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
  // A missing value and an empty one both come back as "". A path starting with @ names an
  // attribute, as in "@library".
  return m_framework->LookupCfgValue(base, path).value_or("");
}

bool CAddonMgr::GetExtValues(const CPluginConfigElement* base, const std::string& path,
                             std::vector<std::string>& result) const
{
  // Cleared first, so the result holds this value's words only. Doubled spaces leave no empty
  // words: "linux  osx" gives two entries. A value of spaces alone gives true with an empty list.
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
  // Looks at direct children only and appends to the result without clearing it, unlike
  // GetExtValues. The pointers lead into base and are valid only as long as it is.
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
    // The three cases below sort the texts by language; a text in a language that is neither the
    // current one, English nor "no" is dropped. emplace keeps the first text of a key, so a later
    // duplicate is ignored.
    const std::optional<std::string> lang = m_framework
                                                ? m_framework->LookupCfgValue(&child, "@lang")
                                                : std::nullopt;
    const std::string text = child.value.value_or("");
    // Tested first, so a text in the current language is stored under the tag the descriptor uses.
    // A text without a language counts as English, and "no" is filed as "nb_NO" so that
    // PickBestMatch sees a full locale name.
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
  // Chooses among the languages that were found. With no match the English text is used, and
  // without one the result is "".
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
  // A descriptor that names no platform runs everywhere. Otherwise one matching word is enough:
  // "windows linux" passes, "windows osx" does not.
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
  // The checks run from general to particular: platform, folders, type, library, creator. A null
  // at any of them means that this add-on is left out, not that the query failed.
  const CPluginInfo* plugin = ext->plugin;
  if (!PlatformSupportsAddon(plugin))
    return nullptr;
  // Asking for an add-on can therefore create its folders on disk. The result is not used: an
  // add-on is still made when it names no folders or one of them is refused.
  if (const CPluginConfigElement* settings =
          m_framework ? m_framework->LookupCfgElement(&ext->configuration, "settings") : nullptr)
    CheckUserDirs(settings);

  const TYPE type = TranslateType(ext->extPointId);
  if (type == ADDON_UNKNOWN || IsContentType(type))
    return nullptr;

  if (IsBinaryType(type))
  {
    // The built-in screensavers have no library, so they return here as plain add-ons, before the
    // library check and without going to a registered creator.
    if (type == ADDON_SCREENSAVER &&
        TextUtils::StartsWithNoCase(plugin->identifier, "screensaver.vrin.builtin."))
      return std::make_shared<CAddon>(ext);
    const bool scriptScreensaver = type == ADDON_SCREENSAVER &&
                                   TextUtils::EndsWithNoCase(
                                       GetExtValue(&ext->configuration, "@library"), ".py");
    const bool builtinEncoder = type == ADDON_AUDIOENCODER &&
                                TextUtils::StartsWith(plugin->identifier,
                                                      "audioencoder.vrin.builtin.");
    // Without a library name a binary add-on could not be loaded, so it is not offered. Python
    // screensavers and built-in encoders are let through because they need no library for this
    // platform.
    if (!scriptScreensaver && !builtinEncoder &&
        GetPlatformLibraryName(&plugin->extensions.front().configuration).empty())
      return nullptr;
  }

  ExtensionCreator creator;
  {
    // The creator is copied and called after this block, so this lock is not held for its run and
    // a new registration cannot pull the function away under it. A caller such as GetAddons may
    // still hold the lock.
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

  // Compares the version of the vrin.python dependency: an add-on that asks for 1.0 is refused,
  // one that asks for 2.0 is kept.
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
  // The type can be a number outside the enumeration, so both ends are checked before it is used.
  // There is no descriptor here, so unlike in Factory neither platform, folders nor library are
  // looked at.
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
  // False here and at the next check means that there was nothing to create, the same answer as
  // for a failure; only the failures write a log line.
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
      // Stops at the first refused folder; folders created for earlier elements stay.
      return false;
    }
    if (XFILE::CDirectory::Exists(path, true))
      continue;
    const std::string real = CSpecialPaths::TranslatePath(path);
    // An empty translation means that the root has no value on this system, so there is no place
    // to create the folder in.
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
  // A plugin without extensions is still shown as a plain add-on, but only when no particular type
  // was asked for.
  if (plugin->extensions.empty() && extPoint.empty())
    return std::make_shared<CAddon>(plugin);
  for (const CPluginExtension& extension : plugin->extensions)
  {
    if (IsMetadataPoint(extension.extPointId))
      continue;
    // Only the first match is tried: if Factory turns it down the answer is null, even if a later
    // extension would have worked. With the points metadata and service and an empty extPoint, the
    // service is built; a plugin with metadata alone gives null.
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
    // Held only while the shared context reads the descriptor. The object is made after the block,
    // where Factory takes the lock itself for the creators.
    std::lock_guard<std::recursive_mutex> lock(m_critSection);
    if (!m_cpContext)
      return false;
    int status = PluginOk;
    plugin = m_cpContext->LoadPluginDescriptor(real, status);
  }
  if (!plugin)
    return false;
  // Overwrites addon with null when no object can be made, so the caller's earlier pointer is gone
  // then; if the descriptor itself cannot be read, addon is left alone.
  addon = GetAddonFromDescriptor(plugin.get(), "");
  return addon != nullptr;
}

std::unique_ptr<IPluginContext> CAddonMgr::ScratchContext()
{
  if (!m_framework)
    return nullptr;
  int status = PluginOk;
  // A context of its own, so reading a repository's descriptors neither needs the manager's lock
  // nor mixes them with the installed add-ons in m_cpContext. The caller owns it and has to check
  // for null.
  std::unique_ptr<IPluginContext> context = m_framework->CreateContext(status);
  if (context)
    context->RegisterLogger(&FrameworkLog, PluginLogError);
  return context;
}

AddonPtr CAddonMgr::FromMemory(IPluginContext& context, const TiXmlElement& element)
{
  int status = PluginOk;
  // Prints the element and parses it again, which is acceptable for a single descriptor;
  // AddonsFromRepoXML avoids this for a whole index.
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
    // An entry that cannot be read or does not fit this platform is skipped and the rest still
    // load. The result is true even if none is left, and the list is appended to, not cleared.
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

// ---- lifecycle notifications ----

namespace
{

// The add-on of that id when it is installed as that type and, with
// enabledOnly, enabled.
AddonPtr Installed(CAddonMgr& manager, const std::string& id, TYPE type, bool enabledOnly)
{
  // A plugin can have extensions of several types under one id. Asking once per type lets the
  // functions below find each of them, so a service that also adds a context item gets both steps.
  AddonPtr addon;
  if (manager.GetAddon(id, addon, type, enabledOnly))
    return addon;
  return nullptr;
}

AddonPtr Installed(const std::string& id, TYPE type, bool enabledOnly)
{
  return Installed(CAddonMgr::GetInstance(), id, type, enabledOnly);
}

} // namespace

void NotifyEnabled(CAddonMgr& manager, const std::string& id)
{
  // The id must be out of the disabled set already, since only enabled add-ons are found. A PVR
  // client or ADSP add-on handles the event itself in OnEnabled and takes none of the service
  // steps below.
  AddonPtr addon = Installed(manager, id, ADDON_PVRCLIENT, true);
  if (!addon)
    addon = Installed(manager, id, ADDON_ADSP, true);
  if (addon)
  {
    addon->OnEnabled();
    return;
  }
  const auto services = GetServices<AddonLifecycleServices>();
  if (AddonPtr service = Installed(manager, id, ADDON_SERVICE, true))
    services->startService(service);
  if (AddonPtr item = Installed(manager, id, ADDON_CONTEXT_ITEM, true))
    services->registerContextItem(item);
  if (AddonPtr repository = Installed(manager, id, ADDON_REPOSITORY, true))
    services->scheduleRepositoryUpdate(repository);
}

void NotifyDisabled(CAddonMgr& manager, const std::string& id)
{
  // Looked up with enabledOnly false throughout, because by now the id is in the disabled set and
  // true would find nothing to stop.
  AddonPtr addon = Installed(manager, id, ADDON_PVRCLIENT, false);
  if (!addon)
    addon = Installed(manager, id, ADDON_ADSP, false);
  if (addon)
  {
    addon->OnDisabled();
    return;
  }
  const auto services = GetServices<AddonLifecycleServices>();
  if (AddonPtr service = Installed(manager, id, ADDON_SERVICE, false))
    services->stopService(service);
  if (AddonPtr item = Installed(manager, id, ADDON_CONTEXT_ITEM, false))
    services->unregisterContextItem(item);
}

void OnEnabled(const std::string& id)
{
  // Announces only and does not change the disabled set: a caller that uses it directly must have
  // set the state first.
  NotifyEnabled(CAddonMgr::GetInstance(), id);
}

void OnDisabled(const std::string& id)
{
  NotifyDisabled(CAddonMgr::GetInstance(), id);
}

void OnPreInstall(const AddonPtr& addon)
{
  if (!addon)
    return;
  const auto services = GetServices<AddonLifecycleServices>();
  // Stops what is installed now, before its files are replaced. On a first installation the
  // lookups find nothing and only the hook of the passed add-on runs.
  if (AddonPtr service = Installed(addon->ID(), ADDON_SERVICE, true))
    services->stopService(service);
  if (AddonPtr item = Installed(addon->ID(), ADDON_CONTEXT_ITEM, true))
    services->unregisterContextItem(item);
  addon->OnPreInstall();
}

void OnPostInstall(const AddonPtr& addon, bool update, bool modal)
{
  if (!addon)
    return;
  const auto services = GetServices<AddonLifecycleServices>();
  // Looked up again, because the manager's index should by now describe the new version; an id it
  // does not hold yet is not found. A disabled add-on is not started by its update.
  if (AddonPtr service = Installed(addon->ID(), ADDON_SERVICE, true))
    services->startService(service);
  if (AddonPtr item = Installed(addon->ID(), ADDON_CONTEXT_ITEM, true))
    services->registerContextItem(item);
  if (AddonPtr repository = Installed(addon->ID(), ADDON_REPOSITORY, true))
    services->scheduleRepositoryUpdate(repository);
  addon->OnPostInstall(update, modal);
}

void OnPreUnInstall(const AddonPtr& addon)
{
  if (!addon)
    return;
  const auto services = GetServices<AddonLifecycleServices>();
  // Must run while the add-on is still indexed and enabled; after UnregisterAddon the lookups
  // would find nothing and a running service would not be stopped.
  if (AddonPtr service = Installed(addon->ID(), ADDON_SERVICE, true))
    services->stopService(service);
  if (AddonPtr item = Installed(addon->ID(), ADDON_CONTEXT_ITEM, true))
    services->unregisterContextItem(item);
  addon->OnPreUnInstall();
}

} // namespace ADDON
