#pragma once

#include "database/Database.h"
#include "music/database/Album.h"
#include "music/database/Artist.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CDateTime;
class CDbUrl;
class CURL;
class CMusicDbUrl;
class CFileItem;
class CFileItemList;
class CSong;

namespace ADDON
{
class CScraper;
using ScraperPtr = std::shared_ptr<CScraper>;
} // namespace ADDON

namespace dbiplus
{
class Dataset;
class FieldValue;
} // namespace dbiplus

// The music library: songs, albums, artists, genres, their folders, the
// links between them, album track lists, discographies, cue sheets and art
// ("ZeZovod", schema 56, upgradable from 32). Each caller makes, opens and
// closes its own object; nothing here takes a lock, and the caches belong to
// this object alone.
class CMusicDatabase : public CDatabase
{
public:
  CMusicDatabase() = default;
  ~CMusicDatabase() override;

  // With the "musicdatabase" connection record of the advanced settings.
  bool Open() override;

  int GetMinSchemaVersion() const override { return 32; }
  int GetSchemaVersion() const override { return 56; }
  const char* GetBaseDBName() const override { return "ZeZovod"; }

  // "OnUpdate" / "OnRemove" on the audio library bus.
  void AnnounceUpdate(const std::string& type, int id);
  void AnnounceRemove(const std::string& type, int id);
  // While kept (a scan), what a transaction announces goes out after its
  // commit, so that a client who hears it can read it, and never after a
  // rollback; an album record's songs go out as one update of its album.
  // Ending it sends what waits, or leaves it to the open transaction's end.
  void KeepAnnouncements(bool keep);

  // Forgets the genre, folder and artist ids looked up so far.
  void ClearIdCaches();

  // Row writers: the id of the found or new row, or -1.
  int AddPath(const std::string& path);
  int AddGenre(const std::string& name);
  int AddArtist(const std::string& name, const std::string& musicBrainzArtistId);
  int AddAlbum(const std::string& title, const std::string& musicBrainzAlbumId,
               const std::string& artist, const std::string& genre, int year, bool compilation,
               CAlbum::ReleaseType releaseType);
  int AddSong(int idAlbum, const std::string& title, const std::string& musicBrainzTrackId,
              const std::string& fullPath, const std::string& comment, const std::string& mood,
              const std::string& thumb, const std::string& artist,
              const std::vector<std::string>& genres, int track, int duration, int year,
              int timesPlayed, int startOffset, int endOffset, const CDateTime& lastPlayed,
              char rating);
  int UpdateSong(int idSong, const std::string& title, const std::string& musicBrainzTrackId,
                 const std::string& fullPath, const std::string& comment, const std::string& mood,
                 const std::string& artist, const std::vector<std::string>& genres, int track,
                 int duration, int year, int timesPlayed, int startOffset, int endOffset,
                 const CDateTime& lastPlayed, char rating);
  int UpdateAlbum(int idAlbum, const std::string& title, const std::string& musicBrainzAlbumId,
                  const std::string& artist, const std::string& genre, const std::string& moods,
                  const std::string& styles, const std::string& themes, const std::string& review,
                  const std::string& image, const std::string& label, const std::string& type,
                  int rating, int year, bool compilation, CAlbum::ReleaseType releaseType);
  int UpdateArtist(int idArtist, const std::string& name, const std::string& musicBrainzArtistId,
                   const std::string& born, const std::string& formed, const std::string& genres,
                   const std::string& moods, const std::string& styles,
                   const std::string& instruments, const std::string& biography,
                   const std::string& died, const std::string& disbanded,
                   const std::string& yearsActive, const std::string& image,
                   const std::string& fanart);

