#pragma once

#include "database/Database.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class CFileItem;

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
// per-file settings and stream details ("ZeVozora", schema 99, upgradable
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
  int GetSchemaVersion() const override { return 99; }
  const char* GetBaseDBName() const override { return "ZeVozora"; }
  // The "version" attribute of a library export.
  virtual int ExportFormatVersion() const { return 1; }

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

  static void SplitFilePath(const std::string& fullPath, std::string& path, std::string& fileName);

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
  void SetArtForItem(int mediaId, const std::string& mediaType, const std::string& artType,
                     const std::string& url);

protected:
  void CreateTables() override;
  void CreateAnalytics() override;
  void UpdateTables(int version) override;
  virtual void CreateViews();

private:
  bool IsOpen() const;
  void AddLookupIndices(const char* table);
  void AddLinkIndices(const char* table, const char* key);
  void UpdateParentPaths();
  void MergeDuplicateShows();
  void SplitMultiPathLinks();
  void CleanLookupNames();
  void LinkEpisodesToSeasons();
  // The season and episode number of an episode row.
  bool GetEpisodeNumbers(int idEpisode, int& season, int& episode);
};
