// Party mode over the music videos of a filled video library: the first
// ten, the queue step on each start, the history that keeps recent picks
// out of the draw, user inserts, and the failures that leave it off.

#include "core/Variant.h"
#include "filesystem/DirectoryPromptServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PartyModeServices.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistPlayerServices.h"
#include "playlists/smart/SmartPlayList.h"
#include "playlists/smart/SmartPlaylistsWiring.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "video/database/test/VideoDatabaseFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{

using PLAYLIST::CPlayListPlayer;

// Drives the party mode manager and the playlist player, both shared instances, against a real
// video database, with playback and dialogs replaced by stubs. A test enables party mode from a
// playlist path, which fills the video queue read through Queue(), then imitates playback:
// PlayNext moves the player on and OnSongChange lets the manager drop what has played and top the
// queue up. Since both instances outlive a test, the fixtures empty the queue before and after and
// turn party mode off at the end. Failures are read from the message numbers that the dialog stub
// records.
PLAYLIST::CPlayList& Queue()
{
  return CPlayListPlayer::GetInstance().GetPlaylist(PLAYLIST::PlaylistVideo);
}

class PartyMode : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    WireSmartPlaylists();
    const std::string script = std::string(PEMTAR_TEST_DATA) + "/library_reference.py";
    // The script writes the fifty music videos the tests count on into the fixture's database
    // file; a failing script ends the setup here.
    ASSERT_EQ(testsupport::RunTool({"/usr/bin/python3", script, "fill", File()}), 0);
    // Nothing is played: each start reports 1, which counts as started, so paths need not exist on
    // disk.
    m_player.Update([](PlaylistPlayerServices& services) {
      services.playFile = [](const CFileItem&, bool) { return 1; };
    });
    m_prompts.Update([this](DirectoryPromptServices& services) {
      // The texts arrive as message numbers, so a dialog can be compared as three integers; the
      // fourth argument is ignored.
      services.showOK = [this](const CVariant& heading, const CVariant& line1,
                               const CVariant& line2, const CVariant&) {
        m_shown.push_back({static_cast<int>(heading.asInteger()),
                           static_cast<int>(line1.asInteger()),
                           static_cast<int>(line2.asInteger())});
      };
    });
    CPlayListPlayer::GetInstance().Clear();
  }
  void TearDown() override
  {
    // Party mode is turned off while the database is still there, and before the queue it manages
    // is emptied.
    Party().Disable();
    CPlayListPlayer::GetInstance().Clear();
    VideoDatabaseFixture::TearDown();
  }

  static CPartyModeManager& Party() { return CPartyModeManager::GetInstance(); }

  // Turns JSON into an .xsp file for the calls that take a path. The file name is fixed, so a
  // second call in a test overwrites the first playlist.
  std::string Playlist(const std::string& json)
  {
    CSmartPlaylist playlist;
    EXPECT_TRUE(playlist.LoadFromJson(json));
    const std::string path = m_folder.Path("party.xsp");
    EXPECT_TRUE(playlist.Save(path));
    return path;
  }

  // One entry for each dialog: heading, first line, second line. The second line tells the reason,
  // such as 16031 for a restriction with no matches.
  std::vector<std::vector<int>> m_shown;
  testsupport::CScopedServices<PlaylistPlayerServices> m_player;
  testsupport::CScopedServices<DirectoryPromptServices> m_prompts;
};

} // namespace

TEST(PartyModeHistory, HalfTheMatchesUpTo200FromFifty)
{
  // Half of 120 is 60; half of 1000 would be 500 and is cut to 200; 49 is just under the threshold
  // and keeps no history, 50 is the first to keep one; 401 halves to 200 in whole numbers.
  const std::pair<int, int> cases[] = {{120, 60}, {1000, 200}, {49, 0}, {50, 25}, {401, 200}};
  for (const auto& [matching, history] : cases)
    EXPECT_EQ(CPartyModeManager::HistorySize(matching), history) << matching;
}