  bool AddSongArtist(int idArtist, int idSong, bool featured, int order, const std::string& name,
                     const std::string& joinPhrase);
  bool AddAlbumArtist(int idArtist, int idAlbum, bool featured, int order, const std::string& name,
                      const std::string& joinPhrase);
  bool AddSongGenre(int idGenre, int idSong, int order);
  bool AddAlbumGenre(int idGenre, int idAlbum, int order);
  bool DeleteSongArtists(int idSong);
  bool DeleteAlbumArtists(int idAlbum);
  bool DeleteAlbumGenres(int idAlbum);
  bool AddAlbumInfoSong(int idAlbum, const CSong& song);
  void AddCuesheet(const std::string& fullPath, const std::string& cueSheet);
  bool AddDiscographyEntry(int idArtist, const std::string& album, const std::string& year);
  bool DeleteDiscography(int idArtist);
  bool ResetAlbumLastScraped(int idAlbum);
  bool ResetArtistLastScraped(int idArtist);
  // True when the row has a last-scraped date, or does not exist.
  bool IsAlbumScraped(int idAlbum);
  bool IsArtistScraped(int idArtist);

  // Record writers: every step runs, and what succeeded is kept; the ids
  // found are written back into the record.
  bool AddAlbum(CAlbum& album);
  bool UpdateAlbum(CAlbum& album, bool override);
  int UpdateSong(int idSong, const CSong& song);
  bool UpdateArtist(const CArtist& artist);
  // A client's edit of one record: its fields (and genre links) in one
  // transaction, all or nothing. The album's artist credits and its songs'
  // are written anew when asked. Art, dates added and scrape marks stay.
  bool WriteArtistDetails(const CArtist& artist);
  bool WriteAlbumDetails(CAlbum& album, bool rewriteCredits);
  // The song id, or -1 when nothing was written.
  int WriteSongDetails(int idSong, const CSong& song);

  // Dates the song by the "dateadded" rule of the music library settings.
  void UpdateFileDateAdded(int idSong, const std::string& fullPath);
  // That date as stored; "" for no file.
  static std::string DateAddedText(const std::string& fullPath);

  // Art URLs of songs, albums and artists; art types with a '.' are refused.
  void SetArtForItem(int mediaId, const std::string& mediaType, const std::string& artType,
                     const std::string& url);
  void SetArtForItem(int mediaId, const std::string& mediaType,
                     const std::map<std::string, std::string>& art);
  bool GetArtForItem(int mediaId, const std::string& mediaType,
                     std::map<std::string, std::string>& art);
  std::string GetArtForItem(int mediaId, const std::string& mediaType, const std::string& artType);
  // The art of the first credited artist of a song or an album.
  bool GetArtistArtForItem(int mediaId, const std::string& mediaType,
                           std::map<std::string, std::string>& art);
  std::string GetArtistArtForItem(int mediaId, const std::string& mediaType,
                                  const std::string& artType);

  // Row readers over the views' columns by position. A row narrower than
  // the columns read raises std::out_of_range before any field is taken,
  // so a caller fails with its own log line instead of reading past it.
  using RowValues = std::vector<dbiplus::FieldValue>;
  static CSong GetSongFromRow(const RowValues& row, int offset);
  // The main dataset's current row.
  CSong GetSongFromRow();
  // A song item: its music tag, label, offsets and a path below the base
  // URL ("" or invalid: the song's own file).
  static void GetFileItemFromRow(const RowValues& row, CFileItem& item, const CDbUrl& baseUrl);
  // The base URL of a listing's song items, parsed once for all its rows.
  class CSongPaths
  {
  public:
    explicit CSongPaths(const CDbUrl& baseUrl);
    ~CSongPaths();
    // The item path of a song below the base; "" when the base is invalid.
    std::string PathOf(int idSong, std::string_view fileName);
    // The song's own file: its folder joined with its name. The rows of one
    // folder come together, so the folder's part is worked out once for them.
    std::string FileOf(std::string_view folder, std::string_view fileName);
    // A stored date and time read as the date a song was added: the songs of
    // a listing mostly share theirs, so the last one read is kept.
    const CDateTime& AddedOf(std::string_view stored);

