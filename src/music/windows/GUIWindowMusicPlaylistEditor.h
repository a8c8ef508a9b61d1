#pragma once

#include "music/thumbs/MusicThumbLoader.h"
#include "music/windows/GUIWindowMusicBase.h"

#include <memory>
#include <string>

class CFileItemList;

// Window 10503: a music browser (files, the library, music videos) on one
// side and a playlist being edited on the other. Items are queued from the
// browser into the playlist, moved, deleted, and the playlist is loaded
// from and saved as an M3U file in the music playlists folder. The
// player's playlists are never touched. GUI thread.
class CGUIWindowMusicPlaylistEditor : public CGUIWindowMusicBase
{
public:
  CGUIWindowMusicPlaylistEditor();
  ~CGUIWindowMusicPlaylistEditor() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  bool OnBackAction() override;

protected:
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  void UpdateButtons() override;
  bool GetDirectory(const std::string& path, CFileItemList& items) override;
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  void OnPrepareFileItems(CFileItemList& items) override;
  std::string GetStartFolder(const std::string& dir) override;
  void PlayItem(int item) override;
  void OnQueueItem(int item) override;

  void LoadPlaylist(const std::string& path);
  void AppendToPlaylist(CFileItemList& items);
  void ClearPlaylist();
  void UpdatePlaylist();
  void DeleteItem(int index);
  void MoveItem(int index, int direction);
  int GetCurrentPlaylistItem();
  void OnLoadPlaylist();
  void OnSavePlaylist();
  void OnPlaylistContext();

  std::unique_ptr<CFileItemList> m_playlist;
  CMusicThumbLoader m_playlistThumbLoader;
  // The playlist last loaded, or the name last saved; empty for a new one.
  std::string m_loadedPlaylist;

private:
  // The action being handled, for the back handling.
  int m_lastAction = 0;
};
