// The guide as the running program fills it: the PVR manager over the
// shipped File TV back-end, its container's thread fetching guide.xml and
// writing "Epg", compared with what the XMLTV tools read from the same file.
#include "addons/AddonMgr.h"
#include "addons/repository/AddonInstaller.h"
#include "database/DatabaseManager.h"
#include "database/test/SqliteTool.h"
#include "items/FileItem.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/epg/EpgServices.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/recordings/PVRRecordings.h"
#include "pvr/test/FileTvFixture.h"
#include "pvr/test/PVRClientFixture.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "pvr/timers/PVRTimers.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Rows = std::vector<std::vector<std::string>>;

// One programme in the form both sides are brought to before they are compared: the tools' listing
// and the guide's database rows. Times are seconds since the epoch in UTC.
struct Broadcast
{
  std::string title, episode, plot;
  int64_t start = 0, end = 0;
  // Orders by title and start alone, while equality looks at all five fields. Two programmes that
  // differ only in plot therefore sort as equivalent and still compare as different.
  bool operator<(const Broadcast& o) const
  {
    return std::tie(title, start) < std::tie(o.title, o.start);
  }
  bool operator==(const Broadcast& o) const
  {
    return std::tie(title, episode, plot, start, end) ==
           std::tie(o.title, o.episode, o.plot, o.start, o.end);
  }
};

// Lets GoogleTest print a programme in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Broadcast& b)
{
  return out << b.title << " [" << b.episode << "] " << b.start << "-" << b.end << " " << b.plot;
}

// The offset of each channel's times in the file, in minutes.
const std::map<std::string, int> Offsets = {
    {"Alpha", 60}, {"Bravo", -300}, {"Charlie", 0}, {"Radio", 0}};