TEST_F(PartyMode, KeepsTenQueuedWithoutRepeatingRecentPicks)
{
  testsupport::CLogCapture log;
  // The file does not exist, and this overload then draws from the whole library: 50 videos, hence
  // a history of 25.
  ASSERT_TRUE(Party().Enable(PartyModeContext::Video, m_folder.Path("none.xsp")));
  EXPECT_TRUE(Party().IsEnabled());
  EXPECT_TRUE(Party().IsVideo());
  EXPECT_EQ(Party().GetType(), "musicvideos");
  EXPECT_EQ(Party().GetMatchingSongs(), 50);
  EXPECT_TRUE(log.Has("PARTY MODE MANAGER: Matching songs = 50, History size = 25"));
  EXPECT_TRUE(log.Has("PARTY MODE MANAGER: Party mode enabled!"));
  ASSERT_EQ(Queue().size(), CPartyModeManager::QueueDepth);
  EXPECT_EQ(CPlayListPlayer::GetInstance().GetCurrentPlaylist(), 1);
  EXPECT_EQ(CPlayListPlayer::GetInstance().GetCurrentSong(), 0);

  std::vector<std::string> picks;
  for (int i = 0; i < Queue().size(); ++i)
    picks.push_back(Queue()[i]->GetPath());
  EXPECT_EQ(std::set<std::string>(picks.begin(), picks.end()).size(), picks.size());

  for (int step = 0; step < 60; ++step)
  {
    // The player moves to index 1; the manager then removes the played entry in front and draws a
    // new one for the end, so the index is 0 again and the depth unchanged. The new pick is the
    // last entry.
    ASSERT_TRUE(CPlayListPlayer::GetInstance().PlayNext());
    Party().OnSongChange();
    ASSERT_EQ(Queue().size(), CPartyModeManager::QueueDepth) << step;
    ASSERT_EQ(CPlayListPlayer::GetInstance().GetCurrentSong(), 0) << step;
    picks.push_back(Queue()[CPartyModeManager::QueueDepth - 1]->GetPath());
    // The last 25 picks are kept out of the draw. The first ten were drawn
    // in an order the queue does not show, so once they start leaving the
    // history only the later picks are checked.
    const size_t k = picks.size() - 1;
    // The range from here up to k is what must not hold the new pick. For k = 10 it starts at 0,
    // for k = 25 at 10, and for the last pick, k = 69, at 44.
    const size_t from = k < 25 ? 0 : std::max<size_t>(k - 25, 10);
    EXPECT_EQ(std::find(picks.begin() + from, picks.begin() + k, picks[k]), picks.begin() + k)
        << picks[k] << " at " << k;
  }
  // The start made by Enable is not counted as played, while the ten it drew are counted as
  // picked: 10 + 60 = 70.
  EXPECT_EQ(Party().GetSongsPlayed(), 60);
  EXPECT_EQ(Party().GetMatchingSongsPicked(), 70);
}

TEST_F(PartyMode, UserInsertsAndThePlayingItemMovesToTheTop)
{
  ASSERT_TRUE(Party().Enable(PartyModeContext::Video, m_folder.Path("none.xsp")));

  CFileItemList mine;
  mine.Add(std::make_shared<CFileItem>("/mine/one.mkv", false));
  mine.Add(std::make_shared<CFileItem>("/mine/two.mkv", false));
  Party().AddUserSongs(mine, true);
  // Inserted at 1 and 2 and 1 played: the played entry before them goes.
  EXPECT_EQ(Queue()[0]->GetPath(), "/mine/one.mkv");
  EXPECT_EQ(Queue()[1]->GetPath(), "/mine/two.mkv");
  EXPECT_EQ(CPlayListPlayer::GetInstance().GetCurrentSong(), 0);

  CFileItemList later;
  later.Add(std::make_shared<CFileItem>("/mine/three.mkv", false));
  // Without the play flag the item waits behind the user's earlier ones, at index 2, yet ahead of
  // the drawn entries.
  Party().AddUserSongs(later, false);
  EXPECT_EQ(Queue()[2]->GetPath(), "/mine/three.mkv");

  // Read the path before the jump, because UpdateQueue removes the three entries in front and
  // moves this one to index 0, then refills the queue to ten.
  const std::string fourth = Queue()[3]->GetPath();
  ASSERT_TRUE(CPlayListPlayer::GetInstance().Play(3));
  Party().UpdateQueue();
  EXPECT_EQ(CPlayListPlayer::GetInstance().GetCurrentSong(), 0);
  EXPECT_EQ(Queue()[0]->GetPath(), fourth);
  EXPECT_EQ(Queue().size(), CPartyModeManager::QueueDepth);
}

