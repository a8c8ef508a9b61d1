/*
 * Looks up an item's details again and replaces what the library stores about it. A loop first
 * settles the source: a local NFO file, a scraper address already known, or a search in which the
 * user may pick a match or type another title. Once that is settled, cached art is dropped, the
 * old record is deleted, the scanner fetches and stores the new details, and the item is read back
 * from the database. Modal runs ask questions; the others take the first match and fail quietly.
 */
#include "video/jobs/VideoLibraryRefreshingJob.h"

#include "core/Log.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaTypes.h"
#include "items/ScraperUrl.h"
#include "paths/PathUtils.h"
#include "pictures/lib/TextureDatabase.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/jobs/VideoLibraryJobsServices.h"
#include "video/scanner/ScannerHelpers.h"
#include "video/scanner/VideoInfoDownloader.h"
#include "video/scanner/VideoInfoScanner.h"
#include "video/scanner/VideoScraperServices.h"

#include <cstring>
#include <vector>

namespace
{
// Gives the id of a localized string. The folder flag matters only for TV shows, where it tells a
// show (20351) from an episode (20352).
int NfoQuestionHeading(ScraperContent content, bool folder)
{
  switch (content)
  {
    case ScraperContentMovies:
      return 13346;
    case ScraperContentTvShows:
      return folder ? 20351 : 20352;
    case ScraperContentMusicVideos:
      return 20393;
    default:
      return 20159;
  }
}

int DownloadTitle(ScraperContent content, bool folder)
{
  switch (content)
  {
    case ScraperContentTvShows:
      return folder ? 20353 : 20361;
    case ScraperContentMusicVideos:
      return 20394;
    default:
      return 198;
  }
}

// The progress dialog window behind the job's dialog face, for the scanner
// and the downloader, which drive the window itself.
CGUIDialogProgress* ProgressWindow(const IProgressDialog* face)
{
  // A job without a dialog passes null on, so no window is driven that the job did not open.
  if (face == nullptr)
    return nullptr;
  return CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(WindowDialogProgress);
}
} // namespace

CVideoLibraryRefreshingJob::CVideoLibraryRefreshingJob(const std::shared_ptr<CFileItem>& item,
                                                       bool forceRefresh, bool refreshAll,
                                                       bool ignoreNfo /* = false */,
                                                       const std::string& searchTitle /* = "" */)
    : CVideoLibraryProgressJob(nullptr), m_item(item), m_forceRefresh(forceRefresh),
      m_refreshAll(refreshAll), m_ignoreNfo(ignoreNfo), m_searchTitle(searchTitle)
{}

CVideoLibraryRefreshingJob::~CVideoLibraryRefreshingJob() = default;

bool CVideoLibraryRefreshingJob::operator==(const CJob* job) const
{
  if (job == nullptr || std::strcmp(job->GetType(), GetType()) != 0)
    return false;
  const auto* other = dynamic_cast<const CVideoLibraryRefreshingJob*>(job);
  if (other == nullptr)
    return false;
  if (m_item == nullptr || other->m_item == nullptr)
    return m_item == other->m_item;
  // Only the path counts, not the flags or the search title: a second refresh of a queued item is
  // a duplicate even when it asks for another title.
  return m_item->GetPath() == other->m_item->GetPath();
}