// Sets up File TV over a generated guide but does not start the manager. Each test calls
// StartManager itself, after it has made its own changes to settings and services.
class EpgGuideTest : public pvrtest::PVRFileTvTest
{
protected:
  void SetUp() override
  {
    PVRFileTvTest::SetUp();
    // The skip returns from this method only, so a derived SetUp has to check for it before it
    // goes on.
    if (!testsupport::HaveTool("tv_sort") || !testsupport::HaveTool("tv_to_text") ||
        !testsupport::HaveTool("tv_validate_file"))
      GTEST_SKIP() << "xmltv-util is not installed (tools/install-deps --test)";
    // A fatal assertion inside a helper leaves just the helper; this wrapper makes SetUp stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(LoadShippedSettings());
    CAdvancedSettings::GetInstance().Initialize();
    m_source = Temp() / "tv";
    fs::create_directories(m_source);
    // The guide is written before File TV is installed over its folder, so the first fetch finds a
    // complete file.
    WriteGuide(false);
    ASSERT_NO_FATAL_FAILURE(InstallFileTv(m_source));
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().EnableAddon("pvr.pemtar.filetv"));
    CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, true);
    // The playback test relies on this value: a next update more than 6 seconds away cannot be the
    // usual 5-second check.
    CAdvancedSettings::GetInstance().epgUpdateCheckInterval = 5;
    // The guide writes on each turn of its thread rather than once a minute.
    CAdvancedSettings::GetInstance().epgPersistInterval = 0;
  }

  void TearDown() override
  {
    // The manager and the guide stop before the base fixture takes down what they run on.
    StopManagerAndGuide();
    PVRFileTvTest::TearDown();
  }

  // Generates guide.xml for m_guideTime, checks that it is valid XMLTV and leaves a sorted copy in
  // sorted.xml. Expected reads that copy, so its result follows the latest call of this method.
  void WriteGuide(bool changed)
  {
    std::vector<std::string> args = {"/usr/bin/python3", PEMTAR_PVR_TEST_DATA "/make_guide.py",
                                     m_source.string(), std::to_string(m_guideTime)};
    if (changed)
      args.push_back("changed");
    ASSERT_EQ(0, testsupport::RunTool(args));
    std::string output;
    // Tells the XMLTV tools to take their supplementary files from the installed directory.
    setenv("XMLTV_SUPPLEMENT", "/usr/share/xmltv", 1);
    ASSERT_EQ(0, testsupport::RunToolForOutput(
                     {"tv_validate_file", (m_source / "guide.xml").string()}, output))
        << output;
    ASSERT_EQ(0, testsupport::RunTool({"tv_sort", "--by-channel", "--output",
                                       (Temp() / "sorted.xml").string(),
                                       (m_source / "guide.xml").string()},
                                      "", "", true));
  }

  // tv_to_text's listing of the normalised file, in UTC, merged as a guide
  // merges: an overlapping broadcast ends where the next starts, one wholly
  // inside another is dropped.
  std::vector<Broadcast> Expected()
  {
    // The listing's day headings carry no year, so today's date is needed to supply it.
    const time_t now = time(nullptr);
    tm today{};
    gmtime_r(&now, &today);
    std::map<std::string, std::vector<Broadcast>> byChannel;
    // Each channel is cut out and listed by itself.
    for (const char* id : {"a.tv", "b.tv", "c.tv", "r.tv"})
    {
      const fs::path one = Temp() / (std::string(id) + ".xml");
      EXPECT_EQ(0, testsupport::RunTool({"tv_grep", "--channel-id", id, "--output", one.string(),
                                         (Temp() / "sorted.xml").string()},
                                        "", "", true));
      std::string text;
      EXPECT_EQ(0, testsupport::RunToolForOutput({"tv_to_text", "--with-desc", one.string()}, text,
                                                 true));
      // Kept outside the loop: a day heading applies to the programme lines after it until the
      // next heading.
      int month = 0, day = 0;
      std::istringstream lines(text);
      std::string line;
      while (std::getline(lines, line))
      {
        int m = 0, d = 0;
        char open = 0;
        // A heading such as "03-14 (Friday)" fills all three values. A programme line such as
        // "20:00--21:00" stops at the colon after one number and falls through to the split below.
        if (std::sscanf(line.c_str(), "%d-%d %c", &m, &d, &open) == 3 && open == '(')
        {
          month = m;
          day = d;
          continue;
        }
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
          fields.push_back(field);
        int sh = 0, sm = 0, eh = 0, em = 0;
        // A programme line has a time range, a title and a channel, parted by tabs, and perhaps a
        // description. Blank and other lines fail one of these tests and are passed over.
        if (fields.size() < 3 ||
            std::sscanf(fields[0].c_str(), "%d:%d--%d:%d", &sh, &sm, &eh, &em) != 4)
          continue;
        // The year that puts the day nearest today (the file spans days).
        int year = today.tm_year + 1900;
        // For a listing made in December, a heading of month 1 belongs to the next year; for one
        // made in January, month 12 belongs to the last.
        if (month == 1 && today.tm_mon == 11)
          ++year;
        else if (month == 12 && today.tm_mon == 0)
          --year;
        tm start{};
        start.tm_year = year - 1900;
        start.tm_mon = month - 1;
        start.tm_mday = day;
        start.tm_hour = sh;
        start.tm_min = sm;
        Broadcast b;
        // timegm reads the channel's wall time as if it were UTC, and taking off the offset
        // corrects that. 20:00 on Alpha, at 60 minutes, becomes 19:00 UTC; 20:00 on Bravo, at
        // -300, becomes 01:00 UTC on the next day.
        b.start = static_cast<int64_t>(timegm(&start)) - Offsets.at(fields[2]) * 60;
        // The line gives no end date, so a length that is not positive means the programme runs
        // past midnight. 23:30 to 00:15 gives -83700 seconds, and adding 86400 makes it 2700,
        // which is 45 minutes.
        int64_t length = (eh * 60 + em - sh * 60 - sm) * 60;
        if (length <= 0)
          length += 86400;
        b.end = b.start + length;
        // Title and episode share a field, parted by the four characters " // ". Without them the
        // whole field is the title and the episode stays empty.
        const size_t slash = fields[1].find(" // ");
        b.title = fields[1].substr(0, slash);
        b.episode = slash == std::string::npos ? "" : fields[1].substr(slash + 4);
        b.plot = fields.size() > 3 ? fields[3] : "";
        byChannel[fields[2]].push_back(b);
      }
    }
    std::vector<Broadcast> merged;
    for (auto& [channel, list] : byChannel)
    {
      // The merge looks only at the last programme kept, so it needs them in order of start.
      std::sort(list.begin(), list.end(),
                [](const Broadcast& x, const Broadcast& y) { return x.start < y.start; });
      std::vector<Broadcast> kept;
      for (const Broadcast& b : list)
      {
        // This test has to come first. After a programme from 10:00 to 11:00, one from 10:15 to
        // 10:45 is dropped here; the next step alone would have cut the longer one short at 10:15.
        // One from 10:30 to 11:30 passes and ends the first at 10:30.
        if (!kept.empty() && kept.back().end >= b.end)
          continue;
        if (!kept.empty() && kept.back().end > b.start)
          kept.back().end = b.start;
        kept.push_back(b);
      }
      merged.insert(merged.end(), kept.begin(), kept.end());
    }
    // The same order as in Stored, which both the comparison and set_difference need.
    std::sort(merged.begin(), merged.end());
    return merged;
  }

  std::string EpgFile() const { return m_databaseFolder.Path("Epg11.db"); }

  // Reads the database file and not the container's memory, so a programme counts only once it has
  // been written. The columns are selected in the order in which Broadcast's fields are declared.
  std::vector<Broadcast> Stored() const
  {
    std::vector<Broadcast> stored;
    for (const auto& row : dbtest::Sqlite3Rows(
             EpgFile(), "SELECT sTitle, sEpisodeName, sPlot, iStartTime, iEndTime FROM epgtags"))
      stored.push_back({row[0], row[1], row[2], std::stoll(row[3]), std::stoll(row[4])});
    std::sort(stored.begin(), stored.end());
    return stored;
  }

  // Returns once the manager reports that it has started, and fails with the log's text after 30
  // seconds.
  void StartManager()
  {
    PVR::CPVRManager::GetInstance().Start(false);
    ASSERT_TRUE(
        testsupport::Eventually([] { return PVR::CPVRManager::GetInstance().IsStarted(); }, 30s))
        << m_log.Text();
  }

  fs::path m_source;
  // Both files of a test are written around the same time: a changed file
  // written after the hour turned would move every programme.
  const std::time_t m_guideTime = std::time(nullptr);
};

