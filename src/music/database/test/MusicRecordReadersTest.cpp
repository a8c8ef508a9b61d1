// Songs, albums and artists read back by id from a library the writers
// stored, with what hangs on them; the row readers over the views' rows.
#include "MusicDatabaseFixture.h"
#include "MusicLibrary.h"
#include "core/Variant.h"
#include "items/DbUrl.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "paths/PathUtils.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using musicdbtest::CreditNames;
using musicdbtest::Rows;

// Any musicdb:// path is valid: the readers only append to it.
class CPlainMusicUrl : public CDbUrl
{
protected:
  bool parse() override { return m_url.IsProtocol("musicdb"); }
};

std::vector<std::string> Texts(const CVariant& array)
{
  std::vector<std::string> texts;
  for (unsigned int i = 0; i < array.size(); ++i)
    texts.push_back(array[i].asString());
  return texts;
}

class MusicRecordReadersTest : public musicdbtest::MusicDatabaseFixture
{
protected:
  void SetUp() override
  {
    MusicDatabaseFixture::SetUp();
    m_separator = CAdvancedSettings::GetInstance().musicItemSeparator;
    m_lib = musicdbtest::WriteLibrary(Db(), m_folder.Path("music") + "/");
  }
  void TearDown() override
  {
    CAdvancedSettings::GetInstance().musicItemSeparator = m_separator;
    MusicDatabaseFixture::TearDown();
  }
  dbiplus::Row SongRow(int idSong)
  {
    auto rows = Db().Select("SELECT * FROM songview WHERE idSong=" + std::to_string(idSong));
    EXPECT_EQ(1u, rows.size());
    return rows.empty() ? dbiplus::Row() : rows.front();
  }
  dbiplus::Row AlbumRow(int idAlbum)
  {
    auto rows = Db().Select("SELECT * FROM albumview WHERE idAlbum=" + std::to_string(idAlbum));
    EXPECT_EQ(1u, rows.size());
    return rows.empty() ? dbiplus::Row() : rows.front();
  }

  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
  std::string m_separator;
  musicdbtest::Library m_lib;
};

TEST_F(MusicRecordReadersTest, TheStoredLibraryReadsBack)
{
  musicdbtest::ExpectLibraryReadsBack(Db(), m_lib);
}

TEST_F(MusicRecordReadersTest, UnknownIdsFindNothingAndASongIsClearedAnyway)
{
  CSong song;
  ASSERT_TRUE(Db().GetSong(m_lib.duet, song));
  EXPECT_FALSE(Db().GetSong(9999, song));
  EXPECT_EQ(-1, song.idSong);
  EXPECT_EQ(-1, song.idAlbum);
  EXPECT_EQ("", song.strTitle);
  EXPECT_TRUE(song.artistCredits.empty());

  CAlbum album;
  album.strAlbum = "kept";
  EXPECT_FALSE(Db().GetAlbum(-1, album));
  EXPECT_FALSE(Db().GetAlbum(9999, album, false));
  EXPECT_EQ("kept", album.strAlbum);
  CArtist artist;
  EXPECT_FALSE(Db().GetArtist(-1, artist));
  EXPECT_FALSE(Db().GetArtist(9999, artist, true));
}

TEST_F(MusicRecordReadersTest, LinkListsAppendAndTellAnEmptyListApart)
{
  const std::string song = std::to_string(m_lib.looseSong);
  EXPECT_EQ("", Run("DELETE FROM song_genre WHERE idSong=" + song +
                    "; DELETE FROM song_artist WHERE idSong=" + song));
  std::vector<int> ids{5};
  EXPECT_TRUE(Db().GetGenresBySong(m_lib.looseSong, ids));
  EXPECT_EQ((std::vector<int>{5}), ids);
  EXPECT_FALSE(Db().GetArtistsBySong(m_lib.looseSong, ids));
  EXPECT_EQ((std::vector<int>{5}), ids);

  ids.clear();
  EXPECT_TRUE(Db().GetGenresBySong(m_lib.duet, ids));
  EXPECT_EQ(Sql("SELECT idGenre FROM song_genre WHERE idSong=" + std::to_string(m_lib.duet) +
                " ORDER BY iOrder"),
            (Rows{{std::to_string(ids.at(0))}, {std::to_string(ids.at(1))}}));
  ids.clear();
  EXPECT_TRUE(Db().GetGenresByAlbum(m_lib.silent, ids));
  EXPECT_TRUE(ids.empty());
  EXPECT_FALSE(Db().GetAlbumsByArtist(9999, ids));
}

