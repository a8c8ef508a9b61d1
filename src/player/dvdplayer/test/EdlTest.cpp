/*
 * Checks CEdl from its inputs to its results: a test writes a side file beside a media name, calls
 * ReadEditDecisionLists, then compares the cuts, scene markers and total cut time with values
 * worked out by hand. The fixture wires the file system once for the suite and puts the expert
 * settings back after each test, so a test may change them freely. Two tests write no side file:
 * one feeds AddCut and AddSceneMarker directly, the other answers as a PVR back end. Expected
 * times are in milliseconds, while the side files use seconds, clock times, frame numbers or 100
 * ns units.
 */
#include "player/dvdplayer/Edl.h"

#include "filesystem/protocols/PVRServices.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testsupport::CTempFolder;

// The parentheses of this call shield the commas of a braced list, so the list can stand inside a
// macro such as EXPECT_TRUE.
std::vector<EdlCut> Cuts(std::initializer_list<EdlCut> cuts)
{
  return cuts;
}

// Order counts: the lists are compared index by index, so a right set of cuts in the wrong order
// fails. The size check comes first to keep b[i] in range.
bool Same(const std::vector<EdlCut>& a, const std::vector<EdlCut>& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].start != b[i].start || a[i].end != b[i].end || a[i].action != b[i].action)
      return false;
  return true;
}

// Text for a failed check, since Same tells only that the lists differ. The action appears as its
// enum number.
std::string Show(const std::vector<EdlCut>& cuts)
{
  std::string text;
  for (const EdlCut& cut : cuts)
    text += "[" + std::to_string(cut.start) + "-" + std::to_string(cut.end) + " " +
            std::to_string(static_cast<int>(cut.action)) + "]";
  return text;
}

class EdlTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    CAdvancedSettings::GetInstance().Initialize();
  }

  // The expert settings a test changed go back to their defaults; they are
  // made again only once the settings were unloaded.
  void TearDown() override
  {
    CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
    advanced.OnSettingsUnloaded();
    advanced.Initialize();
  }

  // A media file with one side file beside it.
  std::string Media(const std::string& sideName, const std::string& content)
  {
    // Only the side file is written; show.ts is just a path whose name leads the reader to it.
    // Files written earlier in the same test stay in the folder, which VideoReDoWinsOverEdl relies
    // on.
    m_folder.Write(sideName, content);
    return m_folder.Path("show.ts");
  }

  CTempFolder m_folder;
};

constexpr EdlAction Cut = EdlAction::CUT;
constexpr EdlAction Mute = EdlAction::MUTE;
constexpr EdlAction Break = EdlAction::COMM_BREAK;

// One side file with the stream's rate and height, which decide how frame numbers turn into time,
// and the expected result. totalCutTime counts Cut entries alone: a mute or a break adds nothing
// to it.
struct EdlCase
{
  const char* name;
  std::string edl;
  float fps;
  int height;
  std::vector<EdlCut> cuts;
  std::vector<int> markers;
  int totalCutTime;
};

