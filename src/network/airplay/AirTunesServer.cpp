#include "network/airplay/AirTunesServer.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/protocols/PipeFile.h"
#include "filesystem/protocols/PipesManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "jobs/services/SysInfo.h"
#include "music/MusicInfoTag.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "network/airplay/AirPlayServer.h"
#include "network/airplay/AirPlayServices.h"
#include "network/airplay/AirTunesKey.h"
#include "network/zeroconf/Zeroconf.h"
#include "network/zeroconf/ZeroconfBrowser.h"
#include "platform/win32/DynamicDll.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <shairplay/raop.h>

using namespace MIVO::MESSAGING;

// The library opened at run time; each entry point required.
class CDllLibShairplay : public DllDynamic
{
public:
  CDllLibShairplay() : DllDynamic(PEMTAR_SHAIRPLAY_LIBRARY, false) {}

  decltype(&::raop_init) raop_init = nullptr;
  decltype(&::raop_init_from_keyfile) raop_init_from_keyfile = nullptr;
  decltype(&::raop_set_log_level) raop_set_log_level = nullptr;
  decltype(&::raop_set_log_callback) raop_set_log_callback = nullptr;
  decltype(&::raop_is_running) raop_is_running = nullptr;
  decltype(&::raop_start) raop_start = nullptr;
  decltype(&::raop_stop) raop_stop = nullptr;
  decltype(&::raop_destroy) raop_destroy = nullptr;

protected:
  bool ResolveExports() override
  {
    return ResolveExport("raop_init", raop_init) &&
           ResolveExport("raop_init_from_keyfile", raop_init_from_keyfile) &&
           ResolveExport("raop_set_log_level", raop_set_log_level) &&
           ResolveExport("raop_set_log_callback", raop_set_log_callback) &&
           ResolveExport("raop_is_running", raop_is_running) &&
           ResolveExport("raop_start", raop_start) && ResolveExport("raop_stop", raop_stop) &&
           ResolveExport("raop_destroy", raop_destroy);
  }
};

