#pragma once

#include "core/ServiceStore.h"
#include "database/Database.h"
#include "items/SortUtils.h"

#include <string>

class CFileItemList;
class CVideoDatabase;
struct ScanSettings;

// What the video database's item readers ask of its list queries.
struct VideoDatabaseServices
{
  // Waits for: the video library's list queries.
  // The movies, tv shows or episodes of the library that match the filter's
  // join, where and group texts, as items under the base path, sorted and
  // limited by the request. Called on the caller's thread with the caller's
  // open database, which runs the query on its main dataset. Filled: true
  // when the query ran. Empty: false, and the list stays empty.
  CServiceSlot<bool(CVideoDatabase& db, const std::string& basePath,
                    const CDatabase::Filter& filter, CFileItemList& items,
                    const SortDescription& sorting)>
      getMoviesByWhere;
  // Waits for: the video library's list queries.
  CServiceSlot<bool(CVideoDatabase& db, const std::string& basePath,
                    const CDatabase::Filter& filter, CFileItemList& items,
                    const SortDescription& sorting)>
      getTvShowsByWhere;
  // Waits for: the video library's list queries.
  CServiceSlot<bool(CVideoDatabase& db, const std::string& basePath,
                    const CDatabase::Filter& filter, CFileItemList& items,
                    const SortDescription& sorting)>
      getEpisodesByWhere;
  // Waits for: the video library's scraper settings.
  // The content of the scraper that applies to the path ("movies",
  // "tvshows", ...), its scan settings and whether it was set on the path
  // itself. Empty: false, no scraper applies.
  CServiceSlot<bool(CVideoDatabase& db, const std::string& path, std::string& content,
                    ScanSettings& settings, bool& foundDirectly)>
      getScraperForPath;
  // Waits for: the GUI info manager's library flags.
  // Sets one of its library-content flags: 2 movies, 4 tv shows, 5 music
  // videos, in the info manager's numbering. Empty: nothing.
  CServiceSlot<void(int flag, bool value)> setLibraryFlag;
  // Waits for: the video library jobs.
  // Whether a scan or clean of the library runs, so that play-count
  // announcements say they belong to it. Any thread. Empty: false.
  CServiceSlot<bool()> isLibraryUpdating;
};
