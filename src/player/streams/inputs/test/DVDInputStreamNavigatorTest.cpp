/*
 * Authors a small DVD with command line tools, then drives CDVDInputStreamNavigator through it as
 * a player would. DiscFixture builds the disc folder and its ISO image when the suite starts, and
 * the tests share both through g_disc. A typical test opens the disc, calls PlayTitle to get from
 * the menu into the title, and reads on with ReadUntil or ReadForMs until the state it wants is
 * there. The reads move the navigator forward and bring the events that CRecordingPlayer collects,
 * so a jump or seek is followed by reads before its result is checked.
 */
#include "player/streams/inputs/DVDInputStreamNavigator.h"
#include "core/LanguageCodes.h"
#include "player/IDVDPlayer.h"
#include "player/streams/inputs/InputStreamServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using testsupport::CTempFolder;
using testsupport::RunTool;

// A player that keeps the events and lets every still wait: the menu's
// still frame would end the menu otherwise.
class CRecordingPlayer : public IDVDPlayer
{
public:
  // The event is stored before the answer is chosen, so held still frames are counted as well.
  int OnDVDNavResult(void* data, int message) override
  {
    (void)data;
    events.push_back(message);
    if (message == DVDNAV_EVENT_STILL_FRAME)
      return NAVRESULT_HOLD;
    return NAVRESULT_NOP;
  }
  int Count(int event) const
  {
    int n = 0;
    for (int e : events)
      n += e == event ? 1 : 0;
    return n;
  }
  // Kept in order of arrival and not cleared during a test. A test that wants the events after
  // some point notes the size first and scans from there.
  std::vector<int> events;
};

