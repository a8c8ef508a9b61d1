// Movies, music videos and shows: NFO, search, details, store.

#include "commands/AnnouncementManager.h"
#include "commands/CallerRuleServices.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "playlists/PlayRequester.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "settings/AdvancedSettings.h"
#include "video/scanner/ScannerHelpers.h"
#include "video/scanner/VideoInfoDownloader.h"
#include "video/scanner/VideoInfoScanner.h"
#include "video/scanner/VideoScannerServices.h"

#include <utility>

namespace VIDEO
{

using namespace detail;

// Takes one scanned file or show folder and turns it into a stored library item. A file or show
// passes through the same stages: early refusals, an NFO read, the choice of a scraper address, a
// download of details, then StoreVideo, which gathers art, writes the rows and announces the
// change. An NFO that holds full details skips the download, and one that names an address skips
// the search. The scraper travels by reference because an NFO may replace it, so content is asked
// of it again at each store. m_stop, set when a search is cancelled or given up, is shared state.
InfoResult CVideoInfoScanner::RetrieveMovieInfo(CFileItem& item, bool useFolderNames,
                                                ADDON::ScraperPtr& scraper, bool useLocal,
                                                CScraperUrl* url, CGUIDialogProgress* progress)
{
  return RetrieveFileInfo(item, useFolderNames, scraper, useLocal, url, progress, 198, false);
}

// Follows the same path as a movie. The final flag does no more than choose which have-already
// check is made; the kind of row written comes from the scraper's content, not from this flag.
InfoResult CVideoInfoScanner::RetrieveMusicVideoInfo(CFileItem& item, bool useFolderNames,
                                                     ADDON::ScraperPtr& scraper, bool useLocal,
                                                     CScraperUrl* url, CGUIDialogProgress* progress)
{
  return RetrieveFileInfo(item, useFolderNames, scraper, useLocal, url, progress, 20394, true);
}

// The order of the checks matters: the item is refused by kind first, then cancellation is tested,
// and the database is asked last, before an NFO is read or the network is used. InfoAdded is
// returned only once StoreVideo has given an id that is not negative.
InfoResult CVideoInfoScanner::RetrieveFileInfo(CFileItem& item, bool useFolderNames,
                                               ADDON::ScraperPtr& scraper, bool useLocal,
                                               CScraperUrl* url, CGUIDialogProgress* progress,
                                               int heading, bool musicVideo)
{
  // A playlist stands for a list of things and is no single video, so it is refused, except a
  // .strm file, which goes on to the check below.
  if (item.m_bIsFolder || !item.IsVideo() || item.IsNFO() ||
      (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item) &&
       !PathUtils::HasExtension(item.GetPath(), ".strm")))
    return InfoNotNeeded;
  // A stream file is the film it leads to: one of a locked source is no
  // film of an open one's library.
  if (PathUtils::HasExtension(item.GetPath(), ".strm") &&
      !GetServices<CallerRuleServices>()->isInLockedSource(item.GetPath()) &&
      PLAYLIST::LeadsIntoLockedSource(item))
  {
    CLog::Log(LOGINFO, "VideoInfoScanner: not adding %s: it leads into a locked source",
              CURL::GetRedacted(item.GetPath()).c_str());
    return InfoNotNeeded;
  }
  if (IsCancelled(progress, heading, item.GetLabel()))
    return InfoCancelled;
  // A known path ends here without reading its NFO again, so a caller that wants fresh details
  // must see to it that the path has no stored info when this runs.
  if (musicVideo ? m_database.HasMusicVideoInfo(item.GetPath())
                 : m_database.HasMovieInfo(item.GetPath()))
    return InfoHaveAlready;
  if (m_handle != nullptr)
    m_handle->SetText(LookupTitle(item, useFolderNames));