namespace
{

constexpr uint32_t MsgMediaStop = AppMsgMaskPlaylistPlayer + 0x0D;
constexpr int AirTunesLogBit = 0x1000;
constexpr const char* DacpType = "_dacp._tcp";
constexpr const char* DacpPrefix = "iTunes_Ctrl_";
constexpr const char* ThumbJpg = "special://temp/airtunes_album_thumb.jpg";
constexpr const char* ThumbPng = "special://temp/airtunes_album_thumb.png";
constexpr const char* NoInterfaceMac = "000102030405";

std::mutex& InstanceLock()
{
  static std::mutex lock;
  return lock;
}

std::unique_ptr<CAirTunesServer>& Instance()
{
  // The bus first, so that it outlives a receiver still there at exit.
  ANNOUNCEMENT::CAnnouncementManager::GetInstance();
  static std::unique_ptr<CAirTunesServer> instance;
  return instance;
}

std::string& MacTextValue()
{
  static std::string text;
  return text;
}

bool ExtraLogging()
{
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  return advanced.extraLogEnabled && (advanced.extraLogLevels & AirTunesLogBit) != 0;
}

CAirTunesServer* Server(void* cls)
{
  return static_cast<CAirTunesServer*>(cls);
}

void* StreamInit(void* cls, int bits, int channels, int sampleRate)
{
  return Server(cls)->OnStreamInit(bits, channels, sampleRate);
}

void AudioData(void* cls, void*, const void* buffer, int length)
{
  Server(cls)->OnAudioData(buffer, length);
}

void StreamEnd(void* cls, void*)
{
  Server(cls)->OnStreamEnd();
}

void Volume(void* cls, void*, float volume)
{
  Server(cls)->OnVolume(volume);
}

void Metadata(void* cls, void*, const void* buffer, int length)
{
  Server(cls)->OnMetadata(buffer, length);
}

void CoverArt(void* cls, void*, const void* buffer, int length)
{
  Server(cls)->OnCoverArt(buffer, length);
}

void RemoteControlId(void* cls, const char* dacpId, const char* activeRemote)
{
  Server(cls)->OnRemoteControlId(dacpId, activeRemote);
}

void Progress(void* cls, void*, unsigned start, unsigned current, unsigned end)
{
  Server(cls)->OnProgress(start, current, end);
}

void LibraryLog(void*, int level, const char* text)
{
  if (!ExtraLogging() || text == nullptr)
    return;
  int ours = LOGINFO;
  switch (level)
  {
    case 0:
      ours = LOGFATAL;
      break;
    case 1:
    case 2:
      ours = LOGSEVERE;
      break;
    case 3:
      ours = LOGERROR;
      break;
    case 4:
      ours = LOGWARNING;
      break;
    case 5:
      ours = LOGNOTICE;
      break;
    case 6:
      ours = LOGINFO;
      break;
    case 7:
      ours = LOGDEBUG;
      break;
    default:
      break;
  }
  CLog::Log(ours, "AIRTUNES: %s", text);
}

void PutInt(std::string& out, uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string StreamHeader(int bits, int channels, int sampleRate)
{
  std::string header = "BXA ";
  PutInt(header, 1);
  PutInt(header, static_cast<uint32_t>(channels));
  PutInt(header, static_cast<uint32_t>(sampleRate));
  PutInt(header, static_cast<uint32_t>(bits));
  header.append(8, '\0');
  return header;
}

std::shared_ptr<CNetworkInterface> FirstInterface()
{
  if (const auto network = NETWORK::GetNetwork())
    return network->GetFirstConnectedInterface();
  return nullptr;
}

} // namespace

// ------------------------------------------------------------ pure parts --

namespace AIRTUNES
{

std::map<std::string, std::string> DecodeDmap(const unsigned char* bytes, size_t length)
{
  std::map<std::string, std::string> items;
  if (bytes == nullptr)
    return items;
  size_t offset = 8;
  while (offset < length)
  {
    if (length - offset < 8)
      break;
    const std::string tag(reinterpret_cast<const char*>(bytes + offset), 4);
    const uint32_t size = (uint32_t{bytes[offset + 4]} << 24) |
                          (uint32_t{bytes[offset + 5]} << 16) | (uint32_t{bytes[offset + 6]} << 8) |
                          uint32_t{bytes[offset + 7]};
    offset += 8;
    if (size > length - offset)
      break;
    items[tag] = std::string(reinterpret_cast<const char*>(bytes + offset), size);
    offset += size;
  }
  return items;
}

float VolumeLevel(float senderVolume)
{
  if (!(senderVolume >= -30.0f))
    return 0.0f;
  return std::clamp(1.0f - senderVolume / -30.0f, 0.0f, 1.0f);
}

std::string MacText(const std::string& macAddress)
{
  std::string text;
  for (char c : macAddress)
    if (c != ':')
      text += c;
  if (text.empty())
    return NoInterfaceMac;
  while (text.size() < 12)
    text.insert(text.begin(), '0');
  return text;
}

std::string CoverArtFile(const unsigned char* bytes, size_t length)
{
  if (bytes != nullptr && length >= 2)
  {
    const unsigned char a = bytes[0];
    const unsigned char b = bytes[1];
    const unsigned char y = bytes[length - 2];
    const unsigned char z = bytes[length - 1];
    const bool jpegStart = (a == 0xFF && b == 0xD8) || (a == 0xD8 && b == 0xFF);
    const bool jpegEnd = (y == 0xFF && z == 0xD9) || (y == 0xD9 && z == 0xFF);
    if (jpegStart && jpegEnd)
      return ThumbJpg;
  }
  return ThumbPng;
}

} // namespace AIRTUNES

// ------------------------------------------------------------------ DACP --

CDacpRemote::CDacpRemote(const std::string& address, int port, const std::string& activeRemote)
{
  m_url.SetProtocol("http");
  m_url.SetHostName(address);
  m_url.SetPort(port);
  m_url.SetProtocolOption("Active-Remote", activeRemote);
}

void CDacpRemote::SendCommand(const std::string& command)
{
  CURL url(m_url);
  url.SetFileName("ctrl-int/1/" + command);
  XFILE::CFile file;
  if (file.Open(url))
    file.Close();
}

// ---------------------------------------------------------------- server --

bool CAirTunesServer::StartServer(int port, bool usePassword, const std::string& password)
{
  const auto connected = FirstInterface();
  StopServer(true);
  MacTextValue() = connected ? AIRTUNES::MacText(connected->GetMacAddress()) : NoInterfaceMac;

  std::lock_guard<std::mutex> lock(InstanceLock());
  auto& instance = Instance();
  instance.reset(new CAirTunesServer(port));
  if (!instance->OpenRaop(usePassword ? password : std::string()))
    return false;

  CZeroconf::TxtEntries txt = {{"txtvers", "1"},
                               {"cn", "0,1"},
                               {"ch", "2"},
                               {"ek", "1"},
                               {"et", "0,1"},
                               {"sv", "false"},
                               {"tp", "UDP"},
                               {"sm", "false"},
                               {"ss", "16"},
                               {"sr", "44100"},
                               {"pw", usePassword ? "true" : "false"},
                               {"vn", "3"},
                               {"da", "true"},
                               {"md", "0,1,2"},
                               {"am", "Mivo,1"},
                               {"vs", "130.14"}};
  if (CZeroconf* zeroconf = CZeroconf::GetInstance())
    zeroconf->PublishService(ServiceId, "_raop._tcp",
                             MacTextValue() + "@" + g_sysinfo.GetDeviceName(),
                             static_cast<unsigned>(port), txt);
  return true;
}

void CAirTunesServer::StopServer(bool wait)
{
  std::unique_ptr<CAirTunesServer> stopped;
  {
    std::lock_guard<std::mutex> lock(InstanceLock());
    auto& instance = Instance();
    if (!instance)
      return;
    instance->CloseRaop();
    if (wait)
      stopped = std::move(instance);
  }
  stopped.reset();
  if (CZeroconf* zeroconf = CZeroconf::GetInstance())
    zeroconf->RemoveService(ServiceId);
}

bool CAirTunesServer::IsRunning()
{
  std::lock_guard<std::mutex> lock(InstanceLock());
  const auto& instance = Instance();
  return instance && instance->m_raop != nullptr && instance->m_library &&
         instance->m_library->IsLoaded() &&
         instance->m_library->raop_is_running(static_cast<raop_t*>(instance->m_raop)) != 0;
}

CAirTunesServer::CAirTunesServer(int port)
    : CThread("AirTunesActionThread"), m_port(port),
      m_library(std::make_unique<CDllLibShairplay>()), m_pipe(std::make_unique<XFILE::CPipeFile>())
{}

CAirTunesServer::~CAirTunesServer()
{
  CloseRaop();
  m_library.reset();
  m_pipe.reset();
}

bool CAirTunesServer::OpenRaop(const std::string& password)
{
  CloseRaop();
  // Looked for first, so that a system without the library only says so
  // once instead of each loader's error at every start.
  if (void* probe = dlopen(PEMTAR_SHAIRPLAY_LIBRARY, RTLD_LAZY | RTLD_LOCAL))
  {
    dlclose(probe);
  }
  else
  {
    static std::once_flag said;
    std::call_once(said, [] {
      CLog::Log(LOGWARNING, "AIRTUNES: the shairplay library is not installed, AirTunes is off");
    });
    return false;
  }
  if (!m_library->Load())
    return false;
  const std::string key = AIRTUNES::LoadOrCreateKey(KeyFile);
  if (key.empty())
    return false;

  raop_callbacks_t callbacks{};
  callbacks.cls = this;
  callbacks.audio_init = StreamInit;
  callbacks.audio_process = AudioData;
  callbacks.audio_destroy = StreamEnd;
  callbacks.audio_flush = nullptr;
  callbacks.audio_set_volume = Volume;
  callbacks.audio_set_metadata = Metadata;
  callbacks.audio_set_coverart = CoverArt;
  callbacks.audio_remote_control_id = RemoteControlId;
  callbacks.audio_set_progress = Progress;
  int error = 0;
  raop_t* raop = m_library->raop_init(1, &callbacks, key.c_str(), &error);
  if (raop == nullptr)
  {
    CLog::Log(LOGERROR, "AIRTUNES: the receiver could not be made (%d)", error);
    return false;
  }
  m_raop = raop;
  m_library->raop_set_log_level(raop, ExtraLogging() ? RAOP_LOG_DEBUG : RAOP_LOG_WARNING);
  m_library->raop_set_log_callback(raop, LibraryLog, nullptr);

  unsigned char mac[6] = {0, 1, 2, 3, 4, 5};
  if (const auto connected = FirstInterface())
    connected->GetMacAddressRaw(mac);
  unsigned short port = static_cast<unsigned short>(m_port);
  const int result = m_library->raop_start(raop, &port, reinterpret_cast<const char*>(mac),
                                           sizeof(mac), password.c_str());
  if (result < 0)
  {
    CLog::Log(LOGERROR, "AIRTUNES: the receiver could not listen on port %d", m_port);
    return false;
  }
  CLog::Log(LOGINFO, "AIRTUNES: Successfully initialized on port %d", m_port);
  return true;
}

void CAirTunesServer::CloseRaop()
{
  EnableListeners(false);
  if (m_library && m_library->IsLoaded())
  {
    if (m_raop != nullptr)
    {
      auto* raop = static_cast<raop_t*>(m_raop);
      m_library->raop_stop(raop);
      m_library->raop_destroy(raop);
      m_raop = nullptr;
    }
    m_library->Unload();
  }
}

void CAirTunesServer::EnableListeners(bool on)
{
  static std::mutex listenerLock;
  std::lock_guard<std::mutex> lock(listenerLock);
  if (on == m_listening)
    return;
  m_listening = on;
  if (on)
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this);
    GetServices<AirTunesServices>()->setActionListener(
        [this](const CAction& action) { OnAction(action); });
    Create();
    return;
  }
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  GetServices<AirTunesServices>()->setActionListener({});
  StopThread(true);
}

