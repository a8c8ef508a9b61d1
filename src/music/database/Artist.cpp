/*
 * Clears and merges artist records: Reset empties one for reuse, and MergeScrapedArtist lays
 * scraped details over a stored one while keeping its database id, MusicBrainz id, path and date
 * added.
 */
#include "music/database/Artist.h"

void CArtist::Reset()
{
  idArtist = -1;
  strArtist.clear();
  genre.clear();
  strBiography.clear();
  styles.clear();
  moods.clear();
  instruments.clear();
  strBorn.clear();
  strFormed.clear();
  strDied.clear();
  strDisbanded.clear();
  yearsActive.clear();
  strPath.clear();
  thumbURL.Clear();
  discography.clear();
  dateAdded.Reset();
}

void CArtist::MergeScrapedArtist(const CArtist& source, bool override)
{
  // An empty scraped name does not erase a stored one.
  if ((override && !source.strArtist.empty()) || strArtist.empty())
    strArtist = source.strArtist;
  // From here override has no say, and empty source fields replace filled ones.
  genre = source.genre;
  strBiography = source.strBiography;
  styles = source.styles;
  moods = source.moods;
  instruments = source.instruments;
  strBorn = source.strBorn;
  strFormed = source.strFormed;
  strDied = source.strDied;
  strDisbanded = source.strDisbanded;
  yearsActive = source.yearsActive;
  thumbURL = source.thumbURL;
  fanart = source.fanart;
  discography = source.discography;
}
