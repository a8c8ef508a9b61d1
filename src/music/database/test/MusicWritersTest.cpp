// The writers, each checked in the file with the sqlite3 tool: folders,
// genres, artists, albums, songs, links, cue sheets, dates and the record
// forms that store a whole album in one transaction.
#include "MusicDatabaseFixture.h"
#include "commands/AnnouncementManager.h"
#include "core/DateTime.h"
#include "core/Variant.h"
#include "music/database/MusicDatabaseServices.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using musicdbtest::Rows;

// Every announcement the bus delivers while it lives.
class CAnnouncementRecorder : public ANNOUNCEMENT::IAnnouncer
{
public:
  CAnnouncementRecorder() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CAnnouncementRecorder() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    std::string text = std::to_string(flag) + " " + sender + " " + message + " " +
                       data["type"].asString() + " " + std::to_string(data["id"].asInteger());
    if (data.isMember("transaction"))
      text += data["transaction"].asBoolean() ? " transaction" : " no transaction";
    if (data.size() != (data.isMember("transaction") ? 3u : 2u))
      text += " extra members";
    seen.push_back(text);
    if (heard)
      heard(data);
  }
  std::vector<std::string> seen;
  // Called with each announcement's data as it comes.
  std::function<void(const CVariant&)> heard;
};

// Counts the commits of the record writers.
class CCountingMusicDatabase : public CMusicDatabase
{
public:
  bool CommitTransaction() override
  {
    ++commits;
    return CMusicDatabase::CommitTransaction();
  }
  int commits = 0;
};

CSong MakeSong(const std::string& path, const std::string& title, int track)
{
  CSong song;
  song.strFileName = path;
  song.strTitle = title;
  song.iTrack = track;
  song.iDuration = 200;
  song.genre = {"Rock", "Pop"};
  song.artistCredits = {CArtistCredit("Singer", "", " feat. "), CArtistCredit("Guest", "", "")};
  return song;
}

CAlbum MakeAlbum(const std::string& title, int songs)
{
  CAlbum album;
  album.strAlbum = title;
  album.genre = {"Rock", "Pop"};
  album.iYear = 2001;
  album.artistCredits = {CArtistCredit("Band", "", "")};
  for (int i = 1; i <= songs; ++i)
    album.songs.push_back(MakeSong("/music/" + title + "/" + std::to_string(i) + ".flac",
                                   "Song " + std::to_string(i), i));
  return album;
}

class MusicWritersTest : public musicdbtest::MusicDatabaseFixture
{
protected:
  void SetUp() override
  {
    MusicDatabaseFixture::SetUp();
    m_savedDateAdded = CAdvancedSettings::GetInstance().musicLibraryDateAdded;
  }
  void TearDown() override
  {
    CAdvancedSettings::GetInstance().musicLibraryDateAdded = m_savedDateAdded;
    MusicDatabaseFixture::TearDown();
  }
  std::string Count(const std::string& table) const
  {
    return Sql("SELECT count(*) FROM " + table).at(0).at(0);
  }

  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
  int m_savedDateAdded = 0;
};

TEST_F(MusicWritersTest, FoldersAndGenresAreFoundBeforeTheyAreAdded)
{
  const int folder = Db().AddPath("/music/a");
  EXPECT_EQ(folder, Db().AddPath("/music/a/"));
  EXPECT_EQ((Rows{{"/music/a/"}}), Sql("SELECT strPath FROM path"));

  const int rock = Db().AddGenre("  Rock ");
  EXPECT_EQ(rock, Db().AddGenre("Rock"));
  EXPECT_EQ(rock, Db().AddGenre("rOCK"));
  const int unnamed = Db().AddGenre(" ");
  EXPECT_EQ(unnamed, Db().AddGenre("#13205"));
  // Non-ASCII letters are not folded by SQLite; "%" and "_" are no wildcards.
  Db().AddGenre("Öl");
  Db().AddGenre("öl");
  Db().AddGenre("100 Years");
  Db().AddGenre("100%");
  Db().AddGenre("A_B");
  Db().AddGenre("AxB");
  EXPECT_EQ((Rows{{"Rock"}, {"#13205"}, {"Öl"}, {"öl"}, {"100 Years"}, {"100%"}, {"A_B"}, {"AxB"}}),
            Sql("SELECT strGenre FROM genre ORDER BY idGenre"));

  // The caches answer from memory: rows removed behind the object's back
  // are not asked for again until the caches are cleared.
  Run("DELETE FROM genre; DELETE FROM path");
  EXPECT_EQ(rock, Db().AddGenre("Rock"));
  EXPECT_EQ(folder, Db().AddPath("/music/a/"));
  Db().ClearIdCaches();
  Db().AddGenre("Rock");
  EXPECT_EQ("1", Count("genre"));
}

