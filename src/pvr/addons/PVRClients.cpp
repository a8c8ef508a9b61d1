/*
 * Keeps the PVR back-end add-ons in a map from client id to client, runs them from a background
 * thread and routes channel, timer, recording, scan and menu calls to them. Process registers for
 * add-on changes and lets UpdateAddons fill m_addons; UpdateAndInitialiseClients then turns that
 * list into registered and created clients, pass after pass. The routed calls pick up shared
 * references under m_critSection and talk to the back-end after releasing it, passing over clients
 * that are not ready. A stopped client stays in the map, so it can be created again under the same
 * id, until Unload clears it.
 */
#include "pvr/addons/PVRClients.h"

#include "addons/AddonDatabase.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogSelect.h"
#include "filesystem/protocols/ZeroconfDirectoryServices.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/addons/PVRListTarget.h"
#include "settings/Settings.h"

#include <algorithm>
#include <ctime>
#include <thread>

namespace PVR
{

namespace
{

// Gives a null reference if the add-on is null or is not a CPVRClient, so callers test the result
// before using it.
ClientRef AsClient(const ADDON::AddonPtr& addon)
{
  return std::dynamic_pointer_cast<CPVRClient>(addon);
}

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

} // namespace

// Constructing starts no thread and registers nothing; both wait for Start and the Process loop it
// launches.
CPVRClients::CPVRClients(std::function<bool()> managerActive)
    : CThread("PVRClient"), m_managerActive(std::move(managerActive))
{}

CPVRClients::~CPVRClients()
{
  // Unload goes first because it stops the worker. Process registers this object as callback and
  // observer, and doing so after the two calls below would leave the add-on manager with a pointer
  // to a destroyed object.
  Unload();
  // Another object may have taken over this add-on type since, and its registration must survive.
  if (ADDON::CAddonMgr::GetCallbackForType(ADDON::ADDON_PVRCLIENT) == this)
    ADDON::CAddonMgr::UnregisterAddonMgrCallback(ADDON::ADDON_PVRCLIENT);
  ADDON::CAddonMgr::GetInstance().UnregisterObserver(this);
}

// Seconds, from m_clock if one is set and from the system time otherwise.
// UpdateAndInitialiseClients adds its retry delay of 5 to this value, so a clock put in its place
// must count seconds as well.
int64_t CPVRClients::Now() const
{
  return m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
}

// ---- look-ups ----

bool CPVRClients::GetClient(int clientId, ClientRef& client) const
{
  // NoClient itself passes this test and then fails in the map, because RegisterClient stores only
  // ids above 0. Whenever the result is false, the caller's reference is left as it was.
  if (clientId < NoClient)
    return false;
  CScopedLock lock(m_critSection);
  const auto found = m_clientMap.find(clientId);
  if (found == m_clientMap.end())
    return false;
  client = found->second;
  return true;
}

// Finds the client whether or not it is enabled or ready. The map is keyed by client id, so an
// add-on id needs a walk through it.
bool CPVRClients::GetClient(const std::string& addonId, ADDON::AddonPtr& addon) const
{
  CScopedLock lock(m_critSection);
  for (const auto& [id, client] : m_clientMap)
    if (client->ID() == addonId)
    {
      addon = client;
      return true;
    }
  return false;
}

// Compares add-on ids and not pointers: a freshly fetched add-on list may hold a different object
// for an add-on whose client is already in the map.
int CPVRClients::GetClientId(const ADDON::AddonPtr& addon) const
{
  if (!addon)
    return NoClient;
  CScopedLock lock(m_critSection);
  for (const auto& [id, client] : m_clientMap)
    if (client->ID() == addon->ID())
      return id;
  return NoClient;
}

// Answers from m_addonNameIds, which RegisterClient fills only when it puts a client into the map.
// An add-on that shares the id of an earlier one with the same name is therefore not found here.
int CPVRClients::GetClientId(const std::string& addonId) const
{
  CScopedLock lock(m_critSection);
  const auto found = m_addonNameIds.find(addonId);
  return found == m_addonNameIds.end() ? NoClient : found->second;
}

// True for a stopped client too, since stopping leaves it in the map. UpdateAndInitialiseClients
// combines this with ClientIsCreated to tell a running client from one that needs creating.
bool CPVRClients::KnowsClient(const ADDON::AddonPtr& addon) const
{
  return GetClientId(addon) > 0;
}

// Stricter than the overload for add-on pointers: the client must be enabled as well as present in
// the map.
bool CPVRClients::KnowsClient(const std::string& addonId) const
{
  CScopedLock lock(m_critSection);
  return std::any_of(m_clientMap.begin(), m_clientMap.end(), [&](const auto& entry) {
    return entry.second->Enabled() && entry.second->ID() == addonId;
  });
}

bool CPVRClients::ClientIsCreated(int clientId) const
{
  ClientRef client;
  return GetClient(clientId, client) && client->IsReady();
}

// Looks for the map's own client with the same add-on id and asks that one, because the object
// passed in may not be the one that was created.
bool CPVRClients::ClientIsCreated(const ADDON::AddonPtr& addon) const
{
  if (!addon)
    return false;
  CScopedLock lock(m_critSection);
  for (const auto& [id, client] : m_clientMap)
    if (client->ID() == addon->ID())
      return client->IsReady();
  return false;
}

// Adds to the caller's map without clearing it, and returns how many clients were ready. The
// copied references keep the clients alive once the lock is released, but a client may stop being
// ready at any moment after that, so callers must cope with a call that fails.
int CPVRClients::CopyCreatedClients(ClientRefMap& clients) const
{
  int count = 0;
  CScopedLock lock(m_critSection);
  for (const auto& [id, client] : m_clientMap)
    if (client->IsReady())
    {
      clients.insert(std::make_pair(id, client));
      ++count;
    }
  return count;
}

int CPVRClients::CreatedClientCount() const
{
  CScopedLock lock(m_critSection);
  return static_cast<int>(std::count_if(m_clientMap.begin(), m_clientMap.end(),
                                        [](const auto& entry) { return entry.second->IsReady(); }));
}

bool CPVRClients::AnyClientCreated() const
{
  return CreatedClientCount() > 0;
}

// Counts by the add-on manager's disabled state and not by readiness. A back-end that is enabled
// but can't be reached yet still counts, which keeps Process from telling the user that there is
// none.
int CPVRClients::EnabledClientCount() const
{
  // The clients lock before the add-on manager's.
  CScopedLock lock(m_critSection);
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  int count = 0;
  for (const auto& [id, client] : m_clientMap)
    if (!manager.IsAddonDisabled(client->ID()))
      ++count;
  return count;
}

bool CPVRClients::AnyClientEnabled() const
{
  return EnabledClientCount() > 0;
}

// First in the map's order, not the first in time to become ready.
int CPVRClients::FirstCreatedClientId() const
{
  CScopedLock lock(m_critSection);
  for (const auto& [id, client] : m_clientMap)
    if (client->IsReady())
      return id;
  return NoClient;
}

// Works for a client that is not ready, unlike ClientDisplayName. An unknown id gives an empty
// string.
std::string CPVRClients::ClientAddonId(int clientId) const
{
  ClientRef client;
  return GetClient(clientId, client) ? client->ID() : std::string();
}

bool CPVRClients::ClientDisplayName(int clientId, std::string& name) const
{
  ClientRef client;
  if (!GetClient(clientId, client) || !client->IsReady())
    return false;
  name = client->GetFriendlyName();
  return true;
}

// ---- life cycle ----

void CPVRClients::Start()
{
  // Start is also used to restart: a thread that still runs is ended first, so that two Process
  // loops never work on the same lists.
  Stop();
  Create(false, 0);
  SetPriority(THREAD_PRIORITY_BELOW_NORMAL);
}

void CPVRClients::Stop()
{
  // Waits until the thread has ended. A pass of Process that is inside a back-end's Create
  // completes that call first, so this can take as long as the back-end does.
  StopThread(true);
}

// Stops the worker, destroys the clients and then empties the state. The order matters: a worker
// still running could create a client again right after its Destroy.
void CPVRClients::Unload()
{
  Stop();
  ClientRefMap clients;
  {
    CScopedLock lock(m_critSection);
    // The copy holds a reference to each client, so the loop below can work without the lock. The
    // map stays filled meanwhile, and look-ups still find clients that are being destroyed.
    clients = m_clientMap;
  }
  // Destroyed without the lock: a back-end's Destroy may take its time.
  for (auto& [id, client] : clients)
    client->Destroy();
  // Playing state goes together with the map. Once both playing flags are false, PlayingClientId
  // gives NoPlayingClient whatever id is stored, so the id needs no reset here.
  CScopedLock lock(m_critSection);
  m_bChannelScanRunning = false;
  m_bIsPlayingLiveTV = false;
  m_bIsPlayingRecording = false;
  m_playingClient.reset();
  m_strPlayingClientName.clear();
  m_clientMap.clear();
}

// Gets the client id for an add-on from the add-on database, adding the add-on there if needed,
// and puts the client into the map under that id. A null or disabled add-on, or a database that
// won't open, gives NoClient. Registering the same add-on again is harmless: it returns the same
// id and keeps the client object already in the map.
int CPVRClients::RegisterClient(const ADDON::AddonPtr& addon)
{
  const char* function = "PVR::CPVRClients::RegisterClient";
  CAddonDatabase database;
  if (!addon || !addon->Enabled() || !database.Open())
    return NoClient;

  CLog::Log(LOGDEBUG, "%s - registering add-on '%s'", function, addon->Name().c_str());
  int clientId = database.GetAddonId(addon);
  // An id of 0 or less means the database has no entry yet; adding the add-on yields the id that
  // later look-ups will return.
  if (clientId <= 0)
    clientId = database.AddAddon(addon, 0);

  if (clientId > 0)
  {
    // Null if the add-on is no CPVRClient. The map is then left alone but the positive id is still
    // returned, which is why UpdateAndInitialiseClients checks with GetClient after registering.
    ClientRef client = AsClient(addon);
    CScopedLock lock(m_critSection);
    const auto found = m_clientMap.find(clientId);
    if (found == m_clientMap.end())
    {
      if (client)
      {
        m_clientMap.emplace(clientId, client);
        m_addonNameIds[addon->ID()] = clientId;
      }
    }
    else if (found->second->ID() != addon->ID())
    {
      // Client ids follow the display name: the first add-on keeps the id.
      CLog::Log(LOGWARNING,
                "PVR - %s - add-on '%s' has the name of add-on '%s' and shares its client id %d; "
                "only '%s' is used",
                function, addon->ID().c_str(), found->second->ID().c_str(), clientId,
                found->second->ID().c_str());
    }
    return clientId;
  }

  CLog::Log(LOGERROR, "PVR - %s - can't register add-on '%s'", function, addon->Name().c_str());
  return clientId;
}

// Fetches the enabled PVR add-ons, registers them and disables those that can't run. If none is
// usable it warns once and switches the PVR manager setting off. Runs on the worker at its start
// and on whichever thread delivers an AddonsChanged notification. Returns whether the add-on
// manager found any add-ons.
bool CPVRClients::UpdateAddons()
{
  const char* function = "PVR::CPVRClients::UpdateAddons";
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  ADDON::VECADDONS addons;
  // If nothing is found, m_addons keeps its previous list and usable starts from that list's size.
  // The warning further down therefore tests found as well as usable.
  const bool found = manager.GetAddons(ADDON::ADDON_PVRCLIENT, addons, true);
  size_t usable = 0;
  {
    CScopedLock lock(m_critSection);
    if (found)
      m_addons = addons;
    usable = m_addons.size();
  }

  for (const ADDON::AddonPtr& addon : addons)
  {
    // A negative id means registration failed. The add-on is then disabled without the missing
    // settings notice, which is meant for add-ons that did register.
    bool disable = RegisterClient(addon) < 0;
    bool unset = false;
    if (!disable)
    {
      ClientRef client = AsClient(addon);
      // Only a back-end never set up: one with settings of its own (a found
      // server's address, say) runs as it is; an enable by the user or a
      // client asks for a missing setting first.
      unset = client && client->NeedsConfiguration() && client->HasSettings() &&
              !client->HasUserSettings();
      disable = unset;
    }
    if (disable)
    {
      CLog::Log(LOGDEBUG, "%s - disabling add-on '%s'", function, addon->Name().c_str());
      // Otherwise the user's enable would undo itself without a word.
      if (unset)
        CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Warning, addon->Name(),
                                              Localized(19255), 8000);
      manager.DisableAddon(addon->ID());
      if (unset)
        CGUIWindowManager::GetInstance().SendThreadMessage(
            CGUIMessage(GuiMsgNotifyAll, 0, 0, GuiMsgUpdate));
      // usable is unsigned, so taking one from 0 would wrap to a huge number and hide the warning.
      // Example: three add-ons found and one never set up leaves 2, so nothing is announced; with
      // only that one, 1 drops to 0.
      if (usable > 0)
        --usable;
    }
  }

