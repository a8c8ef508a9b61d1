/*
 * Fills the service tables through which other parts of the program reach the application, the
 * player, the skin, the databases and the managers. WireApplication runs the steps in turn; a step
 * stores small functions with CServiceStore's Update and sets just the fields it is responsible
 * for, so several steps can share one table. Most of these functions look their target up when
 * they are called, not when they are stored, and give a neutral answer while it does not exist, so
 * the tables can be filled before the application is made. Requests from other threads that touch
 * main-thread state are posted through the messenger, with records that must live until they are
 * run.
 */
#include "application/ApplicationWiring.h"

#include "addons/Addon.h"
#include "addons/AddonMgr.h"
#include "addons/AddonRecords.h"
#include "addons/AddonsServices.h"
#include "addons/binary/BinaryAddonServices.h"
#include "addons/kinds/Resource.h"
#include "addons/kinds/ResourceServices.h"
#include "addons/kinds/Service.h"
#include "addons/kinds/SkinInfo.h"
#include "addons/repository/RepositoryUpdater.h"
#include "addons/windows/GUIDialogAddonSettings.h"
#include "application/AddonLookup.h"
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationPowerServices.h"
#include "application/ApplicationServices.h"
#include "application/Autorun.h"
#include "application/BuiltinWindows.h"
#include "application/CommandLineServices.h"
#include "application/IActionListener.h"
#include "application/LangInfo.h"
#include "application/LanguageAddons.h"
#include "application/LibraryScanServices.h"
#include "application/PasswordManager.h"
#include "application/SaveFileStateServices.h"
#include "application/ScreenCalibrationServices.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "audio/dsp/ActiveAEDSP.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/AudioDSPManagerServices.h"
#include "audio/engine/AEEngineAccess.h"
#include "commands/AnnouncementManager.h"
#include "commands/BuiltinsServices.h"
#include "commands/CallerRule.h"
#include "core/DateTimeServices.h"
#include "core/Environment.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/DialogsServices.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogPlayEject.h"
#include "dialogs/GUIDialogVolumeBar.h"
#include "dialogs/PlayerOsdServices.h"
#include "eventlog/EventLogWiring.h"
#include "filesystem/DirectoryPromptServices.h"
#include "filesystem/File.h"
#include "filesystem/FileServices.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "filesystem/protocols/PluginDirectoryServices.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "gui/GUIColorManagerServices.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/SkinIncludeServices.h"
#include "gui/SkinIncludes.h"
#include "gui/controls/PlaybackControlsServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/info/GUIInfoPlayerServices.h"
#include "gui/info/SkinVariableString.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaTypes.h"
#include "items/SortUtilsServices.h"
#include "items/StreamDetailsServices.h"
#include "jobs/services/SeekHandler.h"
#include "jobs/services/SeekHandlerServices.h"
#include "jsonrpc/lib/RpcCore.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/windows/PictureCommands.h"
#include "platform/win32/MediaManagerServices.h"
#include "platform/win32/PowerManagerServices.h"
#include "platform/win32/SoundDeviceMonitor.h"
#include "platform/win32/Win32UtilServices.h"
#include "platform/win32/WinEventsServices.h"
#include "player/IPlayer.h"
#include "player/TeletextCache.h"
#include "player/core/PlayerCoreServices.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/external/ExternalPlayer.h"
#include "player/external/ExternalPlayerServices.h"
#include "player/selection/PlayerCoreFactory.h"
#include "player/streams/inputs/InputStreamServices.h"
#include "player/video/RenderManager.h"
#include "player/videoplayer/RadioDataServices.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistPlayerServices.h"
#include "profiles/ProfilesManager.h"
#include "profiles/ProfilesServices.h"
#include "rendering/TextureBundleServices.h"
#include "rendering/gui/FontManagerServices.h"
#include "rendering/gui/ScreenshotServices.h"
#include "rendering/gui/TextureManagerServices.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"
#include "scripting/lib/ScriptAddonServices.h"
#include "scripting/lib/ScriptApiServices.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/SkinSettings.h"
#include "settings/windows/GUIDialogLockSettings.h"
#include "settings/windows/SettingsWindowsServices.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/jobs/VideoLibraryQueue.h"
#include "video/teletext/TeletextDecoder.h"
#include "video/thumbs/VideoThumbLoader.h"
#include "video/windows/GUIDialogVideoBookmarks.h"
#include "video/windows/PlaybackSettingsServices.h"
#include "video/windows/PlayerController.h"
#include "video/windows/VideoWindowsServices.h"
#include "windows/FileManagerServices.h"
#include "windows/MediaWindowServices.h"
#include "windows/TopWindowsServices.h"
#include "windows/WindowsServices.h"

#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "network/services/NetworkServices.h"
#include "network/services/NetworkServicesServices.h"
#include "network/upnp/UPnPClientWiring.h"
#include "network/wakeonaccess/WakeOnAccessServices.h"
#include "network/zeroconf/ZeroconfBrowser.h"
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace
{

// Handed out as the start window while no skin is loaded; a loaded skin names its own through
// GetStartWindow.
constexpr int WindowHome = 10000;

// The library's content kind of a tag: 1 movie, 2 tv show, 3 music video,
// 4 episode, 5 movie set.
int VideoContentKind(const CVideoInfoTag& tag)
{
  // A type that matches none of the four tests ends as 1, so this value cannot tell a movie from
  // an unknown type. The value 0 is not produced here: getCurrentContentKind returns it for an
  // item that has no video tag.
  if (tag.m_type == MediaTypeTvShow)
    return 2;
  if (tag.m_type == MediaTypeMusicVideo)
    return 3;
  if (tag.m_type == MediaTypeEpisode)
    return 4;
  if (tag.m_type == MediaTypeVideoCollection)
    return 5;
  return 1;
}

// Main-thread half of the external player's wake request, reached through g_wakeScreen. The
// argument goes unused, as the record carries a null pointer and there is nothing to hand over.
void WakeScreen(void*)
{
  CApplicationPowerHandling& power = CApplicationPowerHandling::GetInstance();
  power.ResetScreenSaver();
  // False says that no power command caused the wake, which is the meaning the input table gives
  // this argument.
  power.WakeUpScreenSaverAndDPMS(false);
}

// Main-thread half of the radio's refresh request, reached through g_refreshPlayingItem. It hands
// the info manager a new copy of the application's item, so that changes made to the item since
// the last copy are shown.
void RefreshPlayingItem(void*)
{
  CApplication* application = CApplication::Created();
  CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance();
  // The request was posted earlier from another thread, so playback may have ended by the time it
  // runs. Then there is no playing item to show, and the info manager keeps what it has.
  if (application != nullptr && info != nullptr && application->GetAppPlayer().IsPlaying())
    info->SetCurrentItem(CFileItem(application->CurrentFileItem()));
}

// A field of the playing item's music tag from the radio data, applied on
// the main thread, which owns the item; the record frees itself.
struct RadioTagChange
{
  // The messenger is given the address of this member, while its userptr is set to the whole
  // record, which is how Apply finds the field and the value again. The record must stay where it
  // is once userptr has been set.
  MIVO::MESSAGING::AppMessageCallback call;
  RadioMusicField field;
  // The record's own copy of the text: the radio thread's string may be gone before the main
  // thread gets to it.
  std::string value;

  // Static, so that it fits the plain function pointer of the callback; the record comes back
  // through the void argument. It runs once for a record, because it frees it.
  static void Apply(void* self)
  {
    // Ownership is taken before anything else, so the early returns below free the record as well
    // as the normal end does.
    std::unique_ptr<RadioTagChange> change(static_cast<RadioTagChange*>(self));
    CApplication* application = CApplication::Created();
    // Checked again here although the sender checked for the application too: between the post and
    // this call playback may have stopped, and the tag would then belong to no playing song.
    if (application == nullptr || !application->GetAppPlayer().IsPlaying())
      return;
    MUSIC_INFO::CMusicInfoTag* tag = application->CurrentFileItem().GetMusicInfoTag();
    if (tag == nullptr)
      return;
    // One message carries one field. Two changes sent in a row are two records, and each leaves
    // the other fields of the tag as they are.
    switch (change->field)
    {
      case RadioMusicField::Genre:
        tag->SetGenre(change->value);
        break;
      case RadioMusicField::Title:
        tag->SetTitle(change->value);
        break;
      case RadioMusicField::Artist:
        tag->SetArtist(change->value);
        break;
      case RadioMusicField::Album:
        tag->SetAlbum(change->value);
        break;
      case RadioMusicField::TrackNumber:
        // strtol reads leading digits and stops at the first other character: "7/12" gives 7, and
        // a text that does not start with a number gives 0. No error is raised in either case.
        tag->SetTrackNumber(static_cast<int>(std::strtol(change->value.c_str(), nullptr, 10)));
        break;
    }
    // The radio's text is the song's: reading the item again keeps it.
    tag->SetLoaded(true);
  }
};

// These two records have static storage because the messenger receives their address and uses it
// later. Nothing in them changes after start-up, so several posts of the same record may be
// waiting at once.
MIVO::MESSAGING::AppMessageCallback g_wakeScreen{&WakeScreen, nullptr};
MIVO::MESSAGING::AppMessageCallback g_refreshPlayingItem{&RefreshPlayingItem, nullptr};

// Runs the record's function on the main thread later, without waiting: a
// player's thread that waited could hold up a main thread that waits for the
// player.
void PostToMainThread(MIVO::MESSAGING::AppMessageCallback& record)
{
  // With no application the request is dropped, not kept for later; a wake or a refresh has
  // nothing to act on at that point.
  if (CApplication::Created() == nullptr)
    return;
  // The address is posted, not a copy, so the record must still exist when the main thread runs
  // it. A record made on the caller's stack would be gone by then.
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1, &record);
}

// The language information answers once something has made it.
void WireLanguageInformation()
{
  // The functions of this step ask for the language object at each call. Until it exists they
  // answer with empty text or an empty set, and a language changed later is picked up without
  // wiring again.
  CServiceStore<DateTimeServices>::Update([](DateTimeServices& dateTime) {
    dateTime.getDateFormat = [](bool longDate) {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      if (info == nullptr)
        return std::string();
      return longDate ? info->GetLongDateFormat() : info->GetShortDateFormat();
    };
    dateTime.getTimeFormat = [] {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      return info != nullptr ? info->GetTimeFormat() : std::string();
    };
    dateTime.getMeridiemSymbol = [](bool pm) {
      if (CLangInfo::GetCreatedInstance() == nullptr)
        return std::string();
      // The conversion is a static call and would work without an object, yet the object is
      // checked first, so the symbol stays empty just as the date and time formats do until the
      // language is known.
      return CLangInfo::MeridiemSymbolToString(pm ? CLangInfo::MeridiemSymbolPM
                                                  : CLangInfo::MeridiemSymbolAM);
    };
  });
  CServiceStore<BinaryAddonServices>::Update([](BinaryAddonServices& binaryAddons) {
    binaryAddons.getRegionLanguageCode = [] {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      return info != nullptr ? info->GetCurrentRegion().m_strLangLocaleCodeTwoChar : std::string();
    };
  });
  CServiceStore<AddonsServices>::Update([](AddonsServices& addons) {
    addons.getCurrentLocale = [] {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      return info != nullptr ? info->GetLocale().ToShortName() : std::string();
    };
  });
  CServiceStore<SortUtilsServices>::Update([](SortUtilsServices& sorting) {
    sorting.getSortTokens = [] {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      return info != nullptr ? info->GetSortTokens() : std::set<std::string>();
    };
  });
  CServiceStore<StreamDetailsServices>::Update([](StreamDetailsServices& streams) {
    streams.getSubtitleLanguage = [] {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      return info != nullptr ? info->GetSubtitleLanguage() : std::string();
    };
  });
  CServiceStore<PlayerCoreServices>::Update([](PlayerCoreServices& player) {
    player.preferredAudioLanguage = [] {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      if (info == nullptr)
        return std::string();
      // The audio language wins when one is set, and the general language code stands in for an
      // empty one. With audio "ger" and code "eng" the answer is "ger"; with no audio language it
      // is "eng".
      return info->GetAudioLanguage().empty() ? info->GetLanguageCode() : info->GetAudioLanguage();
    };
  });
  CServiceStore<InputStreamServices>::Update([](InputStreamServices& inputs) {
    inputs.getDvdLanguages = [] {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      if (info == nullptr)
        return DvdLanguages();
      // Filled by position: menu, audio, subtitle. The order has to match the fields of
      // DvdLanguages, since three strings in the wrong order would still compile.
      return DvdLanguages{info->GetDVDMenuLanguage(), info->GetDVDAudioLanguage(),
                          info->GetDVDSubtitleLanguage()};
    };
  });
}