TEST_F(PartyMode, RestrictionsThatMatchNothingFailVisibly)
{
  // Movies are no party type; a rule that matches nothing. Each leaves
  // party mode off with 16031: a dialog for the user, a toast and the false
  // answer for a remote caller, which must not wait on the dialog.
  std::vector<std::string> toasts;
  m_player.Update([&toasts](PlaylistPlayerServices& services) {
    services.queueInfoToast = [&toasts](const std::string&, const std::string& text, unsigned int,
                                        bool, unsigned int) { toasts.push_back(text); };
  });
  const std::string playlists[] = {
      R"({"type":"movies"})",
      R"({"type":"musicvideos","rules":{"and":[{"field":"title","operator":"is","value":"nothing"}]}})",
  };
  for (const std::string& json : playlists)
  {
    m_shown.clear();
    EXPECT_FALSE(Party().Enable(PartyModeContext::Unknown, Playlist(json))) << json;
    EXPECT_FALSE(Party().IsEnabled());
    EXPECT_EQ(m_shown, (std::vector<std::vector<int>>{{257, 16030, 16031}})) << json;

    m_shown.clear();
    toasts.clear();
    EXPECT_FALSE(Party().Enable(Playlist(json), false)) << json;
    EXPECT_FALSE(Party().IsEnabled());
    EXPECT_TRUE(m_shown.empty()) << json;
    EXPECT_EQ(toasts.size(), 1u) << json;
  }

  // Songs wait for the music library, which does not open yet.
  m_shown.clear();
  EXPECT_FALSE(Party().Enable(PartyModeContext::Music, m_folder.Path("none.xsp")));
  EXPECT_EQ(m_shown, (std::vector<std::vector<int>>{{257, 16030, 16033}}));

  // A restriction that leaves enough plays from it alone.
  testsupport::CLogCapture log;
  ASSERT_TRUE(Party().Enable(
      PartyModeContext::Unknown,
      Playlist(
          R"({"type":"musicvideos","rules":{"and":[{"field":"tag","operator":"is","value":"Party"}]}})")));
  EXPECT_EQ(Party().GetMatchingSongs(), 12);
  EXPECT_TRUE(log.Has("PARTY MODE MANAGER: Registering filter:["));
  for (int i = 0; i < Queue().size(); ++i)
  {
    const std::string& path = Queue()[i]->GetPath();
    // Reads the number after the first "clip" in the path; atoi stops at the first character that
    // is no digit. The tag is on each fourth clip, and 50 / 4 gives the 12 matches above.
    const int clip = std::atoi(path.substr(path.find("clip") + 4).c_str());
    EXPECT_EQ(clip % 4, 0) << path;
  }
}

