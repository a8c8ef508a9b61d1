#include "player/streams/inputs/DVDInputStreamBluray.h"
#include "BlurayRecordingPlayer.h"
#include "filesystem/protocols/DllLibbluray.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <libbluray/bluray.h>
#include <libbluray/keys.h>
#include <libbluray/overlay.h>

namespace
{

// A disc of titles given by their durations, each with one clip of one
// audio and one presentation-graphics stream; reads follow a script of
// results and events.
class CFakeBluray : public DllLibbluray
{
public:
  // One answer of bd_read_ext: the byte count it returns, and the event with its parameter handed
  // out along with it.
  struct Step
  {
    int result;
    uint32_t event;
    uint32_t param;
  };

  bluray* bd_open(const char* devicePath, const char*) override
  {
    opened = devicePath;
    // The stream only needs a handle that is not null. The fake's own address serves, and none of
    // its methods looks at the handle it is given.
    return openFails ? nullptr : reinterpret_cast<bluray*>(this);
  }
  void bd_close(bluray*) override { ++closes; }
  void bd_register_dir(DirOpener) override {}
  void bd_register_file(FileOpener) override {}
  void bd_set_debug_handler(LogHandler) override {}
  void bd_set_debug_mask(uint32_t) override {}
  bool bd_get_disc_info(bluray*, DllBlurayDiscInfo& info) override
  {
    info = disc;
    return true;
  }
  uint32_t bd_get_titles(bluray*, uint8_t, uint32_t) override
  {
    return static_cast<uint32_t>(durations.size());
  }
  bd_title_info* bd_get_title_info(bluray*, uint32_t title, unsigned) override
  {
    // Title index and playlist number differ by one on purpose, so a test can see which of them
    // the stream passed on: index 1 is playlist 2.
    return title < durations.size() ? MakeTitle(title, title + 1, durations[title]) : nullptr;
  }
  bd_title_info* bd_get_playlist_info(bluray*, uint32_t playlist, unsigned) override
  {
    playlistsAsked.push_back(playlist);
    // Any playlist number gets a title here, one minute long: 90000 ticks a second times 60.
    return MakeTitle(0, playlist, 90000ull * 60);
  }
  // Undoes MakeTitle piece by piece, inner arrays before the structs that point to them. A new
  // allocation there needs its free here. The counter returns to zero once the stream has handed
  // back each title it was given.
  void bd_free_title_info(bd_title_info* info) override
  {
    --liveTitles;
    free(info->chapters);
    free(info->clips[0].audio_streams);
    free(info->clips[0].pg_streams);
    free(info->clips);
    free(info);
  }
  int bd_select_playlist(bluray*, uint32_t playlist) override
  {
    selected = static_cast<int>(playlist);
    return 1;
  }
  int bd_set_player_setting(bluray*, uint32_t setting, uint32_t value) override
  {
    settings[setting] = value;
    return 1;
  }
  int bd_set_player_setting_str(bluray*, uint32_t setting, const char* value) override
  {
    textSettings[setting] = value;
    return 1;
  }
  void bd_register_overlay_proc(bluray*, void* handle, OverlayProc proc) override
  {
    overlayHandle = handle;
    overlayProc = proc;
  }
  int bd_get_event(bluray*, DllBlurayEvent* event) override
  {
    if (!event || queued.empty())
      return 0;
    *event = queued.front();
    queued.pop_front();
    return 1;
  }
  int bd_play(bluray*) override { return playResult; }
  int bd_read(bluray*, unsigned char*, int length) override { return length; }
  int bd_read_ext(bluray*, unsigned char*, int length, DllBlurayEvent* event) override
  {
    // With the script used up, reads succeed in full and leave the event as the caller set it. A
    // test therefore scripts only the reads that matter.
    if (script.empty())
      return length;
    const Step step = script.front();
    script.pop_front();
    event->event = step.event;
    event->param = step.param;
    return step.result;
  }
  int64_t bd_seek_chapter(bluray*, unsigned chapter) override
  {
    seekedChapter = static_cast<int>(chapter);
    return 0;
  }
  uint32_t bd_get_current_chapter(bluray*) override { return 1; }
  int bd_user_input(bluray*, int64_t, uint32_t key) override
  {
    keys.push_back(key);
    return keyResult;
  }
  int bd_menu_call(bluray*, int64_t) override { return 1; }
  int bd_read_skip_still(bluray*) override
  {
    ++stillSkips;
    return 1;
  }