bool CVideoLibraryRefreshingJob::RunOnDatabase(CVideoDatabase& db)
{
  if (m_item == nullptr)
    return false;

  ScanSettings settings;
  // Must come before the title lookup and the NFO reading, which both use the settings handed over
  // here.
  ADDON::ScraperPtr scraper = VIDEO::detail::ScraperOf(
      db.GetScraperForPath(m_item->GetPath(), settings));
  if (scraper == nullptr)
    return false;
  // Kept so that turning the NFO file down can go back to the scraper found for the path.
  const ADDON::ScraperPtr initialScraper = scraper;
  const ScraperContent content = VIDEO::detail::ContentOf(scraper);
  const bool folder = m_item->m_bIsFolder;
  const bool tvShows = content == ScraperContentTvShows;

  std::string itemTitle = m_searchTitle.empty()
                              ? VIDEO::detail::LookupTitle(*m_item, settings.parentName)
                              : m_searchTitle;
  VIDEO::CVideoInfoScanner scanner;
  CScraperUrl url;
  bool needsRefresh = m_forceRefresh;
  bool hasDetails = false;
  bool ignoreNfo = m_ignoreNfo;
  CGUIDialogProgress* progress = ProgressWindow(GetProgressDialog());
  const auto scrapers = GetServices<VideoScraperServices>();

  const auto searchFailed = [&] {
    if (IsModal())
      CGUIDialogOK::ShowAndGetInput(CVariant{195}, CVariant{itemTitle});
    // Counted as done: the windows still reload.
    return true;
  };

  // One pass for each title tried. The loop breaks once the details have a source, returns on
  // failure or when the user backs out, and starts again only after a new title was typed.
  for (;;)
  {
    NfoResult nfo = NfoNone;
    if (!ignoreNfo)
    {
      nfo = scanner.ReadNfoForItem(*m_item, settings.parentNameRoot, scraper, url);
      // An unreadable NFO file is ignored from here on, in later passes and in the final retrieval
      // too.
      if (nfo == NfoError)
        ignoreNfo = true;
      else if (nfo != NfoNone)
        hasDetails = true;
    }

    // Asked only when a forced refresh, or a newly typed title, meets a usable NFO file. Yes means
    // ignoring it: its address and scraper are dropped and the search below runs unless the
    // scraper reads only local data.
    if (needsRefresh && IsModal() &&
        !GetServices<VideoLibraryJobsServices>()->isNoopScraper(*scraper) &&
        (nfo == NfoFull || nfo == NfoUrl || nfo == NfoCombined) &&
        CGUIDialogYesNo::ShowAndGetInput(CVariant{NfoQuestionHeading(content, folder)},
                                         CVariant{20446}))
    {
      hasDetails = false;
      ignoreNfo = true;
      url.Clear();
      scraper = initialScraper;
    }

    // An episode's details always come through the scanner, and so do an
    // item's whose scraper has no search: the scanner names it from what
    // lies beside it.
    if ((tvShows && !folder) || hasDetails || (!needsRefresh && !url.m_url.empty()) ||
        VIDEO::detail::ReadsOnlyLocal(*scraper))
      break;

    SetTitle(VIDEO::detail::Formatted(197, VIDEO::detail::NameOf(scraper)));
    SetText(itemTitle);
    SetProgress(0);
    scrapers->clearCache(*scraper);
    std::vector<CScraperUrl> matches;
    int result = 0;
    {
      CVideoInfoDownloader downloader(scraper);
      result = downloader.FindMatches(itemTitle, matches, progress);
    }
    MarkFinished();

    bool askTitle = false;
    // A positive result with matches leads to a choice, and a negative one ends the search. With 0
    // the scanner decides whether to go on; if it does, the address is normally still empty and a
    // modal run asks for another title.
    if (result > 0 && !matches.empty())
    {
      if (!IsModal())
        url = matches.front();
      else
      {
        auto* select = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(
            WindowDialogSelect);
        if (select == nullptr)
          return false;
        select->Reset();
        select->SetHeading(CVariant{tvShows ? 20356 : 196});
        for (const CScraperUrl& match : matches)
          select->Add(match.m_title);
        select->EnableButton(true, 413);
        select->Open();
        // Three outcomes: an index within the list takes that match, the extra button leads to the
        // keyboard, and closing the dialog otherwise ends the job with false.
        const int selected = select->GetSelectedIndex();
        if (selected >= 0 && selected < static_cast<int>(matches.size()))
          url = matches[selected];
        else if (select->IsButtonPressed())
          askTitle = true;
        else
          return false;
      }
      if (!askTitle)
        CLog::Log(LOGDEBUG, "CVideoLibraryRefreshingJob: user selected item '%s' with URL '%s'",
                  url.m_title.c_str(), url.m_url.empty() ? "" : url.m_url.front().m_url.c_str());
    }
    else if (result < 0 || (result == 0 && !scanner.ContinueAfterScraperFailure(progress)))
      return searchFailed();

    if (!askTitle)
    {
      // A match without an address cannot be downloaded, so it is handled as if nothing had been
      // found.
      if (!url.m_url.empty())
        break;
      if (!IsModal())
        return searchFailed();
    }

    if (!CKeyboardDialogs::ShowAndGetInput(itemTitle, CVariant{tvShows ? 20357 : 16009}, false,
                                           false))
      return false;
    // Without this, an address left over from reading the NFO file would end the next pass before
    // the typed title was searched for.
    needsRefresh = true;
  }

  // ---- download ----
  {
    // Has to run before the art is cleared, because the cached textures are found through the
    // item's art addresses.
    CTextureDatabase textures;
    if (textures.Open())
    {
      for (const auto& art : m_item->GetArt())
        textures.InvalidateCachedTexture(art.second);
      textures.Close();
    }
  }
  m_item->ClearArt();

  std::string path = m_item->GetPath();
  CFileItemList items;
  const CVideoInfoTag* known = m_item->HasVideoInfoTag() ? m_item->GetVideoInfoTag() : nullptr;
  if (known != nullptr && known->m_iDbId > 0)
  {
    // A show can be stored under several paths. With m_refreshAll each of them becomes an item of
    // its own, so two linked paths give two items to retrieve; otherwise one item is built from
    // the known tag.
    std::vector<std::string> linked;
    if (MediaTypes::IsMediaType(known->m_type, MediaTypeTvShow) && m_refreshAll &&
        db.GetPathsLinkedToTvShow(known->m_iDbId, linked))
    {
      for (const std::string& showPath : linked)
      {
        auto show = std::make_shared<CFileItem>();
        show->SetFromVideoInfoTag(*known);
        show->SetPath(showPath);
        items.Add(show);
      }
    }
    else
    {
      auto item = std::make_shared<CFileItem>();
      item->SetFromVideoInfoTag(*known);
      items.Add(item);
    }
    path = known->m_strPath;
  }
  else
  {
    items.Add(std::make_shared<CFileItem>(*m_item));
  }
  // The list stands for the place that holds the item: the parent for a folder, the directory for
  // a file.
  items.SetPath(folder ? PathUtils::GetParentPath(path) : PathUtils::GetDirectory(path));

  SetTitle(VIDEO::detail::Localized(DownloadTitle(content, folder)));
  SetText(url.m_title);
  SetProgress(0);

  // A reference into the shared item, so the details read back at the end also reach whoever else
  // holds that item.
  CVideoInfoTag& tag = *m_item->GetVideoInfoTag();
  // The old record goes before the scanner stores the new one. An id of 0 or less means there is
  // none to delete.
  if (tag.m_iDbId > 0)
  {
    switch (content)
    {
      case ScraperContentMovies:
        db.DeleteMovie(tag.m_iDbId);
        break;
      case ScraperContentMusicVideos:
        db.DeleteMusicVideo(tag.m_iDbId);
        break;
      case ScraperContentTvShows:
        // An episode is deleted alone. A show is deleted as a whole only with m_refreshAll;
        // otherwise just its details go.
        if (!folder)
          db.DeleteEpisode(tag.m_iDbId);
        else if (m_refreshAll)
          db.DeleteTvShow(tag.m_iDbId);
        else
          db.DeleteDetailsForTvShow(tag.m_iDbId);
        break;
      default:
        break;
    }
  }

  if (!scanner.RetrieveVideoInfo(items, settings.parentName, content, !ignoreNfo, &url,
                                 m_refreshAll, progress))
  {
    // The progress display ends before the error box opens. No box follows a cancel, since the
    // user already knows why nothing came.
    MarkFinished();
    if (IsModal() && (progress == nullptr || !progress->IsCanceled()))
      CGUIDialogOK::ShowAndGetInput(CVariant{195}, CVariant{itemTitle});
    return false;
  }

  // The stored item as the library now has it.
  switch (content)
  {
    case ScraperContentMovies:
      db.GetMovieInfo(m_item->GetPath(), tag, -1);
      break;
    case ScraperContentMusicVideos:
      db.GetMusicVideoInfo(m_item->GetPath(), tag, -1);
      break;
    case ScraperContentTvShows:
      // The same split as in the deletion: a folder is read back as a show, a file as an episode.
      if (folder)
        db.GetTvShowInfo(m_item->GetPath(), tag, -1);
      else
        db.GetEpisodeInfo(m_item->GetPath(), tag, -1);
      break;
    default:
      break;
  }
  MarkFinished();
  return true;
}