// A 60 s PAL title with three chapters at 0, 20 and 40 s, English and German
// audio and a French subpicture, behind a menu with two buttons, and an ISO
// image of it.
class DiscFixture
{
public:
  // Builds the disc in steps that feed each other: pictures, plain videos, videos with
  // subpictures, the disc folder, then the image. The && chain stops at the first tool that fails
  // and leaves ok false. Nothing is thrown, so SetUp has to look at ok before a test uses the
  // disc.
  DiscFixture()
  {
    // spumux and dvdauthor read the files named in their XML from the
    // working folder: every name is a full path.
    const std::string sub = folder.Write(
        "sub.xml", "<subpictures><stream><spu start=\"00:00:01.00\" end=\"00:00:59.00\" image=\"" +
                       folder.Path("sub.png") + "\"/></stream></subpictures>");
    // The button outlines are inferred from the boxes in hl.png and numbered by rows, so the upper
    // box becomes button 1 and the lower one button 2. MenuButtons relies on that order when it
    // moves down.
    const std::string menu = folder.Write(
        "menu.xml", "<subpictures><stream><spu force=\"yes\" start=\"00:00:00.00\" "
                    "highlight=\"" +
                        folder.Path("hl.png") +
                        "\" autooutline=\"infer\" autoorder=\"rows\"/>"
                        "</stream></subpictures>");
    // Both pictures fill a 720x576 PAL frame. Palette index 0 is the transparent background and
    // index 1 is white; two colours of three bytes plus 762 zeros make the 768 bytes of a full
    // palette. The script joins folder and name without a separator, so the folder it gets must
    // end in one.
    const std::string script = folder.Write(
        "images.py", "import sys\nfrom PIL import Image, ImageDraw\n"
                     "def draw(name, boxes):\n"
                     "  im = Image.new('P', (720, 576), 0)\n"
                     "  im.putpalette([0, 0, 0, 255, 255, 255] + [0] * 762)\n"
                     "  d = ImageDraw.Draw(im)\n"
                     "  for b in boxes: d.rectangle(b, fill=1)\n"
                     "  im.save(sys.argv[1] + name, transparency=0)\n"
                     "draw('sub.png', [[100, 400, 300, 450]])\n"
                     "draw('hl.png', [[100, 100, 300, 150], [100, 200, 300, 250]])\n");
    // The endless pause keeps the menu waiting for a button. Both buttons start title 1, the
    // second after setting a register. When the title ends, its post command calls the menu again,
    // so playing to the end leads back there.
    const std::string dvd = folder.Write(
        "dvd.xml",
        "<dvdauthor dest=\"" + folder.Path("disc") +
            "\"><vmgm><menus><pgc entry=\"title\"><vob file=\"" + folder.Path("menu.mpg") +
            "\" pause=\"inf\"/>"
            "<button>jump title 1;</button><button>g1=7; jump title 1;</button></pgc></menus>"
            "</vmgm><titleset><titles><audio lang=\"en\"/><audio lang=\"de\"/>"
            "<subpicture lang=\"fr\"/><pgc><vob file=\"" +
            folder.Path("movie.mpg") +
            "\" chapters=\"0,0:20,0:40\"/>"
            "<post>call vmgm menu;</post></pgc></titles></titleset></dvdauthor>");
    const std::string f = folder.Folder();
    // Given to each ffmpeg, spumux and genisoimage run on its own, not to the whole chain.
    const std::chrono::seconds limit(120);
    // The two tones become two separate audio streams, which the disc script labels English and
    // German in that order. A group of 25 pictures at 25 frames a second lasts one second, so
    // there is a picture to start from close to each chapter mark and seek target.
    ok = RunTool({"/usr/bin/python3", script, f}) == 0 &&
         RunTool({"ffmpeg",
                  "-v",
                  "error",
                  "-f",
                  "lavfi",
                  "-i",
                  "testsrc=size=720x576:rate=25",
                  "-f",
                  "lavfi",
                  "-i",
                  "sine=f=440:sample_rate=48000",
                  "-f",
                  "lavfi",
                  "-i",
                  "sine=f=880:sample_rate=48000",
                  "-t",
                  "60",
                  "-map",
                  "0:v",
                  "-map",
                  "1:a",
                  "-map",
                  "2:a",
                  "-target",
                  "pal-dvd",
                  "-aspect",
                  "4:3",
                  "-g",
                  "25",
                  "-ac",
                  "2",
                  f + "movie0.mpg"},
                 "", "", false, limit) == 0 &&
         RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=blue:size=720x576:rate=25",
                  "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "1", "-target",
                  "pal-dvd", "-aspect", "4:3", f + "blank.mpg"},
                 "", "", false, limit) == 0 &&
         RunTool({"spumux", "-m", "dvd", sub}, f + "movie0.mpg", f + "movie.mpg", true, limit) ==
             0 &&
         RunTool({"spumux", "-m", "dvd", menu}, f + "blank.mpg", f + "menu.mpg", true, limit) == 0;
    // The volume label set here with -V is the title that TitleAndSerialOfTheImage expects to read
    // back.
    ok = ok && RunDvdauthor(dvd) &&
         RunTool({"genisoimage", "-quiet", "-dvd-video", "-V", "PEMTAR_DISC", "-o", f + "disc.iso",
                  f + "disc"},
                 "", "", false, limit) == 0;
  }

  bool RunDvdauthor(const std::string& xml)
  {
    // dvdauthor takes the video standard from the environment only.
    return RunTool({"env", "VIDEO_FORMAT=PAL", "dvdauthor", "-x", xml}, "", "", true,
                   std::chrono::seconds(120)) == 0;
  }

  std::string Disc() const { return folder.Path("disc"); }

  CTempFolder folder{"pemtar-dvd"};
  bool ok = false;
};

// Null outside the suite's run. Tests that use it must belong to the fixture below, whose suite
// setup creates it.
DiscFixture* g_disc = nullptr;