TEST_F(MusicWritersTest, ArtistsAreMatchedByMusicBrainzIdThenByName)
{
  // An empty id finds a row of the name, whatever its id.
  const int known = Db().AddArtist("Known", "mb-known");
  EXPECT_EQ(known, Db().AddArtist("known", ""));

  // Found by id under another name: the stored name stays.
  EXPECT_EQ(known, Db().AddArtist("Renamed", "mb-known"));
  // Found by id under a name that is the id itself: the name is taken.
  const int placeholder = Db().AddArtist("mb-p", "mb-p");
  EXPECT_EQ(placeholder, Db().AddArtist("Real name", "mb-p"));
  // No row of the id, but one of the name without an id: it gets the id.
  const int plain = Db().AddArtist("Plain", "");
  EXPECT_EQ(plain, Db().AddArtist("Plain", "mb-plain"));
  // Names with wildcard characters match only themselves.
  Db().AddArtist("AC/DC", "");
  const int acdc = Db().AddArtist("AC_DC", "");
  EXPECT_EQ(acdc, Db().AddArtist("ac_dc", ""));
  EXPECT_EQ((Rows{{"Known", "mb-known"},
                  {"Real name", "mb-p"},
                  {"Plain", "mb-plain"},
                  {"AC/DC", "NULL"},
                  {"AC_DC", "NULL"}}),
            Sql("SELECT strArtist, strMusicBrainzArtistID FROM artist ORDER BY idArtist"));
}

TEST_F(MusicWritersTest, AKnownAlbumIsUpdatedAndLosesItsLinks)
{
  const int id = Db().AddAlbum("The Album", "", "The Band", "Rock", 1990, false, CAlbum::Album);
  Db().AddAlbumArtist(Db().AddArtist("The Band", ""), id, false, 0, "The Band", "");
  Db().AddAlbumGenre(Db().AddGenre("Rock"), id, 0);
  Run("UPDATE album SET lastScraped='2020-01-01 00:00:00'");

  EXPECT_EQ(id, Db().AddAlbum("the album", "", "THE BAND", "Pop", 1991, true, CAlbum::Single));
  EXPECT_EQ((Rows{{"The Album", "The Band", "Pop", "1991", "1", "single", "NULL"}}),
            Sql("SELECT strAlbum, strArtists, strGenres, iYear, bCompilation, strReleaseType, "
                "lastScraped FROM album"));
  EXPECT_EQ("0", Count("album_artist"));
  EXPECT_EQ("0", Count("album_genre"));

  // "%" in a title is no wildcard; a MusicBrainz id finds and renames.
  const int other = Db().AddAlbum("100%", "", "The Band", "", 0, false, CAlbum::Album);
  EXPECT_NE(other, Db().AddAlbum("100 Years", "", "The Band", "", 0, false, CAlbum::Album));
  const int tagged = Db().AddAlbum("Tagged", "mb-a", "X", "", 0, false, CAlbum::Album);
  EXPECT_EQ(tagged, Db().AddAlbum("Retitled", "mb-a", "Y", "", 0, false, CAlbum::Album));
  EXPECT_EQ((Rows{{"Retitled", "Y"}}),
            Sql("SELECT strAlbum, strArtists FROM album WHERE strMusicBrainzAlbumID='mb-a'"));
}