TEST_F(EpgGuideTest, TheFirstPassStoresTheGuideAndLaterPassesItsChanges)
{
  // The guide is filled and written in the background from here on, which is why the results below
  // are polled.
  StartManager();
  const std::vector<Broadcast> expected = Expected();
  // Guards the comparison itself: if the listing were parsed into nothing, an empty database would
  // match it.
  ASSERT_GT(expected.size(), 200u);
  // The guide's writes come each second here (its write interval).
  EXPECT_TRUE(testsupport::Eventually([&] { return Stored().size() == expected.size(); }, 150s))
      << Stored().size() << " of " << expected.size() << "\n"
      << m_log.Text();
  // One snapshot serves all the checks below, so the difference lists describe the same rows as
  // the comparison.
  const std::vector<Broadcast> stored = Stored();
  std::vector<Broadcast> missing, extra;
  // The difference goes by title and start only. When both lists come out empty although the
  // comparison fails, the programmes differ in episode, plot or end.
  std::set_difference(expected.begin(), expected.end(), stored.begin(), stored.end(),
                      std::back_inserter(missing));
  std::set_difference(stored.begin(), stored.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  EXPECT_EQ(expected, stored) << "missing " << ::testing::PrintToString(missing) << "\nextra "
                              << ::testing::PrintToString(extra);
  // Checks on one programme the columns that Broadcast does not carry. Numbers are compared as
  // strings because the rows come back as text.
  EXPECT_EQ(Rows({{"2001", "256", "Drama / Crime", "Di Rector", "Ann Actor", "2", "5", "6"}}),
            dbtest::Sqlite3Rows(EpgFile(), "SELECT iYear, iGenreType, sGenre, sDirector, sCast, "
                                           "iSeriesId, iEpisodeId, iStarRating FROM epgtags WHERE "
                                           "sTitle = 'A: Show 5'"));
  // One guide for each of the four channels.
  EXPECT_EQ(4u, dbtest::Sqlite3Rows(EpgFile(), "SELECT idEpg FROM epg").size());

  // The back-end's guide changes; a requested update brings it on the next
  // turn. A programme that left the file stays until it ends and is purged.
  WriteGuide(true);
  EPG::GuideRef alpha;
  // Looks the guide up by its name, since the test does not know its id.
  for (const auto& [id, guide] : EPG::CEpgContainer::GetInstance().Guides())
    if (guide->Name() == "Alpha")
      alpha = guide;
  ASSERT_NE(nullptr, alpha);
  alpha->ForceUpdate();
  // Asks for four titles, of which three have to come back: 'A: Show 30' must be gone and 'A: Show
  // 40' still be there. The ORDER BY gives the rows a fixed order to compare.
  const auto titles = [&] {
    return dbtest::Sqlite3Rows(EpgFile(), "SELECT sTitle FROM epgtags WHERE sTitle IN ('A: "
                                          "Renamed', 'A: Added', 'A: Show 30', 'A: Show 40') "
                                          "ORDER BY sTitle");
  };
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return titles() == Rows({{"A: Added"}, {"A: Renamed"}, {"A: Show 40"}});
      },
      150s))
      << ::testing::PrintToString(titles()) << "\n"
      << ::testing::PrintToString(dbtest::Sqlite3Rows(
             EpgFile(), "SELECT idEpg, sTitle, iStartTime, iEndTime FROM epgtags WHERE sTitle LIKE "
                        "'A: %' ORDER BY iStartTime"));

  // A request for a channel the groups do not know is refused.
  EPG::CEpgContainer::GetInstance().UpdateRequest(9999, 12345);
  // The request is handled later by the container's own processing, so its refusal is awaited in
  // the log.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return m_log.Has("PVR - EPG::CEpgContainer::Process - invalid channel or channel doesn't "
                         "have an EPG");
      },
      10s));
}

