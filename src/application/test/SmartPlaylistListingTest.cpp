// Smart playlists listed and played through the program's own wiring, on
// music and video libraries their writers stored in the profile.
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ServiceWiring.h"
#include "application/test/AppPlaybackServices.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "paths/URL.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScriptedPlayer.h"
#include "testsupport/TempFolder.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Paths = std::vector<std::string>;

// The playlist texts below are written as .xsp files into a temporary folder, then listed through
// CDirectory or played through CApplication against libraries that SetUp fills anew for each test.
// The music library gets one album of three songs, two Rock and one Pop; the video library gets
// three films, from 1999, 2004 and 2010. Results are compared as file paths, which Files() takes
// from the items' tags. A scripted player takes the place of real playback and its list of opened
// paths shows what was started. The application, the play queue and the database manager are
// singletons, so TearDown has to reset them between tests.
const char* const RockSongs = R"(<?xml version="1.0" encoding="UTF-8"?>
<smartplaylist type="songs">
  <name>Rock by title</name>
  <match>all</match>
  <rule field="genre" operator="is">Rock</rule>
  <order direction="ascending">title</order>
</smartplaylist>)";

// Of the years 2004, 1999 and 2010 the rule keeps 2004 and 2010, and descending titles put Bright
// Lake before Avalanche. SetUp stores those two the other way round, so a listing in stored order
// would not match.
const char* const LateFilms = R"(<?xml version="1.0" encoding="UTF-8"?>
<smartplaylist type="movies">
  <name>Late films</name>
  <rule field="year" operator="greaterthan">2000</rule>
  <order direction="descending">title</order>
</smartplaylist>)";

const char* const RockArtists = R"(<?xml version="1.0" encoding="UTF-8"?>
<smartplaylist type="artists">
  <name>Rock artists</name>
  <rule field="genre" operator="is">Rock</rule>
</smartplaylist>)";

// SetUp stores only Pop and Rock songs, so this rule selects nothing.
const char* const NoSongs = R"(<?xml version="1.0" encoding="UTF-8"?>
<smartplaylist type="songs">
  <rule field="genre" operator="is">Jazz</rule>
</smartplaylist>)";

class SmartPlaylistListingTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    // As the program registers them at start-up.
    XFILE::RegisterBuiltinProtocols();
  }

  // The base class loads the settings first, and the databases are wired and initialised before
  // the two libraries are opened and filled. Both are closed again here, so the tests reach the
  // rows only through the program's own code.
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    ASSERT_TRUE(m_folder.IsValid());
    CAdvancedSettings::GetInstance().Initialize();
    WireVideoDatabase();
    WireMusicDatabase();
    CDatabaseManager::GetInstance().Initialize(false);
    // The lambda runs when the application wants a player, so m_player stays null until something
    // is played. Fixture and application share ownership, which lets a test read the player's
    // record after the play call returns.
    m_playback.Start([this](IPlayerCallback& callback) {
      m_player = std::make_shared<testsupport::CScriptedPlayer>(callback);
      return m_player;
    });

    CMusicDatabase music;
    ASSERT_TRUE(music.Open());
    CAlbum album;
    album.strAlbum = "Blue";
    album.artistCredits = {CArtistCredit("Singer", "", "")};
    for (const char* title : {"Two", "One", "Three"})
    {
      CSong song;
      song.strFileName = Song(title);
      song.strTitle = title;
      // Only "Two" becomes Pop, which leaves "One" and "Three" for the Rock playlists.
      song.genre = {std::string(title) == "Two" ? "Pop" : "Rock"};
      song.artistCredits = album.artistCredits;
      album.songs.push_back(song);
    }
    ASSERT_TRUE(music.AddAlbum(album));
    music.Close();

    CVideoDatabase video;
    ASSERT_TRUE(video.Open());
    const struct
    {
      const char* title;
      int year;
    } films[] = {{"Avalanche", 2004}, {"Cold Harbour", 1999}, {"Bright Lake", 2010}};
    for (const auto& film : films)
    {
      CVideoInfoTag tag;
      tag.m_strTitle = film.title;
      tag.m_iYear = film.year;
      // The tests need only the stored path: SetUp writes no film or song files. An id above 0
      // means the row was stored.
      ASSERT_GT(video.SetDetailsForMovie(Film(film.title), tag, {}), 0);
    }
    video.Close();
  }

  // Playback is ended first, by the stop message and then by closing the player, before its
  // pending messages are dropped. The queues are emptied and deselected because the singleton
  // would carry their entries into the next test. The databases go down before the base class
  // takes the settings away.
  void TearDown() override
  {
    CGUIMessage stopped(GuiMsgPlaybackStopped, 0, 0);
    CApplication::GetInstance().OnMessage(stopped);
    CApplication::GetInstance().GetAppPlayer().ClosePlayer();
    apptest::CAppPlaybackServices::ForgetPlaybackMessages();
    PLAYLIST::CPlayListPlayer& queue = PLAYLIST::CPlayListPlayer::GetInstance();
    queue.ClearPlaylist(PLAYLIST::PlaylistMusic);
    queue.ClearPlaylist(PLAYLIST::PlaylistVideo);
    queue.SetCurrentPlaylist(PLAYLIST::PlaylistNone);
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  // Used both to store a song and to state the expected result, so the two strings match exactly.
  // Film() does the same for films.
  std::string Song(const std::string& title) const
  {
    return m_folder.Path("music/Singer/Blue/" + title + ".flac");
  }
  std::string Film(const std::string& title) const
  {
    return m_folder.Path("films/" + title + ".mkv");
  }

  // The order of the members matters: m_databases is built from m_folder, and reverse destruction
  // keeps the folder until the others are gone.
  testsupport::CTempFolder m_folder{"pemtar-xsplisting"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  apptest::CAppPlaybackServices m_playback;
  std::shared_ptr<testsupport::CScriptedPlayer> m_player;
};

// The files each library item of the listing stands for.
Paths Files(const CFileItemList& items)
{
  Paths files;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItem& item = *items.Get(i);
    // A tag's file takes precedence over the item's own path, which for a library item need not be
    // the file. An item with neither tag gives its own path.
    if (item.HasMusicInfoTag())
      files.push_back(item.GetMusicInfoTag()->GetURL());
    else if (item.HasVideoInfoTag())
      files.push_back(item.GetVideoInfoTag()->m_strFileNameAndPath);
    else
      files.push_back(item.GetPath());
  }
  return files;
}

// An ".xsp" file and the same rules carried as JSON in a library URL list
// what the rules select, in the playlist's order.
TEST_F(SmartPlaylistListingTest, SmartPlaylistsListTheirLibraryItems)
{
  // These carry the rules and order of RockSongs and LateFilms, without a name. The text is full
  // of quotes, braces and commas, so the cases below encode it before it becomes a URL option.
  const std::string rockJson =
      R"({"type":"songs","rules":{"and":[{"field":"genre","operator":"is","value":"Rock"}]},)"
      R"("order":{"method":"title","direction":"ascending"}})";
  const std::string filmsJson =
      R"({"type":"movies","rules":{"and":[{"field":"year","operator":"greaterthan",)"
      R"("value":"2000"}]},"order":{"method":"title","direction":"descending"}})";
  // A video listing leaves the playlist's order to the window that shows it.
  const struct
  {
    std::string path;
    Paths files;
    bool ordered;
  } cases[] = {
      {m_folder.Write("rock.xsp", RockSongs), {Song("One"), Song("Three")}, true},
      {"musicdb://songs/?xsp=" + CURL::Encode(rockJson), {Song("One"), Song("Three")}, true},
      {m_folder.Write("films.xsp", LateFilms), {Film("Bright Lake"), Film("Avalanche")}, true},
      {"videodb://movies/titles/?xsp=" + CURL::Encode(filmsJson),
       {Film("Avalanche"), Film("Bright Lake")},
       false},
      {m_folder.Write("none.xsp", NoSongs), {}, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.path);
    CFileItemList items;
    // Listing must succeed even for none.xsp, where the result is an empty list and not a failure.
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory(c.path, items));
    Paths files = Files(items);
    // Sorting removes the dependence on order, so the expected files of such a case must
    // themselves be in ascending path order: Avalanche before Bright Lake, although its playlist
    // asks for descending titles.
    if (!c.ordered)
      std::sort(files.begin(), files.end());
    EXPECT_EQ(c.files, files);
  }
}

