// The music windows' information request: which dialog an item gets, the
// refresh it may ask for, and the spread of a new album thumbnail.
#include "addons/windows/GUIDialogAddonInfo.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "filesystem/File.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MusicDbUrl.h"
#include "music/MusicInfoTag.h"
#include "music/scanner/MusicInfoScanner.h"
#include "music/windows/GUIDialogMusicInfo.h"
#include "music/windows/GUIDialogSongInfo.h"
#include "music/windows/GUIWindowMusicBase.h"
#include "music/windows/MusicWindowsServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/PlaylistPlayerServices.h"
#include "profiles/ProfilesManager.h"
#include "windows/GUIViewState.h"

namespace
{

constexpr int ButtonInfo = 48;
// These two numbers go to GetScraperForPath as its type argument through ScraperFor, so they have
// to agree with the numbering used there.
constexpr int AlbumScraperType = 9;
constexpr int ArtistScraperType = 10;

// An id option of a musicdb:// path; -1 when it has none.
int QueryId(const std::string& path, const char* option)
{
  // A path that does not parse as a library URL, a missing option and a value that is not a number
  // all end as -1, so callers test for that one value. An albumid option of 12 comes back as 12.
  CMusicDbUrl url;
  CVariant value;
  if (!url.FromString(path) || !url.GetOption(option, value))
    return -1;
  return static_cast<int>(value.asInteger(-1));
}

// Either right is enough: a profile that may write the databases, or an unlocked master user.
// BeginRefresh and UpdateThumb both ask here before they change anything.
bool MayWriteLibrary()
{
  return CProfilesManager::GetInstance().GetCurrentProfile().canWriteDatabases() ||
         g_passwordManager.bMasterUser;
}

// No scraper for the path leaves the information dialog to what the
// library and an NFO file beside the music hold, without a refresh.
ADDON::ScraperPtr ScraperFor(CMusicDatabase& database, const std::string& path, int type)
{
  // The null result carries meaning for the callers: it switches the dialog's refresh off and
  // makes them try a single update without a scraper for entries not scraped yet.
  ADDON::ScraperPtr scraper;
  if (!database.GetScraperForPath(path, scraper, type))
    return nullptr;
  return scraper;
}

// m_dlgProgress starts out null, so the check lets callers close it on their exit paths without
// testing it themselves.
void CloseProgress(CGUIDialogProgress* progress)
{
  if (progress != nullptr)
    progress->Close();
}

// A refresh goes through the scanner: only where the library may be written
// and no scan runs; the progress names what is looked up.
bool BeginRefresh(CGUIDialogProgress* progress, int heading, const std::string& first,
                  const std::string& second)
{
  // A missing write right is refused silently, while a running scan is explained in a message box.
  // Both return false, on which the callers leave their refresh loop.
  if (!MayWriteLibrary())
    return false;
  if (GetServices<MusicWindowsServices>()->isMusicScanning())
  {
    CGUIDialogOK::ShowAndGetInput(CVariant{189}, CVariant{14057});
    return false;
  }
  // The progress dialog is optional; without it the refresh still goes ahead. The third line is
  // blanked so that no text from an earlier use stays on screen.
  if (progress != nullptr)
  {
    progress->SetHeading(CVariant{heading});
    progress->SetLine(0, CVariant{first});
    progress->SetLine(1, CVariant{second});
    progress->SetLine(2, CVariant{""});
    progress->Open();
  }
  return true;
}

} // namespace

void CGUIWindowMusicBase::OnInfo(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return;
  // The shared pointer is copied, not referenced, so the item stays alive even if the listing is
  // refilled while a dialog opened below is showing.
  const CFileItemPtr item = m_vecItems->Get(index);
  if (TextUtils::StartsWith(item->GetPath(), "videodb://"))
  {
    OnContextButton(index, ButtonInfo);
    return;
  }
  // Add-on entries get the add-on dialog just when they are listed outside a plugin. Inside a
  // plugin's own listing they go on to the music information like other items.
  if (!m_vecItems->IsPlugin() && (item->IsPlugin() || item->IsScript()))
  {
    CGUIDialogAddonInfo::ShowForItem(item);
    return;
  }
  GetServices<MusicWindowsServices>()->showInfo(*item);
}