TEST_F(MusicWritersTest, SongsAreAddedOnceWithTheirGenresAndAnnounced)
{
  CAnnouncementRecorder recorder;
  const int album = Db().AddAlbum("A", "", "B", "", 0, false, CAlbum::Album);
  EXPECT_EQ(-1, Db().AddSong(album, "", "", "/music/x.flac", "", "", "", "B", {"Rock"}, 1, 10, 0, 0,
                             0, 0, CDateTime(), '0'));
  EXPECT_EQ("0", Count("song"));
  EXPECT_TRUE(recorder.seen.empty());

  const int song = Db().AddSong(album, "Title", "", "/music/x.flac", "c", "m", "thumb.jpg", "B",
                                {"Rock", "Pop"}, 3, 10, 2000, 0, 0, 0, CDateTime(), '0');
  EXPECT_EQ((Rows{{"Rock", "0", "0"}, {"Pop", "1", "1"}}),
            Sql("SELECT strGenre, song_genre.iOrder, album_genre.iOrder FROM genre JOIN "
                "song_genre USING (idGenre) JOIN album_genre USING (idGenre) ORDER BY "
                "song_genre.iOrder"));
  EXPECT_EQ((Rows{{"thumb.jpg"}}), Sql("SELECT url FROM art WHERE media_type='song'"));
  EXPECT_EQ((std::vector<std::string>{"32 vrin OnUpdate song " + std::to_string(song)}),
            recorder.seen);

  // The same song again: updated in place, announced twice.
  recorder.seen.clear();
  EXPECT_EQ(song, Db().AddSong(album, "Title", "", "/music/x.flac", "new comment", "m", "", "B",
                               {"Rock"}, 3, 11, 2000, 0, 0, 0, CDateTime(), '0'));
  EXPECT_EQ((Rows{{"1", "new comment", "11", "x.flac", "/music/"}}),
            Sql("SELECT count(*), comment, iDuration, strFileName, strPath FROM songview"));
  EXPECT_EQ(2u, recorder.seen.size());

  // Found by MusicBrainz track id, whatever its title.
  const int tracked = Db().AddSong(album, "T1", "mb-t", "/music/y.flac", "", "", "", "B", {}, 1, 10,
                                   0, 0, 0, 0, CDateTime(), '0');
  EXPECT_EQ(tracked, Db().AddSong(album, "T2", "mb-t", "/music/y.flac", "", "", "", "B", {}, 1, 10,
                                  0, 0, 0, 0, CDateTime(), '0'));
  EXPECT_EQ((Rows{{"T2"}}), Sql("SELECT strTitle FROM song WHERE strMusicBrainzTrackID='mb-t'"));
}

TEST_F(MusicWritersTest, LinksReplaceTheirPairAndIgnoreMissingIds)
{
  EXPECT_TRUE(Db().AddSongArtist(1, 2, false, 0, "A", " & "));
  EXPECT_TRUE(Db().AddSongArtist(1, 2, true, 3, "A2", ""));
  EXPECT_TRUE(Db().AddAlbumGenre(4, 5, 0));
  EXPECT_TRUE(Db().AddAlbumGenre(4, 5, 2));
  EXPECT_EQ((Rows{{"1", "2", "A2", "", "1", "3"}}),
            Sql("SELECT idArtist, idSong, strArtist, strJoinPhrase, boolFeatured, iOrder FROM "
                "song_artist"));
  EXPECT_EQ((Rows{{"4", "5", "2"}}), Sql("SELECT * FROM album_genre"));

  EXPECT_TRUE(Db().AddSongGenre(-1, 2, 0));
  EXPECT_TRUE(Db().AddSongArtist(1, -1, false, 0, "A", ""));
  EXPECT_TRUE(Db().AddAlbumArtist(-1, 5, false, 0, "A", ""));
  EXPECT_EQ("0", Count("song_genre"));
  EXPECT_EQ("1", Count("song_artist"));
  EXPECT_EQ("0", Count("album_artist"));

  EXPECT_TRUE(Db().AddDiscographyEntry(7, "First", "1990"));
  EXPECT_TRUE(Db().DeleteDiscography(7));
  EXPECT_EQ("0", Count("discography"));

  CSong info;
  info.iTrack = 1;
  info.strTitle = "One";
  info.iDuration = 60;
  EXPECT_TRUE(Db().AddAlbumInfoSong(5, info));
  info.strTitle = "Uno";
  EXPECT_TRUE(Db().AddAlbumInfoSong(5, info));
  EXPECT_EQ((Rows{{"5", "1", "Uno", "60"}}),
            Sql("SELECT idAlbumInfo, iTrack, strTitle, iDuration FROM albuminfosong"));
}

TEST_F(MusicWritersTest, CueSheetsAreWrittenOnlyWhenTheyChange)
{
  const std::string file = "/music/cd/image.flac";
  Db().AddCuesheet(file, "");
  EXPECT_EQ("0", Count("cue"));
  Db().AddCuesheet(file, "FILE one");
  EXPECT_EQ((Rows{{"image.flac", "FILE one", "/music/cd/"}}),
            Sql("SELECT strFileName, strCuesheet, strPath FROM cue JOIN path USING (idPath)"));

  // The same text again does not reach the database.
  Run("UPDATE cue SET strCuesheet='changed outside'");
  Db().AddCuesheet(file, "FILE one");
  EXPECT_EQ((Rows{{"changed outside"}}), Sql("SELECT strCuesheet FROM cue"));

  Db().AddCuesheet(file, "FILE two");
  EXPECT_EQ((Rows{{"FILE two"}}), Sql("SELECT strCuesheet FROM cue"));
  Db().AddCuesheet(file, "");
  EXPECT_EQ("0", Count("cue"));
}