  private:
    std::string m_fileFolder;
    std::string m_filePrefix; // the folder joined with "", for a folder that is no URL
    bool m_fileKnown = false;
    bool m_fileUrl = false;
    bool m_fileDos = false;
    std::unique_ptr<CURL> m_url;
    std::string m_folder;
    bool m_split = false;
    std::string m_head; // the URL up to and with the folder
    std::string m_tail; // options after the file name
    std::string m_addedText;
    CDateTime m_added;
  };
  static void GetFileItemFromRow(const RowValues& row, CFileItem& item, CSongPaths& paths);
  // The same for a row read once; the row is left as it was.
  static void TakeFileItemFromRow(RowValues& row, CFileItem& item, CSongPaths& paths);
  void GetFileItemFromRow(CFileItem& item, const CDbUrl& baseUrl);
  static void SetItemArtistCredits(const VECARTISTCREDITS& credits, CFileItem& item);
  static CAlbum GetAlbumFromRow(const RowValues& row, bool withImage);
  // The same for a row read once: its texts are moved into the record.
  static CAlbum TakeAlbumFromRow(RowValues& row, bool withImage);
  static CAlbum GetAlbumFromRow(const dbiplus::Dataset& dataset);
  static CArtistCredit GetArtistCreditFromRow(const RowValues& row, int offset);
  static CArtist GetArtistFromRow(const RowValues& row, bool withArt);
  static CSong GetAlbumInfoSongFromRow(const RowValues& row, int offset);

  // Record readers by id; the record is replaced only when found (a song
  // is cleared first in any case).
  bool GetSong(int idSong, CSong& song);
  bool GetAlbum(int idAlbum, CAlbum& album, bool withSongs = true);
  bool GetArtist(int idArtist, CArtist& artist, bool fetchAll = false);
  // The stored cue sheet of a song file; "" when none.
  std::string LoadCuesheet(const std::string& fullPath);
  // Append the linked ids to the list.
  bool GetAlbumsByArtist(int idArtist, std::vector<int>& albums);
  bool GetArtistsBySong(int idSong, std::vector<int>& artists);
  bool GetGenresByAlbum(int idAlbum, std::vector<int>& genres);
  bool GetGenresBySong(int idSong, std::vector<int>& genres);
  // The album artists onto the item's tag and its "albumartistid".
  bool GetArtistsByAlbum(int idAlbum, CFileItem& item);

  // Songs keyed by their full file path; the first song of a file stays.
  using SongMap = std::map<std::string, CSong>;
  bool GetSongByFilePath(const std::string& path, CSong& song, int startOffset = 0);
  int GetSongIDFromPath(const std::string& path);
  // -1 when no song lies in the folder, 0 after an error.
  int GetAlbumIdByPath(const std::string& folder);
  bool GetSongsByPath(const std::string& folder, SongMap& songs);
  // Exact: the folder alone; otherwise the folder and all below it. The
  // folders' path rows go as well. True when songs were removed.
  bool RemoveSongsFromPath(const std::string& folder, SongMap& songs, bool exact = true);
  bool GetPaths(std::set<std::string>& paths);
  // A path's own scraper and its settings, in the content table; the row
  // replaces any earlier one.
  bool SetScraperForPath(const std::string& path, const ADDON::ScraperPtr& scraper);
  // The path's row, else that of its genre, album or artist node (and of
  // the album or artist top node), else the default scraper of the add-on
  // type (9 albums, 10 artists) without stored settings.
  bool GetScraperForPath(const std::string& path, ADDON::ScraperPtr& scraper, int defaultType);
  // Whether any row names the add-on.
  bool ScraperInUse(const std::string& addonId);
  bool GetAlbumPath(int idAlbum, std::string& path);
  bool GetArtistPath(int idArtist, std::string& path);
  bool SetPathHash(const std::string& folder, const std::string& hash);
  bool GetPathHash(const std::string& folder, std::string& hash);
  // The stored hash of every folder whose path starts with `root` (every
  // folder for an empty root), added to `hashes` (an empty hash for a folder
  // stored without one).
  bool GetPathHashes(const std::string& root, std::map<std::string, std::string>& hashes);
  // Ids by name (case-blind, never by wildcard); -1 unless exactly one
  // matches (the song: the first match).
  int GetArtistByName(const std::string& name);
  int GetAlbumByName(const std::string& title, const std::string& artist = std::string());
  int GetAlbumByName(const std::string& title, const std::vector<std::string>& artists);
  int GetGenreByName(const std::string& name);
  int GetSongByArtistAndAlbumAndTitle(const std::string& artist, const std::string& album,
                                      const std::string& title);
  std::string GetGenreNameById(int idGenre);
  std::string GetArtistNameById(int idArtist);
  std::string GetAlbumNameById(int idAlbum);
  bool SetSongUserrating(const std::string& path, char rating);
  // The album's thumb, and "-" for its songs' own thumbs.
  void SetAlbumThumb(int idAlbum, const std::string& url);

