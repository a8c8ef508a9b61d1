/*
 * WriteLibrary stores four albums and their artists and returns the ids in a Library, which the
 * Expect functions compare with what the database gives back. It has to run first, and the Library
 * must be used with the database it came from, since its ids and root are the link between writing
 * and checking. ExpectLibraryReadsBack only reads, while the other two checks add rows of their
 * own: one stores folder hashes, the other adds two songs to a shared folder and removes them
 * again. The functions are inline so that several test sources can include them.
 */
#pragma once

// A small library stored through the writers alone, so that the same one can
// be made on either engine: the readers' tests read it back.

#include "core/DateTime.h"
#include "music/database/MusicDatabase.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace musicdbtest
{

// Ids are -1 until WriteLibrary fills them in.
struct Library
{
  std::string root;
  // Two album artists, ten songs of one artist each, in root/X/Blue/.
  int blue = -1;
  // In track order: index i holds the song of track i + 1.
  std::vector<int> blueSongs;
  // One artist; a duet and two cue tracks of one file, in root/X/Red/.
  int red = -1;
  int duet = -1;
  int live1 = -1;
  int live2 = -1;
  // An album row without songs, and an album whose credits were deleted.
  int silent = -1;
  int loose = -1;
  int looseSong = -1;
  int band = -1;
  int guest = -1;
  int singer = -1;
};

// Each song gets its own duration, 181 for track 1 and 190 for track 10, and the same two genres.
inline CSong LibrarySong(const std::string& path, const std::string& title, int track,
                         VECARTISTCREDITS credits)
{
  CSong song;
  song.strFileName = path;
  song.strTitle = title;
  song.iTrack = track;
  song.iDuration = 180 + track;
  song.genre = {"Rock", "Pop"};
  song.artistCredits = std::move(credits);
  return song;
}

// root ends in a separator.
inline Library WriteLibrary(CMusicDatabase& db, const std::string& root)
{
  Library lib;
  lib.root = root;
  const CArtistCredit band("Band", "mb-band", "");

  CAlbum blue;
  blue.strAlbum = "Blue";
  blue.genre = {"Rock", "Pop"};
  blue.iYear = 2001;
  // The join phrase follows the name it belongs to, so these credits read "Band & Guest", the text
  // the album look-up uses later.
  blue.artistCredits = {CArtistCredit("Band", "mb-band", " & "), CArtistCredit("Guest", "", "")};
  for (int track = 1; track <= 10; ++track)
    blue.songs.push_back(LibrarySong(root + "X/Blue/" + std::to_string(track) + ".flac",
                                     "Blue " + std::to_string(track), track, {band}));
  // Stored in reverse: the reader orders by track, not by insertion.
  std::reverse(blue.songs.begin(), blue.songs.end());
  // AddAlbum writes the new ids into the album, its songs and its credits, which the lines below
  // read. The check is an EXPECT because a function that returns a value cannot use ASSERT.
  EXPECT_TRUE(db.AddAlbum(blue));
  lib.blue = blue.idAlbum;
  // The songs were reversed before storing, so walking them backwards gives the ids in track order
  // again.
  for (auto it = blue.songs.rbegin(); it != blue.songs.rend(); ++it)
    lib.blueSongs.push_back(it->idSong);
  lib.band = blue.artistCredits[0].GetArtistId();
  lib.guest = blue.artistCredits[1].GetArtistId();
  // Several values are passed as one text joined by " / "; "Calm / Sad" is read back as two moods.
  EXPECT_EQ(lib.blue, db.UpdateAlbum(lib.blue, "Blue", "", "Band & Guest", "Rock / Pop",
                                     "Calm / Sad", "Indie", "Night", "A review", "", "Label", "LP",
                                     4, 2001, false, CAlbum::Album));

  CAlbum red;
  red.strAlbum = "Red";
  red.artistCredits = {band};
  // The phrase " feat. " makes the song's artist text "Singer feat. Guest" and is what marks Guest
  // as featured when read back.
  red.songs.push_back(
      LibrarySong(root + "X/Red/duet.mp3", "Duet", 1,
                  {CArtistCredit("Singer", "", " feat. "), CArtistCredit("Guest", "", "")}));
  // Two tracks share one file: the first ends at offset 75000, where the second starts. Only the
  // offset tells them apart in a look-up by path.
  CSong live1 = LibrarySong(root + "X/Red/live.flac", "Live 1", 2, {band});
  live1.iEndOffset = 75000;
  CSong live2 = LibrarySong(root + "X/Red/live.flac", "Live 2", 3, {band});
  live2.iStartOffset = 75000;
  red.songs.push_back(live1);
  red.songs.push_back(live2);
  // A listed track has no file. It belongs to the album's track list, not to its songs.
  CSong info;
  info.iTrack = 1;
  info.strTitle = "Listed";
  info.iDuration = 99;
  red.infoSongs = {info};
  EXPECT_TRUE(db.AddAlbum(red));
  lib.red = red.idAlbum;
  // The indexes follow the order of the push_back calls above: duet, Live 1, Live 2.
  lib.duet = red.songs[0].idSong;
  lib.live1 = red.songs[1].idSong;
  lib.live2 = red.songs[2].idSong;
  lib.singer = red.songs[0].artistCredits[0].GetArtistId();

  lib.silent = db.AddAlbum("Silent", "", "Nobody", "", 0, false, CAlbum::Album);

  CAlbum loose;
  loose.strAlbum = "Loose";
  loose.artistCredits = {band};
  loose.songs.push_back(LibrarySong(root + "Y/loose.ogg", "Loose", 1, {band}));
  EXPECT_TRUE(db.AddAlbum(loose));
  lib.loose = loose.idAlbum;
  lib.looseSong = loose.songs[0].idSong;
  // Deleted only after storing, so the album row and its song remain while no artist is credited
  // for the album.
  EXPECT_TRUE(db.DeleteAlbumArtists(lib.loose));

  // Fills in the details of the artist row that the albums above created, addressed by its id.
  CArtist details;
  details.idArtist = lib.band;
  details.strArtist = "Band";
  details.strMusicBrainzArtistID = "mb-band";
  details.styles = {"Rock", "Pop"};
  details.genre = {"Rock"};
  details.strBorn = "1990";
  details.strBiography = "Loud";
  details.discography = {{"Blue", "2001"}, {"Red", "2003"}};
  EXPECT_TRUE(db.UpdateArtist(details));
  return lib;
}

// Joins name and id, as in "Band#3", so one comparison covers both as well as the order of the
// credits.
inline std::vector<std::string> CreditNames(const VECARTISTCREDITS& credits)
{
  std::vector<std::string> names;
  for (const CArtistCredit& credit : credits)
    names.push_back(credit.GetArtist() + "#" + std::to_string(credit.GetArtistId()));
  return names;
}

// What every engine must give back of the library: the record readers, the
// look-ups by path and by name. Paths are compared as the writers stored
// them.
inline void ExpectLibraryReadsBack(CMusicDatabase& db, const Library& lib)
{
  const std::string band = "Band#" + std::to_string(lib.band);
  const std::string guest = "Guest#" + std::to_string(lib.guest);

  CSong song;
  // On failure an ASSERT leaves this function only; the calling test goes on.
  ASSERT_TRUE(db.GetSong(lib.duet, song));
  EXPECT_EQ(lib.root + "X/Red/duet.mp3", song.strFileName);
  EXPECT_EQ("Singer feat. Guest", song.strArtistDesc);
  EXPECT_EQ((std::vector<std::string>{"Rock", "Pop"}), song.genre);
  EXPECT_EQ((std::vector<std::string>{"Singer#" + std::to_string(lib.singer), guest}),
            CreditNames(song.artistCredits));
  EXPECT_EQ(" feat. ", song.artistCredits[0].GetJoinPhrase());
  EXPECT_TRUE(song.artistCredits[1].GetFeatured());

  CAlbum album;
  ASSERT_TRUE(db.GetAlbum(lib.blue, album, true));
  EXPECT_EQ("Blue", album.strAlbum);
  EXPECT_EQ(4, album.iRating);
  EXPECT_EQ((std::vector<std::string>{"Calm", "Sad"}), album.moods);
  EXPECT_EQ((std::vector<std::string>{band, guest}), CreditNames(album.artistCredits));
  // Must hold before the loop, which indexes blueSongs by the same positions.
  ASSERT_EQ(10u, album.songs.size());
  for (size_t i = 0; i < album.songs.size(); ++i)
  {
    EXPECT_EQ(lib.blueSongs[i], album.songs[i].idSong);
    EXPECT_EQ(static_cast<int>(i) + 1, album.songs[i].iTrack);
    EXPECT_EQ((std::vector<std::string>{band}), CreditNames(album.songs[i].artistCredits));
  }
  // No listed tracks: the left join's empty columns make one.
  ASSERT_EQ(1u, album.infoSongs.size());
  EXPECT_EQ(0, album.infoSongs[0].iTrack);
  EXPECT_EQ("", album.infoSongs[0].strTitle);
  EXPECT_EQ(0, album.infoSongs[0].iDuration);

  ASSERT_TRUE(db.GetAlbum(lib.red, album, true));
  // The album object still held Blue's ten songs, so three also shows that old content is dropped.
  // Red has four song credits, and the duet's two must not list it twice.
  ASSERT_EQ(3u, album.songs.size());
  EXPECT_EQ(2u, album.songs[0].artistCredits.size());
  ASSERT_EQ(1u, album.infoSongs.size());
  EXPECT_EQ("Listed", album.infoSongs[0].strTitle);
  EXPECT_EQ(99, album.infoSongs[0].iDuration);

  // Asked for its songs, an album that has none counts as not found; without them the row alone is
  // enough.
  EXPECT_FALSE(db.GetAlbum(lib.silent, album, true));
  EXPECT_TRUE(db.GetAlbum(lib.silent, album, false));
  EXPECT_EQ("Silent", album.strAlbum);
  EXPECT_TRUE(album.songs.empty());
  ASSERT_TRUE(db.GetAlbum(lib.loose, album, true));
  // Without credits the reader still gives one, with an empty name and the id 0.
  EXPECT_EQ((std::vector<std::string>{"#0"}), CreditNames(album.artistCredits));

  CArtist artist;
  ASSERT_TRUE(db.GetArtist(lib.band, artist, true));
  EXPECT_EQ("Loud", artist.strBiography);
  EXPECT_EQ((std::vector<std::string>{"Rock", "Pop"}), artist.styles);
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"Blue", "2001"}, {"Red", "2003"}}),
            artist.discography);
  ASSERT_TRUE(db.GetArtist(lib.guest, artist, true));
  // Like the listed tracks above, a missing discography shows up as one empty entry when it is
  // asked for.
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"", ""}}), artist.discography);
  ASSERT_TRUE(db.GetArtist(lib.guest, artist, false));
  EXPECT_TRUE(artist.discography.empty());

  // The entry -7 has to stay in front, as this reader appends to the list. Sorting starts behind
  // it, because the order of the ids is not fixed. Loose is missing, its credits being deleted.
  std::vector<int> ids{-7};
  EXPECT_TRUE(db.GetAlbumsByArtist(lib.band, ids));
  std::sort(ids.begin() + 1, ids.end());
  EXPECT_EQ((std::vector<int>{-7, lib.blue, lib.red}), ids);
  ids.clear();
  EXPECT_TRUE(db.GetArtistsBySong(lib.duet, ids));
  EXPECT_EQ(2u, ids.size());

  // By path: the folder with or without its separator, and cue tracks by
  // their start.
  EXPECT_EQ(lib.duet, db.GetSongIDFromPath(lib.root + "X/Red/duet.mp3"));
  EXPECT_EQ(-1, db.GetSongIDFromPath(lib.root + "X/Red/none.mp3"));
  ASSERT_TRUE(db.GetSongByFilePath(lib.root + "X/Red/live.flac", song, 75000));
  EXPECT_EQ(lib.live2, song.idSong);
  EXPECT_EQ(lib.red, db.GetAlbumIdByPath(lib.root + "X/Red/"));
  CMusicDatabase::SongMap songs;
  ASSERT_TRUE(db.GetSongsByPath(lib.root + "X/Red", songs));
  // The two cue tracks lie in one file, so three songs give two entries.
  EXPECT_EQ(2u, songs.size());
  std::string folder;
  // The artist's folder is the common start of X/Blue/ and X/Red/. Loose in Y/ does not widen it,
  // having lost its credit.
  ASSERT_TRUE(db.GetArtistPath(lib.band, folder));
  EXPECT_EQ(lib.root + "X/", folder);
  ASSERT_TRUE(db.GetAlbumPath(lib.loose, folder));
  EXPECT_EQ(lib.root + "Y/", folder);

  // By name: case-blind, "%" and "_" only themselves.
  EXPECT_EQ(lib.band, db.GetArtistByName("bAND"));
  EXPECT_EQ(-1, db.GetArtistByName("B%"));
  // As a pattern "Ban_" would match "Band", so -1 proves the text is compared literally.
  EXPECT_EQ(-1, db.GetArtistByName("Ban_"));
  EXPECT_EQ(lib.blue, db.GetAlbumByName("blue", "Band & Guest"));
  EXPECT_EQ(-1, db.GetAlbumByName("Blu_"));
  EXPECT_EQ(lib.duet, db.GetSongByArtistAndAlbumAndTitle("Singer feat. Guest", "Red", "duet"));
  EXPECT_EQ(-1, db.GetSongByArtistAndAlbumAndTitle("%", "%", "%"));
  EXPECT_EQ("Guest", db.GetArtistNameById(lib.guest));
  EXPECT_EQ("Red", db.GetAlbumNameById(lib.red));
  EXPECT_EQ("Rock", db.GetGenreNameById(db.GetGenreByName("rock")));
}

