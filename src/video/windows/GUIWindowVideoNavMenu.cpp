// The library window's messages, clicks, context menu and item operations.
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Database.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/protocols/StackFile.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/services/FileUtils.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "profiles/ProfilesManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDbNode.h"
#include "video/jobs/VideoLibraryQueue.h"
#include "video/windows/GUIDialogVideoInfo.h"
#include "video/windows/GUIWindowVideoNav.h"
#include "video/windows/VideoWindowsServices.h"
#include "windows/GUIViewState.h"

#include <memory>

namespace
{

// Skin control ids, compared with the sender id of a click message in OnMessage, so each must
// match the id the window's layout gives that control.
constexpr int ControlSearch = 8;
constexpr int ControlWatchedMode = 10;
constexpr int ControlWatchedToggle = 14;
constexpr int ControlPartyMode = 16;
constexpr int ControlUpdateLibrary = 20;

// Button ids are the contract between GetContextButtons, which offers them, and OnContextButton,
// which receives the chosen one. ButtonDelete and ButtonMarkWatched are also compared with what
// CGUIDialogVideoInfo::ManageVideoItem returns, and ids not handled here go on to the base window,
// so a value can't be changed in this list alone.
constexpr int ButtonRename = 2;
constexpr int ButtonDelete = 3;
constexpr int ButtonRemoveSource = 18;
constexpr int ButtonManage = 46;
constexpr int ButtonInfo = 48;
constexpr int ButtonScan = 51;
constexpr int ButtonStopScan = 52;
constexpr int ButtonArtistArt = 53;
constexpr int ButtonMarkWatched = 56;
constexpr int ButtonMarkUnwatched = 57;
constexpr int ButtonSetContent = 58;
constexpr int ButtonGoToArtist = 64;
constexpr int ButtonActorArt = 67;
constexpr int ButtonAddonSettings = 69;

// Compared with the result of GetDirectoryChildType cast to int, so these must stay equal to the
// values that function returns.
constexpr int NodeActors = 4;
constexpr int NodeTvShowTitles = 10;

constexpr int DriveTypeOptical = 2;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

auto Video()
{
  return GetServices<VideoWindowsServices>();
}

bool LibraryUpdating()
{
  return Video()->isVideoLibraryUpdating();
}

bool IsVideoPlaylistsFolder(const std::string& path)
{
  if (path == "special://videoplaylists/")
    return true;
  const std::optional<std::string> location =
      GetServices<SpecialPathServices>()->getVideoPlaylistsLocation();
  return location && !location->empty() && path == *location;
}

// The menu test and the "go to artist" action both look the artist up by this string. Building it
// in one place keeps a button that was offered leading to the same artist.
std::string JoinedArtists(const CVideoInfoTag& tag)
{
  return TextUtils::Join(tag.GetArtist(), CAdvancedSettings::GetInstance().videoItemSeparator);
}

// True for paths that can be given library content of their own. Live TV, plugins, add-ons and
// UPnP paths are ruled out, so GetContextButtons offers them neither "set content" nor the scan
// button that goes with it.
bool IsOwnFolderKind(const std::string& path)
{
  return !PathUtils::IsLiveTV(path) && !PathUtils::IsPlugin(path) &&
         !PathUtils::IsProtocol(path, "addons") && !PathUtils::IsUPnP(path);
}

bool ConfirmDelete(const std::string& label)
{
  // Needed only as an output argument; callers act on the returned answer alone.
  bool cancelled = false;
  return CGUIDialogYesNo::ShowAndGetInput(CVariant{432}, CVariant{""},
                                          CVariant{CLocalizedFormat::Format(433, {label})},
                                          CVariant{""}, cancelled);
}

} // namespace

// Handles only the watched toggle and leaves the rest to the base window. The toggle runs through
// OnContextButton, so the key and the context menu share one path.
bool CGUIWindowVideoNav::OnAction(const CAction& action)
{
  if (action.GetID() != ActionToggleWatched)
    return CGUIWindowVideoBase::OnAction(action);
  const int index = m_viewControl.GetSelectedItem();
  if (index < 0 || index >= m_vecItems->Size())
    return CGUIWindowVideoBase::OnAction(action);
  const CFileItemPtr item = m_vecItems->Get(index);
  if (item->IsParentFolder())
    return false;
  const CVideoInfoTag* tag = item->GetVideoInfoTag();
  // An item without a video tag counts as unplayed. So no tag or 0 plays marks it watched, 3 plays
  // marks it unwatched, and a negative count matches neither test and goes to the base window.
  const int plays = tag != nullptr ? tag->m_playCount : 0;
  if (plays == 0)
    return OnContextButton(index, ButtonMarkWatched);
  if (plays > 0)
    return OnContextButton(index, ButtonMarkUnwatched);
  return CGUIWindowVideoBase::OnAction(action);
}