// ------------------------------------------------------------- callbacks --

void* CAirTunesServer::OnStreamInit(int bits, int channels, int sampleRate)
{
  const std::string name = XFILE::PipesManager::GetInstance().MakeUniqueName();
  m_pipe->Close();
  if (!m_pipe->OpenForWrite(CURL(name), false))
  {
    CLog::Log(LOGERROR, "AIRTUNES: could not open the pipe %s", name.c_str());
    return nullptr;
  }
  // The reader starts once a little is buffered.
  m_pipe->SetOpenThreshold(300);
  const std::string header = StreamHeader(bits, channels, sampleRate);
  if (m_pipe->Write(header.data(), header.size()) <= 0)
  {
    m_pipe->Close();
    return nullptr;
  }

  // Carried out in order on the main thread: the stop before the play.
  CAppMessenger::Get().PostMsg(MsgMediaStop);
  auto* item = new CFileItem(name, false);
  item->SetMimeType("audio/x-vrin-pcm");
  m_sampleRate = sampleRate > 0 ? static_cast<unsigned>(sampleRate) : 44100U;
  m_streamStarted = true;
  CAppMessenger::Get().PostMsg(AppMsgMediaPlay, 0, 0, item);

  ClearMetadata();
  if (CZeroconfBrowser* browser = CZeroconfBrowser::GetInstance())
  {
    browser->Start();
    browser->AddServiceType(DacpType);
  }
  EnableListeners(true);
  CLog::Log(LOGDEBUG, "AIRTUNES: a stream starts (%d bits, %d channels, %d Hz)", bits, channels,
            sampleRate);
  return const_cast<char*>(Session);
}