// The messenger and the plug-in folder ask the application, from its Create
// stage on, whether they run on its thread and whether it stops; the window
// procedure and the utilities read and set its flags once it exists. It is
// not created here.
namespace
{

// The sound-card monitor of each registered notification client.
struct AudioNotifications
{
  // Guards the map, not the work of the monitors: UnregisterAudioNotifications takes a monitor out
  // under the lock and stops it after letting go.
  std::mutex lock;
  // Keyed by the client's address. The map owns the monitors but not the clients, so a client has
  // to be unregistered before it is destroyed.
  std::map<CMMNotificationClient*, std::unique_ptr<CSoundDeviceMonitor>> monitors;
};

AudioNotifications& Notifications()
{
  // Made on the first call, which C++ keeps to one construction even when two threads arrive
  // together, and shared by registering and unregistering.
  static AudioNotifications notifications;
  return notifications;
}

// Turns one change seen by a monitor into the matching call on the client. The card's name is
// converted from UTF-8 to wide text, because the client takes its device ids that way.
void NotifyClient(CMMNotificationClient& client, SoundCardChange change, const std::string& card)
{
  const std::wstring id = CEnvironment::Utf8ToWide(card);
  switch (change)
  {
    case SoundCardChange::Added:
      client.OnDeviceAdded(id);
      break;
    case SoundCardChange::Removed:
      client.OnDeviceRemoved(id);
      break;
    case SoundCardChange::Changed:
      // The card is still there: a change is one of a present card.
      client.OnDeviceStateChanged(id, CMMNotificationClient::DEVICE_STATE_ACTIVE);
      break;
  }
}

// Starts one monitor for the client and keeps it until UnregisterAudioNotifications. True means
// that the client is being notified, whether this call or an earlier one set it up; null or a
// monitor that does not start gives false.
bool RegisterAudioNotifications(CMMNotificationClient* client)
{
  if (client == nullptr)
    return false;
  AudioNotifications& notifications = Notifications();
  std::lock_guard<std::mutex> lock(notifications.lock);
  // A second registration of the same client keeps the running monitor. A second monitor would
  // report each change to the client twice.
  if (notifications.monitors.count(client) != 0)
    return true;
  // The callback holds the bare client pointer, not a share in it. The client must therefore stay
  // alive until UnregisterAudioNotifications has returned for it.
  auto monitor = std::make_unique<CSoundDeviceMonitor>(
      CSoundDeviceMonitor::OpenSource(), [client](SoundCardChange change, const std::string& card) {
        NotifyClient(*client, change, card);
      });
  // Started before it is stored: a monitor that fails here is destroyed on return and leaves no
  // entry behind, so a later registration of the same client can try again.
  if (!monitor->Start())
    return false;
  notifications.monitors.emplace(client, std::move(monitor));
  return true;
}

void UnregisterAudioNotifications(CMMNotificationClient* client)
{
  // Declared outside the inner block so that it outlives the lock. The monitor moves into it while
  // the map is locked and is stopped and destroyed after the lock is released.
  std::unique_ptr<CSoundDeviceMonitor> monitor;
  {
    AudioNotifications& notifications = Notifications();
    std::lock_guard<std::mutex> lock(notifications.lock);
    const auto found = notifications.monitors.find(client);
    // A client that was never registered, or was removed already, is ignored, so a second call
    // does no harm.
    if (found == notifications.monitors.end())
      return;
    // Moved out before the entry is erased; erasing first would destroy the monitor while the lock
    // is held.
    monitor = std::move(found->second);
    notifications.monitors.erase(found);
  }
  // Joined outside the lock: a notification under way may still be running.
  monitor->Stop();
}

// The application's side of the audio engine: it creates, starts, feeds
// settings to and stops the one engine, and the device changes reach it.
void WireApplicationAudio()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& app) {
    app.createAudioEngine = [] { return CAEEngineAccess::LoadEngine(); };
    // Starting is a pair of calls, BeginStartEngine here and FinishStartEngine in
    // awaitAudioEngine, which lets the application do other start-up work between the two.
    app.startAudioEngine = [] { return CAEEngineAccess::BeginStartEngine(); };
    app.awaitAudioEngine = [] { return CAEEngineAccess::FinishStartEngine(); };
    app.applyAudioSettings = [](float volume, bool muted, int guiSoundMode) {
      // Without an engine the values are dropped, not remembered, so they have to be applied again
      // once an engine has been created. Volume, mute and sound mode go in together to bring a new
      // engine to the current state.
      if (IAE* engine = CAEEngineAccess::GetEngine())
      {
        engine->SetVolume(volume);
        engine->SetMute(muted);
        engine->SetSoundMode(guiSoundMode);
      }
    };
    app.audioSettingChanged = [](const CSetting* setting) {
      if (setting)
        CAEEngineAccess::NotifySettingChange(setting->GetId());
    };
    app.setGuiSoundMode = [](int mode) {
      if (IAE* engine = CAEEngineAccess::GetEngine())
        engine->SetSoundMode(mode);
    };
    app.suspendAudioEngine = [] { return CAEEngineAccess::SuspendEngine(); };
    app.resumeAudioEngine = [] { return CAEEngineAccess::ResumeEngine(); };
    app.audioDeviceChange = [] {
      if (IAE* engine = CAEEngineAccess::GetEngine())
        engine->DeviceChange();
    };
    app.stopAudioEngine = [] { CAEEngineAccess::UnloadEngine(); };
    // Plain functions, not lambdas: both share the one map behind Notifications, so a client
    // registered through the first entry is found by the second.
    app.registerAudioNotifications = &RegisterAudioNotifications;
    app.unregisterAudioNotifications = &UnregisterAudioNotifications;
  });
  // The power manager suspends and resumes the same engine as the application's table, through its
  // own two entries, and passes no result on.
  CServiceStore<PowerManagerServices>::Update([](PowerManagerServices& power) {
    power.suspendAudioEngine = [] { CAEEngineAccess::SuspendEngine(); };
    power.resumeAudioEngine = [] { CAEEngineAccess::ResumeEngine(); };
  });
}

// The application's side of the scripts: the Python handler it registers,
// the scripts it starts, collects every frame and stops at the end, and the
// player reports its scripts hear.
void WireApplicationScripting()
{
  CServiceStore<ScriptAddonServices>::Update([](ScriptAddonServices& scripts) {
    scripts.showAddonSettings = [](const std::string& addonId) {
      ADDON::AddonPtr addon;
      // An id the add-on manager does not know opens nothing; the script gets no error for it.
      if (ADDON::CAddonMgr::GetInstance().GetAddon(addonId, addon))
        CGUIDialogAddonSettings::ShowAndGetInput(addon, true);
    };
    scripts.settingsDialogAddonId = [] {
      // Scripts ask from their own threads, so the graphic context's lock is held while the dialog
      // is looked up and read. The id is returned as a string of its own, made before the lock is
      // let go.
      CScopedLock lock(CGraphicContext::GetInstance());
      const auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogAddonSettings>(
          WindowDialogAddonSettings);
      return dialog != nullptr ? dialog->GetEditedAddonID() : std::string();
    };
  });
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& app) {
    // Both the script manager and the Python engine must have been made before this runs. If
    // either is missing, nothing is registered and no error is reported, and ".py" files then have
    // no handler from here.
    app.registerPythonHandler = [] {
      CScriptInvocationManager* manager = CScriptInvocationManager::Existing();
      VNPython* engine = VNPython::Existing();
      if (manager && engine)
        manager->AddLanguageHandler(engine, ".py");
    };
    app.executeScriptAsync = [](const std::string& path) {
      if (CScriptInvocationManager* manager = CScriptInvocationManager::Existing())
        manager->ExecuteAsync(path);
    };
    app.scriptHousekeeping = [] {
      if (CScriptInvocationManager* manager = CScriptInvocationManager::Existing())
        manager->ProcessFrame();
    };
    app.stopScripts = [] {
      if (CScriptInvocationManager* manager = CScriptInvocationManager::Existing())
        manager->ShutdownAll();
    };
    // Player events go to the Python engine by callback name with up to two numbers. While no
    // engine exists they are dropped, since no script can be listening.
    app.notifyScriptPlayers = [](const std::string& callback, int arg1, int arg2) {
      if (VNPython* engine = VNPython::Existing())
        engine->OnPlayerEvent(callback, arg1, arg2);
    };
  });
  CServiceStore<ScriptApiServices>::Update([](ScriptApiServices& api) {
    // Collects the regional settings into one plain record, so that the script side needs no
    // access to the language classes. Without language information the record comes back with its
    // default values.
    api.currentRegion = [] {
      ScriptRegionInfo result;
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      if (!info)
        return result;
      // The language add-on may be missing even when the language information exists; then just
      // the language name stays empty, and the region, formats and units below are still filled
      // in.
      if (const auto language = info->GetLanguageAddon())
        result.languageName = language->name;
      const CLangInfo::CRegion& region = info->GetCurrentRegion();
      result.regionName = region.m_strName;
      result.regionLocale = region.m_strRegionLocaleName;
      result.dateLong = info->GetLongDateFormat();
      result.dateShort = info->GetShortDateFormat();
      result.time = info->GetTimeFormat();
      result.use24HourClock = info->Use24HourClock();
      result.temperatureUnit = info->GetTemperatureUnitString();
      result.speedUnit = info->GetSpeedUnitString();
      return result;
    };
    // The application is checked first, so that a script asking early does not touch the power
    // handling. Until then the idle time is reported as 0.
    api.globalIdleTime = [] {
      return CApplication::GetCreatedInstance()
                 ? CApplicationPowerHandling::GetInstance().GlobalIdleTime()
                 : 0;
    };
  });
}

void WireApplicationJsonRpc()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& app) {
    app.initializeJsonRpc = [] {
      // The set-up function is handed over by address and is not called here, which leaves the
      // moment of the real set-up to the RPC core.
      JSONRPC::CRpcCore::InitializeOnFirstUse(&JSONRPC::CRpcCore::Initialize);
    };
    app.announceQuit = [](int exitCode) {
      // The listeners get an object, not a bare number: quitting with code 0 is announced as
      // {"exitcode": 0}.
      CVariant data(CVariant::VariantTypeObject);
      data["exitcode"] = exitCode;
      ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::System, "vrin",
                                                                 "OnQuit", data);
    };
    app.removeAnnouncementListeners = [] {
      ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAllAnnouncers();
    };
  });
}

} // namespace