// Cases that break still reach the base window's handler at the end, after the work done here;
// cases that return have dealt with the message completely.
bool CGUIWindowVideoNav::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      // Done before the base window handles the init message, so removable drives are already left
      // out when it does its own start-up.
      m_rootDir.SetAddRemovableDrives(false);
      SetProperty("flattened", CSettings::Get().GetBool("zevozora.flatten"));
      if (message.GetNumStringParams() > 0 &&
          TextUtils::EqualsNoCase(message.GetStringParam(0), "Files"))
      {
        // A request to open at "Files" is pointless without any video source. Blanking the
        // parameter here, before the base handler sees it, makes the window open as if no folder
        // had been asked for.
        const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources("video");
        if (sources == nullptr || sources->empty())
          message.SetStringParam("");
      }
      break;
    }
    case GuiMsgRefreshThumbs:
      Refresh(false);
      break;
    case GuiMsgResetFolders:
      m_vecItems->SetPath("");
      break;
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      if (sender == ControlPartyMode)
      {
        CPartyModeManager& party = CPartyModeManager::GetInstance();
        if (party.IsEnabled())
        {
          // Switching party mode off needs the buttons redrawn at once, and the click then still
          // goes on to the base window.
          party.Disable();
          UpdateButtons();
          break;
        }
        if (!party.Enable(PartyModeContext::Video))
        {
          // The button may already show as selected after the click. When party mode can't start,
          // it is deselected again so that it does not claim a mode that is off.
          CGUIMessage deselect(GuiMsgSetDeselected, GetID(), ControlPartyMode);
          OnMessage(deselect);
          return false;
        }
        if (m_guiState)
          CGUIViewState::SetPlaylistDirectory("playlistvideo://");
        return true;
      }
      if (sender == ControlSearch)
      {
        OnSearch();
        break;
      }
      if (sender == ControlWatchedMode || sender == ControlWatchedToggle)
      {
        // Watched modes are kept per content type, so the change affects listings with the same
        // content as this one. The first control steps through the modes; the toggle turns mode 0
        // into 1 and any other mode back into 0.
        const std::string& content = m_vecItems->GetContent();
        CMediaSettings& media = CMediaSettings::Get();
        if (sender == ControlWatchedMode)
          media.CycleWatchedMode(content);
        else
          media.SetWatchedMode(content, media.GetWatchedMode(content) == 0 ? 1 : 0);
        CSettings::Get().Save();
        // Filtering again with the current text rebuilds the visible items under the new mode
        // without losing what the user has typed.
        ApplyTextFilter(GetProperty("filter").asString());
        return true;
      }
      if (sender == ControlUpdateLibrary)
      {
        // One button does both jobs: it stops a running update, or else starts a scan with an
        // empty path, which names no particular folder.
        if (LibraryUpdating())
          CVideoLibraryQueue::GetInstance().StopScans();
        else
          OnScan("", false);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return CGUIWindowVideoBase::OnMessage(message);
}