// Shares one disc among its tests, while settings and player are prepared for each test.
class DVDInputStreamNavigatorTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CAdvancedSettings::GetInstance().Initialize();
    if (!g_disc)
      g_disc = new DiscFixture();
  }
  // The authored disc is tens of megabytes: each test process removes its own.
  static void TearDownTestSuite()
  {
    delete g_disc;
    // With repeated runs in one process the suite setup is called again, and a null pointer makes
    // it author a new disc instead of using the deleted one.
    g_disc = nullptr;
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A failed ASSERT in the base class returns only from the base SetUp, so this check is what
    // stops the derived one.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(g_disc->ok) << "the test disc could not be authored";
    // Both settings are pinned so that the tests do not depend on the loaded values.
    CSettings::Get().SetInt("dvds.playerregion", 0);
    CSettings::Get().SetBool("dvds.automenu", false);
  }

  // Returns null when the disc does not open, so callers check the pointer before using it. The
  // stream is given the address of the fixture's player and must not outlive the fixture.
  std::unique_ptr<CDVDInputStreamNavigator> OpenDisc(const std::string& path)
  {
    auto stream = std::make_unique<CDVDInputStreamNavigator>(&player);
    if (!stream->Open(path.c_str(), "", false))
      return nullptr;
    return stream;
  }

  // Reads as the player does (a read of nothing after a hold asks for the
  // next stream) until the condition holds; false when the disc ends or the
  // reads run out.
  bool ReadUntil(CDVDInputStreamNavigator& stream, const std::function<bool()>& condition,
                 int maxReads = 40000)
  {
    // One DVD sector, which is also the smallest buffer that Read accepts: 2047 bytes are refused
    // in ReadsProgramStreamBlocksAndReportsEvents.
    uint8_t buffer[2048];
    for (int i = 0; i < maxReads; ++i)
    {
      // Tested before each read, so a condition that already holds consumes nothing. It may be
      // called many times; SeeksChaptersAndTime passes a seek as the condition and limits the
      // reads to one.
      if (condition())
        return true;
      const int read = stream.Read(buffer, sizeof(buffer));
      // The end of the disc gives false without another look at the condition.
      if (read < 0 || stream.IsEOF())
        return false;
      if (read == 0)
        stream.NextStream();
    }
    // The last allowed read may have made the condition true, so it is tested once more. With
    // maxReads of 1 it is therefore tried at most twice.
    return condition();
  }

  // From the menu into the title: the first button plays it.
  bool PlayTitle(CDVDInputStreamNavigator& stream)
  {
    // The buttons become known only as menu data is read, so activating one has to wait until
    // their count is above zero.
    if (!ReadUntil(stream, [&] { return stream.IsInMenu() && stream.GetTotalButtons() > 0; }))
      return false;
    stream.ActivateButton();
    // The jump is carried out by the reads that follow it. Waiting for a chapter count as well
    // makes sure the title's data can be queried on return.
    return ReadUntil(stream, [&] { return !stream.IsInMenu() && stream.GetChapterCount() > 0; });
  }

  bool ReadForMs(CDVDInputStreamNavigator& stream, int ms)
  {
    // Counts playing time in the stream, not time on the wall. From 20000 with ms of 500, reading
    // stops at the first position of 20500 or later.
    const int until = stream.GetTime() + ms;
    return ReadUntil(stream, [&] { return stream.GetTime() >= until; });
  }

  CRecordingPlayer player;
};

// Checks static functions that need neither a disc nor settings, hence a plain TEST without the
// fixture.
TEST(DVDInputStreamNavigatorPathTest, DiscPathAndRegionMask)
{
  struct PathCase
  {
    const char* path;
    const char* disc;
  };
  const PathCase paths[] = {
      {"/media/dvd/VIDEO_TS/VIDEO_TS.IFO", "/media/dvd"},
      {"/media/dvd/VIDEO_TS/", "/media/dvd"},
      {"/media/dvd/", "/media/dvd"},
      // Only the exact names are stripped.
      {"/media/dvd/video_ts/video_ts.ifo", "/media/dvd/video_ts/video_ts.ifo"},
      {"/media/disc.iso", "/media/disc.iso"},
  };
  for (const PathCase& c : paths)
    EXPECT_EQ(CDVDInputStreamNavigator::DiscPath(c.path), c.disc) << c.path;

  struct RegionCase
  {
    int setting;
    int discByte;
    int mask;
  };
  // With setting 0 the mask is the disc byte inverted in eight bits: 0xfe gives 0x01. For 0xff
  // that would leave no region at all, and the expected mask is 0xff. A setting from 1 up picks
  // its own bit whatever the disc says: 2 gives 0x02 and 8 gives 0x80.
  const RegionCase regions[] = {
      {0, 0xff, 0xff}, {0, 0x00, 0xff}, {0, 0xfe, 0x01}, {2, 0xff, 0x02}, {8, 0, 0x80}};
  for (const RegionCase& c : regions)
    EXPECT_EQ(CDVDInputStreamNavigator::RegionMask(c.setting, c.discByte), c.mask)
        << c.setting << " " << c.discByte;
}