  NfoResult nfo = NfoNone;
  CScraperUrl nfoUrl;
  if (useLocal)
    nfo = ReadNfoForItem(item, useFolderNames, scraper, nfoUrl);
  if (nfo == NfoFull)
  {
    // The tag is cleared first so that values left from an earlier read cannot mix with those of
    // the NFO, which is taken as complete here.
    item.GetVideoInfoTag()->Reset();
    m_nfoReader.GetDetails(*item.GetVideoInfoTag());
    // An NFO is read only when useLocal is set, so passing true here equals passing the parameter.
    return StoreVideo(item, ContentOf(scraper), useFolderNames, true) < 0 ? InfoError : InfoAdded;
  }
  // An address from the NFO takes the place of the one the caller gave. The pointer refers to the
  // local nfoUrl, which must therefore live until the last use of url.
  if (nfo == NfoUrl || nfo == NfoCombined)
    url = &nfoUrl;
  // With no address and a scraper that reads only local data there is nothing to search for, so
  // the item is stored under what its own name yields instead of ending as not found.
  if ((url == nullptr || url->m_url.empty()) && ReadsOnlyLocal(*scraper))
  {
    NameFromFile(item, useFolderNames);
    return StoreVideo(item, ContentOf(scraper), useFolderNames, useLocal) < 0 ? InfoError
                                                                              : InfoAdded;
  }

  CScraperUrl found;
  if (const InfoResult chosen = ChooseScraperUrl(item, useFolderNames, scraper, url, found,
                                                 progress);
      chosen != InfoAdded)
    return chosen;
  // The NFO reader is handed on only for a combined NFO. It still holds the file that
  // ReadNfoForItem loaded, so no other NFO may be loaded with m_nfoReader between the two calls.
  if (!FetchItemDetails(item, found, scraper, nfo == NfoCombined ? &m_nfoReader : nullptr,
                        progress))
    return InfoNotFound;
  return StoreVideo(item, ContentOf(scraper), useFolderNames, useLocal) < 0 ? InfoError : InfoAdded;
}

// Serves a show folder and a single episode file alike. A show that is already known goes straight
// to its episodes; otherwise the show is identified and stored first, because the episodes need
// its id. With fetchEpisodes false, a known show folder is looked up and stored again rather than
// answered with InfoHaveAlready.
InfoResult CVideoInfoScanner::RetrieveTvShowInfo(CFileItem& item, bool useFolderNames,
                                                 ADDON::ScraperPtr& scraper, bool useLocal,
                                                 CScraperUrl* url, bool fetchEpisodes,
                                                 CGUIDialogProgress* progress)
{
  int showId = -1;
  // A folder is looked up by its own path, a file by the directory that holds it. An episode
  // directly inside the show's folder therefore finds its show.
  if (item.m_bIsFolder)
  {
    if (HasNoMediaMarker(item.GetPath()))
    {
      CLog::Log(LOGWARNING,
                "Skipping show '%s' with '.nomedia' file in its directory, it won't be added to "
                "the library.",
                Redacted(item.GetPath()).c_str());
      return InfoNotNeeded;
    }
    showId = m_database.GetTvShowId(item.GetPath());
  }
  else
    showId = m_database.GetTvShowId(PathUtils::GetDirectory(item.GetPath()));

  // The folder's hash is saved only after an episode pass that ended in InfoAdded. A cancelled or
  // failed pass leaves the stored hash as it was, so the folder is not recorded as being in its
  // new state. The result is passed through unchanged.
  const auto storeHash = [this, &item](InfoResult result) {
    if (result == InfoAdded)
      m_database.SetPathHash(item.GetPath(), item.GetProperty("hash").asString());
    return result;
  };

  if (showId >= 0 && (fetchEpisodes || !item.m_bIsFolder))
    return storeHash(RetrieveEpisodesInfo(item, showId, scraper, useLocal, progress));

  if (IsCancelled(progress, item.m_bIsFolder ? 20353 : 20361, item.GetLabel()))
    return InfoCancelled;
  if (m_handle != nullptr)
    m_handle->SetText(LookupTitle(item, useFolderNames));

  NfoResult nfo = NfoNone;
  CScraperUrl nfoUrl;
  if (useLocal)
    nfo = ReadNfoForItem(item, useFolderNames, scraper, nfoUrl);
  if (nfo == NfoFull)
  {
    item.GetVideoInfoTag()->Reset();
    m_nfoReader.GetDetails(*item.GetVideoInfoTag());
    const long id = StoreVideo(item, ContentOf(scraper), useFolderNames, useLocal);
    if (id < 0)
      return InfoError;
    // Without episodes the show alone is the result, and no hash is written, since the folder's
    // contents have not been gone through.
    if (!fetchEpisodes)
      return InfoAdded;
    return storeHash(RetrieveEpisodesInfo(item, static_cast<int>(id), scraper, useLocal, progress));
  }
  if (nfo == NfoUrl || nfo == NfoCombined)
    url = &nfoUrl;
  if ((url == nullptr || url->m_url.empty()) && ReadsOnlyLocal(*scraper))
  {
    NameFromFile(item, useFolderNames);
    const long id = StoreVideo(item, ContentOf(scraper), false, useLocal);
    if (id < 0)
      return InfoError;
    // Here the outcome of the episode pass decides only whether the hash is saved. The show's row
    // is already written, so the show counts as added either way.
    if (fetchEpisodes)
      storeHash(RetrieveEpisodesInfo(item, static_cast<int>(id), scraper, useLocal, progress));
    return InfoAdded;
  }

  CScraperUrl found;
  if (const InfoResult chosen = ChooseScraperUrl(item, useFolderNames, scraper, url, found,
                                                 progress);
      chosen != InfoAdded)
    return chosen;

  long id = -1;
  if (FetchItemDetails(item, found, scraper, nfo == NfoCombined ? &m_nfoReader : nullptr, progress))
  {
    id = StoreVideo(item, ContentOf(scraper), false, useLocal);
    if (id < 0)
      return InfoError;
  }
  if (fetchEpisodes)
    storeHash(RetrieveEpisodesInfo(item, static_cast<int>(id), scraper, useLocal, progress));
  return InfoAdded;
}

