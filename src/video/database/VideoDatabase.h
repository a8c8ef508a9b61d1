#pragma once

#include "database/Database.h"
#include "items/Field.h"
#include "items/SortUtils.h"
#include "paths/UrlOptions.h"
#include "video/VideoInfoTag.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IProgressBarHandle;
class IProgressDialog;
class CFileItem;
class CFileItemList;
class CVideoSettings;
class CVideoDbUrl;
struct VideoFolderSearch;
struct SortRequest;

namespace dbiplus
{
class FieldValue;
class RowReader;
using Row = std::vector<FieldValue>;
} // namespace dbiplus

struct VideoColumn;

// Content a scraper fills a folder with, as the add-on system numbers it.
enum ScraperContent : int
{
  ScraperContentMovies = 0,
  ScraperContentTvShows = 1,
  ScraperContentMusicVideos = 2,
  ScraperContentAlbums = 3,
  ScraperContentArtists = 4,
  ScraperContentNone = 5,
};

// "movies", "tvshows", "musicvideos", "albums", "artists"; other words,
// lower-cased first, and "" give ScraperContentNone.
ScraperContent TranslateScraperContent(const std::string& word);
// The stored word of a content: "unknown" for none, "" outside the range.
std::string TranslateScraperContent(ScraperContent content);

// The scraper add-on a folder is assigned: its id, the content it was set
// to and its settings for that folder (XML text).
struct PathScraper
{
  std::string addonId;
  ScraperContent content = ScraperContentNone;
  std::string pathSettings;
};
using PathScraperPtr = std::shared_ptr<PathScraper>;

// How a library source is scanned.
struct ScanSettings
{
  // Folder names serve as titles, below the source and at its root.
  bool parentName = false;
  bool parentNameRoot = false;
  int recurse = 1;
  // Left out of library updates.
  bool noUpdate = false;
  // Left out of scanning.
  bool exclude = false;
};

// The video library: movies, tv shows with seasons and episodes, music
// videos, their files and folders, people and lookup values, art, bookmarks,
// per-file settings and stream details ("ZeVozora", schema 100, upgradable
// from 75). Each caller makes, opens and closes its own object; no method
// takes a lock, and every method runs on the main dataset unless it says
// otherwise, so no method may be called while a caller walks its rows.
class CVideoDatabase : public CDatabase
{
public:
  CVideoDatabase() = default;
  ~CVideoDatabase() override = default;

  // With the "videodatabase" connection record of the advanced settings.
  bool Open() override;

  int GetMinSchemaVersion() const override { return 75; }
  int GetSchemaVersion() const override { return 100; }
  const char* GetBaseDBName() const override { return "ZeVozora"; }
  // The "version" child of a library export.
  virtual int ExportVersion() const { return 1; }

  // Folders and files. Paths are compared in their normal form: archive
  // members and stacks by their parent folder, folders with a trailing
  // separator.
  int GetPathId(const std::string& path);
  int AddPath(const std::string& path, const std::string& parentPath = std::string(),
              const std::string& dateAdded = std::string());
  // The hash of exactly that stored text, no normal form.
  bool GetPathHash(const std::string& path, std::string& hash);
  bool SetPathHash(const std::string& path, const std::string& hash);
  bool GetSourcePath(const std::string& path, std::string& sourcePath, ScanSettings& settings);
  // Appends the stored folders at or below the base path, but not disc
  // folders (DVD, Blu-ray).
  bool GetSubPaths(const std::string& basePath, std::vector<std::pair<int, std::string>>& paths);
  // The source folders a library update walks.
  bool GetPaths(std::set<std::string>& paths);
  bool GetPathsLinkedToTvShow(int idShow, std::vector<std::string>& paths);
  bool GetPathsForTvShow(int idShow, std::set<int>& paths);
  int AddFile(const std::string& fullPath);
  int AddFile(const CFileItem& item);
  int GetFileId(const std::string& fullPath);
  int GetFileId(const CFileItem& item);
  // Dates the file by the "dateadded" rule of the video library settings.
  void UpdateFileDateAdded(int idFile, const std::string& fullPath);
  // The row count of a select whose rows stay in the main dataset; -1 on
  // failure.
  int RunQuery(const std::string& sql);
  // With the library locked, the condition that leaves out the rows of the
  // view (movie_view and the like) whose folder the user may not open, in
  // a locked source or in none; empty when nothing is left out.
  std::string LockedPathsCondition(const std::string& view);
  // Whether the thread's caller may reach the library item by its id: a
  // client one its listings show, of no locked source (the caller rule logs
  // a refusal).
  static bool MayReach(const CVideoInfoTag& tag);
  // Hands each row of a select to `reader` as it is read, keeping none,
  // logged as RunQuery logs; raises as the dataset's QueryEachRow does.
  void ReadEachRow(const std::string& sql, const dbiplus::RowReader& reader);

  static void SplitFilePath(const std::string& fullPath, std::string& path, std::string& fileName);
  // The file name alone for stacks, archive members and plug-in folders.
  static std::string BuildFilePath(const std::string& path, std::string_view fileName);