  // The decision and the flag are made together under the lock, so that two threads can't both
  // warn. The notice, the setting and the window message follow after the lock is released.
  bool notify = false;
  {
    CScopedLock lock(m_critSection);
    if ((!found || usable == 0) && !m_bNoAddonWarningDisplayed &&
        !manager.HasAddons(ADDON::ADDON_PVRCLIENT, false) && ManagerActive())
    {
      m_bNoAddonWarningDisplayed = true;
      notify = true;
    }
  }
  if (notify)
  {
    // Told, never asked: no thread of live TV waits for someone at the screen.
    CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Warning, Localized(19271),
                                          Localized(19272), 10000);
    CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, false);
    CGUIMessage message(GuiMsgUpdate, WindowSettingsMyPvr, 0);
    CGUIWindowManager::GetInstance().SendThreadMessage(message, WindowSettingsMyPvr);
  }
  return found;
}

// One pass over the add-on list: stops clients that were disabled, and registers and creates those
// that are not running. False means only that the list was empty; true says nothing about whether
// a client was created.
bool CPVRClients::UpdateAndInitialiseClients()
{
  const char* function = "PVR::CPVRClients::UpdateAndInitialiseClients";
  ADDON::VECADDONS addons;
  {
    CScopedLock lock(m_critSection);
    // Works on a copy, because Create and Destroy can be slow and a notification may replace
    // m_addons in the meantime.
    addons = m_addons;
  }
  if (addons.empty())
    return false;

  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  ADDON::VECADDONS dropped;
  ADDON::VECADDONS stopped;
  for (const ADDON::AddonPtr& addon : addons)
  {
    // Both are asked: the add-on object may have been fetched before the user disabled it, and the
    // manager knows the current state.
    const bool enabled = addon->Enabled() && !manager.IsAddonDisabled(addon->ID());
    if (!enabled)
    {
      if (KnowsClient(addon))
      {
        // Stops the client without removing it from the map. The add-on goes to stopped and not to
        // dropped, as it must not be disabled again at the end of the pass.
        RestartOrStopClient(addon, false);
        stopped.push_back(addon);
      }
      continue;
    }
    // Already running. A client that is known but not ready falls through and is tried again.
    if (KnowsClient(addon) && ClientIsCreated(addon))
      continue;

    bool disable = false;
    const int clientId = RegisterClient(addon);
    if (clientId <= 0)
    {
      CLog::Log(LOGWARNING, "%s - failed to register add-on %s, disabling it", function,
                addon->Name().c_str());
      disable = true;
    }
    else
    {
      ClientRef client;
      if (!GetClient(clientId, client))
      {
        CLog::Log(LOGWARNING, "%s - failed to find add-on %s, disabling it", function,
                  addon->Name().c_str());
        disable = true;
      }
      else if (client->Enabled())
      {
        // Limits attempts for each client to one in 5 seconds, although passes come about every
        // second. An attempt at 100 stores 105: passes at 101 to 104 skip the client and the one
        // at 105 tries again. The time is stored before Create, so the delay runs from the start
        // of the attempt. Leaving by continue also releases the lock.
        const int64_t now = Now();
        {
          CScopedLock lock(m_critSection);
          const auto attempt = m_connectionAttempts.find(clientId);
          if (attempt != m_connectionAttempts.end() && now < attempt->second)
            continue;
          m_connectionAttempts[clientId] = now + 5;
        }
        // Outside the lock: a slow back-end must not hold up the look-ups.
        const ADDON_STATUS status = client->Create(clientId);
        if (status == ADDON_STATUS_OK)
          continue;
        CLog::Log(LOGWARNING, "%s - failed to create add-on %s, status = %d", function,
                  addon->Name().c_str(), status);
        // With its library loaded and no permanent failure, the back-end is probably just
        // unreachable. The add-on stays enabled and in m_addons, so a later pass retries it. Any
        // other failure would repeat for good, so the add-on is disabled.
        if (client->DllLoaded() && status != ADDON_STATUS_PERMANENT_FAILURE)
          continue;
        CLog::Log(LOGWARNING, "%s - failed to load the dll for add-on %s, disabling it", function,
                  addon->Name().c_str());
        disable = true;
      }
    }

    if (disable)
    {
      // Only collected here; disabling and removal from m_addons follow after the loop, under the
      // lock.
      dropped.push_back(addon);
      if (ManagerActive())
        CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, addon->Name(),
                                              Localized(24070), 10000);
    }
  }

  // The clients' lock is held while the add-on manager is called, the same order as in
  // EnabledClientCount. Taking the two the other way round could deadlock.
  CScopedLock lock(m_critSection);
  const auto forget = [this](const ADDON::AddonPtr& addon) {
    // Looks for the very same object. If a notification has replaced the list since the copy was
    // made, the add-on may be absent or present as another object, hence the test against end.
    const auto at = std::find(m_addons.begin(), m_addons.end(), addon);
    if (at != m_addons.end())
      m_addons.erase(at);
  };
  for (const ADDON::AddonPtr& addon : dropped)
  {
    manager.DisableAddon(addon->ID());
    forget(addon);
  }
  // One the user disabled may be enabled again while it stopped: it is
  // forgotten only if still disabled, and never disabled a second time.
  for (const ADDON::AddonPtr& addon : stopped)
  {
    if (manager.IsAddonDisabled(addon->ID()))
      forget(addon);
  }
  return true;
}