// InfoAdded means here that found holds an address to fetch, not that anything was stored. Callers
// go on only with that value and return any other as their own result.
InfoResult CVideoInfoScanner::ChooseScraperUrl(const CFileItem& item, bool useFolderNames,
                                               const ADDON::ScraperPtr& scraper,
                                               const CScraperUrl* url, CScraperUrl& found,
                                               CGUIDialogProgress* progress)
{
  // A given address is copied and the search is skipped, so neither the title nor the scraper is
  // used on this path.
  if (url != nullptr)
  {
    found = *url;
    return InfoAdded;
  }
  const int searched = SearchScraper(LookupTitle(item, useFolderNames), scraper, found, progress);
  if (searched < 0)
    return InfoCancelled;
  if (searched == 0)
    return InfoNotFound;
  return InfoAdded;
}

// Returns 1 with url filled, 0 when there is no match or the failure may be passed over, and -1
// when the work must end. In the last case m_stop is set as well, so that code testing the flag
// learns of it and not just the direct caller.
int CVideoInfoScanner::SearchScraper(const std::string& title, const ADDON::ScraperPtr& scraper,
                                     CScraperUrl& url, CGUIDialogProgress* progress)
{
  std::vector<CScraperUrl> matches;
  // StoreVideo batches its writes. They are committed before the slow scraper call, so that they
  // do not stay pending for as long as the network takes.
  CommitWrites();
  CVideoInfoDownloader downloader(scraper);
  const int result = downloader.FindMatches(title, matches, progress);
  if (result < 0)
  {
    m_stop = true;
    return -1;
  }
  // Zero means that the scraper failed, which differs from a search that worked and found nothing:
  // that one arrives here as a positive result with an empty list. If m_stop is already set, the
  // user is not asked.
  if (result == 0)
  {
    if (m_stop || !ContinueAfterScraperFailure(progress))
    {
      m_stop = true;
      return -1;
    }
    return 0;
  }
  if (matches.empty())
    return 0;
  // The first match is taken without asking, so the order in which the downloader lists its
  // matches decides which title is used.
  url = matches.front();
  return 1;
}

// True means to skip this item and go on. The setting answers before any dialog is shown, which
// lets a scan run through failures unattended.
bool CVideoInfoScanner::ContinueAfterScraperFailure(CGUIDialogProgress* progress)
{
  if (CAdvancedSettings::GetInstance().videoScannerIgnoreErrors)
    return true;
  // With a progress dialog the user is only told of the failure and the answer is fixed to stop;
  // without one the user chooses.
  if (progress != nullptr)
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(20448), CVariant(20449));
    return false;
  }
  return CGUIDialogYesNo::ShowAndGetInput(CVariant(20448), CVariant(20450));
}