TEST_F(EdlTest, EdlLinesGiveCutsMutesBreaksAndMarkers)
{
  // Frame rows show when the rate is halved: 50 at height 576 or 1080 counts as 25, so #250 is
  // 10000 ms, while 50 at height 720 stays and gives 5000. 47.952 becomes 23.976 even at 720, so
  // #24 is 1001 ms. Digits past the millisecond are dropped (2.1234 is 2123). A break also leaves
  // markers at both its ends. In the unordered row, 35-45 is refused because it overlaps 30-40.
  const std::vector<EdlCase> cases = {
      {"seconds", "10.5 20 0\n", 25, 576, Cuts({{10500, 20000, Cut}}), {}, 9500},
      {"clock times",
       "00:01:02.5 00:01:10 3\n",
       25,
       576,
       Cuts({{62500, 70000, Break}}),
       {62500, 70000},
       0},
      {"two-digit ms", "0:0:1.25 0:0:2.1234 1\n", 25, 576, Cuts({{1250, 2123, Mute}}), {}, 0},
      {"frames at 25", "#250 #500 1\n", 25, 720, Cuts({{10000, 20000, Mute}}), {}, 0},
      {"PAL fields", "#250 #500 1\n", 50, 576, Cuts({{10000, 20000, Mute}}), {}, 0},
      {"1080i fields", "#250 #500 1\n", 50, 1080, Cuts({{10000, 20000, Mute}}), {}, 0},
      {"720p50 is not halved", "#250 #500 1\n", 50, 720, Cuts({{5000, 10000, Mute}}), {}, 0},
      {"24p to NTSC fields", "#24 #48 0\n", 47.952f, 720, Cuts({{1001, 2002, Cut}}), {}, 1001},
      {"NTSC fields", "#300 #600 0\n", 59.94f, 480, Cuts({{10010, 20020, Cut}}), {}, 10010},
      {"scene marker", "123.4 2\n", 25, 576, {}, {123400}, 0},
      {"start equals end", "123.4 0\n5 6 0\n", 25, 576, Cuts({{5000, 6000, Cut}}), {}, 1000},
      {"unordered, bad lines skipped",
       "30 40 0\ngarbage\n1:2.3.4 5 0\n10 20 1\n50 60 9\n35 45 0\n",
       25,
       576,
       Cuts({{10000, 20000, Mute}, {30000, 40000, Cut}}),
       {},
       10000},
      {"marker in a cut refused",
       "10 20 0\n15 2\n25 2\n",
       25,
       576,
       Cuts({{10000, 20000, Cut}}),
       {25000},
       10000},
      // Frame numbers need a rate: an audio-only file has none.
      {"frames without a rate", "#250 #500 1\n1 2 0\n", 0, 0, Cuts({{1000, 2000, Cut}}), {}, 1000},
      {"too large for ms", "1e300 1e301 0\n1 2 0\n", 25, 576, Cuts({{1000, 2000, Cut}}), {}, 1000},
  };
  for (const EdlCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A new object for each row, so nothing read for one row can satisfy the next.
    CEdl edl;
    const std::string media = Media("show.edl", c.edl);
    // A marker alone is enough for a read to succeed, as the "scene marker" row shows.
    const bool found = !c.cuts.empty() || !c.markers.empty();
    EXPECT_EQ(edl.ReadEditDecisionLists(media, c.fps, c.height), found);
    EXPECT_TRUE(Same(edl.GetCuts(), c.cuts)) << Show(edl.GetCuts());
    EXPECT_EQ(edl.GetSceneMarkers(), c.markers);
    EXPECT_EQ(edl.GetTotalCutTime(), c.totalCutTime);
  }
}

TEST_F(EdlTest, EdlErrorsAreLoggedWithTheirLine)
{
  testsupport::CLogCapture log;
  CEdl edl;
  const std::string media = Media("show.edl", "1 2 0\nbad\n3 4 7\n#5 #6 0\n");
  EXPECT_TRUE(edl.ReadEditDecisionLists(media, 0, 0));
  EXPECT_TRUE(log.Has("Error on line 2 in EDL file"));
  EXPECT_TRUE(log.Has("Invalid action on line 3 in EDL file"));
  EXPECT_TRUE(log.Has("No usable frame rate for frame numbers on line 4"));
  EXPECT_TRUE(log.Has("Error on line 4 in EDL file"));
}