TEST_F(DVDInputStreamNavigatorTest, OpensEveryFormOfTheDisc)
{
  // The disc folder, its VIDEO_TS folder, the main IFO file and the ISO image must all lead to the
  // same title.
  const std::string forms[] = {g_disc->Disc(), g_disc->Disc() + "/VIDEO_TS",
                               g_disc->Disc() + "/VIDEO_TS/VIDEO_TS.IFO",
                               g_disc->folder.Path("disc.iso")};
  for (const std::string& form : forms)
  {
    auto stream = OpenDisc(form);
    ASSERT_NE(stream, nullptr) << form;
    EXPECT_EQ(stream->GetContent(), "video/x-dvd-mpeg");
    ASSERT_TRUE(PlayTitle(*stream)) << form;
    EXPECT_EQ(stream->GetChapter(), 1) << form;
    EXPECT_EQ(stream->GetChapterCount(), 3) << form;
    EXPECT_NEAR(stream->GetTotalTime(), 60000, 500) << form;
    // Chapter positions are in seconds, while GetTotalTime is in milliseconds. The 0 expected for
    // chapter 9 further down is the start of chapter 1, where playback stands.
    EXPECT_EQ(stream->GetChapterPos(1), 0) << form;
    EXPECT_NEAR(static_cast<double>(stream->GetChapterPos(2)), 20, 0.5) << form;
    EXPECT_NEAR(static_cast<double>(stream->GetChapterPos(3)), 40, 0.5) << form;
    // Past the count: the current chapter.
    EXPECT_EQ(stream->GetChapterPos(9), 0) << form;
  }
}

TEST_F(DVDInputStreamNavigatorTest, ReadsProgramStreamBlocksAndReportsEvents)
{
  auto stream = OpenDisc(g_disc->Disc());
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(PlayTitle(*stream));
  uint8_t buffer[4096];
  int read = 0;
  // Holds give reads of 0 bytes, so the loop passes over them until a block with data arrives.
  for (int i = 0; i < 100 && read <= 0; ++i)
  {
    read = stream->Read(buffer, sizeof(buffer));
    if (read == 0)
      stream->NextStream();
  }
  // One block for each call, even though the buffer has room for two.
  ASSERT_EQ(read, 2048);
  // A pack header.
  EXPECT_EQ(buffer[0], 0x00);
  // The bytes 00 00 01 are the MPEG start code prefix and 0xba marks a pack, which is how a DVD
  // sector begins.
  EXPECT_EQ(buffer[1], 0x00);
  EXPECT_EQ(buffer[2], 0x01);
  EXPECT_EQ(buffer[3], 0xba);
  EXPECT_GT(player.Count(DVDNAV_EVENT_VTS_CHANGE), 0);
  EXPECT_GT(player.Count(DVDNAV_EVENT_CELL_CHANGE), 0);
  EXPECT_GT(player.Count(DVDNAV_EVENT_NAV_PACKET), 0);

  // A buffer one byte short of a block is refused. Seeking by bytes is refused too, although the
  // query for SEEK_POSSIBLE is answered with 0; position changes go through SeekTime and
  // SeekChapter.
  EXPECT_EQ(stream->Read(buffer, 2047), -1);
  EXPECT_EQ(stream->Seek(0, SEEK_POSSIBLE), 0);
  EXPECT_EQ(stream->Seek(0, SEEK_SET), -1);
  EXPECT_EQ(stream->GetBlockSize(), 2048);
  EXPECT_NEAR(stream->GetVideoAspectRatio(), 4.0f / 3.0f, 1e-5);
}