void CGUIWindowMusicBase::OnItemInfo(const CFileItem& item)
{
  const std::string& path = item.GetPath();
  // These entries have no song, album or artist to show: library nodes without a tag, the parent
  // entry, and special or search paths.
  if ((item.IsMusicDb() && !item.HasMusicInfoTag()) || item.IsParentFolder() ||
      PathUtils::IsProtocol(path, "special") || TextUtils::StartsWithNoCase(path, "musicsearch://"))
    return;
  if (!item.m_bIsFolder)
  {
    ShowSongInfo(item);
    return;
  }
  // The artist and album branches and the path lookup below all query this database, so it is
  // opened before them. Songs have already left through ShowSongInfo.
  m_musicdatabase.Open();
  if (item.IsMusicDb())
  {
    // The album id decides. A path carrying both an artist id and an album id counts as an album;
    // one without an album id is taken for an artist.
    if (QueryId(path, "albumid") == -1)
      ShowArtistInfo(item);
    else
      ShowAlbumInfo(item);
    CloseProgress(m_dlgProgress);
    return;
  }
  const int idAlbum = m_musicdatabase.GetAlbumIdByPath(path);
  if (idAlbum > 0)
  {
    CAlbum album;
    if (!m_musicdatabase.GetAlbum(idAlbum, album))
      return;
    CFileItem albumItem(TextUtils::Format("musicdb://albums/%i/", idAlbum), true);
    CMusicDatabase::SetItemFromAlbum(albumItem, albumItem.GetPath(), album);
    if (ShowAlbumInfo(albumItem))
      return;
  }
  CLog::Log(LOGINFO,
            "%s called on a folder containing no songs in the library - nothing can be done",
            "CGUIWindowMusicBase::OnItemInfo");
}

void CGUIWindowMusicBase::ShowArtistInfo(const CFileItem& item)
{
  const int idArtist = QueryId(item.GetPath(), "artistid");
  const ADDON::ScraperPtr scraper = ScraperFor(m_musicdatabase, item.GetPath(), ArtistScraperType);
  CArtist artist;
  if (!m_musicdatabase.GetArtist(idArtist, artist, true))
    return;
  std::string folder;
  m_musicdatabase.GetArtistPath(idArtist, folder);
  // With no scraper and nothing scraped so far, one update runs with a null scraper before the
  // dialog opens. Its result is ignored, as the dialog is shown either way.
  if (scraper == nullptr && !m_musicdatabase.IsArtistScraped(idArtist))
  {
    artist.strPath = folder;
    MUSIC_INFO::CMusicInfoScanner scanner;
    scanner.UpdateDatabaseArtistInfo(artist, nullptr, false);
  }

  // The first pass shows what the library holds. When the dialog closes with a refresh request,
  // the flag is set and the next pass downloads first, then shows the dialog again with the new
  // data. This repeats until the dialog closes without a request or a refresh is refused or fails.
  bool refresh = false;
  for (;;)
  {
    if (refresh)
    {
      const MUSIC_INFO::CMusicInfoTag* tag = item.GetMusicInfoTag();
      if (!BeginRefresh(m_dlgProgress, 21889,
                        tag != nullptr ? TextUtils::Join(tag->GetArtist(), " / ") : std::string(),
                        ""))
        break;
      MUSIC_INFO::CMusicInfoScanner scanner;
      if (scanner.UpdateDatabaseArtistInfo(artist, scraper, true, m_dlgProgress) !=
          MUSIC_INFO::CMusicInfoScanner::InfoAdded)
      {
        CGUIDialogOK::ShowAndGetInput(CVariant{21889}, CVariant{20199});
        break;
      }
    }
    CloseProgress(m_dlgProgress);
    auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogMusicInfo>(
        WindowDialogMusicInfo);
    if (dialog == nullptr)
      return;
    dialog->SetArtist(artist, folder);
    dialog->SetRefreshable(scraper != nullptr);
    dialog->Open();
    if (dialog->NeedsRefresh())
    {
      m_musicdatabase.ResetArtistLastScraped(artist.idArtist);
      refresh = true;
      continue;
    }
    // The listing is read again so that it picks up the artist's new picture.
    if (dialog->HasUpdatedThumb())
      Update(m_vecItems->GetPath(), true);
    return;
  }
  CloseProgress(m_dlgProgress);
}