TEST_F(MusicWritersTest, AnAlbumRecordIsStoredInOneCommit)
{
  CCountingMusicDatabase db;
  ASSERT_TRUE(db.Open());
  CAlbum album = MakeAlbum("First", 3);
  album.art = {{"thumb", "cover.jpg"}, {"artist.fanart", "refused"}};
  CSong info;
  info.iTrack = 1;
  info.strTitle = "Listed";
  album.infoSongs = {info};
  album.songs[0].strCueSheet = "FILE cue";
  EXPECT_TRUE(db.AddAlbum(album));
  EXPECT_EQ(1, db.commits);
  EXPECT_GE(album.idAlbum, 1);
  EXPECT_EQ(album.idAlbum, album.songs[2].idAlbum);
  EXPECT_GE(album.songs[2].idSong, 1);
  EXPECT_GE(album.artistCredits[0].GetArtistId(), 1);

  EXPECT_EQ((Rows{{"Band", "0", "0", ""}}),
            Sql("SELECT strArtist, boolFeatured, iOrder, strJoinPhrase FROM albumartistview"));
  EXPECT_EQ((Rows{{"Singer", "0", "0", " feat. "}, {"Guest", "1", "1", ""}}),
            Sql("SELECT strArtist, boolFeatured, iOrder, strJoinPhrase FROM songartistview "
                "WHERE idSong=" +
                std::to_string(album.songs[0].idSong) + " ORDER BY iOrder"));
  EXPECT_EQ((Rows{{"3", "Singer feat. Guest", "Band", "Rock / Pop"}}),
            Sql("SELECT count(*), strArtists, strAlbumArtists, strGenres FROM songview"));
  EXPECT_EQ((Rows{{"album", "thumb", "cover.jpg"}}),
            Sql("SELECT media_type, type, url FROM art WHERE media_type='album'"));
  EXPECT_EQ("1", Count("albuminfosong"));
  EXPECT_EQ("1", Count("cue"));

  // Scanned again: the same rows, no second album or song.
  CAlbum again = MakeAlbum("First", 3);
  EXPECT_TRUE(db.AddAlbum(again));
  EXPECT_EQ(2, db.commits);
  EXPECT_EQ(album.idAlbum, again.idAlbum);
  EXPECT_EQ("1", Count("album"));
  EXPECT_EQ("3", Count("song"));
  EXPECT_EQ("1", Count("album_artist"));
  db.Close();
}

// The songs of one record: the same file twice is one row; a genre link is
// left with the order the last song gave it.
TEST_F(MusicWritersTest, AnAlbumRecordStoresEachSongOnce)
{
  CAlbum album = MakeAlbum("Twice", 3);
  album.songs[1].genre = {"Pop", "Rock"};
  CSong again = album.songs[0];
  again.strComment = "read again";
  album.songs.push_back(again);
  CSong tracked = MakeSong("/music/Twice/t.flac", "Tracked", 9);
  tracked.strMusicBrainzTrackID = "mb-t";
  album.songs.push_back(tracked);
  tracked.strTitle = "Retitled";
  album.songs.push_back(tracked);
  ASSERT_TRUE(Db().AddAlbum(album));
  EXPECT_EQ((Rows{{"Song 1", "read again"}, {"Song 2", ""}, {"Song 3", ""}, {"Retitled", ""}}),
            Sql("SELECT strTitle, comment FROM song ORDER BY idSong"));
  EXPECT_EQ((Rows{{"Rock", "0"}, {"Pop", "1"}}),
            Sql("SELECT strGenre, iOrder FROM album_genre JOIN genre USING (idGenre) ORDER BY "
                "iOrder"));

  // A song that lost its cue sheet loses the stored one.
  CAlbum cued = MakeAlbum("Cued", 2);
  cued.songs[1].strCueSheet = "FILE b";
  ASSERT_TRUE(Db().AddAlbum(cued));
  EXPECT_EQ("1", Count("cue"));
  CAlbum uncued = MakeAlbum("Cued", 2);
  ASSERT_TRUE(Db().AddAlbum(uncued));
  EXPECT_EQ("0", Count("cue"));
}

