#include "music/windows/GUIWindowMusicNav.h"

#include "addons/scrapers/Scraper.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/engine/GUIControl.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "items/VideoDbUrlServices.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabaseDirectory.h"
#include "music/windows/MusicWindowsServices.h"
#include "paths/LegacyPathTranslation.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "profiles/Profile.h"
#include "profiles/ProfilesManager.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "windows/GUIViewState.h"

#include <algorithm>
#include <memory>

using XFILE::CMusicDatabaseDirectory;
using NodeType = XFILE::MUSICDATABASEDIRECTORY::NodeType;

namespace
{

constexpr int ControlSearch = 8;
constexpr int ControlItemCount = 12;
constexpr int ControlFolderLabel = 15;
constexpr int ControlPartyMode = 16;
constexpr int ControlUpdateLibrary = 20;

// Context menu ids are separate from the control ids above, so both may use 20: OnMessage compares
// controls with the sender id, while OnContextButton gets menu choices. Ids without a case in
// OnContextButton, such as ButtonInfo and ButtonScan, are left to the base class.
constexpr int ButtonSetDefault = 19;
constexpr int ButtonClearDefault = 20;
constexpr int ButtonRename = 2;
constexpr int ButtonDelete = 3;
constexpr int ButtonInfo = 48;
constexpr int ButtonSongInfo = 60;
constexpr int ButtonInfoAll = 49;
constexpr int ButtonSetContent = 58;
constexpr int ButtonGoToMusicVideos = 64;
constexpr int ButtonPlayMusicVideo = 66;
constexpr int ArtistScraperType = 10;
constexpr int ButtonScan = 51;
constexpr int ButtonStopScan = 52;

constexpr int SearchDelayMs = 2000;
constexpr int InputTypeSearch = 8;

const char* const SearchSource = "musicsearch://";
const char* const PlaylistsFolder = "special://musicplaylists/";

// One row serves both directions: GetStartFolder goes from word to path, GetQuickpathName from
// path to name. Both lower-case their input before comparing, so word and path must be written in
// lower case here.
struct QuickPath
{
  // Null when the row gives no start folder; GetStartFolder then skips it.
  const char* word;
  const char* path;
  // Null when the path has no stored name; GetQuickpathName then skips the row and returns the
  // path itself.
  const char* name;
};

// The start-folder words and the names the default view is stored under.
constexpr QuickPath QuickPaths[] = {
    {"genres", "musicdb://genres/", "Genres"},
    {"artists", "musicdb://artists/", "Artists"},
    {"albums", "musicdb://albums/", "Albums"},
    {"singles", "musicdb://singles/", "Singles"},
    {"songs", "musicdb://songs/", "Songs"},
    {"top100", "musicdb://top100/", "Top100"},
    {"top100songs", "musicdb://top100/songs/", "Top100Songs"},
    {"top100albums", "musicdb://top100/albums/", "Top100Albums"},
    {"recentlyaddedalbums", "musicdb://recentlyaddedalbums/", "RecentlyAddedAlbums"},
    {"recentlyplayedalbums", "musicdb://recentlyplayedalbums/", "RecentlyPlayedAlbums"},
    {"compilations", "musicdb://compilations/", "Compilations"},
    {"years", "musicdb://years/", "Years"},
    {"files", "sources://music/", nullptr},
    {nullptr, "special://musicplaylists/", "Playlists"},
};

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

bool IsAlbumList(NodeType type)
{
  switch (type)
  {
    case NodeType::Album:
    case NodeType::AlbumRecentlyAdded:
    case NodeType::AlbumRecentlyPlayed:
    case NodeType::AlbumTop100:
    case NodeType::AlbumCompilations:
    case NodeType::YearAlbum:
      return true;
    default:
      return false;
  }
}

// Names the content by what the folder lists, not by what the folder is, hence the child node
// type. The first match wins, and an empty string means that no kind applied.
std::string MusicContent(const std::string& path)
{
  const NodeType child = CMusicDatabaseDirectory::ChildNodeType(path);
  if (child == NodeType::Genre)
    return "genres";
  if (child == NodeType::Artist)
    return "artists";
  if (IsAlbumList(child))
    return "albums";
  if (CMusicDatabaseDirectory::ListsSongs(path))
    return "songs";
  if (child == NodeType::Year)
    return "years";
  return "";
}

// Video counterpart of MusicContent, for video library folders shown in this window. Types 17 and
// 18 both count as music videos, and a type without a case gives an empty string.
std::string VideoContent(const std::string& path)
{
  VideoDbPathInfo info;
  GetServices<VideoDbUrlServices>()->parsePath(path, info);
  switch (info.childType)
  {
    case 3:
      return "genres";
    case 4:
      return "artists";
    case 8:
      return "years";
    case 9:
      return "directors";
    case 15:
      return "studios";
    case 17:
    case 18:
      return "musicvideos";
    case 19:
      return "albums";
    case 21:
      return "countries";
    case 22:
      return "tags";
    default:
      return "";
  }
}

// Holds album information, or is an artist.
bool IsInfoNode(const std::string& path)
{
  // Decides both whether the scan action opens information in OnAction and whether the menu offers
  // ButtonInfo, so a change here affects the two together.
  return CMusicDatabaseDirectory::ShowsAlbumInfo(path) ||
         CMusicDatabaseDirectory::GetDirectoryType(path) == NodeType::Artist;
}

} // namespace