// Looks for servers on the network on behalf of disabled add-ons that support it, and enables the
// first one that configures itself. Returns true as soon as one is enabled, false if there is no
// candidate, time runs out or the thread is being stopped. Blocks its caller throughout.
bool CPVRClients::AutoconfigureAll()
{
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  ADDON::VECADDONS disabled;
  manager.GetAddons(ADDON::ADDON_PVRCLIENT, disabled, false);
  std::vector<ClientRef> candidates;
  for (const ADDON::AddonPtr& addon : disabled)
  {
    ClientRef client = AsClient(addon);
    // An add-on qualifies only if it names a service type to browse for and the settings that take
    // the address and the port found. Without all three there would be nothing to look for or
    // nowhere to store the result.
    if (client && manager.IsAddonDisabled(addon->ID()) && !client->ZeroconfType().empty() &&
        !client->ZeroconfAddressSetting().empty() && !client->ZeroconfPortSetting().empty())
      candidates.push_back(std::move(client));
  }
  if (candidates.empty())
    return false;

  CGUIDialogProgressBarHandle* handle = nullptr;
  if (auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogExtendedProgressBar>(
          WindowDialogExtendedProgress))
  {
    const std::string title = CLocalizeStrings::GetApplicationStrings().Get(19688);
    handle = dialog->GetHandle(title);
    handle->SetPercentage(0.0f);
    handle->SetText(title);
  }
  // Closes the progress display, and does nothing if there was no dialog. Both ways out of the
  // search below must call it, or the progress bar would remain on screen.
  const auto finish = [&] {
    if (handle == nullptr)
      return;
    handle->SetPercentage(100.0f);
    handle->MarkFinished();
  };

  const auto zeroconf = GetServices<ZeroconfDirectoryServices>();
  // Browsing starts and the service types are added before the first round, since answers arrive
  // over time and Autoconfigure is asked again each round.
  zeroconf->startBrowsing();
  for (const ClientRef& client : candidates)
    client->SetZeroconfTypeRegistered(zeroconf->addServiceType(client->ZeroconfType()));

  float percentage = 0.0f;
  // Twenty rounds with a pause of 250 ms make about 5 seconds, plus the time spent in
  // Autoconfigure. Each round adds 5 percent, so the bar reaches 100 with the last one. The stop
  // flags are tested between rounds to let a shutdown through.
  for (int round = 0; round < 20 && !m_bStop && !VrinCore::IsApplicationStopping(); ++round)
  {
    for (const ClientRef& client : candidates)
    {
      if (!client->Autoconfigure())
        continue;
      finish();
      manager.EnableAddon(client->ID());
      CScopedLock lock(m_critSection);
      // The enable may have fetched the add-on list again already.
      const auto known = std::find_if(
          m_addons.begin(), m_addons.end(),
          [&](const ADDON::AddonPtr& addon) { return addon->ID() == client->ID(); });
      // Adds the add-on only if its id is not listed yet; a second entry would have it handled
      // twice in every pass. With the entry in place, the next UpdateAndInitialiseClients creates
      // the client without waiting for a new list.
      if (known == m_addons.end())
        m_addons.push_back(client);
      return true;
    }
    percentage += 5.0f;
    if (handle != nullptr)
      handle->SetPercentage(percentage);
    Wait(250);
  }
  finish();
  return false;
}

