/*
 * Plays files on a remote renderer by sending it actions and keeping its answers. Invoke only
 * reports whether an action was sent; the answer comes on the kit thread, is stored in the shared
 * State and sets an event there. Whoever needs an answer resets the event, invokes and then waits,
 * in that order. DoAudioWork polls position and transport and turns them into track changes and
 * callbacks, while the getters read what the last answers left. m_playing and m_stopOnClose are
 * cleared before the callback or the Stop they stand for, so that neither is repeated.
 */
#include "network/upnp/player/UPnPPlayer.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DialogHelper.h"
#include "application/lib/MessengerServices.h"
#include "compat/upnp/Didl.h"
#include "core/Event.h"
#include "core/FrameClock.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "dialogs/GUIDialogBusy.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "music/thumbs/MusicThumbLoader.h"
#include "network/upnp/MediaBrowser.h"
#include "network/upnp/UPnP.h"
#include "network/upnp/UPnPFileItems.h"
#include "network/upnp/UPnPServices.h"
#include "network/upnp/server/UPnPObjects.h"
#include "network/upnp/server/UPnPServer.h"
#include "paths/PathUtils.h"
#include "video/thumbs/VideoThumbLoader.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace UPNP
{
namespace
{
constexpr const char* AVTransport = "urn:schemas-upnp-org:service:AVTransport:1";
constexpr const char* RenderingControl = "urn:schemas-upnp-org:service:RenderingControl:1";
constexpr const char* ConnectionManager = "urn:schemas-upnp-org:service:ConnectionManager:1";
constexpr const char* PlayerLogger = "vrin.upnp.player";

using Clock = std::chrono::steady_clock;

// Renderer answers are cut to this: a renderer sends its own URIs and
// metadata, and nothing it sends may grow the program without bound.
constexpr size_t MaxAnswer = 256 * 1024;

// An output that the renderer left out reads as an empty string, which ParseDuration turns into 0.
std::string Bounded(const std::map<std::string, std::string>& outputs, const std::string& name)
{
  const auto found = outputs.find(name);
  if (found == outputs.end())
    return "";
  return found->second.size() > MaxAnswer ? found->second.substr(0, MaxAnswer) : found->second;
}

// "H+:MM:SS[.F]" in milliseconds; 0 for "NOT_IMPLEMENTED" and other text.
int64_t ParseDuration(const std::string& text)
{
  int64_t parts[3] = {0, 0, 0};
  size_t at = 0;
  for (int i = 0; i < 3; ++i)
  {
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
      ++end;
    // At most nine digits a part keep stoll from throwing and the sum inside 64 bits: 999999999
    // hours are about 3.6e15 ms.
    if (end == at || end - at > 9)
      return 0;
    parts[i] = std::stoll(text.substr(at, end - at));
    at = end;
    if (i < 2)
    {
      if (at >= text.size() || text[at] != ':')
        return 0;
      ++at;
    }
  }
  int64_t ms = (parts[0] * 3600 + parts[1] * 60 + parts[2]) * 1000;
  if (at < text.size() && text[at] == '.')
  {
    // The first digit after the point counts 100 ms, the next 10, the third 1; further ones are
    // dropped. "01:02:03.25" gives 3723000 + 200 + 50 = 3723250.
    int64_t scale = 100;
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9' && scale > 0; ++at)
    {
      ms += (text[at] - '0') * scale;
      scale /= 10;
    }
  }
  return ms;
}

bool Matches(const std::string& offered, const std::string& accepted)
{
  if (accepted == "*" || offered == accepted)
    return true;
  // "audio/*" accepts every audio type.
  return accepted.size() > 2 && accepted.compare(accepted.size() - 2, 2, "/*") == 0 &&
         offered.compare(0, accepted.size() - 1, accepted, 0, accepted.size() - 1) == 0;
}

void LogCheck(int result, const char* what, int level = NPT_LOG_LEVEL_SEVERE)
{
  NPT_LogManager::Log(PlayerLogger, level,
                      "NPT_CHECK failed, result=" + std::to_string(result) + " [" + what + "]");
}

bool OnGuiThread()
{
  return GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread();
}
} // namespace

// Ten seconds for each single wait, not for a whole open: PlayFile may use it up several times in
// a row.
unsigned int CUPnPPlayer::s_timeoutMs = 10000;

// The renderer's side: the answers of the actions sent, on the kit thread,
// and what they left.
struct CUPnPPlayer::State
{
  std::shared_ptr<PLT_CtrlPoint> control;
  PLT_DeviceDataReference device;
  // Sent as InstanceID with the AVTransport and RenderingControl actions; nothing here changes it
  // from 0.
  uint32_t instance = 0;

  // Late answers of a wait given up may still come: written and read apart.
  std::atomic<int> resStatus{0};
  // Shared by SetAVTransportURI, SetNextAVTransportURI, Play and Stop. An answer does not say here
  // which of them it belongs to, so only one may be awaited at a time.
  CEvent resEvent;

  // Guards the position and its two times, the transport and the sink, which the kit thread writes
  // and the player's callers read. It is not recursive: Invoke takes it for GetPositionInfo, so it
  // must not be held around that call.
  std::mutex infoLock;
  // Frame time after which DoAudioWork asks again; 0: a request is out.
  unsigned int positionDue = 0;
  // When the request still out was sent.
  Clock::time_point askedAt = Clock::now();
  CEvent positionEvent;
  struct
  {
    int64_t trackDurationMs = 0;
    int64_t relTimeMs = 0;
    std::string trackUri;
    std::string trackMeta;
    // False before the first good answer and after a failed one; DoAudioWork then leaves the track
    // and the end of playback alone.
    bool valid = false;
  } position;
  CEvent transportEvent;
  struct
  {
    std::string state;
    std::string status;
    std::string speed;
  } transport;

  std::string sink;
  bool sinkValid = false;
  CEvent sinkEvent;

  void OnResult(const char* name, int result)
  {
    if (result != NPT_SUCCESS && name)
      CLog::Log(LOGERROR, "UPNP: CUPnPPlayer : %s failed", name);
    // Stored before the event is set, so that the woken waiter finds the result in place.
    resStatus = result;
    resEvent.Set();
  }

  void OnTransportInfo(int result, const std::map<std::string, std::string>& outputs)
  {
    {
      std::lock_guard lock(infoLock);
      if (result != NPT_SUCCESS)
      {
        CLog::Log(LOGERROR, "UPNP: CUPnPPlayer : OnGetTransportInfoResult failed");
        // A failed query reads as stopped with an error: PlayFile's wait for PLAYING gives up on
        // it, and IsPlaying turns false. The status text matters only in not being "OK".
        transport = {"STOPPED", "ERROR_OCCURED", "0"};
      }
      else
        transport = {Bounded(outputs, "CurrentTransportState"),
                     Bounded(outputs, "CurrentTransportStatus"), Bounded(outputs, "CurrentSpeed")};
    }
    // Set once the lock is released, so that the woken thread can take infoLock without waiting
    // for this one.
    transportEvent.Set();
  }

  void OnPositionInfo(int result, const std::map<std::string, std::string>& outputs)
  {
    {
      std::lock_guard lock(infoLock);
      if (result != NPT_SUCCESS)
      {
        CLog::Log(LOGERROR, "UPNP: CUPnPPlayer : OnGetPositionInfoResult failed");
        position = {};
      }
      else
      {
        position.trackDurationMs = ParseDuration(Bounded(outputs, "TrackDuration"));
        position.relTimeMs = ParseDuration(Bounded(outputs, "RelTime"));
        position.trackUri = Bounded(outputs, "TrackURI");
        position.trackMeta = Bounded(outputs, "TrackMetaData");
        position.valid = true;
      }
      // The next poll is due half a second after the answer, good or failed, not after the
      // request, so a slow renderer does not collect requests. 0 is reserved for a request still
      // out: a sum that wraps to it, as 4294966796 + 500 does, becomes 1.
      positionDue = CFrameClock::GetFrameTime() + 500;
      if (positionDue == 0)
        positionDue = 1;
    }
    positionEvent.Set();
  }
};

// A device that is not found, or is no media renderer, leaves m_delegate null. The object still
// exists then, and its methods test for that and fail or answer with 0 or false.
CUPnPPlayer::CUPnPPlayer(IPlayerCallback& callback, const std::string& uuid) : m_callback(callback)
{
  CUPnP* upnp = CUPnP::GetInstance();
  PLT_DeviceDataReference device;
  if (CMediaController* controller = upnp->GetMediaController())
  {
    m_control = controller->GetCtrlPoint();
    device = m_control->FindDevice(uuid);
    if (device && !IsMediaRenderer(*device))
      device.reset();
  }
  if (!device)
  {
    CLog::Log(LOGERROR, "UPNP: CUPnPPlayer couldn't find device as %s", uuid.c_str());
    return;
  }
  m_delegate = std::make_shared<State>();
  m_delegate->control = m_control;
  m_delegate->device = device;
}

CUPnPPlayer::~CUPnPPlayer()
{
  // May send a Stop and wait up to s_timeoutMs for its answer, and may call back, so the callback
  // object has to outlive the player.
  CloseFile(false);
}

int CUPnPPlayer::Invoke(const std::string& service, const std::string& action,
                        const std::vector<std::pair<std::string, std::string>>& arguments)
{
  if (!m_delegate)
  {
    LogCheck(NPT_ERROR_INVALID_STATE, "m_delegate");
    return NPT_ERROR_INVALID_STATE;
  }
  std::vector<std::pair<std::string, std::string>> args = arguments;
  // AVTransport and RenderingControl actions take the instance as their first argument; the
  // ConnectionManager query has none.
  if (service != ConnectionManager)
    args.insert(args.begin(), {"InstanceID", std::to_string(m_delegate->instance)});
  // Actions without a branch below, such as Pause, Seek and SetVolume, go out with no outputs and
  // an empty callback. For them only a failed sending is noticed, not a refusal by the renderer.
  std::vector<std::string> outputs;
  // The answers hold the state weakly: one arriving after the player went
  // is dropped.
  std::weak_ptr<State> weak = m_delegate;
  PLT_ActionResult done;
  if (action == "GetTransportInfo")
  {
    outputs = {"CurrentTransportState", "CurrentTransportStatus", "CurrentSpeed"};
    done = [weak](int result, const std::map<std::string, std::string>& out) {
      if (auto state = weak.lock())
        state->OnTransportInfo(result, out);
    };
  }
  else if (action == "GetPositionInfo")
  {
    outputs = {"Track", "TrackDuration", "TrackMetaData", "TrackURI", "RelTime", "AbsTime"};
    done = [weak](int result, const std::map<std::string, std::string>& out) {
      if (auto state = weak.lock())
        state->OnPositionInfo(result, out);
    };
  }
  else if (action == "GetMediaInfo")
  {
    outputs = {"NrTracks", "MediaDuration", "CurrentURI"};
    // The values are not kept; the answer serves only to log a failure.
    done = [](int result, const std::map<std::string, std::string>&) {
      if (result != NPT_SUCCESS)
        CLog::Log(LOGERROR, "UPNP: CUPnPPlayer : OnGetMediaInfoResult failed");
    };
  }
  else if (action == "GetProtocolInfo")
  {
    outputs = {"Sink"};
    done = [weak](int result, const std::map<std::string, std::string>& out) {
      if (auto state = weak.lock())
      {
        {
          std::lock_guard lock(state->infoLock);
          state->sink = Bounded(out, "Sink");
          state->sinkValid = result == NPT_SUCCESS;
        }
        state->sinkEvent.Set();
      }
    };
  }
  else if (action == "SetAVTransportURI" || action == "SetNextAVTransportURI" || action == "Play" ||
           action == "Stop")
  {
    // The name is what OnResult logs, "OnPlayResult" for Play. SetNextAVTransportURI passes none:
    // its failure is stored silently, and QueueNextFile logs it.
    const std::string name = action == "SetNextAVTransportURI" ? "" : "On" + action + "Result";
    done = [weak, name](int result, const std::map<std::string, std::string>&) {
      if (auto state = weak.lock())
        state->OnResult(name.empty() ? nullptr : name.c_str(), result);
    };
  }
  // The time is noted before sending, since the answer may come on the kit thread before
  // InvokeAction returns. DoAudioWork measures the renderer's silence from here.
  if (action == "GetPositionInfo")
  {
    std::lock_guard lock(m_delegate->infoLock);
    m_delegate->askedAt = Clock::now();
  }
  const int result = m_control->InvokeAction(m_delegate->device->uuid, service, action, args,
                                             outputs, done);
  if (result != NPT_SUCCESS)
    LogCheck(result, action.c_str());
  return result;
}

// Returns 0 when the event was set and -1 on timeout or when the user cancels the dialog. An event
// already set returns before a dialog is opened. The dialog is handed back through the reference,
// so that the waits of one OpenFile share it; OpenFile closes it.
int CUPnPPlayer::WaitOnEvent(CEvent& event, unsigned int timeoutMs, CGUIDialogBusy*& dialog)
{
  if (event.WaitMSec(0))
    return 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  if (!dialog)
  {
    dialog = manager.GetWindow<CGUIDialogBusy>(WindowDialogBusy);
    if (dialog)
      dialog->Open("");
  }
  // Frames are drawn only when this is the application thread, which would otherwise stand still,
  // dialog included, during the wait.
  const bool gui = OnGuiThread();
  if (gui)
    manager.ProcessRenderLoop(false);
  for (;;)
  {
    // Short slices let the loop draw, see a cancel and check the deadline; a timeout can come
    // about 100 ms late.
    if (event.WaitMSec(100))
      return 0;
    if (gui)
      manager.ProcessRenderLoop(false);
    if (dialog && dialog->IsCanceled())
      return -1;
    if (Clock::now() >= deadline)
      return -1;
  }
}

// Asks the renderer for the formats it accepts and returns the index of the first resource that
// fits, or -1 if none does or the question fails.
int CUPnPPlayer::FindBestResource(const PLT_MediaObject& object, CGUIDialogBusy*& dialog,
                                  unsigned int timeoutMs)
{
  m_delegate->sinkEvent.Reset();
  if (Invoke(ConnectionManager, "GetProtocolInfo", {}) != NPT_SUCCESS ||
      WaitOnEvent(m_delegate->sinkEvent, timeoutMs, dialog) != 0)
    return -1;
  std::string sink;
  {
    // Copied under the lock, since a late answer may still write the string while it is being
    // split.
    std::lock_guard lock(m_delegate->infoLock);
    if (!m_delegate->sinkValid)
      return -1;
    sink = m_delegate->sink;
  }
  std::vector<PLT_ProtocolInfo> accepted;
  size_t at = 0;
  // Splits at commas. The last piece has none, so comma becomes the size and the next start lies
  // past the end: "a,b" is cut at 1 and 3, and 4 ends the loop.
  while (at <= sink.size())
  {
    size_t comma = sink.find(',', at);
    if (comma == std::string::npos)
      comma = sink.size();
    const PLT_ProtocolInfo info(sink.substr(at, comma - at));
    if (info.IsValid())
      accepted.push_back(info);
    at = comma + 1;
  }
  // The object's own order decides: an earlier resource wins even if the renderer lists a later
  // one's format first. Only protocol and content type are compared.
  for (size_t i = 0; i < object.resources.size(); ++i)
  {
    const PLT_ProtocolInfo& offered = object.resources[i].protocolInfo;
    for (const PLT_ProtocolInfo& info : accepted)
    {
      if (Matches(offered.GetProtocol(), info.GetProtocol()) &&
          Matches(offered.GetContentType(), info.GetContentType()))
        return static_cast<int>(i);
    }
  }
  return -1;
}

// Describes the item as DIDL-Lite, picks a resource, stops what is playing, sets the URI, starts
// it, waits for PLAYING and then seeks to the start time. The first step that fails ends it with
// -1, and steps already taken are not undone. The caller closes the dialog.
int CUPnPPlayer::PlayFile(const CFileItem& file, const CPlayerStartOptions& options,
                          CGUIDialogBusy*& dialog, unsigned int timeoutMs)
{
  const char* path = file.GetPath().c_str();
  if (!m_delegate)
  {
    LogCheck(NPT_ERROR_INVALID_STATE, "m_delegate");
    CLog::Log(LOGERROR, "CUPnPPlayer::PlayFile(%s) failed", path);
    return -1;
  }
  std::unique_ptr<CThumbLoader> loader;
  // Only items of the video and music libraries get a thumb loader; for other paths it stays null.
  if (PathUtils::IsVideoDb(file.GetPath()))
    loader = std::make_unique<CVideoThumbLoader>();
  else if (PathUtils::IsMusicDb(file.GetPath()))
    loader = std::make_unique<CMusicThumbLoader>();

  CUPnP* upnp = CUPnP::GetInstance();
  auto* server = dynamic_cast<CUPnPServer*>(upnp->GetServer());
  // The item and its path are handed on as copies, so that the caller's file stays as it was.
  CFileItem copy(file);
  std::string filePath = file.GetPath();
  std::unique_ptr<PLT_MediaObject> object = MakeMediaObject(copy, filePath, loader.get(), nullptr,
                                                            server, UPnPPlayer);
  if (!object)
  {
    CLog::Log(LOGERROR, "CUPnPPlayer::PlayFile(%s) failed", path);
    return -1;
  }
  std::string body;
  body.reserve(2048);
  if (PLT_Didl::ToDidl(*object, "", body) != NPT_SUCCESS)
  {
    CLog::Log(LOGERROR, "CUPnPPlayer::PlayFile(%s) failed to serialize item into DIDL-Lite", path);
    return -1;
  }
  const std::string meta = std::string(PLT_Didl::Header()) + body + PLT_Didl::Footer();

  // These renderers know Matroska only by its older name; the metadata
  // keeps the real one.
  if (m_delegate->device->manufacturer.find("Samsung Electronics") != std::string::npos)
  {
    for (PLT_MediaResource& resource : object->resources)
    {
      if (resource.protocolInfo.GetContentType() != "video/x-matroska")
        continue;
      CLog::Log(LOGDEBUG, "CUPnPPlayer::PlayFile(%s): applying video/x-mkv quirk", path);
      std::string text = resource.protocolInfo.ToString();
      // The 18 characters replaced include both colons, so only a whole field is hit:
      // "http-get:*:video/x-matroska:*" becomes "http-get:*:video/x-mkv:*". The new text does not
      // contain the old, so the search moves on.
      for (size_t at = text.find(":video/x-matroska:"); at != std::string::npos;
           at = text.find(":video/x-matroska:", at))
        text.replace(at, 18, ":video/x-mkv:");
      resource.protocolInfo = PLT_ProtocolInfo(text);
    }
  }

  // Has to follow the renaming above, since these content types are compared with the renderer's
  // list.
  const int index = FindBestResource(*object, dialog, timeoutMs);
  if (index < 0)
  {
    CLog::Log(LOGERROR, "CUPnPPlayer::PlayFile(%s) failed to find a matching resource", path);
    return -1;
  }

  State& state = *m_delegate;
  // Without the reset, an event left set by an earlier answer would end the wait at once and an
  // old state would be read.
  state.transportEvent.Reset();
  if (Invoke(AVTransport, "GetTransportInfo", {}) != NPT_SUCCESS ||
      WaitOnEvent(state.transportEvent, timeoutMs, dialog) != 0)
  {
    CLog::Log(LOGERROR, "CUPnPPlayer::PlayFile(%s): call to GetTransportInfo failed", path);
    return -1;
  }
  std::string current;
  {
    std::lock_guard lock(state.infoLock);
    current = state.transport.state;
  }
  // In other states, paused and changing ones included, the renderer is told to stop before it
  // gets a new URI.
  if (current != "NO_MEDIA_PRESENT" && current != "STOPPED")
  {
    state.resEvent.Reset();
    // resStatus is tested last because it belongs to this Stop only once the event has come; it
    // tells a refusal from a missing answer.
    if (Invoke(AVTransport, "Stop", {}) != NPT_SUCCESS ||
        WaitOnEvent(state.resEvent, timeoutMs, dialog) != 0 || state.resStatus != NPT_SUCCESS)
    {
      CLog::Log(LOGERROR, "CUPnPPlayer::PlayFile(%s) failed to stop current playback", path);
      return -1;
    }
  }

  state.resEvent.Reset();
  // The URI is that of the chosen resource, while the metadata describes the whole object.
  if (Invoke(AVTransport, "SetAVTransportURI",
             {{"CurrentURI", object->resources[index].uri}, {"CurrentURIMetaData", meta}}) !=
          NPT_SUCCESS ||
      WaitOnEvent(state.resEvent, timeoutMs, dialog) != 0 || state.resStatus != NPT_SUCCESS)
  {
    CLog::Log(LOGERROR, "CUPnPPlayer::PlayFile(%s) failed to set the playback URI", path);
    return -1;
  }

  state.resEvent.Reset();
  if (Invoke(AVTransport, "Play", {{"Speed", "1"}}) != NPT_SUCCESS ||
      WaitOnEvent(state.resEvent, timeoutMs, dialog) != 0 || state.resStatus != NPT_SUCCESS)
  {
    CLog::Log(LOGERROR, "CUPnPPlayer::PlayFile(%s) failed to start playback", path);
    return -1;
  }

  // A renderer that answers without ever saying PLAYING counts as playing
  // once the time is up; one that stops answering fails.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  do
  {
    state.transportEvent.Reset();
    if (Invoke(AVTransport, "GetTransportInfo", {}) != NPT_SUCCESS)
    {
      CLog::Log(LOGERROR, "CUPnPPlayer::PlayFile(%s) failed to wait for PLAYING state", path);
      return -1;
    }
    {
      std::lock_guard lock(state.infoLock);
      // A paused renderer has accepted the item too, so it counts as started.
      if (state.transport.state == "PLAYING" || state.transport.state == "PAUSED_PLAYBACK")
        break;
      if (state.transport.state == "STOPPED" && state.transport.status != "OK")
      {
        CLog::Log(LOGERROR, "UPNP: CUPnPPlayer::OpenFile - remote player signalled error %s", path);
        return -1;
      }
    }
    // The passes share one deadline: with a timeout of 10000 ms, a wait that begins after 3
    // seconds gets 7000.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                            Clock::now());
    if (left.count() <= 0 ||
        WaitOnEvent(state.transportEvent, static_cast<unsigned int>(left.count()), dialog) != 0)
    {
      CLog::Log(LOGERROR, "CUPnPPlayer::PlayFile(%s) failed to wait for PLAYING state", path);
      return -1;
    }
  } while (Clock::now() < deadline);

  // Sent only now that the renderer has taken up the item. The answer is not awaited, so only a
  // failed sending fails the open.
  if (options.starttime > 0)
  {
    const std::string target = PLT_Didl::TimeStampToString(
        static_cast<uint32_t>(options.starttime));
    if (Invoke(AVTransport, "Seek", {{"Unit", "REL_TIME"}, {"Target", target}}) != NPT_SUCCESS)
    {
      CLog::Log(LOGERROR, "CUPnPPlayer::PlayFile(%s) failed to seek to start offset", path);
      return -1;
    }
  }
  return 0;
}

// An empty path attaches to a renderer that is already playing or paused; other paths go through
// PlayFile. The single exit at the end makes sure that a dialog opened by one of the waits is
// closed on failure too.
bool CUPnPPlayer::OpenFile(const CFileItem& file, const CPlayerStartOptions& options)
{
  CGUIDialogBusy* dialog = nullptr;
  bool ok = m_delegate != nullptr;
  if (!m_delegate)
    LogCheck(NPT_ERROR_INVALID_STATE, "m_delegate");
  else if (file.GetPath().empty())
  {
    // Attaches to what the renderer already plays.
    m_delegate->transportEvent.Reset();
    ok = Invoke(AVTransport, "GetTransportInfo", {}) == NPT_SUCCESS &&
         WaitOnEvent(m_delegate->transportEvent, s_timeoutMs, dialog) == 0;
    if (ok)
    {
      std::lock_guard lock(m_delegate->infoLock);
      ok = m_delegate->transport.state == "PLAYING" ||
           m_delegate->transport.state == "PAUSED_PLAYBACK";
    }
  }
  else
    ok = PlayFile(file, options, dialog, s_timeoutMs) == 0;

  if (ok)
  {
    m_stopOnClose = true;
    m_playing = true;
    m_callback.OnPlayBackStarted();
    // The first position answer sets polling going: positionDue is 0 until it arrives, and
    // DoAudioWork does not ask while it is 0.
    ok = Invoke(AVTransport, "GetPositionInfo", {}) == NPT_SUCCESS &&
         Invoke(AVTransport, "GetMediaInfo", {}) == NPT_SUCCESS;
  }
  if (!ok)
    CLog::Log(LOGERROR, "UPNP: CUPnPPlayer::OpenFile - unable to open file %s",
              file.GetPath().c_str());
  if (dialog)
    dialog->Close();
  return ok;
}

// Sets the item that the renderer goes on to after the current one. If no media object can be made
// of it, the item is still sent, with empty metadata.
bool CUPnPPlayer::QueueNextFile(const CFileItem& file)
{
  std::string meta;
  bool ok = m_delegate != nullptr;
  if (!ok)
    LogCheck(NPT_ERROR_INVALID_STATE, "m_delegate", NPT_LOG_LEVEL_WARNING);
  else
  {
    std::unique_ptr<CThumbLoader> loader;
    if (PathUtils::IsVideoDb(file.GetPath()))
      loader = std::make_unique<CVideoThumbLoader>();
    else if (PathUtils::IsMusicDb(file.GetPath()))
      loader = std::make_unique<CMusicThumbLoader>();
    CFileItem copy(file);
    std::string filePath = file.GetPath();
    auto* server = dynamic_cast<CUPnPServer*>(CUPnP::GetInstance()->GetServer());
    if (std::unique_ptr<PLT_MediaObject> object = MakeMediaObject(copy, filePath, loader.get(),
                                                                  nullptr, server, UPnPPlayer))
    {
      std::string body;
      ok = PLT_Didl::ToDidl(*object, "", body) == NPT_SUCCESS;
      if (!ok)
        LogCheck(NPT_FAILURE, "ToDidl", NPT_LOG_LEVEL_WARNING);
      meta = std::string(PLT_Didl::Header()) + body + PLT_Didl::Footer();
    }
  }
  if (ok)
  {
    m_delegate->resEvent.Reset();
    // This wait shows no dialog and draws no frames; the calling thread blocks until the answer or
    // the timeout.
    ok = Invoke(AVTransport, "SetNextAVTransportURI",
                {{"NextURI", file.GetPath()}, {"NextURIMetaData", meta}}) == NPT_SUCCESS &&
         m_delegate->resEvent.WaitMSec(s_timeoutMs) && m_delegate->resStatus == NPT_SUCCESS;
  }
  if (!ok)
    CLog::Log(LOGERROR, "UPNP: CUPnPPlayer::QueueNextFile - unable to queue file %s",
              file.GetPath().c_str());
  return ok;
}

void CUPnPPlayer::CloseFile(bool /*reopen*/)
{
  if (!m_delegate)
    return;
  if (m_stopOnClose)
  {
    // Cleared before the attempt, so a second call, such as the destructor's, does not send Stop
    // again. If the Stop fails, m_playing stays set and that later call still reports the end to
    // the callback.
    m_stopOnClose = false;
    m_delegate->resEvent.Reset();
    if (Invoke(AVTransport, "Stop", {}) != NPT_SUCCESS ||
        !m_delegate->resEvent.WaitMSec(s_timeoutMs) || m_delegate->resStatus != NPT_SUCCESS)
    {
      CLog::Log(LOGERROR, "UPNP: CUPnPPlayer::CloseFile - unable to stop playback");
      return;
    }
  }
  // Without m_stopOnClose the renderer plays on, yet the callback still hears that this player has
  // stopped.
  if (m_playing)
  {
    m_playing = false;
    m_callback.OnPlayBackStopped();
  }
}

bool CUPnPPlayer::IsPlaying() const
{
  if (!m_delegate)
    return false;
  std::lock_guard lock(m_delegate->infoLock);
  // An empty state means that no transport answer has come yet. Paused counts as playing.
  return !m_delegate->transport.state.empty() && m_delegate->transport.state != "STOPPED";
}

bool CUPnPPlayer::IsPaused() const
{
  if (!m_delegate)
    return false;
  std::lock_guard lock(m_delegate->infoLock);
  return m_delegate->transport.state == "PAUSED_PLAYBACK";
}

void CUPnPPlayer::Pause()
{
  // Toggles by the last polled state, which may lag behind the renderer; a second press before the
  // next answer sends the same action again.
  const bool paused = IsPaused();
  if (Invoke(AVTransport, paused ? "Play" : "Pause",
             paused ? std::vector<std::pair<std::string, std::string>>{{"Speed", "1"}}
                    : std::vector<std::pair<std::string, std::string>>{}) != NPT_SUCCESS)
    CLog::Log(LOGERROR, "UPNP: CUPnPPlayer - unable to %s playback", paused ? "resume" : "pause");
}

void CUPnPPlayer::SeekTime(int64_t milliseconds)
{
  // Whole seconds are sent: 7500 ms become 7, and negative times become 0.
  const std::string target = PLT_Didl::TimeStampToString(
      static_cast<uint32_t>(milliseconds < 0 ? 0 : milliseconds / 1000));
  if (Invoke(AVTransport, "Seek", {{"Unit", "REL_TIME"}, {"Target", target}}) != NPT_SUCCESS)
  {
    CLog::Log(LOGERROR, "UPNP: CUPnPPlayer::SeekTime - unable to seek playback");
    return;
  }
  CGUIInfoManager::GetInstance().SetDisplayAfterSeek();
}

void CUPnPPlayer::SeekPercentage(float percent)
{
  const int64_t total = GetTotalTime();
  // A length of 0 means it is not known, so there is nothing to take a share of. With 200000 ms,
  // 50 percent seeks to 100000.
  if (total != 0)
    SeekTime(static_cast<int64_t>(static_cast<float>(total) * percent / 100.0f));
}

float CUPnPPlayer::GetPercentage()
{
  const int64_t total = GetTotalTime();
  if (total == 0)
    return 0.0f;
  return static_cast<float>(GetTime()) * 100.0f / static_cast<float>(total);
}

// The time of the last position answer; it does not advance between polls and falls to 0 when one
// fails.
int64_t CUPnPPlayer::GetTime()
{
  if (!m_delegate)
    return 0;
  std::lock_guard lock(m_delegate->infoLock);
  return m_delegate->position.relTimeMs;
}

int64_t CUPnPPlayer::GetTotalTime()
{
  if (!m_delegate)
    return 0;
  std::lock_guard lock(m_delegate->infoLock);
  return m_delegate->position.trackDurationMs;
}

void CUPnPPlayer::SetVolume(float level)
{
  // A level of 0.5 is sent as 50; fractions are cut and the range is not checked here.
  const int volume = static_cast<int>(level * 100.0f);
  if (Invoke(RenderingControl, "SetVolume",
             {{"Channel", "Master"}, {"DesiredVolume", std::to_string(volume)}}) != NPT_SUCCESS)
    CLog::Log(LOGERROR, "UPNP: CUPnPPlayer - unable to set volume");
}

// Has to be called regularly while playing, since the polling, the track changes and the end of
// playback are all noticed here. It copies the state under the lock and acts after releasing it,
// because Invoke locks infoLock itself.
void CUPnPPlayer::DoAudioWork()
{
  if (!m_delegate)
  {
    LogCheck(NPT_ERROR_INVALID_STATE, "m_delegate");
    return;
  }
  State& state = *m_delegate;
  bool ask = false;
  bool silent = false;
  std::string uri, meta, transport;
  bool known = false;
  {
    std::lock_guard lock(state.infoLock);
    const unsigned int now = CFrameClock::GetFrameTime();
    if (state.positionDue != 0 && now >= state.positionDue)
    {
      // Marks the request as out, so the next calls do not ask again until OnPositionInfo sets a
      // new time. If no answer comes, or the sending fails, the timeout below takes effect.
      state.positionDue = 0;
      ask = true;
    }
    else if (state.positionDue == 0 &&
             Clock::now() - state.askedAt > std::chrono::milliseconds(s_timeoutMs))
      silent = true;
    uri = state.position.trackUri;
    meta = state.position.trackMeta;
    known = state.position.valid;
    transport = state.transport.state;
  }
  if (ask)
  {
    Invoke(AVTransport, "GetTransportInfo", {});
    Invoke(AVTransport, "GetPositionInfo", {});
  }
  if (!m_playing)
    return;
  if (silent)
  {
    // Asking a renderer that no longer answers to stop would only wait again.
    CLog::Log(LOGERROR, "UPNP: CUPnPPlayer - the renderer stopped answering");
    m_playing = false;
    m_stopOnClose = false;
    m_callback.OnPlayBackStopped();
    return;
  }
  if (!known)
    return;
  // The first good answer differs from the empty start values and so counts as a track change too.
  // The new values are stored before the item is made, so metadata that yields no item is not
  // tried again on each call.
  if (uri != m_trackUri || meta != m_trackMeta)
  {
    m_trackUri = uri;
    m_trackMeta = meta;
    if (std::shared_ptr<CFileItem> item = MakeFileItemFromDidl(meta, uri))
    {
      GetServices<UPnPServices>()->setPlayingItem(*item);
      // The message carries its own copy, as item is gone when this block ends.
      MIVO::MESSAGING::CAppMessenger::Get().PostMsg(AppMsgUpdateCurrentItem, 0, -1,
                                                    new CFileItem(*item));
    }
  }
  // Playback that finishes on the renderer is reported as ended; a silent renderer and CloseFile
  // report it as stopped.
  if (transport == "STOPPED")
  {
    m_playing = false;
    m_callback.OnPlayBackEnded();
  }
}
// Asks the user on a stop whether the renderer is to stop as well; any answer but yes lets it play
// on when CloseFile runs. The result is false in each case, so the action is not taken as handled
// here.
bool CUPnPPlayer::OnAction(const CAction& action)
{
  if (action.GetID() == ActionStop && IsPlaying())
    m_stopOnClose = MIVO::MESSAGING::HELPERS::ShowYesNoDialogText(CVariant(37022),
                                                                  CVariant(37023)) ==
                    MIVO::MESSAGING::HELPERS::DialogResponse::YES;
  return false;
}
} // namespace UPNP