// Within a held transaction artist names are answered from memory, as the
// table would answer them; a rollback takes the ids of the rows it undid.
TEST_F(MusicWritersTest, AHeldTransactionAnswersAsTheTable)
{
  Db().BeginHeldTransaction();
  const int name = Db().AddArtist("Name", "");
  EXPECT_EQ(name, Db().AddArtist("NAME", ""));
  // A row named after its MusicBrainz id takes the name another row has.
  const int standIn = Db().AddArtist("mb-s", "mb-s");
  Db().AddArtist("Later", "");
  EXPECT_EQ(standIn, Db().AddArtist("Later", "mb-s"));
  const int answered = Db().AddArtist("Later", "");
  Db().ClearIdCaches();
  EXPECT_EQ(Db().AddArtist("Later", ""), answered);
  EXPECT_TRUE(Db().EndHeldTransaction());

  Db().BeginHeldTransaction();
  Db().AddGenre("Undone");
  Db().AddPath("/undone/");
  Db().RollbackTransaction();
  const int genre = Db().AddGenre("Undone");
  const int path = Db().AddPath("/undone/");
  Db().EndHeldTransaction();
  EXPECT_EQ((Rows{{std::to_string(genre)}}),
            Sql("SELECT idGenre FROM genre WHERE strGenre='Undone'"));
  EXPECT_EQ((Rows{{std::to_string(path)}}),
            Sql("SELECT idPath FROM path WHERE strPath='/undone/'"));
}

// An album row that cannot be stored leaves its songs out instead of
// storing them under album -1, and still commits.
TEST_F(MusicWritersTest, SongsOfAnAlbumThatCannotBeStoredAreSkipped)
{
  Run("CREATE TRIGGER refuse BEFORE INSERT ON album WHEN new.strAlbum='Broken' BEGIN SELECT "
      "RAISE(ABORT, 'refused'); END");
  testsupport::CLogCapture log;
  CCountingMusicDatabase db;
  ASSERT_TRUE(db.Open());
  CAlbum album = MakeAlbum("Broken", 2);
  EXPECT_FALSE(db.AddAlbum(album));
  EXPECT_EQ(0, db.commits);
  EXPECT_EQ(-1, album.idAlbum);
  EXPECT_EQ("0", Count("song"));
  EXPECT_EQ(1u, log.Count("ERROR: CMusicDatabase::AddAlbum - album 'Broken' not stored"))
      << log.Text();

  CAlbum fine = MakeAlbum("Fine", 1);
  EXPECT_TRUE(db.AddAlbum(fine));
  EXPECT_EQ("1", Count("song"));
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT count(*) FROM song WHERE idAlbum=-1"));
  db.Close();
}

TEST_F(MusicWritersTest, UpdatesStoreScrapedDetailsAndMarkThemScraped)
{
  CAnnouncementRecorder recorder;
  CAlbum album = MakeAlbum("Stored", 2);
  ASSERT_TRUE(Db().AddAlbum(album));
  EXPECT_TRUE(Db().IsAlbumScraped(9999));
  EXPECT_FALSE(Db().IsAlbumScraped(album.idAlbum));
  recorder.seen.clear();

  // Without override the credits and songs stay; info tracks and art are
  // stored.
  CAlbum scraped = album;
  scraped.artistCredits = {CArtistCredit("Someone else", "", "")};
  scraped.songs[0].strTitle = "Not taken";
  scraped.moods = {"Calm", "Dark"};
  scraped.strReview = "Review";
  scraped.art = {{"thumb", "scraped.jpg"}};
  CSong info;
  info.iTrack = 1;
  info.strTitle = "Info";
  scraped.infoSongs = {info};
  EXPECT_TRUE(Db().UpdateAlbum(scraped, false));
  EXPECT_TRUE(Db().IsAlbumScraped(album.idAlbum));
  EXPECT_EQ((Rows{{"Calm / Dark", "Review"}}), Sql("SELECT strMoods, strReview FROM album"));
  EXPECT_EQ((Rows{{"Band"}}), Sql("SELECT strArtist FROM album_artist"));
  EXPECT_EQ((Rows{{"Song 1"}, {"Song 2"}}), Sql("SELECT strTitle FROM song ORDER BY idSong"));
  EXPECT_EQ("1", Count("albuminfosong"));
  EXPECT_EQ((Rows{{"scraped.jpg"}}), Sql("SELECT url FROM art WHERE media_type='album'"));
  EXPECT_EQ((std::vector<std::string>{"32 vrin OnUpdate album " + std::to_string(album.idAlbum)}),
            recorder.seen);

  // With override they are replaced.
  EXPECT_TRUE(Db().UpdateAlbum(scraped, true));
  EXPECT_EQ((Rows{{"Someone else"}}), Sql("SELECT strArtist FROM album_artist"));
  EXPECT_EQ((Rows{{"Not taken"}, {"Song 2"}}), Sql("SELECT strTitle FROM song ORDER BY idSong"));
  EXPECT_TRUE(Db().ResetAlbumLastScraped(album.idAlbum));
  EXPECT_FALSE(Db().IsAlbumScraped(album.idAlbum));

  // A MusicBrainz id another album holds is refused: nothing changes, no
  // announcement, the id is still returned.
  const int other = Db().AddAlbum("Other", "mb-taken", "X", "", 0, false, CAlbum::Album);
  recorder.seen.clear();
  EXPECT_EQ(album.idAlbum, Db().UpdateAlbum(album.idAlbum, "Changed", "mb-taken", "", "", "", "",
                                            "", "", "", "", "", 0, 0, false, CAlbum::Album));
  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_FALSE(Db().IsAlbumScraped(album.idAlbum));
  EXPECT_GE(other, 1);

  CArtist artist;
  artist.idArtist = album.artistCredits[0].GetArtistId();
  artist.strArtist = "Band";
  artist.genre = {"Rock", "Jazz"};
  artist.strBiography = "Bio";
  artist.discography = {{"First", "1990"}, {"Second", "1995"}};
  EXPECT_FALSE(Db().IsArtistScraped(artist.idArtist));
  EXPECT_TRUE(Db().UpdateArtist(artist));
  EXPECT_TRUE(Db().IsArtistScraped(artist.idArtist));
  EXPECT_EQ((Rows{{"Rock / Jazz", "Bio"}}),
            Sql("SELECT strGenres, strBiography FROM artist WHERE idArtist=" +
                std::to_string(artist.idArtist)));
  EXPECT_EQ("2", Count("discography"));
  EXPECT_EQ("32 vrin OnUpdate artist " + std::to_string(artist.idArtist), recorder.seen.back());
  EXPECT_EQ(-1, Db().UpdateArtist(-1, "x", "", "", "", "", "", "", "", "", "", "", "", "", ""));
}