  // Items and their ids; -1 stands for none.
  int GetMovieId(const std::string& path);
  int GetTvShowId(const std::string& path);
  // With an episode hint, the file's episode of that number (and season,
  // with a season hint).
  int GetEpisodeId(const std::string& path, int episodeHint = -1, int seasonHint = -1);
  int GetMusicVideoId(const std::string& path);
  bool HasMovieInfo(const std::string& path);
  bool HasTvShowInfo(const std::string& path);
  bool HasEpisodeInfo(const std::string& path);
  bool HasMusicVideoInfo(const std::string& path);
  int AddMovie(const std::string& path);
  int AddMusicVideo(const std::string& path);
  int AddEpisode(int idShow, const std::string& path);
  int AddTvShow();
  bool AddTvShowPath(int idShow, const std::string& path, const std::string& parentPath);
  // Named values: found by name first, created when missing. Names are
  // stored and looked up by their first 255 bytes.
  int AddToTable(const std::string& table, const std::string& firstField,
                 const std::string& secondField, const std::string& value);
  int AddSet(const std::string& name, const std::string& overview = std::string());
  int AddTag(const std::string& name);
  int AddActor(const std::string& name, const std::string& thumbURLs,
               const std::string& thumb = std::string());
  // An art type with a dot is derived, never stored.
  void SetArtForItem(int mediaId, const std::string& mediaType, const std::string& artType,
                     const std::string& url);
  void SetArtForItem(int mediaId, const std::string& mediaType,
                     const std::map<std::string, std::string>& art);
  // Adds to the map; an art type already in it keeps its URL. True when the
  // map holds anything afterwards.
  bool GetArtForItem(int mediaId, const std::string& mediaType,
                     std::map<std::string, std::string>& art);
  std::string GetArtForItem(int mediaId, const std::string& mediaType, const std::string& artType);
  bool ClearArtForItem(int mediaId, const std::string& mediaType, const std::string& artType);
  bool ClearArtForItem(int mediaId, const std::string& mediaType,
                       const std::set<std::string>& artTypes);
  bool GetArtTypes(const std::string& mediaType, std::vector<std::string>& artTypes);
  // Season number to season id; the first id of a number wins.
  bool GetTvShowSeasons(int idShow, std::map<int, int>& seasons);
  bool GetTvShowSeasonArt(int idShow, std::map<int, std::map<std::string, std::string>>& seasonArt);

  // Links of items to the named values. The key names the value column
  // when it is not the table's own name (people link as "actor").
  void AddToLinkTable(int mediaId, const std::string& mediaType, const std::string& table,
                      int valueId, const char* key = nullptr);
  void RemoveFromLinkTable(int mediaId, const std::string& mediaType, const std::string& table,
                           int valueId);
  // Fresh: the item has no links in this table yet, so none is looked up.
  void AddItemLinks(int mediaId, const std::string& mediaType, const std::string& table,
                    const std::vector<std::string>& values, bool fresh = false);
  void UpdateItemLinks(int mediaId, const std::string& mediaType, const std::string& table,
                       const std::vector<std::string>& values);
  void AddItemActorLinks(int mediaId, const std::string& mediaType, const std::string& table,
                         const std::vector<std::string>& names, bool fresh = false);
  void UpdateItemActorLinks(int mediaId, const std::string& mediaType, const std::string& table,
                            const std::vector<std::string>& names);
  void AddItemTag(int mediaId, int tagId, const std::string& mediaType);
  void RemoveItemTag(int mediaId, int tagId, const std::string& mediaType);
  void RemoveItemTags(int mediaId, const std::string& mediaType);
  // A second link of the same actor to the item, in any role, is not added.
  void AddActorLink(int mediaId, const std::string& mediaType, int actorId, const std::string& role,
                    int order);
  // Entries without an order are numbered after the highest given one.
  void AddItemCast(int mediaId, const std::string& mediaType, const std::vector<CastEntry>& cast,
                   bool fresh = false);
  bool LinkMovieToTvshow(int idMovie, int idShow, bool remove);
  bool IsLinkedToTvshow(int idMovie);
  // The ids of the tv shows a movie is linked to, appended.
  bool GetLinksToTvShow(int idMovie, std::vector<int>& ids);

