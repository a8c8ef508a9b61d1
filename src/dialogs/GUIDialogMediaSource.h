#pragma once

#include "gui/engine/GUIDialog.h"

#include <memory>
#include <string>
#include <vector>

class CFileItemList;
class CMediaSource;

// Adds or edits a media source of one type (window 10129): a name and one
// or more paths, typed or browsed, checked on OK. The entry points store
// the result under a name unique within the type.
class CGUIDialogMediaSource : public CGUIDialog
{
public:
  CGUIDialogMediaSource();
  ~CGUIDialogMediaSource() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnBackAction() override;

  static bool ShowAndAddMediaSource(const std::string& type);
  static bool ShowAndEditMediaSource(const std::string& type, const std::string& share);
  static bool ShowAndEditMediaSource(const std::string& type, const CMediaSource& share);

  void SetShare(const CMediaSource& share);
  void SetTypeOfMedia(const std::string& type, bool editNotAdd = false);
  // The non-empty paths; SMB credentials go to the password manager and the
  // paths come back without them.
  std::vector<std::string> GetPaths() const;

  const std::string& GetName() const { return m_name; }
  bool IsConfirmed() const { return m_confirmed; }

protected:
  void OnInitWindow() override;
  void OnDeinitWindow(int nextWindowID) override;

  void OnPathBrowse(int item);
  void OnPath(int item);
  void OnPathAdd();
  void OnPathRemove(int item);
  void OnName();
  void OnOK();
  void OnCancel();
  void UpdateButtons();
  void OfferOk();
  int GetSelectedItem();
  void HighlightItem(int item);

private:
  static std::string UniqueName(const std::string& type, const std::string& name,
                                const std::string* oldName);
  void ProposeName(const std::string& path);

  std::string m_type;
  std::string m_name;
  std::unique_ptr<CFileItemList> m_paths;
  bool m_confirmed = false;
  bool m_bNameChanged = false;
};