TEST_F(MusicRecordReadersTest, AlbumArtistsGoOntoAnItemAndKeepItsText)
{
  CFileItem item;
  item.GetMusicInfoTag()->SetAlbumArtistDesc("Already shown");
  item.GetMusicInfoTag()->SetAlbumArtist(std::vector<std::string>{"Old"}, true);
  item.GetMusicInfoTag()->SetAlbumArtistDesc("Already shown");
  ASSERT_TRUE(Db().GetArtistsByAlbum(m_lib.blue, item));
  const MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
  EXPECT_EQ("Already shown", tag.GetAlbumArtistDesc());
  EXPECT_EQ((std::vector<std::string>{"Band", "Guest"}), tag.GetAlbumArtist());
  EXPECT_EQ((std::vector<std::string>{"mb-band"}), tag.GetMusicBrainzAlbumArtistID());
  const CVariant ids = item.GetProperty("albumartistid");
  ASSERT_EQ(2u, ids.size());
  EXPECT_EQ(m_lib.band, ids[0u].asInteger());
  EXPECT_EQ(m_lib.guest, ids[1u].asInteger());

  EXPECT_FALSE(Db().GetArtistsByAlbum(m_lib.loose, item));
}

TEST_F(MusicRecordReadersTest, ACueSheetOfAnUnknownFolderAddsTheFolderOnly)
{
  const std::string folder = m_lib.root + "Z/";
  EXPECT_EQ("", Db().LoadCuesheet(folder + "disc.flac"));
  EXPECT_EQ((Rows{{folder}}), Sql("SELECT strPath FROM path WHERE strPath='" + folder + "'"));

  Db().AddCuesheet(folder + "disc.flac", "FILE \"disc.flac\" WAVE");
  musicdbtest::CMusicDatabaseProbe other;
  ASSERT_TRUE(other.Open());
  EXPECT_EQ("FILE \"disc.flac\" WAVE", other.LoadCuesheet(folder + "disc.flac"));
  other.Close();
}

// A view narrower than the columns the readers take: each caller fails with
// its own line, none reads past the row.
TEST_F(MusicRecordReadersTest, ANarrowViewFailsTheCallerNotTheProcess)
{
  EXPECT_EQ("", Run("DROP VIEW songview; CREATE VIEW songview AS SELECT song.idSong AS idSong, "
                    "song.strTitle AS strTitle, song.idAlbum AS idAlbum, path.strPath AS "
                    "strPath, song.strFileName AS strFileName, song.iTrack AS iTrack, "
                    "song.iStartOffset AS iStartOffset, song.strArtists AS strArtists, "
                    "song.strTitle AS strAlbum FROM song JOIN path ON song.idPath=path.idPath"));
  ASSERT_EQ((Rows{{"9"}}), Sql("SELECT count(*) FROM pragma_table_info('songview')"));
  // A connection of its own: it compiles every statement on the new view.
  musicdbtest::CMusicDatabaseProbe db;
  ASSERT_TRUE(db.Open());
  testsupport::CLogCapture log;
  CSong song;
  EXPECT_FALSE(db.GetSong(m_lib.duet, song));
  CAlbum album;
  EXPECT_FALSE(db.GetAlbum(m_lib.blue, album, true));
  CMusicDatabase::SongMap songs;
  EXPECT_FALSE(db.GetSongsByPath(m_lib.root + "X/Red/", songs));
  EXPECT_FALSE(db.RemoveSongsFromPath(m_lib.root + "X/Red/", songs));
  EXPECT_TRUE(log.Has("CMusicDatabase::GetSong(" + std::to_string(m_lib.duet) + ") failed"));
  EXPECT_TRUE(log.Has("CMusicDatabase::GetAlbum(" + std::to_string(m_lib.blue) + ") failed"));
  EXPECT_TRUE(log.Has("CMusicDatabase::GetSongsByPath("));
  EXPECT_TRUE(log.Has("CMusicDatabase::RemoveSongsFromPath ("));
  // Nothing was removed on the way.
  EXPECT_EQ(
      "3", Sql("SELECT count(*) FROM song WHERE idAlbum=" + std::to_string(m_lib.red)).at(0).at(0));
  // The reader itself refuses a short row outright.
  EXPECT_THROW(CMusicDatabase::GetSongFromRow(dbiplus::Row(22), 0), std::out_of_range);
  EXPECT_THROW(CMusicDatabase::GetArtistCreditFromRow(dbiplus::Row(29), 23), std::out_of_range);
  db.Close();
}

struct SongColumnCase
{
  const char* name;
  int column;
  const char* value; // nullptr: NULL
  std::function<void(const CSong&, const MUSIC_INFO::CMusicInfoTag&)> expect;
};

