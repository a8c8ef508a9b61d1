#pragma once

#include "core/DateTime.h"
#include "items/Fanart.h"
#include "items/ScraperUrl.h"
#include "items/StreamDetails.h"
#include "video/Bookmark.h"

#include <map>
#include <string>
#include <vector>

// One member of an item's cast.
struct CastEntry
{
  std::string name;
  std::string role;
  // Below 0 when unset.
  int order = -1;
  CScraperUrl thumbUrl;
  std::string thumb;
};

// The metadata record of one library item, as the library stores and reads
// it back. A plain value: copying copies every field.
class CVideoInfoTag
{
public:
  void Reset() { *this = CVideoInfoTag(); }
  // The file when the tag names one, else its folder.
  const std::string& GetPath() const;
  void SetSortTitle(const std::string& title);
  bool IsEmpty() const;
  bool HasStreamDetails() const;

  int m_iDbId = -1;
  int m_iFileId = -1;
  std::string m_type;
  std::string m_strTitle;
  std::string m_strShowTitle;
  std::string m_strPlot;
  std::string m_strPlotOutline;
  std::string m_strTagLine;
  std::string m_strVotes;
  float m_fRating = 0.0f;
  int m_iUserRating = 0;
  std::string m_strSortTitle;
  std::string m_strOriginalTitle;
  std::string m_strSet;
  int m_iSetId = -1;
  std::string m_strSetOverview;
  std::string m_strIMDBNumber;
  std::string m_strUniqueId;
  int m_iYear = 0;
  int m_iTop250 = 0;
  CDateTime m_premiered;
  CDateTime m_firstAired;
  std::string m_strMPAARating;
  std::string m_strTrailer;
  std::string m_strStatus;
  std::string m_strEpisodeGuide;
  std::string m_strProductionCode;
  std::string m_strAlbum;
  int m_iTrack = -1;
  std::vector<CastEntry> m_cast;
  std::vector<std::string> m_genre;
  std::vector<std::string> m_studio;
  std::vector<std::string> m_country;
  std::vector<std::string> m_tags;
  std::vector<std::string> m_director;
  std::vector<std::string> m_writingCredits;
  std::vector<std::string> m_artist;
  std::vector<std::string> m_showLink;
  int m_iSeason = -1;
  int m_iEpisode = -1;
  int m_iSpecialSortSeason = -1;
  int m_iSpecialSortEpisode = -1;
  int m_iIdShow = -1;
  int m_iIdSeason = -1;
  double m_fEpBookmark = 0.0;
  std::map<int, std::string> m_namedSeasons;
  std::string m_strFile;
  std::string m_strPath;
  std::string m_basePath;
  std::string m_strFileNameAndPath;
  int m_playCount = 0;
  CDateTime m_lastPlayed;
  CDateTime m_dateAdded;
  // Seconds.
  int m_duration = 0;
  CBookmark m_resumePoint;
  CStreamDetails m_streamDetails;
  CScraperUrl m_strPictureURL;
  CFanart m_fanart;
  int m_parentPathID = -1;
  // The episode's bookmark row, -1 when none.
  int m_iBookmarkId = -1;
};
