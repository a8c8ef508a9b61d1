/*
 * Builds a fresh video tag from fixed literals and returns it by value, so a caller can alter its
 * copy without affecting the next call. Plain members are assigned directly, while the rest go
 * through setters or the Edit accessors, and steps that work on earlier input, such as unpacking
 * the fanart or choosing the best streams, come after that input. A changed value here has to be
 * matched wherever the same record is written out by other means.
 */
#pragma once

#include "video/VideoInfoTag.h"

#include <memory>

namespace videotest
{

// A record with every field away from its default, the fixed record the
// archive layout is checked against (test/data/archive_writer.py).
inline CVideoInfoTag FilledTag()
{
  CVideoInfoTag tag;
  tag.m_basePath = "/media/films/";
  tag.m_parentPathID = 7;
  tag.m_director = {"Ana Dir"};
  tag.m_writingCredits = {"Wen Writer", "Wu Writer"};
  tag.m_genre = {"Drama", "Crime"};
  tag.m_country = {"France"};
  tag.m_strTagLine = "One night.";
  tag.m_strPlotOutline = "Short.";
  tag.m_strTrailer = "http://example.invalid/trailer.mp4";
  tag.m_strPlot = "A long plot.";
  tag.EditPictureURL().m_spoof = "http://example.invalid/";
  tag.EditPictureURL().ParseString("<thumb aspect=\"poster\">http://example.invalid/p.jpg</thumb>");
  tag.m_strTitle = "The Film";
  tag.m_strSortTitle = "Film, The";
  tag.m_strVotes = "1234";
  tag.EditArtist() = {"Singer"};
  // The first entry has all its parts set, while the second leaves its role and pictures at their
  // defaults, so the record holds both a full and a sparse cast entry.
  CastEntry first;
  first.name = "Ann Actor";
  first.role = "Lead";
  first.order = 0;
  first.thumb = "/thumbs/ann.jpg";
  first.thumbUrl.ParseString("<thumb>http://example.invalid/ann.jpg</thumb>");
  CastEntry second;
  second.name = "Bob Actor";
  second.order = 1;
  tag.EditCastEntries() = {first, second};
  tag.m_strSet = "The Films";
  tag.m_iSetId = 3;
  tag.SetSetOverviewUntrimmed("All of them.");
  tag.EditTags() = {"seen"};
  tag.SetFileUntrimmed("film.mkv");
  // Agrees with the base path above, and joined to the file name "film.mkv" it gives the full path
  // set below.
  tag.m_strPath = "/media/films/";
  tag.m_strIMDBNumber = "tt0000001";
  tag.m_strMPAARating = "PG";
  tag.m_strFileNameAndPath = "/media/films/film.mkv";
  tag.m_strOriginalTitle = "Le Film";
  tag.SetEpisodeGuideUntrimmed("<episodeguide><url>http://example.invalid/g</url></episodeguide>");
  tag.SetPremiered(CDateTime(2001, 4, 25, 0, 0, 0));
  tag.SetStatusUntrimmed("Ended");
  tag.SetProductionCodeUntrimmed("P1");
  tag.SetFirstAired(CDateTime(2002, 5, 6, 0, 0, 0));
  tag.SetShowTitleUntrimmed("The Show");
  tag.m_studio = {"Studio A"};
  tag.SetAlbumUntrimmed("Album");
  tag.m_lastPlayed = CDateTime(2020, 1, 2, 3, 4, 5);
  tag.EditShowLink() = {"Other Show"};
  tag.EditNamedSeasons() = {{1, "First"}, {2, "Second"}};
  tag.m_playCount = 2;
  tag.m_iTop250 = 17;
  tag.m_iYear = 2001;
  tag.SetSeason(1);
  tag.SetEpisode(4);
  tag.SetUniqueIdUntrimmed("u-55");
  // The ids for movie, file, bookmark, show and season run from 11 to 15 without a repeat, so two
  // of them swapped would show.
  tag.m_iDbId = 11;
  tag.m_iFileId = 12;
  tag.SetSpecialSortSeason(2);
  tag.SetSpecialSortEpisode(3);
  tag.SetTrack(5);
  tag.m_fRating = 7.5f;
  tag.m_iUserRating = 8;
  tag.SetEpisodeBookmark(12.5f);
  tag.SetBookmarkId(13);
  tag.SetShowId(14);
  tag.SetSeasonId(15);
  tag.m_fanart.m_xml = "<fanart><thumb>http://example.invalid/f.jpg</thumb></fanart>";
  // Unpack() takes no argument, so the XML has to be in the member before the call.
  tag.m_fanart.Unpack();
  auto video = std::make_unique<CStreamDetailVideo>();
  video->m_strCodec = "h264";
  video->m_fAspect = 1.75f;
  video->m_iWidth = 1920;
  video->m_iHeight = 1080;
  video->m_iDuration = 5730;
  video->m_strStereoMode = "left_right";
  tag.EditStreamDetails().AddStream(std::move(video));
  auto audio = std::make_unique<CStreamDetailAudio>();
  audio->m_strCodec = "ac3";
  audio->m_strLanguage = "eng";
  audio->m_iChannels = 6;
  tag.EditStreamDetails().AddStream(std::move(audio));
  auto subtitle = std::make_unique<CStreamDetailSubtitle>();
  subtitle->m_strLanguage = "fre";
  tag.EditStreamDetails().AddStream(std::move(subtitle));
  // Runs after the three streams are added, so that each of them can be considered.
  tag.EditStreamDetails().DetermineBest();
  tag.EditResumePoint().timeInSeconds = 61.5;
  tag.EditResumePoint().totalTimeInSeconds = 5730.0;
  tag.m_dateAdded = CDateTime(2021, 6, 7, 8, 9, 10);
  tag.m_type = "movie";
  // Differs from the 5730 seconds of the video stream and the resume point, which keeps the two
  // durations apart.
  tag.m_duration = 5700;
  return tag;
}

} // namespace videotest