TEST_F(MusicWritersTest, AnnouncementsDuringAScanSayTheyArePartOfIt)
{
  CAnnouncementRecorder recorder;
  const int album = Db().AddAlbum("A", "", "B", "", 0, false, CAlbum::Album);
  Db().AnnounceUpdate("album", album);
  {
    testsupport::CScopedServices<MusicDatabaseServices> scanning;
    scanning.Update(
        [](MusicDatabaseServices& services) { services.isScannerRunning = [] { return true; }; });
    Db().AnnounceUpdate("album", album);
    Db().AnnounceRemove("song", 7);
  }
  const std::string id = std::to_string(album);
  EXPECT_EQ((std::vector<std::string>{"32 vrin OnUpdate album " + id,
                                      "32 vrin OnUpdate album " + id + " transaction",
                                      "32 vrin OnRemove song 7 transaction"}),
            recorder.seen);
}

// While a scan keeps them, a client hears of an album once, when its songs
// can be read, and of nothing a rollback undid.
TEST_F(MusicWritersTest, KeptAnnouncementsTellOfEachCommittedAlbumOnce)
{
  CAnnouncementRecorder recorder;
  std::vector<std::string> readable;
  recorder.heard = [&](const CVariant& data) {
    if (data["type"].asString() == "album")
      readable.push_back(Count("song WHERE idAlbum=" + std::to_string(data["id"].asInteger())));
  };
  Db().KeepAnnouncements(true);

  // One folder's albums in one held transaction.
  Db().BeginHeldTransaction();
  CAlbum first = MakeAlbum("First", 3);
  CAlbum second = MakeAlbum("Second", 2);
  ASSERT_TRUE(Db().AddAlbum(first));
  ASSERT_TRUE(Db().AddAlbum(second));
  ASSERT_TRUE(Db().AddAlbum(second));
  EXPECT_TRUE(recorder.seen.empty());
  ASSERT_TRUE(Db().EndHeldTransaction());
  EXPECT_EQ((std::vector<std::string>{"32 vrin OnUpdate album " + std::to_string(first.idAlbum),
                                      "32 vrin OnUpdate album " + std::to_string(second.idAlbum)}),
            recorder.seen);
  EXPECT_EQ((std::vector<std::string>{"3", "2"}), readable);

  // A rescan of the folder that was rolled back told nothing; one that was
  // committed tells of the songs it removed.
  recorder.seen.clear();
  CMusicDatabase::SongMap removed;
  Db().BeginHeldTransaction();
  ASSERT_TRUE(Db().RemoveSongsFromPath("/music/Second/", removed, true));
  Db().AbandonHeldTransaction();
  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_EQ("5", Count("song"));
  removed.clear();
  Db().BeginHeldTransaction();
  ASSERT_TRUE(Db().RemoveSongsFromPath("/music/Second/", removed, true));
  EXPECT_TRUE(recorder.seen.empty());
  ASSERT_TRUE(Db().EndHeldTransaction());
  ASSERT_EQ(2u, recorder.seen.size());
  for (const auto& [file, song] : removed)
    EXPECT_NE(recorder.seen.end(),
              std::find(recorder.seen.begin(), recorder.seen.end(),
                        "32 vrin OnRemove song " + std::to_string(song.idSong)))
        << file;

  // An album in a transaction of its own, and a write outside any.
  recorder.seen.clear();
  CAlbum third = MakeAlbum("Third", 2);
  ASSERT_TRUE(Db().AddAlbum(third));
  Db().AnnounceUpdate("artist", 5);
  EXPECT_EQ((std::vector<std::string>{"32 vrin OnUpdate album " + std::to_string(third.idAlbum),
                                      "32 vrin OnUpdate artist 5"}),
            recorder.seen);

  // Not kept: each song as it is written.
  Db().KeepAnnouncements(false);
  recorder.seen.clear();
  CAlbum fourth = MakeAlbum("Fourth", 2);
  ASSERT_TRUE(Db().AddAlbum(fourth));
  EXPECT_EQ(
      (std::vector<std::string>{"32 vrin OnUpdate song " + std::to_string(fourth.songs[0].idSong),
                                "32 vrin OnUpdate song " + std::to_string(fourth.songs[1].idSong)}),
      recorder.seen);
}