  // The URL's options as conditions on the library views; an "xsp" option
  // may also set the sort and limit. False for an invalid URL or a smart
  // playlist option that does not load.
  bool GetFilter(CDbUrl& url, Filter& filter, SortRequest& sorting) override;

  // What the listings leave out for the thread's caller (the caller rule's
  // client, whose listings hide what lies in a locked source): a condition
  // on the id column of the media type ("song", "album", "artist",
  // "genre") that keeps a song of a folder shown, and an album, artist or
  // genre with one. Empty when nothing is left out.
  std::string HiddenItemsCondition(const std::string& mediaType, const std::string& idColumn);
  // The program's own callers' listings of this connection leave out what
  // lies in a locked source too, as a client's do: party mode and Home
  // draw only from what is open.
  void HideLockedSources(bool hide) { m_hideLockedSources = hide; }
  // The folders of the songs of a song, album, artist (credited on a song
  // or an album) or genre, added to `folders`; false when they cannot be
  // read.
  bool GetSongFolders(const std::string& mediaType, int id, std::vector<std::string>& folders);
  // Whether the thread's caller may reach the song (with its file), album
  // or artist by its id: a client one its listings show, of no locked
  // source (the caller rule logs a refusal).
  bool MayReach(const std::string& mediaType, int id, const std::string& file = std::string());

  // Song items of a musicdb:// path and the caller's filter, numbered in
  // result order; "total" on the list is the number of matching songs.
  // Unsorted windows are cut by SQL, sorted ones after sorting.
  bool GetSongsByWhere(const std::string& baseDir, const Filter& filter, CFileItemList& items,
                       const SortRequest& sortDescription);
  // The same with every artist credit of each song; a window counts songs.
  bool GetSongsFullByWhere(const std::string& baseDir, const Filter& filter, CFileItemList& items,
                           const SortRequest& sortDescription);

  // Artist and album folders of a musicdb:// path. Count only: one empty
  // item whose "total" is the count.
  bool GetArtistsByWhere(const std::string& baseDir, const Filter& filter, CFileItemList& items,
                         const SortRequest& sortDescription, bool countOnly = false);
  bool GetAlbumsByWhere(const std::string& baseDir, const Filter& filter, CFileItemList& items,
                        const SortRequest& sortDescription, bool countOnly = false);
  // Album records with all their album-artist credits, and the count of
  // matching albums.
  bool GetAlbumsByWhere(const std::string& baseDir, const Filter& filter, VECALBUMS& albums,
                        int& total, const SortRequest& sortDescription);
  bool GetAlbumFromSong(int idSong, CAlbum& album);
  // A folder item for the album or artist, with its tag, art and details.
  static void SetItemFromAlbum(CFileItem& item, const std::string& path, const CAlbum& album);
  // The same from a record not needed afterwards: its texts are moved.
  static void SetItemFromAlbum(CFileItem& item, const std::string& path, CAlbum&& album);
  static void SetItemFromAlbum(CFileItem& item, std::string&& path, CAlbum&& album);
  static void SetItemFromArtist(CFileItem& item, const std::string& path, const CArtist& artist);

