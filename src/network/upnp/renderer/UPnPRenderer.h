#pragma once

// The program's UPnP media renderer: control points push a URI to it and
// drive playback and the volume; the actions become requests to the
// application, the playlist player and the slideshow, and the player and
// volume announcements and the main thread's slow pass keep the state in
// step with what plays. Actions and "/thumb" run on the kit thread,
// announcements on the announcing thread.

#include "commands/AnnouncementManager.h"
#include "network/upnp/UPnPRendererHost.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CEvent;
struct UPnPRendererPlayerState;

namespace UPNP
{
class CUPnPRenderer : public CUPnPRendererHost, public ANNOUNCEMENT::IAnnouncer
{
public:
  CUPnPRenderer(const std::string& friendlyName, const std::string& uuid, unsigned int port);
  ~CUPnPRenderer() override;

  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override;
  void UpdateState() override;
  void Close() override;
  int GetMetadata(std::string& meta);
  int PlayMedia(const std::string& uri, const std::string& meta, PLT_Action* action);

  // Whether a pushed URI may play: network URIs only (a share only of a
  // protocol in sourceProtocols), never a local file or one of the
  // program's own protocols.
  static bool IsPlayableUri(const std::string& uri,
                            const std::vector<std::string>& sourceProtocols = {});
  static bool IsShareProtocol(const std::string& protocol);
  // The "%lld" of (volume * 15360 - 15360) / 100.
  static std::string VolumeDB(int64_t volume);
  // A DesiredVolume text as a number: leading blanks skipped, up to the
  // first character that does not fit, 0 without one.
  static double ParseVolume(const std::string& text);
  // Seconds as hh:mm:ss.
  static std::string TimeText(int64_t seconds);

protected:
  int SetupServices() override;
  int SetupIcons() override;
  int ProcessHttpGetRequest(const PLT_HttpRequestContext& request,
                            PLT_HttpResponse& response) override;
  int OnNext(PLT_Action& action) override;
  int OnPause(PLT_Action& action) override;
  int OnPlay(PLT_Action& action) override;
  int OnPrevious(PLT_Action& action) override;
  int OnSeek(PLT_Action& action) override;
  int OnStop(PLT_Action& action) override;
  int OnSetAVTransportURI(PLT_Action& action) override;
  int OnSetNextAVTransportURI(PLT_Action& action) override;
  int OnSetVolume(PLT_Action& action) override;
  int OnSetMute(PLT_Action& action) override;

private:
  PLT_Service* AVTransport() const;
  // What the transport reads while a track plays.
  void SetPlayingTrack(PLT_Service& transport, const UPnPRendererPlayerState& player);
  int Failed(const std::string& what, int result) const;
  bool SlideshowActive() const;
  void SendPictureAction(int actionId, const char* name);
  void RunOnMainThread(std::function<void()> work);
  void Send(uint32_t message, int param1 = -1, void* payload = nullptr);
  static constexpr unsigned SendWaitMs = 10000;
  // Sets 716 on the action when the URI or a local resource of the
  // metadata may not play.
  bool Refused(const std::string& uri, const std::string& meta, PLT_Action& action);
  // The share protocols of the user's sources, read on the main thread.
  std::vector<std::string> SourceProtocols();

  std::recursive_mutex m_stateLock;
  std::mutex m_sendLock;
  bool m_closing = false;
  std::vector<std::shared_ptr<CEvent>> m_waiting;
  std::string m_publishedThumb;
};
} // namespace UPNP