// Builds the menu in stages: the base window's buttons, then either the source list's own set or
// the per-item buttons, and last the entries registered with the context menu manager. An
// out-of-range index gives a null item and just the base buttons.
void CGUIWindowVideoNav::GetContextButtons(int index, CContextMenuButtons& buttons)
{
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  CGUIWindowVideoBase::GetContextButtons(index, buttons);
  // A plugin can claim the whole menu for its item; nothing is added after the base buttons then.
  if (item && item->GetProperty("pluginreplacecontextitems").asBoolean())
    return;
  const int node = static_cast<int>(
      XFILE::CVideoDatabaseDirectory::GetDirectoryChildType(m_vecItems->GetPath()));
  if (!item)
    return;
  const std::string& path = item->GetPath();
  const bool canWrite = CanWriteLibrary();

  // The list of sources has a menu of its own and returns early, so none of the per-item buttons
  // further down appear there.
  if (m_vecItems->GetPath() == "sources://video/")
  {
    CGUIDialogContextMenu::GetContextButtons("video", item, buttons);
    if (LibraryUpdating())
      buttons.Add(ButtonStopScan, Localized(13353));
    // Content can be assigned only to a real source: not to a disc, the "add" entry or the parent
    // entry, and only by a user who may write to the library.
    if (!PathUtils::IsDVD(path) && item->m_iDriveType != DriveTypeOptical && path != "add" &&
        !item->IsParentFolder() && canWrite)
    {
      CVideoDatabase database;
      if (database.Open())
      {
        const std::shared_ptr<PathScraper> scraper = database.GetScraperForPath(path);
        if (IsOwnFolderKind(path))
        {
          // A source that already has a scraper with content can be changed or scanned. Without
          // one there is nothing to scan with, so only the button for setting content is offered.
          if (scraper && scraper->content != ScraperContentNone)
          {
            buttons.Add(ButtonSetContent, Localized(20442));
            buttons.Add(ButtonScan, Localized(13349));
          }
          else
            buttons.Add(ButtonSetContent, Localized(20333));
        }
        database.Close();
      }
    }
    return;
  }

  const bool playlistsFolder = IsVideoPlaylistsFolder(m_vecItems->GetPath());
  // Null when the item carries no tag, which the later tests rely on before they read artists or
  // media type.
  const CVideoInfoTag* tag = item->HasVideoInfoTag() ? item->GetVideoInfoTag() : nullptr;
  // The music library answers through its seam; nothing found, nothing offered.
  if (tag != nullptr && !tag->GetArtist().empty() &&
      Video()->findMusicArtist(JoinedArtists(*tag)) >= 0)
    buttons.Add(ButtonGoToArtist, Localized(20396));

  std::shared_ptr<PathScraper> scraper;
  if (!item->IsParentFolder())
  {
    ScanSettings settings;
    // Fills in the scraper that decides both the wording of the info button and, for folders in
    // file listings, whether scanning is offered. It may stay null, hence the checks before each
    // use.
    GetScraperForItem(item.get(), scraper, settings);
    if (scraper)
    {
      switch (scraper->content)
      {
        case ScraperContentTvShows:
          buttons.Add(ButtonInfo, Localized(item->m_bIsFolder ? 20351 : 20352));
          break;
        case ScraperContentMusicVideos:
          buttons.Add(ButtonInfo, Localized(20393));
          break;
        case ScraperContentMovies:
          buttons.Add(ButtonInfo, Localized(13346));
          break;
        default:
          break;
      }
    }

    if (canWrite)
    {
      // Watched marks make no sense for entries that start an action, such as creating a playlist
      // or tag, nor for add-ons and live TV, so these are excluded by path.
      if (!item->IsPlugin() && !item->IsScript() && !PathUtils::IsLiveTV(path) &&
          !item->IsAddonsPath() && path != "sources://video/" &&
          path != "special://videoplaylists/" &&
          !TextUtils::StartsWith(path, "newsmartplaylist://") &&
          !TextUtils::StartsWith(path, "newplaylist://") &&
          !TextUtils::StartsWith(path, "newtag://"))
      {
        bool markWatched = false;
        bool markUnwatched = false;
        // Fills two independent flags, so an item can be offered one mark, both or neither.
        CGUIDialogVideoInfo::WatchedMarks(*item, markWatched, markUnwatched);
        if (markUnwatched)
          buttons.Add(ButtonMarkUnwatched, Localized(16104));
        if (markWatched)
          buttons.Add(ButtonMarkWatched, Localized(16103));
      }
      // Managing changes library rows, so it is held back while the video queue is running and
      // offered only for library items of the types listed here.
      if (!Video()->isVideoQueueRunning() && item->IsVideoDb() && tag != nullptr)
      {
        const std::string& type = tag->m_type;
        if (type == "movie" || type == "tvshow" || type == "season" || type == "episode" ||
            type == "musicvideo" || type == "tag" || type == "set")
          buttons.Add(ButtonManage, Localized(16106));
      }
      if (node == NodeTvShowTitles)
      {
        // Scanning stays on offer during an update; the stop button is added beside it, not in its
        // place.
        if (LibraryUpdating())
          buttons.Add(ButtonStopScan, Localized(13353));
        buttons.Add(ButtonScan, Localized(13349));
      }
      // The "all" entry stands for no single person, so it has no artwork to choose.
      if (node == NodeActors && item->m_bIsFolder &&
          !XFILE::CVideoDatabaseDirectory::IsAllItem(path))
      {
        // The same node type lists artists under music videos and actors elsewhere. The listing's
        // path decides which button appears, and OnContextButton turns that button into the
        // "artist" or "actor" art type.
        if (TextUtils::StartsWithNoCase(m_vecItems->GetPath(), "videodb://musicvideos"))
          buttons.Add(ButtonArtistArt, Localized(13359));
        else
          buttons.Add(ButtonActorArt, Localized(20403));
      }
    }

    if (!m_vecItems->IsVideoDb() && !m_vecItems->IsVirtualDirectoryRoot())
    {
      const bool isPlaylist = PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item) ||
                              item->IsSmartPlayList();
      // There are two separate ways to qualify. Ordinary files need the deletion setting and a
      // writable location; in the playlists folder a playlist qualifies without the setting,
      // except PartyMode-Video.xsp. Renaming follows the same rule.
      const bool deletable = (CSettings::Get().GetBool("filelists.allowfiledeletion") &&
                              CUtil::SupportsWriteFileOperations(path)) ||
                             (playlistsFolder &&
                              PathUtils::GetFileName(path) != "PartyMode-Video.xsp" && isPlaylist);
      if (deletable)
      {
        buttons.Add(ButtonDelete, Localized(117));
        buttons.Add(ButtonRename, Localized(118));
      }
      // Playlists and library folders can look like folders too, but hold no files to scan, so
      // only plain folders get the content buttons.
      if (item->m_bIsFolder && !item->IsVideoDb() && !isPlaylist && !item->IsLibraryFolder() &&
          IsOwnFolderKind(path))
      {
        if (scraper && scraper->content != ScraperContentNone)
        {
          buttons.Add(ButtonSetContent, Localized(20442));
          buttons.Add(ButtonScan, Localized(13349));
        }
        else
          buttons.Add(ButtonSetContent, Localized(20333));
      }
    }
    if (item->IsPlugin() || item->IsScript() || m_vecItems->IsPlugin())
      buttons.Add(ButtonAddonSettings, Localized(1045));
  }
  // Added last, so these entries follow the built-in ones. The early returns above skip them.
  CContextMenuManager::Get().AddVisibleItems(item, buttons, CContextMenuManager::MainGroup);
}