  // The generic columns of a media table from the tag, as one assignment list.
  std::string BuildColumnValues(const CVideoInfoTag& tag, int count, const VideoColumn* columns);
  // Each writer is one transaction: a failure anywhere leaves the item as
  // it was. Ids below 0 are looked up or added; -1 on failure.
  int SetDetailsForMovie(const std::string& path, const CVideoInfoTag& details,
                         const std::map<std::string, std::string>& artwork, int idMovie = -1);
  // Rewrites the row and only the link groups named in the set.
  int UpdateDetailsForMovie(int idMovie, const CVideoInfoTag& details,
                            const std::map<std::string, std::string>& artwork,
                            const std::set<std::string>& updatedDetails);
  int SetDetailsForMovieSet(const CVideoInfoTag& details,
                            const std::map<std::string, std::string>& artwork, int idSet = -1);
  // The first folder already linked to a show names it, else a show of the
  // same identifier, or title and premiere date; else a new show.
  int SetDetailsForTvShow(const std::vector<std::pair<std::string, std::string>>& paths,
                          const CVideoInfoTag& details,
                          const std::map<std::string, std::string>& artwork,
                          const std::map<int, std::map<std::string, std::string>>& seasonArt);
  bool UpdateDetailsForTvShow(int idShow, const CVideoInfoTag& details,
                              const std::map<std::string, std::string>& artwork,
                              const std::map<int, std::map<std::string, std::string>>& seasonArt);
  // Season -1 is the row for all seasons; an empty name keeps the stored one.
  int SetDetailsForSeason(const CVideoInfoTag& details,
                          const std::map<std::string, std::string>& artwork, int idShow,
                          int idSeason = -1);
  // An episode id of 0 counts as absent; a music video id of 0 as existing.
  int SetDetailsForEpisode(const std::string& path, const CVideoInfoTag& details,
                           const std::map<std::string, std::string>& artwork, int idShow,
                           int idEpisode = -1);
  int SetDetailsForMusicVideo(const std::string& path, const CVideoInfoTag& details,
                              const std::map<std::string, std::string>& artwork, int idMVideo = -1);
  // The writer of the media type; -1 for an empty or unknown type.
  int SetDetailsForItem(int id, const std::string& mediaType, const CVideoInfoTag& details,
                        const std::map<std::string, std::string>& artwork);
  int GetMatchingTvShow(const CVideoInfoTag& details);
  int GetSeasonId(int idShow, int season);
  int AddSeason(int idShow, int season);

  // Deletes. The file row stays with its play state; keepId removes
  // nothing (the writers rewrite the item in place).
  void DeleteMovie(int idMovie, bool keepId = false);
  void DeleteTvShow(int idShow);
  void DeleteEpisode(int idEpisode, bool keepId = false);
  void DeleteMusicVideo(int idMVideo, bool keepId = false);
  void DeleteSet(int idSet);
  // Content 1 movies, 2 tv shows, 3 music videos.
  void DeleteTag(int idTag, int contentType);
  // A negative set id detaches the movie.
  void AssignMovieToSet(int idMovie, int idSet);
  // The first field of the first row as an id; -1 when none or not above 0.
  int GetSingleId(const std::string& query);

  // One column of one row; false for an empty table or column name.
  bool SetSingleValue(const std::string& table, const std::string& column, const std::string& value,
                      const std::string& conditionColumn = std::string(),
                      unsigned int conditionValue = 0);
  // Content 1 movies, 2 tv shows, 3 music videos, 4 episodes; column cNN.
  bool SetSingleValue(int contentType, int id, int column, const std::string& value);
  bool SetSingleValue(int contentType, int id, Field field, const std::string& value);
  // Media types without a rating change nothing and still answer true.
  bool SetVideoUserRating(int id, int rating, const std::string& mediaType);

  void AnnounceRemove(const std::string& mediaType, int id, bool transaction = false);
  void AnnounceUpdate(const std::string& mediaType, int id);
  // The path is read again by the next scan (and its parent, where the
  // scraper's content folds folders into one item).
  void InvalidatePathHash(const std::string& path);

  // Transactions nest: only the outermost commit or rollback reaches the
  // connection, and a rollback inside makes the outer commit roll back, so
  // a writer's failure after a nested step leaves no half item.
  void BeginTransaction();
  bool CommitTransaction() override;
  void RollbackTransaction();

  // A scan's writes gathered into one transaction and committed a batch at a
  // time: a commit waits for the disk several times, so a batch of items
  // costs what one item did. Each outermost writer inside it stays all or
  // nothing on its own (a failed one is undone alone), and after a crash a
  // batch is whole or absent. What AfterCommit is given meanwhile waits for
  // the commit, so that no one is told of rows others cannot read yet. On
  // SQLite only: false elsewhere (a server's writers retry their own
  // transactions) and when a transaction is open already.
  bool BeginWriteBatch();
  // Commits the batch, then runs what waited for it; false when the commit
  // failed, and then the batch is absent and what waited is dropped.
  bool CommitWriteBatch();
  bool InWriteBatch() const { return m_batchOpen; }
  // Runs `action` now, or after the open batch commits.
  void AfterCommit(std::function<void()> action);

  // Item details. The getters answer true when the filled tag is not
  // empty; an id with no row gives the empty tag. A negative id finds the
  // item by its path.
  bool GetMovieInfo(const std::string& path, CVideoInfoTag& details, int idMovie = -1);
  // The item, when given, also gets the show's dates and episode counts.
  bool GetTvShowInfo(const std::string& path, CVideoInfoTag& details, int idShow = -1,
                     CFileItem* item = nullptr);
  bool GetEpisodeInfo(const std::string& path, CVideoInfoTag& details, int idEpisode = -1);
  bool GetMusicVideoInfo(const std::string& path, CVideoInfoTag& details, int idMVideo = -1);
  // Completes the file-level fields; what the tag already holds wins where
  // it is the larger play count, a valid date or a set resume point.
  bool GetFileInfo(const std::string& path, CVideoInfoTag& details);
  // The path's movie, episode or music video, else its file-level state.
  bool LoadItemInfo(const std::string& path, CVideoInfoTag& details);
  // The items that name the person as actor or director.
  void GetMoviesByActor(const std::string& name, CFileItemList& items);
  void GetTvShowsByActor(const std::string& name, CFileItemList& items);
  void GetEpisodesByActor(const std::string& name, CFileItemList& items);
  // One item per music video and artist link; an empty name lists all.
  void GetMusicVideosByArtist(const std::string& artist, CFileItemList& items);
  // Links, people and generic columns of a show go before they are written
  // again; its tags, art, seasons and folders stay.
  void DeleteDetailsForTvShow(int idShow);