// Wires the parts that depend on the application object itself: the audio engine, scripts,
// JSON-RPC, and then the questions about its thread, its flags and its windows.
void WireApplicationObject()
{
  WireApplicationAudio();
  WireApplicationScripting();
  WireApplicationJsonRpc();
  WireApplicationPVR();
  WireWeather();
  WireApplicationAirPlay();
  WireApplicationUPnPRenderer();
  // Before the application exists this is false for every thread, and isStopping below is false as
  // well. A false answer therefore does not prove that another thread is the application's.
  const auto isApplicationThread = [] {
    const CApplication* application = CApplication::Created();
    return application != nullptr && application->IsCurrentThread();
  };
  const auto isStopping = [] {
    const CApplication* application = CApplication::Created();
    return application != nullptr && application->IsStopping();
  };
  // The two lambdas are captured by copy because they are locals of this function, while the
  // table's functions are called long after it has returned. References to them would dangle.
  CServiceStore<MIVO::MESSAGING::MessengerServices>::Update(
      [=](MIVO::MESSAGING::MessengerServices& messenger) {
        messenger.isApplicationThread = isApplicationThread;
        messenger.isStopping = isStopping;
      });
  CServiceStore<PluginDirectoryServices>::Update([=](PluginDirectoryServices& plugins) {
    plugins.isApplicationThread = isApplicationThread;
    plugins.isApplicationStopping = isStopping;
  });
  CServiceStore<WinEventsServices>::Update([](WinEventsServices& events) {
    events.getRenderGUI = [] {
      const CApplication* app = CApplication::GetCreatedInstance();
      // Before the application exists the answer is yes, so a flag that cannot be read yet does
      // not hold back the drawing of the GUI.
      return app == nullptr || app->m_renderGUI.load();
    };
    events.setRenderGUI = [](bool render) {
      if (CApplication* app = CApplication::GetCreatedInstance())
        app->SetRenderGUI(render);
    };
    events.setAppFocused = [](bool focused) {
      if (CApplication* app = CApplication::GetCreatedInstance())
        app->m_AppFocused = focused;
    };
  });
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& app) {
    app.isExternalPlayerPlaying = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      if (!application)
        return false;
      // The shared pointer keeps the player alive while it is asked, even if the application
      // replaces it with another one in the meantime.
      const std::shared_ptr<IPlayer> player = application->GetAppPlayer().GetInternal();
      // The cast gives null both for a player of another kind and for no player at all, so one
      // test below covers the two cases.
      const auto* external = dynamic_cast<const CExternalPlayer*>(player.get());
      return external != nullptr && external->IsPlaying();
    };
  });
  CServiceStore<Win32UtilServices>::Update([](Win32UtilServices& util) {
    util.usePlatformDirectories = [] {
      const CApplication* app = CApplication::GetCreatedInstance();
      return app == nullptr || app->UsePlatformDirectories();
    };
  });
  // A command from another thread runs on the main thread, as a message.
  CServiceStore<BuiltinsServices>::Update([](BuiltinsServices& table) {
    table.runOnGuiThread = [](const std::string& command,
                              const CCaller& caller) -> std::optional<int> {
      CApplication* application = CApplication::Created();
      // An empty result means that nothing was sent: there is no application yet, or the caller is
      // already on its thread. Waiting there for a message that the same thread has to handle
      // would never end. In the other case the command's own result is returned.
      if (!application || application->IsCurrentThread())
        return std::nullopt;
      // The messenger gives up the sender's GUI lock while it waits.
      return MIVO::MESSAGING::CAppMessenger::Get().SendMsg(
          MIVO::MESSAGING::AppMsgExecuteBuiltIn, -1, -1, nullptr, command, caller.AsWords());
    };
  });
  // The window manager makes the application's built-in windows, and hands
  // it the actions no window took.
  CServiceStore<GUIWindowManagerServices>::Update([](GUIWindowManagerServices& windows) {
    windows.createWindows = [](CGUIWindowManager& owner) { BuiltinWindows::Create(owner); };
    windows.destroyWindows = [](CGUIWindowManager& owner) { BuiltinWindows::Destroy(owner); };
    windows.onApplicationAction = [](const CAction& action) {
      CApplication* app = CApplication::Created();
      // False leaves the action unhandled, which is also the answer while there is no application
      // to take it.
      return app != nullptr && app->OnAction(action);
    };
  });
}

// Keys, the pointer and remote buttons reach the application first; input
// restarts the idle and screensaver timers and wakes the screensaver and
// the display.
void WireInput()
{
  // Fetches the power handling at each call instead of holding a pointer, so wiring the input does
  // not touch it. The lambda has no captures of its own, which makes copying it into the others
  // free.
  const auto power = [] { return &CApplicationPowerHandling::GetInstance(); };
  CServiceStore<InputManagerServices>::Update([power](InputManagerServices& input) {
    input.onAction = [](const CAction& action) {
      if (CApplication* app = CApplication::Created())
        return app->OnAction(action);
      // Before the application exists: the windows, with the pointer kept
      // awake by pointer actions.
      if (action.GetID() >= ActionMouseStart && action.GetID() <= ActionMouseEnd)
        CInputManager::GetInstance().SetMouseActive();
      return CGUIWindowManager::GetInstance().OnAction(action);
    };
    input.hasInputFocus = [] {
      const CApplication* app = CApplication::GetCreatedInstance();
      // Before the application exists the window counts as focused, so input during start-up is
      // not turned away for lack of a flag.
      return app == nullptr || app->m_AppFocused.load();
    };
    input.resetIdleTimer = [power] { power()->ResetIdleTimer(); };
    input.resetScreenSaverTimer = [power] { power()->ResetScreenSaver(); };
    input.wakeUpScreenSaverAndDPMS = [power](bool powerCommand) {
      return power()->WakeUpScreenSaverAndDPMS(powerCommand);
    };
  });
  CServiceStore<MediaManagerServices>::Update([power](MediaManagerServices& media) {
    media.wakeUpScreenSaverAndDPMS = [power] { power()->WakeUpScreenSaverAndDPMS(false); };
  });
}

// The power manager's sleep and wake steps: the shares close, the timers stop
// and start again.
// A copy calls for every block it copies, on its own thread: one request at a
// time waits for the main thread, which owns the stopwatches.
std::atomic<bool> g_screenSaverResetPending{false};

void ResetScreenSaverOnMainThread(void*)
{
  // Cleared before the timer is reset. A request that arrives while the reset is running then
  // posts a new message; cleared afterwards, the flag would swallow that request.
  g_screenSaverResetPending = false;
  CApplicationPowerHandling::GetInstance().ResetScreenSaver();
}

void WirePower()
{
  const auto power = [] { return &CApplicationPowerHandling::GetInstance(); };
  CServiceStore<FileServices>::Update([](FileServices& files) {
    files.resetScreenSaver = [] {
      using namespace MIVO::MESSAGING;
      // Static because its address is posted and used later on the main thread. One record is
      // enough, as the flag lets one request wait at a time.
      static AppMessageCallback reset{&ResetScreenSaverOnMainThread, nullptr};
      // exchange sets the flag and returns what it was: the first caller gets false and posts,
      // later ones get true and leave. The application must be tested first. In the other order a
      // call made before it exists would set the flag without posting, and no later reset would
      // ever go out.
      if (CApplication::Created() == nullptr || g_screenSaverResetPending.exchange(true))
        return;
      CAppMessenger::Get().PostMsg(AppMsgCallback, -1, -1, &reset);
    };
  });
  CServiceStore<PowerManagerServices>::Update([power](PowerManagerServices& table) {
    table.closeNetworkShares = [] { CApplication::CloseNetworkShares(); };
    table.resetScreenSaver = [power] { power()->ResetScreenSaver(); };
    table.stopScreenSaverTimer = [power] { power()->StopScreenSaverTimer(); };
    table.startScreenSaverTimer = [power] { power()->StartScreenSaverTimer(); };
    table.stopIdleTimer = [power] { power()->StopIdleTimer(); };
    table.stopShutdownTimer = [power] { power()->ResetShutdownTimers(); };
  });
}

// Takes one picture of the playing item for the info labels. The caller checks first that
// something plays. The audio, subtitle and video fields are written only when such a stream exists
// and otherwise keep the caller's values, so a freshly made state should be passed.
void ReadPlayerState(CApplication& application, PlayerInfoState& state)
{
  CApplicationPlayer& player = application.GetAppPlayer();
  state.paused = player.IsPausedPlayback();
  state.hasAudio = player.HasAudio();
  state.hasVideo = player.HasVideo();
  state.caching = player.IsCaching();
  // Seeking comes from the seek handler and not from the player, as the handler is where a seek in
  // progress is tracked.
  state.seeking = CSeekHandler::GetInstance().InProgress();
  state.speed = player.m_playSpeed;
  // Position and length come from the application, which counts a stack as one item, whereas the
  // player knows the part it plays. Seconds become whole milliseconds: 12.5 gives 12500, and a
  // smaller rest is cut off.
  state.timeMs = static_cast<int64_t>(application.GetTime() * 1000.0);
  state.durationMs = static_cast<int64_t>(application.GetTotalTime() * 1000.0);
  state.progress = application.GetPercentage();
  state.cacheLevel = player.GetCacheLevel();
  state.chapterCount = player.GetChapterCount();
  // With no chapters the answer is 0 and the player is not asked for a current one.
  state.chapter = state.chapterCount > 0 ? player.GetChapter() : 0;
  state.title = player.GetPlayingTitle();
  state.path = application.CurrentFileItem().GetPath();
  if (state.hasAudio)
  {
    AudioStreamInfo audio;
    // Asks the player for its active audio stream and then for that stream's details, so the
    // labels describe what is heard and not the first stream of the file.
    player.GetAudioStreamInfo(player.GetAudioStream(), audio);
    state.audioLanguage = audio.language;
    state.audioCodec = audio.codecName;
    state.audioChannels = audio.channels;
    state.audioBitrate = audio.bitrate;
    state.audioSampleRate = audio.samplerate;
  }
  // The count is tested first because without subtitles there is no current one to describe; the
  // subtitle language then stays as the caller passed it.
  if (player.GetSubtitleCount() > 0)
  {
    SubtitleStreamInfo subtitle;
    player.GetSubtitleStreamInfo(player.GetSubtitle(), subtitle);
    state.subtitleLanguage = subtitle.language;
  }
  if (state.hasVideo)
  {
    VideoStreamInfo video;
    player.GetVideoStreamInfo(video);
    state.videoCodec = video.codecName;
    state.videoWidth = video.width;
    state.videoHeight = video.height;
    state.videoAspect = video.aspectRatio;
  }
}

// The player infos read the player wrapper and the volume handling, once
// the application exists.
void WirePlayerInfo()
{
  CServiceStore<GUIInfoPlayerServices>::Update([](GUIInfoPlayerServices& player) {
    // On false the percentage is left unwritten, so callers must look at the result before they
    // use the value. The volume entry below behaves the same way.
    player.playerProgress = [](float& percent) {
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr || !application->GetAppPlayer().IsPlaying())
        return false;
      percent = application->GetPercentage();
      return true;
    };
    player.volume = [](float& percent) {
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr)
        return false;
      // The application holds the volume as a ratio and the infos show percent: 0.5 becomes 50.
      percent = application->GetAppVolume().GetVolumeRatio() * 100.0f;
      return true;
    };
    // This entry reads no stream data itself; it answers whether there is a player that has any.
    player.readAVInfo = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->GetAppPlayer().HasPlayer();
    };
    player.playerState = [](PlayerInfoState& state) {
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr || !application->GetAppPlayer().IsPlaying())
        return false;
      ReadPlayerState(*application, state);
      return true;
    };
  });
  CServiceStore<PlaybackControlsServices>::Update([](PlaybackControlsServices& controls) {
    // Gives the wrapper, or null before the application exists. It is copied into the lambdas and
    // asked again at each use, so none of them keeps a pointer from the time of the wiring.
    const auto player = []() -> CApplicationPlayer* {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr ? &application->GetAppPlayer() : nullptr;
    };
    controls.isPlayingVideo = [player] {
      return player() != nullptr && player()->IsPlaying() && player()->HasVideo();
    };
    // Audio alone: a film with sound has audio as well, so the test for video has to fail before
    // the test for audio counts.
    controls.isPlayingAudioOnly = [player] {
      return player() != nullptr && player()->IsPlaying() && !player()->HasVideo() &&
             player()->HasAudio();
    };
    controls.isPaused = [player] { return player() != nullptr && player()->IsPausedPlayback(); };
    controls.resetScreenSaver = [] { CApplicationPowerHandling::GetInstance().ResetScreenSaver(); };
  });
  CServiceStore<GUIWindowManagerServices>::Update([](GUIWindowManagerServices& windows) {
    windows.isPlayerInMenu = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->GetAppPlayer().IsInMenu();
    };
  });
}

// A seek by that many seconds through the playing stack, from the
// application's time; false when the current item is no stack. The
// application may open another part, replacing the player that asked.
bool SeekThroughStack(double offsetSeconds)
{
  CApplication* application = CApplication::GetCreatedInstance();
  // False tells the caller to seek inside the current file by itself. In a stack at 20 seconds, a
  // step of -30 gives max(0, -10), which is 0. No upper limit is applied here; the sum goes to
  // SeekTime as it is.
  if (application == nullptr || !PathUtils::IsStack(application->CurrentFileItem().GetPath()))
    return false;
  // Back past the stack's start lands on it, as in a single file.
  application->SeekTime(std::max(0.0, application->GetTime() + offsetSeconds));
  return true;
}