bool CGUIWindowVideoNav::OnContextButton(int index, int button)
{
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  // The shared "video" source menu gets the first chance at the button. What it handles ends here
  // with a refresh; the rest falls through to the switch.
  if (CGUIDialogContextMenu::OnContextButton("video", item, button))
  {
    // Removing a source also offers to drop the library content assigned to its path. Plugins,
    // live TV, RSS and UPnP sources are left out. The item pointer was taken beforehand, so its
    // path is still at hand after the source has gone.
    if (button == ButtonRemoveSource && item && !item->IsPlugin() &&
        !PathUtils::IsLiveTV(item->GetPath()) && !item->IsRSS() &&
        !PathUtils::IsUPnP(item->GetPath()))
    {
      if (OnUnAssignContent(item->GetPath(), 20375, 20340))
        m_vecItems->RemoveDiscCache(GetID());
    }
    Refresh(false);
    return true;
  }
  switch (button)
  {
    case ButtonManage:
    {
      if (!item)
        return false;
      // A negative result means there is nothing to update, so the listing is left as it is. Other
      // results refresh it, and two of them also move the selection.
      const int result = CGUIDialogVideoInfo::ManageVideoItem(item);
      if (result < 0)
        return true;
      if (result == ButtonMarkWatched)
        m_viewControl.SetSelectedItem(index + 1);
      Refresh(true);
      // Set after the refresh, because the size must be that of the shortened list. If entry 9 was
      // deleted and 9 items remain, 9 >= 8 selects entry 8; deleting entry 3 of a long list keeps
      // 3, now the following item.
      if (result == ButtonDelete)
        m_viewControl.SetSelectedItem(index >= m_vecItems->Size() - 1 ? index - 1 : index);
      return true;
    }
    case ButtonArtistArt:
    case ButtonActorArt:
    {
      if (!item)
        return false;
      const bool chosen = CGUIDialogVideoInfo::ManageVideoItemArtwork(
          item, button == ButtonArtistArt ? "artist" : "actor");
      // Refreshes whether or not art was chosen; only the return value tells the two apart.
      Refresh(false);
      return chosen;
    }
    case ButtonGoToArtist:
    {
      if (!item || !item->HasVideoInfoTag())
        return false;
      const int id = Video()->findMusicArtist(JoinedArtists(*item->GetVideoInfoTag()));
      // An artist the music library does not know has no folder to open.
      if (id < 0)
        return true;
      CGUIWindowManager::GetInstance().ActivateWindow(
          WindowMusicLibrary,
          std::vector<std::string>{"musicdb://artists/" + std::to_string(id) + "/"});
      return true;
    }
    default:
      return CGUIWindowVideoBase::OnContextButton(index, button);
  }
}

