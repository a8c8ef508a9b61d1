#pragma once

#include "commands/AnnouncementManager.h"
#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Thread.h"
#include "input/lib/Action.h"
#include "paths/URL.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace XFILE
{
class CPipeFile;
}
class CDllLibShairplay;

namespace AIRTUNES
{

// The items of a DMAP buffer after its outer container's 8 bytes: tag to
// value, a later equal tag replacing the value. An item whose length runs
// past the buffer ends the decode.
std::map<std::string, std::string> DecodeDmap(const unsigned char* bytes, size_t length);
// The sender's volume (0 the loudest, -30 and below silent) as 0 to 1.
float VolumeLevel(float senderVolume);
// The MAC address text without its colons, at least 12 characters;
// "000102030405" for none.
std::string MacText(const std::string& macAddress);
// The file a cover-art buffer is stored in: ".jpg" for JPEG bytes, else ".png".
std::string CoverArtFile(const unsigned char* bytes, size_t length);

} // namespace AIRTUNES

// The sender's remote-control service: commands are GETs of
// http://address:port/ctrl-int/1/<command> with the stream's Active-Remote.
class CDacpRemote
{
public:
  CDacpRemote(const std::string& address, int port, const std::string& activeRemote);
  void SendCommand(const std::string& command);
  void ToggleMute() { SendCommand("mutetoggle"); }
  void NextItem() { SendCommand("nextitem"); }
  void PrevItem() { SendCommand("previtem"); }
  void Pause() { SendCommand("pause"); }
  void Play() { SendCommand("play"); }
  void Stop() { SendCommand("stop"); }
  void VolumeDown() { SendCommand("volumedown"); }
  void VolumeUp() { SendCommand("volumeup"); }

private:
  CURL m_url;
};

// The AirTunes audio receiver: an RAOP server of the shairplay library
// (opened at run time) whose streams are written into a pipe the player
// plays, with the stream's metadata shown as the current song and the
// user's transport and volume keys sent back to the sender over DACP.
class CAirTunesServer : public ANNOUNCEMENT::IAnnouncer, public CThread
{
public:
  static constexpr const char* KeyFile = "special://profile/airtunes.key";
  static constexpr const char* ServiceId = "servers.airtunes";
  static constexpr const char* Session = "Mivo-AirTunes";
  // Cover art larger than this is not stored.
  static constexpr size_t MaxCoverArtSize = 8 * 1024 * 1024;

  static bool StartServer(int port, bool usePassword, const std::string& password);
  static void StopServer(bool wait);
  // The receiver listens, whether or not a sender streams.
  static bool IsRunning();

  ~CAirTunesServer() override;

  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override;
  void OnAction(const CAction& action);

  // The library's callbacks, on its threads.
  void* OnStreamInit(int bits, int channels, int sampleRate);
  void OnAudioData(const void* bytes, int length);
  void OnStreamEnd();
  void OnVolume(float volume);
  void OnMetadata(const void* bytes, int length);
  void OnCoverArt(const void* bytes, int length);
  void OnRemoteControlId(const char* dacpId, const char* activeRemote);
  void OnProgress(unsigned start, unsigned current, unsigned end);

protected:
  void Process() override;

private:
  explicit CAirTunesServer(int port);
  bool OpenRaop(const std::string& password);
  void CloseRaop();
  void EnableListeners(bool on);

  void ClearMetadata();
  void PublishMetadata();
  void PublishCoverArt(const std::string* file);
  void SaveCoverArt(const unsigned char* bytes, size_t length);
  void SetupDacp();
  void FreeDacp();

  int m_port;
  void* m_raop = nullptr;
  std::unique_ptr<CDllLibShairplay> m_library;
  std::unique_ptr<XFILE::CPipeFile> m_pipe;
  bool m_listening = false;
  std::atomic<bool> m_streamStarted{false};
  std::atomic<unsigned> m_sampleRate{44100};

  CCriticalSection m_metadataLock;
  std::string m_album;
  std::string m_title;
  std::string m_artist;
  std::string m_coverArtFile = "special://temp/airtunes_album_thumb.jpg";

  std::mutex m_dacpLock;
  std::unique_ptr<CDacpRemote> m_dacp;
  std::string m_dacpId;
  std::string m_activeRemote;

  std::mutex m_queueLock;
  std::vector<CAction> m_actions;
  CEvent m_queueEvent;
};