TEST_F(MusicRecordReadersTest, SongColumnsConvertAsTheViewHoldsThem)
{
  const SongColumnCase cases[] = {
      {"lastplayed NULL", 12, nullptr,
       [](const CSong& s, const MUSIC_INFO::CMusicInfoTag& t) {
         EXPECT_FALSE(s.lastPlayed.IsValid());
         EXPECT_FALSE(t.GetLastPlayed().IsValid());
       }},
      {"lastplayed of 18 characters", 12, "2024-01-02 03:04:0",
       [](const CSong& s, const MUSIC_INFO::CMusicInfoTag& t) {
         EXPECT_FALSE(s.lastPlayed.IsValid());
         EXPECT_FALSE(t.GetLastPlayed().IsValid());
       }},
      {"lastplayed of 19 characters", 12, "2024-01-02 03:04:05",
       [](const CSong& s, const MUSIC_INFO::CMusicInfoTag& t) {
         EXPECT_EQ("2024-01-02 03:04:05", s.lastPlayed.GetAsDBDateTime());
         EXPECT_EQ("2024-01-02 03:04:05", t.GetLastPlayed().GetAsDBDateTime());
       }},
      {"rating 4", 13, "4",
       [](const CSong& s, const MUSIC_INFO::CMusicInfoTag& t) {
         EXPECT_EQ('4', s.rating);
         EXPECT_EQ('4', t.GetRating());
       }},
      {"rating empty", 13, "",
       [](const CSong& s, const MUSIC_INFO::CMusicInfoTag& t) {
         EXPECT_EQ('\0', s.rating);
         EXPECT_EQ('\0', t.GetRating());
       }},
      {"compilation 1", 18, "1",
       [](const CSong& s, const MUSIC_INFO::CMusicInfoTag& t) {
         EXPECT_TRUE(s.bCompilation);
         EXPECT_TRUE(t.GetCompilation());
       }},
      {"compilation 2", 18, "2",
       [](const CSong& s, const MUSIC_INFO::CMusicInfoTag& t) {
         EXPECT_FALSE(s.bCompilation);
         EXPECT_FALSE(t.GetCompilation());
       }},
      {"compilation true", 18, "true",
       [](const CSong& s, const MUSIC_INFO::CMusicInfoTag& t) {
         EXPECT_FALSE(s.bCompilation);
         EXPECT_FALSE(t.GetCompilation());
       }},
      {"genres with the default separator", 2, "Rock / Pop",
       [](const CSong& s, const MUSIC_INFO::CMusicInfoTag& t) {
         EXPECT_EQ((std::vector<std::string>{"Rock", "Pop"}), s.genre);
         EXPECT_EQ((std::vector<std::string>{"Rock", "Pop"}), t.GetGenre());
       }},
      {"no genres", 2, "",
       [](const CSong& s, const MUSIC_INFO::CMusicInfoTag& t) {
         EXPECT_TRUE(s.genre.empty());
         EXPECT_TRUE(t.GetGenre().empty());
       }},
  };
  const dbiplus::Row stored = SongRow(m_lib.duet);
  for (const SongColumnCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    dbiplus::Row row = stored;
    row.at(c.column) = c.value != nullptr ? dbiplus::FieldValue(c.value) : dbiplus::FieldValue();
    if (c.value == nullptr)
      row.at(c.column).SetNull(true);
    const CSong song = CMusicDatabase::GetSongFromRow(row, 0);
    CFileItem item;
    CMusicDatabase::GetFileItemFromRow(row, item, CPlainMusicUrl());
    c.expect(song, *item.GetMusicInfoTag());
  }

  CAdvancedSettings::GetInstance().musicItemSeparator = ";";
  dbiplus::Row row = stored;
  row.at(2) = dbiplus::FieldValue("Rock / Pop");
  EXPECT_EQ((std::vector<std::string>{"Rock / Pop"}), CMusicDatabase::GetSongFromRow(row, 0).genre);
}