bool CGUIWindowVideoNav::OnClick(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return CGUIWindowVideoBase::OnClick(index);
  const CFileItemPtr item = m_vecItems->Get(index);
  if (!item->m_bIsFolder && item->IsVideoDb())
  {
    const std::string file = item->HasVideoInfoTag() ? item->GetVideoInfoTag()->m_strFileNameAndPath
                                                     : item->GetPath();
    if (!XFILE::CFile::Exists(file))
    {
      // A film in parts with a part still on disk is never offered for
      // removal: the user is told which part is missing.
      if (PathUtils::IsStack(file) && !XFILE::CStackFile::IsGone(file))
      {
        std::string names;
        for (const std::string& part : XFILE::CStackFile::MissingParts(file, false))
        {
          CLog::Log(LOGWARNING, "%s: a part of the film is missing: %s",
                    "CGUIWindowVideoNav::OnClick", CURL::GetRedacted(part).c_str());
          // Builds a comma-separated list for the dialog: missing parts a.avi and b.avi give
          // "a.avi, b.avi". The log gets the full path, redacted, while the user sees just the
          // file name.
          names += (names.empty() ? "" : ", ") + PathUtils::GetFileName(part);
        }
        CGUIDialogOK::ShowAndGetInput(CVariant{257},
                                      CVariant{CLocalizedFormat::Format(39991, {names})});
        return true;
      }
      CLog::Log(LOGDEBUG, "%s called on '%s' but file doesn't exist", "CGUIWindowVideoNav::OnClick",
                CURL::GetRedacted(item->GetPath()).c_str());
      // Without write access the entry can't be removed, so the user is only told that the file is
      // missing.
      if (!CanWriteLibrary())
      {
        CGUIDialogOK::ShowAndGetInput(CVariant{257}, CVariant{662});
        return true;
      }
      // Whatever the answer, the click ends here; going on would ask the base window to open a
      // file that isn't there.
      if (CGUIDialogVideoInfo::DeleteVideoItemFromDatabase(item, true))
      {
        Refresh(true);
        m_viewControl.SetSelectedItem(index);
      }
      return true;
    }
  }
  if (TextUtils::StartsWithNoCase(item->GetPath(), "newtag://"))
  {
    // Creating a tag writes to the library, so it is refused while an update is running.
    if (LibraryUpdating())
    {
      CGUIDialogOK::ShowAndGetInput(CVariant{257}, CVariant{14057});
      return true;
    }
    std::string name;
    if (!CKeyboardDialogs::ShowAndGetInput(name, CVariant{20462}, false, false))
      return true;
    CVideoDatabase database;
    if (!database.Open())
      return true;
    std::string mediaType = item->GetPath().substr(9);
    if (!mediaType.empty())
      mediaType.pop_back();
    const std::string typeLabel = CGUIDialogVideoInfo::GetLocalizedVideoType(mediaType);
    // An unknown media type has no label, so this also stops a malformed path before anything is
    // written.
    if (typeLabel.empty())
      return true;
    // Looks for a tag of this name already linked to this media type. One used only by another
    // type does not match, so the same name can serve both movies and shows. PrepareSQL fills in
    // the typed name.
    const std::string where = database.PrepareSQL(
        "tag.name = '%s' AND tag.tag_id IN (SELECT tag_link.tag_id FROM tag_link WHERE "
        "tag_link.media_type = '%s')",
        name.c_str(), mediaType.c_str());
    if (!database.GetSingleValue("tag", "tag.tag_id", where).empty())
    {
      CGUIDialogOK::ShowAndGetInput(CVariant{20462},
                                    CVariant{CLocalizedFormat::Format(20463, {name})});
      return true;
    }
    // The tag must exist before items are picked, since both the picker and the links made from
    // its result need its id.
    const int tagId = database.AddTag(name);
    CFileItemList chosen;
    if (CGUIDialogVideoInfo::GetItemsForTag(CLocalizedFormat::Format(20464, {typeLabel}), mediaType,
                                            chosen, tagId, true))
    {
      for (int i = 0; i < chosen.Size(); ++i)
      {
        const CFileItemPtr picked = chosen.Get(i);
        // Only items with a database id above 0 have a row to link to; the others are passed over.
        if (picked->HasVideoInfoTag() && picked->GetVideoInfoTag()->m_iDbId > 0)
          database.AddItemTag(picked->GetVideoInfoTag()->m_iDbId, tagId, mediaType);
      }
    }
    database.Close();
    Refresh(true);
    return true;
  }
  return CGUIWindowVideoBase::OnClick(index);
}