TEST_F(EpgGuideTest, PlaybackInterruptsAPassThatRetriesLater)
{
  // Playback starts once two guides are filled.
  std::atomic<bool> stopped{false};
  testsupport::CScopedServices<EpgServices> services;
  services.Update([&](EpgServices& epg) {
    // Reports playback from the moment two guides hold programmes, which cuts the pass off with
    // two of the four channels still empty. stopped ends it for good and is atomic because the
    // test sets it while the guide may be asking.
    epg.isPlaying = [&] {
      if (stopped)
        return false;
      int filled = 0;
      for (const auto& [id, guide] : EPG::CEpgContainer::GetInstance().Guides())
        filled += guide->Size() > 0 ? 1 : 0;
      return filled >= 2;
    };
  });
  CSettings::Get().SetBool(CSettings::SETTING_EPG_PREVENTUPDATESWHILEPLAYINGTV, true);
  // The retry comes sooner than its half minute, and still well after the
  // five seconds of the usual check.
  CAdvancedSettings::GetInstance().epgRetryInterruptedUpdateInterval = 15;
  StartManager();
  EPG::CEpgContainer& container = EPG::CEpgContainer::GetInstance();
  const auto filled = [&] {
    int count = 0;
    for (const auto& [id, guide] : container.Guides())
      count += guide->Size() > 0 ? 1 : 0;
    return count;
  };
  // Waits for exactly two; a pass that playback failed to interrupt would go on to four.
  ASSERT_TRUE(testsupport::Eventually([&] { return filled() == 2; }, 60s)) << m_log.Text();
  // The usual check comes at most 5 seconds ahead, so more than 6 shows that the retry interval
  // has been applied. The next line bounds it at the 15 seconds set above.
  ASSERT_TRUE(
      testsupport::Eventually([&] { return container.NextUpdate() > EPG::NowUTC() + 6; }, 10s));
  EXPECT_LE(container.NextUpdate(), EPG::NowUTC() + 15);
  // Well short of the retry, so a guide filled in this time would come from a pass that had not
  // stopped.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(2, filled());
  EXPECT_TRUE(container.AbortUpdate());

  // Playback ends: the retry fetches the rest.
  stopped = true;
  // Allows for what is left of the 15 seconds and then for the fetch of the other two guides.
  EXPECT_TRUE(testsupport::Eventually([&] { return filled() == 4; }, 60s));
}