void CPVRClients::NotifyNoClients()
{
  // No message while the manager is not active, as the user then isn't expecting live TV.
  if (!ManagerActive())
    return;
  // Told and shown, not asked: this thread goes on at once, so a back-end
  // enabled meanwhile (by a client, with nobody at the screen) is created.
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Warning, Localized(19240),
                                        Localized(19241), 10000);
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(
      MIVO::MESSAGING::AppMessage(MIVO::MESSAGING::AppMsgActivateWindow, WindowAddonBrowser, 0,
                                  nullptr, "", {"addons://disabled/vrin.pvrclient", "return"}));
}

// Destroys the client and, for a restart, creates it again under the same id. True means that the
// client was known, not that Create succeeded; a client that failed is picked up by a later pass
// of UpdateAndInitialiseClients while its add-on is still listed.
bool CPVRClients::RestartOrStopClient(const ADDON::AddonPtr& addon, bool restart)
{
  // Held across Destroy and Create, so look-ups on other threads wait until the restart is over.
  // GetClientId and GetClient take the same lock again on this thread, which requires
  // m_critSection to be recursive.
  CScopedLock lock(m_critSection);
  const int clientId = GetClientId(addon);
  ClientRef client;
  if (!GetClient(clientId, client))
    return false;
  client->Destroy();
  if (restart)
    client->Create(clientId);
  return true;
}

// Passes saved settings on to the running client when they were saved through a different add-on
// object with the same id.
void CPVRClients::TakeSettings(const ADDON::IAddon& saved)
{
  ClientRef client;
  {
    CScopedLock lock(m_critSection);
    GetClient(GetClientId(saved.ID()), client);
  }
  // Outside the clients' lock: the library may ask for a restart, which
  // takes it.
  if (client != nullptr && client.get() != &saved)
    client->TakeSettings();
}

bool CPVRClients::RequestRestart(ADDON::AddonPtr addon, bool)
{
  return RestartOrStopClient(addon, true);
}

// Only stops the client. Its map entry and id remain, so enabling the add-on later brings back the
// same client.
bool CPVRClients::RequestRemoval(ADDON::AddonPtr addon)
{
  return RestartOrStopClient(addon, false);
}

void CPVRClients::Notify(const Observable&, const ObservableMessage msg)
{
  if (static_cast<int>(msg) == ADDON::CAddonMgr::AddonsChanged)
    UpdateAddons();
}

// Process sets this after its first pass. Add-ons found and disabled during start-up thus don't
// count as changes that call for a manager restart.
bool CPVRClients::RestartsOnAddonChange() const
{
  CScopedLock lock(m_critSection);
  return m_bRestartManagerOnAddonChanged;
}