bool CGUIWindowVideoNav::OnDeleteItem(const std::shared_ptr<CFileItem>& item)
{
  if (m_vecItems->IsParentFolder())
    return false;
  const std::string& path = item->GetPath();
  bool result = true;
  // Plain files go to the base window's deletion; library sets, tags and single items each need
  // their own handling further down. Entries that only open a list or create something are not
  // handed on for deletion.
  if (!m_vecItems->IsVideoDb() && !item->IsVideoDb())
  {
    if (path != "newsmartplaylist://video" && path != "special://videoplaylists/" &&
        path != "sources://video/" && !PathUtils::IsProtocol(path, "newtag"))
      result = CGUIWindowVideoBase::OnDeleteItem(item);
  }
  else if (TextUtils::StartsWithNoCase(path, "videodb://movies/sets/") && path.size() > 22 &&
           item->m_bIsFolder)
  {
    if (ConfirmDelete(item->GetLabel()))
    {
      CFileItemList movies;
      XFILE::CDirectory::GetDirectory(path, movies, "", 2);
      // Each movie goes back through this method as an item of its own, before the set that holds
      // them is removed.
      for (int i = 0; i < movies.Size(); ++i)
        OnDeleteItem(movies.Get(i));
      XFILE::VIDEODATABASEDIRECTORY::CDbNodeQuery query;
      // The set's id is read from its path. An id of 0 or less means the path names no set, and
      // nothing is deleted.
      if (XFILE::CVideoDatabaseDirectory::GetQueryParams(path, query) && query.setId > 0)
        m_database.DeleteSet(query.setId);
    }
  }
  else if (m_vecItems->GetContent() == "tags" && item->m_bIsFolder)
  {
    if (ConfirmDelete(item->GetLabel()))
    {
      XFILE::VIDEODATABASEDIRECTORY::CDbNodeQuery query;
      // The path supplies both the tag's id and the content type it belongs to, and DeleteTag
      // needs the two together.
      if (XFILE::CVideoDatabaseDirectory::GetQueryParams(path, query) && query.tagId > 0)
        m_database.DeleteTag(query.tagId, query.content);
    }
  }
  else if (IsVideoPlaylistsFolder(m_vecItems->GetPath()))
  {
    auto file = std::make_shared<CFileItem>(*item);
    file->m_bIsFolder = false;
    result = CFileUtils::DeleteItem(file, false);
  }
  else if (!CGUIDialogVideoInfo::DeleteVideoItem(item))
    return false;

  // Keeps the selection inside the list: with 10 items, selected entry 9 moves to 8, while entry 4
  // stays 4.
  const int selected = m_viewControl.GetSelectedItem();
  m_viewControl.SetSelectedItem(selected >= m_vecItems->Size() - 1 ? selected - 1 : selected);
  // Cached library listings would still show the deleted item, so they are dropped.
  CUtil::DeleteVideoDatabaseDirectoryCache();
  return result;
}

void CGUIWindowVideoNav::OnItemInfo(const CFileItem& item,
                                    const std::shared_ptr<PathScraper>& scraper)
{
  // A scraper passed in with content is used as it is. Otherwise one is looked up by folder, and
  // if none is found the base window receives null or whatever the lookup gave.
  std::shared_ptr<PathScraper> found = scraper;
  if (!found || found->content == ScraperContentNone)
  {
    // A connection of its own: the window's stays open while it is shown.
    CVideoDatabase database;
    if (database.Open())
    {
      if (item.IsVideoDb())
      {
        if (item.HasVideoInfoTag())
          found = database.GetScraperForPath(item.GetVideoInfoTag()->m_strPath);
      }
      else
      {
        std::string folder;
        std::string file;
        // Scrapers are looked up by folder, so the file name is split off first.
        PathUtils::Split(item.GetPath(), folder, file);
        found = database.GetScraperForPath(folder);
      }
      database.Close();
    }
  }
  CGUIWindowVideoBase::OnItemInfo(item, found);
}

void CGUIWindowVideoNav::PlayItem(int index)
{
  // The entries at the root are sources, not videos, so a play request there is ignored.
  if (m_vecItems->IsVirtualDirectoryRoot())
    return;
  CGUIWindowVideoBase::PlayItem(index);
}
