#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFileItem;
class CFileItemList;

namespace PLAYLIST
{
class CPlayList;
}

enum class PartyModeContext
{
  Unknown = 0,
  Music = 1,
  Video = 2,
};

// Party mode: an endless random queue of songs or music videos, restricted
// by a smart playlist, kept ten deep in the music or video playlist of the
// play queue, avoiding recent picks. One per process; GUI thread only, no
// lock.
class CPartyModeManager
{
public:
  // The queue's depth; a library of fewer matches queues each once.
  static constexpr int QueueDepth = 10;

  static CPartyModeManager& GetInstance();

  CPartyModeManager(const CPartyModeManager&) = delete;
  CPartyModeManager& operator=(const CPartyModeManager&) = delete;

  // path: the party file, empty for the profile's; an absent party file
  // restricts nothing, the whole library plays. A refusal is the OK dialog,
  // or, for a caller that must not wait on the user (a remote client), a
  // toast and the false answer.
  bool Enable(PartyModeContext context = PartyModeContext::Unknown,
              const std::string& path = std::string(), bool interactive = true);
  // A smart playlist the user or a client chose: one that does not load is
  // refused as the other failures are, never taken for the whole library.
  bool EnablePlaylist(PartyModeContext context, const std::string& path, bool interactive = true);
  // "music", "video" (any case) or the path of a chosen smart playlist.
  bool Enable(const std::string& what, bool interactive);
  bool IsEnabled() const { return m_enabled; }
  bool IsVideo() const { return m_isVideo; }
  void Disable();
  // "partymode" as a player property, only while something plays.
  void Announce();

  void AddUserSongs(const PLAYLIST::CPlayList& playlist);
  void AddUserSongs(const CFileItemList& items, bool play);
  void Play(int position);
  // The application calls it when playback started while party mode is on.
  void OnSongChange();
  void UpdateQueue();
  void SendUpdateMessage() const;

  int GetSongsPlayed() const { return m_songsPlayed; }
  int GetMatchingSongs() const { return m_matchingSongs; }
  int GetMatchingSongsPicked() const { return m_matchingSongsPicked; }
  int GetMatchingSongsLeft() const { return m_matchingSongsLeft; }
  int GetRelaxedSongs() const { return m_relaxedSongsPicked; }
  int GetRandomSongs() const { return m_randomSongsPicked; }
  const std::string& GetType() const { return m_type; }

  // How many recent picks are kept out of the draw: half the matching
  // items, at most 200; none below 50 (0 keeps every pick).
  static int HistorySize(int matching);
  // The profile's file of that name, else the master profile's.
  static std::string GetUserDataItem(const std::string& fileName);

private:
  friend class CPartyModeManagerTestAccess;
  using Ids = std::vector<std::pair<int, int>>;

  CPartyModeManager();

  bool Start(PartyModeContext context, const std::string& path, bool interactive, bool chosen);
  int PartyPlaylist() const;
  void ResetState();
  bool FillInitialQueue(Ids ids);
  bool AddRandomSongs();
  void AddToQueue(const std::shared_ptr<CFileItem>& item);
  std::pair<std::string, std::string> GetConditionsWithHistory() const;
  bool DrawWithHistory(int kind, const std::function<bool()>& draw);
  void RememberPick(int kind, int id);
  void ReportError(int stringId, const std::string& logText);
  void CloseProgress();

  bool m_enabled = false;
  bool m_isVideo = false;
  int m_lastUserSong = -1;
  std::string m_musicFilter;
  std::string m_videoFilter;
  std::string m_type;
  int m_songsPlayed = 0;
  int m_matchingSongs = 0;
  int m_matchingSongsPicked = 0;
  int m_matchingSongsLeft = 0;
  int m_relaxedSongsPicked = 0;
  int m_randomSongsPicked = 0;
  int m_historySize = 0;
  Ids m_history;
  bool m_progressOpen = false;
  bool m_interactive = true;
  int m_queueDepth = QueueDepth;
};
