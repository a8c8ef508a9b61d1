#pragma once

#include "gui/windows/lib/BackgroundInfoLoader.h"
#include "music/Song.h"
#include "music/database/MusicDatabase.h"

#include <map>
#include <memory>
#include <string>

class CFileItem;
class CFileItemList;
class CMusicThumbLoader;

namespace MUSIC_INFO
{

// Fills the music tags and art of a listing's items on the loader thread:
// from the listing's previous results when a file is unchanged, else from
// the songs the library holds for its folder, else from the file's tags
// when the settings allow reading them.
class CMusicInfoLoader : public CBackgroundInfoLoader
{
public:
  CMusicInfoLoader();
  ~CMusicInfoLoader() override;

  // A file of previous results to use instead of the listing's own cache.
  void UseCacheFile(const std::string& cacheFileName) { m_cacheFileName = cacheFileName; }

  bool LoadItem(CFileItem* item) override;
  bool LoadItemCached(CFileItem* item) override;
  bool LoadItemLookup(CFileItem* item) override;

  // The parts of a tag listings leave out: lyrics and, for library items,
  // the album and artist properties. False when there is nothing to add.
  static bool LoadExtraTagInfo(CFileItem* item);

  // What the last run read: folders from the library and files' tags.
  unsigned int DatabaseHits() const { return m_databaseHits; }
  unsigned int TagReads() const { return m_tagReads; }

protected:
  void OnLoaderStart() override;
  void OnLoaderFinish() override;

private:
  bool LoadCacheFile();
  void SaveCacheFile() const;

  std::string m_cacheFileName;
  std::unique_ptr<CFileItemList> m_cachedItems;
  CMusicDatabase::SongMap m_folderSongs;
  std::string m_previousFolder;
  CMusicDatabase m_database;
  unsigned int m_databaseHits = 0;
  unsigned int m_tagReads = 0;
  std::unique_ptr<CMusicThumbLoader> m_thumbLoader;
};

} // namespace MUSIC_INFO