TEST_F(MusicWritersTest, DateAddedFollowsTheSetting)
{
  const std::string past = m_folder.Path("past.flac");
  ASSERT_EQ(0, testsupport::RunTool({"touch", "-d", "2019-03-04 05:06:07", past}));
  const int album = Db().AddAlbum("A", "", "B", "", 0, false, CAlbum::Album);
  const auto add = [&](const std::string& file) {
    return Db().AddSong(album, "T", "", file, "", "", "", "B", {}, 1, 1, 0, 0, 0, 0, CDateTime(),
                        '0');
  };
  const auto dateOf = [this](int idSong) {
    return Sql("SELECT dateAdded FROM song WHERE idSong=" + std::to_string(idSong)).at(0).at(0);
  };
  const auto isNow = [](const std::string& date) {
    CDateTime stored;
    if (!stored.SetFromDBDateTime(date))
      return false;
    const CDateTime now = CDateTime::GetCurrentDateTime();
    CDateTimeSpan minute;
    minute.SetDateTimeSpan(0, 0, 1, 0);
    return stored <= now && now - minute <= stored;
  };

  CAdvancedSettings::GetInstance().musicLibraryDateAdded = 1;
  const int song = add(past);
  EXPECT_EQ("2019-03-04 05:06:07", dateOf(song));
  // The later of modification and change time: touch changed the file now.
  CAdvancedSettings::GetInstance().musicLibraryDateAdded = 2;
  Db().UpdateFileDateAdded(song, past);
  EXPECT_TRUE(isNow(dateOf(song))) << dateOf(song);
  CAdvancedSettings::GetInstance().musicLibraryDateAdded = 0;
  Run("UPDATE song SET dateAdded=NULL");
  Db().UpdateFileDateAdded(song, past);
  EXPECT_TRUE(isNow(dateOf(song))) << dateOf(song);

  // A file that cannot be examined is dated now.
  CAdvancedSettings::GetInstance().musicLibraryDateAdded = 1;
  Run("UPDATE song SET dateAdded=NULL");
  Db().UpdateFileDateAdded(song, m_folder.Path("missing.flac"));
  EXPECT_TRUE(isNow(dateOf(song))) << dateOf(song);
}

TEST_F(MusicWritersTest, AFailedDateLeavesNoPasswordInTheLog)
{
  const int album = Db().AddAlbum("A", "", "B", "", 0, false, CAlbum::Album);
  const int song = Db().AddSong(album, "T", "", "/music/t.flac", "", "", "", "B", {}, 1, 1, 0, 0, 0,
                                0, CDateTime(), '0');
  Run("CREATE TRIGGER refuse BEFORE UPDATE OF dateAdded ON song BEGIN SELECT RAISE(ABORT, "
      "'refused'); END");
  testsupport::CLogCapture log;
  Db().UpdateFileDateAdded(song, "smb://user:secret@host/share/t.flac");
  EXPECT_TRUE(log.Has("ERROR: CMusicDatabase::UpdateFileDateAdded (smb://")) << log.Text();
  EXPECT_FALSE(log.Has("secret")) << log.Text();
}