// The seek handler steers the player wrapper, which plays nothing until
// the application exists.
void WireSeekHandler()
{
  // Looked up at each call, so every entry below turns into "nothing plays" or a step that does
  // nothing while the application is missing.
  const auto player = []() -> CApplicationPlayer* {
    CApplication* application = CApplication::GetCreatedInstance();
    return application != nullptr ? &application->GetAppPlayer() : nullptr;
  };
  CServiceStore<SeekHandlerServices>::Update([player](SeekHandlerServices& seek) {
    seek.isPlaying = [player] { return player() != nullptr && player()->IsPlaying(); };
    seek.canSeek = [player] { return player() != nullptr && player()->CanSeek(); };
    seek.isPlayingAudio = [player] { return player() != nullptr && player()->IsPlayingAudio(); };
    // A stack seeks in its whole length.
    seek.getTotalTime = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr ? application->GetTotalTime() : 0.0;
    };
    // A step out of the playing part moves through the stack, as the demux
    // player's own steps do; within the part the player seeks itself.
    seek.seekTimeRelative = [player](int64_t milliseconds) {
      CApplicationPlayer* wrapper = player();
      if (wrapper == nullptr)
        return;
      // Worked out inside the current part, in milliseconds. At 595000 of a 600000 part, a step of
      // 10000 aims at 605000 and leaves the part; at 5000, a step of -10000 aims at -5000 and
      // leaves it at the front.
      const int64_t target = wrapper->GetTime() + milliseconds;
      // Out of range alone does not end the call. SeekThroughStack returns false when the item is
      // no stack, and the step then goes to the player after all, which deals with the end of a
      // single file. The step is passed on in seconds, so -10000 becomes -10.0.
      if ((target < 0 || target > wrapper->GetTotalTime()) &&
          SeekThroughStack(static_cast<double>(milliseconds) * 0.001))
        return;
      wrapper->SeekTimeRelative(milliseconds);
    };
    seek.stepSeek = [player](bool forward, bool largeStep, bool chapterOverride) {
      if (CApplicationPlayer* wrapper = player())
        wrapper->Seek(forward, largeStep, chapterOverride);
    };
    seek.seekScene = [player](bool forward) {
      if (CApplicationPlayer* wrapper = player())
        wrapper->SeekScene(forward);
    };
  });
  // A step past either end of the playing part moves through the stack.
  CServiceStore<DVDPlayerServices>::Update(
      [](DVDPlayerServices& dvdPlayer) { dvdPlayer.seekStack = SeekThroughStack; });
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [](ApplicationSettingConditionsServices& conditions) {
        conditions.isStandalone = [] {
          const CApplication* application = CApplication::GetCreatedInstance();
          return application != nullptr && application->IsStandAlone();
        };
      });
  CServiceStore<ApplicationPlayerServices>::Update([](ApplicationPlayerServices& players) {
    players.createPlayer = [](int coreId, IPlayerCallback& callback) {
      return CPlayerCoreFactory::GetInstance().CreatePlayer(coreId, callback);
    };
    players.volumeLevel = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      // Full volume while there is no application, so a player asking early is not silenced by a
      // missing value.
      return application != nullptr ? application->GetAppVolume().GetVolumeRatio() : 1.0f;
    };
  });
}

// The password manager answers for the network shares: the credentials it
// keeps, and the user's (its prompt handler is the dialog, none until the
// dialogs exist). Any thread.
void WireNetworkShares()
{
  CServiceStore<NetworkShareServices>::Update([](NetworkShareServices& shares) {
    shares.authenticateURL = [](CURL& url) {
      return CPasswordManager::GetInstance().AuthenticateURL(url);
    };
  });
  CServiceStore<DirectoryPromptServices>::Update([](DirectoryPromptServices& prompts) {
    prompts.promptForAuthentication = [](const CURL& url) {
      // The prompt needs a URL it can write to, and the one received is const, so it works on a
      // copy. The caller learns whether credentials were given, not what they are; it gets them
      // from the password manager through authenticateURL.
      CURL entered(url);
      return CPasswordManager::GetInstance().PromptToAuthenticateURL(entered);
    };
  });
  CServiceStore<DialogsServices>::Update([](DialogsServices& dialogs) {
    dialogs.saveAuthenticatedUrl = [](const std::string& url) {
      CPasswordManager::GetInstance().SaveAuthenticatedURL(CURL(url), true);
    };
  });
}

// The profiles manager answers the start-up's profile steps and the login
// question; a profile switch forgets the credentials of the profile left.
void WireProfileSteps()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& app) {
    // Loading is the one step here that uses GetInstance. The other entries go through Created and
    // settle for an answer without the manager, so a mere question does not bring it into being.
    app.loadProfiles = [] { CProfilesManager::GetInstance().Load(); };
    app.createProfileFolders = [] {
      if (CProfilesManager* manager = CProfilesManager::Created())
        manager->CreateProfileFolders();
    };
  });
  CServiceStore<ApplicationPowerServices>::Update([](ApplicationPowerServices& power) {
    power.usesLoginScreen = [] {
      const CProfilesManager* manager = CProfilesManager::Created();
      return manager != nullptr && manager->UsingLoginScreen();
    };
  });
  CServiceStore<ProfilesServices>::Update([](ProfilesServices& profiles) {
    profiles.clearPasswords = [] { CPasswordManager::GetInstance().Clear(); };
  });
  CServiceStore<WindowsServices>::Update([](WindowsServices& views) {
    views.canWriteSources = [] {
      const CProfilesManager* manager = CProfilesManager::Created();
      // The three conditions are tried in order: with no manager nothing restricts writing,
      // profile 0 may write without being asked, and any other profile goes by its own setting.
      return manager == nullptr || manager->GetCurrentProfileIndex() == 0 ||
             manager->GetCurrentProfile().canWriteSources();
    };
  });
  CServiceStore<FileManagerServices>::Update([](FileManagerServices& files) {
    files.startPlaylist = [](const std::string& name, const PLAYLIST::CPlayList& playlist,
                             int playlistId) {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr &&
             application->ProcessAndStartPlaylist(name, playlist, playlistId);
    };
    files.setForcedNextPlayer = [](int playerId) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->SetForcedNextPlayer(playerId);
    };
  });
  CServiceStore<SettingsWindowsServices>::Update([](SettingsWindowsServices& windows) {
    windows.stopPlaying = [] {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->StopPlaying();
    };
  });
  // The credentials form asks for a share's user and password; the answer
  // goes straight to the password manager, which keeps it sealed.
  CPasswordManager& passwords = CPasswordManager::GetInstance();
  // The dialog writes the user name and the password into the caller's strings and the remember
  // choice through the pointer; its result tells the password manager whether to use them.
  passwords.SetPromptHandler(
      [](std::string& user, std::string& password, const std::string& url, bool& remember) {
        return CGUIDialogLockSettings::ShowAndGetUserAndPassword(user, password, url, &remember);
      });
  passwords.SetUserDataItemResolver([](const std::string& item) {
    if (const CProfilesManager* manager = CProfilesManager::Created())
      return manager->GetUserDataItem(item);
    return "special://masterprofile/" + item;
  });
}

// Turns the add-on manager's descriptor into a plain record that can be used without the add-on
// classes. Identity, version, type and path come from the descriptor; the rest needs the add-on
// object and stays at its defaults without one. A null descriptor gives a null record.
AddonRecordPtr AddonRecordOf(const ADDON::AddonDescriptorPtr& descriptor)
{
  if (descriptor == nullptr)
    return nullptr;
  auto record = std::make_shared<AddonRecord>();
  record->id = descriptor->id;
  record->name = descriptor->name;
  record->version = descriptor->version;
  record->type = descriptor->type;
  record->path = descriptor->path;
  // The two flags are worked out here so that users of the record can sort add-ons without knowing
  // the type numbers. A new resource type has to be added to this list to be treated as one.
  record->isResource = descriptor->type == ADDON::ADDON_RESOURCE_LANGUAGE ||
                       descriptor->type == ADDON::ADDON_RESOURCE_UISOUNDS ||
                       descriptor->type == ADDON::ADDON_RESOURCE_IMAGES;
  record->isPluginSource = descriptor->type == ADDON::ADDON_PLUGIN ||
                           descriptor->type == ADDON::ADDON_SCRIPT;
  // A descriptor can come without an add-on object. The record is then still returned, with the
  // fields set above and nothing from this block.
  if (const std::shared_ptr<ADDON::IAddon>& addon = descriptor->addon)
  {
    record->libPath = addon->LibPath();
    // An icon or fan-art file the add-on does not have leaves the browser's
    // default picture.
    if (XFILE::CFile::Exists(addon->Icon()))
      record->icon = addon->Icon();
    record->fanart = addon->FanArt();
    // Just the ids of the dependencies are taken over; their versions are dropped, apart from the
    // Python one read below.
    for (const auto& dependency : addon->GetDeps())
      record->dependencies.insert(dependency.first);
    record->pythonApiVersion = addon->GetDependencyVersion("vrin.python").asString();
    record->broken = addon->Props().broken;
    record->providedContents = ProvidedContents(*addon);
    record->otherTypes = ContentTypes(*addon);
  }
  return record;
}

namespace
{

// The resource object of an installed resource add-on; one the lookup's own
// manager made as a plain add-on is made again by the program's factory.
std::shared_ptr<ADDON::CResource> ResourceOf(const ADDON::AddonDescriptorPtr& descriptor)
{
  // Each way out of this function other than a real resource is null, so callers have one test to
  // make for an unknown add-on, a missing extension and an add-on of another kind.
  if (descriptor == nullptr)
    return nullptr;
  // The usual case: the object is already a resource and is shared, not copied. A descriptor with
  // no object gives null here too and goes on to the factory.
  if (auto resource = std::dynamic_pointer_cast<ADDON::CResource>(descriptor->addon))
    return resource;
  // The factory builds from the extension, so without one there is nothing to make the resource
  // from.
  if (descriptor->extension == nullptr)
    return nullptr;
  // The new object belongs to the caller alone and is not put back into the descriptor, so the
  // next call for such an add-on makes another. If the factory's add-on is no resource, the cast
  // gives null.
  return std::dynamic_pointer_cast<ADDON::CResource>(
      ADDON::CAddonMgr::GetInstance().Factory(descriptor->extension.get()));
}

} // namespace

// Skins, languages, scrapers and every other add-on come from the add-on
// manager through the lookup, with their enabled state; the loaded skin answers every GUI library
// that reads a skin file. All on the GUI thread but the resource look-ups, which
// run on the thread that opens the file.
void WireSkinsAndLanguages()
{
  using ADDON::CurrentSkin;
  CServiceStore<AddonServices>::Update([](AddonServices& addons) {
    addons.getAddon = [](const std::string& id, int type, bool enabledOnly) -> AddonRecordPtr {
      return AddonRecordOf(ADDON::GetAddonLookup()->GetAddon(id, type, enabledOnly));
    };
    addons.getAllAddons = [](bool enabled) {
      AddonRecords all;
      for (const auto& found : ADDON::GetAddonLookup()->GetAllAddons(enabled))
        all.push_back(AddonRecordOf(found));
      return all;
    };
    addons.getAddons = [](int type, AddonRecords& out, bool enabled) {
      for (const auto& found : ADDON::GetAddonLookup()->GetAddons(type, enabled))
        out.push_back(AddonRecordOf(found));
      // The entries are added to whatever the caller's list already holds, and true means that the
      // list is not empty. To learn whether this type has add-ons, pass an empty list.
      return !out.empty();
    };
    addons.isResourcePathAllowed = [](const std::string& id, const std::string& relativePath) {
      const auto resource = ResourceOf(ADDON::GetAddonLookup()->GetAddon(id, 0, true));
      return resource != nullptr && resource->IsAllowed(relativePath);
    };
    addons.getResourceFullPath = [](const std::string& id, const std::string& relativePath) {
      // The descriptor is kept beside the resource because the language branch below needs it.
      // Asking the lookup twice could give two different answers.
      const auto descriptor = ADDON::GetAddonLookup()->GetAddon(id, 0, true);
      const auto resource = ResourceOf(descriptor);
      // The path is checked against the resource's own rule before a full path is built, so a path
      // it does not allow gives empty text, the same as an add-on that is not there.
      if (resource == nullptr || !resource->IsAllowed(relativePath))
        return std::string();
      // A language's files are located by the language add-ons, from the descriptor; sounds and
      // images use the resource's own rule.
      if (descriptor->type == ADDON::ADDON_RESOURCE_LANGUAGE)
        return ADDON::CLanguageAddons::GetFullPath(*descriptor, relativePath);
      return resource->GetFullPath(relativePath);
    };
  });
  CServiceStore<TopWindowsServices>::Update([](TopWindowsServices& windows) {
    windows.isSkinDebugging = [] {
      // Held in a local so that the null test and the call work on the same skin, even if another
      // one is loaded between them. The entries below follow the same pattern.
      const auto skin = CurrentSkin();
      return skin != nullptr && skin->IsDebugging();
    };
  });
  // An update of the language in use is loaded again over the same setting.
  CServiceStore<ResourceServices>::Update([](ResourceServices& resources) {
    resources.reloadLanguage = [](const std::string& addonId) {
      // Without a language object there is no loaded language to refresh, and GetInstance is kept
      // from being the call that makes one.
      if (CLangInfo::GetCreatedInstance() == nullptr)
        return;
      bool fallback = false;
      CLangInfo::GetInstance().SetLanguage(fallback, addonId, true);
    };
  });
  CServiceStore<FontManagerServices>::Update([](FontManagerServices& fonts) {
    fonts.getSkinPath = [](const std::string& file, CDisplayResolution* res) {
      const auto skin = CurrentSkin();
      return skin != nullptr ? skin->GetSkinPath(file, res) : std::string();
    };
  });
  // The texture manager and the theme bundle follow the loaded skin.
  CServiceStore<TextureManagerServices>::Update([](TextureManagerServices& textures) {
    textures.getSkinPath = [] {
      const auto skin = CurrentSkin();
      return skin != nullptr ? skin->Path() : std::string();
    };
  });
  CServiceStore<TextureBundleServices>::Update([](TextureBundleServices& bundles) {
    bundles.getSkinTheme = [] {
      // The theme setting belongs to the loaded skin, so without a skin it is not read and the
      // answer is empty.
      return CurrentSkin() != nullptr ? SkinThemeSetting() : std::string();
    };
  });
  CServiceStore<GUIColorManagerServices>::Update([](GUIColorManagerServices& colors) {
    colors.getSkinPath = [] {
      const auto skin = CurrentSkin();
      return skin != nullptr ? skin->Path() : std::string();
    };
  });
  CServiceStore<SkinIncludeServices>::Update([](SkinIncludeServices& includes) {
    includes.getSkinPath = [](const std::string& file) {
      const auto skin = CurrentSkin();
      // Before a skin is loaded the table's own helper places the file in the skin folder, so
      // includes can still be found; the other skin paths are simply empty at that stage.
      return skin != nullptr ? skin->GetSkinPath(file)
                             : SkinIncludeServices::PathInSkinFolder(file);
    };
    includes.getEffectSlowdown = [] {
      const auto skin = CurrentSkin();
      return skin != nullptr ? skin->GetEffectsSlowdown() : 1.0f;
    };
  });
  // A skin variable is built from the current skin's includes when a label
  // first names it.
  CServiceStore<GUIInfoManagerServices>::Update([](GUIInfoManagerServices& info) {
    info.registerSkinVariable = [](const std::string& name, int context) {
      const auto skin = CurrentSkin();
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      // The value 0 means that no variable was registered. It is returned when there is no skin,
      // when there is no info manager, and when the skin does not define the name.
      if (skin == nullptr || manager == nullptr)
        return 0;
      const TiXmlElement* variable = skin->GetIncludes().GetVariable(name);
      if (variable == nullptr)
        return 0;
      // The info manager takes over the new variable and returns its number, which the label uses
      // from then on.
      return manager->RegisterSkinVariableString(
          INFO::CSkinVariableString::CreateFromXML(*variable, context));
    };
  });
  CServiceStore<GUIWindowManagerServices>::Update([](GUIWindowManagerServices& windows) {
    windows.getSkinIncludes = []() -> CSkinIncludes* {
      const auto skin = CurrentSkin();
      // The pointer leads into the skin object. It is good while that skin is loaded, so callers
      // should ask again and not keep it across a skin change.
      return skin != nullptr ? &skin->GetIncludes() : nullptr;
    };
    windows.getStartWindow = [] {
      const auto skin = CurrentSkin();
      return skin != nullptr ? skin->GetStartWindow() : WindowHome;
    };
    // A profile may still name the playlist editor from before it stopped
    // counting as a start: Music opens the library then.
    windows.getMusicStartWindow = [] {
      const int stored = CSettings::Get().GetInt(CSettings::SETTING_ZEZOVOD_STARTWINDOW);
      return stored == WindowMusicFiles ? stored : WindowMusicLibrary;
    };
  });
}