CGUIWindowMusicNav::CGUIWindowMusicNav() : CGUIWindowMusicBase(WindowMusicLibrary, "ZeZovodNav.xml")
{
  // Must be the same marker that OnMessage tests on window init and puts back on a folder reset.
  m_vecItems->SetPath("?");
}

CGUIWindowMusicNav::~CGUIWindowMusicNav() = default;

// Cases that break still reach the base class at the end; cases that return keep the message from
// it.
bool CGUIWindowMusicNav::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      // The saved view applies only when the caller named no folder and none has been listed since
      // construction or the last reset. It is written into the message, so the base class handles
      // it like a folder the caller asked for.
      if (m_vecItems->GetPath() == "?" && message.GetStringParam(0).empty())
        message.SetStringParam(
            CSettings::Get().GetString(CSettings::SETTING_ZEZOVOD_DEFAULTLIBVIEW));
      break;
    case GuiMsgClicked:
    {
      const int control = message.GetSenderId();
      if (control == ControlPartyMode)
      {
        CPartyModeManager& party = CPartyModeManager::GetInstance();
        // Switching party mode off refreshes the buttons and then lets the click go on to the base
        // class, unlike switching it on, which ends here.
        if (party.IsEnabled())
        {
          party.Disable();
          UpdateButtons();
          break;
        }
        if (!party.Enable(PartyModeContext::Music))
        {
          // Party mode did not start, so the button is set back to deselected to match the real
          // state.
          CGUIMessage deselect(GuiMsgSetDeselected, GetID(), ControlPartyMode);
          CGUIWindowManager::GetInstance().SendMessage(deselect);
          return false;
        }
        if (m_guiState)
          CGUIViewState::SetPlaylistDirectory("playlistmusic:/");
        return true;
      }
      if (control == ControlSearch)
      {
        if (m_searchWithEdit)
        {
          // Typing only starts the timer; the search itself runs later from FrameMove.
          m_searchTimer.Start();
          // The message is a query: the edit control puts its text in the label, which is read
          // after the call. CGUIWindow::OnMessage is named directly so that the query skips this
          // class's own handling.
          CGUIMessage text(GuiMsgItemSelected, GetID(), ControlSearch);
          CGUIWindow::OnMessage(text);
          SetProperty("search", text.GetLabel());
          return true;
        }
        // The result is not used here. Searching relies on the GuiMsgSearchUpdate case below,
        // which stores the text and starts the timer.
        AskSearchText();
        return true;
      }
      if (control == ControlUpdateLibrary)
      {
        // One button both starts and stops the scan, depending on whether one is running.
        const auto music = GetServices<MusicWindowsServices>();
        if (music->isMusicScanning())
          music->stopMusicScan();
        else
          music->startMusicScan("", true, 0);
        return true;
      }
      break;
    }
    case GuiMsgNotifyAll:
      // Search text is broadcast, so only the active window takes it. A folder reset is taken
      // whether the window is active or not.
      if (message.GetParam1() == GuiMsgSearchUpdate && IsActive())
      {
        m_searchTimer.Start();
        SetProperty("search", message.GetStringParam(0));
      }
      else if (message.GetParam1() == GuiMsgResetFolders)
        m_vecItems->SetPath("?");
      break;
    case GuiMsgPlaybackStarted:
    case GuiMsgPlaybackEnded:
    case GuiMsgPlaybackStopped:
    case GuiMsgPlaylistplayerStopped:
    {
      // Party mode can change without a click on this button, so its state is sent again whenever
      // playback starts or stops.
      CGUIMessage toggle(CPartyModeManager::GetInstance().IsEnabled() ? GuiMsgSetSelected
                                                                      : GuiMsgSetDeselected,
                         GetID(), ControlPartyMode);
      CGUIWindowManager::GetInstance().SendMessage(toggle);
      break;
    }
    default:
      break;
  }
  return CGUIWindowMusicBase::OnMessage(message);
}

