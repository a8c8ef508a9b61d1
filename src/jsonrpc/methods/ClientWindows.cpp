#include "jsonrpc/methods/ClientWindows.h"

#include "commands/CallerRuleServices.h"
#include "core/TextUtils.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItemList.h"
#include "jsonrpc/methods/FilesMethods.h"
#include "paths/URL.h"
#include "windows/GUIMediaWindow.h"

#include <algorithm>
#include <iterator>

namespace JSONRPC
{
namespace
{

// Dialogs a client may open with no one asking through them: each has its
// own work and closes on Back. The others (questions, lists to pick from,
// progress, keyboards, the information and settings of one item) exist for
// a caller that waits on them, and without one would hold the screen.
constexpr int StandAloneDialogs[] = {
    WindowDialogFavourites,      WindowDialogShutdownMenu,      WindowDialogAudioDspManager,
    WindowDialogPvrGroupManager, WindowDialogPvrChannelManager,
};
// Those of what plays: with nothing playing they have nothing to show.
constexpr int PlaybackDialogs[] = {
    WindowDialogPlayerControls,
    WindowMusicOsd,
    WindowVideoOsd,
    WindowDialogVisPresetList,
    WindowDialogVideoOsdSettings,
    WindowDialogAudioOsdSettings,
    WindowDialogVideoBookmarks,
    WindowDialogSubtitles,
    WindowDialogAudioDspOsdSettings,
    WindowDialogOsdTeletext,
    WindowDialogPvrOsdChannels,
    WindowDialogPvrOsdGuide,
    WindowDialogPvrRadioRdsInfo,
};

template<size_t N>
bool Holds(const int (&ids)[N], int id)
{
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Why a client may not open the window: empty when it may.
std::string WindowRefusal(const CGUIWindow& window)
{
  const int id = window.GetID();
  // The login screen has no way back but a profile; the start-up window is
  // the program's own first step.
  if (id == WindowLoginScreen || id == WindowStartup)
    return " opens only for the program itself";
  if (!window.IsDialog() || Holds(StandAloneDialogs, id))
    return "";
  if (!Holds(PlaybackDialogs, id))
    return " does not open on its own";
  if (!CGUIInfoManager::GetInstance().EvaluateBool("Player.HasMedia"))
    return " opens only while something plays";
  return "";
}

// Folders that list no file: add-ons, sources, library nodes, live TV,
// events, the play queues, and a Windows network above its shares.
bool ListsNoFiles(const std::string& path)
{
  for (const char* root : {"addons://", "sources://", "library://", "pvr://", "events://",
                           "musicsearch://", "playlistmusic://", "playlistvideo://"})
  {
    if (TextUtils::StartsWithNoCase(path, root))
      return true;
  }
  const CURL url(path);
  return url.IsProtocol("smb") && url.GetFileName().empty();
}

// A parameter is a folder, not a word the window knows (a start folder's
// name, "return").
bool NamesAPath(const std::string& text)
{
  return text.find("://") != std::string::npos || text.find('/') != std::string::npos ||
         text.find('\\') != std::string::npos || text == "." || text == "..";
}

// What a client may have a window list: the sources' roots (an empty
// path), what the file methods let it see, and folders of no files.
bool MayListForAClient(const std::string& path)
{
  return path.empty() || ListsNoFiles(path) || FilesMethods::IsRemotePathAllowed(path);
}

} // namespace

std::string CClientWindows::PathRefusal(const std::vector<std::string>& parameters)
{
  for (const std::string& parameter : parameters)
  {
    if (NamesAPath(parameter) && !MayListForAClient(parameter))
      return " does not open on " + parameter +
             (GetServices<CallerRuleServices>()->isInLockedSource(parameter)
                  ? ": it lies in a locked source"
                  : ": it lies outside the media sources");
  }
  return "";
}

std::string CClientWindows::Refusal(int id, const std::vector<std::string>& parameters)
{
  const std::string refusal = PathRefusal(parameters);
  if (!refusal.empty())
    return refusal;
  const CGUIWindow* window = CGUIWindowManager::GetInstance().GetWindow(id);
  return window == nullptr ? std::string() : WindowRefusal(*window);
}

bool CClientWindows::Withdraw(int id)
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const CGUIWindow* window = windows.GetWindow(id);
  if (window != nullptr && window->IsDialog())
    return false;
  const auto* media = dynamic_cast<const CGUIMediaWindow*>(
      windows.GetWindow(windows.GetActiveWindow()));
  if (media == nullptr || MayListForAClient(media->CurrentDirectory().GetPath()))
    return false;
  windows.PreviousWindow();
  return true;
}

} // namespace JSONRPC