  // Plays the library's part by calling the stream back. The callback is null until the stream has
  // registered one, so this needs a successful open in menu mode first.
  void Overlay(const BD_OVERLAY& overlay) { overlayProc(overlayHandle, &overlay); }

  // Builds the title with calloc, so fields not set here are zero or null, and the first chapter
  // starts at 0. The second starts at 90000 * 30 ticks, which is 30 seconds.
  bd_title_info* MakeTitle(uint32_t index, uint32_t playlist, uint64_t duration)
  {
    ++liveTitles;
    auto* title = static_cast<BLURAY_TITLE_INFO*>(calloc(1, sizeof(BLURAY_TITLE_INFO)));
    title->idx = index;
    title->playlist = playlist;
    title->duration = duration;
    title->chapter_count = 2;
    title->chapters = static_cast<BLURAY_TITLE_CHAPTER*>(calloc(2, sizeof(BLURAY_TITLE_CHAPTER)));
    title->chapters[1].start = 90000ull * 30;
    title->clip_count = 1;
    title->clips = static_cast<BLURAY_CLIP_INFO*>(calloc(1, sizeof(BLURAY_CLIP_INFO)));
    BLURAY_CLIP_INFO& clip = title->clips[0];
    clip.audio_stream_count = 1;
    clip.audio_streams = static_cast<BLURAY_STREAM_INFO*>(calloc(1, sizeof(BLURAY_STREAM_INFO)));
    clip.audio_streams[0].pid = 0x1100;
    // Four bytes: the three letters and the terminating zero.
    memcpy(clip.audio_streams[0].lang, "ger", 4);
    clip.pg_stream_count = 1;
    clip.pg_streams = static_cast<BLURAY_STREAM_INFO*>(calloc(1, sizeof(BLURAY_STREAM_INFO)));
    clip.pg_streams[0].pid = 0x1200;
    memcpy(clip.pg_streams[0].lang, "fre", 4);
    return title;
  }

  DllBlurayDiscInfo disc;
  std::vector<uint64_t> durations{90000ull * 60};
  bool openFails = false;
  int playResult = 1;
  int keyResult = 0;
  std::string opened;
  int closes = 0;
  int selected = -1;
  int seekedChapter = -1;
  int stillSkips = 0;
  int liveTitles = 0;
  std::vector<uint32_t> playlistsAsked;
  std::map<uint32_t, uint32_t> settings;
  std::map<uint32_t, std::string> textSettings;
  std::vector<uint32_t> keys;
  std::deque<Step> script;
  std::deque<DllBlurayEvent> queued;
  void* overlayHandle = nullptr;
  OverlayProc overlayProc = nullptr;
};

// The player's message numbers for a Blu-ray input.
constexpr int MessageOverlay = 0;
// These repeat the player's values as plain numbers, because its event names clash with those of
// libbluray, included above. They have to follow the player's header by hand.
constexpr int MessageAudioStream = 2;
constexpr int MessageSubtitleStream = 3;
constexpr int MessageSubtitleShown = 4;
constexpr int MessageStill = 5;
constexpr int MessageReadError = 6;

// Stands in for a player in the tests: the overloaded & gives the IDVDPlayer pointer the stream's
// constructor takes, not the address of this struct. The messages are declared before the player
// because the player keeps a reference to them, so they are built first and destroyed last.
struct CRecordingPlayer
{
  std::vector<BlurayMessage> messages;
  std::shared_ptr<IDVDPlayer> player = MakeBlurayRecordingPlayer(messages);
  IDVDPlayer* operator&() { return player.get(); }
};

class DVDInputStreamBlurayTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CAdvancedSettings::GetInstance().Initialize();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so it has to be looked for
    // here before going on.
    ASSERT_FALSE(HasFatalFailure());
    // 0 asks for the disc's menus; the main movie test changes it to 2.
    CSettings::Get().SetInt("disc.playback", 0);
    CSettings::Get().SetInt("bluray.playerregion", 1);
    auto fake = std::make_unique<CFakeBluray>();
    // The pointer is taken before the fake moves into the stream, which owns it from then on. It
    // is valid only as long as the stream lives.
    dll = fake.get();
    dll->disc.blurayDetected = true;
    dll->disc.firstPlaySupported = true;
    stream = std::make_unique<CDVDInputStreamBluray>(&player, std::move(fake));
  }

  // Success alone is not enough: Open also succeeds when it falls back to playing a title without
  // menus.
  bool OpenMenus()
  {
    return stream->Open("/discs/movie/BDMV/index.bdmv", "", false) && stream->IsNavigationMode();
  }

  // The rest of the command stays zero, so palette and image are null until a test sets them.
  static BD_OVERLAY Command(uint8_t plane, uint8_t cmd, uint16_t x = 0, uint16_t y = 0,
                            uint16_t w = 0, uint16_t h = 0)
  {
    BD_OVERLAY overlay{};
    overlay.plane = plane;
    overlay.cmd = cmd;
    overlay.x = x;
    overlay.y = y;
    overlay.w = w;
    overlay.h = h;
    return overlay;
  }

  CRecordingPlayer player;
  CFakeBluray* dll = nullptr;
  // Declared after the player, so that it is destroyed first: the stream holds a pointer to the
  // player.
  std::unique_ptr<CDVDInputStreamBluray> stream;
};