void CAirTunesServer::OnAudioData(const void* bytes, int length)
{
  if (bytes != nullptr && length > 0)
    m_pipe->Write(bytes, static_cast<size_t>(length));
}

void CAirTunesServer::OnStreamEnd()
{
  m_pipe->SetEndOfData();
  m_pipe->Close();
  FreeDacp();
  {
    std::lock_guard<std::mutex> lock(m_dacpLock);
    m_dacpId.clear();
    m_activeRemote.clear();
  }
  if (CAirPlayServer::s_playingCount <= 0)
  {
    CAppMessenger::Get().PostMsg(MsgMediaStop);
    CLog::Log(LOGDEBUG, "AIRTUNES: AirPlay not running - stopping player");
  }
  m_streamStarted = false;
  if (CZeroconfBrowser* browser = CZeroconfBrowser::GetInstance())
  {
    browser->RemoveServiceType(DacpType);
    browser->Stop();
  }
  EnableListeners(false);
}

void CAirTunesServer::OnVolume(float volume)
{
  const float level = AIRTUNES::VolumeLevel(volume);
  CAirPlayServer::SaveVolume();
  if (!CSettings::Get().GetBool(CSettings::SETTING_SERVICES_AIRPLAYVOLUMECONTROL))
    return;
  GetServices<AirPlayServices>()->setVolume(level * 100.0f);
}

