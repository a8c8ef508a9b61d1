#pragma once

#include "music/windows/GUIWindowMusicBase.h"

#include <memory>
#include <mutex>
#include <string>

class CItemLabelFormatter;

// Window 10500: the music playlist of the playlist player, listed through
// playlistmusic://. Plays, skips, shuffles, repeats, saves, clears,
// reorders and removes its entries, and controls party mode; every edit
// goes to the player's playlist and shows after the refresh. Labels come
// from the tag loader, which keeps its results in a cache file of its own.
// GUI thread, except OnItemLoaded on the loader's thread.
class CGUIWindowMusicPlayList : public CGUIWindowMusicBase
{
public:
  CGUIWindowMusicPlayList();
  ~CGUIWindowMusicPlayList() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  bool OnBackAction() override;
  void OnItemLoaded(CFileItem* item) override;

  // Where the list is saved: the legal form of the typed name plus ".m3u",
  // always directly inside the music folder of the playlists path.
  static std::string PlaylistFileFor(const std::string& name);

protected:
  void UpdateButtons() override;
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  bool OnPlayMedia(int item) override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;

  void SavePlayList();
  void ClearPlayList();
  void RemovePlayListItem(int index);
  void MoveCurrentPlayListItem(int index, int action);
  // Swaps the entry with its neighbour above (115) or below; the current
  // index follows the playing song. False when the swap is out of range.
  bool MoveItem(int from, int action, bool refresh);
  void MoveToPosition(int from, int to);

  // The entry picked with "move item"; -1 when no move is pending.
  int m_movingFrom = -1;

private:
  bool PlayingThisPlaylist() const;
  void FocusViewAsButton();
  void StopInfoLoader();
  void ToggleShuffle();
  void CycleRepeat();

  // The action being handled, for the back handling.
  int m_lastAction = 0;

  // The formatter of this listing's now-playing mask, made at its first
  // entry: building one parses the mask, too dear for every entry of a long
  // list. Loader thread; Update drops it.
  std::mutex m_formatLock;
  std::unique_ptr<CItemLabelFormatter> m_formatter;
};