bool CGUIWindowMusicBase::ShowAlbumInfo(const CFileItem& item)
{
  const int idAlbum = QueryId(item.GetPath(), "albumid");
  const ADDON::ScraperPtr scraper = ScraperFor(m_musicdatabase, item.GetPath(), AlbumScraperType);
  CAlbum album;
  if (!m_musicdatabase.GetAlbum(idAlbum, album, true))
    return false;
  std::string folder;
  m_musicdatabase.GetAlbumPath(idAlbum, folder);
  if (scraper == nullptr && !m_musicdatabase.IsAlbumScraped(idAlbum))
  {
    album.strPath = folder;
    MUSIC_INFO::CMusicInfoScanner scanner;
    scanner.UpdateDatabaseAlbumInfo(album, nullptr, false);
  }

  // The same loop as in ShowArtistInfo: show, and on request download and show again. A failed
  // download returns false here at once.
  bool refresh = false;
  for (;;)
  {
    if (refresh)
    {
      const MUSIC_INFO::CMusicInfoTag* tag = item.GetMusicInfoTag();
      if (!BeginRefresh(m_dlgProgress, 185, tag != nullptr ? tag->GetAlbum() : std::string(),
                        tag != nullptr ? tag->GetAlbumArtistString() : std::string()))
        break;
      MUSIC_INFO::CMusicInfoScanner scanner;
      if (scanner.UpdateDatabaseAlbumInfo(album, scraper, true, m_dlgProgress) !=
          MUSIC_INFO::CMusicInfoScanner::InfoAdded)
      {
        CGUIDialogOK::ShowAndGetInput(CVariant{185}, CVariant{500});
        CloseProgress(m_dlgProgress);
        return false;
      }
    }
    CloseProgress(m_dlgProgress);
    auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogMusicInfo>(
        WindowDialogMusicInfo);
    if (dialog == nullptr)
      return true;
    dialog->SetAlbum(album, folder);
    dialog->SetRefreshable(scraper != nullptr);
    dialog->Open();
    if (dialog->NeedsRefresh())
    {
      m_musicdatabase.ResetAlbumLastScraped(album.idAlbum);
      refresh = true;
      continue;
    }
    if (dialog->HasUpdatedThumb())
      UpdateThumb(album, folder);
    CloseProgress(m_dlgProgress);
    return true;
  }
  CloseProgress(m_dlgProgress);
  return false;
}

void CGUIWindowMusicBase::ShowSongInfo(const CFileItem& item)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSongInfo>(
      WindowDialogSongInfo);
  if (dialog == nullptr)
    return;
  // The tag is loaded into a copy because the caller's item is const. Library songs skip the
  // loading, and a song still without a tag gets no dialog.
  CFileItem song(item);
  if (!PathUtils::IsMusicDb(song.GetPath()))
    song.LoadMusicTag();
  if (!song.HasMusicInfoTag())
    return;
  dialog->SetSong(song);
  dialog->Open();
  if (dialog->NeedsUpdate())
    Refresh(true);
}

void CGUIWindowMusicBase::UpdateThumb(const CAlbum& album, const std::string& albumPath)
{
  const bool mayWrite = MayWriteLibrary();
  // Writing to the library needs a real album id besides the right; the folder's cached art
  // further down needs just the right.
  const bool saveDb = album.idAlbum != -1 && mayWrite;
  const bool saveDirThumb = mayWrite;

  const std::string albumThumb = m_musicdatabase.GetArtForItem(album.idAlbum, "album", "thumb");
  const bool exists = !albumThumb.empty() && XFILE::CFile::Exists(albumThumb);
  if (saveDb && exists)
    m_musicdatabase.SetAlbumThumb(album.idAlbum, albumThumb);

  const auto playback = GetServices<PlaylistPlayerServices>();
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  if (playback->isPlaying() && !playback->hasVideo() && playback->hasAudio() &&
      info.GetCurrentItem().HasMusicInfoTag())
  {
    const MUSIC_INFO::CMusicInfoTag& tag = *info.GetCurrentItem().GetMusicInfoTag();
    const std::vector<std::string> artists = album.GetAlbumArtist();
    // The playing song is matched by names, not by id, and the artist lists must be equal in
    // content and order. Album artists A and B match a tag listing A, B, but not one listing B, A
    // or A alone.
    if (album.strAlbum == tag.GetAlbum() &&
        (artists == tag.GetAlbumArtist() || artists == tag.GetArtist()))
    {
      // The current item is changed in a copy and handed back through SetCurrentItem, not edited
      // in place.
      CFileItem current(info.GetCurrentItem());
      current.SetArt("thumb", albumThumb);
      info.SetCurrentItem(current);
    }
  }

  if (saveDirThumb && exists && !albumPath.empty() && !PathUtils::IsCDDA(albumPath))
  {
    CFileItemList items;
    GetDirectory(albumPath, items);
    // The window's listing leads with its parent entry, which would count
    // as a second album and keep the folder's art from ever changing.
    items.RemoveIf([](const CFileItem& item) { return item.IsParentFolder(); });
    // The tags must be loaded before the grouping, which sorts the songs into albums by them.
    OnRetrieveMusicInfo(items);
    VECALBUMS albums;
    MUSIC_INFO::CMusicInfoScanner::GroupSongsIntoAlbums(items, albums);
    // A folder holding songs of two albums keeps its art, since one album's cover would be wrong
    // for the other.
    if (albums.size() == 1)
    {
      CMusicThumbLoader loader;
      loader.SetCachedImage(items, "thumb", albumThumb);
    }
  }

  // The order matters: the view state is built from m_vecItems, so the listing is refreshed first,
  // and the buttons are updated last, once the new state is in place.
  Refresh(true);
  m_guiState.reset(CGUIViewState::GetViewState(GetID(), *m_vecItems));
  UpdateButtons();
}