// The item's label is the stored title as it stands; the tag's title and
// album are trimmed. A column of another kind reads as its text.
TEST_F(MusicRecordReadersTest, TheLabelIsTheStoredTitleAndTheTagTrimsIt)
{
  struct Case
  {
    dbiplus::FieldValue title;
    dbiplus::FieldValue album;
    const char* label;
    const char* tagTitle;
    const char* tagAlbum;
  };
  const Case cases[] = {
      {dbiplus::FieldValue("Plain"), dbiplus::FieldValue("Disc"), "Plain", "Plain", "Disc"},
      {dbiplus::FieldValue("  Padded \r\n"), dbiplus::FieldValue(" Disc\n"), "  Padded \r\n",
       "Padded", "Disc"},
      {dbiplus::FieldValue(" "), dbiplus::FieldValue(""), " ", "", ""},
      {dbiplus::FieldValue(int32_t{42}), dbiplus::FieldValue(int32_t{7}), "42", "42", "7"},
      {dbiplus::FieldValue("A title long enough to leave the short buffer  "),
       dbiplus::FieldValue("An album long enough to leave the short buffer"),
       "A title long enough to leave the short buffer  ",
       "A title long enough to leave the short buffer",
       "An album long enough to leave the short buffer"},
  };
  const dbiplus::Row stored = SongRow(m_lib.duet);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.label);
    dbiplus::Row row = stored;
    row.at(3) = c.title;
    row.at(16) = c.album;
    CFileItem kept;
    CMusicDatabase::GetFileItemFromRow(row, kept, CPlainMusicUrl());
    CFileItem taken;
    CPlainMusicUrl base;
    CMusicDatabase::CSongPaths paths(base);
    CMusicDatabase::TakeFileItemFromRow(row, taken, paths);
    for (const CFileItem* item : {&kept, &taken})
    {
      EXPECT_EQ(c.label, item->GetLabel());
      EXPECT_EQ(c.tagTitle, item->GetMusicInfoTag()->GetTitle());
      EXPECT_EQ(c.tagAlbum, item->GetMusicInfoTag()->GetAlbum());
    }
  }
}

TEST_F(MusicRecordReadersTest, ASongItemLiesBelowTheBaseUrlOrAtItsFile)
{
  const dbiplus::Row stored = SongRow(m_lib.live2);
  CFileItem item;
  CMusicDatabase::GetFileItemFromRow(stored, item, CPlainMusicUrl());
  const std::string file = m_lib.root + "X/Red/live.flac";
  EXPECT_EQ(file, item.GetPath());
  const MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
  EXPECT_EQ(file, tag.GetURL());
  EXPECT_EQ("Live 2", item.GetLabel());
  EXPECT_EQ("Live 2", tag.GetTitle());
  EXPECT_EQ("Red", tag.GetAlbum());
  EXPECT_EQ(m_lib.red, tag.GetAlbumId());
  EXPECT_EQ(m_lib.live2, tag.GetDatabaseId());
  EXPECT_EQ("song", tag.GetType());
  EXPECT_EQ(75000, item.m_startOffset);
  EXPECT_EQ(75000, item.GetProperty("item_start").asInteger());
  EXPECT_TRUE(tag.Loaded());
  EXPECT_FALSE(item.m_bIsFolder);
  EXPECT_EQ(file, CMusicDatabase::GetSongFromRow(stored, 0).strFileName);

  struct
  {
    const char* base;
    const char* fileName;
    const char* path;
  } const cases[] = {
      {"musicdb://albums/7/", "x.ogg", "musicdb://albums/7/42.ogg"},
      {"musicdb://albums/7/", "x", "musicdb://albums/7/42"},
      {"musicdb://songs/?genreid=3", "track.flac", "musicdb://songs/42.flac?genreid=3"},
      // The extension is the name's last one, after every separator.
      {"musicdb://albums/7/", "disc.1/track", "musicdb://albums/7/42"},
      {"musicdb://albums/7/", "a.b.mp3", "musicdb://albums/7/42.mp3"},
      {"musicdb://albums/7/", "http://host/a.mp3", "musicdb://albums/7/42.mp3"},
      {"musicdb://albums/7/", "disc.1\\track", "musicdb://albums/7/42"},
      {"musicdb://albums/7/", "disc\\a.ogg", "musicdb://albums/7/42.ogg"},
      {"musicdb://albums/7/", ".ogg", "musicdb://albums/7/42.ogg"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.base);
    dbiplus::Row row = stored;
    row.at(0) = dbiplus::FieldValue("42");
    row.at(7) = dbiplus::FieldValue(c.fileName);
    CPlainMusicUrl base;
    ASSERT_TRUE(base.FromString(c.base));
    CFileItem songItem;
    CMusicDatabase::GetFileItemFromRow(row, songItem, base);
    EXPECT_EQ(c.path, songItem.GetPath());
    EXPECT_EQ(PathUtils::AddFileToFolder(m_lib.root + "X/Red/", c.fileName),
              songItem.GetMusicInfoTag()->GetURL());

    // A listing parses its base once and names every row below it.
    CMusicDatabase::CSongPaths paths(base);
    for (const char* id : {"42", "7", "42"})
    {
      row.at(0) = dbiplus::FieldValue(id);
      CFileItem listed;
      CMusicDatabase::GetFileItemFromRow(row, listed, paths);
      std::string expected = c.path;
      expected.replace(expected.find("42"), 2, id);
      EXPECT_EQ(expected, listed.GetPath());
    }
  }
}