// AutoconfigureAll can be called from a thread other than the worker. The thread's own Sleep is
// used only on the worker itself; another caller just sleeps for the given time.
void CPVRClients::Wait(unsigned milliseconds)
{
  if (CThread::GetCurrentThread() == this)
    Sleep(milliseconds);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The worker's loop. The first pass also handles the case of having no back-end; after that, a
// pass runs about every second and retries clients that are not ready.
void CPVRClients::Process()
{
  // Registering comes before the first fetch, so a change that happens during the fetch still
  // leads to a notification instead of being missed.
  ADDON::CAddonMgr::RegisterAddonMgrCallback(ADDON::ADDON_PVRCLIENT, this);
  ADDON::CAddonMgr::GetInstance().RegisterObserver(this);
  UpdateAddons();

  bool first = true;
  while (!VrinCore::IsApplicationStopping() && !m_bStop)
  {
    UpdateAndInitialiseClients();
    if (first)
    {
      first = false;
      bool notice = false;
      {
        CScopedLock lock(m_critSection);
        // If UpdateAddons has already told the user that there are no add-ons, the search and the
        // second message are skipped.
        notice = m_bNoAddonWarningDisplayed;
      }
      // From here on an enabled or disabled back-end restarts the manager,
      // also while the user is told there is none.
      {
        CScopedLock lock(m_critSection);
        m_bRestartManagerOnAddonChanged = true;
      }
      // The count is asked again after the search fails, because the search takes seconds and a
      // back-end may have been enabled in that time. A successful search sets the warning flag,
      // which also keeps UpdateAddons from warning later.
      if (!AnyClientEnabled() && !notice)
      {
        if (AutoconfigureAll())
        {
          CScopedLock lock(m_critSection);
          m_bNoAddonWarningDisplayed = true;
        }
        else if (!AnyClientEnabled())
        {
          NotifyNoClients();
        }
      }
      // Goes straight into the second pass without the pause, so a back-end enabled by the search
      // is created at once.
      continue;
    }
    Wait(1000);
  }
}

// ---- routed operations ----

template<class Call>
int CPVRClients::ForEachCreated(const char* function, const char* text, Call&& call)
{
  ClientRefMap clients;
  CopyCreatedClients(clients);
  int error = PVR_RESULT_OK;
  for (const auto& [id, client] : clients)
  {
    const int result = call(*client);
    if (result != PVR_RESULT_OK && result != PVR_RESULT_NOT_IMPLEMENTED)
    {
      CLog::Log(LOGERROR, text, function, id, PVRResultText(result));
      error = result;
    }
  }
  return error;
}

template<class Call>
int CPVRClients::OnOwner(const char* function, const char* text, int clientId, Call&& call)
{
  ClientRef client;
  int result = PVR_RESULT_UNKNOWN;
  if (GetClient(clientId, client) && client->IsReady())
    result = call(*client);
  if (result != PVR_RESULT_OK && text != nullptr)
    CLog::Log(LOGERROR, text, function, clientId, PVRResultText(result));
  return result;
}

int CPVRClients::GetChannels(IPVRListTarget& channels, bool radio)
{
  return ForEachCreated("PVR::CPVRClients::GetChannels",
                        "PVR - %s - cannot get channels from client '%d': %s",
                        [&](CPVRClient& client) { return client.GetChannels(channels, radio); });
}

int CPVRClients::GetChannelGroups(IPVRListTarget& groups, bool radio)
{
  return ForEachCreated("PVR::CPVRClients::GetChannelGroups",
                        "PVR - %s - cannot get groups from client '%d': %s",
                        [&](CPVRClient& client) { return client.GetChannelGroups(groups, radio); });
}

int CPVRClients::GetChannelGroupMembers(IPVRListTarget& group, const PVR_GROUP_INFO& info)
{
  return ForEachCreated(
      "PVR::CPVRClients::GetChannelGroupMembers",
      "PVR - %s - cannot get group members from client '%d': %s",
      [&](CPVRClient& client) { return client.GetChannelGroupMembers(group, info); });
}

int CPVRClients::GetTimers(IPVRListTarget& timers)
{
  return ForEachCreated("PVR::CPVRClients::GetTimers",
                        "PVR - %s - cannot get timers from client '%d': %s",
                        [&](CPVRClient& client) { return client.GetTimers(timers); });
}

int CPVRClients::GetRecordings(IPVRListTarget& recordings, bool deleted)
{
  return ForEachCreated(
      "PVR::CPVRClients::GetRecordings", "PVR - %s - cannot get recordings from client '%d': %s",
      [&](CPVRClient& client) { return client.GetRecordings(recordings, deleted); });
}

// Written out instead of using OnOwner because its log line also carries the channel name, which
// OnOwner's fixed arguments have no place for.
int CPVRClients::GetEPGForChannel(int clientId, const PVR_CHANNEL_INFO& channel,
                                  IPVRListTarget& epg, time_t start, time_t end)
{
  ClientRef client;
  int result = PVR_RESULT_UNKNOWN;
  if (GetClient(clientId, client) && client->IsReady())
    result = client->GetEPGForChannel(channel, epg, start, end);
  if (result != PVR_RESULT_OK)
    CLog::Log(LOGERROR, "PVR - %s - cannot get EPG for channel '%s' from client '%d': %s",
              "PVR::CPVRClients::GetEPGForChannel", RecordText(channel.strChannelName).c_str(),
              clientId, PVRResultText(result));
  return result;
}

int CPVRClients::AddTimer(int clientId, const PVR_TIMER_INFO& timer)
{
  return OnOwner("PVR::CPVRClients::AddTimer", "PVR - %s - cannot add timer to client '%d': %s",
                 clientId, [&](CPVRClient& client) { return client.AddTimer(timer); });
}

int CPVRClients::UpdateTimer(int clientId, const PVR_TIMER_INFO& timer)
{
  return OnOwner("PVR::CPVRClients::UpdateTimer",
                 "PVR - %s - cannot update timer on client '%d': %s", clientId,
                 [&](CPVRClient& client) { return client.UpdateTimer(timer); });
}

int CPVRClients::RenameTimer(int clientId, const PVR_TIMER_INFO& timer)
{
  return OnOwner("PVR::CPVRClients::RenameTimer",
                 "PVR - %s - cannot rename timer on client '%d': %s", clientId,
                 [&](CPVRClient& client) { return client.RenameTimer(timer); });
}

int CPVRClients::DeleteTimer(int clientId, const PVR_TIMER_INFO& timer, bool force)
{
  // The null text keeps a refused deletion out of the error log; the caller sees the result and
  // can act on it, for instance by calling again with force.
  return OnOwner("PVR::CPVRClients::DeleteTimer", nullptr, clientId,
                 [&](CPVRClient& client) { return client.DeleteTimer(timer, force); });
}

int CPVRClients::RenameRecording(int clientId, const PVR_RECORDING_INFO& recording)
{
  return OnOwner("PVR::CPVRClients::RenameRecording",
                 "PVR - %s - cannot rename recording on client '%d': %s", clientId,
                 [&](CPVRClient& client) { return client.RenameRecording(recording); });
}

int CPVRClients::DeleteRecording(int clientId, const PVR_RECORDING_INFO& recording)
{
  return OnOwner("PVR::CPVRClients::DeleteRecording",
                 "PVR - %s - cannot delete recording from client '%d': %s", clientId,
                 [&](CPVRClient& client) { return client.DeleteRecording(recording); });
}

int CPVRClients::UndeleteRecording(int clientId, const PVR_RECORDING_INFO& recording)
{
  // A recording that is not marked as deleted is turned away before any client is asked.
  if (!recording.bIsDeleted)
    return PVR_RESULT_UNKNOWN;
  return OnOwner("PVR::CPVRClients::UndeleteRecording",
                 "PVR - %s - cannot undelete recording from client '%d': %s", clientId,
                 [&](CPVRClient& client) { return client.UndeleteRecording(recording); });
}

// Empties the trash of ready clients that support undelete and have deleted recordings. With
// several candidates the user picks one or all; with a single one there is no question, and with
// none the result is PVR_RESULT_OK.
int CPVRClients::DeleteAllRecordingsFromTrash()
{
  const char* function = "PVR::CPVRClients::DeleteAllRecordingsFromTrash";
  ClientRefMap clients;
  CopyCreatedClients(clients);
  std::vector<std::pair<int, ClientRef>> candidates;
  for (const auto& [id, client] : clients)
    if (client->GetAddonCapabilities().bSupportsRecordingsUndelete &&
        client->GetRecordingsAmount(true) > 0)
      candidates.emplace_back(id, client);

  const auto empty = [&](const std::pair<int, ClientRef>& candidate) {
    const int result = candidate.second->DeleteAllRecordingsFromTrash();
    if (result != PVR_RESULT_OK)
      CLog::Log(LOGERROR, "PVR - %s - cannot delete all recordings from client '%d': %s", function,
                candidate.first, PVRResultText(result));
    return result;
  };

  if (candidates.size() > 1)
  {
    auto* select = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
    if (select == nullptr)
      return PVR_RESULT_OK;
    select->Reset();
    select->SetHeading(CVariant{19292});
    // This entry comes before the back-ends and stands for all of them, so index 0 means all and
    // index n means candidates[n - 1].
    select->Add(CLocalizeStrings::GetApplicationStrings().Get(24032));
    for (const auto& candidate : candidates)
      select->Add(candidate.second->GetBackendName());
    select->Open();
    const int chosen = select->GetSelectedIndex();
    // The upper bound is the number of candidates and not one less, because of the extra first
    // entry. With 3 back-ends the indexes run from 0 to 3, and choosing 2 empties candidates[1].
    // Cancelling counts as success with nothing deleted.
    if (chosen < 0 || chosen > static_cast<int>(candidates.size()))
      return PVR_RESULT_OK;
    if (chosen > 0)
      return empty(candidates[chosen - 1]);
  }

  // Reached with one candidate, with none, or after choosing all. The loop goes on past a failure
  // and returns the last error.
  int error = PVR_RESULT_OK;
  for (const auto& candidate : candidates)
  {
    const int result = empty(candidate);
    if (result != PVR_RESULT_OK)
      error = result;
  }
  return error;
}

// Appends the types of all ready clients to the caller's vector; the overload for one client
// replaces its contents instead.
int CPVRClients::GetTimerTypes(std::vector<CPVRTimerTypePtr>& types) const
{
  ClientRefMap clients;
  CopyCreatedClients(clients);
  int error = PVR_RESULT_OK;
  for (const auto& [id, client] : clients)
  {
    // The copy held only ready clients, but one may have stopped since. It is skipped and reported
    // as rejected, while the others still add their types.
    if (!client->IsReady())
    {
      CLog::Log(LOGERROR, "PVR - %s - cannot get timer types from client '%d': %s",
                "PVR::CPVRClients::GetTimerTypes", id, PVRResultText(PVR_RESULT_REJECTED));
      error = PVR_RESULT_REJECTED;
      continue;
    }
    const auto& own = client->GetTimerTypes();
    types.insert(types.end(), own.begin(), own.end());
  }
  return error;
}

int CPVRClients::GetTimerTypes(std::vector<CPVRTimerTypePtr>& types, int clientId) const
{
  ClientRef client;
  if (GetClient(clientId, client) && client->IsReady())
  {
    types = client->GetTimerTypes();
    return PVR_RESULT_OK;
  }
  CLog::Log(LOGERROR, "PVR - %s - cannot get timer types from client '%d': %s",
            "PVR::CPVRClients::GetTimerTypes", clientId, PVRResultText(PVR_RESULT_UNKNOWN));
  return PVR_RESULT_UNKNOWN;
}

template<class Call>
bool CPVRClients::ChannelEdit(int clientId, bool showNotImplemented, Call&& call)
{
  ClientRef client;
  if (!GetClient(clientId, client) || !client->IsReady())
  {
    CLog::Log(LOGERROR, "PVR - %s - cannot find client %d", "PVR::CPVRClients::ChannelEdit",
              clientId);
    return false;
  }
  const int result = call(*client);
  if (result == PVR_RESULT_NOT_IMPLEMENTED)
  {
    if (showNotImplemented)
      CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{19038});
    return true;
  }
  return result == PVR_RESULT_OK;
}