bool CGUIWindowMusicNav::OnAction(const CAction& action)
{
  // On an artist or album folder of the music library the scan action does the same as choosing
  // ButtonInfo in the menu. Any other item, or no selection, leaves the action to the base class.
  if (action.GetID() == ActionScanItem)
  {
    const int index = m_viewControl.GetSelectedItem();
    if (index >= 0 && index < m_vecItems->Size())
    {
      const CFileItemPtr item = m_vecItems->Get(index);
      if (item->m_bIsFolder && item->IsMusicDb() && IsInfoNode(item->GetPath()))
      {
        OnContextButton(index, ButtonInfo);
        return true;
      }
    }
  }
  return CGUIWindowMusicBase::OnAction(action);
}

void CGUIWindowMusicNav::FrameMove()
{
  // Waits until more than 2000 ms are on the timer: at 2000 nothing happens yet, at 2001 the
  // search runs. The timer is stopped first, otherwise each later frame would search again.
  if (m_searchTimer.IsRunning() && m_searchTimer.GetElapsedMilliseconds() > SearchDelayMs)
  {
    m_searchTimer.Stop();
    OnSearchUpdate();
  }
  CGUIWindowMusicBase::FrameMove();
}

void CGUIWindowMusicNav::OnWindowLoaded()
{
  const CGUIControl* search = GetControl(ControlSearch);
  // Settled before the base class loads the window, because SetupShares, OnClick and the search
  // click all depend on it. A skin without the control, or with one of another type, uses the
  // keyboard dialog instead.
  m_searchWithEdit = search != nullptr && search->GetControlType() == GuiControlEdit;
  CGUIWindowMusicBase::OnWindowLoaded();
  if (m_searchWithEdit)
  {
    CGUIMessage type(GuiMsgSetType, GetID(), ControlSearch, InputTypeSearch, 16017);
    CGUIWindow::OnMessage(type);
    CGUIMessage text(GuiMsgLabel2Set, GetID(), ControlSearch);
    // Puts the kept search text back into the field, so that the field and the property agree
    // after the window is loaded again.
    text.SetLabel(GetProperty("search").asString());
    CGUIWindow::OnMessage(text);
  }
}

bool CGUIWindowMusicNav::AskSearchText()
{
  std::string text = GetProperty("search").asString();
  // The keyboard announces each change as the search text while it shows.
  const bool given = CKeyboardDialogs::ShowAndGetFilterText(text, true);
  // Stored even when the dialog was not confirmed; the return value only tells the caller whether
  // to search.
  SetProperty("search", text);
  return given;
}