// On a library written by WriteLibrary: the folder hashes below a root are
// read as stored, without an error on either engine.
inline void ExpectFolderHashesBelowARoot(CMusicDatabase& db, const Library& lib)
{
  // Opened before the first call, so the check at the end covers every statement made here.
  testsupport::CLogCapture log;
  ASSERT_TRUE(db.SetPathHash(lib.root + "H/", "h1"));
  ASSERT_TRUE(db.SetPathHash(lib.root + "H/Sub/", "h2"));
  // Begins with the same letters as H/ but is no folder below it, so it must be missing from the
  // first result.
  ASSERT_TRUE(db.SetPathHash(lib.root + "HX/", "h3"));
  std::map<std::string, std::string> hashes;
  ASSERT_TRUE(db.GetPathHashes(lib.root + "H/", hashes));
  EXPECT_EQ(
      (std::map<std::string, std::string>{{lib.root + "H/", "h1"}, {lib.root + "H/Sub/", "h2"}}),
      hashes);
  hashes.clear();
  ASSERT_TRUE(db.GetPathHashes("", hashes));
  // Shows that this hash was stored, so its absence above comes from the choice of root.
  EXPECT_EQ("h3", hashes[lib.root + "HX/"]);
  EXPECT_FALSE(log.Has("ERROR")) << log.Text();
}

