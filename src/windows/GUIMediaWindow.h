#pragma once

#include "filesystem/DirectoryHistory.h"
#include "filesystem/sources/VirtualDirectory.h"
#include "gui/engine/GUIWindow.h"
#include "playlists/smart/SmartPlayList.h"
#include "windows/GUIViewControl.h"

#include <memory>
#include <string>
#include <vector>

class CContextMenuButtons;
class CFileItemList;
class CGUIViewState;
class CItemLabelMasks;
class CMediaSource;

// A window that shows a directory of items: moves through folders, switches
// views, sorts, filters, plays, queues and manages the items. Owns its
// listing, an unfiltered copy of it, the view control over the skin's
// containers and the view state of the listing. GUI thread.
class CGUIMediaWindow : public CGUIWindow
{
public:
  CGUIMediaWindow(int id, const char* xmlFile);
  ~CGUIMediaWindow() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  CGUIControl* GetFirstFocusableControl(int id) override;
  bool OnBackAction() override;
  bool IsMediaWindow() const override { return true; }
  bool HasListItems() const override { return true; }
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;
  int GetViewContainerID() const override { return m_viewControl.GetCurrentControl(); }
  bool LoadAdditionalTags(TiXmlElement* root) override;
  void OnWindowUnload() override;
  void OnWindowLoaded() override;
  void OnInitWindow() override;

  virtual bool CanFilterAdvanced() { return m_canFilterAdvanced; }
  virtual bool IsFiltered();
  virtual bool IsSameStartFolder(const std::string& dir);

  const CFileItemList& CurrentDirectory() const { return *m_vecItems; }
  const std::string& GetFilterPath() const { return m_strFilterPath; }
  const CDirectoryHistory& GetHistory() const { return m_history; }
  const CGUIViewState* GetViewState() const { return m_guiState.get(); }

  // The path without the URL option of that name.
  static std::string StripUrlOption(const std::string& path, const std::string& name);
  // The current profile may write its libraries, or the master user is in.
  static bool CanWriteLibraries();
  // A folder or playlist by where it really is (links of local paths
  // resolved), so a walk sees a link back up its tree as visited.
  static std::string VisitKey(const std::string& path);
  // Adds the item to the favourites, or takes it out, and says in a toast
  // which it did (or that they could not be saved).
  static void ToggleFavourite(const CFileItem& item, int windowId);

protected:
  virtual void SetupShares();
  virtual void GoParentFolder();
  virtual bool OnClick(int item);
  virtual bool OnSelect(int item);
  virtual bool OnPopupMenu(int item);
  virtual void GetContextButtons(int item, CContextMenuButtons& buttons);
  virtual bool OnContextButton(int item, int button);
  virtual void FormatItemLabels(CFileItemList& items, const CItemLabelMasks& labelMasks);
  virtual void UpdateButtons();
  virtual bool GetDirectory(const std::string& path, CFileItemList& items);
  virtual bool Update(const std::string& path, bool updateFilterPath = true);
  virtual bool Refresh(bool clearCache = false);
  virtual void FormatAndSort(CFileItemList& items);
  virtual void OnPrepareFileItems(CFileItemList& items);
  virtual void OnCacheFileItems(CFileItemList& items);
  virtual void GetGroupedItems(CFileItemList&) {}
  // The filtered listing is grouped, labelled, sorted and in the view: work
  // on its items from other threads may start now, not before.
  virtual void OnListingReady(CFileItemList&) {}
  virtual void SortItems(CFileItemList& items);
  virtual bool CheckFilterAdvanced(CFileItemList&) { return false; }
  virtual bool CanContainFilter(const std::string&) const { return false; }
  virtual void UpdateFilterPath(const std::string& path, const CFileItemList& items,
                                bool updateFilterPath);
  virtual bool Filter(bool advanced = true);
  virtual bool GetFilteredItems(const std::string& filter, CFileItemList& items);
  virtual bool GetAdvanceFilteredItems(CFileItemList& items);
  virtual bool HaveDiscOrConnection(const std::string& path, int driveType);
  virtual void LoadPlayList(const std::string&) {}
  virtual bool OnPlayMedia(int item);
  virtual bool OnPlayAndQueueMedia(const std::shared_ptr<CFileItem>& item);
  virtual void OnDeleteItem(int item);
  virtual std::string GetStartFolder(const std::string& dir);
  // A start folder named by a source's name or path: the source's path, ""
  // while the source stays locked for lockType, or the base's answer when
  // no source matches.
  std::string GetSourceStartFolder(const std::string& dir, const std::string& lockType);

  void ClearItemLists();
  void ShowSourceErrorDialog(const CFileItem& item);
  // Says on screen that the window's library could not be opened: the
  // localized text's "%s" is the reason, under the heading.
  static void ShowLibraryNotOpen(int heading, int text, const std::string& reason);
  void GetHistoryKey(const CFileItem& item, std::string& key) const;
  // The history of a window opened on dir: the folders up to the top of the
  // source that holds it, then the sources' list; ".." never leaves a
  // source.
  void RebuildHistoryForPath(const std::string& dir);
  // Where the window lists its sources: its root, or a folder below a
  // library root.
  virtual std::string SourcesListPath() const { return ""; }
  // The kind of sources the window lists ("" for none) and those sources.
  void WindowSources(std::string& type, std::vector<CMediaSource>& sources) const;
  // False when path lies in a source that is locked and its code was not
  // given: however a folder is reached, a locked source asks.
  bool UnlockSourceOf(const std::string& path);
  void ApplySortToView();
  void RenameListItem(int item);
  bool WaitForNetworkUp() const;
  void ApplyTextFilter(const std::string& filter);

  XFILE::CVirtualDirectory m_rootDir;
  CGUIViewControl m_viewControl;
  std::unique_ptr<CFileItemList> m_vecItems;
  std::unique_ptr<CFileItemList> m_unfilteredItems;
  CDirectoryHistory m_history;
  std::unique_ptr<CGUIViewState> m_guiState;
  int m_iLastControl = -1;
  int m_iSelectedItem = -1;
  std::string m_startDirectory;
  CSmartPlaylist m_filter;
  bool m_canFilterAdvanced = false;
  std::string m_strFilterPath;

private:
  bool UpdateListing(const std::string& path, bool updateFilterPath, int depth);
  void SendFilterMessage(int mode, const std::string& text);
  void OnNotify(CGUIMessage& message, bool& handled);
  std::shared_ptr<CFileItem> ParentFolderItem(const std::string& path) const;

  int m_lastActionId = 0;
};