void CAirTunesServer::OnMetadata(const void* bytes, int length)
{
  if (length <= 0)
    return;
  const auto items = AIRTUNES::DecodeDmap(static_cast<const unsigned char*>(bytes),
                                          static_cast<size_t>(length));
  {
    CScopedLock lock(m_metadataLock);
    const auto take = [&items](const char* tag, std::string& into) {
      const auto it = items.find(tag);
      if (it != items.end() && !it->second.empty())
        into = it->second;
    };
    take("asal", m_album);
    take("minm", m_title);
    take("asar", m_artist);
  }
  PublishMetadata();
}

void CAirTunesServer::OnCoverArt(const void* bytes, int length)
{
  if (length <= 0 || static_cast<size_t>(length) > MaxCoverArtSize)
    return;
  SaveCoverArt(static_cast<const unsigned char*>(bytes), static_cast<size_t>(length));
}

void CAirTunesServer::OnRemoteControlId(const char* dacpId, const char* activeRemote)
{
  if (dacpId == nullptr || activeRemote == nullptr)
    return;
  std::lock_guard<std::mutex> lock(m_dacpLock);
  m_dacpId = dacpId;
  m_activeRemote = activeRemote;
}

void CAirTunesServer::OnProgress(unsigned start, unsigned current, unsigned end)
{
  const unsigned rate = std::max(1U, m_sampleRate.load());
  const unsigned elapsed = (current - start) / rate;
  const unsigned total = (end - start) / rate;
  GetServices<AirTunesServices>()->setPlayerTimes(int64_t{elapsed} * 1000, int64_t{total} * 1000);
}

// -------------------------------------------------------------- metadata --

void CAirTunesServer::ClearMetadata()
{
  CScopedLock lock(m_metadataLock);
  XFILE::CFile::Delete(ThumbJpg);
  XFILE::CFile::Delete(ThumbPng);
  m_album.clear();
  m_artist.clear();
  m_title = "AirPlay";
  // Publishes the metadata too.
  PublishCoverArt(nullptr);
}

void CAirTunesServer::PublishMetadata()
{
  CScopedLock lock(m_metadataLock);
  MUSIC_INFO::CMusicInfoTag tag;
  CFileItem* item = nullptr;
  if (CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance())
  {
    const CFileItem& current = info->GetCurrentItem();
    item = new CFileItem(current);
    if (current.HasMusicInfoTag())
      tag = *current.GetMusicInfoTag();
  }
  if (item == nullptr)
    item = new CFileItem();
  if (!m_album.empty())
    tag.SetAlbum(m_album);
  if (!m_title.empty())
    tag.SetTitle(m_title);
  if (!m_artist.empty())
    tag.SetArtist(m_artist);
  tag.SetLoaded(true);
  if (MUSIC_INFO::CMusicInfoTag* itemTag = item->GetMusicInfoTag())
    *itemTag = tag;
  item->SetArt("thumb", XFILE::CFile::Exists(m_coverArtFile, false) ? m_coverArtFile : "");
  CAppMessenger::Get().PostMsg(AppMsgUpdateCurrentItem, 1, -1, item);
}

void CAirTunesServer::PublishCoverArt(const std::string* file)
{
  CScopedLock lock(m_metadataLock);
  if (file != nullptr)
    m_coverArtFile = *file;
  PublishMetadata();
  CGUIMessage refresh(GuiMsgNotifyAll, 0, 0, GuiMsgRefreshThumbs);
  CAppMessenger::Get().SendGUIMessage(refresh);
}

