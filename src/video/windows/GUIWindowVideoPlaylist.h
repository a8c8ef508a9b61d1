#pragma once

#include "video/windows/GUIWindowVideoBase.h"

// Window 10028: the video playlist of the playlist player. Plays, reorders,
// removes, shuffles, repeats, clears and saves its entries; every edit goes
// to the player's playlist and shows after the refresh. GUI thread.
class CGUIWindowVideoPlaylist : public CGUIWindowVideoBase
{
public:
  CGUIWindowVideoPlaylist();
  ~CGUIWindowVideoPlaylist() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  bool OnBackAction() override;

protected:
  void UpdateButtons() override;
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  bool OnPlayMedia(int item) override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;

  // Swaps the entry with its neighbour above (115) or below; the current
  // entry follows the playing one. False when the swap is out of range.
  bool MovePlaylistEntry(int index, int action, bool refresh);
  void MoveEntryOneStep(int index, int action);
  void MoveEntry(int from, int to);
  void RemovePlaylistEntry(int index);
  void ClearPlaylist();
  void SavePlaylist();

  // The entry picked with "move item", waiting for its new place; -1 when
  // no move is pending.
  int m_moveSourceIndex = -1;

private:
  // The action being handled, for the back handling.
  int m_lastAction = 0;

  bool PlayingThisPlaylist() const;
  void FocusViewAsButton();
  void ToggleShuffle();
  void CycleRepeat();
};