TEST_F(MusicWritersTest, TextsRoundTripExactly)
{
  const std::vector<std::string> texts = {"It's \"quoted\"",  "back\\slash\\",
                                          "%s %d %%",         "tab\tnew\nline\x01",
                                          "Ünïcødé – 日本語", "'); DROP TABLE song; --"};
  for (const std::string& text : texts)
  {
    SCOPED_TRACE(text);
    CAlbum album = MakeAlbum("x", 0);
    album.strAlbum = text;
    album.artistCredits = {CArtistCredit(text, "", "")};
    album.genre = {text};
    CSong song = MakeSong("/music/" + text + "/f.flac", text, 1);
    song.strComment = text;
    song.genre = {text};
    song.artistCredits = {CArtistCredit(text, "", "")};
    album.songs = {song};
    ASSERT_TRUE(Db().AddAlbum(album));
    Db().SetArtForItem(album.idAlbum, "album", "thumb", text);
    EXPECT_EQ(text, Db().GetArtForItem(album.idAlbum, "album", "thumb"));

    const Rows rows = Sql(
        "SELECT strAlbum, strTitle, comment, strArtists, strGenres, strPath FROM songview "
        "WHERE idAlbum=" +
        std::to_string(album.idAlbum));
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ((std::vector<std::string>{text, text, text, text, text, "/music/" + text + "/"}),
              rows[0]);
  }
  EXPECT_EQ("6", Count("album"));
}

TEST_F(MusicWritersTest, ArtIsOneRowPerItemAndType)
{
  Db().SetArtForItem(1, "album", "thumb", "a.jpg");
  Db().SetArtForItem(1, "album", "thumb", "b's.jpg");
  Db().SetArtForItem(1, "song", "thumb", "s.jpg");
  Db().SetArtForItem(1, "album", "artist.thumb", "refused.jpg");
  Db().SetArtForItem(2, "artist", "fanart", "f.jpg");
  Db().SetArtForItem(2, "artist", "thumb", "t.jpg");
  EXPECT_EQ((Rows{{"1", "album", "thumb", "b's.jpg"},
                  {"1", "song", "thumb", "s.jpg"},
                  {"2", "artist", "fanart", "f.jpg"},
                  {"2", "artist", "thumb", "t.jpg"}}),
            Sql("SELECT media_id, media_type, type, url FROM art ORDER BY art_id"));

  std::map<std::string, std::string> art;
  EXPECT_TRUE(Db().GetArtForItem(1, "album", art));
  EXPECT_EQ((std::map<std::string, std::string>{{"thumb", "b's.jpg"}}), art);
  art.clear();
  EXPECT_FALSE(Db().GetArtForItem(3, "album", art));

  // The first credited artist's art of a song and of an album.
  Db().AddSongArtist(2, 1, false, 0, "First", "");
  Db().AddSongArtist(5, 1, true, 1, "Second", "");
  Db().AddAlbumArtist(2, 1, false, 0, "First", "");
  EXPECT_TRUE(Db().GetArtistArtForItem(1, "song", art));
  EXPECT_EQ((std::map<std::string, std::string>{{"fanart", "f.jpg"}, {"thumb", "t.jpg"}}), art);
  EXPECT_EQ("t.jpg", Db().GetArtistArtForItem(1, "album", "thumb"));
  EXPECT_EQ("", Db().GetArtistArtForItem(9, "album", "thumb"));
}

// Each object has caches of its own; objects on two threads do not share.
TEST_F(MusicWritersTest, ObjectsOnTwoThreadsKeepTheirOwnCaches)
{
  std::atomic<int> stored{0};
  const auto scan = [&stored](const std::string& prefix) {
    CMusicDatabase db;
    if (!db.Open())
      return;
    for (int i = 0; i < 10; ++i)
    {
      CAlbum album = MakeAlbum(prefix + std::to_string(i), 2);
      db.AddAlbum(album);
      if (album.idAlbum > 0)
        ++stored;
    }
    db.ClearIdCaches();
    db.Close();
  };
  std::thread first(scan, "first");
  std::thread second(scan, "second");
  first.join();
  second.join();
  EXPECT_EQ(20, stored.load());
  EXPECT_EQ("20", Count("album"));
  EXPECT_EQ("2", Count("genre"));
}

} // namespace