// The loaded skin's folder holds its media (the texture bundle, themes);
// Skin.SetBool, Skin.ToggleSetting and the skin conditions reach the loaded
// skin's settings, which the skin's own user settings file holds.
void WireSkinMediaAndSettings()
{
  CServiceStore<SpecialPathServices>::Update([](SpecialPathServices& paths) {
    paths.getMediaDir = []() -> std::optional<std::string> {
      const auto skin = ADDON::CurrentSkin();
      // No value, as opposed to empty text, says that there is no skin folder, so the path code
      // can tell the two apart and choose for itself.
      if (skin == nullptr)
        return std::nullopt;
      return skin->Path();
    };
  });
  // A function is registered and not a skin, so the settings follow the loaded skin by themselves
  // when another one takes its place.
  CSkinSettings::GetInstance().SetCurrentSkinGetter([]() -> SkinSettingsStorePtr {
    return ADDON::CSkinInfo::SettingsStore(ADDON::CurrentSkin());
  });
}

// The application's own messages and its frame's toast pass reach the
// common dialogs directly: they are built below it.
void WireDialogSteps()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& application) {
    application.showOkDialog = [](int heading, int text) {
      // The dialog may be asked for before the windows exist or after they are gone. False tells
      // the application that the user has seen nothing, so it must not count the message as
      // delivered.
      if (CGUIWindowManager::GetInstance().GetWindow(WindowDialogOk) == nullptr)
        return false;
      CGUIDialogOK::ShowAndGetInput(heading, text);
      return true;
    };
    application.showErrorNotification = [](int heading, int text) {
      // The heading and the text arrive as string ids and are translated now, so the queued toast
      // holds finished text in the language in use at this moment.
      const auto strings = GetServices<LocalizedStringServices>();
      CGUIDialogKaiToast::QueueNotification(
          CGUIDialogKaiToast::Error, strings->getLocalizedString(static_cast<uint32_t>(heading)),
          strings->getLocalizedString(static_cast<uint32_t>(text)));
    };
    application.processToasts = [] { CGUIDialogKaiToast::ProcessToasts(); };
  });
}

// The play queue asks the player wrapper and the power handling; the
// application's own steps and the command line reach the queue, which lives
// for the whole process.
void WirePlaylistPlayer()
{
  // The queue can outlast the application object, which is why the wrapper is looked up for each
  // question and is null when the application is not there.
  const auto player = []() -> CApplicationPlayer* {
    CApplication* application = CApplication::GetCreatedInstance();
    return application != nullptr ? &application->GetAppPlayer() : nullptr;
  };
  CServiceStore<PlaylistPlayerServices>::Update([player](PlaylistPlayerServices& queue) {
    queue.hasPlayer = [player] { return player() != nullptr && player()->HasPlayer(); };
    queue.isPlaying = [player] { return player() != nullptr && player()->IsPlaying(); };
    queue.isPaused = [player] { return player() != nullptr && player()->IsPaused(); };
    queue.hasVideo = [player] { return player() != nullptr && player()->HasVideo(); };
    queue.hasAudio = [player] { return player() != nullptr && player()->HasAudio(); };
    queue.togglePause = [player] {
      if (CApplicationPlayer* wrapper = player())
        wrapper->Pause();
    };
    queue.wakeScreenSaver = [] {
      CApplicationPowerHandling& power = CApplicationPowerHandling::GetInstance();
      power.ResetScreenSaver();
      power.WakeUpScreenSaverAndDPMS();
    };
  });
  // Unlike the player, the queue is there for the whole process, so the entries that use it need
  // no null test.
  const auto queue = [] { return &PLAYLIST::CPlayListPlayer::GetInstance(); };
  CServiceStore<ApplicationServices>::Update([queue](ApplicationServices& application) {
    application.registerMessageReceivers = [queue] {
      MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(queue());
    };
    application.playlistPlayerAction = [queue](const CAction& action) {
      return queue()->OnAction(action);
    };
    application.currentPlaylist = [queue] { return queue()->GetCurrentPlaylist(); };
    application.clearPlaylists = [queue] { queue()->Clear(); };
  });
  CServiceStore<WakeOnAccessServices>::Update([player](WakeOnAccessServices& wake) {
    wake.isPlaying = [player] { return player() != nullptr && player()->IsPlaying(); };
  });
  CServiceStore<PlayerOsdServices>::Update([player](PlayerOsdServices& osd) {
    osd.hasPlayer = [player] { return player() != nullptr && player()->HasPlayer(); };
    osd.isPlaying = [player] { return player() != nullptr && player()->IsPlaying(); };
    // The seek bar shows a stack as one item.
    osd.getTime = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr ? application->GetTime() : 0.0;
    };
    osd.getTotalTime = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr ? application->GetTotalTime() : 0.0;
    };
    osd.isMuted = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->GetAppVolume().IsMuted();
    };
    osd.getVolume = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr ? application->GetAppVolume().GetVolumeRatio() : 1.0f;
    };
  });
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& application) {
    application.showVolumeBar = [](const CAction& action) {
      auto* bar = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogVolumeBar>(
          WindowDialogVolumeBar);
      // The volume has already been changed when this is called, so a missing bar costs the
      // display and nothing else.
      if (bar == nullptr)
        return;
      // Opened before it gets the action, so that the bar is on screen when it handles it.
      bar->Open();
      bar->OnAction(action);
    };
  });
  CServiceStore<CommandLineServices>::Update([queue](CommandLineServices& commandLine) {
    commandLine.getPlaylistSize = [queue](int playlist) {
      return queue()->GetPlaylist(playlist).size();
    };
    // The parser shuffles the new entries itself.
    commandLine.addToPlaylist = [queue](int playlist, const CFileItemList& items) {
      queue()->GetPlaylist(playlist).Add(items);
    };
    commandLine.isShuffled = [queue](int playlist) { return queue()->IsShuffled(playlist); };
    commandLine.shufflePlaylist = [queue](int playlist, int fromIndex) {
      queue()->GetPlaylist(playlist).Shuffle(fromIndex);
    };
    commandLine.getCurrentPlaylist = [queue] { return queue()->GetCurrentPlaylist(); };
    commandLine.setCurrentPlaylist = [queue](int playlist) {
      queue()->SetCurrentPlaylist(playlist);
    };
    commandLine.clearPlayedFirstFile = [queue] { queue()->ClearPlayedFirstFile(); };
    commandLine.isPartyModeEnabled = [] { return CPartyModeManager::GetInstance().IsEnabled(); };
    commandLine.disablePartyMode = [] { CPartyModeManager::GetInstance().Disable(); };
  });
}