  // Rows of the views to tags. A row form without details runs no query.
  // A row narrower than the reader needs raises std::out_of_range.
  static void FillTagFromColumns(const dbiplus::Row& row, int count, const VideoColumn* columns,
                                 CVideoInfoTag& details, int first);
  CVideoInfoTag GetDetailsForMovie(const dbiplus::Dataset& dataset);
  CVideoInfoTag GetDetailsForMovie(const dbiplus::Row* row, bool getDetails = false);
  CVideoInfoTag GetDetailsForTvShow(const dbiplus::Dataset& dataset, CFileItem* item = nullptr);
  CVideoInfoTag GetDetailsForTvShow(const dbiplus::Row* row, bool getDetails = false,
                                    CFileItem* item = nullptr);
  CVideoInfoTag GetDetailsForEpisode(const dbiplus::Dataset& dataset, bool getDetails = false);
  CVideoInfoTag GetDetailsForEpisode(const dbiplus::Row* row, bool getDetails = false);
  CVideoInfoTag GetDetailsForMusicVideo(const dbiplus::Dataset& dataset, bool getDetails = false);
  CVideoInfoTag GetDetailsForMusicVideo(const dbiplus::Row* row, bool getDetails = false);
  // The same into a tag made for it: a listing fills the tag its item keeps.
  // Row is dbiplus::Row, const when the row is kept; a listing that frees
  // each row once read passes it writable and its texts are moved out.
  template<class Row>
  void ReadMovieRow(Row& row, bool getDetails, CVideoInfoTag& details);
  template<class Row>
  void ReadTvShowRow(Row& row, bool getDetails, CFileItem* item, CVideoInfoTag& details);
  template<class Row>
  void ReadEpisodeRow(Row& row, bool getDetails, CVideoInfoTag& details);
  template<class Row>
  void ReadMusicVideoRow(Row& row, bool getDetails, CVideoInfoTag& details);
  // Appended; a name already listed keeps its first role and order.
  void GetCast(int mediaId, const std::string& mediaType, std::vector<CastEntry>& cast);
  void GetTags(int mediaId, const std::string& mediaType, std::vector<std::string>& tags);
  // On a dataset of its own, so either dataset may be in use.
  bool GetStreamDetails(CVideoInfoTag& tag);
  bool GetResumePoint(CVideoInfoTag& tag);

  // Bookmarks (types of CBookmark::Type). An unknown file leaves the list
  // untouched; a stack of disc images lists its last member first.
  void GetBookMarksForFile(const std::string& path, std::vector<CBookmark>& bookmarks,
                           int type = CBookmark::STANDARD, bool append = false, int part = 0);
  bool GetResumeBookMark(const std::string& path, CBookmark& bookmark);
  void AddBookMarkToFile(const std::string& path, const CBookmark& bookmark,
                         int type = CBookmark::STANDARD);
  void ClearBookMarkOfFile(const std::string& path, const CBookmark& bookmark,
                           int type = CBookmark::STANDARD);
  void ClearBookMarksOfFile(int idFile, int type = CBookmark::STANDARD);
  bool GetBookMarkForEpisode(const CVideoInfoTag& tag, CBookmark& bookmark);
  void AddBookMarkForEpisode(const CVideoInfoTag& tag, const CBookmark& bookmark);
  void DeleteBookMarkForEpisode(const CVideoInfoTag& tag);
  void GetEpisodesByFile(const std::string& path, std::vector<CVideoInfoTag>& episodes);
  // newFile: a file row just made, which has no stream rows to replace.
  void SetStreamDetailsForFileId(const CStreamDetails& details, int idFile, bool newFile = false);
  void SetStreamDetailsForFile(const CStreamDetails& details, const std::string& path);
  // Content 1 movies, 2 tv shows (a folder), 3 music videos, 4 episodes.
  void GetFilePathById(int id, std::string& path, int contentType);

  // The player settings of one file; a file without them leaves the record
  // as it was and answers false. An empty path erases those of every file,
  // a folder those of the files at and below it.
  bool GetVideoSettings(int idFile, CVideoSettings& settings);
  void SetVideoSettings(const std::string& path, const CVideoSettings& settings);
  void EraseVideoSettings(const std::string& path);
  // The end times of a stack's parts, whole seconds; true when they add up
  // to more than 0.
  bool GetStackTimes(const std::string& path, std::vector<int>& times);
  void SetStackTimes(const std::string& path, const std::vector<int>& times);

  // Play state of files. A library item's tag, given beside the item or
  // else its own, gives a "videodb://" item its file and names the item in
  // the update announcement.
  // 0 for a negative id or a file without a row; -1 on failure.
  int GetPlayCount(int idFile);
  // Count 0 clears the count; an invalid date is now for a count, none
  // without.
  void SetPlayCount(const CFileItem& item, int count, const CDateTime& date = CDateTime(),
                    const CVideoInfoTag* tag = nullptr);
  // Count + 1 and last played now.
  void IncreasePlayCount(const CFileItem& item, const CVideoInfoTag* tag = nullptr);
  // Last played now, the count kept.
  void RefreshLastPlayed(const CFileItem& item, const CVideoInfoTag* tag = nullptr);