// The back-end's update while it plays: the installer asks and is refused,
// the manager remembers it (unless updates are not automatic) and, once
// nothing plays, stops live TV, installs and starts it again.
TEST_F(EpgGuideTest, TimersAndRecordingsLinkToTheirBroadcastsWhileTheyLast)
{
  StartManager();
  EPG::BroadcastRef broadcast;
  // The guide fills after the start, so the search repeats until Alpha has a programme to come.
  // The lambda leaves it in broadcast.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        for (const auto& [id, guide] : EPG::CEpgContainer::GetInstance().Guides())
          if (guide->Name() == "Alpha")
            broadcast = guide->BroadcastNext();
        return broadcast != nullptr;
      },
      60s))
      << m_log.Text();
  PVR::CPVRManager& manager = PVR::CPVRManager::GetInstance();

  // A timer recording the broadcast comes back from the back-end linked to
  // it both ways; deleting it cuts both.
  const PVR::TimerRef asked = PVR::CPVRTimerInfoTag::CreateFromEpg(broadcast, false);
  ASSERT_NE(nullptr, asked);
  ASSERT_TRUE(PVR::CPVRTimers::AddTimer(asked));
  // AddTimer hands the request on; the link appears only when the timer comes back from the
  // back-end.
  ASSERT_TRUE(testsupport::Eventually([&] { return broadcast->HasTimer(); }, 20s)) << m_log.Text();
  // The timer to follow is the one the broadcast now holds, and the check below shows that it is
  // the manager's own object.
  const PVR::TimerRef filed = broadcast->Timer();
  ASSERT_EQ(1u, manager.Timers()->All().size());
  EXPECT_EQ(manager.Timers()->All()[0], filed);
  EXPECT_EQ(broadcast, filed->LinkedBroadcast());
  EXPECT_FALSE(broadcast->HasTimerSchedule());
  // A refresh that brings the timer back keeps the link.
  manager.Timers()->Update();
  // Compares pointers: the refresh has to keep the timer object and not replace it with an equal
  // one.
  EXPECT_EQ(filed, broadcast->Timer());
  ASSERT_TRUE(PVR::CPVRTimers::DeleteTimer(*PVR::CPVRTimers::ItemOf(filed), false, false));
  EXPECT_TRUE(testsupport::Eventually([&] { return !broadcast->HasTimer(); }, 20s));
  // filed still owns the timer here, so its link can be checked after the deletion.
  EXPECT_EQ(nullptr, filed->LinkedBroadcast());

  // A recording of the broadcast's guide event is linked by the next update
  // pass, and leaves with the refill that no longer brings it.
  PVR_RECORDING_INFO record{};
  // The ids and titles are fixed arrays; snprintf cuts what is too long and ends the string.
  std::snprintf(record.strRecordingId, sizeof(record.strRecordingId), "%s", "made-here");
  std::snprintf(record.strTitle, sizeof(record.strTitle), "%s", "Made here");
  record.recordingTime = static_cast<int32_t>(broadcast->StartTime());
  // This id makes the link possible: AttachBroadcasts passes over recordings whose event id is 0.
  record.iEpgEventId = broadcast->UniqueBroadcastID();
  // Puts the recording into the collection without the back-end knowing of it. AddOrUpdate links
  // nothing by itself, so the link is awaited below.
  manager.Recordings()->AddOrUpdate(
      std::make_shared<PVR::CPVRRecording>(record, filed->ClientId()));
  ASSERT_TRUE(testsupport::Eventually([&] { return broadcast->HasRecording(); }, 30s))
      << m_log.Text();
  EXPECT_EQ("Made here", broadcast->Recording()->m_strTitle);
  // The refill runs within this call. It unlinks the broadcast and clears the map, and the
  // back-end has no "made-here" to bring again, so the result is checked at once.
  manager.Recordings()->Update();
  EXPECT_FALSE(broadcast->HasRecording());
}