void CGUIWindowMusicNav::OnSearchUpdate()
{
  // Encoded, the text is a host and nothing else: "/", "?" or "#" cannot
  // name another path or options.
  const std::string search = CURL::Encode(GetProperty("search").asString());
  if (!search.empty())
  {
    m_history.ClearSearchHistory();
    Update(SearchSource + search + "/", true);
  }
  else if (m_vecItems->IsVirtualDirectoryRoot())
    Update("", true);
}

bool CGUIWindowMusicNav::OnClick(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  const CFileItemPtr item = m_vecItems->Get(index);
  // The search entry is not opened as a folder. With an edit field the kept text is searched at
  // once, without the delay; otherwise the text is asked for first, and a cancelled dialog
  // searches nothing. Either way the click counts as handled.
  if (TextUtils::StartsWith(item->GetPath(), SearchSource))
  {
    if (m_searchWithEdit)
      OnSearchUpdate();
    else if (AskSearchText())
      OnSearchUpdate();
    return true;
  }
  // Fills in the song's properties from the database before the base class acts on the click.
  if (item->IsMusicDb() && !item->m_bIsFolder)
    m_musicdatabase.SetPropertiesForFileItem(*item);
  return CGUIWindowMusicBase::OnClick(index);
}

bool CGUIWindowMusicNav::Update(const std::string& path, bool updateFilterPath)
{
  // The loader works on m_vecItems, which the base call is about to refill, so it has to stop
  // first. It starts again only after a successful update, on the new items.
  if (m_thumbLoader.IsLoading())
    m_thumbLoader.StopThread();
  if (!CGUIWindowMusicBase::Update(path, updateFilterPath))
    return false;
  m_thumbLoader.Load(*m_vecItems);
  return true;
}

void CGUIWindowMusicNav::SetupShares()
{
  CGUIWindowMusicBase::SetupShares();
  // The root offers the search while a text is kept, or always when the
  // skin has no field to type it in.
  MediaSourceList sources;
  // Works on the list the base class has just prepared, so the base call must come first. The
  // search entry is added only when absent and removed only when present, so repeated calls do not
  // pile up copies.
  m_rootDir.GetSources(sources);
  const bool needed = !GetProperty("search").asString().empty() || !m_searchWithEdit;
  const auto found = std::find_if(sources.begin(), sources.end(),
                                  [](const CMediaSource& s) { return s.path == SearchSource; });
  if (found != sources.end() && !needed)
    sources.erase(found);
  else if (found == sources.end() && needed)
  {
    CMediaSource search;
    search.name = Localized(137);
    search.path = SearchSource;
    search.driveType = CMediaSource::DriveTypeLocal;
    sources.push_back(search);
  }
  m_rootDir.SetSources(sources);
}

bool CGUIWindowMusicNav::GetDirectory(const std::string& path, CFileItemList& items)
{
  const bool listed = CGUIWindowMusicBase::GetDirectory(path, items);
  // Entries read from a playlist get their music information here, before the content type is set.
  if (listed && PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(items))
    OnRetrieveMusicInfo(items);

  // The listing may carry another path than the one asked for, so the library content types are
  // worked out from the listed path.
  const std::string& listedPath = items.GetPath();
  // The order matters, as the first match decides: library folders come before playlists, and
  // "files" is the last resort. Sources, the root and library folders that reach the end keep the
  // content they had. This also runs when the listing failed.
  if (TextUtils::StartsWithNoCase(path, "videodb://") || items.IsVideoDb())
    items.SetContent(VideoContent(listedPath));
  else if (PathUtils::IsMusicDb(path) || items.IsMusicDb())
    items.SetContent(MusicContent(listedPath));
  else if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(items))
    items.SetContent("songs");
  else if (PathUtils::PathEquals(path, PlaylistsFolder) ||
           PathUtils::PathEquals(path, "library://music/playlists.xml/"))
    items.SetContent("playlists");
  else if (path == "plugin://music/")
    items.SetContent("plugins");
  else if (items.IsAddonsPath())
    items.SetContent("addons");
  else if (!items.IsSourcesPath() && !items.IsVirtualDirectoryRoot() && !items.IsLibraryFolder())
    items.SetContent("files");
  return listed;
}