TEST_F(MusicRecordReadersTest, ARowReadOnceGivesTheItemOfAKeptRow)
{
  const dbiplus::Row stored = SongRow(m_lib.live2);
  CPlainMusicUrl base;
  ASSERT_TRUE(base.FromString("musicdb://songs/"));
  CMusicDatabase::CSongPaths keptPaths(base);
  CMusicDatabase::CSongPaths takenPaths(base);
  CFileItem kept;
  CMusicDatabase::GetFileItemFromRow(stored, kept, keptPaths);
  dbiplus::Row row = stored;
  CFileItem taken;
  CMusicDatabase::TakeFileItemFromRow(row, taken, takenPaths);

  EXPECT_EQ(kept.GetPath(), taken.GetPath());
  EXPECT_EQ(kept.GetLabel(), taken.GetLabel());
  const MUSIC_INFO::CMusicInfoTag& a = *kept.GetMusicInfoTag();
  const MUSIC_INFO::CMusicInfoTag& b = *taken.GetMusicInfoTag();
  EXPECT_EQ(a.GetURL(), b.GetURL());
  EXPECT_EQ(a.GetTitle(), b.GetTitle());
  EXPECT_EQ(a.GetAlbum(), b.GetAlbum());
  EXPECT_EQ(a.GetArtistString(), b.GetArtistString());
  EXPECT_EQ(a.GetAlbumArtist(), b.GetAlbumArtist());
  EXPECT_EQ(a.GetGenre(), b.GetGenre());
  EXPECT_EQ(a.GetComment(), b.GetComment());
  EXPECT_EQ(a.GetMood(), b.GetMood());
  EXPECT_EQ(a.GetMusicBrainzTrackID(), b.GetMusicBrainzTrackID());
  EXPECT_EQ(a.GetDateAdded().GetAsDBDateTime(), b.GetDateAdded().GetAsDBDateTime());
  EXPECT_EQ(a.GetLastPlayed().GetAsDBDateTime(), b.GetLastPlayed().GetAsDBDateTime());
  EXPECT_EQ(kept.GetProperty("item_start").asInteger(),
            taken.GetProperty("item_start").asInteger());
  // The row is read in place and left as it was.
  EXPECT_EQ("Live 2", row.at(3).GetAsString());
  EXPECT_EQ(m_lib.live2, row.at(0).GetAsInt());
}

TEST_F(MusicRecordReadersTest, ASongFileJoinsItsFolderAsPathsDo)
{
  // One listing's rows in turn: a folder again, another, URLs, DOS paths.
  const struct
  {
    const char* folder;
    const char* fileName;
  } rows[] = {
      {"/music/a/", "1.flac"},
      {"/music/a/", "/2.flac"},
      {"/music/a", "sub\\3.flac"},
      {"", "\\4.flac"},
      {"", "5.flac"},
      {"smb://host/share/a/", "6.flac"},
      {"smb://host/share/a/", "b\\7.flac"},
      {"C:\\Music\\", "x/8.flac"},
      {"C:\\Music", "/9.flac"},
      {"/music/a/", "10.flac"},
  };
  CMusicDatabase::CSongPaths paths(CPlainMusicUrl{});
  for (const auto& r : rows)
  {
    SCOPED_TRACE(std::string(r.folder) + " + " + r.fileName);
    EXPECT_EQ(PathUtils::AddFileToFolder(r.folder, r.fileName), paths.FileOf(r.folder, r.fileName));
  }
}

// One listing's rows in turn, each date as a fresh read of its text gives:
// repeated, changed, back to an earlier one, empty and malformed.
TEST_F(MusicRecordReadersTest, SongsOfAListingKeepTheirOwnDateAdded)
{
  const dbiplus::Row stored = SongRow(m_lib.live2);
  CPlainMusicUrl base;
  ASSERT_TRUE(base.FromString("musicdb://songs/"));
  CMusicDatabase::CSongPaths paths(base);
  for (const char* added :
       {"2020-01-02 03:04:05", "2020-01-02 03:04:05", "2021-05-06 07:08:09", "",
        "2021-05-06 07:08:09", "2021-05-06 07:08:xx", "", "2020-01-02 03:04:05", "2020-01-02"})
  {
    SCOPED_TRACE(added);
    dbiplus::Row row = stored;
    row.at(22) = dbiplus::FieldValue(added);
    CFileItem item;
    CMusicDatabase::TakeFileItemFromRow(row, item, paths);
    CDateTime expected;
    expected.SetFromDBDateTime(std::string_view(added));
    const CDateTime& read = item.GetMusicInfoTag()->GetDateAdded();
    EXPECT_EQ(expected.IsValid(), read.IsValid());
    EXPECT_TRUE(expected == read);
    EXPECT_EQ(expected.GetAsDBDateTime(), read.GetAsDBDateTime());
  }
}

