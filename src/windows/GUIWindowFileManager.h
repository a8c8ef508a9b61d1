#pragma once

#include "filesystem/DirectoryHistory.h"
#include "filesystem/sources/VirtualDirectory.h"
#include "gui/engine/GUIWindow.h"
#include "jobs/JobQueue.h"

#include <cstdint>
#include <memory>
#include <string>

class CContextMenuButtons;
class CFileItem;
class CFileItemList;
class CGUIDialogProgress;

// Window 10003: two panes over the "files" sources. Each pane lists one
// folder; marked items of one pane are copied or moved into the other's
// folder, or deleted, by file-operation jobs on the window's own queue.
class CGUIWindowFileManager : public CGUIWindow, public CJobQueue
{
public:
  // Deeper folders are not measured: a tree that deep is a loop or an attack.
  static constexpr int MaxFolderSizeDepth = 64;

  CGUIWindowFileManager();
  ~CGUIWindowFileManager() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  bool OnBackAction() override;
  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

  const CFileItemList& Listing(int pane) const { return *m_vecItems[pane]; }
  const CFileItem& Folder(int pane) const { return *m_Directory[pane]; }

  bool Update(int pane, const std::string& newPath);
  void GoParent(int pane);
  void OnClick(int pane, int index);
  void ToggleMark(int pane, int index);
  void MarkAll(int pane);
  int CountMarked(int pane) const;
  bool MarkCursorItem(int pane, int& cursor);
  int GetCursor(int pane);

  bool CanChangePane(int pane) const;
  bool CanCopy(int pane) const;
  bool CanMove(int pane) const;
  bool CopyMarked(int pane);
  bool MoveMarked(int pane);
  bool DeleteMarked(int pane);
  void RenameMarked(int pane);
  void CreateFolder(int pane);
  void ShowFolderSizes(int pane);
  void ShowContextMenu(int pane, int index);
  // The menu of a pane below the root for the item, in button id order.
  void GetContextButtons(int pane, const CFileItem& item, CContextMenuButtons& buttons) const;
  // -1 when the dialog was cancelled.
  int64_t FolderSize(const std::string& path, CGUIDialogProgress* dialog);

  static std::string HistoryKey(const CFileItem& item);

protected:
  void OnInitWindow() override;

private:
  bool ListDirectory(int pane, const std::string& path, CFileItemList& items);
  void RefreshPane(int pane);
  void RefreshBoth();
  void StartItem(const std::shared_ptr<CFileItem>& item);
  bool CheckDiscOrNetwork(const std::string& path, int driveType);
  void ReportShareError(const CFileItem& item);
  void OpenStartPath(const std::string& path);
  void SortPane(int pane);
  void UpdatePathLabels();
  void UpdateCountLabels();
  void ClearPane(int pane);
  void BindPane(int pane, int cursor);
  void SetSources();
  bool QueueJob(int pane, int kind, int heading, int text, const std::string& destination,
                int jobHeading, int jobLine);
  int FocusedPane();
  bool IsItemActedOn(int pane, const CFileItem& item) const;
  int64_t FolderSize(const std::string& path, CGUIDialogProgress* dialog, int depth,
                     std::vector<std::string>& visited);

  bool m_startPathOpened = true;
  std::string m_failedStartPath;
  XFILE::CVirtualDirectory m_rootDir;
  CFileItemList* m_vecItems[2];
  CFileItem* m_Directory[2];
  std::string m_parentPath[2];
  CDirectoryHistory m_history[2];
};