TEST(DVDInputStreamBlurayPathTest, SplitsDiscRootAndFile)
{
  struct Case
  {
    const char* path;
    const char* root;
    const char* file;
  };
  const Case cases[] = {
      {"/discs/movie/BDMV/PLAYLIST/00042.mpls", "/discs/movie", "00042.mpls"},
      {"/discs/movie/BDMV/index.bdmv", "/discs/movie", "index.bdmv"},
      {"/discs/movie/BDMV/MovieObject.bdmv", "/discs/movie", "MovieObject.bdmv"},
      // Only the exact folder names are climbed.
      {"/discs/movie/bdmv/index.bdmv", "/discs/movie/bdmv", "index.bdmv"},
      {"/discs/movie.iso", "udf://%2fdiscs%2fmovie.iso/", "index.bdmv"},
  };
  for (const Case& c : cases)
  {
    std::string root;
    std::string file;
    CDVDInputStreamBluray::SplitPath(c.path, root, file);
    if (std::string(c.root).rfind("udf://", 0) == 0)
      EXPECT_EQ(root.rfind("udf://", 0), 0u) << c.path << " " << root;
    else
      EXPECT_EQ(root, c.root) << c.path;
    EXPECT_EQ(file, c.file) << c.path;
  }
}

TEST(DVDInputStreamBlurayPathTest, PaletteEntriesBecomeArgb)
{
  // Video range YCrCb in, with transparency as the top byte out. Luma 16 to 235 stretches to 0 to
  // 255, and 128 is neutral chroma. In the fourth case luma 100 gives about 98 (0x62), which blue
  // keeps; the high Cr lifts red to about 277, clamped to 0xFF, and lowers green to 7. In the last
  // case red would be negative and becomes 0, while green rises to 91 (0x5B).
  struct Case
  {
    uint8_t y, cr, cb, t;
    uint32_t argb;
  };
  const Case cases[] = {
      {235, 128, 128, 255, 0xFFFFFFFF},
      {16, 128, 128, 255, 0xFF000000},
      {16, 128, 128, 0, 0x00000000},
      // Saturated components are clamped.
      {100, 240, 128, 128, 0x80FF0762},
      {16, 16, 128, 255, 0xFF005B00},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CDVDInputStreamBluray::PaletteToArgb(c.y, c.cr, c.cb, c.t), c.argb)
        << int(c.y) << " " << int(c.cr) << " " << int(c.cb);
}