void CGUIWindowMusicNav::UpdateButtons()
{
  CGUIWindowMusicBase::UpdateButtons();

  int count = m_vecItems->Size();
  // The parent entry is not counted: 11 entries with one of them the parent give 10. Only the
  // first two places are searched for it.
  for (int i = 0; i < std::min(2, m_vecItems->Size()); ++i)
  {
    if (m_vecItems->Get(i)->IsParentFolder())
    {
      --count;
      break;
    }
  }
  // Sends to this window's controls through CGUIWindow::OnMessage, past this class's own handler.
  // The label is a pointer so that messages without text can leave it out.
  const auto send = [this](int message, int control, const std::string* label = nullptr) {
    CGUIMessage msg(message, GetID(), control);
    if (label != nullptr)
      msg.SetLabel(*label);
    CGUIWindow::OnMessage(msg);
  };
  const std::string countText = CLocalizedFormat::ItemCount(count);
  send(GuiMsgLabelSet, ControlItemCount, &countText);

  const std::string& path = m_vecItems->GetPath();
  // Stays empty when no branch applies, and is sent all the same, which clears the label of the
  // previous folder.
  std::string folder;
  if (PathUtils::PathEquals(path, PlaylistsFolder))
    folder = Localized(136);
  else if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*m_vecItems))
    folder = PathUtils::GetFileName(path);
  else if (m_vecItems->GetProperty("library.smartplaylist").asBoolean())
    // A smart playlist's window is named by the playlist.
    folder = m_vecItems->GetLabel();
  else if (PathUtils::IsMusicDb(path))
    CMusicDatabaseDirectory::BuildLabel(path, folder);
  else if (TextUtils::StartsWith(path, SearchSource))
    folder = Localized(283) + ": " + GetProperty("search").asString();
  send(GuiMsgLabelSet, ControlFolderLabel, &folder);

  send(CPartyModeManager::GetInstance().IsEnabled() ? GuiMsgSetSelected : GuiMsgSetDeselected,
       ControlPartyMode);
  const CURL url(path);
  // Add-on pages are not part of the library, so the update button is disabled while one is
  // listed.
  const bool addon = url.IsProtocol("addons") || url.IsProtocol("plugin") ||
                     url.IsProtocol("script");
  send(addon ? GuiMsgDisabled : GuiMsgEnabled, ControlUpdateLibrary);
}