TEST_F(DVDInputStreamNavigatorTest, VtsChangeHoldsUntilNextStream)
{
  auto stream = OpenDisc(g_disc->Disc());
  ASSERT_NE(stream, nullptr);
  uint8_t buffer[2048];
  // The first change of title set holds the reader before the player hears of it.
  int read = 1;
  // Starting from read = 1 lets the loop run, and it stops at the first 0, which is the hold.
  // NextStream is left out on purpose here, since it would release the hold.
  for (int i = 0; i < 1000 && read != 0; ++i)
    read = stream->Read(buffer, sizeof(buffer));
  ASSERT_EQ(read, 0);
  EXPECT_EQ(player.Count(DVDNAV_EVENT_VTS_CHANGE), 0);
  // Reading again does not get past the hold. NextStream releases it, and the read after that
  // delivers the event exactly once.
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(stream->NextStream(), 1);
  stream->Read(buffer, sizeof(buffer));
  EXPECT_EQ(player.Count(DVDNAV_EVENT_VTS_CHANGE), 1);
}

TEST_F(DVDInputStreamNavigatorTest, MenuButtons)
{
  auto stream = OpenDisc(g_disc->Disc());
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(ReadUntil(*stream, [&] { return stream->GetTotalButtons() > 0; }));
  EXPECT_TRUE(stream->IsInMenu());
  EXPECT_EQ(stream->GetTotalButtons(), 2);
  EXPECT_EQ(stream->GetCurrentButton(), 1);
  stream->OnDown();
  EXPECT_EQ(stream->GetCurrentButton(), 2);
  stream->SelectButton(1);
  EXPECT_EQ(stream->GetCurrentButton(), 1);
  NavigatorButtonHighlight highlight;
  // The outlines were inferred by spumux, so the test asks for a proper rectangle and not for
  // exact coordinates.
  ASSERT_TRUE(stream->GetCurrentButtonInfo(highlight, 0));
  EXPECT_LT(highlight.x1, highlight.x2);
  EXPECT_LT(highlight.y1, highlight.y2);
  // No chapter jumps while the menu's buttons wait.
  EXPECT_FALSE(stream->SeekChapter(2));
  // Outside the title domain there is one stream each.
  EXPECT_EQ(stream->GetAudioStreamCount(), 1);
  EXPECT_EQ(stream->ConvertAudioStreamId_ExternalToVRIN(3), 0);
  EXPECT_EQ(stream->ConvertAudioStreamId_VRINToExternal(1), -1);
  EXPECT_EQ(stream->ConvertAudioStreamId_VRINToExternal(0), 0);

  // Button 1 is current again after SelectButton, so this takes the plain jump to the title.
  stream->ActivateButton();
  ASSERT_TRUE(ReadUntil(*stream, [&] { return !stream->IsInMenu() && stream->GetChapter() == 1; }));
}

TEST_F(DVDInputStreamNavigatorTest, StreamsAndTheirIds)
{
  // User defined language codes could change the names expected below.
  CLanguageCodes::GetInstance().ClearUserCodes();
  auto stream = OpenDisc(g_disc->Disc());
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(PlayTitle(*stream));

  EXPECT_EQ(stream->GetAudioStreamCount(), 2);
  EXPECT_EQ(stream->GetSubTitleStreamCount(), 1);
  NavigatorStreamInfo info;
  ASSERT_TRUE(stream->GetAudioStreamInfo(0, info));
  // The disc stores the two letter codes en, de and fr. They come back as three letter codes in
  // their bibliographic form, thus "ger" and "fre".
  EXPECT_EQ(info.language, "eng");
  EXPECT_EQ(info.name, "AC3 Stereo");
  EXPECT_EQ(info.channels, 2);
  ASSERT_TRUE(stream->GetAudioStreamInfo(1, info));
  EXPECT_EQ(info.language, "ger");
  EXPECT_FALSE(stream->GetAudioStreamInfo(2, info));
  NavigatorStreamInfo subtitle;
  ASSERT_TRUE(stream->GetSubtitleStreamInfo(0, subtitle));
  EXPECT_EQ(subtitle.language, "fre");

  struct IdCase
  {
    int physical;
    int logical;
  };
  // The disc has two audio streams, so id 2 is the first without a match. Id 8 lies past the eight
  // audio streams a DVD can hold, as 32 below lies past its thirty-two subpictures.
  for (const IdCase& c : {IdCase{0, 0}, IdCase{1, 1}, IdCase{2, -1}, IdCase{8, -1}, IdCase{-1, -1}})
    EXPECT_EQ(stream->ConvertAudioStreamId_ExternalToVRIN(c.physical), c.logical) << c.physical;
  EXPECT_EQ(stream->ConvertAudioStreamId_VRINToExternal(1), 1);
  EXPECT_EQ(stream->ConvertAudioStreamId_VRINToExternal(2), -1);
  EXPECT_EQ(stream->ConvertSubtitleStreamId_ExternalToVRIN(0), 0);
  EXPECT_EQ(stream->ConvertSubtitleStreamId_ExternalToVRIN(1), -1);
  EXPECT_EQ(stream->ConvertSubtitleStreamId_ExternalToVRIN(32), -1);

  EXPECT_EQ(stream->GetActiveAudioStream(), 0);
  ASSERT_TRUE(stream->SetActiveAudioStream(1));
  EXPECT_EQ(stream->GetActiveAudioStream(), 1);
  // A refused choice must leave the active stream as it was.
  EXPECT_FALSE(stream->SetActiveAudioStream(2));
  EXPECT_EQ(stream->GetActiveAudioStream(), 1);

  stream->EnableSubtitleStream(true);
  EXPECT_TRUE(stream->IsSubtitleStreamEnabled());
  EXPECT_EQ(stream->GetActiveSubtitleStream(), 0);
  stream->EnableSubtitleStream(false);
  EXPECT_FALSE(stream->IsSubtitleStreamEnabled());

  // The player hears of the change with the logical id.
  const size_t before = player.events.size();
  ASSERT_TRUE(ReadForMs(*stream, 1000));
  bool heard = false;
  for (size_t i = before; i < player.events.size(); ++i)
    heard = heard || player.events[i] == DVDNAV_EVENT_AUDIO_CHANGE;
  EXPECT_TRUE(heard);
}