  // The browsing levels: one folder a value, path = base path + value.
  bool GetGenresNav(const std::string& baseDir, CFileItemList& items, const Filter& filter,
                    bool countOnly = false);
  bool GetYearsNav(const std::string& baseDir, CFileItemList& items, const Filter& filter);
  // False also when no value is found.
  bool GetCommonNav(const std::string& baseDir, const std::string& table,
                    const std::string& labelField, CFileItemList& items, const Filter& filter,
                    bool countOnly);
  bool GetAlbumTypesNav(const std::string& baseDir, CFileItemList& items, const Filter& filter,
                        bool countOnly = false);
  bool GetMusicLabelsNav(const std::string& baseDir, CFileItemList& items, const Filter& filter,
                         bool countOnly = false);
  bool GetArtistsNav(const std::string& baseDir, CFileItemList& items, bool albumArtistsOnly,
                     int idGenre, int idAlbum, int idSong, const Filter& filter,
                     const SortRequest& sortDescription, bool countOnly = false);
  bool GetAlbumsNav(const std::string& baseDir, CFileItemList& items, int idGenre, int idArtist,
                    const Filter& filter, const SortRequest& sortDescription,
                    bool countOnly = false);
  bool GetAlbumsByYear(const std::string& baseDir, CFileItemList& items, int year);
  bool GetSongsNav(const std::string& baseDir, CFileItemList& items, int idGenre, int idArtist,
                   int idAlbum, const SortRequest& sortDescription);
  bool GetSongsByYear(const std::string& baseDir, CFileItemList& items, int year);

  // Fixed lists. Song lists append to the items; album lists replace the
  // vector. A limit of 0 takes "recentlyaddeditems" of the advanced settings.
  bool GetTop100(const std::string& baseDir, CFileItemList& items);
  bool GetTop100Albums(VECALBUMS& albums);
  bool GetTop100AlbumSongs(const std::string& baseDir, CFileItemList& items);
  bool GetRecentlyPlayedAlbums(VECALBUMS& albums);
  bool GetRecentlyPlayedAlbumSongs(const std::string& baseDir, CFileItemList& items);
  bool GetRecentlyAddedAlbums(VECALBUMS& albums, unsigned int limit = 0);
  bool GetRecentlyAddedAlbumSongs(const std::string& baseDir, CFileItemList& items,
                                  unsigned int limit = 0);
  bool ListCompilationAlbums(const std::string& baseDir, CFileItemList& items);
  bool ListCompilationSongs(const std::string& baseDir, CFileItemList& items);
  int CountCompilationAlbums();
  // Songs on single releases.
  int CountSingles();
  // One song of the filter's, in its order and then at random; id -1 when
  // none.
  bool GetRandomSong(CFileItem* item, int& idSong, const Filter& filter);
  // (1, song id) pairs; the number of them.
  int GetSongIDs(const Filter& filter, std::vector<std::pair<int, int>>& songIDs);
  int GetSongsCount(const Filter& filter);
  // Also tells the GUI whether the library holds songs now.
  bool CommitTransaction() override;
  // One transaction over the record writers that follow, which then keep
  // their own commits back until EndHeldTransaction commits it all.
  void BeginHeldTransaction()
  {
    BeginTransaction();
    m_holdCommits = true;
    // On a server another program may have removed a folder or genre
    // since its id was remembered.
    if (!m_sqlite)
      ClearIdCaches();
    m_artistCache.clear();
  }
  bool EndHeldTransaction()
  {
    m_holdCommits = false;
    m_artistCache.clear();
    return CommitTransaction();
  }
  // Rolls the held transaction back, as when it was lost.
  void AbandonHeldTransaction()
  {
    m_holdCommits = false;
    RollbackTransaction();
  }
  // The rows written since the transaction began are gone: so are the ids
  // remembered for them.
  void RollbackTransaction();
  // Removes the songs whose files are gone, then the albums, folders,
  // artists and genres nothing refers to, and compresses the file. The id
  // of the localized message of the outcome: 317 done, 315 no database,
  // 319/327/325/321/323 the failed step, 329 commit, 332 compression.
  int Cleanup(bool showProgress = true);
  bool CleanupSongs();
  // ids: "(" digits joined with "," ")", built from ids read back.
  bool CleanupSongsFromPaths(const std::string& ids);
  bool CleanupAlbums();
  bool CleanupPaths();
  bool CleanupArtists();
  bool CleanupGenres();
  bool CleanupOrphans();
  // Some stored folder begins with the path.
  bool IsInLibraryFolder(const std::string& path);
  // By the word "genres", "years", "artists", "albums" or "songs", or the
  // type word of the path.
  bool ListItemsOfType(const std::string& baseDir, const std::string& itemType,
                       CFileItemList& items, const Filter& filter,
                       const SortRequest& sortDescription);
  bool ListItemsOfType(const std::string& baseDir, CFileItemList& items, const Filter& filter,
                       const SortRequest& sortDescription);
  std::string GetItemNameById(const std::string& itemType, int id);
  // Artists, albums and song titles whose name or a later word starts with
  // the text (a text of 1 or 2 bytes: the name only). Always true.
  bool Search(const std::string& search, CFileItemList& items);
  bool SearchArtists(const std::string& search, CFileItemList& items);
  bool SearchAlbums(const std::string& search, CFileItemList& items);
  bool SearchSongs(const std::string& search, CFileItemList& items);

