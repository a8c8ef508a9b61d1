#pragma once

#include "core/DateTime.h"
#include "items/ScraperUrl.h"
#include "music/ArtistCredit.h"
#include "music/Song.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class CFileItem;
class TiXmlElement;
class TiXmlNode;

// An album as the library stores it and scrapers describe it. A plain value.
class CAlbum
{
public:
  enum ReleaseType
  {
    Album = 0,
    Single = 1,
  };

  CAlbum() = default;
  // From the music tag of a scanned file.
  explicit CAlbum(const CFileItem& item);

  void Reset();
  // Scraped or imported details into this stored album.
  void MergeScrapedAlbum(const CAlbum& source, bool override = true);

  // Details from an info element (a scraper result, an album.nfo, an
  // export); append reads on top of the record, prioritise lets the
  // element's lists and thumbs win. False only without an element.
  bool Load(const TiXmlElement* album, bool append = false, bool prioritise = false);
  // Appends a new element named tag to parent; path is written, never read.
  bool Save(TiXmlNode* parent, const std::string& tag, const std::string& path) const;

  std::vector<std::string> GetAlbumArtist() const;
  std::vector<std::string> GetMusicBrainzAlbumArtistID() const;
  std::vector<int> GetArtistIDArray() const;
  // The description when set, else the credits with their join phrases.
  std::string GetAlbumArtistString() const;
  std::string GetGenreString() const;
  std::string GetReleaseType() const { return ReleaseTypeToString(releaseType); }

  // "album" for a number outside the table; "album" for a text that matches
  // no row exactly (case counts).
  static std::string ReleaseTypeToString(ReleaseType type);
  static ReleaseType ReleaseTypeFromString(std::string_view text);

  int idAlbum = 0;
  std::string strAlbum;
  std::string strMusicBrainzAlbumID;
  std::string strArtistDesc;
  VECARTISTCREDITS artistCredits;
  std::vector<std::string> genre;
  CScraperUrl thumbURL;
  std::vector<std::string> moods;
  std::vector<std::string> styles;
  std::vector<std::string> themes;
  std::map<std::string, std::string> art;
  std::string strReview;
  std::string strLabel;
  std::string strType;
  std::string strPath;
  std::string strDateOfRelease;
  int iRating = 0;
  int iYear = 0;
  bool bCompilation = false;
  int iTimesPlayed = 0;
  CDateTime dateAdded;
  CDateTime lastPlayed;
  std::vector<CSong> songs;
  std::vector<CSong> infoSongs;
  ReleaseType releaseType = Album;
};

using VECALBUMS = std::vector<CAlbum>;