// A playlist the user or a client chose that does not load is refused,
// while an absent party file of the profile's (above) plays everything.
TEST_F(PartyMode, AChosenPlaylistThatDoesNotLoadIsRefused)
{
  std::vector<std::string> toasts;
  m_player.Update([&toasts](PlaylistPlayerServices& services) {
    services.queueInfoToast = [&toasts](const std::string&, const std::string& text, unsigned int,
                                        bool, unsigned int) { toasts.push_back(text); };
  });
  // The temporary stream closes at the end of the statement, so the text is on disk before party
  // mode reads it. It is well-formed XML with a root element that is not a smart playlist's.
  std::ofstream(m_folder.Path("broken.xsp")) << "<playlist><name>Not smart</name></playlist>";
  for (const std::string& path : {m_folder.Path("none.xsp"), m_folder.Path("broken.xsp")})
  {
    m_shown.clear();
    // The absent none.xsp that Enable accepts with a context is an error here, because the caller
    // named this very file.
    EXPECT_FALSE(Party().EnablePlaylist(PartyModeContext::Video, path)) << path;
    EXPECT_FALSE(Party().IsEnabled());
    EXPECT_EQ(m_shown, (std::vector<std::vector<int>>{{257, 16030, 477}})) << path;

    m_shown.clear();
    toasts.clear();
    testsupport::CLogCapture log;
    EXPECT_FALSE(Party().Enable(path, false)) << path;
    EXPECT_FALSE(Party().IsEnabled());
    EXPECT_TRUE(m_shown.empty()) << path;
    EXPECT_EQ(toasts.size(), 1u) << path;
    EXPECT_TRUE(log.Has("Party mode could not load the playlist")) << path;
    EXPECT_EQ(Queue().size(), 0) << path;
  }
}

// Fewer matches than the queue is deep: each is queued once, and the mix
// goes on after every one has played.
TEST_F(PartyMode, AFewMatchesPlayOnWithoutRepeatsInTheQueue)
{
  const std::string few = Playlist(R"({"type":"musicvideos","rules":{"and":[{"field":"title",)"
                                   R"("operator":"is","value":["Clip 4","Clip 8","Clip 12"]}]}})");
  ASSERT_TRUE(Party().Enable(PartyModeContext::Unknown, few));
  EXPECT_EQ(Party().GetMatchingSongs(), 3);
  EXPECT_TRUE(m_shown.empty());
  std::vector<std::string> played;
  // Twelve steps go four times round three clips, so the manager has to queue a clip again soon
  // after it has played instead of ending for want of new ones.
  for (int step = 0; step < 12; ++step)
  {
    ASSERT_EQ(Queue().size(), 3) << step;
    std::set<std::string> queued;
    for (int i = 0; i < Queue().size(); ++i)
      queued.insert(Queue()[i]->GetPath());
    EXPECT_EQ(queued.size(), 3u) << step;
    played.push_back(Queue()[0]->GetPath());
    ASSERT_TRUE(CPlayListPlayer::GetInstance().PlayNext()) << step;
    Party().OnSongChange();
    ASSERT_TRUE(Party().IsEnabled()) << step;
  }
  EXPECT_EQ(std::set<std::string>(played.begin(), played.end()).size(), 3u);
  EXPECT_TRUE(m_shown.empty());
}

TEST_F(PartyMode, PartyFileFromTheProfileElseTheMaster)
{
  const std::string profile = m_folder.Path("profile") + "/";
  const std::string master = m_folder.Path("master") + "/";
  ASSERT_EQ(testsupport::RunTool({"mkdir", "-p", profile, master}), 0);
  CSpecialPaths::SetProfilePath(profile);
  CSpecialPaths::SetMasterProfilePath(master);
  // Neither folder holds the file yet: the master path is the answer even though nothing is there.
  EXPECT_EQ(CPartyModeManager::GetUserDataItem("PartyMode-Video.xsp"),
            "special://masterprofile/PartyMode-Video.xsp");
  std::ofstream(profile + "PartyMode-Video.xsp") << "<smartplaylist type=\"musicvideos\"/>";
  EXPECT_EQ(CPartyModeManager::GetUserDataItem("PartyMode-Video.xsp"),
            "special://profile/PartyMode-Video.xsp");
}