  // Listings by URL. Each item carries its full tag and a path below the
  // base path; the list's "total" counts the matching items before paging.
  // With a sort field the rows are sorted and cut in memory, without one
  // the SQL pages. In locked mode items of locked sources are left out.
  bool GetFilter(CDbUrl& url, Filter& filter, SortRequest& sorting) override;
  bool GetMoviesByWhere(const std::string& basePath, const Filter& filter, CFileItemList& items,
                        const SortRequest& sorting);
  bool GetTvShowsByWhere(const std::string& basePath, const Filter& filter, CFileItemList& items,
                         const SortRequest& sorting);
  bool GetEpisodesByWhere(const std::string& basePath, const Filter& filter, CFileItemList& items,
                          bool withShowPath, const SortRequest& sorting);
  bool GetMusicVideosByWhere(const std::string& basePath, const Filter& filter,
                             CFileItemList& items, const SortRequest& sorting);
  // The sets of the movies the filter selects, one folder each (a set of
  // one movie as the movie when asked, after the sets); movies without a set
  // are left out.
  bool GetSetsByWhere(const std::string& basePath, const Filter& filter, CFileItemList& items,
                      bool ignoreSingleMovieSets = false);
  // Ids above 0 (movies) or other than -1 (the rest) narrow the listing.
  bool GetMoviesNav(const std::string& basePath, CFileItemList& items, int idGenre, int idYear,
                    int idActor, int idDirector, int idStudio, int idCountry, int idSet, int idTag,
                    const SortRequest& sorting);
  bool GetTvShowsNav(const std::string& basePath, CFileItemList& items, int idGenre, int idYear,
                     int idActor, int idDirector, int idStudio, int idTag,
                     const SortRequest& sorting);
  // Season -1 lists all seasons and then the movies linked to the show.
  bool GetEpisodesNav(const std::string& basePath, CFileItemList& items, int idGenre, int idYear,
                      int idActor, int idDirector, int idShow, int idSeason,
                      const SortRequest& sorting);
  bool GetMusicVideosNav(const std::string& basePath, CFileItemList& items, int idGenre, int idYear,
                         int idArtist, int idDirector, int idStudio, int idAlbum, int idTag,
                         const SortRequest& sorting);
  // Newest first; a limit of 0 is the configured count.
  bool GetRecentlyAddedMoviesNav(const std::string& basePath, CFileItemList& items,
                                 unsigned int limit = 0);
  bool GetRecentlyAddedEpisodesNav(const std::string& basePath, CFileItemList& items,
                                   unsigned int limit = 0);
  bool GetRecentlyAddedMusicVideosNav(const std::string& basePath, CFileItemList& items,
                                      unsigned int limit = 0);
  // Media type "movie", "tvshow", "episode" or "musicvideo".
  bool GetSortedVideos(const std::string& mediaType, const std::string& basePath,
                       const SortRequest& sorting, CFileItemList& items,
                       const Filter& filter = Filter());
  // Pairs of (2, music video id); the number delivered.
  int GetMusicVideoIDs(const std::string& where, std::vector<std::pair<int, int>>& ids);
  // Content "movies", "tvshows", "episodes" or "musicvideos"; the items get
  // their files' paths. True when the list holds any item afterwards.
  bool GetItemsInPath(const std::string& content, const std::string& path, CFileItemList& items);

  // Grouping folders below a base path, one per entry with the entry's id
  // appended; content 1 movies, 2 tv shows, 3 music videos (4 episodes for
  // people). Count only gives one item whose "total" is the count. In locked
  // mode entries whose media lie only in locked sources are left out.
  // Kind "genre", "country", "studio" or "tag".
  bool GetNavCommon(const std::string& basePath, CFileItemList& items, const char* kind,
                    int content, const Filter& filter = Filter(), bool countOnly = false);
  // Kind "actor", "director" or "writer".
  bool GetPeopleNav(const std::string& basePath, CFileItemList& items, const char* kind,
                    int content, const Filter& filter = Filter(), bool countOnly = false);
  bool GetActorsNav(const std::string& basePath, CFileItemList& items, int content,
                    const Filter& filter = Filter(), bool countOnly = false);
  bool GetYearsNav(const std::string& basePath, CFileItemList& items, int content,
                   const Filter& filter = Filter());
  bool GetMusicVideoAlbumsNav(const std::string& basePath, CFileItemList& items,
                              const Filter& filter = Filter(), bool countOnly = false);
  // The seasons of the shows the ids narrow to (-1 not given), a folder each
  // below the base path; with a show id and the flag, the movies linked to
  // the show follow.
  bool GetSeasonsNav(const std::string& basePath, CFileItemList& items, int idActor, int idDirector,
                     int idGenre, int idYear, int idShow, bool withLinkedMovies = true);
  bool GetSeasonsByWhere(const std::string& basePath, const Filter& filter, CFileItemList& items);
  // Dispatch on the URL's media and item type (words in any case).
  bool GetItems(const std::string& basePath, CFileItemList& items, const Filter& filter,
                const SortRequest& sorting);
  bool GetItems(const std::string& basePath, const std::string& mediaType,
                const std::string& itemType, CFileItemList& items, const Filter& filter,
                const SortRequest& sorting);
  bool GetItems(const std::string& basePath, int content, const std::string& itemType,
                CFileItemList& items, const Filter& filter, const SortRequest& sorting);
  // The name of one grouping entry by item type ("genres", "years", ...).
  std::string GetItemById(const std::string& itemType, int id);

