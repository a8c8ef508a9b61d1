/*
 * Offers the browser as static requests that hand their result back through reference parameters
 * and a bool, with an instance behind them that holds the sources, the current listing and the
 * choice. Run takes such an instance by reference, and IsConfirmed and GetSelectedPath read the
 * outcome from it. The mode flags among the fields start out false, so a request has to set only
 * the ones in which it differs from a plain browse for a single file.
 */
#pragma once

#include "filesystem/DirectoryHistory.h"
#include "filesystem/sources/VirtualDirectory.h"
#include "gui/engine/GUIDialog.h"
#include "items/MediaSource.h"

#include <memory>
#include <string>
#include <vector>

// Declared only, since the header holds these two types through unique_ptr and references. Code
// that creates or destroys them needs their full definitions.
class CFileItem;
class CFileItemList;

// The modal browser (window 10126) through which the user picks a file,
// files, a folder, a writable folder, an image or the path of a new source,
// walking the virtual file system from a set of sources. Each request makes
// its own dialog, registered as a unique instance and deleted afterwards.
class CGUIDialogFileBrowser : public CGUIDialog
{
public:
  // The mask format is extensions with their leading dot, separated by '|'.
  static constexpr const char* ImageMask = ".png|.jpg|.bmp|.gif|.tbn|.dds";

  CGUIDialogFileBrowser();
  // Has to be defined where CFileItem and CFileItemList are complete: a destructor generated from
  // this header could not delete the two unique_ptr members.
  ~CGUIDialogFileBrowser() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  bool OnBackAction() override;
  void FrameMove() override;
  bool HasListItems() const override { return true; }
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;
  // m_currentView is 0 while no view is chosen, and callers then get -1 instead of a control id.
  int GetViewContainerID() const override { return m_currentView != 0 ? m_currentView : -1; }

  static bool ShowAndGetFile(const std::vector<CMediaSource>& sources, const std::string& mask,
                             const std::string& heading, std::string& path, bool useThumbs = false,
                             bool useFileDirectories = false);
  // Starts from one directory instead of a set of sources. The three flags have no defaults here,
  // so a call must spell them out.
  static bool ShowAndGetFile(const std::string& directory, const std::string& mask,
                             const std::string& heading, std::string& path, bool useThumbs,
                             bool useFileDirectories, bool singleList);
  static bool ShowAndGetFileList(const std::vector<CMediaSource>& sources, const std::string& mask,
                                 const std::string& heading, std::vector<std::string>& paths,
                                 bool useThumbs = false, bool useFileDirectories = false);
  static bool ShowAndGetDirectory(const std::vector<CMediaSource>& sources,
                                  const std::string& heading, std::string& path,
                                  bool writeOnly = false);
  static bool ShowAndGetImage(const std::vector<CMediaSource>& sources, const std::string& heading,
                              std::string& path);
  static bool ShowAndGetImageList(const std::vector<CMediaSource>& sources,
                                  const std::string& heading, std::vector<std::string>& paths);
  // flip null: no flip toggle.
  static bool ShowAndGetImage(const CFileItemList& items, const std::vector<CMediaSource>& sources,
                              const std::string& heading, std::string& result, bool* flip = nullptr,
                              int label = 0);
  // additionalShare may be null, which is the default, when there are no extra sources to offer.
  static bool ShowAndGetSource(std::string& path, bool allowNetworkShares,
                               const std::vector<CMediaSource>* additionalShare = nullptr,
                               const std::string& type = "");

  void SetSources(const std::vector<CMediaSource>& sources);
  void SetHeading(const std::string& heading);

  bool IsConfirmed() const { return m_bConfirmed; }
  // Returns a reference into the dialog, so the path must be copied before the dialog is deleted.
  const std::string& GetSelectedPath() const { return m_selectedPath; }

protected:
  void OnWindowLoaded() override;
  void OnWindowUnload() override;
  bool OnClick(int controlId, int actionId);

  void Update(const std::string& path);
  void GoParentFolder();
  void OnOK();
  bool ChoosesUnseenFolder() const;
  // The keyboard button: a path typed instead of walked to.
  void OnTypePath();
  void OnCreateFolder();
  bool OnPopupMenu(int index);
  void OnAddNetworkLocation();
  void OnAddMediaSource();
  void OnEditMediaSource(const CFileItem& item);
  bool HaveDiscOrConnection(const CFileItem& item) const;
  void Refresh();

private:
  static bool Run(CGUIDialogFileBrowser& browser);
  void SetMask(const std::string& mask);
  int SelectedIndex() const;
  void ShowItems(int selected);
  bool IsRootAndEditable() const;

  // The dialog's own vector, which does not depend on the caller's staying alive.
  std::vector<CMediaSource> m_shares;
  XFILE::CVirtualDirectory m_rootDir;
  std::unique_ptr<CFileItemList> m_vecItems;
  std::unique_ptr<CFileItem> m_Directory;
  std::string m_strParentPath;
  std::string m_selectedPath;
  CDirectoryHistory m_history;
  // An int, unlike the flags below, so it can tell apart more than two cases; 0 is the default.
  int m_browsingForFolders = 0;
  bool m_bConfirmed = false;
  bool m_bFlip = false;
  bool m_pathTyped = false;
  bool m_addNetworkShareEnabled = false;
  bool m_flipEnabled = false;
  std::string m_addSourceType;
  std::vector<std::string> m_markedPath;
  std::vector<int> m_views;
  // 0 for none; GetViewContainerID turns that into -1.
  int m_currentView = 0;
  bool m_browsingForImages = false;
  bool m_useFileDirectories = false;
  bool m_singleList = false;
  bool m_multipleSelection = false;
  std::string m_heading;
};