TEST_F(DVDInputStreamBlurayTest, PlaylistFileOpensThatPlaylist)
{
  ASSERT_TRUE(stream->Open("/discs/movie/BDMV/PLAYLIST/00042.mpls", "", false));
  EXPECT_EQ(dll->opened, "/discs/movie");
  EXPECT_FALSE(stream->IsNavigationMode());
  // The number comes from the file name: "00042" is playlist 42, and no other playlist is asked
  // for.
  EXPECT_EQ(dll->playlistsAsked, std::vector<uint32_t>{42});
  EXPECT_EQ(dll->selected, 42);
  EXPECT_EQ(stream->GetContent(), "video/x-mpegts");
  // The title's 5400000 ticks at 90 kHz are 60000 milliseconds, while chapter positions are in
  // seconds.
  EXPECT_EQ(stream->GetTotalTime(), 60000);
  EXPECT_EQ(stream->GetChapterCount(), 2);
  EXPECT_EQ(stream->GetChapterPos(2), 30);
  char language[4] = "und";
  stream->GetStreamInfo(0x1200, language);
  EXPECT_STREQ(language, "fre");
  // No stream has this pid, so the buffer keeps the language of the call before.
  stream->GetStreamInfo(0x9999, language);
  EXPECT_STREQ(language, "fre");
  stream->Close();
  // Closing the stream frees its title information, but the fake can still be asked, because the
  // stream object itself lives on.
  EXPECT_EQ(dll->liveTitles, 0);

  testsupport::CLogCapture log;
  CRecordingPlayer other;
  CDVDInputStreamBluray named(&other, std::make_unique<CFakeBluray>());
  // A playlist name that is not a number cannot be turned into a playlist, so the open fails.
  EXPECT_FALSE(named.Open("/discs/movie/BDMV/PLAYLIST/menu.mpls", "", false));
  EXPECT_TRUE(log.Has("get_playlist_title - unsupported playlist file selected menu.mpls"));
}

TEST_F(DVDInputStreamBlurayTest, MainMovieIsTheLongestTitle)
{
  CSettings::Get().SetInt("disc.playback", 2);
  // The longest is index 1, which the fake calls playlist 2; picking the later of the two equal
  // titles would select 3.
  dll->durations = {100, 500, 500, 200};
  ASSERT_TRUE(stream->Open("/discs/movie/BDMV/index.bdmv", "", false));
  EXPECT_FALSE(stream->IsNavigationMode());
  // The first of two equally long titles.
  EXPECT_EQ(dll->selected, 2);
  // The chosen title is still held, and the other three have been freed.
  EXPECT_EQ(dll->liveTitles, 1);
}

TEST_F(DVDInputStreamBlurayTest, MenusNeedAFirstPlayTitle)
{
  dll->disc.firstPlaySupported = false;
  testsupport::CLogCapture log;
  // A disc without a First Play title still opens, but plays its longest title, here playlist 1,
  // in place of the menus.
  ASSERT_TRUE(stream->Open("/discs/movie/BDMV/index.bdmv", "", false));
  EXPECT_FALSE(stream->IsNavigationMode());
  EXPECT_EQ(dll->selected, 1);
  EXPECT_TRUE(log.Has("First Play title not supported"));
}

TEST_F(DVDInputStreamBlurayTest, NavigationModeSetsThePlayer)
{
  // 3 names no region: the setting refuses it and region A stays.
  EXPECT_FALSE(CSettings::Get().SetInt("bluray.playerregion", 3));
  ASSERT_TRUE(OpenMenus());
  EXPECT_EQ(dll->settings[BLURAY_PLAYER_SETTING_REGION_CODE], 1u);
  EXPECT_EQ(dll->settings[BLURAY_PLAYER_SETTING_PARENTAL], 99u);
  EXPECT_EQ(dll->settings[BLURAY_PLAYER_SETTING_PLAYER_PROFILE], 0x30200u);
  // Checks that a language was passed on, not which one.
  EXPECT_EQ(dll->textSettings.count(BLURAY_PLAYER_SETTING_AUDIO_LANG), 1u);
  EXPECT_EQ(stream->GetHoldState(), CDVDInputStreamBluray::HOLD_DATA);
  EXPECT_TRUE(stream->HasMenu());
  // Without title information a chapter seek does nothing.
  EXPECT_TRUE(stream->SeekChapter(3));
  EXPECT_EQ(dll->seekedChapter, -1);

  // Button 4 becomes a number key. Button 12 has no single key and sends nothing, which is why
  // three keys are expected from four calls.
  stream->SelectButton(4);
  stream->SelectButton(12);
  stream->ActivateButton();
  stream->OnUp();
  EXPECT_EQ(dll->keys, (std::vector<uint32_t>{BD_VK_4, BD_VK_ENTER, BD_VK_UP}));
}