// A folder's removal leaves a song it did not read (as another program's
// may be) and, while that song names it, the folder's row.
inline void ExpectARemovalLeavesWhatOthersStored(CMusicDatabase& db, const Library& lib)
{
  const std::string folder = lib.root + "Shared/";
  const int mine = db.AddSong(lib.red, "Mine", "", folder + "mine.mp3", "", "", "", "Band",
                              {"Rock"}, 1, 1, 2000, 0, 0, 0, CDateTime(), '0');
  ASSERT_GT(mine, 0);
  const int idPath = db.AddPath(folder);
  // Inserted by plain SQL with an album id that no album here has, so this row does not belong to
  // the library as its writers make it.
  ASSERT_TRUE(db.ExecuteQuery(db.PrepareSQL("INSERT INTO song (idAlbum, idPath, strTitle, "
                                            "strFileName) VALUES (%i, %i, 'Theirs', 'theirs.mp3')",
                                            99999, idPath)));
  // Kept as text, because the same count is taken before and after the last song goes.
  const std::string pathRows = db.PrepareSQL("SELECT COUNT(*) FROM path WHERE idPath = %i", idPath);
  CMusicDatabase::SongMap songs;
  EXPECT_TRUE(db.RemoveSongsFromPath(folder, songs, true));
  // An empty result means no row was found: the removal took the song stored through AddSong.
  EXPECT_EQ("", db.GetSingleValue(db.PrepareSQL("SELECT idSong FROM song WHERE idSong=%i", mine)));
  EXPECT_EQ("Theirs", db.GetSingleValue("SELECT strTitle FROM song WHERE strTitle='Theirs'"));
  EXPECT_EQ("1", db.GetSingleValue(pathRows)) << "a song still names the folder";
  ASSERT_TRUE(db.ExecuteQuery("DELETE FROM song WHERE strTitle='Theirs'"));
  // False, as no song was left to remove, yet the call still clears the folder's unused row.
  EXPECT_FALSE(db.RemoveSongsFromPath(folder, songs, true));
  EXPECT_EQ("0", db.GetSingleValue(pathRows)) << "nothing names it any more";
}

} // namespace musicdbtest