// Collects into a fresh tag and assigns it to the item at the very end, so a failed download
// leaves the item's tag as it was.
bool CVideoInfoScanner::FetchItemDetails(CFileItem& item, const CScraperUrl& url,
                                         const ADDON::ScraperPtr& scraper, CNfoFile* nfo,
                                         CGUIDialogProgress* progress)
{
  CVideoInfoTag details;
  if (m_handle != nullptr && !url.m_title.empty())
    m_handle->SetText(url.m_title);
  CommitWrites();
  CVideoInfoDownloader downloader(scraper);
  if (!downloader.FetchDetails(url, details, progress))
    return false;
  // The NFO must be read after the download: read before it, its values would be exposed to being
  // overwritten by the fetched ones.
  if (nfo != nullptr)
    nfo->GetDetails(details, true);
  // The address had no title to show before the download, so the handle gets the one that has just
  // been fetched.
  if (m_handle != nullptr && url.m_title.empty())
    m_handle->SetText(details.m_strTitle);
  if (progress != nullptr)
  {
    progress->SetLine(1, details.m_strTitle);
    progress->Progress();
  }
  *item.GetVideoInfoTag() = details;
  return true;
}

// Writes one item and returns its database id, or -1 if the database cannot be opened or the
// content fits no branch. Callers treat a negative id as InfoError. The item is changed too: it
// leaves with its art, paths, id and type set, which the frame job and the announcement rely on.
// For an episode, showDetails supplies the show's id, title and path.
long CVideoInfoScanner::StoreVideo(CFileItem& item, ScraperContent content, bool videoFolder,
                                   bool useLocal, const CVideoInfoTag* showDetails,
                                   bool libraryImport)
{
  if (!m_database.Open())
    return -1;
  // An import brings its own art along, so nothing is searched for. For an episode the show's path
  // is passed on, which makes actor portraits come from the show's folder.
  if (!libraryImport)
    CollectArtwork(item, content, videoFolder, useLocal,
                   showDetails != nullptr ? showDetails->m_strPath : std::string());
  std::map<std::string, std::string> art = item.GetArt();
  // A video without a picture of its own gets a frame of itself once the
  // scan has stored every row: decoding each file here would slow the scan
  // several times over.
  const bool wantsFrame = art.empty() && !libraryImport && !item.m_bIsFolder && item.IsVideo();
  // One with art of its own still wants its file's length and streams,
  // read by the same job rather than on the first listing.
  const bool wantsStreams = !art.empty() && !libraryImport && !item.m_bIsFolder && item.IsVideo() &&
                            !item.GetVideoInfoTag()->HasStreamDetails();
  // This must come after the two flags above: the placeholder makes the map non-empty, and
  // wantsFrame would then be false for a video without art. The map is a copy, so the item itself
  // gets no empty thumb.
  if (art.empty())
    art["thumb"] = "";
  BatchWrites();

  CVideoInfoTag& tag = *item.GetVideoInfoTag();
  // A base path already in the tag is kept. It has to be settled before the next step, which
  // derives the parent path from it.
  if (tag.m_basePath.empty())
    tag.m_basePath = BaseMoviePath(item, videoFolder);
  tag.m_parentPathID = m_database.AddPath(PathUtils::GetParentPath(tag.m_basePath));
  tag.m_strFileNameAndPath = item.GetPath();
  if (item.m_bIsFolder)
    tag.m_strPath = item.GetPath();

  CLog::Log(LOGDEBUG, "VideoInfoScanner: Adding new item to %s:%s",
            TranslateScraperContent(content).c_str(),
            Redacted(CURL::Decode(item.GetPath())).c_str());

  long id = -1;
  if (content == ScraperContentMovies)
  {
    id = m_database.SetDetailsForMovie(item.GetPath(), tag, art, -1);
    tag.m_iDbId = static_cast<int>(id);
    tag.m_type = "movie";
    // Links the movie to shows that its details name. The first show found under the name is used;
    // a name without a match is logged and does not stop the store.
    for (const std::string& link : tag.GetShowLink())
    {
      CFileItemList shows;
      m_database.GetTvShowsByName(link, shows);
      if (shows.Size() > 0 && shows[0]->HasVideoInfoTag())
        m_database.LinkMovieToTvshow(static_cast<int>(id), shows[0]->GetVideoInfoTag()->m_iDbId,
                                     false);
      else
        CLog::Log(LOGDEBUG, "VideoInfoScanner: Failed to link movie %s to show %s",
                  tag.m_strTitle.c_str(), link.c_str());
    }
  }
  else if (content == ScraperContentTvShows && item.m_bIsFolder)
  {
    std::vector<std::string> members;
    // A show spread over several folders is one item with a multi-path. Each member becomes its
    // own pair of path and parent: /a/X and /b/X give two pairs for one show. If the path cannot
    // be split, it is used whole.
    if (!PathUtils::IsMultiPath(item.GetPath()) ||
        !XFILE::CMultiPathDirectory::GetPaths(item.GetPath(), members))
      members = {item.GetPath()};
    std::vector<std::pair<std::string, std::string>> paths;
    for (const std::string& member : members)
      paths.emplace_back(member, PathUtils::GetParentPath(member));
    SeasonArtMap seasonArt;
    if (!libraryImport)
      CollectSeasonArt(tag, seasonArt, GetServices<VideoScannerServices>()->artTypesFor("season"),
                       useLocal);
    id = m_database.SetDetailsForTvShow(paths, tag, art, seasonArt);
    tag.m_iDbId = static_cast<int>(id);
    tag.m_type = "tvshow";
  }
  else if (content == ScraperContentTvShows)
  {
    // The folder case was taken above, so this is an episode file. Without showDetails the show id
    // is -1.
    const int showId = showDetails != nullptr ? showDetails->m_iDbId : -1;
    // The episode row has to exist first, because its id is an argument of the call that fills in
    // the details.
    const int episodeId = m_database.AddEpisode(showId, item.GetPath());
    id = m_database.SetDetailsForEpisode(item.GetPath(), tag, art, showId, episodeId);
    tag.m_iDbId = static_cast<int>(id);
    tag.m_type = "episode";
    tag.SetShowTitleUntrimmed(showDetails != nullptr ? showDetails->m_strTitle : std::string());
    // A positive bookmark marks where this episode starts within its file, so season and episode
    // number are stored along with the time.
    if (tag.GetEpisodeBookmark() > 0)
    {
      tag.m_strFileNameAndPath = item.GetPath();
      CBookmark bookmark;
      bookmark.timeInSeconds = tag.GetEpisodeBookmark();
      bookmark.season = tag.GetSeason();
      bookmark.episode = tag.GetEpisode();
      m_database.AddBookMarkForEpisode(tag, bookmark);
    }
  }
  else if (content == ScraperContentMusicVideos)
  {
    id = m_database.SetDetailsForMusicVideo(item.GetPath(), tag, art, -1);
    tag.m_iDbId = static_cast<int>(id);
    tag.m_type = "musicvideo";
  }

  const auto& settings = CAdvancedSettings::GetInstance();
  // Unless the setting asks for it or this is an import, the watched state from the details is not
  // written, and the play count the library holds stays untouched.
  if (settings.videoLibraryImportWatchedState || libraryImport)
    m_database.SetPlayCount(item, tag.m_playCount, tag.m_lastPlayed);
  if ((settings.videoLibraryImportResumePoint || libraryImport) && tag.GetResumePoint().IsSet())
    m_database.AddBookMarkToFile(item.GetPath(), tag.GetResumePoint(), CBookmark::RESUME);
  m_database.Close();

  // The copy is taken after the id and type were set, so the job knows which row it belongs to.
  // Without a valid id there is no row to attach a frame to, and nothing is queued.
  if ((wantsFrame || wantsStreams) && id > 0)
  {
    m_framesToTake.push_back(std::make_shared<CFileItem>(item));
    // Outside a scan (a refresh of one item) the frame follows at once.
    if (!m_running)
      QueueFrames();
  }
  AnnounceUpdate(item);
  return id;
}

// Needs the id and type that StoreVideo puts into the tag, so it has to run after the row was
// written.
void CVideoInfoScanner::AnnounceUpdate(const CFileItem& item)
{
  CVariant data(CVariant::VariantTypeObject);
  // The mark is set only while a scan runs, so a listener can tell an update that is part of a
  // scan from a single refresh.
  if (m_running)
    data["transaction"] = true;
  // The bus carries no item object: its id and kind stand for it.
  if (const CVideoInfoTag* tag = item.GetVideoInfoTag(); tag != nullptr)
  {
    data["item"]["id"] = tag->m_iDbId;
    data["item"]["type"] = tag->m_type.Text();
  }
  // A client that asks for the item must find it.
  m_database.AfterCommit([data] {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::VideoLibrary, "vrin",
                                                               "OnUpdate", data);
  });
}

} // namespace VIDEO