TEST_F(DVDInputStreamBlurayTest, OpenFailures)
{
  struct Case
  {
    const char* name;
    std::function<void(CFakeBluray&)> setUp;
    const char* log;
  };
  const Case cases[] = {
      {"no disc", [](CFakeBluray& d) { d.openFails = true; },
       "CDVDInputStreamBluray::Open - failed to open /discs/movie"},
      {"AACS", [](CFakeBluray& d) { d.disc.aacsDetected = true; },
       "Media stream scrambled/encrypted with AACS"},
      {"BD+", [](CFakeBluray& d) { d.disc.bdplusDetected = true; },
       "Media stream scrambled/encrypted with BD+"},
      {"play", [](CFakeBluray& d) { d.playResult = 0; }, "failed play disk"},
  };
  for (const Case& c : cases)
  {
    auto fake = std::make_unique<CFakeBluray>();
    // The disc starts out playable, so each case fails because of the one thing its setUp changes.
    fake->disc.blurayDetected = true;
    fake->disc.firstPlaySupported = true;
    c.setUp(*fake);
    // A new capture for each case, so that a message from an earlier one cannot satisfy the check.
    testsupport::CLogCapture log;
    CDVDInputStreamBluray bluray(&player, std::move(fake));
    EXPECT_FALSE(bluray.Open("/discs/movie/BDMV/index.bdmv", "", false)) << c.name;
    EXPECT_TRUE(log.Has(c.log)) << c.name;
  }
  CDVDInputStreamBluray withoutPlayer(nullptr, std::make_unique<CFakeBluray>());
  EXPECT_FALSE(withoutPlayer.Open("/discs/movie/BDMV/index.bdmv", "", false));
}

TEST_F(DVDInputStreamBlurayTest, EventsBecomeHoldsAndMessages)
{
  ASSERT_TRUE(OpenMenus());
  uint8_t buffer[6144];
  dll->script = {
      // Passed through until data: the playlist loads its title.
      {0, BD_EVENT_PLAYLIST, 7},
      {6144, BD_EVENT_NONE, 0},
      // A new play item holds the reader until the player asks on.
      {6144, BD_EVENT_PLAYITEM, 0},
      {6144, BD_EVENT_AUDIO_STREAM, 1},
      {6144, BD_EVENT_PG_TEXTST_STREAM, 1},
      {6144, BD_EVENT_PG_TEXTST, 1},
      {6144, BD_EVENT_STEREOSCOPIC_STATUS, 5},
  };
  // One call uses up two steps: the playlist event comes with 0 bytes, so the stream reads again
  // until it has data.
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 6144);
  EXPECT_EQ(dll->playlistsAsked, std::vector<uint32_t>{7});
  EXPECT_EQ(stream->GetHoldState(), CDVDInputStreamBluray::HOLD_NONE);

  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 6144);
  EXPECT_EQ(stream->GetHoldState(), CDVDInputStreamBluray::HOLD_HELD);
  // While held, the stream returns 0 without asking the library. The four steps left in the script
  // are still there for the loop below.
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(stream->NextStream(), 1);
  EXPECT_EQ(stream->GetHoldState(), CDVDInputStreamBluray::HOLD_DATA);

  testsupport::CLogCapture log;
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 6144);
  // Four events, three messages: the stereoscopic one is only logged. Stream numbers count from 1,
  // so parameter 1 is the first audio or subtitle stream of playlist 7, and the player receives
  // its pid.
  ASSERT_EQ(player.messages.size(), 3u);
  EXPECT_EQ(player.messages[0].message, MessageAudioStream);
  EXPECT_EQ(player.messages[0].value, 0x1100);
  EXPECT_EQ(player.messages[1].message, MessageSubtitleStream);
  EXPECT_EQ(player.messages[1].value, 0x1200);
  EXPECT_EQ(player.messages[2].message, MessageSubtitleShown);
  EXPECT_EQ(player.messages[2].value, 1);
  EXPECT_TRUE(log.Has("CDVDInputStreamBluray - unhandled libbluray event 31 [param 5]"));
}