// Adds what the upgrade tests need to the guide fixture: channels that can be played and a newer
// package of the add-on to install.
class PVRAddonUpgradeTest : public EpgGuideTest
{
protected:
  // Every channel plays one short file.
  void SetUp() override
  {
    EpgGuideTest::SetUp();
    // The base SetUp may have returned early, and its return does not end this one.
    if (IsSkipped() || HasFatalFailure())
      return;
    // Makes 10 seconds of test picture as an MPEG transport stream, so playing needs no outside
    // media.
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "testsrc2=s=160x120:r=25:d=10", "-c:v", "mpeg2video", "-f",
                                       "mpegts", (m_source / "c.ts").string()}));
    std::ifstream in(m_source / "lineup.xml");
    std::string lineup((std::istreambuf_iterator<char>(in)), {});
    // The inserted text is 12 characters long and pushes the "/>" it was put before to at + 12.
    // Searching on from at + 14 passes that "/>"; an earlier start would find it again and never
    // end.
    for (size_t at = lineup.find("/>"); at != std::string::npos; at = lineup.find("/>", at + 14))
      lineup.insert(at, " file=\"c.ts\"");
    std::ofstream(m_source / "lineup.xml", std::ios::trunc) << lineup;
  }

  // A package of the installed add-on at a higher version.
  std::string NewerPackage()
  {
    const std::string package = (Temp() / "pvr.pemtar.filetv-9.0.0.zip").string();
    const std::string folder =
        (fs::path(m_folders.Root("home")) / "addons" / "pvr.pemtar.filetv").string();
    // Zips the installed add-on under its own folder name and changes only the version in
    // addon.xml. The group is written \g<1> because \1 followed by the 9 of the version would be
    // read as group 19.
    EXPECT_EQ(0, testsupport::RunTool(
                     {"/usr/bin/python3", "-c",
                      "import os, re, sys, zipfile\n"
                      "src, out = sys.argv[1], sys.argv[2]\n"
                      "with zipfile.ZipFile(out, 'w') as z:\n"
                      "  for root, _, files in os.walk(src):\n"
                      "    for f in files:\n"
                      "      p = os.path.join(root, f)\n"
                      "      name = 'pvr.pemtar.filetv/' + os.path.relpath(p, src)\n"
                      "      if f == 'addon.xml':\n"
                      "        text = open(p).read()\n"
                      "        z.writestr(name, re.sub(r'(<addon[^>]*version=\")[^\"]*', "
                      "r'\\g<1>9.0.0', text, 1))\n"
                      "      else:\n"
                      "        z.write(p, name)\n",
                      folder, package}));
    return package;
  }

  // Opens the first channel of the TV group, or closes the stream. True means that the wanted
  // state was reached; without clients, groups or channels it is false.
  static bool Play(bool on)
  {
    PVR::CPVRManager& manager = PVR::CPVRManager::GetInstance();
    const auto clients = manager.ClientsRef();
    if (clients == nullptr)
      return false;
    if (!on)
    {
      clients->CloseStream();
      return !manager.IsPlaying();
    }
    const auto groups = manager.ChannelGroupsRef();
    const auto all = groups != nullptr ? groups->AllChannelsGroupTV() : nullptr;
    if (all == nullptr || all->Size() == 0)
      return false;
    return clients->OpenStream(all->SortedMembers().front().channel) && manager.IsPlaying();
  }

  // Fetches the add-on anew for each question. It is also false when the add-on is not found, so
  // the tests ask once before playing, where the answer has to be true.
  static bool CanInstall()
  {
    ADDON::AddonPtr addon;
    return ADDON::CAddonMgr::GetInstance().GetAddon("pvr.pemtar.filetv", addon) && addon &&
           addon->CanInstall();
  }
};

