/*
 * Gives tests a music database of their own in a temporary folder. SetUp loads the settings, wires
 * the services and opens the database but leaves it empty; a test calls WriteLibrary to fill it.
 * Each album's songs come from Song, which writes the file, and go through StoreAlbum, which saves
 * the album and notes ids and paths by title for Play to use. Tests can then compare what they
 * browse with the ids in m_lib, or read the database file through Sql and Column.
 */
#pragma once

// A library to browse, written through the writers with the settings of the
// program loaded: albums of two artists, a compilation credited to the
// various-artists name, a single without an album title, genres shared by
// songs and albums, names with quotes, "%" and "_", some songs played.
// Song files are real (a few bytes each) so that musicdb:// files open.

#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "items/FileItem.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "paths/PathServices.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace musicdbtest
{

// The ids of what WriteLibrary stored; -1 until it has run.
struct BrowseLibrary
{
  int arrival = -1; // ABBA, 1976, Pop; one song never played
  int rock = -1; // The Abbas, 1999, Rock; every song played
  int hits = -1; // compilation, 1999, Rock, credited to "#340"
  int single = -1; // single release, no title, 2005
  int abba = -1;
  int abbas = -1;
  int various = -1;
  int rockGenre = -1;
  int popGenre = -1;
  // Titles have to be unique across the albums, since a second song of the same title would
  // overwrite the first one's id and path.
  std::map<std::string, int> songs; // by title
  std::map<std::string, std::string> files;
};

class MusicBrowseTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so it has to be checked here
    // before going on.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(m_folder.IsValid());
    CAdvancedSettings::GetInstance().Initialize();
    testsupport::WireVfs();
    WireMusic();
    WireMusicDatabase();
    // As the advanced settings give them; ".xyz" stands for a format of
    // several tracks.
    m_paths.emplace(PathServices(*CServiceStore<PathServices>::Get()));
    m_paths->Update([](PathServices& paths) {
      paths.getMusicExtensions = []() -> const std::string& {
        // Static because the function returns a reference, which must stay valid after the call.
        static const std::string list(".mp3|.flac|.xyz");
        return list;
      };
    });
    CDatabaseManager::GetInstance().Initialize(false);
    ASSERT_TRUE(m_db.Open());
    // Set only after a successful open: TearDown runs even when SetUp failed, and must then not
    // close the database.
    m_opened = true;
  }
  void TearDown() override
  {
    if (m_opened)
      m_db.Close();
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  std::string File() const { return m_folder.Path("ZeZovod56.db"); }
  // Reads the database file by its path and not through m_db, so stored rows can be checked apart
  // from the class under test.
  std::vector<std::vector<std::string>> Sql(const std::string& sql) const
  {
    return dbtest::Sqlite3Rows(File(), sql);
  }
  // The first column of each row.
  std::vector<std::string> Column(const std::string& sql) const
  {
    std::vector<std::string> values;
    for (const auto& row : Sql(sql))
      values.push_back(row.at(0));
    return values;
  }

  // Makes a song and its file, but stores nothing in the database; that is left to StoreAlbum.
  CSong Song(const std::string& title, const std::string& extension, int track,
             const std::vector<std::string>& artists, const std::vector<std::string>& genres,
             int year)
  {
    CSong song;
    // The running number keeps file names apart whatever the title: the first song is music/0.mp3.
    song.strFileName = m_folder.Path("music/" + std::to_string(m_files++) + extension);
    std::ofstream(song.strFileName, std::ios::binary) << "song:" << title;
    song.strTitle = title;
    song.iTrack = track;
    song.iDuration = 100 + track;
    song.iYear = year;
    song.genre = genres;
    // Each artist but the last gets a join phrase, so ABBA and The Abbas read as "ABBA & The
    // Abbas".
    for (size_t i = 0; i < artists.size(); ++i)
      song.artistCredits.emplace_back(artists[i], "", i + 1 < artists.size() ? " & " : "");
    return song;
  }

  // Takes the album by reference because AddAlbum fills in the ids, which are read from the same
  // object afterwards, here and in WriteLibrary.
  int StoreAlbum(CAlbum& album)
  {
    EXPECT_TRUE(m_db.AddAlbum(album));
    for (const CSong& song : album.songs)
    {
      m_lib.songs[song.strTitle] = song.idSong;
      m_lib.files[song.strTitle] = song.strFileName;
    }
    return album.idAlbum;
  }

  void Play(const std::string& title, int times)
  {
    // A title that was not stored makes at() throw, so a mistyped one does not pass unnoticed.
    CFileItem item(m_lib.files.at(title), false);
    for (int i = 0; i < times; ++i)
      m_db.IncrementPlayCount(item);
  }

  void WriteLibrary()
  {
    // Must come before the first Song call, since opening a file for writing does not create its
    // folder.
    std::filesystem::create_directories(m_folder.Path("music"));
    CAlbum arrival;
    arrival.strAlbum = "Arrival";
    arrival.iYear = 1976;
    arrival.genre = {"Pop"};
    arrival.artistCredits = {CArtistCredit("ABBA", "", "")};
    arrival.songs = {Song("Dancing Queen", ".mp3", 1, {"ABBA"}, {"Pop"}, 1976),
                     Song("Money", ".mp3", 2, {"ABBA"}, {"Pop"}, 1976),
                     Song("Knowing", ".flac", 3, {"ABBA"}, {"Pop"}, 1976)};
    m_lib.arrival = StoreAlbum(arrival);
    m_lib.abba = arrival.artistCredits[0].GetArtistId();

    CAlbum rock;
    // The quote ends a text in SQL, and "%" and "_" are wildcards in LIKE, so a query that does
    // not escape them shows up with this title.
    rock.strAlbum = "Rock 'n' 100%_";
    rock.iYear = 1999;
    rock.genre = {"Rock"};
    rock.artistCredits = {CArtistCredit("The Abbas", "", "")};
    // Stone is the one song with two genres, which makes Pop four songs from two albums.
    rock.songs = {Song("Abbey's Road", ".mp3", 1, {"The Abbas"}, {"Rock"}, 1999),
                  Song("Stone", ".mp3", 2, {"The Abbas"}, {"Rock", "Pop"}, 1999)};
    m_lib.rock = StoreAlbum(rock);
    m_lib.abbas = rock.artistCredits[0].GetArtistId();

    CAlbum hits;
    hits.strAlbum = "Hits";
    hits.iYear = 1999;
    hits.genre = {"Rock"};
    hits.bCompilation = true;
    hits.artistCredits = {CArtistCredit("#340", "", "")};
    hits.songs = {Song("Duet", ".mp3", 1, {"ABBA", "The Abbas"}, {"Rock"}, 1999),
                  Song("Solo", ".mp3", 2, {"ABBA"}, {"Rock"}, 1999)};
    m_lib.hits = StoreAlbum(hits);
    m_lib.various = hits.artistCredits[0].GetArtistId();

    CAlbum single;
    single.strAlbum = "";
    single.iYear = 2005;
    single.releaseType = CAlbum::Single;
    single.artistCredits = {CArtistCredit("The Abbas", "", "")};
    // Rock is set on the song only; the single itself has no genre.
    single.songs = {Song("Lone", ".mp3", 1, {"The Abbas"}, {"Rock"}, 2005)};
    m_lib.single = StoreAlbum(single);

    // Looked up last, once the albums that bring in the genres are stored.
    m_lib.rockGenre = m_db.GetGenreByName("Rock");
    m_lib.popGenre = m_db.GetGenreByName("Pop");
    // The counts differ, so an order by plays has one answer: Stone, Dancing Queen, Abbey's Road,
    // Money.
    Play("Dancing Queen", 3);
    Play("Money", 1);
    Play("Abbey's Road", 2);
    Play("Stone", 5);
  }

  testsupport::CTempFolder m_folder{"pemtar-musicbrowse"};
  // Declared after m_folder because it is built from it, and so also destroyed before it.
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  // Optional because it copies the path services, which SetUp does only after the base class has
  // run.
  std::optional<testsupport::CScopedServices<PathServices>> m_paths;
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
  CMusicDatabase m_db;
  bool m_opened = false;
  BrowseLibrary m_lib;
  int m_files = 0;
};

} // namespace musicdbtest