  // Title and name searches: the matching rows as items that open them in
  // the library, appended to the list. The text matches anywhere in the
  // value, its characters taken literally.
  void GetMovieGenresByName(const std::string& text, CFileItemList& items);
  void GetTvShowGenresByName(const std::string& text, CFileItemList& items);
  void GetMovieActorsByName(const std::string& text, CFileItemList& items);
  void GetTvShowsActorsByName(const std::string& text, CFileItemList& items);
  // An empty text lists every artist.
  void GetMusicVideoArtistsByName(const std::string& text, CFileItemList& items);
  void GetMusicVideoGenresByName(const std::string& text, CFileItemList& items);
  void GetMusicVideoAlbumsByName(const std::string& text, CFileItemList& items);
  void GetMusicVideosByAlbum(const std::string& text, CFileItemList& items);
  void GetMoviesByName(const std::string& text, CFileItemList& items);
  void GetTvShowsByName(const std::string& text, CFileItemList& items);
  void GetEpisodesByName(const std::string& text, CFileItemList& items);
  void GetMusicVideosByName(const std::string& text, CFileItemList& items);
  void GetEpisodesByPlot(const std::string& text, CFileItemList& items);
  void GetMoviesByPlot(const std::string& text, CFileItemList& items);
  void GetMovieDirectorsByName(const std::string& text, CFileItemList& items);
  void GetTvShowsDirectorsByName(const std::string& text, CFileItemList& items);
  void GetMusicVideoDirectorsByName(const std::string& text, CFileItemList& items);

  // Look-ups by id; "" when unknown.
  std::string GetGenreById(int id);
  std::string GetCountryById(int id);
  std::string GetSetById(int id);
  std::string GetTagById(int id);
  std::string GetPersonById(int id);
  std::string GetStudioById(int id);
  std::string GetTvShowTitleById(int id);
  std::string GetMusicVideoAlbumById(int id);
  // A movie set holds more than one movie.
  bool HasSets();
  // Content 1 movies, 2 tv shows, 3 music videos.
  bool HasContent(int contentType);
  // -1 for an unknown episode; on the second dataset.
  int GetTvShowForEpisode(int idEpisode);
  int GetSeasonForEpisode(int idEpisode);
  // The scraper of the folder or of its nearest configured parent, with the
  // scan settings it gives the folder; null when none applies.
  PathScraperPtr GetScraperForPath(const std::string& path);
  PathScraperPtr GetScraperForPath(const std::string& path, ScanSettings& settings);
  PathScraperPtr GetScraperForPath(const std::string& path, ScanSettings& settings,
                                   bool& foundDirectly);
  // What the look-up read of the path's own row, where that row is the one
  // GetPathHash(path) reads: a scan then needs no second read for the hash.
  struct OwnPathRow
  {
    bool known = false; // false: ask GetPathHash
    bool found = false;
    std::string hash;
  };
  PathScraperPtr GetScraperForPath(const std::string& path, ScanSettings& settings,
                                   bool& foundDirectly, OwnPathRow& ownRow);
  // While on, the look-up keeps what each parent folder's rows give the
  // folders below it, so that a scan reads a parent's rows once and not for
  // each sub-folder. Off forgets them, as does a change of assignment made
  // through this object.
  void KeepInheritedScrapers(bool keep);
  // "movies", "tvshows", "seasons", "episodes", "musicvideos"; "" without a
  // scraper.
  std::string GetContentForPath(const std::string& path);
  // The where clause is the caller's SQL condition.
  bool GetRandomMusicVideo(CFileItem* item, int& id, const std::string& where);
  // -1 when nothing matches; the artist's person id when album and title
  // are empty.
  int GetMatchingMusicVideo(const std::string& artist, const std::string& album = std::string(),
                            const std::string& title = std::string());

  // Removes in one transaction the files whose media is gone or lies in no
  // video source, their items, vanished folders, shows left without a folder
  // and names nothing uses. The bar, when given, replaces the dialog; the
  // dialog is shown, and the user asked about unreachable sources, only with
  // showDialog. Empty paths: every file is checked. Any failure or a
  // cancelled dialog rolls the whole run back.
  void CleanDatabase(IProgressBarHandle* progressBar = nullptr,
                     const std::set<int>& paths = std::set<int>(), bool showDialog = false);