// Everything that plays goes through the application's playback start;
// the graphic context asks the player wrapper. Main thread.
void WirePlayback()
{
  // The application is asked for again in each entry. Starting a file without it reports 0, and
  // the stop, restart and forget steps do nothing.
  const auto app = [] { return CApplication::GetCreatedInstance(); };
  CServiceStore<PlaylistPlayerServices>::Update([app](PlaylistPlayerServices& queue) {
    queue.playFile = [app](const CFileItem& item, bool restart) {
      CApplication* application = app();
      return application != nullptr ? application->PlayFile(item, restart) : 0;
    };
    queue.playMedia = [app](const CFileItem& item, int playlist) {
      if (CApplication* application = app())
        application->PlayMedia(item, playlist);
    };
    queue.stopPlaying = [app] {
      if (CApplication* application = app())
        application->StopPlaying();
    };
    queue.restartPlaying = [app] {
      if (CApplication* application = app())
        application->Restart();
    };
    queue.forgetPlaylistFile = [app] {
      if (CApplication* application = app())
        application->ForgetPlaylistFile();
    };
  });
  CServiceStore<ApplicationServices>::Update([app](ApplicationServices& application) {
    application.playFile = [app](const CFileItem& item) {
      CApplication* owner = app();
      // PlayFile answers with a number, and just the value 1 is taken as started; the queue's own
      // playFile entry passes the number on unchanged.
      return owner != nullptr && owner->PlayFile(item) == 1;
    };
    application.switchToFullScreen = [app] {
      CApplication* owner = app();
      return owner != nullptr && owner->SwitchToFullScreen();
    };
    application.stopPlaying = [app] {
      if (CApplication* owner = app())
        owner->StopPlaying();
    };
    // The playing item again from where it is, with the player chosen; while
    // nothing plays, a remote player chosen takes over.
    application.switchPlayer = [app] {
      CApplication* owner = app();
      if (owner == nullptr)
        return;
      const CPlayerCoreFactory& factory = CPlayerCoreFactory::GetInstance();
      PlayerIds players;
      if (owner->GetAppPlayer().IsPlaying())
      {
        // A copy, because PlayFile below changes the application's current item while this one is
        // still being read.
        CFileItem item(owner->CurrentFileItem());
        factory.GetPlayers(item, players);
        const int chosen = factory.SelectPlayerDialog(players);
        // No choice, as when the dialog is cancelled, ends here: nothing has been changed yet, and
        // playback goes on with the old player.
        if (chosen <= 0)
          return;
        // The choice has to be set before PlayFile, which is the call that starts the next player.
        owner->SetForcedNextPlayer(chosen);
        // The start offset counts in steps of 1/75 second. At 10.5 seconds the product is 787.5
        // and the cast makes it 787, so the new player starts at most one step early.
        item.m_startOffset = static_cast<int>(owner->GetTime() * 75.0);
        owner->PlayFile(item, true);
        return;
      }
      // With nothing playing there is no item to match players against, so the remote players
      // alone are offered.
      factory.GetRemotePlayers(players);
      const int chosen = factory.SelectPlayerDialog(players);
      if (chosen <= 0)
        return;
      owner->SetForcedNextPlayer(chosen);
      // The empty item carries no file; it serves to bring up the remote player chosen on the line
      // before.
      owner->PlayFile(CFileItem());
    };
    application.partyModeSongChanged = [] { CPartyModeManager::GetInstance().OnSongChange(); };
  });
  CServiceStore<PowerManagerServices>::Update([app](PowerManagerServices& power) {
    power.saveFileState = [app](bool foreground) {
      if (CApplication* owner = app())
        owner->SaveFileState(foreground);
    };
    power.stopPlaying = [app] {
      if (CApplication* owner = app())
        owner->StopPlaying();
    };
  });
  CServiceStore<ExternalPlayerServices>::Update([app](ExternalPlayerServices& external) {
    external.currentItemIsStack = [app] {
      CApplication* owner = app();
      return owner != nullptr &&
             TextUtils::StartsWithNoCase(owner->CurrentFileItem().GetPath(), "stack://");
    };
    // The screensaver is the GUI's: the player's thread only asks for the wake.
    external.wakeScreen = [] { PostToMainThread(g_wakeScreen); };
  });
  // The radio-data thread reads and sets the volume (atomic, and the engine
  // takes it from any thread); the playing item is read again on the main
  // thread, where the application changes it.
  CServiceStore<RadioDataServices>::Update([app](RadioDataServices& radio) {
    radio.getVolume = [app] {
      CApplication* owner = app();
      return owner != nullptr ? owner->GetAppVolume().GetVolumeRatio() : 1.0f;
    };
    radio.setVolume = [app](float volume) {
      if (CApplication* owner = app())
        owner->GetAppVolume().SetVolume(volume, false);
    };
    radio.refreshPlayingItem = [] { PostToMainThread(g_refreshPlayingItem); };
    radio.setMusicTag = [](RadioMusicField field, const std::string& value) {
      // Tested before the record is allocated: Apply is what frees it, and with no application
      // nothing would run Apply.
      if (CApplication::Created() == nullptr)
        return;
      // Made on the heap and given away: after the post this thread must not touch the record
      // again, since the main thread may already have applied and deleted it.
      auto* change = new RadioTagChange{{&RadioTagChange::Apply, nullptr}, field, value};
      // Set in a second step because the record's address is not known until it has been made.
      change->call.userptr = change;
      MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1,
                                                    &change->call);
    };
  });
  CServiceStore<GraphicContextServices>::Update([app](GraphicContextServices& context) {
    context.isPlayingVideo = [app] {
      CApplication* owner = app();
      return owner != nullptr && owner->GetAppPlayer().IsPlayingVideo();
    };
    context.isPausedPlayback = [app] {
      CApplication* owner = app();
      return owner != nullptr && owner->GetAppPlayer().IsPausedPlayback();
    };
    context.pausePlayback = [app] {
      if (CApplication* owner = app())
        owner->GetAppPlayer().Pause();
    };
  });
}

namespace
{

// Moves the user rating of the playing video by one, down for a negative step and up for any
// other, whatever the step's size. The database is written first; the item, the info manager and
// the windows follow only when that worked, so the screen does not show a rating that was not
// stored.
void ChangeVideoRating(CFileItem& current, int step)
{
  CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance();
  if (info == nullptr || !info->GetCurrentItem().HasVideoInfoTag())
    return;
  // A copy and not a reference: SetCurrentItem further down replaces the info manager's item, and
  // the values are needed until then. The playing item takes this tag over, so both start from the
  // same rating.
  const CVideoInfoTag shown = *info->GetCurrentItem().GetVideoInfoTag();
  *current.GetVideoInfoTag() = shown;
  const int rating = shown.m_iUserRating;
  // Stepping down stops at 1 and stepping up stops at 10. From 0, a step up gives 1 and a step
  // down stays at 0, so a rating once given cannot be stepped back to 0.
  const int next = step < 0 ? (rating > 1 ? rating - 1 : rating)
                            : (rating < 10 ? rating + 1 : rating);
  // At either end of the range the step changes nothing, so no database is opened and no window is
  // told to refresh.
  if (next == rating)
    return;

  CVideoDatabase db;
  if (!db.Open())
    return;
  const bool stored = db.SetVideoUserRating(shown.m_iDbId, next, shown.m_type);
  db.Close();
  // If the write failed, the old rating stays on the item and on screen, and the next step starts
  // from it again.
  if (!stored)
    return;
  current.GetVideoInfoTag()->m_iUserRating = next;
  // The info manager's tag is where the next step starts and what the skin
  // shows: it takes the new rating too.
  info->SetCurrentItem(current);
  // Sent to the windows so that lists showing this video update their entry. The message holds its
  // own copy of the item, which stays valid however long a receiver keeps it.
  CGUIMessage update(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateItem, 0,
                     std::make_shared<CFileItem>(current));
  CGUIWindowManager::GetInstance().SendMessage(update);
}

} // namespace

// The playing file's state in the video library: its resume point, its
// settings and the part times of a stack, and the user rating the rating
// actions step. On the caller's thread (the main thread), each with a
// database object of its own.
void WireVideoLibraryState()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& application) {
    // On false, both outputs are left as the caller passed them, whether the database could not be
    // opened or the file has no resume point.
    application.getResumeBookmark = [](const std::string& path, double& seconds,
                                       std::string& playerState) {
      CVideoDatabase db;
      if (!db.Open())
        return false;
      CBookmark bookmark;
      const bool found = db.GetResumeBookMark(path, bookmark);
      db.Close();
      if (!found)
        return false;
      seconds = bookmark.timeInSeconds;
      playerState = bookmark.playerState;
      return true;
    };
    application.loadVideoSettings = [](const CFileItem& item) {
      CVideoDatabase db;
      if (!db.Open())
        return false;
      // The path is written in redacted form because the URL of a share can contain a user name
      // and a password.
      CLog::Log(LOGDEBUG, "CApplication::LoadVideoSettings: Loading settings for %s",
                CURL::GetRedacted(item.GetPath()).c_str());
      // The look-up fills a copy that starts from the default settings, so the current settings
      // are not disturbed while it runs.
      CVideoSettings settings = CMediaSettings::Get().GetDefaultVideoSettings();
      const bool found = db.GetVideoSettings(db.GetFileId(item), settings);
      db.Close();
      // Only settings that were found become the current ones. A file with none stored leaves them
      // alone, and false lets the application decide what applies.
      if (found)
        CMediaSettings::Get().SetCurrentVideoSettings(settings);
      return found;
    };
    application.getStackTimes = [](const std::string& stackPath, std::vector<int>& times) {
      CVideoDatabase db;
      if (!db.Open())
        return false;
      const bool found = db.GetStackTimes(stackPath, times);
      db.Close();
      return found;
    };
    application.setStackTimes = [](const std::string& stackPath, const std::vector<int>& times) {
      CVideoDatabase db;
      if (!db.Open())
        return;
      db.SetStackTimes(stackPath, times);
      db.Close();
    };
    application.changeVideoRating = &ChangeVideoRating;
  });
}

namespace
{

// Joins the player controller to the application's list of action listeners, by passing each
// action on to the controller's single instance. It has no state of its own.
class CPlayerControllerListener : public IActionListener
{
public:
  bool OnAction(const CAction& action) override
  {
    return CPlayerController::GetInstance().OnAction(action);
  }
};

IActionListener& PlayerControllerListener()
{
  // One object for the whole run: registering and unregistering must pass the same address, or the
  // application could not find the listener to remove.
  static CPlayerControllerListener listener;
  return listener;
}

} // namespace

// Full-screen video asks the player wrapper and the application about the
// playing item.
void WireVideoWindows()
{
  // The video windows can be asked for details while playback is ending, so each entry tests the
  // wrapper and falls back to empty text, 0, 1.0 or false.
  const auto player = []() -> CApplicationPlayer* {
    CApplication* application = CApplication::GetCreatedInstance();
    return application != nullptr ? &application->GetAppPlayer() : nullptr;
  };
  CServiceStore<VideoWindowsServices>::Update([player](VideoWindowsServices& video) {
    video.isPlayingVideo = [player] { return player() != nullptr && player()->IsPlayingVideo(); };
    video.getPlaySpeed = [player] {
      return player() != nullptr ? static_cast<float>(player()->m_playSpeed.load()) : 1.0f;
    };
    video.isCaching = [player] { return player() != nullptr && player()->IsCaching(); };
    video.getAudioInfo = [player] {
      // Starts empty and is filled by the wrapper, so without a player the window shows nothing.
      // The two entries below work the same way.
      std::string text;
      if (CApplicationPlayer* wrapper = player())
        wrapper->GetAudioInfo(text);
      return text;
    };
    video.getVideoInfo = [player] {
      std::string text;
      if (CApplicationPlayer* wrapper = player())
        wrapper->GetVideoInfo(text);
      return text;
    };
    video.getGeneralInfo = [player] {
      std::string text;
      if (CApplicationPlayer* wrapper = player())
        wrapper->GetGeneralInfo(text);
      return text;
    };
    video.getVideoStreamInfo = [player] {
      VideoStreamInfo info;
      if (CApplicationPlayer* wrapper = player())
        wrapper->GetVideoStreamInfo(info);
      return info;
    };
    video.seekTime = [](double seconds) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->SeekTime(seconds);
    };
    video.getCurrentItem = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      // The window gets a copy, or an empty item without an application, so it holds nothing that
      // points into the application when the item changes.
      return application != nullptr ? application->CurrentFileItem() : CFileItem();
    };
    video.getCurrentVideoTag = []() -> std::optional<CVideoInfoTag> {
      const CApplication* application = CApplication::GetCreatedInstance();
      // No value covers two cases, no application and a playing item without video details, and it
      // keeps callers from reading an empty tag as real data.
      if (application == nullptr || !application->CurrentFileItem().HasVideoInfoTag())
        return std::nullopt;
      return *application->CurrentFileItem().GetVideoInfoTag();
    };
    video.setForcedNextPlayer = [](int playerCoreId) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->SetForcedNextPlayer(playerCoreId);
    };
    video.onApplicationAction = [](const CAction& action) {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->OnAction(action);
    };
    video.getChapterCount = [player] {
      return player() != nullptr ? player()->GetChapterCount() : 0;
    };
    video.getChapterName = [player](int chapter) {
      std::string name;
      if (CApplicationPlayer* wrapper = player())
        wrapper->GetChapterName(name, chapter);
      return name;
    };
    // The player counts chapter starts in milliseconds; the dialogs list
    // them in seconds.
    video.getChapterPos = [player](int chapter) {
      // A chapter that starts at 90500 is listed at 90.5 seconds. The division is done on a
      // double, so the half second is not lost.
      return player() != nullptr ? static_cast<double>(player()->GetChapterPos(chapter)) / 1000.0
                                 : 0.0;
    };
    video.seekChapter = [player](int chapter) {
      if (CApplicationPlayer* wrapper = player())
        wrapper->SeekChapter(chapter);
    };
    video.getPlayerState = [player] {
      return player() != nullptr ? player()->GetPlayerState() : std::string();
    };
    video.setPlayerState = [player](const std::string& state) {
      if (CApplicationPlayer* wrapper = player())
        wrapper->SetPlayerState(state);
    };
    video.createChapterThumbJob = [](const std::string& path, const std::string& target,
                                     int64_t positionMs) -> CJob* {
      // The job is returned as a bare pointer, so the receiver takes over its lifetime, normally
      // by handing it to the job queue.
      return new CThumbExtractor(CFileItem(path, false), path, true, target, positionMs, false);
    };
    video.getPlayerName = [player] {
      return player() != nullptr
                 ? CPlayerCoreFactory::GetInstance().GetPlayerName(player()->m_currentPlayerCoreId)
                 : std::string();
    };
    video.hasTeletextCache = [player] {
      return player() != nullptr && player()->GetTeletextCache() != nullptr;
    };
    video.startVideoScan = [](const std::string& path, bool scanAll) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->StartVideoScan(path, true, scanAll);
    };
    video.isVideoLibraryUpdating = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->IsVideoLibraryUpdating();
    };
    video.processAndStartPlaylist = [](const std::string& path, const PLAYLIST::CPlayList& list,
                                       int id) {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->ProcessAndStartPlaylist(path, list, id);
    };
    video.getPreferredPlaylist = [player] {
      // The value -1 means that no playlist is preferred, as 0 could be mistaken for a real
      // playlist number.
      return player() != nullptr ? player()->GetPreferredPlaylist() : -1;
    };
    // Builds a decoder that is tied to no particular player. It receives functions which look up
    // the cache, the page loader and the page size when needed, so it goes without a cache,
    // instead of using a stale one, when the player disappears.
    video.createTeletextDecoder = [player]() -> std::unique_ptr<ITeletextDecoder> {
      TeletextSource source;
      source.cache = [player]() -> TeletextCache* {
        return player() != nullptr ? player()->GetTeletextCache() : nullptr;
      };
      source.loadPage = [player](int page, int subPage, uint8_t* buffer) {
        if (CApplicationPlayer* wrapper = player())
          wrapper->LoadPage(page, subPage, buffer);
      };
      source.pageSize = [] {
        const CGraphicContext& context = CGraphicContext::GetInstance();
        // The page fills the scaled GUI area: a width of 1280 at a scale of 1.5 gives 1920. It is
        // computed at each call, so a changed resolution is taken in; fractions are cut off.
        return std::pair<int, int>{static_cast<int>(context.GetWidth() * context.GetGUIScaleX()),
                                   static_cast<int>(context.GetHeight() * context.GetGUIScaleY())};
      };
      // The font's special path is resolved once, when the decoder is made, unlike the values
      // above, which are asked for again.
      source.fontPath = GetServices<PathServices>()->translatePath(
          "special://vrin/media/Fonts/teletext.ttf");
      return std::make_unique<CTeletextDecoder>(std::move(source));
    };
    video.isVideoQueueRunning = [] {
      // Goes through another table, whose entry is set later, in WireLibraryScans. That works
      // because the table is read when the window asks and not while the wiring runs.
      return GetServices<LibraryScanServices>()->isVideoQueueBusy();
    };
  });
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& application) {
    application.createBookmark = [](bool episode) {
      if (episode)
        CGUIDialogVideoBookmarks::OnAddEpisodeBookmark();
      else
        CGUIDialogVideoBookmarks::OnAddBookmark();
    };
    // The player controller sees the actions beside the seek handler.
    application.registerActionListeners = [] {
      // Does nothing without an application, so this has to be called once it exists. The matching
      // entry below must remove the same listener before the application goes.
      if (CApplication* app = CApplication::GetCreatedInstance())
        app->RegisterActionListener(&PlayerControllerListener());
    };
    application.unregisterActionListeners = [] {
      if (CApplication* app = CApplication::GetCreatedInstance())
        app->UnregisterActionListener(&PlayerControllerListener());
    };
  });
}

