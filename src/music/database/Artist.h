#pragma once

#include "core/DateTime.h"
#include "items/Fanart.h"
#include "items/ScraperUrl.h"

#include <string>
#include <utility>
#include <vector>

class TiXmlElement;
class TiXmlNode;

// An artist as the library stores it and scrapers describe it. A plain
// value.
class CArtist
{
public:
  CArtist() = default;

  // Keeps the MusicBrainz id and the fanart: they identify the artist to
  // the next scrape.
  void Reset();
  void MergeScrapedArtist(const CArtist& source, bool override = true);

  // As CAlbum::Load and CAlbum::Save, for an artist element.
  bool Load(const TiXmlElement* artist, bool append = false, bool prioritise = false);
  bool Save(TiXmlNode* parent, const std::string& tag, const std::string& path) const;

  int idArtist = -1;
  std::string strArtist;
  std::string strMusicBrainzArtistID;
  std::vector<std::string> genre;
  std::string strBiography;
  std::vector<std::string> styles;
  std::vector<std::string> moods;
  std::vector<std::string> instruments;
  std::string strBorn;
  std::string strFormed;
  std::string strDied;
  std::string strDisbanded;
  std::vector<std::string> yearsActive;
  std::string strPath;
  CScraperUrl thumbURL;
  CFanart fanart;
  // (title, year) of the albums the artist's information names.
  std::vector<std::pair<std::string, std::string>> discography;
  CDateTime dateAdded;
};