TEST_F(DVDInputStreamBlurayTest, StillsAndReadErrors)
{
  ASSERT_TRUE(OpenMenus());
  uint8_t buffer[6144];
  dll->script = {{6144, BD_EVENT_NONE, 0}, {0, BD_EVENT_STILL_TIME, 5}};
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 6144);
  // The still comes without data. The stream stops here and tells the player nothing until
  // NextStream is called.
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(stream->GetHoldState(), CDVDInputStreamBluray::HOLD_HELD);
  // The held still reaches the player when it asks on, and it retries.
  EXPECT_EQ(stream->NextStream(), 2);
  ASSERT_EQ(player.messages.size(), 1u);
  EXPECT_EQ(player.messages[0].message, MessageStill);
  EXPECT_EQ(player.messages[0].value, 5);

  dll->script = {{0, BD_EVENT_READ_ERROR, 0}};
  stream->SkipStill();
  EXPECT_EQ(dll->stillSkips, 1);
  // Skipping the still does not release the reader; the NextStream call after it does.
  EXPECT_EQ(stream->GetHoldState(), CDVDInputStreamBluray::HOLD_HELD);
  EXPECT_EQ(stream->NextStream(), 1);
  // The error event stops reading at once and for good.
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), -1);
  EXPECT_EQ(stream->GetHoldState(), CDVDInputStreamBluray::HOLD_ERROR);
  EXPECT_EQ(player.messages.back().message, MessageReadError);
  // The script is empty by now, so the fake would return a full buffer. The -1 shows that the
  // stream no longer asks it.
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), -1);
  EXPECT_EQ(stream->NextStream(), 0);
}

TEST_F(DVDInputStreamBlurayTest, MenuGraphicsBecomeOverlays)
{
  ASSERT_TRUE(OpenMenus());
  BD_PG_PALETTE_ENTRY palette[256] = {};
  palette[1] = {235, 128, 128, 255};
  // A 10 x 10 image of index 1, its last run too long.
  const BD_PG_RLE_ELEM runs[] = {{60, 0x101}, {60, 1}};

  // The size given here is that of the whole plane, and each image drawn later carries it as its
  // source size.
  dll->Overlay(Command(BD_OVERLAY_IG, BD_OVERLAY_INIT, 0, 0, 1920, 1080));
  BD_OVERLAY draw = Command(BD_OVERLAY_IG, BD_OVERLAY_DRAW, 100, 200, 10, 10);
  draw.palette = palette;
  draw.img = runs;
  dll->Overlay(draw);
  ASSERT_EQ(stream->GetPlane(BD_OVERLAY_IG).size(), 1u);
  EXPECT_TRUE(stream->IsInMenu());
  {
    const BlurayOverlayImage& image = *stream->GetPlane(BD_OVERLAY_IG)[0];
    // Colour 0x101 is reduced to its low byte, 1. The first run fills 60 pixels, and the second is
    // cut to the 40 that remain of 10 x 10.
    EXPECT_EQ(image.data, std::vector<uint8_t>(100, 1));
    EXPECT_EQ(image.palette[1], 0xFFFFFFFFu);
    EXPECT_EQ(image.sourceWidth, 1920);
    EXPECT_EQ(image.sourceHeight, 1080);
  }

  // A wipe that touches nothing changes nothing; one inside splits the image.
  dll->Overlay(Command(BD_OVERLAY_IG, BD_OVERLAY_WIPE, 0, 0, 50, 50));
  ASSERT_EQ(stream->GetPlane(BD_OVERLAY_IG).size(), 1u);
  dll->Overlay(Command(BD_OVERLAY_IG, BD_OVERLAY_WIPE, 103, 203, 4, 4));
  const auto& pieces = stream->GetPlane(BD_OVERLAY_IG);
  ASSERT_EQ(pieces.size(), 4u);
  // The wipe covers 103 to 107 across and 203 to 207 down. What remains is a full-width strip
  // above, one below, and a 3 x 4 piece on either side: 30 + 30 + 12 + 12 = 84 pixels, the 100
  // drawn less the 16 wiped.
  const int expected[4][4] = {
      {100, 200, 10, 3}, {100, 207, 10, 3}, {100, 203, 3, 4}, {107, 203, 3, 4}};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(pieces[i]->x, expected[i][0]) << i;
    EXPECT_EQ(pieces[i]->y, expected[i][1]) << i;
    EXPECT_EQ(pieces[i]->width, expected[i][2]) << i;
    EXPECT_EQ(pieces[i]->height, expected[i][3]) << i;
    EXPECT_EQ(pieces[i]->data.size(), static_cast<size_t>(expected[i][2] * expected[i][3]));
  }

  BD_OVERLAY flush = Command(BD_OVERLAY_IG, BD_OVERLAY_FLUSH);
  flush.pts = 900;
  dll->Overlay(flush);
  // Drawing and wiping only changed the plane. The flush is what sends it to the player, as a
  // single message.
  ASSERT_EQ(player.messages.size(), 1u);
  EXPECT_EQ(player.messages[0].message, MessageOverlay);
  EXPECT_EQ(player.messages[0].images.size(), 4u);

  dll->Overlay(Command(BD_OVERLAY_IG, BD_OVERLAY_CLOSE));
  ASSERT_EQ(player.messages.size(), 2u);
  // Closing the plane sends an empty group, which tells the player to take down what it shows.
  EXPECT_TRUE(player.messages[1].images.empty());
  EXPECT_TRUE(stream->GetPlane(BD_OVERLAY_IG).empty());

  testsupport::CLogCapture log;
  // Plane 2 is neither the presentation nor the interactive graphics plane.
  dll->Overlay(Command(2, BD_OVERLAY_CLEAR));
  EXPECT_TRUE(log.Has("Ignoring overlay with multiple planes"));
}