TEST_F(MusicRecordReadersTest, CreditsOnAnItemKeepTheStoredArtistText)
{
  CArtistCredit a("A", "", " feat. ");
  a.SetArtistId(1);
  CArtistCredit b("B", "b", "");
  b.SetArtistId(2);
  struct
  {
    const char* stored;
    const char* shown;
  } const cases[] = {{"A feat. B", "A feat. B"}, {"", "A / B"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.stored);
    dbiplus::Row row = SongRow(m_lib.duet);
    row.at(1) = dbiplus::FieldValue(c.stored);
    CFileItem item;
    CMusicDatabase::GetFileItemFromRow(row, item, CPlainMusicUrl());
    CMusicDatabase::SetItemArtistCredits({a, b}, item);
    const MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
    EXPECT_EQ(c.shown, tag.GetArtistString());
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), tag.GetArtist());
    EXPECT_EQ((std::vector<std::string>{"b"}), tag.GetMusicBrainzArtistID());
    const CVariant ids = item.GetProperty("artistid");
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(1, ids[0u].asInteger());
    EXPECT_EQ(2, ids[1u].asInteger());
  }
}

TEST_F(MusicRecordReadersTest, AlbumAndArtistRowsConvertAsTheViewsHoldThem)
{
  dbiplus::Row row = AlbumRow(m_lib.blue);
  row.at(12) = dbiplus::FieldValue("<thumb>http://img/blue.jpg</thumb>");
  const CAlbum plain = CMusicDatabase::GetAlbumFromRow(row, false);
  EXPECT_TRUE(plain.thumbURL.m_xml.empty());
  EXPECT_TRUE(plain.thumbURL.GetFirstThumb().m_url.empty());
  const CAlbum withImage = CMusicDatabase::GetAlbumFromRow(row, true);
  EXPECT_EQ("http://img/blue.jpg", withImage.thumbURL.GetFirstThumb().m_url);
  EXPECT_EQ((std::vector<std::string>{"Rock", "Pop"}), plain.genre);
  EXPECT_EQ((std::vector<std::string>{"Indie"}), plain.styles);
  EXPECT_EQ((std::vector<std::string>{"Night"}), plain.themes);
  EXPECT_EQ("Label", plain.strLabel);
  EXPECT_EQ("LP", plain.strType);
  EXPECT_EQ("A review", plain.strReview);
  EXPECT_TRUE(plain.artistCredits.empty());
  EXPECT_TRUE(plain.songs.empty());

  row.at(1) = dbiplus::FieldValue("");
  row.at(14) = dbiplus::FieldValue("2");
  const CAlbum untitled = CMusicDatabase::GetAlbumFromRow(row, false);
  EXPECT_EQ("#1050", untitled.strAlbum);
  EXPECT_FALSE(untitled.bCompilation);
  row.at(14) = dbiplus::FieldValue("1");
  EXPECT_TRUE(CMusicDatabase::GetAlbumFromRow(row, false).bCompilation);

  auto artists = Db().Select("SELECT * FROM artistview WHERE idArtist=" +
                             std::to_string(m_lib.band));
  ASSERT_EQ(1u, artists.size());
  artists[0].at(13) = dbiplus::FieldValue("<thumb>http://img/band.jpg</thumb>");
  EXPECT_TRUE(CMusicDatabase::GetArtistFromRow(artists[0], false).thumbURL.m_xml.empty());
  const CArtist artist = CMusicDatabase::GetArtistFromRow(artists[0], true);
  EXPECT_EQ("http://img/band.jpg", artist.thumbURL.GetFirstThumb().m_url);
  EXPECT_EQ("1990", artist.strBorn);
  EXPECT_EQ((std::vector<std::string>{"Rock"}), artist.genre);
}