TEST_F(DVDInputStreamNavigatorTest, WithoutADisc)
{
  // Never opened successfully. The queries must still answer, and their defaults differ: the
  // active subtitle is 0, while the active audio stream and the current button are -1.
  CDVDInputStreamNavigator stream(&player);
  uint8_t buffer[2048];
  EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(stream.GetActiveSubtitleStream(), 0);
  EXPECT_EQ(stream.GetActiveAudioStream(), -1);
  EXPECT_EQ(stream.GetAudioStreamCount(), 0);
  EXPECT_EQ(stream.GetCurrentButton(), -1);
  EXPECT_FALSE(stream.SeekChapter(1));
  std::string text;
  EXPECT_FALSE(stream.GetState(text));
  EXPECT_FALSE(stream.SetState("<navstate />"));
  EXPECT_FALSE(stream.GetDVDTitleString(text));
  EXPECT_FALSE(stream.Open(g_disc->folder.Path("nothing-here").c_str(), "", false));
}

TEST_F(DVDInputStreamNavigatorTest, SeeksChaptersAndTime)
{
  auto stream = OpenDisc(g_disc->Disc());
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(PlayTitle(*stream));

  // The next chapter by program search.
  ASSERT_TRUE(stream->SeekChapter(2));
  ASSERT_TRUE(ReadUntil(*stream, [&] { return stream->GetChapter() == 2; }));
  // Reading on for half a second checks that the clock runs from the new place: chapter 2 starts
  // at 20 s, so about 20500 is expected.
  ASSERT_TRUE(ReadForMs(*stream, 500));
  EXPECT_NEAR(stream->GetTime(), 20500, 1000);

  // A distant chapter by part play.
  ASSERT_TRUE(ReadUntil(
      *stream, [&] { return stream->SeekChapter(1); }, 1));
  ASSERT_TRUE(ReadUntil(*stream, [&] { return stream->GetChapter() == 1; }));
  // Two chapters ahead of the current one, unlike the step from 1 to 2 above.
  ASSERT_TRUE(stream->SeekChapter(3));
  ASSERT_TRUE(ReadUntil(*stream, [&] { return stream->GetChapter() == 3; }));
  ASSERT_TRUE(ReadForMs(*stream, 500));
  EXPECT_NEAR(stream->GetTime(), 40500, 1000);

  // 30 s lies between the marks at 20 and 40 s, hence chapter 2 in the next check.
  ASSERT_TRUE(stream->SeekTime(30000));
  ASSERT_TRUE(ReadUntil(*stream, [&] { return stream->GetChapter() == 2; }));
  ASSERT_TRUE(ReadForMs(*stream, 200));
  EXPECT_NEAR(stream->GetTime(), 30200, 1000);
}