void CGUIWindowMusicNav::GetContextButtons(int index, CContextMenuButtons& buttons)
{
  // Null when the index is outside the list. The item's own buttons are then skipped, but the
  // general ones at the end are still added.
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  const std::string& current = m_vecItems->GetPath();
  const bool inPlaylists = PathUtils::PathEquals(current, PlaylistsFolder) ||
                           PathUtils::PathEquals(
                               current,
                               CSettings::Get().GetString(CSettings::SETTING_SYSTEM_PLAYLISTSPATH));

  if (item && !TextUtils::StartsWithNoCase(item->GetPath(), "addons://more/"))
  {
    const std::string& path = item->GetPath();
    if (PathUtils::PathEquals(current, "sources://music/"))
    {
      // In the sources folder the entries are sources, so they get the source menu. A running scan
      // replaces the scan choice with a stop choice, whichever item is selected. The
      // CGUIMediaWindow version is then called directly, leaving out the music base class's
      // additions.
      CGUIDialogContextMenu::GetContextButtons("music", item, buttons);
      const auto music = GetServices<MusicWindowsServices>();
      if (music->isMusicScanning())
        buttons.Add(ButtonStopScan, 13353);
      else if (!inPlaylists && !m_vecItems->IsInternetStream() && path != "add" &&
               !item->IsParentFolder() && !item->IsPlugin() &&
               !TextUtils::StartsWithNoCase(path, "addons://") && CanWriteLibraries())
        buttons.Add(ButtonScan, 13352);
      CGUIMediaWindow::GetContextButtons(index, buttons);
    }
    else
    {
      CGUIWindowMusicBase::GetContextButtons(index, buttons);
      // Playlists may count as audio too, so they are excluded explicitly; song information is for
      // single tracks.
      const bool song = item->IsAudio() && !item->m_bIsFolder &&
                        !PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item) &&
                        !item->IsSmartPlayList();
      if (song)
        buttons.Add(ButtonSongInfo, 658);
      else if (item->IsMusicDb() && !inPlaylists && IsInfoNode(path) &&
               !CMusicDatabaseDirectory::IsAllEntry(path) && !item->IsParentFolder() &&
               !item->IsPlugin() && !item->IsScript() &&
               !TextUtils::StartsWithNoCase(path, SearchSource))
        buttons.Add(ButtonInfo, CMusicDatabaseDirectory::GetDirectoryType(path) == NodeType::Artist
                                    ? 21891
                                    : 13351);
      const NodeType type = CMusicDatabaseDirectory::GetDirectoryType(path);
      // "All" entries stand for no single album or artist, so they are left out along with parent
      // and plug-in entries.
      const bool infoAllCandidate = item->m_bIsFolder && !item->IsVideoDb() &&
                                    !item->IsParentFolder() && !item->IsPlugin() &&
                                    !CMusicDatabaseDirectory::IsAllEntry(path);
      if (infoAllCandidate && type != NodeType::Overview && type != NodeType::Top100 &&
          type != NodeType::Genre && type != NodeType::Artist && type != NodeType::Year &&
          !TextUtils::StartsWithNoCase(path, SearchSource))
        buttons.Add(ButtonInfoAll, 20059);
      // The general test above excludes artists, so the button is not added twice. For artists it
      // depends on a scraper for this path that supports artists.
      if (infoAllCandidate && type == NodeType::Artist)
      {
        ADDON::ScraperPtr scraper;
        if (m_musicdatabase.GetScraperForPath(path, scraper, ArtistScraperType) && scraper &&
            scraper->Supports(ADDON::CONTENT_ARTISTS))
          buttons.Add(ButtonInfoAll, 21884);
      }
      if (!item->IsParentFolder() && !inPlaylists &&
          (type == NodeType::Root || type == NodeType::Overview || type == NodeType::Top100))
      {
        const std::string defaultView = CSettings::Get().GetString(
            CSettings::SETTING_ZEZOVOD_DEFAULTLIBVIEW);
        if (path != defaultView)
          buttons.Add(ButtonSetDefault, 13335);
        // Clearing is offered only while a default view is stored.
        if (!defaultView.empty())
          buttons.Add(ButtonClearDefault, 13403);
      }
      const NodeType child = CMusicDatabaseDirectory::ChildNodeType(path);
      if (child == NodeType::Album || child == NodeType::Artist || type == NodeType::Genre ||
          type == NodeType::Album || type == NodeType::AlbumRecentlyAdded ||
          type == NodeType::AlbumCompilations)
        buttons.Add(ButtonSetContent, 20195);
      if (const MUSIC_INFO::CMusicInfoTag* tag = item->HasMusicInfoTag() ? item->GetMusicInfoTag()
                                                                         : nullptr)
      {
        const std::string artist = tag->GetArtistString();
        CVideoDatabase videos;
        // The video database is opened only when there is an artist to look for. A result of 0 or
        // more is a match; the button that plays one video also needs an album and a title to
        // match on.
        if (!artist.empty() && videos.Open())
        {
          if (videos.GetMatchingMusicVideo(artist) >= 0)
            buttons.Add(ButtonGoToMusicVideos, 20400);
          if (!tag->GetAlbum().empty() && !tag->GetTitle().empty() &&
              videos.GetMatchingMusicVideo(artist, tag->GetAlbum(), tag->GetTitle()) >= 0)
            buttons.Add(ButtonPlayMusicVideo, 20401);
        }
      }
      // PartyMode.xsp is kept out of this delete choice, which otherwise covers playlists in the
      // playlist folders.
      if (inPlaylists && PathUtils::GetFileName(path) != "PartyMode.xsp" &&
          (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item) || item->IsSmartPlayList()))
        buttons.Add(ButtonDelete, 117);
      if (CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_ALLOWFILEDELETION))
      {
        buttons.Add(ButtonDelete, 117);
        buttons.Add(ButtonRename, 118);
      }
    }
  }
  GetNonContextButtons(buttons);
  CContextMenuManager::Get().AddVisibleItems(item, buttons, CContextMenuManager::MainGroup);
}

