#pragma once

#include "application/lib/IMessageTarget.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "playlists/PlayList.h"

#include <memory>
#include <string>

class CAction;
class CFileItem;
class CFileItemList;
class CVariant;

namespace PLAYLIST
{

enum RepeatState
{
  RepeatOff = 0,
  RepeatOne = 1,
  RepeatAll = 2,
};

// The process-wide play queue: the music and video queues and a scratch
// list, the current one and its playing entry, repeat and shuffle, and the
// entries that fail to open. It has no lock: it is used on the GUI thread
// only, and other threads reach it through the messenger.
class CPlayListPlayer : public IMsgTargetCallback, public MIVO::MESSAGING::IMessageTarget
{
public:
  static CPlayListPlayer& GetInstance();

  CPlayListPlayer(const CPlayListPlayer&) = delete;
  CPlayListPlayer& operator=(const CPlayListPlayer&) = delete;
  ~CPlayListPlayer() override;

  bool OnMessage(CGUIMessage& message) override;
  int GetMessageMask() override;
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override;

  // The scratch list is cleared each time it is handed out.
  CPlayList& GetPlaylist(int id);
  int GetCurrentPlaylist() const { return m_iCurrentPlayList; }
  void SetCurrentPlaylist(int id);
  int GetCurrentSong() const { return m_iCurrentSong; }
  void SetCurrentSong(int index);
  bool HasPlayedFirstFile() const { return m_bPlayedFirstFile; }
  void ClearPlayedFirstFile() { m_bPlayedFirstFile = false; }
  void Reset();
  void ClearPlaylist(int id);
  void Clear();

  int GetNextSong(int offset) const;
  int GetNextSong();
  bool PlayNext(int offset = 1, bool autoPlay = false);
  bool PlayPrevious();
  bool Play();
  bool Play(int index, bool playPrevious = false);
  bool PlayByDatabaseId(int songId);
  bool IsSingleEntryWithoutRepeat() const;
  bool OnAction(const CAction& action);

  void SetShuffle(int id, bool on, bool notify = false);
  bool IsShuffled(int id) const;
  void ReShuffle(int id, int position);
  void SetRepeat(int id, RepeatState state, bool notify = false);
  RepeatState GetRepeat(int id) const;
  bool IsRepeatAll(int id) const;

  void Add(int id, const CPlayList& playlist);
  void Add(int id, const std::shared_ptr<CFileItem>& item);
  void Add(int id, const CFileItemList& items);
  void Insert(int id, const CFileItemList& items, int index);
  void Remove(int id, int position);
  void Swap(int id, int position1, int position2);

  void AnnouncePropertyChanged(int id, const std::string& property, const CVariant& value) const;

private:
  CPlayListPlayer();

  // The scratch list as it is, for the questions that change nothing.
  const CPlayList& PeekPlaylist(int id) const;
  // Ends the queue: the windows hear 1010, then nothing is current.
  void StopQueue();
  // Repeat-one on an entry that failed: logged and the queue ended.
  bool StopIfStuckOnRepeatOne();
  void SendPlaylistChanged() const;
  void QueuePlaylistStopped() const;
  bool IsPlayingAudio() const;
  bool IsPlayingVideo() const;
  void ShowToast(const std::string& text) const;
  void MediaPlay(int param1, int param2, void* payload);
  void MediaStop(int param1);
  void WakeAndToggle();

  bool m_bPlayedFirstFile = false;
  bool m_bPlaybackStarted = false;
  int m_iFailedSongs = 0;
  unsigned int m_failedSongsStart = 0;
  int m_iCurrentSong = -1;
  int m_iCurrentPlayList = PlaylistNone;
  std::unique_ptr<CPlayList> m_PlaylistMusic;
  std::unique_ptr<CPlayList> m_PlaylistVideo;
  std::unique_ptr<CPlayList> m_PlaylistEmpty;
  RepeatState m_repeatState[2] = {RepeatOff, RepeatOff};
};

} // namespace PLAYLIST
