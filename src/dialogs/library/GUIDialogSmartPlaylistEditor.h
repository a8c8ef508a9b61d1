#pragma once

#include "gui/engine/GUIDialog.h"
#include "playlists/smart/SmartPlayList.h"

#include <memory>
#include <string>

class CFileItemList;

// Creates or changes a smart playlist (window 10136): name, type, match,
// rules, limit, order and grouping; also the two party-mode playlists of
// the user data folder, with restricted types and a fixed name.
class CGUIDialogSmartPlaylistEditor : public CGUIDialog
{
public:
  CGUIDialogSmartPlaylistEditor();
  ~CGUIDialogSmartPlaylistEditor() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnBackAction() override;

  // Both answer true unless the editor was cancelled.
  static bool NewPlaylist(const std::string& type);
  static bool EditPlaylist(const std::string& path, const std::string& type = "");

  // The type table: "songs" (1) for an unknown text, the other way round
  // "songs" for an unknown number, an empty label for it.
  static int ConvertType(const std::string& type);
  static std::string ConvertType(int type);
  static int GetLocalizedType(int type);

  const CSmartPlaylist& GetPlaylist() const { return m_playlist; }
  const std::string& GetPath() const { return m_path; }

protected:
  void OnDeinitWindow(int nextWindowID) override;
  void OnWindowLoaded() override;
  void OnInitWindow() override;

private:
  bool OnWindowInitWithPath(const std::string& path);
  void OnRuleList(int item);
  void OnRuleAdd();
  void OnRuleRemove(int item);
  void OnMatch();
  void OnLimit();
  void OnOrder();
  void OnOrderDirection();
  void OnGroupBy();
  void OnGroupMixed();
  void OnType();
  void OnOK();
  void OnCancel();
  void UpdateButtons();
  void UpdateRuleControlButtons();
  void HighlightItem(int item);
  int GetSelectedItem();
  int SpinValue(int controlId);
  bool IsPartyMode() const;
  // Saves to path (the file is replaced whole) and then removes the file
  // it replaces, if any; a failed save keeps the old file.
  bool SaveTo(const std::string& path, const std::string& oldPath);

  CSmartPlaylist m_playlist;
  std::unique_ptr<CFileItemList> m_ruleLabels;
  std::string m_path;
  bool m_cancelled = false;
  std::string m_mode;
};