TEST_F(PVRAddonUpgradeTest, AnUpdateRefusedWhilePlayingIsInstalledOnceNothingPlays)
{
  StartManager();
  // Shows that nothing but the playing below causes the refusal.
  ASSERT_TRUE(CanInstall());

  // Updates by hand: refused while playing, never remembered.
  CSettings::Get().SetInt(CSettings::SETTING_GENERAL_ADDONUPDATES, 1);
  ASSERT_TRUE(Play(true)) << m_log.Text();
  EXPECT_FALSE(CanInstall());
  ASSERT_TRUE(Play(false));
  // A line that must not appear cannot be waited for, so the manager gets a fixed time in which it
  // would have written it.
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(m_log.Has("PVR - upgrading outdated add-ons"));

  // Automatic updates: the installer's job is refused and the manager takes
  // the update on once the stream closes.
  CSettings::Get().SetInt(CSettings::SETTING_GENERAL_ADDONUPDATES, 0);
  ASSERT_TRUE(Play(true));
  // The archive is accepted even while the channel plays; the refusal comes later, from the job.
  ASSERT_TRUE(CAddonInstaller::GetInstance().InstallFromArchive(NewerPackage()));
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return m_log.Has("CAddonInstallJob[pvr.pemtar.filetv]: in use, the update waits"); },
      20s))
      << m_log.Text();
  // The job has to be gone before the next checks, so that what follows is the manager's doing.
  EXPECT_TRUE(testsupport::Eventually(
      [] { return !CAddonInstaller::GetInstance().HasJobFor("pvr.pemtar.filetv"); }, 20s));
  std::this_thread::sleep_for(2s);
  // The stream is still open, so the remembered update has to wait and live TV to go on.
  EXPECT_FALSE(m_log.Has("PVR - upgrading outdated add-ons"));
  EXPECT_TRUE(PVR::CPVRManager::GetInstance().IsStarted());

  ASSERT_TRUE(Play(false));
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return m_log.Has("PVR - updating add-on 'pvr.pemtar.filetv'"); }, 20s))
      << m_log.Text();
  // No repository offers it, so the old add-on comes back.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        // Both conditions are needed: the manager also counts as started before the restart
        // begins.
        return m_log.Has("restarting the PVR manager") &&
               PVR::CPVRManager::GetInstance().IsStarted();
      },
      30s))
      << m_log.Text();
  // The failed update is reported, and the add-on can be installed over again once live TV is
  // back.
  EXPECT_TRUE(m_log.Has("could not update add-on 'pvr.pemtar.filetv'"));
  EXPECT_TRUE(CanInstall());
}

TEST_F(PVRAddonUpgradeTest, AnUpgradeWhoseReloadFailsTriesAgainUntilItLoads)
{
  StartManager();
  CSettings::Get().SetInt(CSettings::SETTING_GENERAL_ADDONUPDATES, 0);
  ASSERT_TRUE(Play(true)) << m_log.Text();
  ASSERT_TRUE(CAddonInstaller::GetInstance().InstallFromArchive(NewerPackage()));
  // The refusal has to be complete before the stream closes, or there would be no remembered
  // update to start the restart.
  ASSERT_TRUE(testsupport::Eventually(
      [] { return !CAddonInstaller::GetInstance().HasJobFor("pvr.pemtar.filetv"); }, 20s));
  // "TV" is no store once the manager restarts: its groups cannot load.
  const std::string store = m_databaseFolder.Path("TV29.db");
  ASSERT_TRUE(fs::remove(store));
  // 8192 bytes of 'x' have no SQLite header, so the file exists but does not open as a database.
  std::ofstream(store) << std::string(8192, 'x');
  // Closing the stream sets off the upgrade, which now meets the spoiled store.
  ASSERT_TRUE(Play(false));
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return m_log.Has("PVRManager - PVR::CPVRManager::UpgradeOutdatedAddons - failed to load "
                         "PVR data, retrying");
      },
      30s))
      << m_log.Text();
  // Between attempts the manager stays in the starting state and does not fall back to stopped.
  EXPECT_EQ(PVR::PVRManagerState::Starting, PVR::CPVRManager::GetInstance().GetState());
  // Once the store may be made anew, live TV comes back.
  ASSERT_TRUE(fs::remove(store));
  EXPECT_TRUE(
      testsupport::Eventually([] { return PVR::CPVRManager::GetInstance().IsStarted(); }, 30s))
      << m_log.Text();
  EXPECT_TRUE(m_log.Has("PVRManager - PVR::CPVRManager::UpgradeOutdatedAddons - restarted"));
  // The line for giving up must be absent: the restart has to come from one of the retries.
  EXPECT_FALSE(m_log.Has("could not load pvr data after upgrading"));
}

} // namespace
