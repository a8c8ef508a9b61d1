#pragma once

#include "core/DateTime.h"
#include "items/ScraperUrl.h"

#include <string>
#include <vector>

// One episode: of a show's files, as the scanner reads it from a file name,
// or of the show's guide, as a scraper lists it.
struct EpisodeRecord
{
  EpisodeRecord() = default;
  EpisodeRecord(int season, int episode, int subepisode = 0)
      : iSeason(season), iEpisode(episode), iSubepisode(subepisode)
  {}

  // The file lies in a folder of its own whose name gives the same episode.
  bool isFolder = false;
  int iSeason = -1;
  int iEpisode = -1;
  // 0 when none.
  int iSubepisode = 0;
  std::string strPath;
  std::string strTitle;
  CDateTime cDate;
  // In a guide: the episode's details URL; its title is the episode's.
  CScraperUrl cScraperUrl;

  bool SameKey(const EpisodeRecord& other) const
  {
    return iSeason == other.iSeason && iEpisode == other.iEpisode &&
           iSubepisode == other.iSubepisode;
  }
};

using EpisodeList = std::vector<EpisodeRecord>;
