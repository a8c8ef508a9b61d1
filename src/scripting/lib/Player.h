#pragma once

#include "core/Exception.h"
#include "player/IPlayer.h"
#include "scripting/lib/AddonCallback.h"

#include <string>
#include <vector>

namespace VRINAddon
{
namespace vringui
{
class ListItem;
}

namespace vrin
{

class InfoTagMusic;
class InfoTagRadioRDS;
class InfoTagVideo;
class PlayList;

// What play takes: a path or URL, or one of the playlist player's queues.
using PlayItem = Alternative<std::string, PlayList*>;

class PlayerException : public VrinCommons::Exception
{
public:
  explicit PlayerException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// A script's hold on playback: it asks the application's thread to play,
// stop and step through the playlists, reads the playing item, and hears the
// player's events, each run on the script's own thread by the on...
// operations a script's subclass overrides.
class Player : public AddonCallback, public IPlayerCallback
{
public:
  // 1, 2 or 3 force that core on each play request; anything else is 0.
  explicit Player(int playerCore = 0);
  ~Player() override;

  // An empty item plays the current entry of the object's playlist; a
  // playlist becomes the object's and plays from startpos (-1: its current
  // entry).
  void play(PlayItem item, const vringui::ListItem* listitem = nullptr, bool windowed = false,
            int startpos = -1);
  void stop();
  void pause();
  void playnext();
  void playprevious();
  void playselected(int selected);

  bool isPlaying();
  bool isPlayingAudio();
  bool isPlayingVideo();
  bool isPlayingRDS();
  std::string getPlayingFile();
  double getTime();
  double getTotalTime();
  void seekTime(double seconds);

  void setSubtitles(const char* subtitleFile);
  void showSubtitles(bool visible);
  void disableSubtitles();
  std::string getSubtitles();
  std::vector<std::string> getAvailableSubtitleStreams();
  void setSubtitleStream(int stream);
  std::vector<std::string> getAvailableAudioStreams();
  void setAudioStream(int stream);

  // New objects the caller adopts.
  InfoTagVideo* getVideoInfoTag();
  InfoTagMusic* getMusicInfoTag();
  InfoTagRadioRDS* getRadioRDSInfoTag();

  virtual void onPlayBackStarted() {}
  virtual void onPlayBackEnded() {}
  virtual void onPlayBackStopped() {}
  virtual void onPlayBackPaused() {}
  virtual void onPlayBackResumed() {}
  virtual void onQueueNextItem() {}
  virtual void onPlayBackSpeedChanged(int /*speed*/) {}
  virtual void onPlayBackSeek(int /*time*/, int /*seekOffset*/) {}
  virtual void onPlayBackSeekChapter(int /*chapter*/) {}

  // The player's events, on the thread that raises them.
  void OnPlayBackEnded() override;
  void OnPlayBackStarted() override;
  void OnPlayBackPaused() override;
  void OnPlayBackResumed() override;
  void OnPlayBackStopped() override;
  void OnQueueNextItem() override;
  void OnPlayBackSeek(int time, int offset) override;
  void OnPlayBackSeekChapter(int chapter) override;
  void OnPlayBackSpeedChanged(int speed) override;

  int PlayerCore() const { return m_playerCore; }
  int PlaylistId() const { return m_playlistId; }

private:
  void PlayPathOrUrl(const std::string& item, const vringui::ListItem* listitem, bool windowed);
  void PlayFromPlayList(const PlayList* playlist, bool windowed, int startpos);
  void PlayCurrentEntry(bool windowed);
  void ForceCore();
  void SelectPlaylist();

  int m_playlistId = 0;
  int m_playerCore = 0;
};

} // namespace vrin
} // namespace VRINAddon