  // The item's song played once more, now (the database's clock); an item
  // not in the library changes nothing.
  void IncrementPlayCount(const CFileItem& item);

  // Every scraped album and artist as XML: one document with a "musicdb"
  // root saved to xmlFile, or an album.nfo and artist.nfo in each item's
  // folder (with its folder.jpg and fanart.jpg when images). Existing files
  // stay unless overwrite. Nothing is written through a link: an xmlFile
  // that is one refuses the export, said on the screen. Runs on the
  // caller's thread with the progress dialog; "OnExport" announces the end.
  // False when the export was refused, cancelled or failed.
  bool ExportToXML(const std::string& xmlFile, bool singleFile, bool images, bool overwrite);
  // Merges the album and artist elements of an export into the matching
  // stored ones, all in one transaction; a cancel or a failure keeps the
  // library as it was.
  void ImportFromXML(const std::string& xmlFile);

  // Album and artist details as item properties for the skins.
  static void SetPropertiesFromArtist(CFileItem& item, const CArtist& artist);
  static void SetPropertiesFromAlbum(CFileItem& item, const CAlbum& album);
  // Both, for the artist and album the item's music tag names.
  void SetPropertiesForFileItem(CFileItem& item);

protected:
  void CreateTables() override;
  void CreateAnalytics() override;
  void CreateKeyIndexes() override;
  void UpdateTables(int fromVersion) override;
  virtual void CreateViews();

private:
  bool m_hideLockedSources = false;

