/*
 * Shows the event log in a media window whose empty path stands for the log's root, both when the
 * listing is updated and when a start folder is asked for.
 */
#include "eventlog/GUIWindowEventLog.h"

#include "gui/lib/WindowIDs.h"
#include "items/FileItemList.h"

namespace
{
constexpr const char* Root = "events://";
}

CGUIWindowEventLog::CGUIWindowEventLog() : CGUIMediaWindow(WindowEventLog, "EventLog.xml")
{
  SetLoadType(KEEP_IN_MEMORY);
}

bool CGUIWindowEventLog::OnBackAction()
{
  // The log has no folders: back always leaves the window.
  return CGUIWindow::OnBackAction();
}

bool CGUIWindowEventLog::Update(const std::string& path, bool updateFilterPath)
{
  return CGUIMediaWindow::Update(path.empty() ? Root : path, updateFilterPath);
}

std::string CGUIWindowEventLog::GetStartFolder(const std::string& dir)
{
  const std::string folder = CGUIMediaWindow::GetStartFolder(dir);
  return folder.empty() ? Root : folder;
}

bool CGUIWindowEventLog::OnClick(int)
{
  // Reported as handled, so the click goes no further than this window.
  return true;
}