// The playback settings dialogs change what the player wrapper plays.
void WirePlaybackSettings()
{
  // The dialogs may stay open after playback ends. Each change is then dropped, and each question
  // gets a neutral answer.
  const auto player = []() -> CApplicationPlayer* {
    CApplication* application = CApplication::GetCreatedInstance();
    return application != nullptr ? &application->GetAppPlayer() : nullptr;
  };
  CServiceStore<PlaybackSettingsServices>::Update([player](PlaybackSettingsServices& settings) {
    settings.hasPlayer = [player] { return player() != nullptr && player()->HasPlayer(); };
    settings.getAudioCapabilities = [player] {
      // Without a player the list stays empty, which tells the dialog that no audio feature is on
      // offer; the subtitle list below follows the same rule.
      std::vector<int> caps;
      if (CApplicationPlayer* wrapper = player())
        wrapper->GetAudioCapabilities(caps);
      return caps;
    };
    settings.getSubtitleCapabilities = [player] {
      std::vector<int> caps;
      if (CApplicationPlayer* wrapper = player())
        wrapper->GetSubtitleCapabilities(caps);
      return caps;
    };
    settings.isPassthrough = [player] { return player() != nullptr && player()->IsPassthrough(); };
    settings.getVolume = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr ? application->GetAppVolume().GetVolumeRatio() : 1.0f;
    };
    settings.setVolume = [](float volume) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->GetAppVolume().SetVolume(volume, false);
    };
    settings.getAudioStreamCount = [player] {
      return player() != nullptr ? player()->GetAudioStreamCount() : 0;
    };
    settings.getSubtitleCount = [player] {
      return player() != nullptr ? player()->GetSubtitleCount() : 0;
    };
    settings.getAudioStream = [player] {
      // The value -1 stands for no stream, since 0 is a valid first index.
      return player() != nullptr ? player()->GetAudioStream() : -1;
    };
    settings.getSubtitle = [player] { return player() != nullptr ? player()->GetSubtitle() : -1; };
    settings.getAudioStreamInfo = [player](int index) {
      AudioStreamInfo info;
      if (CApplicationPlayer* wrapper = player())
        wrapper->GetAudioStreamInfo(index, info);
      return info;
    };
    settings.getSubtitleStreamInfo = [player](int index) {
      SubtitleStreamInfo info;
      if (CApplicationPlayer* wrapper = player())
        wrapper->GetSubtitleStreamInfo(index, info);
      return info;
    };
    settings.setAudioStream = [player](int index) {
      if (CApplicationPlayer* wrapper = player())
        wrapper->SetAudioStream(index);
    };
    settings.setSubtitle = [player](int index) {
      if (CApplicationPlayer* wrapper = player())
        wrapper->SetSubtitle(index);
    };
    settings.setAVDelay = [player](float seconds) {
      if (CApplicationPlayer* wrapper = player())
        wrapper->SetAVDelay(seconds);
    };
    settings.setSubTitleDelay = [player](float seconds) {
      if (CApplicationPlayer* wrapper = player())
        wrapper->SetSubTitleDelay(seconds);
    };
    settings.setVolumeAmplification = [player](int amplification) {
      if (CApplicationPlayer* wrapper = player())
        wrapper->SetVolumeAmplification(amplification);
    };
    settings.setSubtitleVisible = [player](bool visible) {
      if (CApplicationPlayer* wrapper = player())
        wrapper->SetSubtitleVisible(visible);
    };
    settings.addSubtitle = [player](const std::string& path) {
      if (CApplicationPlayer* wrapper = player())
        wrapper->AddSubtitle(path);
    };
    settings.getSubtitleVisible = [player] {
      return player() != nullptr && player()->GetSubtitleVisible();
    };
    settings.getCurrentPlayerCoreId = [player] {
      return player() != nullptr ? player()->m_currentPlayerCoreId.load() : 0;
    };
    settings.restart = [] {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->Restart();
    };
    settings.getCurrentFilePath = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr ? application->CurrentFileItem().GetPath() : std::string();
    };
    settings.getCurrentUnstackedPath = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr)
        return std::string();
      // The stack's parts are looked up so that settings can apply to the file that is really
      // playing and not to the whole stack's path.
      const CFileItemList& stack = application->CurrentStack();
      const int part = application->CurrentStackPosition();
      // All three tests are needed before the part is fetched, as the position is used as an
      // index. In a stack of two parts, position 1 gives the second file; a position of -1 or 2
      // gives the item's own path.
      if (PathUtils::IsStack(application->CurrentFileItem().GetPath()) && part >= 0 &&
          part < stack.Size())
        return stack.Get(part)->GetPath();
      return application->CurrentFileItem().GetPath();
    };
    settings.getCurrentContentKind = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      // The value 0 means no video details at all, and it is kept apart from the kinds 1 to 5 that
      // VideoContentKind returns.
      if (application == nullptr || !application->CurrentFileItem().HasVideoInfoTag())
        return 0;
      return VideoContentKind(*application->CurrentFileItem().GetVideoInfoTag());
    };
    settings.isPaused = [player] { return player() != nullptr && player()->IsPausedPlayback(); };
    settings.togglePause = [player] {
      if (CApplicationPlayer* wrapper = player())
        wrapper->Pause();
    };
    settings.getLanguageAddonName = [](const std::string& locale) {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      return info != nullptr ? info->GetLanguageAddonName(locale) : std::string();
    };
    settings.skinHasFile = [](const std::string& file) {
      // Held as a shared pointer so that the skin cannot be unloaded between the null test and the
      // file check.
      const std::shared_ptr<ADDON::CSkinInfo> skin = ADDON::CurrentSkin();
      return skin != nullptr && skin->HasSkinFile(file);
    };
    settings.browseForFile = [](const MediaSourceList& sources, const std::string& mask,
                                const std::string& heading, std::string& path) {
      return CGUIDialogFileBrowser::ShowAndGetFile(sources, mask, heading, path, false, true);
    };
  });
}

// The start-up and wake-up scans, and the questions of the idle shutdown,
// reach the application's library entry points.
void WireLibraryScans()
{
  const auto app = [] { return CApplication::GetCreatedInstance(); };
  CServiceStore<ApplicationServices>::Update([app](ApplicationServices& application) {
    application.updateLibraries = [app] {
      if (CApplication* owner = app())
        owner->UpdateLibraries();
    };
  });
  CServiceStore<PowerManagerServices>::Update([app](PowerManagerServices& power) {
    power.updateLibraries = [app] {
      if (CApplication* owner = app())
        owner->UpdateLibraries();
    };
  });
  CServiceStore<ApplicationPowerServices>::Update([app](ApplicationPowerServices& power) {
    power.isMusicScanning = [app] {
      const CApplication* owner = app();
      return owner != nullptr && owner->IsMusicScanning();
    };
    power.hasVideoLibraryJobs = [] {
      // Asks the scan table and not the queue itself, so the idle shutdown and the video windows
      // share one answer to whether work is left.
      return GetServices<LibraryScanServices>()->isVideoQueueBusy();
    };
  });
  CServiceStore<LibraryScanServices>::Update([](LibraryScanServices& scans) {
    // Questions never make the queue; requests do.
    const auto queue = [] { return CVideoLibraryQueue::Created(); };
    scans.queueVideoScan = [](const std::string& path, bool scanAll, bool showProgress) {
      // A request may be the first use of the queue, so it goes through GetInstance, which makes
      // it; the questions below must not do that and answer false when there is none.
      CVideoLibraryQueue::GetInstance().ScanLibrary(path, scanAll, showProgress);
    };
    scans.isVideoQueueBusy = [queue] {
      const CVideoLibraryQueue* owner = queue();
      // This and the two questions below test different states: work pending, queue running, and a
      // library scan under way. They are not interchangeable.
      return owner != nullptr && owner->HasPendingWork();
    };
    scans.isVideoLibraryUpdating = [queue] {
      const CVideoLibraryQueue* owner = queue();
      return owner != nullptr && owner->IsRunning();
    };
    scans.isVideoScanning = [queue] {
      const CVideoLibraryQueue* owner = queue();
      return owner != nullptr && owner->IsScanningLibrary();
    };
    scans.cleanVideoLibraryModal = [] { CVideoLibraryQueue::GetInstance().CleanModally(); };
    scans.queueVideoCleanup = [] { CVideoLibraryQueue::GetInstance().StartCleaning(); };
  });
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& application) {
    application.stopLibraryJobs = [] {
      // Not only while it says it scans: its thread still reports to its
      // progress bar after that.
      GetServices<LibraryScanServices>()->stopMusicScanAndWait();
      // Created is used so that stopping does not bring a queue to life just to cancel its empty
      // list.
      CVideoLibraryQueue* queue = CVideoLibraryQueue::Created();
      if (queue != nullptr && queue->HasPendingWork())
        queue->CancelAll();
    };
  });
}

// A disc the media manager adds goes to the autorun on the main thread; the
// windows' and the context menu's disc items reach it directly (GUI thread).
void WireDiscAutorun()
{
  CServiceStore<MediaManagerServices>::Update([](MediaManagerServices& media) {
    media.autorunPath = [](const std::string& path) { MEDIA_DETECT::CAutorun::PostAutorun(path); };
  });
  CServiceStore<DialogsServices>::Update([](DialogsServices& dialogs) {
    dialogs.playDisc = [](const std::string& path, bool restart) {
      return MEDIA_DETECT::CAutorun::PlayDisc(path, true, restart);
    };
  });
  CServiceStore<MediaWindowServices>::Update([](MediaWindowServices& windows) {
    windows.playDisc = [](const std::string& path) {
      return MEDIA_DETECT::CAutorun::PlayDiscAskResume(path);
    };
  });
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& application) {
    application.playDiscStub = [](const CFileItem& stub) {
      // Three results: -1 when the user closes the prompt, 1 when the disc was started and 0 when
      // it was not. Callers must not treat the number as a plain yes or no, because -1 is not
      // zero.
      if (!CGUIDialogPlayEject::ShowAndGetInput(stub))
        return -1;
      return MEDIA_DETECT::CAutorun::PlayDiscAskResume() ? 1 : 0;
    };
  });
}

} // namespace