  bool IsOpen() const;
  // The album record's rows, in the caller's transaction; false when the
  // album row could not be stored or the transaction was lost.
  bool StoreAlbum(CAlbum& album);
  // Some song row names the album; true when that cannot be read either.
  bool HoldsSongs(int idAlbum);
  // False when no transaction could be started (a lock another connection
  // kept); the end commits what was written or rolls it all back.
  bool BeginDetailsWrite();
  bool EndDetailsWrite(bool written, const char* what, int id);
  bool WriteGenreLinks(const char* table, const char* idColumn, int id,
                       const std::vector<std::string>& genres);
  bool WriteCredits(const char* table, const char* idColumn, int id, VECARTISTCREDITS& credits);
  void Announce(const char* message, const std::string& type, int id);
  void Send(const char* message, const std::string& type, int id);
  void SendKeptAnnouncements();
  bool InTransaction() const;
  bool ReadArt(const std::string& sql, std::map<std::string, std::string>& art,
               const char* operation, int mediaId);
  std::string ReadSingle(const std::string& sql);
  bool ReadIds(const std::string& sql, const char* column, std::vector<int>& ids, bool noRowsOk,
               const char* operation, int id);
  int IdOfOnlyRow(const std::string& sql, const char* column);
  // Unsorted requests with a window cut it in SQL: total from the count
  // statement (none, and total left, where the caller counted already), the
  // LIMIT appended to the clauses. `none` for a window that holds no rows.
  // True when the window went into SQL.
  bool SqlWindow(const Filter& filter, const SortRequest& sorting, const std::string& countSql,
                 std::string& clauses, int& total, bool& none);
  // The rows of the open query in the order the request sorts them; false
  // when they cannot be sorted.
  bool SortedRows(const SortRequest& sorting, const std::string& mediaType,
                  std::vector<const std::vector<dbiplus::FieldValue>*>& rows);
  // The same as positions in the open query's result.
  bool SortedRowPositions(const SortRequest& sorting, const std::string& mediaType,
                          std::vector<size_t>& positions);
  // How the rows of a song listing became items: made (and listed), none
  // read, not sortable, or broken off by a row that could not be made.
  enum class SongRows
  {
    Made,
    None,
    Unsorted,
    Broken,
  };
  // The songview rows of `sql` as items with the "total" property, in the
  // order read or in the request's; what was made before a break is listed.
  SongRows ListSongsAsRead(const std::string& sql, const CMusicDbUrl& url, int total,
                           CFileItemList& items);
  // The same with every artist credit of a song: rows of one song follow
  // one another, each with an artist from column 23.
  SongRows ListFullSongsAsRead(const std::string& sql, const CMusicDbUrl& url, int total,
                               CFileItemList& items);
  SongRows ListSongsSorted(const std::string& sql, const CMusicDbUrl& url, int total,
                           const SortRequest& sortDescription, CFileItemList& items);
  bool ReadSongList(const std::string& sql, const CMusicDbUrl& url, CFileItemList& items,
                    bool reserve);
  void ReadSongRows(const CMusicDbUrl& url, CFileItemList& items, bool reserve);
  bool ReadSongArtistList(const std::string& sql, const CMusicDbUrl& url, CFileItemList& items);
  bool ReadAlbumList(const std::string& sql, VECALBUMS& albums);
  // Every stored cue sheet by the full path of its song file.
  std::map<std::string, std::string> StoredCuesheets();

  // Set while an import holds one transaction over many record writes.
  bool m_holdCommits = false;
  // Name or folder to id; cleared by ClearIdCaches.
  std::map<std::string, int> m_genreCache;
  std::map<std::string, int> m_pathCache;
  // Artist name to id, kept only while a held transaction is open: no other
  // connection writes meanwhile, and every write here that could rename an
  // artist clears it.
  std::map<std::string, int> m_artistCache;
  // While AddAlbum(CAlbum&) stores an album: the album that held no songs
  // when it began (-1 for none) and the song keys stored into it since;
  // the album (-1 for none) and its genre links written since with their
  // order; whether the folders of its songs hold cue rows, by folder id.
  int m_albumWithoutSongs = -1;
  std::set<std::string> m_albumSongKeys;
  int m_albumOfGenres = -1;
  std::map<int, int> m_albumGenreOrders;
  std::map<int, bool> m_albumFolderCues;
  // Song file to the cue-sheet text last stored for it.
  std::map<std::string, std::string> m_cueSheetCache;
  // Announcements waiting for their transaction's end, while kept; the
  // album whose songs AddAlbum(CAlbum&) stores (-1 for none).
  struct KeptAnnouncement
  {
    const char* message;
    std::string type;
    int id;
    bool operator==(const KeptAnnouncement&) const = default;
  };
  bool m_keepAnnouncements = false;
  std::vector<KeptAnnouncement> m_keptAnnouncements;
  int m_announcedAlbum = -1;
};