bool CPVRClients::OpenDialogChannelAdd(int clientId, const PVR_CHANNEL_INFO& channel)
{
  return ChannelEdit(clientId, true,
                     [&](CPVRClient& client) { return client.OpenDialogChannelAdd(channel); });
}

bool CPVRClients::OpenDialogChannelSettings(int clientId, const PVR_CHANNEL_INFO& channel)
{
  return ChannelEdit(clientId, true,
                     [&](CPVRClient& client) { return client.OpenDialogChannelSettings(channel); });
}

bool CPVRClients::DeleteChannel(int clientId, const PVR_CHANNEL_INFO& channel)
{
  return ChannelEdit(clientId, true,
                     [&](CPVRClient& client) { return client.DeleteChannel(channel); });
}

bool CPVRClients::RenameChannel(int clientId, const PVR_CHANNEL_INFO& channel)
{
  // A back-end that can't rename channels passes silently here, unlike with the other channel
  // edits, which show a message.
  return ChannelEdit(clientId, false,
                     [&](CPVRClient& client) { return client.RenameChannel(channel); });
}

namespace
{

template<class Has>
bool Capable(const CPVRClients& clients, int clientId, Has&& has)
{
  ClientRef client;
  return clients.GetClient(clientId, client) && client->IsReady() &&
         has(client->GetAddonCapabilities());
}

} // namespace