TEST_F(DVDInputStreamBlurayTest, DrawWithoutPaletteUsesTheLastOrIsDropped)
{
  ASSERT_TRUE(OpenMenus());
  const BD_PG_RLE_ELEM runs[] = {{4, 2}};
  BD_OVERLAY draw = Command(BD_OVERLAY_PG, BD_OVERLAY_DRAW, 0, 0, 2, 2);
  draw.img = runs;
  testsupport::CLogCapture log;
  dll->Overlay(draw);
  // No palette has been seen since the open, so the image has no colours to use.
  EXPECT_TRUE(stream->GetPlane(BD_OVERLAY_PG).empty());
  EXPECT_TRUE(log.Has("dropping an overlay without a palette"));

  BD_PG_PALETTE_ENTRY palette[256] = {};
  palette[2] = {16, 128, 128, 255};
  BD_OVERLAY first = draw;
  // Moved aside, so that the next draw, at 0 with a width of 2, does not overlap it and both
  // images stay on the plane.
  first.x = 10;
  first.palette = palette;
  dll->Overlay(first);
  // The same command that was dropped before now takes over the palette of the previous draw.
  dll->Overlay(draw);
  ASSERT_EQ(stream->GetPlane(BD_OVERLAY_PG).size(), 2u);
  EXPECT_EQ(stream->GetPlane(BD_OVERLAY_PG)[1]->palette.size(), 256u);
  EXPECT_EQ(stream->GetPlane(BD_OVERLAY_PG)[1]->palette[2], 0xFF000000u);
}

TEST_F(DVDInputStreamBlurayTest, RealLibraryRefusesAFolderWithoutBdmv)
{
  testsupport::CTempFolder folder("pemtar-nobdmv");
  folder.Write("VIDEO_TS/VIDEO_TS.IFO", "not a disc");
  testsupport::CLogCapture log;
  // Without a second argument the stream uses the real libbluray. The folder exists but holds a
  // DVD layout, so the library itself has to turn it down.
  CDVDInputStreamBluray bluray(&player);
  EXPECT_FALSE(bluray.Open(folder.Path("BDMV/index.bdmv").c_str(), "", false));
  EXPECT_TRUE(log.Has("CDVDInputStreamBluray::Open - failed to open")) << log.Text();
}

} // namespace