bool CGUIWindowMusicNav::OnContextButton(int index, int button)
{
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  // In the sources folder these numbers are the sources' own default.
  const bool sources = PathUtils::PathEquals(m_vecItems->GetPath(), "sources://music/");
  // 0 matches no case, so in the sources folder control goes to the base call at the end, which
  // still receives the real button number.
  switch (sources ? 0 : button)
  {
    case ButtonSetDefault:
      if (item)
      {
        CSettings::Get().SetString(CSettings::SETTING_ZEZOVOD_DEFAULTLIBVIEW,
                                   GetQuickpathName(item->GetPath()));
        CSettings::Get().Save();
      }
      return true;
    case ButtonClearDefault:
      CSettings::Get().SetString(CSettings::SETTING_ZEZOVOD_DEFAULTLIBVIEW, "");
      CSettings::Get().Save();
      return true;
    case ButtonInfoAll:
      // With itemPath false the lookup covers the listed folder, not the selected item.
      OnInfoAll(index, false, false);
      return true;
    case ButtonSetContent:
      if (item)
        SetContent(index);
      return true;
    case ButtonGoToMusicVideos:
    case ButtonPlayMusicVideo:
      return item && OnMusicVideoLink(*item, button == ButtonPlayMusicVideo);
    case ButtonDelete:
      if (!item)
        return true;
      if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item) || item->IsSmartPlayList())
      {
        // Playlists can be listed as folders; clearing the flag first makes the delete step see a
        // file. The item is shared with the list, so the change shows there until the refresh
        // below.
        item->m_bIsFolder = false;
        CGUIMediaWindow::OnDeleteItem(index);
      }
      else
        CGUIMediaWindow::OnDeleteItem(index);
      Refresh(false);
      return true;
    default:
      break;
  }
  return CGUIWindowMusicBase::OnContextButton(index, button);
}

void CGUIWindowMusicNav::OnInfoAll(int index, bool itemPath, bool refresh)
{
  const auto music = GetServices<MusicWindowsServices>();
  // A lookup asked for during a scan is dropped without a message, not queued.
  if (music->isMusicScanning())
    return;
  std::string path = m_vecItems->GetPath();
  // An index outside the list falls back to the listed folder.
  if (itemPath && index >= 0 && index < m_vecItems->Size())
    path = m_vecItems->Get(index)->GetPath();
  // Artists are looked up only when the path neither shows album information nor leads to albums.
  const bool artists = !CMusicDatabaseDirectory::ShowsAlbumInfo(path) &&
                       CMusicDatabaseDirectory::ChildNodeType(path) != NodeType::Album;
  music->startInfoFetch(path, refresh, artists);
}