// The main loop's steps of the render manager, the video frame of a
// screenshot and the calibration window's redraw.
void WireVideoRenderSteps()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& application) {
    application.flushVideoRenderer = [] { CVRINRenderManager::Get().Flush(); };
    application.releaseVideoRenderer = [] { CVRINRenderManager::Get().UnInit(); };
    application.hasVideoFrame = [] { return CVRINRenderManager::Get().HasFrame(); };
    application.waitForVideoFrame = [](unsigned int timeoutMs) {
      CVRINRenderManager::Get().FrameWait(static_cast<int>(timeoutMs));
    };
    application.afterFlip = [] {
      CVRINRenderManager& manager = CVRINRenderManager::Get();
      manager.UpdateResolution();
      manager.ManageCaptures();
    };
    application.isRenderManagerConfigured = [] { return CVRINRenderManager::Get().IsConfigured(); };
  });
  CServiceStore<ScreenCalibrationServices>::Update([](ScreenCalibrationServices& calibration) {
    calibration.updateVideoPicture = [] { CVRINRenderManager::Get().Update(); };
  });
  CServiceStore<ScreenshotServices>::Update([](ScreenshotServices& screenshot) {
    screenshot.renderVideoFrame = [] {
      CVRINRenderManager& manager = CVRINRenderManager::Get();
      // With no video renderer running there is no frame to draw, and the screenshot then holds
      // the GUI alone.
      if (!manager.IsStarted())
        return;
      // The set-up has to come before the drawing, since Render uses the state it prepares.
      manager.SetupScreenshot();
      manager.Render(false, 0, 255);
    };
  });
}

namespace
{

// The home, splash and screensaver windows reach the player and the
// screensaver state; the application activates the splash.
void WireTopWindows()
{
  // Looked up for each question, so the home window can be shown, and can ask whether anything
  // plays, before there is an application.
  const auto app = [] { return CApplication::GetCreatedInstance(); };
  CServiceStore<TopWindowsServices>::Update([app](TopWindowsServices& windows) {
    windows.isPlaying = [app] {
      CApplication* owner = app();
      return owner != nullptr && owner->GetAppPlayer().IsPlaying();
    };
    windows.switchToFullScreen = [app] {
      CApplication* owner = app();
      return owner != nullptr && owner->SwitchToFullScreen();
    };
    windows.setScreensaverLockState = [](int state) {
      CApplicationPowerHandling::GetInstance().m_iScreenSaveLock = state;
    };
  });
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& application) {
    application.activateSplashWindow = [] {
      CGUIWindowManager::GetInstance().ActivateWindow(WindowStartupSplash);
    };
    application.addStartupEvent = &AddStartupEvent;
  });
}

// The messages that show a picture or a folder's slideshow reach the
// pictures' windows.
void WirePictureSteps()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& application) {
    application.showPicture = [](const std::string& path) { PictureCommands::ShowPicture(path); };
    application.folderSlideshow = [](const std::string& path, bool withThumbs) {
      PictureCommands::FolderSlideshow(path, withThumbs);
    };
  });
}

// The audio DSP manager follows the application's start and stop messages;
// it asks the player and the window manager through its own table.
void WireAudioDSPSteps()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& application) {
    application.setAudioDspState = [](bool start, bool background) {
      // Starting may create the DSP manager; stopping uses Created, so a stop without a start
      // before it makes no manager just to shut it down.
      if (start)
        ActiveAE::CActiveAEDSP::GetInstance().Activate(background);
      else if (ActiveAE::CActiveAEDSP* manager = ActiveAE::CActiveAEDSP::Created())
        manager->Deactivate();
    };
  });
  const auto player = []() -> CApplicationPlayer* {
    CApplication* application = CApplication::GetCreatedInstance();
    return application != nullptr ? &application->GetAppPlayer() : nullptr;
  };
  CServiceStore<SaveFileStateServices>::Update([](SaveFileStateServices& save) {
    save.saveUpnpFileState = &UPNP::SaveRemoteFileState;
    save.markSongPlayed = [](const CFileItem& item) {
      CMusicDatabase database;
      if (!database.Open())
        return false;
      // The result says that the music database could be opened; whether the count was raised for
      // this song is not passed on.
      database.IncrementPlayCount(item);
      database.Close();
      return true;
    };
    save.isAudioDspProcessing = [] {
      const ActiveAE::CActiveAEDSP* manager = ActiveAE::CActiveAEDSP::Created();
      return manager != nullptr && manager->IsProcessing();
    };
    save.saveAudioDspSettings = [](const CFileItem& item, const CAudioSettings& settings,
                                   bool defaults) {
      ActiveAE::CActiveAEDSPDatabase database;
      if (!database.Open())
        return false;
      // Default settings are not written but removed from the database, so the item has no entry
      // of its own and goes by the defaults, also if those change later.
      if (defaults)
        database.DeleteActiveDSPSettings(item);
      else
        database.SetActiveDSPSettings(item, settings);
      database.Close();
      return true;
    };
  });
  CServiceStore<AudioDSPManagerServices>::Update([player](AudioDSPManagerServices& dsp) {
    dsp.hasPlayer = [player] { return player() != nullptr && player()->HasPlayer(); };
    dsp.getCurrentItem = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr ? application->CurrentFileItem() : CFileItem();
    };
    dsp.playerHasVideo = [player] { return player() != nullptr && player()->HasVideo(); };
    dsp.getAudioStreamCount = [player] {
      return player() != nullptr ? player()->GetAudioStreamCount() : 0;
    };
    dsp.getAudioStream = [player] { return player() != nullptr ? player()->GetAudioStream() : -1; };
    dsp.getAudioStreamInfo = [player](int index) {
      AudioStreamInfo info;
      if (CApplicationPlayer* wrapper = player())
        wrapper->GetAudioStreamInfo(index, info);
      return info;
    };
    // Posted: the manager's thread must not wait for the GUI thread.
    dsp.activateWindow = [](int windowId, const std::vector<std::string>& params) {
      // Tested before posting because a posted message brings no answer back. False means that no
      // such window exists; true means that the request is on its way, not that the window is open
      // yet.
      if (CGUIWindowManager::GetInstance().GetWindow(windowId) == nullptr)
        return false;
      using namespace MIVO::MESSAGING;
      CAppMessenger::Get().PostMsg(
          AppMessage(AppMsgGuiActivateWindow, windowId, 0, nullptr, "", params));
      return true;
    };
  });
}

// The login screen at start-up, and the profile loads of the login screen,
// the profiles window and the switch message, all on the GUI thread.
void WireProfileLogin()
{
  // One function for the login screen, the profiles window and the switch message, so a profile is
  // loaded in the same way from all three. False means that the application is missing or did not
  // load it.
  const auto load = [](int index) {
    CApplication* application = CApplication::GetCreatedInstance();
    return application != nullptr && application->LoadProfileAtLogin(index);
  };
  CServiceStore<ApplicationServices>::Update([load](ApplicationServices& app) {
    app.showLoginScreen = [] { return CApplication::ShowLoginScreen(); };
    // The message has no way to return the result, so it is dropped here; the login windows get
    // the function itself and can see whether the load worked.
    app.switchProfile = [load](int index) { load(index); };
  });
  CServiceStore<TopWindowsServices>::Update(
      [load](TopWindowsServices& windows) { windows.loadProfile = load; });
  CServiceStore<SettingsWindowsServices>::Update([load](SettingsWindowsServices& windows) {
    windows.loadProfileAsAtLogin = [load](int index) { load(index); };
  });
}

// The network services go up after start-up and around a profile switch,
// and down at stop; each on the main thread.
void WireNetworkServiceSteps()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& app) {
    app.controlNetworkServices = [](bool start) {
      // The same entry brings the services up and down, so a profile switch can stop them for the
      // old profile and start them again for the new one.
      CNetworkServices::NetworkMessage(start ? CNetwork::ServicesUp : CNetwork::ServicesDown);
    };
    app.stopNetworkServices = [] { CNetworkServices::NetworkMessage(CNetwork::ServicesDown); };
    app.stopZeroconfBrowser = [] {
      // Asked first because GetInstance could otherwise create a browser only for it to be stopped
      // and destroyed.
      if (!CZeroconfBrowser::HasInstance())
        return;
      CLog::Log(LOGNOTICE, "stop zeroconf browser");
      // Stopped before the instance is destroyed, so that it ends its browsing while the object
      // still exists.
      CZeroconfBrowser::GetInstance()->Stop();
      CZeroconfBrowser::DestroyInstance();
    };
  });
}

// The add-on manager starts with the application, follows the profile
// that is loaded and stops with it; all on the main thread.
void WireAddonManager()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& app) {
    app.startAddonManager = [] { return ADDON::CAddonMgr::GetInstance().Init(); };
    app.releaseAddons = [] { ADDON::CAddonMgr::GetInstance().DeInit(); };
    // A profile switch needs the whole manager restarted: DeInit drops the old profile's add-ons,
    // and Init then reads those of the new one. Init without DeInit would meet the old state.
    app.reloadAddons = [] {
      ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
      manager.DeInit();
      // A failure is logged and the switch goes on; the caller is not told, so the profile may
      // then run without its add-ons.
      if (!manager.Init())
        CLog::Log(LOGERROR, "CApplication: the add-ons of the profile could not be read");
    };
    app.startServiceAddons = [] { ADDON::StartServices(false); };
    // True limits the stop to the service add-ons of the login screen; the entry for the final
    // stop passes false.
    app.stopLoginServiceAddons = [] { ADDON::StopServices(true); };
    app.stopServiceAddons = [] { ADDON::StopServices(false); };
    app.startRepositoryUpdater = [] { ADDON::CRepositoryUpdater::GetInstance().Start(); };
    app.openAddonSettings = [](const std::string& addonId) {
      ADDON::AddonPtr addon;
      if (ADDON::CAddonMgr::GetInstance().GetAddon(addonId, addon))
        CGUIDialogAddonSettings::ShowAndGetInput(addon, true);
    };
  });
  CServiceStore<ApplicationPowerServices>::Update([](ApplicationPowerServices& power) {
    power.findScreensaver = [](const std::string& id, std::string& level) {
      // Cleared before the look-up, so that a screensaver that is not found does not leave the
      // level of an earlier one in the caller's string.
      level.clear();
      ADDON::AddonPtr addon;
      // The type is part of the look-up: the id of an add-on that exists but is no screensaver
      // gives false as well.
      if (!ADDON::CAddonMgr::GetInstance().GetAddon(id, addon, ADDON::ADDON_SCREENSAVER, true))
        return false;
      level = addon->GetSetting("level");
      return true;
    };
  });
}

} // namespace

// The one entry point of the wiring, to be run before anything uses the tables. Several steps
// write to the same table but to different fields. A new step must not reuse a field that is set
// elsewhere, because the later assignment would silently replace the earlier one.
void WireApplication()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& application) {
    application.createNetwork = [] { NETWORK::CreateNetwork(); };
    application.getHostName = [] {
      std::string hostName;
      // Taken once into a local, so that the test and the call use the same network object.
      // Without a network the host name is empty.
      const auto network = NETWORK::GetNetwork();
      if (network)
        network->GetHostName(hostName);
      return hostName;
    };
    application.deleteNetwork = [] { NETWORK::DeleteNetwork(); };
    application.deleteEventServer = [] {
      GetServices<NetworkServicesServices>()->stopEventServer(true);
    };
  });
  // Most steps only store functions, so their order matters little. WireProfileSteps and
  // WireSkinMediaAndSettings also act at once: they register handlers with the password manager
  // and the skin settings, which are therefore reached during the wiring itself.
  WireLanguageInformation();
  WireApplicationObject();
  WireInput();
  WirePower();
  WirePlayerInfo();
  WireNetworkShares();
  WireProfileSteps();
  WireAddonManager();
  WireSkinsAndLanguages();
  WireSkinMediaAndSettings();
  WireSeekHandler();
  WireDialogSteps();
  WirePlaylistPlayer();
  WireVideoRenderSteps();
  WirePlayback();
  WireVideoLibraryState();
  WireMusicLibraryLinks();
  WireJsonRpcMethods();
  WireScriptPlayer();
  WireVideoWindows();
  WirePlaybackSettings();
  WireLibraryScans();
  WireMusicScans();
  WireMusicWindows();
  WireDiscAutorun();
  WireTopWindows();
  WirePictureSteps();
  WireAudioDSPSteps();
  WireProfileLogin();
  WireNetworkServiceSteps();
  WireApplicationPeripherals();
}