// Played, a smart playlist queues what it lists in the queue of its type
// and starts the first entry; one that lists nothing is handed on as a file.
TEST_F(SmartPlaylistListingTest, PlayingASmartPlaylistQueuesWhatItLists)
{
  const struct
  {
    std::string path;
    int queue;
    std::string name;
    Paths files;
  } cases[] = {
      {m_folder.Write("rock.xsp", RockSongs),
       PLAYLIST::PlaylistMusic,
       "Rock by title",
       {Song("One"), Song("Three")}},
      {m_folder.Write("films.xsp", LateFilms),
       PLAYLIST::PlaylistVideo,
       "Late films",
       {Film("Bright Lake"), Film("Avalanche")}},
  };
  PLAYLIST::CPlayListPlayer& queue = PLAYLIST::CPlayListPlayer::GetInstance();
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.path);
    // Dropping the last round's player makes the null check below prove that this round created
    // one.
    m_player = nullptr;
    testsupport::CLogCapture log;
    ASSERT_TRUE(CApplication::GetInstance().PlayMedia(CFileItem(c.path, false), -1));
    // The line carries the text of the name element and the number of the queue, which shows that
    // the play took the playlist route.
    EXPECT_TRUE(log.Has("CApplication::ProcessAndStartPlaylist(" + c.name + ", " +
                        std::to_string(c.queue) + ")"))
        << log.Text();
    EXPECT_EQ(c.queue, queue.GetCurrentPlaylist());
    EXPECT_EQ(0, queue.GetCurrentSong());
    const PLAYLIST::CPlayList& queued = queue.GetPlaylist(c.queue);
    // Files() takes a CFileItemList, so the queue's entries are gathered into one first.
    CFileItemList entries;
    for (int i = 0; i < queued.size(); ++i)
      entries.Add(queued[i]);
    EXPECT_EQ(c.files, Files(entries));
    ASSERT_NE(nullptr, m_player);
    ASSERT_FALSE(entries.IsEmpty());
    // Exactly one path may have been opened. It is compared with the entry's own path, not with
    // the file from its tag.
    EXPECT_EQ(Paths{entries.Get(0)->GetPath()}, m_player->opened);
    CApplication::GetInstance().GetAppPlayer().ClosePlayer();
  }

  // The rounds above left their entries queued. Without clearing them, the zero sizes checked
  // below would say nothing about this play.
  queue.ClearPlaylist(PLAYLIST::PlaylistMusic);
  queue.ClearPlaylist(PLAYLIST::PlaylistVideo);
  m_player = nullptr;
  const std::string none = m_folder.Write("none.xsp", NoSongs);
  CApplication::GetInstance().PlayMedia(CFileItem(none, false), -1);
  EXPECT_EQ(0, queue.GetPlaylist(PLAYLIST::PlaylistMusic).size());
  EXPECT_EQ(0, queue.GetPlaylist(PLAYLIST::PlaylistVideo).size());
  // Whether a player is created for the empty playlist is left open, but if one is, it must have
  // been given the .xsp path itself and nothing else.
  if (m_player != nullptr)
  {
    EXPECT_EQ(Paths{none}, m_player->opened);
  }
}

} // namespace