  // Writes the library out: one "videodb.xml" with copies of the art in a
  // dated folder inside `folder`, or one NFO beside each item's media.
  // Single-file mode always exports images and actor thumbnails and never
  // overwrites; of an earlier export into the same dated folder it removes
  // only what that export listed. Nothing is written through a link: a
  // link in the dated folder's place refuses the export, said on the
  // screen. Changes nothing in the database. False when the export was
  // refused, cancelled or failed.
  bool ExportToXML(const std::string& folder, bool singleFile = true, bool images = false,
                   bool actorThumbs = false, bool overwrite = false);
  // Adds what a single-file export in that folder holds through the scanner.
  void ImportFromXML(const std::string& folder);
  // The thumbnail of each cast member that has one, into the actors folder,
  // or in per-item mode into ".actors" beside the item.
  // The files written go into `written`, when given.
  void ExportCastThumbs(const std::string& actorsFolder, const CVideoInfoTag& tag, bool perItem,
                        bool overwrite, std::vector<std::string>* written = nullptr);
  // A file for the name inside the folder: blanks become "_", the name is
  // made legal and can never leave the folder.
  static std::string SafeFilePath(const std::string& folder, const std::string& name);

  // Content and scraper assignment of folders.
  void RemoveContentForPath(const std::string& path, IProgressDialog* progress = nullptr);
  void SetScraperForPath(const std::string& path, const PathScraperPtr& scraper,
                         const ScanSettings& settings);
  bool ScraperInUse(const std::string& addonId);
  bool UsesFolderNames(const std::string& path, bool shows);
  // Play counts and unset resume points of the listed files of a folder.
  bool GetPlayCounts(const std::string& path, CFileItemList& items);
  void UpdateFanart(const CFileItem& item, int contentType);
  void UpdateMovieTitle(int id, const std::string& title, int contentType);
  bool UpdateVideoSortTitle(int id, const std::string& sortTitle, int contentType);

  enum class ItemKind
  {
    Movies,
    TvShows,
    Episodes,
    MusicVideos,
  };
  // Given a row's folder and its file's whole path (empty for a show).
  using PathFilter = std::function<bool(const std::string& path, const std::string& file)>;
  // An unsorted listing of one kind that makes items only of the rows whose
  // folder and file `wanted` accepts: merging a folder needs few of many
  // rows, and the others are not read further.
  bool GetWantedItemsByWhere(ItemKind kind, const std::string& basePath, const Filter& filter,
                             CFileItemList& items, const PathFilter& wanted);

protected:
  void CreateTables() override;
  void CreateAnalytics() override;
  void CreateKeyIndexes() override;
  void UpdateTables(int version) override;
  virtual void CreateViews();

private:
  bool IsOpen() const;
  // The path's id; `inserted` tells whether its row was made here.
  int AddPathRow(const std::string& path, const std::string& parentPath,
                 const std::string& dateAdded, bool& inserted);
  // A new file row carries dateAdded when one is given; absent: a look-up
  // in this transaction found no such file.
  int AddFileRow(const std::string& fullPath, bool absent, const std::string& dateAdded,
                 bool& inserted);
  // answered: the path was found and its files searched.
  int LookUpFileId(const std::string& fullPath, bool& answered);
  // fileAbsent: the path's file was searched for and not found.
  int LookUpMovieId(const std::string& path, bool& fileAbsent);
  static CDateTime DateAddedOf(const std::string& fullPath);
  // The movie row for a path known to have none; idFile is its file,
  // newFile whether that file row was made here, newMovie whether the movie
  // row was (another program may have added it meanwhile).
  int InsertMovie(const std::string& path, bool fileAbsent, int& idFile, bool& newFile,
                  bool& newMovie);
  // Plain inserts for items known to have no such rows yet.
  void InsertLink(int mediaId, const std::string& mediaType, const std::string& table, int valueId,
                  const std::string& key);
  void InsertActorLink(int mediaId, const std::string& mediaType, int actorId,
                       const std::string& role, int order);
  void InsertArtForItem(int mediaId, const std::string& mediaType,
                        const std::map<std::string, std::string>& art);
  void AddLookupIndices(const char* table);
  void AddLinkIndices(const char* table, const char* key);
  void UpdateParentPaths();
  void MergeDuplicateShows();
  void SplitMultiPathLinks();
  void CleanLookupNames();
  void LinkEpisodesToSeasons();
  // The season and episode number of an episode row.
  bool GetEpisodeNumbers(int idEpisode, int& season, int& episode);
  bool IsOpenWithSecond() const;
  // The items of one media type among the files to test (ids joined by
  // commas) whose source is present or confirmed gone; their file ids go to
  // filesToDelete. pathDecisions: path id -> the folder may go.
  std::vector<int> CleanMediaType(const std::string& mediaType, const std::string& filesToTest,
                                  std::map<int, bool>& pathDecisions, std::string& filesToDelete,
                                  bool silent);
  int PlayStateFileId(const CFileItem& item, const CVideoInfoTag* tag);
  // The thumbnail set's XML to its entries.
  static void ParseThumbs(CVideoInfoTag& details);
  // A set takes the movie's art only while it has none of its own.
  void InvalidateFolderOfFile(int idFile);
  // The episode's row alone; false (logged) when the delete failed.
  bool DeleteEpisodeRow(int idEpisode);
  static std::string UserRatingAssignment(int rating);
  // The actor of that name, ignoring ASCII case; -1 when there is none.
  int FindActor(const std::string& name);
  // The play state of the first row of the query goes to the file of path.
  void CarryPlayCount(const std::string& query, const std::string& path);
  void GiveSetArtOnce(int idSet, const std::map<std::string, std::string>& artwork);
  // The writers' bodies, each its own transaction.
  int StoreMovie(const std::string& path, const CVideoInfoTag& details,
                 const std::map<std::string, std::string>& artwork, int idMovie);
  int StoreMovieUpdate(int idMovie, const CVideoInfoTag& details,
                       const std::map<std::string, std::string>& artwork,
                       const std::set<std::string>& updatedDetails);
  int StoreMovieSet(const CVideoInfoTag& details, const std::map<std::string, std::string>& artwork,
                    int idSet);
  int StoreTvShow(const std::vector<std::pair<std::string, std::string>>& paths,
                  const CVideoInfoTag& details, const std::map<std::string, std::string>& artwork,
                  const std::map<int, std::map<std::string, std::string>>& seasonArt);
  bool StoreTvShowUpdate(int idShow, const CVideoInfoTag& details,
                         const std::map<std::string, std::string>& artwork,
                         const std::map<int, std::map<std::string, std::string>>& seasonArt);
  int StoreSeason(const CVideoInfoTag& details, const std::map<std::string, std::string>& artwork,
                  int idShow, int idSeason);
  int StoreEpisode(const std::string& path, const CVideoInfoTag& details,
                   const std::map<std::string, std::string>& artwork, int idShow, int idEpisode);
  int StoreMusicVideo(const std::string& path, const CVideoInfoTag& details,
                      const std::map<std::string, std::string>& artwork, int idMVideo);
  // Runs a writer again from its start when the server undid its
  // transaction (a deadlock), up to CDatabase::TransactionAttempts times in
  // all, as the music library's writers are; within an outer transaction
  // its owner does. The writer's result, below 0 for a failure.
  int Retried(const char* writer, const std::function<int()>& write);