namespace
{

// A video library of its own: only the clips a test files into it.
class PartyModeOverFiles : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    WireSmartPlaylists();
    m_prompts.Update([this](DirectoryPromptServices& services) {
      services.showOK = [this](const CVariant&, const CVariant&, const CVariant& line2,
                               const CVariant&) {
        m_shown.push_back(static_cast<int>(line2.asInteger()));
      };
    });
    CPlayListPlayer::GetInstance().Clear();
  }
  void TearDown() override
  {
    CPartyModeManager::GetInstance().Disable();
    CPlayListPlayer::GetInstance().Clear();
    VideoDatabaseFixture::TearDown();
  }

  std::vector<int> m_shown;
  testsupport::CScopedServices<PlaylistPlayerServices> m_player;
  testsupport::CScopedServices<DirectoryPromptServices> m_prompts;
};

} // namespace

TEST_F(PartyModeOverFiles, TwelveClipsPlayOnPastTheTwelfth)
{
  const std::string clips = m_folder.Path("clips") + "/";
  ASSERT_EQ(testsupport::RunTool({"mkdir", "-p", clips}), 0);
  std::string sql = "INSERT INTO path (idPath, strPath) VALUES (1, '" + clips + "');";
  for (int i = 1; i <= 12; ++i)
  {
    const std::string name = "clip" + std::to_string(i) + ".mkv";
    // Real files of two seconds, generated with a test picture and a tone, because the playFile
    // stub below looks for each path on disk.
    ASSERT_EQ(testsupport::RunTool({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                                    "testsrc=duration=2:size=160x120:rate=10", "-f", "lavfi", "-i",
                                    "sine=duration=2", "-shortest", clips + name},
                                   "", "", true),
              0);
    // The same number serves as file id and video id, so clip 3 is file 3 and its title is Clip 3.
    sql += "INSERT INTO files (idFile, idPath, strFilename) VALUES (" + std::to_string(i) +
           ", 1, '" + name + "');INSERT INTO musicvideo (idMVideo, idFile, c00) VALUES (" +
           std::to_string(i) + ", " + std::to_string(i) + ", 'Clip " + std::to_string(i) + "');";
  }
  ASSERT_EQ(Run(sql), "");

  // Until the application plays, a start is whether the file is there.
  std::vector<std::string> played;
  m_player.Update([&played](PlaylistPlayerServices& services) {
    services.playFile = [&played](const CFileItem& item, bool) {
      // A file that cannot be opened answers 0 and is not recorded, so played lists successful
      // starts only.
      if (!std::ifstream(item.GetPath()))
        return 0;
      played.push_back(item.GetPath());
      return 1;
    };
  });

  testsupport::CLogCapture log;
  CPartyModeManager& party = CPartyModeManager::GetInstance();
  ASSERT_TRUE(party.Enable(PartyModeContext::Video, m_folder.Path("none.xsp")));
  // Twelve is under fifty, so no history is kept; the first twelve starts must differ all the
  // same.
  EXPECT_TRUE(log.Has("PARTY MODE MANAGER: Matching songs = 12, History size = 0"));
  for (int step = 0; step < 30; ++step)
  {
    ASSERT_TRUE(CPlayListPlayer::GetInstance().PlayNext()) << step;
    party.OnSongChange();
    ASSERT_TRUE(party.IsEnabled()) << step;
    ASSERT_EQ(Queue().size(), CPartyModeManager::QueueDepth);
  }
  EXPECT_TRUE(m_shown.empty());
  // One start by Enable and one for each of the 30 steps.
  ASSERT_EQ(played.size(), 31u);
  // Every clip came once before any came twice.
  EXPECT_EQ(std::set<std::string>(played.begin(), played.begin() + 12).size(), 12u);
}

TEST_F(PartyMode, MixedPlaylistsFilterTheMusicVideos)
{
  const std::string path = Playlist(
      R"({"type":"mixed","rules":{"and":[{"field":"title","operator":"is","value":"Clip 4"}]}})");
  // A mixed playlist is not tied to one library; asked for videos, its title rule is written for
  // the music video view.
  EXPECT_EQ(GetServices<PartyModeServices>()->getVideoFilter(path),
            "((musicvideo_view.c00 LIKE 'Clip 4' ESCAPE '!'))");
}