// A listing moves the texts out of rows it reads once; its album items
// must be those of a kept row: with a name, without one, with a long
// review and the credits of a full record.
TEST_F(MusicRecordReadersTest, AnAlbumRowReadOnceGivesTheItemOfAKeptRow)
{
  const struct
  {
    const char* name;
    std::string title;
    std::string review;
  } cases[] = {
      {"as stored", "Blue", "A review"},
      {"no name", "", "A review"},
      {"long texts", std::string(40, 'T'), std::string(300, 'r')},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    dbiplus::Row stored = AlbumRow(m_lib.blue);
    stored.at(1) = dbiplus::FieldValue(c.title);
    stored.at(9) = dbiplus::FieldValue(c.review);
    dbiplus::Row row = stored;
    CAlbum keptAlbum = CMusicDatabase::GetAlbumFromRow(stored, true);
    CAlbum takenAlbum = CMusicDatabase::TakeAlbumFromRow(row, true);
    // Credits are what a full record adds to a listing's row.
    keptAlbum.artistCredits = {CArtistCredit("Band", "mb-band", " & "),
                               CArtistCredit("Guest", "", "")};
    takenAlbum.artistCredits = keptAlbum.artistCredits;
    const std::string path = "musicdb://albums/" + std::to_string(m_lib.blue) + "/";
    CFileItem kept;
    CMusicDatabase::SetItemFromAlbum(kept, path, keptAlbum);
    CFileItem taken;
    CMusicDatabase::SetItemFromAlbum(taken, path, std::move(takenAlbum));

    EXPECT_EQ(kept.GetPath(), taken.GetPath());
    EXPECT_EQ(kept.GetLabel(), taken.GetLabel());
    EXPECT_EQ(kept.GetLabel2(), taken.GetLabel2());
    EXPECT_TRUE(taken.m_bIsFolder && taken.m_bIsAlbum);
    const MUSIC_INFO::CMusicInfoTag& a = *kept.GetMusicInfoTag();
    const MUSIC_INFO::CMusicInfoTag& b = *taken.GetMusicInfoTag();
    EXPECT_EQ(c.title.empty() ? "#1050" : c.title, b.GetAlbum());
    EXPECT_EQ(a.GetAlbum(), b.GetAlbum());
    EXPECT_EQ(a.GetArtist(), b.GetArtist());
    EXPECT_EQ(a.GetArtistString(), b.GetArtistString());
    EXPECT_EQ(a.GetAlbumArtist(), b.GetAlbumArtist());
    EXPECT_EQ(a.GetAlbumArtistString(), b.GetAlbumArtistString());
    EXPECT_EQ(keptAlbum.genre, b.GetGenre());
    EXPECT_EQ(a.GetGenre(), b.GetGenre());
    EXPECT_EQ(a.GetYear(), b.GetYear());
    EXPECT_EQ(a.GetDatabaseId(), b.GetDatabaseId());
    EXPECT_EQ(a.GetDateAdded().GetAsDBDateTime(), b.GetDateAdded().GetAsDBDateTime());
    EXPECT_EQ(a.GetLastPlayed().GetAsDBDateTime(), b.GetLastPlayed().GetAsDBDateTime());
    ASSERT_EQ(kept.GetProperties().size(), taken.GetProperties().size());
    for (size_t i = 0; i < kept.GetProperties().size(); ++i)
    {
      EXPECT_EQ(kept.GetProperties()[i].first, taken.GetProperties()[i].first);
      EXPECT_TRUE(kept.GetProperties()[i].second == taken.GetProperties()[i].second)
          << kept.GetProperties()[i].first.View();
    }
    EXPECT_EQ(c.title.empty() ? "#1050" : c.title, taken.GetProperty("album_title").asString());
    EXPECT_EQ(c.review, taken.GetProperty("album_description").asString());
    EXPECT_EQ("Band & Guest", taken.GetProperty("album_artist").asString());
    // The row's texts moved out; its numbers stay.
    EXPECT_EQ("", row.at(9).GetAsString());
    EXPECT_EQ(m_lib.blue, row.at(0).GetAsInt());
  }
}

