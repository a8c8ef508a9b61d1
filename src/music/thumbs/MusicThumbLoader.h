#pragma once

#include "pictures/ThumbLoader.h"

#include <map>
#include <memory>
#include <string>

class CFileItem;
class CMusicDatabase;

namespace MUSIC_INFO
{
class EmbeddedArt;
}

// Gives music items their art: the library's art of songs, albums and
// artists (a song falls back to its album's art and to its artist's or
// album artist's fanart), art cached for the item's path, thumbnails beside
// the files, and the picture embedded in a file. As a background loader the
// databases are open for the pass on its thread; item by item each call
// opens what it needs.
class CMusicThumbLoader : public CThumbLoader
{
public:
  CMusicThumbLoader();
  ~CMusicThumbLoader() override;

  bool LoadItem(CFileItem* item) override;
  // Library and cached art only.
  bool LoadItemCached(CFileItem* item) override;
  // Files beside the item and its embedded picture.
  bool LoadItemLookup(CFileItem* item) override;
  bool FillLibraryArt(CFileItem& item) override;
  virtual bool FindItemThumb(CFileItem& item, bool folderThumbs);

  // True when the file carries a picture; art receives it.
  static bool ReadEmbeddedPicture(const std::string& path, MUSIC_INFO::EmbeddedArt& art);
  // A thumbnail file of the item: its ".tbn", or for a folder (and with
  // folderThumbs for a file's folder) the first of the advanced settings'
  // music thumbnail names that exists. Remote places only with
  // checkRemote or "musicfiles.findremotethumbs". "" when none.
  static std::string FindLocalThumb(const CFileItem& item, bool folderThumbs, bool checkRemote);
  // The first of the advanced settings' fanart names in the folder; "".
  static std::string FindLocalFanart(const std::string& folder);

protected:
  void OnLoaderStart() override;
  void OnLoaderFinish() override;

private:
  // The pass's open database, or one opened for the call.
  CMusicDatabase* Database(std::unique_ptr<CMusicDatabase>& own);
  std::string ArtistFanart(CMusicDatabase& db, const std::string& name);

  std::unique_ptr<CMusicDatabase> m_musicDatabase;
  bool m_passOpen = false;
  std::map<int, std::map<std::string, std::string>> m_albumArtCache;
};