  template<typename Make>
  void Search(const char* name, const std::string& query, const std::string& lockedQuery,
              const std::string& text, int pathColumn, CFileItemList& items, Make make);
  void SearchFolders(const VideoFolderSearch& search, const std::string& text,
                     CFileItemList& items);
  void SearchEpisodes(const char* name, const char* column, const std::string& text,
                      CFileItemList& items);
  // Fills "%s" of the query with the filter's fields and runs it with the
  // path's conditions; false on a refused path or a failed query.
  bool RunNavQuery(const std::string& basePath, const std::string& query, const Filter& filter,
                   CVideoDbUrl& url, int& rows);
  // The count of a count-only query; closes the dataset.
  int CountOf(int rows);
  bool GetItemsByWhere(ItemKind kind, const std::string& basePath, const Filter& filter,
                       CFileItemList& items, const SortRequest& sorting, bool withShowPath,
                       const PathFilter* wanted = nullptr);
  // The rows of a sorted page (the order's limits): the sort columns of
  // every row sorted in C++, then the page's whole rows left in the dataset;
  // results name them in page order. The count of page rows, -1 when the
  // order cannot be read this way; total gets the count of all rows.
  int ReadSortedPage(ItemKind kind, const std::string& basePath, const Filter& filter,
                     const std::string& clauses, const SortRequest& order, DatabaseResults& results,
                     int& total);
  void FilterByLinkedId(const char* field, const char* table, const std::string& media,
                        const char* view, const char* key, const CUrlOptions::UrlOptions& options,
                        Filter& filter);
  void FilterByLinkedName(const char* field, const char* table, const std::string& media,
                          const char* view, const char* key, const CUrlOptions::UrlOptions& options,
                          Filter& filter);

  // The last path looked up or added, while a transaction of this object is
  // open: a folder's files then need one path look-up, not one each.
  // Forgotten at each transaction's start and end and at every path delete.
  // The form a folder is stored in: a stack's or archive member's folder,
  // with a slash at the end.
  static std::string StoredPathOf(const std::string& path);
  void RememberPathId(const std::string& normalised, int id);
  void ForgetPathId();

  // A writer's own unit inside a batch, begun and ended at depth 2.
  void BeginBatchedWriter();
  bool EndBatchedWriter(bool keep);
  // False when the engine undid the batch's transaction on its own (a full
  // disk, an I/O error): its rows are gone.
  bool BatchStillOpen();
  // Drops the batch's rows and what waited for them, and begins it again.
  void RestartBatch();

  int m_transactionDepth = 0;
  bool m_transactionFailed = false;
  bool m_batchOpen = false;
  bool m_writerSavepoint = false;
  std::vector<std::function<void()>> m_afterCommit;
  // The server undid the last transaction that ended (a deadlock): its
  // work may be run again.
  bool m_lastTransactionLost = false;
  std::string m_lastPath;
  int m_lastPathId = -1;

  // What the rows from a parent folder up give a folder below it: the
  // nearest assignment or exclusion, and its level counted from that folder.
  struct InheritedScraper
  {
    enum class Outcome
    {
      Nothing,
      Excluded,
      Found
    };
    Outcome outcome = Outcome::Nothing;
    std::string addonId;
    ScraperContent content = ScraperContentNone;
    std::string pathSettings;
    bool parentName = false;
    int recurse = 0;
    bool noUpdate = false;
    int level = 1;
  };
  bool m_keepInherited = false;
  std::map<std::string, InheritedScraper> m_inherited;
};