bool CPVRClients::SupportsTimers(int clientId) const
{
  return Capable(*this, clientId, [](const PVR_CAPABILITIES& c) { return c.bSupportsTimers; });
}

bool CPVRClients::SupportsTimers() const
{
  ClientRefMap clients;
  CopyCreatedClients(clients);
  return std::any_of(clients.begin(), clients.end(), [](const auto& entry) {
    return entry.second->GetAddonCapabilities().bSupportsTimers;
  });
}

bool CPVRClients::SupportsRecordings(int clientId) const
{
  return Capable(*this, clientId, [](const PVR_CAPABILITIES& c) { return c.bSupportsRecordings; });
}

bool CPVRClients::SupportsEPG(int clientId) const
{
  return Capable(*this, clientId, [](const PVR_CAPABILITIES& c) { return c.bSupportsEPG; });
}

bool CPVRClients::SupportsChannelSettings(int clientId) const
{
  return Capable(*this, clientId,
                 [](const PVR_CAPABILITIES& c) { return c.bSupportsChannelSettings; });
}

bool CPVRClients::SupportsChannelScan(int clientId) const
{
  return Capable(*this, clientId, [](const PVR_CAPABILITIES& c) { return c.bSupportsChannelScan; });
}

std::vector<ClientRef> CPVRClients::ClientsWithChannelScan() const
{
  std::vector<ClientRef> clients;
  CScopedLock lock(m_critSection);
  for (const auto& [id, client] : m_clientMap)
    if (client->IsReady() && client->GetAddonCapabilities().bSupportsChannelScan)
      clients.push_back(client);
  return clients;
}

// ---- playing state ----

void CPVRClients::SetPlaying(int clientId, bool channel, bool recording)
{
  ClientRef client;
  const bool found = GetClient(clientId, client);
  CScopedLock lock(m_critSection);
  m_playingClientId = clientId;
  m_playingClient = found ? client : nullptr;
  m_bIsPlayingLiveTV = channel;
  m_bIsPlayingRecording = recording;
  // The name is kept as a copy, so PlayingClientName can answer without looking up or asking the
  // client.
  m_strPlayingClientName = found ? client->GetFriendlyName() : std::string();
}

void CPVRClients::ClearPlaying()
{
  CScopedLock lock(m_critSection);
  m_bIsPlayingLiveTV = false;
  m_bIsPlayingRecording = false;
  m_playingClientId = -2;
  m_playingClient.reset();
  m_strPlayingClientName.clear();
}

int CPVRClients::PlayingClientId() const
{
  CScopedLock lock(m_critSection);
  // The condition covers both flags, as || binds tighter than the conditional operator. The stored
  // id counts only while one of them is set.
  return m_bIsPlayingLiveTV || m_bIsPlayingRecording ? m_playingClientId : NoPlayingClient;
}

bool CPVRClients::GetPlayingClient(ClientRef& client) const
{
  // The reference may be filled in even if the result is false, namely when the client exists but
  // is not ready. Only the return value tells whether to use it.
  return GetClient(PlayingClientId(), client) && client->IsReady();
}

std::string CPVRClients::PlayingClientName() const
{
  CScopedLock lock(m_critSection);
  return m_strPlayingClientName;
}

bool CPVRClients::IsPlaying() const
{
  CScopedLock lock(m_critSection);
  return m_bIsPlayingLiveTV || m_bIsPlayingRecording;
}

bool CPVRClients::IsPlayingRecording() const
{
  CScopedLock lock(m_critSection);
  return m_bIsPlayingRecording;
}

// ---- other operations ----

std::vector<BackendInfo> CPVRClients::CollectBackendInfo() const
{
  ClientRefMap clients;
  {
    CScopedLock lock(m_critSection);
    // Copied so that the queries below, several for each back-end, run without holding up look-ups
    // on other threads.
    clients = m_clientMap;
  }
  std::vector<BackendInfo> result;
  for (const auto& [id, client] : clients)
  {
    if (!client->IsReady())
      continue;
    BackendInfo info;
    if (client->GetDriveSpace(info.diskTotal, info.diskUsed) == PVR_RESULT_OK)
    {
      // Sizes are scaled by 1024 only if the client delivered them; a reported 2048 becomes
      // 2097152.
      info.diskTotal *= 1024;
      info.diskUsed *= 1024;
    }
    info.channels = client->GetChannelsAmount();
    info.timers = client->GetTimersAmount();
    info.recordings = client->GetRecordingsAmount(false);
    info.deletedRecordings = client->GetRecordingsAmount(true);
    info.name = client->GetBackendName();
    info.version = client->GetBackendVersion();
    info.host = client->GetConnectionString();
    result.push_back(std::move(info));
  }
  return result;
}