TEST_F(EdlTest, ComskipFiles)
{
  struct Case
  {
    const char* name;
    std::string text;
    float fps;
    std::vector<EdlCut> cuts;
  };
  // "2997" in the header means 29.97 and wins over the 25 passed in: frame 1 is 33 ms, frame 899
  // is 29996 and frame 1000 is 33366, all rounded down. Unlike in EDL files, one bad break line
  // discards the breaks read before it.
  const std::vector<Case> cases = {
      {"rate in the file", "FILE PROCESSING COMPLETE 53999 FRAMES AT 2997\n---\n1 899\n", 25,
       Cuts({{33, 29996, Break}, {30030, 33366, Break}})},
      {"detected rate", "FILE PROCESSING COMPLETE\n---\n250 500\n", 25,
       Cuts({{10000, 20000, Break}})},
      {"bad first line", "NOT COMSKIP\n---\n250 500\n", 25, {}},
      {"bad break line clears all",
       "FILE PROCESSING COMPLETE 1 FRAMES AT 2500\n---\n250 500\nx\n",
       25,
       {}},
      // A rate of 0 would turn every frame into infinity.
      {"FRAMES AT 0", "FILE PROCESSING COMPLETE 1 FRAMES AT 0\n---\n250 500\n", 25, {}},
      {"no rate anywhere", "FILE PROCESSING COMPLETE\n---\n250 500\n", 0, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    // The row that expects two breaks gets its second line here: 900 / 29.97 s is 30030 ms.
    if (c.cuts.size() == 2)
      text += "900 1000\n";
    CEdl edl;
    const std::string media = Media("show.txt", text);
    EXPECT_EQ(edl.ReadEditDecisionLists(media, c.fps, 720), !c.cuts.empty());
    EXPECT_TRUE(Same(edl.GetCuts(), c.cuts)) << Show(edl.GetCuts());
  }
}

TEST_F(EdlTest, VideoReDoProjects)
{
  CEdl edl;
  // Times are in units of 100 ns, so 100000000 / 10000 gives 10000 ms.
  std::string media = Media("show.Vprj", "<Version>2\n<Name>x</Name>\n<Cut>100000000:200000000\n"
                                         "<SceneMarker 0>300000000\n");
  EXPECT_TRUE(edl.ReadEditDecisionLists(media, 25, 576));
  EXPECT_TRUE(Same(edl.GetCuts(), Cuts({{10000, 20000, Cut}}))) << Show(edl.GetCuts());
  EXPECT_EQ(edl.GetSceneMarkers(), std::vector<int>{30000});

  // The same object is read again: after the bad line neither the good cut above it nor the cut of
  // the first read may remain.
  media = Media("show.Vprj", "<Version>2\n<Cut>100000000:200000000\n<Cut>oops\n");
  EXPECT_FALSE(edl.ReadEditDecisionLists(media, 25, 576));
  EXPECT_FALSE(edl.HasCut());

  // The cut itself is well formed, so the refusal comes from the version number.
  media = Media("show.Vprj", "<Version>3\n<Cut>100000000:200000000\n");
  EXPECT_FALSE(edl.ReadEditDecisionLists(media, 25, 576));
}

TEST_F(EdlTest, BeyondTvChapters)
{
  // Also 100 ns units. The second region starts at 60000000000, which does not fit in 32 bits, and
  // must come out as 6000000 ms.
  const std::string good = "<cutlist><Region><start>100000000</start><end>200000000</end>"
                           "</Region><Region><start>60000000000</start><end>60100000000</end>"
                           "</Region></cutlist>";
  CEdl edl;
  // The side file keeps the media file's extension: show.ts.chapters.xml.
  std::string media = Media("show.ts.chapters.xml", good);
  EXPECT_TRUE(edl.ReadEditDecisionLists(media, 25, 576));
  EXPECT_TRUE(Same(edl.GetCuts(), Cuts({{10000, 20000, Break}, {6000000, 6010000, Break}})))
      << Show(edl.GetCuts());

  // A region without an end, a wrong root element and XML that breaks off. The object still holds
  // the good breaks when the first of them is read, so HasCut also proves that a failed read
  // clears old results.
  for (const std::string bad :
       {"<cutlist><Region><start>1</start></Region></cutlist>",
        "<other><Region><start>1</start><end>2</end></Region></other>", "<cutlist><Region>"})
  {
    SCOPED_TRACE(bad);
    media = Media("show.ts.chapters.xml", bad);
    EXPECT_FALSE(edl.ReadEditDecisionLists(media, 25, 576));
    EXPECT_FALSE(edl.HasCut());
  }
}

TEST_F(EdlTest, VideoReDoWinsOverEdl)
{
  // Both side files lie in the folder; a result of 1000-2000 would mean that the EDL file was
  // taken.
  Media("show.edl", "1 2 0\n");
  const std::string media = Media("show.Vprj", "<Version>2\n<Cut>100000000:200000000\n");
  CEdl edl;
  EXPECT_TRUE(edl.ReadEditDecisionLists(media, 25, 576));
  EXPECT_TRUE(Same(edl.GetCuts(), Cuts({{10000, 20000, Cut}}))) << Show(edl.GetCuts());
}

TEST_F(EdlTest, ShortCommercialBreaksAreMerged)
{
  // The 3 s break at the start never survives on its own: it is gone with merging off and part of
  // 0-290 with merging on. The 60 s break at 1000 stays with merging off but is dropped with
  // merging on.
  const std::string breaks = "0 3 3\n200 290 3\n400 460 3\n540 600 3\n1000 1060 3\n";
  {
    SCOPED_TRACE("merging off");
    CEdl edl;
    EXPECT_TRUE(edl.ReadEditDecisionLists(Media("show.edl", breaks), 25, 576));
    EXPECT_TRUE(Same(edl.GetCuts(), Cuts({{200000, 290000, Break},
                                          {400000, 460000, Break},
                                          {540000, 600000, Break},
                                          {1000000, 1060000, Break}})))
        << Show(edl.GetCuts());
  }
  {
    SCOPED_TRACE("merging on");
    CAdvancedSettings::GetInstance().edlMergeShortCommBreaks = true;
    CEdl edl;
    EXPECT_TRUE(edl.ReadEditDecisionLists(Media("show.edl", breaks), 25, 576));
    EXPECT_TRUE(Same(edl.GetCuts(), Cuts({{0, 290000, Break}, {400000, 600000, Break}})))
        << Show(edl.GetCuts());
    // The markers follow the merged breaks: none at the inner edges 460000 and 540000, and none at
    // 0.
    EXPECT_EQ(edl.GetSceneMarkers(), (std::vector<int>{290000, 400000, 600000}));
  }
  {
    SCOPED_TRACE("auto wait and wind");
    // TearDown runs after the whole test, not after each block, so merging has to be switched off
    // by hand.
    CAdvancedSettings::GetInstance().edlMergeShortCommBreaks = false;
    CAdvancedSettings::GetInstance().edlCommBreakAutowait = 2;
    CAdvancedSettings::GetInstance().edlCommBreakAutowind = 3;
    CEdl edl;
    EXPECT_TRUE(
        edl.ReadEditDecisionLists(Media("show.edl", "0 10 3\n100 110 3\n100.5 2\n"), 25, 576));
    // The wait of 2 s moves a start later and the wind of 3 s moves an end earlier: 100-110
    // becomes 102-107. A break that starts at 0 keeps its start, so 0-10 becomes 0-7.
    EXPECT_TRUE(Same(edl.GetCuts(), Cuts({{0, 7000, Break}, {102000, 107000, Break}})))
        << Show(edl.GetCuts());
  }
}

TEST_F(EdlTest, TimeLinesScenesAndDescription)
{
  CEdl edl;
  EXPECT_EQ(edl.Describe(), "-");
  EXPECT_EQ(edl.SubtractCutTime(15000), 15000);
  ASSERT_TRUE(edl.AddSceneMarker(15000)); // before the cut that later covers it
  EdlCut cut{10000, 20000, Cut};
  ASSERT_TRUE(edl.AddCut(cut));

  // With 10000-20000 cut, a time before the cut is unchanged, one inside it lands 1 ms past the
  // cut's start, and one after it loses the full 10000 ms.
  const std::vector<std::pair<int, int>> subtract = {{5000, 5000}, {15000, 10001}, {25000, 15000}};
  for (const auto& [file, playable] : subtract)
    EXPECT_EQ(edl.SubtractCutTime(file), playable) << file;
  EXPECT_EQ(edl.AddCutTime(15000), 25000);
  EXPECT_EQ(edl.AddCutTime(5000), 5000);

  // An odd start value shows that a failed search leaves the output untouched.
  int marker = -7;
  EXPECT_FALSE(edl.FindSceneMarker(false, 1000, &marker));
  EXPECT_EQ(marker, -7);
  EXPECT_TRUE(edl.FindSceneMarker(true, 6000, &marker));
  EXPECT_EQ(marker, 20000); // the marker lies in the cut: its end

  // In order: negative start, empty, reversed, overlapping the cut's start, overlapping its end,
  // enclosing it, and an action value that AddCut does not accept.
  std::vector<EdlCut> refused = {{-1, 5000, Cut},
                                 {5000, 5000, Cut},
                                 {6000, 5000, Cut},
                                 {9000, 12000, Cut},
                                 {15000, 25000, Mute},
                                 {5000, 30000, Break},
                                 {30000, 31000, static_cast<EdlAction>(2)}};
  for (EdlCut& bad : refused)
    EXPECT_FALSE(edl.AddCut(bad)) << bad.start << "-" << bad.end;

  for (EdlCut more : {EdlCut{30000, 31000, Cut}, EdlCut{1000, 2000, Mute}})
    ASSERT_TRUE(edl.AddCut(more));
  for (const int at : {0, 40000, 50000})
    ASSERT_TRUE(edl.AddSceneMarker(at));
  // Two cuts, one mute and four markers, the one at 15000 included. The refused entries left no
  // trace.
  EXPECT_EQ(edl.Describe(), "c2m1s4");
  EXPECT_EQ(edl.GetCuts().front().start, 1000); // inserted in order
  // 10000 + 1000; the mute is not counted.
  EXPECT_EQ(edl.GetTotalCutTime(), 11000);

  // 3723004 is 3600000 + 2 * 60000 + 3 * 1000 + 4.
  EXPECT_EQ(CEdl::FormatTime(3723004), "01:02:03.004");
}

TEST_F(EdlTest, PvrRecordingsAskTheirBackEnd)
{
  const std::string path = "pvr://recordings/tv/show.pvr";
  testsupport::CScopedServices<PVRServices> pvr;
  CEdl edl;
  EXPECT_FALSE(edl.ReadEditDecisionLists(path, 25, 576)); // the manager is not started

  // Type 0 is a cut, 1 a mute, 2 a scene marker placed at the entry's end (40000) and 3 a break.
  // The unknown type 9 and the reversed 90000-85000 are skipped without failing the rest.
  std::vector<PVREdlEntry> entries = {{10000, 20000, 0}, {30000, 40000, 2}, {50000, 60000, 1},
                                      {70000, 80000, 9}, {90000, 85000, 3}, {100000, 200000, 3}};
  pvr.Update([&](PVRServices& s) {
    s.isStarted = [] { return true; };
    s.findRecording = [&](const std::string& p) -> std::optional<PVRRecordingRecord> {
      if (p != path)
        return std::nullopt;
      return PVRRecordingRecord{p, "", "Show"};
    };
    // entries is captured by reference, so clearing it further down changes what the back end
    // answers.
    s.getRecordingEdl = [&](const PVRRecordingRecord&) { return entries; };
  });
  EXPECT_TRUE(edl.ReadEditDecisionLists(path, 25, 576));
  EXPECT_TRUE(Same(edl.GetCuts(),
                   Cuts({{10000, 20000, Cut}, {50000, 60000, Mute}, {100000, 200000, Break}})))
      << Show(edl.GetCuts());
  EXPECT_EQ(edl.GetSceneMarkers(), (std::vector<int>{40000, 100000, 200000}));

  EXPECT_FALSE(edl.ReadEditDecisionLists("pvr://recordings/tv/other.pvr", 25, 576));
  entries.clear();
  // A recording that is found but has no entries counts as having no list.
  CEdl empty;
  EXPECT_FALSE(empty.ReadEditDecisionLists(path, 25, 576));
}

} // namespace
