// The episodes of a show: file names to records, records to guide entries.

#include "core/Log.h"
#include "core/RegExp.h"
#include "core/Util.h"
#include "dialogs/GUIDialogProgress.h"
#include "filesystem/CurlFile.h"
#include "filesystem/Directory.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/ProgressJob.h"
#include "settings/AdvancedSettings.h"
#include "video/scanner/ScannerHelpers.h"
#include "video/scanner/VideoInfoDownloader.h"
#include "video/scanner/VideoInfoScanner.h"
#include "video/scanner/VideoScannerServices.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

namespace VIDEO
{

using namespace detail;

namespace
{

// Deeper show trees are not followed: a crafted tree must not hang a scan.
constexpr int MaxShowDepth = 16;
// No per-file details.
constexpr int NoFileDetails = 8;

// Files below the folder, depth first; each real folder is entered once, so
// links that loop back are not followed again.
void ListShowFiles(const std::string& folder, CFileItemList& files, const std::string& mask,
                   int flags, int depth, std::set<std::pair<dev_t, ino_t>>& visited)
{
  // The show folder itself is depth 0, so folders at depths 0 to 16 are listed and one at depth 17
  // is dropped with all below it.
  if (depth > MaxShowDepth)
    return;
  struct stat status
  {};
  // A folder counts as visited by its device and inode pair, not by its path, since a link gives
  // the same folder a second path. Where the stat fails or the inode is 0 there is nothing to
  // compare, so the folder is still listed and only the depth limit ends a loop.
  if (XFILE::CFile::Stat(folder, &status) == 0 && status.st_ino != 0 &&
      !visited.emplace(status.st_dev, status.st_ino).second)
    return;
  CFileItemList listing;
  // A folder that cannot be listed adds no files and reports nothing to the caller; the rest of
  // the tree is still walked.
  if (!XFILE::CDirectory::GetDirectory(folder, listing, mask, flags, false))
    return;
  for (const CFileItemPtr& entry : listing.GetList())
  {
    if (entry->IsParentFolder())
      continue;
    if (entry->m_bIsFolder)
      ListShowFiles(entry->GetPath(), files, mask, flags, depth + 1, visited);
    else
      files.Add(entry);
  }
}

// Reads the decimal number at the start of the text and sets end to the index of the first
// character after it, which is how the caller finds a suffix: "12b" gives 12 with end 2. Text
// without a leading number gives 0 with end 0.
int LeadingNumber(const std::string& text, size_t& end)
{
  char* stop = nullptr;
  const long value = std::strtol(text.c_str(), &stop, 10);
  end = static_cast<size_t>(stop - text.c_str());
  return static_cast<int>(value);
}

} // namespace

// Runs one show in three steps: collect the records from its files, turn them into stored
// episodes, then fill in season art. An unchanged folder ends as InfoHaveAlready, and a changed
// one in which no file gave a record as InfoNotNeeded.
InfoResult CVideoInfoScanner::RetrieveEpisodesInfo(CFileItem& item, int showId,
                                                   const ADDON::ScraperPtr& scraper, bool useLocal,
                                                   CGUIDialogProgress* progress)
{
  EpisodeList records;
  if (!CollectShowEpisodes(item, records))
    return InfoHaveAlready;
  if (records.empty())
    return InfoNotNeeded;
  // Listing a large show can take long, so a stop or cancel that came meanwhile is honoured here
  // before any episode is looked up.
  if (m_stop || (progress != nullptr && progress->IsCanceled()))
    return InfoCancelled;

  CVideoInfoTag show;
  m_database.GetTvShowInfo("", show, showId);
  const InfoResult result = OnProcessSeriesFolder(records, scraper, useLocal, show, progress);
  // A cancelled or failed pass leaves the season art as it is.
  if (result != InfoAdded)
    return result;

  SeasonArtMap seasonArt;
  m_database.GetTvShowSeasonArt(showId, seasonArt);
  // One season with no art at all is enough to start the collecting below; a season that has some
  // types but lacks others does not count as missing.
  const bool missing = std::any_of(seasonArt.begin(), seasonArt.end(),
                                   [](const auto& season) { return season.second.empty(); });
  if (missing)
  {
    if (scraper != nullptr)
    {
      XFILE::CCurlFile http;
      CommitWrites();
      GetServices<VideoScraperServices>()->getArtwork(*scraper, http, show);
    }
    // Runs without a scraper too, in which case the show carries only what the database gave it.
    CollectSeasonArt(show, seasonArt, GetServices<VideoScannerServices>()->artTypesFor("season"),
                     useLocal);
    // All seasons of the map are written back, not just those that were empty, so what the map
    // holds from the database has to stay in it until here.
    for (const auto& season : seasonArt)
      m_database.SetArtForItem(m_database.AddSeason(showId, season.first), "season", season.second);
  }
  return result;
}

// Turns a show folder, or a single file, into episode records. The steps depend on their order:
// compare hashes, list, sort, reduce discs to one entry, then match each remaining file. A return
// of true with no records means that files were looked at but none could be numbered.
bool CVideoInfoScanner::CollectShowEpisodes(CFileItem& item, EpisodeList& records)
{
  CFileItemList items;
  const std::vector<std::string>& excludes = Excludes(ScraperContentTvShows);
  const std::string& mask = CAdvancedSettings::GetInstance().videoExtensions;
  if (item.m_bIsFolder)
  {
    const std::string& path = item.GetPath();
    // The whole tree below this path is handled here, so the path is taken out of the run's set of
    // paths still to scan.
    m_pathsToScan.erase(path);
    std::string hash = CAdvancedSettings::GetInstance().videoLibraryUseFastHash
                           ? FastTreeHash(path, excludes)
                           : std::string();
    std::string stored;
    // GetPathHash stands first so that stored is filled even when the fast hash is empty; the
    // later comparison with the listing's hash and the log lines need it. An empty fast hash never
    // counts as unchanged here.
    bool unchanged = m_database.GetPathHash(path, stored) && !hash.empty() && stored == hash;
    if (!unchanged)
    {
      std::set<std::pair<dev_t, ino_t>> visited;
      // With a fast hash at hand the listing is not hashed, so the per-file details can be left
      // out. Without one, the full details are asked for because the hash is made from this
      // listing.
      ListShowFiles(path, items, mask, hash.empty() ? 0 : NoFileDetails, 0, visited);
      if (hash.empty())
      {
        HashListing(items, hash);
        // HashListing leaves the hash empty for a list without entries. A folder with no files and
        // no stored hash therefore compares equal and is skipped, while one that had a stored hash
        // and is now empty counts as changed.
        unchanged = stored == hash;
      }
    }
    if (unchanged)
    {
      CLog::Log(LOGDEBUG, "VideoInfoScanner: Skipping dir '%s' due to no change",
                Redacted(path).c_str());
      if (m_handle != nullptr)
        NotifyFolderScanned(path);
      return false;
    }
    if (stored.empty())
      CLog::Log(LOGDEBUG, "VideoInfoScanner: Scanning dir '%s' as not in the database",
                Redacted(path).c_str());
    else
      CLog::Log(LOGDEBUG, "VideoInfoScanner: Rescanning dir '%s' due to change (%s != %s)",
                Redacted(path).c_str(), stored.c_str(), hash.c_str());
    // When the run cleans, a changed show puts its own path and the paths the database holds for
    // it on the list, so that files gone from any of them can be found.
    if (m_clean)
    {
      AddPathToClean(path);
      m_database.GetPathsForTvShow(m_database.GetTvShowId(path), m_pathsToClean);
    }
    // The hash only travels on the item here and is not written to the database. Stored before the
    // episodes are, it would make the next scan skip a show whose run was stopped halfway.
    item.SetProperty("hash", hash);
  }
  else
    items.Add(std::make_shared<CFileItem>(item));

  // The disc step below looks only at direct neighbours, so files of the same folder must stand
  // next to each other.
  if (items.GetSortDescription().sortBy != SortByPath ||
      items.GetSortDescription().sortOrder != SortOrderAscending)
    items.Sort(SortByPath, SortOrderAscending);

  for (int x = 0; x < items.Size();)
  {
    const CFileItemPtr entry = items[x];
    if (entry->m_bIsFolder)
    {
      ++x;
      continue;
    }
    std::string directory;
    std::string fileName;
    PathUtils::Split(entry->GetPath(), directory, fileName);
    // The index y stays fixed while entries are removed, because each removal moves the next entry
    // into its place. With A/VIDEO_TS.IFO, A/VTS_01_0.IFO, A/VTS_01_1.VOB and B/x.mkv, both VTS
    // files go at y = 1, the loop breaks on B, and x moves on to 1, now B/x.mkv.
    const int y = x + 1;
    if (TextUtils::EqualsNoCase(fileName, "VIDEO_TS.IFO"))
    {
      while (y < items.Size())
      {
        std::string nextDirectory;
        std::string nextName;
        PathUtils::Split(items[y]->GetPath(), nextDirectory, nextName);
        if (!TextUtils::EqualsNoCase(nextDirectory, directory))
          break;
        items.Remove(y);
      }
    }
    x = y;
  }

  for (const CFileItemPtr& entry : items.GetList())
  {
    if (entry->m_bIsFolder)
      continue;
    // The slash is taken off so that GetFileName returns the name of the folder holding the file.
    // Files directly in a folder called "sample", in any case, are passed over.
    const std::string directory = WithoutSlash(PathUtils::GetDirectory(entry->GetPath()));
    if (TextUtils::EqualsNoCase(PathUtils::GetFileName(directory), "sample"))
      continue;
    if (CUtil::ExcludeFileOrFolder(entry->GetPath(), excludes))
      continue;
    // Data already on the item goes before its name. The call also returns true for an item it
    // rules out without adding a record, so such a file does not reach the name matching.
    if (ProcessItemByVideoInfoTag(*entry, records))
      continue;
    if (!MatchEpisodeByName(*entry, records))
      CLog::Log(LOGDEBUG, "VideoInfoScanner: Could not enumerate file %s",
                Redacted(CURL::Decode(entry->GetPath())).c_str());
  }
  return true;
}

// Makes a record from the tag the item already carries, trying season and episode, then air date,
// then title. True means the item is settled, not that a record was added; false hands it on to
// the matching by name.
bool CVideoInfoScanner::ProcessItemByVideoInfoTag(const CFileItem& item, EpisodeList& records)
{
  const CVideoInfoTag* tag = item.GetVideoInfoTag();
  if (tag == nullptr)
    return false;
  constexpr const char* Function = "VIDEO::CVideoInfoScanner::ProcessItemByVideoInfoTag";
  EpisodeRecord record;
  record.strPath = item.GetPath();
  // Season 0 is accepted here as long as the episode is above 0, so season 0 episode 3 gives a
  // record, while 0 and 0 falls through to the tests below.
  if (tag->GetSeason() > -1 && tag->GetEpisode() > 0)
  {
    record.iSeason = tag->GetSeason();
    record.iEpisode = tag->GetEpisode();
    records.push_back(record);
    CLog::Log(LOGDEBUG, "%s - found match for: %s. Season %d, Episode %d", Function,
              Redacted(record.strPath).c_str(), record.iSeason, record.iEpisode);
    return true;
  }
  if (tag->GetFirstAired().IsValid())
  {
    record.strTitle = tag->m_strTitle;
    record.cDate = tag->GetFirstAired();
    records.push_back(record);
    CLog::Log(LOGDEBUG, "%s - found match for: '%s', firstAired: '%s' = '%s', title: '%s'",
              Function, Redacted(record.strPath).c_str(),
              tag->GetFirstAired().GetAsDBDateTime().c_str(),
              record.cDate.GetAsLocalizedDate().c_str(), record.strTitle.c_str());
    return true;
  }
  if (!tag->m_strTitle.empty())
  {
    record.strTitle = tag->m_strTitle;
    records.push_back(record);
    CLog::Log(LOGDEBUG, "%s - found match for: '%s', title: '%s'", Function,
              Redacted(record.strPath).c_str(), record.strTitle.c_str());
    return true;
  }
  // Reached only when the tag has neither a valid date nor a title; with either of them, an item
  // numbered 0 and 0 has already become a record above.
  if (tag->GetSeason() == 0 && tag->GetEpisode() == 0)
  {
    CLog::Log(LOGDEBUG,
              "%s - found exclusion match for: %s. Both Season and Episode are 0. Item will be "
              "ignored for scanning.",
              Function, Redacted(record.strPath).c_str());
    return true;
  }
  return false;
}

// Tries the configured expressions in their order and stops at the first one that both matches and
// yields usable numbers or a valid date, so a broad expression placed early hides those after it.
// One file can give several records, all with the same path.
bool CVideoInfoScanner::MatchEpisodeByName(const CFileItem& item, EpisodeList& records)
{
  std::string label = item.GetPath();
  // The files that start a disc have the same names on every disc, so the path that stands for the
  // disc is matched instead.
  if (item.IsDVDFile() || item.IsBDFile())
    label = WithoutSlash(LocalMetadataPath(item));
  // Escapes must be resolved first: in a path with "%20" for a space, the digits 20 could be taken
  // for part of a number.
  label = CURL::Decode(label);

  const auto& settings = CAdvancedSettings::GetInstance();
  const SETTINGS_TVSHOWLIST expressions = settings.tvshowEnumRegExps;
  for (const TVShowRegexp& entry : expressions)
  {
    CRegExp expression(true, CRegExp::Utf8Mode::Auto);
    // An expression that does not compile is passed over like one that does not match, so one bad
    // setting does not end the search.
    if (!expression.RegComp(entry.regexp) || expression.RegFind(label) < 0)
      continue;
    EpisodeRecord record;
    record.strPath = item.GetPath();
    if (entry.byDate)
    {
      // The digits may fit the pattern and still make no date; the next expression then gets its
      // turn.
      if (!ReadAirDate(expression, record))
        continue;
      CLog::Log(LOGDEBUG, "VideoInfoScanner: Found date based match %s (%s) [%s]",
                Redacted(record.strPath).c_str(), record.cDate.GetAsLocalizedDate().c_str(),
                entry.regexp.c_str());
    }
    else
    {
      if (!ReadSeasonAndEpisode(expression, record, entry.defaultSeason))
        continue;
      CLog::Log(LOGDEBUG, "VideoInfoScanner: Found episode match %s (s%ie%i) [%s]",
                Redacted(record.strPath).c_str(), record.iSeason, record.iEpisode,
                entry.regexp.c_str());
    }
    // Must be read before the expression is run again below, since each RegFind replaces the
    // groups of the one before.
    std::string remainder = expression.GetMatch(3);

    std::string base = WithoutSlash(BaseMoviePath(item, true));
    base = PathUtils::GetFileName(base);
    // The expression is run on the last part of the base path alone. Only if that name gives the
    // same date, or the same season and episode, does the folder itself stand for this episode; a
    // match on different numbers leaves isFolder false.
    if (expression.RegFind(base) >= 0)
    {
      EpisodeRecord folder;
      if (entry.byDate)
        record.isFolder = ReadAirDate(expression, folder) && folder.cDate == record.cDate;
      else
        record.isFolder = ReadSeasonAndEpisode(expression, folder, entry.defaultSeason) &&
                          folder.iSeason == record.iSeason && folder.iEpisode == record.iEpisode;
    }
    records.push_back(record);

    // Looks for further episodes in the rest of the name. Date matches are left out, as their
    // third group is a part of the date and not a remainder.
    CRegExp multiPart(true, CRegExp::Utf8Mode::Auto);
    if (!entry.byDate && multiPart.RegComp(settings.tvshowMultiPartEnumRegExp))
    {
      unsigned int offset = 0;
      for (;;)
      {
        const int p2 = multiPart.RegFind(remainder, offset);
        const int p1 = expression.RegFind(remainder, offset);
        if (p1 < 0 && p2 < 0)
          break;
        // The match that comes first in the remainder is taken. On a tie the full expression wins,
        // because it can also change the season, whereas the multipart one sets only the episode
        // and keeps the season of the record before.
        if (p1 >= 0 && (p2 < 0 || p1 <= p2))
        {
          ReadSeasonAndEpisode(expression, record, entry.defaultSeason);
          CLog::Log(LOGDEBUG, "VideoInfoScanner: Adding new season %u, multipart episode %u [%s]",
                    record.iSeason, record.iEpisode, settings.tvshowMultiPartEnumRegExp.c_str());
          records.push_back(record);
          // After a full match the search starts afresh on that match's own remainder, so the
          // offset into the old text no longer applies.
          remainder = expression.GetMatch(3);
          offset = 0;
        }
        else
        {
          record.iEpisode = std::atoi(multiPart.GetMatch(1).c_str());
          CLog::Log(LOGDEBUG, "VideoInfoScanner: Adding multipart episode %u [%s]", record.iEpisode,
                    settings.tvshowMultiPartEnumRegExp.c_str());
          records.push_back(record);
          offset += static_cast<unsigned int>(p2 + multiPart.GetGroupLength(0));
        }
      }
    }
    return true;
  }
  return false;
}

// Reads the first group as season and the second as episode. If only one of them is filled, it is
// the episode, whichever group it came from, and the season is the default. Returns false only
// when both are empty.
bool CVideoInfoScanner::ReadSeasonAndEpisode(const CRegExp& expression, EpisodeRecord& record,
                                             int defaultSeason)
{
  const std::string season = expression.GetMatch(1);
  const std::string episode = expression.GetMatch(2);
  if (season.empty() && episode.empty())
    return false;
  size_t end = std::string::npos;
  if (season.empty())
  {
    record.iSeason = defaultSeason;
    // Roman numerals are tried first, with -1 as the sign that the text is none. For a Roman
    // numeral end keeps npos, so no sub-episode is looked for.
    record.iEpisode = CUtil::RomanNumeralToInt(episode.c_str());
    if (record.iEpisode == -1)
      record.iEpisode = LeadingNumber(episode, end);
  }
  else if (episode.empty())
  {
    record.iSeason = defaultSeason;
    record.iEpisode = CUtil::RomanNumeralToInt(season.c_str());
    if (record.iEpisode == -1)
      record.iEpisode = std::atoi(season.c_str());
  }
  else
  {
    record.iSeason = std::atoi(season.c_str());
    record.iEpisode = LeadingNumber(episode, end);
  }
  // A letter right after the number counts from a = 1, so "5b" is episode 5, sub-episode 2; a dot
  // is followed by the number itself, so "5.3" is episode 5, sub-episode 3. Other characters leave
  // the sub-episode untouched.
  if (end != std::string::npos && end < episode.size())
  {
    const char next = episode[end];
    if (std::isalpha(static_cast<unsigned char>(next)))
      record.iSubepisode = std::tolower(static_cast<unsigned char>(next)) - 'a' + 1;
    else if (next == '.')
      record.iSubepisode = std::atoi(episode.c_str() + end + 1);
  }
  return true;
}

// Tells the order of the parts by their lengths: 4-2-2 starts with the year, 2-2-4 is month, day,
// year. Both 2009, 03, 15 and 03, 15, 2009 set the same date. Other lengths set nothing, and the
// record's date then decides the result.
bool CVideoInfoScanner::ReadAirDate(const CRegExp& expression, EpisodeRecord& record)
{
  const std::string a = expression.GetMatch(1);
  const std::string b = expression.GetMatch(2);
  const std::string c = expression.GetMatch(3);
  if (!a.empty() && !b.empty() && !c.empty())
  {
    if (a.size() == 4 && b.size() == 2 && c.size() == 2)
      record.cDate.SetDate(std::atoi(a.c_str()), std::atoi(b.c_str()), std::atoi(c.c_str()));
    else if (a.size() == 2 && b.size() == 2 && c.size() == 4)
      record.cDate.SetDate(std::atoi(c.c_str()), std::atoi(a.c_str()), std::atoi(b.c_str()));
  }
  return record.cDate.IsValid();
}

// Takes each record through the sources in turn: already in the library, a full NFO, the name
// alone for a scraper that reads only local data, and last the online guide. The first that
// applies settles the record. A failed store or download ends the whole show, whereas a record
// without a match is logged and passed over.
InfoResult CVideoInfoScanner::OnProcessSeriesFolder(EpisodeList& records,
                                                    const ADDON::ScraperPtr& scraper, bool useLocal,
                                                    const CVideoInfoTag& show,
                                                    CGUIDialogProgress* progress)
{
  constexpr const char* Function = "VIDEO::CVideoInfoScanner::OnProcessSeriesFolder";
  if (progress != nullptr)
  {
    progress->SetLine(1, show.m_strTitle);
    progress->SetLine(2, 20361);
    progress->SetPercentage(0);
    progress->ShowProgressBar(true);
    progress->Progress();
  }
  EpisodeList guide;
  bool haveGuide = false;
  int position = 1;
  const int total = static_cast<int>(records.size());
  if (total == 0)
    return InfoAdded;

  for (const EpisodeRecord& record : records)
  {
    // The reader is a member shared by all items, so what the previous episode left in it is
    // dropped before this one is read.
    m_nfoReader.Close();
    if (progress != nullptr)
    {
      progress->SetLine(2, 20361);
      progress->SetPercentage(std::clamp(position * 100 / total, 0, 100));
      ++position;
      progress->Progress();
    }
    if (m_handle != nullptr)
    {
      m_handle->SetPercentage(static_cast<float>(position * 100.0 / total));
      ++position;
    }
    if (m_stop || (progress != nullptr && progress->IsCanceled()))
      return InfoCancelled;

    // An episode known under this path, season and number is left as it is, so a rescan after a
    // change only looks up the new ones.
    if (m_database.GetEpisodeId(record.strPath, record.iEpisode, record.iSeason) >= 0)
    {
      if (m_handle != nullptr)
        m_handle->SetText(Localized(20415));
      continue;
    }

    CFileItem item(record.strPath, false);
    item.GetVideoInfoTag()->SetEpisode(record.iEpisode);
    if (useLocal)
    {
      // ReadNfoForItem may replace the scraper it is given. Working on a copy keeps the show's own
      // scraper for the records that follow.
      ADDON::ScraperPtr local = scraper;
      CScraperUrl nfoUrl;
      if (ReadNfoForItem(item, false, local, nfoUrl) == NfoFull)
      {
        m_nfoReader.GetDetails(*item.GetVideoInfoTag());
        // The numbers from the file name win over those in the NFO. With an episode of -1 in the
        // record there is nothing to put in their place, and the NFO's numbers stay.
        if (record.iEpisode > -1)
        {
          item.GetVideoInfoTag()->SetEpisode(record.iEpisode);
          item.GetVideoInfoTag()->SetSeason(record.iSeason);
        }
        if (StoreVideo(item, ScraperContentTvShows, record.isFolder, true, &show) < 0)
          return InfoError;
        continue;
      }
    }

    if (scraper != nullptr && ReadsOnlyLocal(*scraper))
    {
      // No guide to look up: the episode goes by the numbers or the date
      // its name gave, and by that name.
      NameFromFile(item, false);
      CVideoInfoTag& tag = *item.GetVideoInfoTag();
      // Set after NameFromFile, so a title the record already has replaces the one made from the
      // file name.
      if (!record.strTitle.empty())
        tag.SetTitle(record.strTitle);
      tag.SetSeason(record.iSeason);
      tag.SetEpisode(record.iEpisode);
      if (record.cDate.IsValid())
        tag.SetFirstAired(record.cDate);
      if (StoreVideo(item, ScraperContentTvShows, record.isFolder, useLocal, &show) < 0)
        return InfoError;
      continue;
    }

    // The guide is fetched when the first record needs it and then kept for the rest, so a show
    // whose episodes are all stored or have an NFO causes no download.
    if (!haveGuide && !show.GetEpisodeGuide().empty())
    {
      CScraperUrl guideUrl;
      guideUrl.ParseEpisodeGuide(show.GetEpisodeGuide());
      if (progress != nullptr)
      {
        progress->SetLine(2, 20354);
        progress->Progress();
      }
      CommitWrites();
      CVideoInfoDownloader downloader(scraper);
      if (!downloader.FetchEpisodeList(guideUrl, guide))
        return InfoNotFound;
      haveGuide = true;
    }
    // Covers a show without a guide address as well as a guide without entries. The loop goes on,
    // since later records may still be settled by their NFO.
    if (guide.empty())
    {
      CLog::Log(LOGERROR,
                "VideoInfoScanner: Asked to lookup episode %s online, but we have no episode "
                "guide. Check your tvshow.nfo and make sure the <episodeguide> tag is in place.",
                Redacted(record.strPath).c_str());
      continue;
    }

    const EpisodeRecord key(record.iSeason, record.iEpisode, record.iSubepisode);
    // The fallback for a part the guide does not list: for season 1, episode 5, sub-episode 2, the
    // entry for 1, 5, 0 is kept as a candidate, and an exact entry found later in the guide still
    // wins.
    const EpisodeRecord backup(record.iSeason, record.iEpisode, 0);
    const EpisodeRecord* match = nullptr;
    std::vector<const EpisodeRecord*> matches;
    for (const EpisodeRecord& entry : guide)
    {
      if (record.iSeason != -1 && record.iEpisode != -1)
      {
        if (entry.SameKey(key))
        {
          match = &entry;
          break;
        }
        if (record.iSubepisode != 0 && entry.SameKey(backup))
        {
          matches.push_back(&entry);
          continue;
        }
      }
      // Several episodes can air on one day, so a date only gives a candidate and the search goes
      // on.
      if (record.cDate.IsValid() && entry.cDate.IsValid() && record.cDate == entry.cDate)
      {
        matches.push_back(&entry);
        continue;
      }
      // The test for an empty title keeps a record without a title from matching a guide entry
      // that has none either.
      if (!entry.cScraperUrl.m_title.empty() &&
          TextUtils::EqualsNoCase(entry.cScraperUrl.m_title, record.strTitle))
      {
        match = &entry;
        break;
      }
    }
    if (match == nullptr)
    {
      // A single candidate is taken without looking at its title. Among several, a record without
      // a title gets the first in guide order; one with a title goes to the comparison below.
      if (matches.size() == 1 || (record.strTitle.empty() && matches.size() > 1))
        match = matches.front();
      else if (!record.strTitle.empty())
      {
        std::vector<const EpisodeRecord*> candidates = matches;
        // Among candidates already found by number or date, the best title is accepted whatever
        // its score. When the whole guide has to serve, nothing else supports the match, so it
        // needs 0.8: a best score of 0.75 passes in the first case and not in the second.
        double minimum = 0.0;
        if (candidates.empty())
        {
          for (const EpisodeRecord& entry : guide)
            candidates.push_back(&entry);
          minimum = 0.8;
        }
        std::vector<std::string> titles;
        // The titles are put in the same order as the candidates, because the index found in one
        // list is used in the other.
        for (const EpisodeRecord* candidate : candidates)
        {
          std::string title = candidate->cScraperUrl.m_title;
          TextUtils::ToLower(title);
          titles.push_back(title);
        }
        std::string wanted = record.strTitle;
        TextUtils::ToLower(wanted);
        double score = 0.0;
        const int best = TextUtils::BestMatchIndex(wanted, titles, score);
        if (best >= 0 && score >= minimum)
        {
          match = candidates[static_cast<size_t>(best)];
          CLog::Log(LOGDEBUG,
                    "%s fuzzy title match for show: '%s', title: '%s', match: '%s', score: %f "
                    ">= %f",
                    Function, show.m_strTitle.c_str(), record.strTitle.c_str(),
                    titles[static_cast<size_t>(best)].c_str(), score, minimum);
        }
      }
    }

    if (match != nullptr)
    {
      // A fresh item takes the scraped details, so nothing set on the one used for the NFO gets
      // mixed in.
      CFileItem episode(record.strPath, false);
      CommitWrites();
      CVideoInfoDownloader downloader(scraper);
      if (!downloader.FetchEpisodeDetails(match->cScraperUrl, *episode.GetVideoInfoTag(), progress))
        return InfoNotFound;
      CVideoInfoTag& tag = *episode.GetVideoInfoTag();
      // The guide's numbers only fill what the downloaded details left at -1.
      if (tag.GetSeason() == -1)
        tag.SetSeason(match->iSeason);
      if (tag.GetEpisode() == -1)
        tag.SetEpisode(match->iEpisode);
      if (StoreVideo(episode, ScraperContentTvShows, record.isFolder, useLocal, &show) < 0)
        return InfoError;
    }
    else
      CLog::Log(LOGDEBUG,
                "%s - no match for show: '%s', season: %d, episode: %d.%d, airdate: '%s', "
                "title: '%s'",
                Function, show.m_strTitle.c_str(), record.iSeason, record.iEpisode,
                record.iSubepisode, record.cDate.GetAsLocalizedDate().c_str(),
                record.strTitle.c_str());
  }
  // Means that the pass went through, not that something was stored: it is also the answer when
  // every record was already in the library or found no match.
  return InfoAdded;
}

} // namespace VIDEO