void CGUIWindowMusicNav::SetContent(int index)
{
  // The index is not checked here; OnContextButton calls this only after finding the item.
  const CFileItemPtr item = m_vecItems->Get(index);
  XFILE::MUSICDATABASEDIRECTORY::CMusicNodeQuery query;
  XFILE::MUSICDATABASEDIRECTORY::CDirectoryNode::GetPathQuery(item->GetPath(), query);
  ADDON::CONTENT_TYPE content = ADDON::CONTENT_ALBUMS;
  std::string path = item->GetPath();
  if (query.albumId != -1)
    path = TextUtils::Format("musicdb://albums/%li/", static_cast<long>(query.albumId));
  else if (query.artistId != -1)
  {
    path = TextUtils::Format("musicdb://artists/%li/", static_cast<long>(query.artistId));
    content = ADDON::CONTENT_ARTISTS;
  }
  // Runs after the choice above and overrides it: anything chosen in the genre list, and the
  // folder of all artists, uses an artist scraper.
  if (PathUtils::PathEquals(m_vecItems->GetPath(), "musicdb://genres/") ||
      PathUtils::PathEquals(item->GetPath(), "musicdb://artists/"))
    content = ADDON::CONTENT_ARTISTS;

  ADDON::ScraperPtr scraper;
  m_musicdatabase.GetScraperForPath(path, scraper, ADDON::ScraperTypeFromContent(content));
  const auto music = GetServices<MusicWindowsServices>();
  // Without a scraper there is nothing to store or to look up.
  if (!music->showContentSettings(scraper, content) || !scraper)
    return;
  if (!m_musicdatabase.SetScraperForPath(path, scraper))
  {
    CLog::Log(LOGERROR, "CGUIWindowMusicNav::SetContent: the scraper of %s was not stored",
              CURL::GetRedacted(path).c_str());
    return;
  }
  // Asked only once the scraper is stored, so the lookup can use it. Unlike ButtonInfoAll, this
  // covers the chosen item's path and refreshes what is already known.
  if (CGUIDialogYesNo::ShowAndGetInput(CVariant{20442}, CVariant{20443}))
    OnInfoAll(index, true, true);
}

// With play false it opens the artist's folder in the video library; with play true it plays the
// one video matching artist, album and title. False means nothing was opened or played.
bool CGUIWindowMusicNav::OnMusicVideoLink(const CFileItem& item, bool play)
{
  if (!item.HasMusicInfoTag())
    return false;
  const MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
  CVideoDatabase videos;
  if (!videos.Open())
    return false;
  if (!play)
  {
    const int artist = videos.GetMatchingMusicVideo(tag.GetArtistString());
    if (artist < 0)
      return false;
    CGUIWindowManager::GetInstance().ActivateWindow(
        WindowVideoLibrary,
        std::vector<std::string>{TextUtils::Format("videodb://musicvideos/artists/%i/", artist)});
    return true;
  }
  const int id = videos.GetMatchingMusicVideo(tag.GetArtistString(), tag.GetAlbum(),
                                              tag.GetTitle());
  CVideoInfoTag details;
  // The id is tested first, so details are read only for a video that was found.
  if (id < 0 || !videos.GetMusicVideoInfo("", details, id))
    return false;
  // Allocated on the heap because the posted message may be handled after this function has
  // returned. The pointer goes with the message and is not deleted here.
  auto* video = new CFileItem();
  video->SetFromVideoInfoTag(details);
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgMediaPlay, 0, 0, video);
  return true;
}

std::string CGUIWindowMusicNav::GetQuickpathName(const std::string& path)
{
  // Old-style paths are translated first, so they can match the table too.
  std::string lower = CLegacyPathTranslation::TranslateMusicDbPath(path);
  TextUtils::ToLower(lower);
  for (const QuickPath& quick : QuickPaths)
  {
    if (quick.name != nullptr && lower == quick.path)
      return quick.name;
  }
  CLog::Log(LOGERROR, "  CGUIWindowMusicNav::GetQuickpathName: Unknown parameter (%s)",
            path.c_str());
  return path;
}

std::string CGUIWindowMusicNav::GetStartFolder(const std::string& dir)
{
  std::string lower = dir;
  TextUtils::ToLower(lower);
  for (const QuickPath& quick : QuickPaths)
  {
    if (quick.word != nullptr && lower == quick.word)
      return quick.path;
  }
  return CGUIWindowMusicBase::GetStartFolder(dir);
}

void CGUIWindowMusicNav::PlayItem(int index)
{
  // At the root only a DVD path or an item of drive type 2 is played; other entries are ignored.
  // In other folders the index goes to the base class unchecked.
  if (m_vecItems->IsVirtualDirectoryRoot())
  {
    if (index < 0 || index >= m_vecItems->Size())
      return;
    const CFileItemPtr item = m_vecItems->Get(index);
    if (!PathUtils::IsDVD(item->GetPath()) && item->m_iDriveType != 2)
      return;
  }
  CGUIWindowMusicBase::PlayItem(index);
}