TEST_F(DVDInputStreamNavigatorTest, ResumesFromASavedState)
{
  std::string state;
  int saved = 0;
  {
    // The block ends the first stream before the second opens, so what is restored can come only
    // from the saved text.
    auto stream = OpenDisc(g_disc->Disc());
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(PlayTitle(*stream));
    // Stream 1 and visible subtitles differ from the state at the start of the title, so a restore
    // that drops them is noticed.
    ASSERT_TRUE(stream->SetActiveAudioStream(1));
    stream->EnableSubtitleStream(true);
    ASSERT_TRUE(ReadUntil(*stream, [&] { return stream->GetTime() >= 40000; }));
    // Leads to about 45 s, well inside chapter 3, which starts at 40 s.
    ASSERT_TRUE(ReadForMs(*stream, 5000));
    saved = stream->GetTime();
    ASSERT_TRUE(stream->GetState(state));
  }
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(state.rfind("<navstate version=\"1\">", 0), 0u) << state;

  auto stream = OpenDisc(g_disc->Disc());
  ASSERT_NE(stream, nullptr);
  // Restored before the first read, so playback goes on in the title without passing through the
  // menu.
  ASSERT_TRUE(stream->SetState(state));
  ASSERT_TRUE(ReadUntil(*stream, [&] { return stream->GetTime() > 40000; }));
  EXPECT_NEAR(stream->GetTime(), saved, 1000) << state;
  EXPECT_EQ(stream->GetChapter(), 3);
  EXPECT_EQ(stream->GetActiveAudioStream(), 1);
  EXPECT_EQ(stream->GetActiveSubtitleStream(), 0);
  EXPECT_TRUE(stream->IsSubtitleStreamEnabled());

  testsupport::CLogCapture log;
  EXPECT_FALSE(stream->SetState("<NavState />"));
  EXPECT_TRUE(log.Has("CDVDInputStreamNavigator::SetNavigatorState - Failed to deserialize state"));
}

TEST_F(DVDInputStreamNavigatorTest, TitleAndSerialOfTheImage)
{
  // The title is the volume label, which the image has and a plain folder does not.
  auto stream = OpenDisc(g_disc->folder.Path("disc.iso"));
  ASSERT_NE(stream, nullptr);
  std::string title;
  std::string serial;
  ASSERT_TRUE(stream->GetDVDTitleString(title));
  ASSERT_TRUE(stream->GetDVDSerialString(serial));
  EXPECT_EQ(title, "PEMTAR_DISC");
  EXPECT_FALSE(serial.empty());
}

TEST_F(DVDInputStreamNavigatorTest, TruncatedIfoFailsCleanly)
{
  CTempFolder bad("pemtar-baddvd");
  // Works on a copy, because the other tests share the authored disc.
  std::filesystem::copy(g_disc->Disc(), bad.Root() / "disc",
                        std::filesystem::copy_options::recursive);
  // The BUP files are backups of the IFO files, and libdvdread turns to them when an IFO cannot be
  // read, so both are cut. 300 bytes are less than one 2048 byte sector.
  for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP"})
    std::filesystem::resize_file(bad.Root() / "disc" / "VIDEO_TS" / name, 300);
  // Must exist before the disc is opened, since the message may be logged during that call.
  testsupport::CLogCapture log;
  auto stream = OpenDisc(bad.Path("disc"));
  if (stream)
  {
    // libdvdnav may open and fail at the first read instead.
    uint8_t buffer[2048];
    int read = 0;
    // The count bounds the loop if reads keep returning 0. Either a negative read or the end of
    // the disc is accepted as the failure.
    for (int i = 0; i < 2000 && read >= 0 && !stream->IsEOF(); ++i)
      read = stream->Read(buffer, sizeof(buffer));
    EXPECT_TRUE(stream->IsEOF() || read < 0);
  }
  else
  {
    EXPECT_TRUE(log.Has("Error on dvdnav_open"));
  }
}

} // namespace
