#pragma once

#include "gui/engine/GUIDialog.h"
#include "playlists/smart/SmartPlayListRule.h"

#include <string>

class CFileItemList;

// Edits one rule of a smart playlist (window 10137): its field, operator
// and values, the values picked from the libraries, the playlists or a
// folder browser where the field allows.
class CGUIDialogSmartPlaylistRule : public CGUIDialog
{
public:
  CGUIDialogSmartPlaylistRule();
  ~CGUIDialogSmartPlaylistRule() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnBackAction() override;

  // The rule takes the dialog's field, operator and values back, also
  // after cancel; true unless cancelled.
  static bool EditRule(CSmartPlaylistRule& rule, const std::string& type = "songs");

protected:
  void OnDeinitWindow(int nextWindowID) override;
  void OnInitWindow() override;

private:
  void OnBrowse();
  void OnBrowsePath();
  void ListPlaylists(CFileItemList& items) const;
  void UpdateButtons();
  int SpinValue(int controlId);

  CSmartPlaylistRule m_rule;
  bool m_cancelled = false;
  std::string m_type;
};