void CAirTunesServer::SaveCoverArt(const unsigned char* bytes, size_t length)
{
  if (length == 0)
    return;
  CScopedLock lock(m_metadataLock);
  const std::string file = AIRTUNES::CoverArtFile(bytes, length);
  XFILE::CFile out;
  ssize_t written = 0;
  if (out.OpenForWrite(file, true))
  {
    written = out.Write(bytes, length);
    out.Close();
  }
  if (written > 0)
    PublishCoverArt(&file);
}

// ----------------------------------------------------------------- DACP --

void CAirTunesServer::Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                               const std::string& message, const CVariant&)
{
  if (flag != ANNOUNCEMENT::Player || sender != "vrin" || !m_streamStarted)
    return;
  if (message == "OnPlay")
  {
    PublishMetadata();
    PublishCoverArt(nullptr);
    std::lock_guard<std::mutex> lock(m_dacpLock);
    if (m_dacp)
      m_dacp->Play();
  }
  else if (message == "OnStop")
  {
    std::lock_guard<std::mutex> lock(m_dacpLock);
    if (m_dacp)
      m_dacp->Stop();
  }
  else if (message == "OnPause")
  {
    std::lock_guard<std::mutex> lock(m_dacpLock);
    if (m_dacp)
      m_dacp->Pause();
  }
}

void CAirTunesServer::OnAction(const CAction& action)
{
  switch (action.GetID())
  {
    case ActionNextItem:
    case ActionPrevItem:
    case ActionVolumeUp:
    case ActionVolumeDown:
    case ActionMute:
    {
      std::lock_guard<std::mutex> lock(m_queueLock);
      m_actions.push_back(action);
      m_queueEvent.Set();
      break;
    }
    default:
      break;
  }
}

void CAirTunesServer::Process()
{
  m_bStop = false;
  while (!m_bStop)
  {
    if (m_streamStarted)
      SetupDacp();
    m_queueEvent.WaitMSec(1000);
    std::vector<CAction> actions;
    {
      std::lock_guard<std::mutex> lock(m_queueLock);
      actions.swap(m_actions);
    }
    for (const CAction& action : actions)
    {
      std::lock_guard<std::mutex> lock(m_dacpLock);
      if (!m_dacp)
        continue;
      switch (action.GetID())
      {
        case ActionNextItem:
          m_dacp->NextItem();
          break;
        case ActionPrevItem:
          m_dacp->PrevItem();
          break;
        case ActionVolumeUp:
          m_dacp->VolumeUp();
          break;
        case ActionVolumeDown:
          m_dacp->VolumeDown();
          break;
        case ActionMute:
          m_dacp->ToggleMute();
          break;
        default:
          break;
      }
    }
  }
}

void CAirTunesServer::SetupDacp()
{
  std::string dacpId;
  std::string activeRemote;
  {
    std::lock_guard<std::mutex> lock(m_dacpLock);
    if (m_dacp || m_dacpId.empty() || m_activeRemote.empty())
      return;
    dacpId = m_dacpId;
    activeRemote = m_activeRemote;
  }
  CZeroconfBrowser* browser = CZeroconfBrowser::GetInstance();
  if (browser == nullptr)
    return;
  const std::string wantedType = std::string(DacpType) + ".";
  for (CZeroconfBrowser::ZeroconfService service : browser->GetFoundServices())
  {
    if (!TextUtils::EqualsNoCase(service.GetType(), wantedType) ||
        !TextUtils::StartsWithNoCase(service.GetName(), DacpPrefix))
      continue;
    const std::vector<std::string> pieces = TextUtils::Split(service.GetName(), DacpPrefix);
    if (pieces.size() < 2 || pieces[1] != dacpId)
      continue;
    browser->ResolveService(service, 1.0);
    std::lock_guard<std::mutex> lock(m_dacpLock);
    if (!m_dacp)
    {
      m_dacp = std::make_unique<CDacpRemote>(service.GetIP(), service.GetPort(), activeRemote);
      CLog::Log(LOGDEBUG, "AIRTUNES: the sender's remote control is at %s:%d",
                service.GetIP().c_str(), service.GetPort());
    }
    return;
  }
}

void CAirTunesServer::FreeDacp()
{
  std::lock_guard<std::mutex> lock(m_dacpLock);
  m_dacp.reset();
}