TEST_F(MusicRecordReadersTest, AlbumAndArtistPropertiesForTheSkins)
{
  CAlbum album;
  ASSERT_TRUE(Db().GetAlbum(m_lib.blue, album, false));
  CFileItem item;
  CMusicDatabase::SetPropertiesFromAlbum(item, album);
  const struct
  {
    const char* name;
    std::string text;
  } texts[] = {
      {"album_description", "A review"},
      {"album_theme", "Night"},
      {"album_mood", "Calm / Sad"},
      {"album_style", "Indie"},
      {"album_type", "LP"},
      {"album_label", "Label"},
      {"album_artist", "Band & Guest"},
      {"album_genre", "Rock / Pop"},
      {"album_title", "Blue"},
      {"album_releasetype", "album"},
  };
  for (const auto& t : texts)
  {
    SCOPED_TRACE(t.name);
    const CVariant value = item.GetProperty(t.name);
    EXPECT_TRUE(value.isString());
    EXPECT_EQ(t.text, value.asString());
  }
  const struct
  {
    const char* name;
    std::vector<std::string> entries;
  } arrays[] = {
      {"album_theme_array", {"Night"}},       {"album_mood_array", {"Calm", "Sad"}},
      {"album_style_array", {"Indie"}},       {"album_artist_array", {"Band", "Guest"}},
      {"album_genre_array", {"Rock", "Pop"}},
  };
  for (const auto& a : arrays)
  {
    SCOPED_TRACE(a.name);
    EXPECT_TRUE(item.GetProperty(a.name).isArray());
    EXPECT_EQ(a.entries, Texts(item.GetProperty(a.name)));
  }
  EXPECT_EQ(CVariant::VariantTypeInteger, item.GetProperty("album_rating").type());
  EXPECT_EQ(4, item.GetProperty("album_rating").asInteger());

  for (const int rating : {0, -1})
  {
    album.iRating = rating;
    CFileItem unrated;
    CMusicDatabase::SetPropertiesFromAlbum(unrated, album);
    EXPECT_TRUE(unrated.GetProperty("album_rating").isNull()) << rating;
    EXPECT_EQ("Blue", unrated.GetProperty("album_title").asString());
  }

  CArtist artist;
  ASSERT_TRUE(Db().GetArtist(m_lib.band, artist, true));
  CFileItem artistItem;
  CMusicDatabase::SetPropertiesFromArtist(artistItem, artist);
  EXPECT_EQ("Rock / Pop", artistItem.GetProperty("artist_style").asString());
  EXPECT_EQ((std::vector<std::string>{"Rock", "Pop"}),
            Texts(artistItem.GetProperty("artist_style_array")));
  EXPECT_EQ("Loud", artistItem.GetProperty("artist_description").asString());
  EXPECT_EQ("1990", artistItem.GetProperty("artist_born").asString());
  for (const char* name : {"artist_instrument", "artist_mood", "artist_formed", "artist_died",
                           "artist_disbanded", "artist_yearsactive"})
  {
    EXPECT_TRUE(artistItem.GetProperty(name).isString()) << name;
    EXPECT_EQ("", artistItem.GetProperty(name).asString()) << name;
  }
  EXPECT_TRUE(artistItem.GetProperty("artist_yearsactive_array").isArray());

  // Listed in the order they were set: an item that has the artist's takes
  // the album's after them.
  CMusicDatabase::SetPropertiesFromAlbum(artistItem, album);
  std::string keys;
  for (const auto& [key, value] : artistItem.GetProperties())
    keys += std::string(key) + " ";
  EXPECT_EQ("artist_instrument artist_instrument_array artist_style artist_style_array "
            "artist_mood artist_mood_array artist_born artist_formed artist_description "
            "artist_genre artist_genre_array artist_died artist_disbanded artist_yearsactive "
            "artist_yearsactive_array album_description album_theme album_theme_array "
            "album_mood album_mood_array album_style album_style_array album_type album_label "
            "album_artist album_artist_array album_genre album_genre_array album_title "
            "album_releasetype ",
            keys);
  EXPECT_EQ("Blue", artistItem.GetProperty("album_title").asString());
  EXPECT_EQ("Loud", artistItem.GetProperty("artist_description").asString());
}

TEST_F(MusicRecordReadersTest, AnItemGetsThePropertiesOfWhatItsTagNames)
{
  struct
  {
    const char* name;
    const char* artist;
    const char* album;
    int albumId;
    const char* artistStyle; // nullptr: no artist properties
    const char* albumTitle; // nullptr: no album properties
  } const cases[] = {
      {"artist and album by id", "Band", "", m_lib.blue, "Rock / Pop", "Blue"},
      {"unknown artist, album by title and artist", "Band & Guest", "Blue", 0, nullptr, "Blue"},
      {"known artist, no album", "Band", "Nowhere", 0, "Rock / Pop", nullptr},
      {"wildcards name nothing", "B%", "Bl_e", 0, nullptr, nullptr},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    CFileItem item;
    MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
    tag.SetArtist(std::string(c.artist));
    tag.SetAlbum(c.album);
    tag.SetAlbumId(c.albumId);
    Db().SetPropertiesForFileItem(item);
    if (c.artistStyle != nullptr)
      EXPECT_EQ(c.artistStyle, item.GetProperty("artist_style").asString());
    else
      EXPECT_TRUE(item.GetProperty("artist_style").isNull());
    if (c.albumTitle != nullptr)
      EXPECT_EQ(c.albumTitle, item.GetProperty("album_title").asString());
    else
      EXPECT_TRUE(item.GetProperty("album_title").isNull());
  }

  CFileItem plain;
  Db().SetPropertiesForFileItem(plain);
  EXPECT_FALSE(plain.HasMusicInfoTag());
}

} // namespace