std::string CPVRClients::BackendHostOf(int clientId) const
{
  ClientRef client;
  return GetClient(clientId, client) && client->IsReady() ? client->GetBackendHostname()
                                                          : std::string();
}

bool CPVRClients::OffersMenuHooks(int clientId, int category) const
{
  ClientRef client;
  // A negative id stands for the client being played. RunMenuHook falls back to the same client.
  return GetClient(clientId < 0 ? PlayingClientId() : clientId, client) && client->IsReady() &&
         client->OffersMenuHooks(category);
}

// Settles on a client, then on one of its hooks, and calls it. The user is asked only where there
// is a real choice, and nothing is called if no ready client offers the category or the choice of
// hook is cancelled.
void CPVRClients::RunMenuHook(int clientId, int category, const CPVRClient::MenuHookItem* item)
{
  auto* select = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  if (clientId < 0)
  {
    // Settings hooks are not tied to playback, so the client may be any ready one: a single client
    // is taken directly, several are offered for choice.
    if (category == PVR_MENUHOOK_SETTING)
    {
      ClientRefMap clients;
      CopyCreatedClients(clients);
      if (clients.size() == 1)
      {
        clientId = clients.begin()->first;
      }
      else if (clients.size() > 1 && select != nullptr)
      {
        select->Reset();
        select->SetHeading(CVariant{19196});
        for (const auto& [id, client] : clients)
          select->Add(client->GetBackendName());
        select->Open();
        const int chosen = select->GetSelectedIndex();
        // The rows were added in the map's order, so the chosen index counts from the map's
        // beginning. Cancelling leaves the id negative, and the playing client is tried next.
        if (chosen >= 0 && chosen < static_cast<int>(clients.size()))
          clientId = std::next(clients.begin(), chosen)->first;
      }
    }
    if (clientId < 0)
      clientId = PlayingClientId();
  }

  ClientRef client;
  if (!GetClient(clientId, client) || !client->IsReady() || !client->OffersMenuHooks(category))
    return;

  std::vector<PVR_MENU_ENTRY> hooks;
  // Hooks marked for all categories belong in every menu. The filtered list is what the dialog
  // shows, so the chosen index refers to it and not to the client's full list.
  for (const PVR_MENU_ENTRY& hook : client->GetMenuHooks())
    if (hook.category == category || hook.category == PVR_MENUHOOK_ALL)
      hooks.push_back(hook);
  if (hooks.empty())
    return;

  size_t chosen = 0;
  if (hooks.size() > 1)
  {
    // Checked only here, since a single hook needs no dialog and runs without one.
    if (select == nullptr)
      return;
    select->Reset();
    select->SetHeading(CVariant{19196});
    for (const PVR_MENU_ENTRY& hook : hooks)
      select->Add(client->GetString(hook.iLocalizedStringId));
    select->Open();
    const int index = select->GetSelectedIndex();
    if (index < 0 || index >= static_cast<int>(hooks.size()))
      return;
    chosen = static_cast<size_t>(index);
  }
  client->CallMenuHook(hooks[chosen], item);
}

// Lets the user choose among the clients that can scan, stops the updates, scans and starts the
// updates again. The call returns only after all this is done.
void CPVRClients::StartChannelScan()
{
  const char* function = "PVR::CPVRClients::StartChannelScan";
  {
    // Checked and set at once: two callers must not both start a scan.
    CScopedLock lock(m_critSection);
    if (m_bChannelScanRunning)
    {
      CLog::Log(LOGNOTICE, "PVR - %s - a channel scan is already running", function);
      return;
    }
    m_bChannelScanRunning = true;
  }
  const std::vector<ClientRef> candidates = ClientsWithChannelScan();
  // Every way out from here on must call this; otherwise the flag would stay set and later scans
  // would be refused as already running.
  const auto finish = [this] {
    CScopedLock lock(m_critSection);
    m_bChannelScanRunning = false;
  };

  if (candidates.empty())
  {
    CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{19192});
    finish();
    return;
  }

  ClientRef scanClient = candidates.front();
  if (candidates.size() > 1)
  {
    auto* select = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
    int chosen = -1;
    if (select != nullptr)
    {
      select->Reset();
      select->SetHeading(CVariant{19119});
      for (const ClientRef& candidate : candidates)
        select->Add(candidate->GetFriendlyName());
      select->Open();
      chosen = select->GetSelectedIndex();
    }
    // Covers a missing dialog too, because chosen then keeps its initial -1.
    if (chosen < 0 || chosen >= static_cast<int>(candidates.size()))
    {
      finish();
      return;
    }
    scanClient = candidates[static_cast<size_t>(chosen)];
  }

  CLog::Log(LOGNOTICE, "PVR - %s - starting to scan for channels on client %s", function,
            scanClient->GetFriendlyName().c_str());
  const unsigned int started = VrinThreads::SystemClockMillis();
  // The worker or the owner's updates must not use the back-ends during a scan. Without a callback
  // from the owner, only this object's own thread is stopped.
  if (m_stopUpdates)
    m_stopUpdates();
  else
    Stop();

  if (scanClient->StartChannelScan() != PVR_RESULT_OK)
    CGUIDialogOK::ShowAndGetInput(CVariant{19111}, CVariant{19193});

  // Runs after a failed scan as well, so the updates always come back. It must match the branch
  // taken above: the owner's callbacks as a pair, or Stop and Start.
  if (m_startUpdates)
    m_startUpdates();
  else
    Start();
  // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to 10
  // gives 16. The time includes restarting the updates.
  const unsigned int elapsed = VrinThreads::SystemClockMillis() - started;
  CLog::Log(LOGNOTICE, "PVRManager - %s - channel scan finished after %li.%li seconds", function,
            static_cast<long>(elapsed / 1000), static_cast<long>(elapsed % 1000));
  finish();
}

bool CPVRClients::ChannelScanRunning() const
{
  CScopedLock lock(m_critSection);
  return m_bChannelScanRunning;
}

} // namespace PVR
