// File TV, the back-end the program ships, loaded as the add-on manager
// makes it: its settings reach it, and it answers its names, capabilities,
// channel count and timer types.
#include "addons/AddonMgr.h"
#include "addons/binary/test/BinaryAddonFixture.h"
#include "pvr/PVRWiring.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/test/PVRListCollector.h"
#include "testsupport/Eventually.h"
#include "testsupport/ToolRunner.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using namespace std::chrono_literals;

// Drives the File TV add-on through the add-on manager and the PVR client interface, against
// source folders the tests write themselves. This fixture puts the add-on and its settings on disk
// and hands back a client that is not yet created; FileTvDataTest adds a folder holding a lineup
// and starts the client on it. Order matters throughout: source files and settings go down first,
// then the manager looks the add-on up, then Create starts it. After that the tests query or
// change the client and compare its answers with the files on disk and the text taken from m_log.
class FileTvTest : public binarytest::BinaryAddonTest
{
protected:
  void SetUp() override
  {
    BinaryAddonTest::SetUp();
    WirePVR();
  }

  // The assembled add-on in the user's add-on folder, its source setting
  // saved as the settings dialog saves it.
  std::shared_ptr<PVR::CPVRClient> Installed(const std::string& source)
  {
    // The home root's "addons" folder has to exist already, as the copy creates only the last
    // folder of the path. The copy does not overwrite, so a second call in one test would throw on
    // the files that are already there.
    const std::filesystem::path folder = std::filesystem::path(m_folders.Root("home")) / "addons" /
                                         "pvr.pemtar.filetv";
    // Add-on and settings have to be on disk before Init, so that the manager finds the add-on and
    // the client starts with this source.
    std::filesystem::copy(PEMTAR_FILETV_DIR, folder, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(UserFolder("pvr.pemtar.filetv"));
    // The unnamed stream closes at the end of the statement, so the settings are written out
    // before the manager runs. The source goes into the XML as it is, so it must not hold a quote,
    // an ampersand or an angle bracket.
    std::ofstream(UserFolder("pvr.pemtar.filetv") / "settings.xml")
        << "<settings><setting id=\"source\" value=\"" << source << "\"/></settings>";
    ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
    // These are EXPECT and not ASSERT because a fatal assertion needs a function that returns
    // void. After a failure here the code goes on, and the cast of an empty pointer gives the
    // caller null.
    EXPECT_TRUE(manager.Init());
    ADDON::AddonPtr addon;
    // The last argument is false because the add-on starts out disabled; with true the lookup
    // fails, as AsShippedItWaitsForTheUserToEnableIt shows.
    EXPECT_TRUE(manager.GetAddon("pvr.pemtar.filetv", addon, ADDON::ADDON_PVRCLIENT, false));
    return std::dynamic_pointer_cast<PVR::CPVRClient>(addon);
  }
};

TEST_F(FileTvTest, TheBackEndReadsItsSourceAndOffersItsTypes)
{
  const std::filesystem::path source = Temp() / "tv";
  std::filesystem::create_directories(source);
  std::ofstream(source / "lineup.xml")
      << "<lineup><channel id=\"a\" number=\"1\"/><channel id=\"b\" number=\"2\"/>"
         "<channel id=\"r\" number=\"3\" radio=\"true\"/></lineup>";

  auto client = Installed(source.string());
  ASSERT_NE(nullptr, client);
  // The discovery type and the two setting names are asked for before Create, so they have to be
  // known without a running back-end.
  EXPECT_EQ("_pemtartv._tcp", client->ZeroconfType());
  EXPECT_EQ("host", client->ZeroconfAddressSetting());
  EXPECT_EQ("port", client->ZeroconfPortSetting());
  // The log is taken only if the assertion fails, since the streamed message is not evaluated
  // otherwise. On success its text stays for later checks.
  ASSERT_EQ(ADDON_STATUS_OK, client->Create(1)) << m_log.TakeText();
  ASSERT_TRUE(client->IsReady());
  EXPECT_EQ("Pemtar File TV:" + source.string(), client->GetFriendlyName());
  EXPECT_EQ("0.1.0", client->GetBackendVersion());
  EXPECT_EQ("127.0.0.1", client->GetBackendHostname()) << "recorded on this machine";
  EXPECT_TRUE(client->GetAddonCapabilities().bSupportsEPG);
  EXPECT_TRUE(client->GetAddonCapabilities().bSupportsRadio);
  EXPECT_FALSE(client->GetAddonCapabilities().bHandlesInputStream);
  // The count covers both kinds: two TV channels and one radio channel give 3.
  EXPECT_EQ(3, client->GetChannelsAmount());

  struct Type
  {
    unsigned int id;
    bool manual, repeating, readOnly;
    size_t priorities, duplicates;
  };
  // One row per timer type, in the order the client must list them. Type 4 is the only one that
  // offers choices against duplicate episodes, and type 5 is read-only and offers no choices at
  // all. Later tests rely on these ids: 1 for a one-off timer, 3 for a weekday rule, 4 for a title
  // rule, 5 for what a rule schedules.
  const Type expected[] = {{1, true, false, false, 3, 0},
                           {2, false, false, false, 3, 0},
                           {3, true, true, false, 3, 0},
                           {4, false, true, false, 3, 2},
                           {5, false, false, true, 0, 0}};
  const auto& types = client->GetTimerTypes();
  // The sizes have to match before the loop, which uses the index of the client's list to read the
  // table; one type more would read past its end.
  ASSERT_EQ(std::size(expected), types.size());
  for (size_t i = 0; i < types.size(); ++i)
  {
    EXPECT_EQ(expected[i].id, types[i]->GetTypeId());
    EXPECT_EQ(expected[i].manual, types[i]->IsManual()) << i;
    EXPECT_EQ(expected[i].repeating, types[i]->IsRepeating()) << i;
    EXPECT_EQ(expected[i].readOnly, types[i]->IsReadOnly()) << i;
    PVR::CPVRTimerType::Values values;
    types[i]->GetPriorityValues(values);
    EXPECT_EQ(expected[i].priorities, values.size()) << i;
    // Emptied between the two calls so that priorities cannot be counted as duplicate choices: for
    // type 4 the counts are 3 and then 2, not 5.
    values.clear();
    types[i]->GetPreventDuplicateEpisodesValues(values);
    EXPECT_EQ(expected[i].duplicates, values.size()) << i;
  }
  PVR::CPVRTimerType::Values lifetimes;
  types[0]->GetLifetimeValues(lifetimes);
  const PVR::CPVRTimerType::Values days = {{"7", 7}, {"30", 30}, {"365", 365}};
  EXPECT_EQ(days, lifetimes);
  EXPECT_EQ(30, types[0]->GetLifetimeDefault());
}

TEST_F(FileTvTest, AnAddressSourceNamesItsHost)
{
  // The test starts no server on this port, and Create is still expected to succeed. The closing
  // slash is dropped from the shown name, while the host is taken from between the scheme and the
  // port.
  auto client = Installed("http://127.0.0.1:8089/");
  ASSERT_EQ(ADDON_STATUS_OK, client->Create(1));
  EXPECT_EQ("127.0.0.1", client->GetBackendHostname());
  EXPECT_EQ("Pemtar File TV:http://127.0.0.1:8089", client->GetFriendlyName());
}

// Another source saved while the back-end runs: its name in the log and the
// connection the information pages show follow it without a restart.
TEST_F(FileTvTest, AnotherSourceSavedRenamesTheRunningBackEnd)
{
  const std::filesystem::path first = Temp() / "first";
  const std::filesystem::path second = Temp() / "second";
  for (const auto& folder : {first, second})
  {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "lineup.xml") << "<lineup><channel id=\"a\" number=\"1\"/></lineup>";
  }
  auto client = Installed(first.string());
  ASSERT_EQ(ADDON_STATUS_OK, client->Create(1)) << m_log.TakeText();
  ASSERT_EQ(first.string(), client->GetConnectionString());

  // Goes from a folder to an address and on to another folder, so both directions of the change
  // are covered in one run of the client.
  for (const std::string& source : {std::string("http://127.0.0.1:8089/"), second.string()})
  {
    // The new value counts once SaveSettings has been called. The checks follow without waiting,
    // so the change has to be complete when that call returns.
    client->UpdateSetting("source", source);
    client->SaveSettings();
    const std::string shown = source.back() == '/' ? source.substr(0, source.size() - 1) : source;
    EXPECT_EQ(shown, client->GetConnectionString());
    EXPECT_EQ("Pemtar File TV:" + shown, client->GetFriendlyName());
    // Holds for both sources, but for different reasons: the address names this host itself, and a
    // folder is reported as being on this machine.
    EXPECT_EQ("127.0.0.1", client->GetBackendHostname());
    EXPECT_TRUE(client->IsReady());
  }
  client->Destroy();
}

TEST_F(FileTvTest, AsShippedItWaitsForTheUserToEnableIt)
{
  // The add-on goes under the "vrin" root here and not under "home" as in Installed, and no
  // settings are written. It must be found there yet count as disabled.
  std::filesystem::copy(PEMTAR_FILETV_DIR,
                        std::filesystem::path(m_folders.Root("vrin")) / "addons" /
                            "pvr.pemtar.filetv",
                        std::filesystem::copy_options::recursive);
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  ASSERT_TRUE(manager.Init());
  EXPECT_TRUE(manager.IsAddonDisabled("pvr.pemtar.filetv"));
  ADDON::AddonPtr addon;
  // The same lookup is made twice and differs only in its last argument: true refuses a disabled
  // add-on, false still hands it out. Installed depends on the second form.
  EXPECT_FALSE(manager.GetAddon("pvr.pemtar.filetv", addon, ADDON::ADDON_PVRCLIENT, true));
  ASSERT_TRUE(manager.GetAddon("pvr.pemtar.filetv", addon, ADDON::ADDON_PVRCLIENT, false));
  EXPECT_NE(nullptr, std::dynamic_pointer_cast<PVR::CPVRClient>(addon));
}

// Writes an instant as XMLTV does, as wall-clock time in a zone followed by that zone's offset.
// DayOne with offset 60 gives "20270105010000 +0100", and with -300 "20270104190000 -0500".
std::string XmltvTime(int64_t utc, int offsetMinutes)
{
  // Shifting the instant first and then splitting it with gmtime_r yields the zone's wall clock,
  // whatever zone the machine is set to. localtime_r would add the machine's own offset on top.
  const time_t local = static_cast<time_t>(utc + offsetMinutes * 60);
  struct tm parts
  {};
  gmtime_r(&local, &parts);
  char text[40];
  // The sign is printed apart from the digits, and hours and minutes come from the absolute
  // offset. Otherwise a zone like -330 would carry a minus in both parts.
  std::snprintf(text, sizeof(text), "%04d%02d%02d%02d%02d%02d %c%02d%02d", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                offsetMinutes < 0 ? '-' : '+', std::abs(offsetMinutes) / 60,
                std::abs(offsetMinutes) % 60);
  return text;
}

// 2027-01-05 00:00 UTC.
constexpr int64_t DayOne = 1799107200;

// No channel has a name here, so names come from the guide, or else from the id. The entries
// differ on purpose: a.tv has a group but no stream, b.tv has a subnumber and a file in the
// folder, r.fm is radio with a URL of its own, and x.tv names a file above the source folder.
const char* const Lineup = R"(<lineup>
  <channel id="a.tv" number="1"><group>News</group></channel>
  <channel id="b.tv" number="2" subnumber="1" file="b.ts"/>
  <channel id="r.fm" number="3" radio="true" url="http://127.0.0.1:9/r"><group>Music</group></channel>
  <channel id="x.tv" number="4" file="../outside.ts"/>
</lineup>)";

// Gives each test a source folder with the Lineup in it. The client is not started in SetUp,
// because tests first add a guide or recordings, or take the lineup away; they call Started once
// the folder is as they want it.
class FileTvDataTest : public FileTvTest
{
protected:
  void SetUp() override
  {
    FileTvTest::SetUp();
    m_source = Temp() / "tv";
    std::filesystem::create_directories(m_source);
    std::ofstream(m_source / "lineup.xml") << Lineup;
  }

  // Installs and creates the client on m_source. Failures are only recorded here, as the function
  // returns a value, so callers check the pointer and IsReady before going on.
  std::shared_ptr<PVR::CPVRClient> Started()
  {
    auto client = Installed(m_source.string());
    EXPECT_NE(nullptr, client);
    if (client)
    {
      EXPECT_EQ(ADDON_STATUS_OK, client->Create(1)) << m_log.TakeText();
    }
    return client;
  }

  // Looks a channel up by the name the client shows, which depends on the guide: a.tv is found as
  // "A One" if the guide names it so, else as "a.tv". If no name matches, the failure is recorded
  // and a zeroed record is returned, so the test runs on with an empty channel.
  PVR_CHANNEL_INFO ChannelOf(PVR::CPVRClient& client, const std::string& name, bool radio)
  {
    pvrtest::CListCollector list;
    EXPECT_EQ(PVR_RESULT_OK, client.GetChannels(list, radio));
    for (const PVR_CHANNEL_INFO& channel : list.channels)
      if (PVR::RecordText(channel.strChannelName) == name)
        return channel;
    ADD_FAILURE() << name;
    return PVR_CHANNEL_INFO{};
  }

  std::filesystem::path m_source;
};

TEST_F(FileTvDataTest, ChannelsAndGroupsComeFromTheLineupAndTheGuide)
{
  // Only a.tv and r.fm get a display name, so b.tv and x.tv have to fall back to their ids.
  std::ofstream(m_source / "guide.xml")
      << R"(<?xml version="1.0"?><tv><channel id="a.tv"><display-name>A One</display-name>)"
         R"(<icon src="http://127.0.0.1:9/a.png"/></channel>)"
         R"(<channel id="r.fm"><display-name>Radio R</display-name></channel></tv>)";
  auto client = Started();
  ASSERT_TRUE(client && client->IsReady());
  EXPECT_EQ(4, client->GetChannelsAmount());
  // The path of x.tv is refused with a warning, but the channel itself stays: it is one of the 4
  // counted above and the third TV channel below, where its stream URL is empty.
  const std::string log = m_log.TakeText();
  EXPECT_NE(std::string::npos, log.find("lineup channel 'x.tv' names a file outside the source"))
      << log;

  pvrtest::CListCollector tv, radio;
  ASSERT_EQ(PVR_RESULT_OK, client->GetChannels(tv, false));
  ASSERT_EQ(PVR_RESULT_OK, client->GetChannels(radio, true));
  ASSERT_EQ(3u, tv.channels.size());
  ASSERT_EQ(1u, radio.channels.size());
  EXPECT_EQ("A One", PVR::RecordText(tv.channels[0].strChannelName));
  EXPECT_EQ("http://127.0.0.1:9/a.png", PVR::RecordText(tv.channels[0].strIconPath));
  EXPECT_EQ("b.tv", PVR::RecordText(tv.channels[1].strChannelName));
  EXPECT_EQ(1u, tv.channels[1].iSubChannelNumber);
  // A file is served by the back-end itself, so it gives the player no URL.
  EXPECT_EQ("", PVR::RecordText(tv.channels[1].strStreamURL));
  EXPECT_EQ("", PVR::RecordText(tv.channels[2].strStreamURL));
  EXPECT_EQ("Radio R", PVR::RecordText(radio.channels[0].strChannelName));
  EXPECT_EQ("http://127.0.0.1:9/r", PVR::RecordText(radio.channels[0].strStreamURL));
  EXPECT_NE(tv.channels[0].iUniqueId, tv.channels[1].iUniqueId);

  pvrtest::CListCollector tvGroups, radioGroups, members;
  ASSERT_EQ(PVR_RESULT_OK, client->GetChannelGroups(tvGroups, false));
  ASSERT_EQ(PVR_RESULT_OK, client->GetChannelGroups(radioGroups, true));
  ASSERT_EQ(1u, tvGroups.groups.size());
  EXPECT_EQ("News", PVR::RecordText(tvGroups.groups[0].strGroupName));
  ASSERT_EQ(1u, radioGroups.groups.size());
  EXPECT_TRUE(radioGroups.groups[0].bIsRadio);
  // The group record goes back to the client just as it came from it. The member has to carry the
  // same unique id as the channel list, or the two could not be joined, and the number 3 from the
  // lineup.
  ASSERT_EQ(PVR_RESULT_OK, client->GetChannelGroupMembers(members, radioGroups.groups[0]));
  ASSERT_EQ(1u, members.members.size());
  EXPECT_EQ(radio.channels[0].iUniqueId, members.members[0].iChannelUniqueId);
  EXPECT_EQ(3u, members.members[0].iChannelNumber);

  // Renaming and deleting rewrite the lineup, which the next reading keeps.
  PVR_CHANNEL_INFO renamed = tv.channels[1];
  // Only the name in the copy changes. The back-end does not know the new name yet, so it has to
  // find the channel by the other fields of the record.
  PVR::SetRecordText(renamed.strChannelName, "Bee");
  EXPECT_EQ(PVR_RESULT_OK, client->RenameChannel(renamed));
  EXPECT_EQ(PVR_RESULT_OK, client->DeleteChannel(tv.channels[2]));
  EXPECT_EQ(PVR_RESULT_NOT_IMPLEMENTED, client->OpenDialogChannelAdd(renamed));
  // The rescan is what proves the changes lasted: the list read after it has to come out with
  // "Bee" in second place and without x.tv.
  EXPECT_EQ(PVR_RESULT_OK, client->StartChannelScan());
  pvrtest::CListCollector after;
  ASSERT_EQ(PVR_RESULT_OK, client->GetChannels(after, false));
  ASSERT_EQ(2u, after.channels.size());
  EXPECT_EQ("Bee", PVR::RecordText(after.channels[1].strChannelName));
  const std::string lineup = binarytest::ReadText(m_source / "lineup.xml");
  EXPECT_NE(std::string::npos, lineup.find("name=\"Bee\"")) << lineup;
  EXPECT_EQ(std::string::npos, lineup.find("x.tv")) << lineup;
  // Once the rewrite is done, no lineup.xml.new may be left beside the lineup.
  EXPECT_FALSE(std::filesystem::exists(m_source / "lineup.xml.new"));
}

// Checks the back-end's guide against an independent reading of the same file. A generated guide
// goes through tv_sort and tv_to_text, their text listing is parsed back into UTC times, and for
// each channel the set of title, start and end has to equal what GetEPGForChannel delivers for one
// day.
TEST_F(FileTvDataTest, TheGuideEqualsTheXmltvListing)
{
  if (!testsupport::HaveTool("tv_sort") || !testsupport::HaveTool("tv_to_text"))
    GTEST_SKIP() << "xmltv-util is not installed";
  // Three channels over two days in three time zones; some programmes end
  // where the next starts, without a stop of their own.
  struct Zone
  {
    const char* id;
    const char* name;
    int offset;
  };
  const Zone zones[] = {{"a.tv", "A One", 60}, {"b.tv", "B Two", -300}, {"r.fm", "R Three", 0}};
  const int lengths[] = {30, 45, 60, 90, 25, 120};
  std::ostringstream guide;
  guide << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv>\n";
  for (const Zone& zone : zones)
    guide << "<channel id=\"" << zone.id << "\"><display-name>" << zone.name
          << "</display-name></channel>\n";
  int index = 0;
  for (const Zone& zone : zones)
  {
    // Each channel starts three hours before DayOne, ten minutes later than the one before, so
    // that programmes run across the edge of the day asked for. On a.tv the lengths 30, 45, 60 and
    // 90 from 21:00 make the fourth run from 23:15 to 00:45.
    int64_t at = DayOne - 3 * 3600 + index * 600;
    for (int n = 0; at < DayOne + 2 * 86400; ++n)
    {
      const int64_t stop = at + lengths[(n + index) % 6] * 60;
      guide << "<programme start=\"" << XmltvTime(at, zone.offset) << "\"";
      // Programmes 1, 5, 9 and so on are written without a stop, which then has to come from the
      // next start. The last programme of a channel always gets one, because no start follows it.
      if (n % 4 != 1 || stop >= DayOne + 2 * 86400)
        guide << " stop=\"" << XmltvTime(stop, zone.offset) << "\"";
      guide << " channel=\"" << zone.id << "\"><title lang=\"en\">" << zone.name << " show " << n
            << "</title><desc>About " << n << "</desc><category>News</category></programme>\n";
      at = stop;
    }
    ++index;
  }
  guide << "</tv>\n";
  const std::filesystem::path written = Temp() / "written.xml";
  std::ofstream(written) << guide.str();
  std::filesystem::copy_file(written, m_source / "guide.xml");

  // Tests the generated guide itself: if it were not valid XMLTV, a difference between the tools
  // and the back-end would mean nothing.
  ASSERT_EQ(0, testsupport::RunTool({"env", "XMLTV_SUPPLEMENT=/usr/share/xmltv", "tv_validate_file",
                                     written.string()},
                                    "", "", true));
  const std::filesystem::path sorted = Temp() / "sorted.xml";
  const std::filesystem::path listing = Temp() / "listing.txt";
  // Sorting also fills in the stops that were left out, from the next start on the same channel.
  // The parser below needs this, as it passes over lines without two times.
  ASSERT_EQ(0, testsupport::RunTool(
                   {"tv_sort", "--by-channel", "--output", sorted.string(), written.string()}, "",
                   "", true));
  ASSERT_EQ(0, testsupport::RunTool({"env", "TZ=UTC", "XMLTV_SUPPLEMENT=/usr/share/xmltv",
                                     "tv_to_text", sorted.string()},
                                    "", listing.string(), true));

  // The listing: day headers "MM-DD (Weekday)", then "HH:MM--HH:MM\ttitle\tchannel",
  // each time as its channel's file wrote it, in that channel's zone.
  std::map<std::string, int> offsets;
  for (const Zone& zone : zones)
    offsets[zone.name] = zone.offset;
  using Entry = std::tuple<std::string, int64_t, int64_t>;
  std::map<std::string, std::set<Entry>> expected;
  std::ifstream in(listing);
  std::string line;
  int64_t day = 0;
  while (std::getline(in, line))
  {
    int month = 0, date = 0, h1 = 0, m1 = 0, h2 = 0, m2 = 0;
    // A header such as "01-05 (Tuesday)" sets the day for the lines after it. The tab check keeps
    // programme lines from being taken for headers.
    if (std::sscanf(line.c_str(), "%d-%d (", &month, &date) == 2 &&
        line.find('\t') == std::string::npos)
    {
      // The next step counts days from 5 January, which is right only within that month: "01-04"
      // gives DayOne less 86400.
      ASSERT_EQ(1, month);
      day = DayOne + (date - 5) * 86400;
      continue;
    }
    if (std::sscanf(line.c_str(), "%d:%d--%d:%d", &h1, &m1, &h2, &m2) != 4)
      continue;
    // The title lies between the first tab and the last, the channel name after the last. Equal
    // positions mean fewer than two tabs, and the line could not be split.
    const size_t tab = line.find('\t'), tab2 = line.rfind('\t');
    ASSERT_NE(tab, tab2) << line;
    const std::string name = line.substr(tab2 + 1);
    ASSERT_EQ(1u, offsets.count(name)) << line;
    // Taking the zone's offset away turns the listed wall clock into UTC. For a.tv, 00:15 under
    // "01-05" is DayOne + 900 - 3600, which is 23:15 UTC the evening before; for b.tv the offset
    // is negative, so five hours are added.
    const int64_t start = day + h1 * 3600 + m1 * 60 - offsets[name] * 60;
    int64_t stop = day + h2 * 3600 + m2 * 60 - offsets[name] * 60;
    // The header gives the day of the start, so a programme that runs past midnight shows a stop
    // smaller than its start. One day is enough, since the longest programme lasts 120 minutes.
    if (stop < start)
      stop += 86400;
    // Keeps what overlaps the day the back-end is asked for below. A programme that ends exactly
    // at DayOne or starts exactly a day later is out; one that merely crosses an edge stays in
    // with its full times.
    if (stop <= DayOne || start >= DayOne + 86400)
      continue;
    expected[name].emplace(line.substr(tab + 1, tab2 - tab - 1), start, stop);
  }
  ASSERT_EQ(3u, expected.size()) << binarytest::ReadText(listing);

  auto client = Started();
  ASSERT_TRUE(client && client->IsReady());
  for (const Zone& zone : zones)
  {
    const PVR_CHANNEL_INFO channel = ChannelOf(*client, zone.name, std::string(zone.id) == "r.fm");
    pvrtest::CListCollector received;
    ASSERT_EQ(PVR_RESULT_OK, client->GetEPGForChannel(channel, received, DayOne, DayOne + 86400));
    // Sets make the comparison independent of the order in which entries arrive.
    std::set<Entry> got;
    for (const auto& broadcast : received.broadcasts)
      got.emplace(broadcast.title, broadcast.start, broadcast.end);
    EXPECT_EQ(expected[zone.name], got) << zone.name;
    // Guards against two nearly empty sets that happen to agree. The lengths average about an
    // hour, so a day holds over twenty programmes.
    EXPECT_GT(got.size(), 10u);
  }
}

TEST_F(FileTvDataTest, GuideFieldsAndFaultyProgrammes)
{
  std::ofstream(m_source / "guide.xml") << R"(<?xml version="1.0"?>
<tv><channel id="a.tv"><display-name>A One</display-name></channel>
<programme start="20270105100000 +0000" stop="20270105110000 +0000" channel="a.tv">
  <title>Full</title><sub-title>Part &amp; two</sub-title><desc>Plot</desc>
  <credits><director>Dee</director><actor>Ann</actor><actor>Bob</actor><writer>Wu</writer></credits>
  <date>1999</date><category>Drama</category><category>Crime</category>
  <episode-num system="xmltv_ns">2.4/10.0/1</episode-num>
  <icon src="http://127.0.0.1:9/p.png"/>
  <previously-shown start="20200101"/>
  <rating system="age"><value>12</value></rating><star-rating><value>3/5</value></star-rating>
</programme>
<programme start="garbage" channel="a.tv"><title>Broken</title></programme>
<programme start="20400101000000 +0000" stop="20400101010000 +0000" channel="a.tv"><title>Too late</title></programme>
<programme start="20270105110000 +0000" stop="20270105120000 +0000" channel="b.tv"><title>Other</title></programme>
</tv>)";
  auto client = Started();
  ASSERT_TRUE(client && client->IsReady());
  const PVR_CHANNEL_INFO channel = ChannelOf(*client, "A One", false);

  // Flattens each entry into one string, so that a single comparison covers all the fields. The
  // small helper turns a null text into an empty one, because a std::string must not be built from
  // null.
  struct CFields : public PVR::IPVRListTarget
  {
    bool TakeEpgEntry(const PVR_BROADCAST_INFO& entry, bool) override
    {
      const auto text = [](const char* t) { return std::string(t != nullptr ? t : ""); };
      seen.push_back(
          text(entry.strTitle) + "|" + text(entry.strEpisodeName) + "|" + text(entry.strPlot) +
          "|" + text(entry.strCast) + "|" + text(entry.strDirector) + "|" + text(entry.strWriter) +
          "|" + text(entry.strGenreDescription) + "|" + std::to_string(entry.iGenreType) + "|" +
          std::to_string(entry.iYear) + "|" + std::to_string(entry.iSeriesNumber) + "." +
          std::to_string(entry.iEpisodeNumber) + "." + std::to_string(entry.iEpisodePartNumber) +
          "|" + text(entry.strIconPath) + "|" + std::to_string(entry.firstAired) + "|" +
          std::to_string(entry.iParentalRating) + "|" + std::to_string(entry.iStarRating));
      return true;
    }
    std::vector<std::string> seen;
  } fields;
  // Empties the log, so the warnings looked for below must have been written by the query that
  // follows and not during start-up.
  m_log.TakeText();
  // A window from 0 to 0 sets no limit: the programme of 2027 is still delivered. The result is
  // one entry, as two programmes have unusable times and "Other" belongs to b.tv.
  ASSERT_EQ(PVR_RESULT_OK, client->GetEPGForChannel(channel, fields, 0, 0));
  ASSERT_EQ(1u, fields.seen.size());
  // Several values are converted on the way. The xmltv_ns number "2.4/10.0/1" counts from zero and
  // becomes season 3, episode 5, part 1; the date 20200101 becomes 1577836800, midnight UTC; the
  // rating 3/5 becomes 6 out of ten. Actors are joined with a comma, categories with a slash.
  EXPECT_EQ("Full|Part & two|Plot|Ann, Bob|Dee|Wu|Drama / Crime|256|1999|3.5.1|"
            "http://127.0.0.1:9/p.png|1577836800|12|6",
            fields.seen[0]);
  const std::string log = m_log.TakeText();
  const std::string guide = (m_source / "guide.xml").string();
  EXPECT_NE(std::string::npos, log.find("WARNING: AddOnLog: File TV: the programme 'Broken' of "
                                        "'a.tv' at line 12 of " +
                                        guide +
                                        " with start 'garbage' and stop '' has no valid times; "
                                        "skipped"))
      << log;
  // The start in 2040 is 2208988800 seconds, more than the 2147483647 a signed 32-bit time can
  // hold. The programme is skipped with a warning rather than stored with a wrapped time.
  EXPECT_NE(std::string::npos,
            log.find("the programme 'Too late' of 'a.tv' at line 13 of " + guide +
                     " at '20400101000000 +0000' lies past what a guide time "
                     "holds; skipped"))
      << log;
}

// Without a lineup, the folder's .ts files are the channels: numbered in
// name order, each kind apart, named by the service a file announces, else
// by the file; a file of sound without pictures is a radio channel.
TEST_F(FileTvDataTest, AFolderWithoutALineupHasAChannelPerFile)
{
  if (!testsupport::HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is not installed";
  // The fixture wrote a lineup, and it has to go before the start for the folder's files to become
  // the channels.
  std::filesystem::remove(m_source / "lineup.xml");
  // Builds a two-second transport stream. ffmpeg applies options to the next file named, so the
  // input comes first, then the extra output options, and the output path last. A failed ASSERT
  // leaves only the lambda, which is why each call below is wrapped in ASSERT_NO_FATAL_FAILURE.
  const auto make = [&](const std::string& name, const std::vector<std::string>& extra,
                        const std::vector<std::string>& input = {"-f", "lavfi", "-i",
                                                                 "testsrc2=s=160x120:r=25:d=2",
                                                                 "-c:v", "mpeg2video"}) {
    std::vector<std::string> command = {"ffmpeg", "-v", "error"};
    command.insert(command.end(), input.begin(), input.end());
    command.insert(command.end(), extra.begin(), extra.end());
    for (const char* arg : {"-f", "mpegts", "-y"})
      command.push_back(arg);
    command.push_back((m_source / name).string());
    ASSERT_EQ(0, testsupport::RunTool(command, "", "", false, 60s));
  };
  // The files are made out of name order, so the numbers below cannot come from the order of
  // creation: alpha has to be 1 and zeta 2.
  ASSERT_NO_FATAL_FAILURE(make("zeta.ts", {"-metadata", "service_name=Zed One"}));
  // Two cases in one: the extension in capitals still counts as .ts, and a service name of one
  // space counts as none.
  ASSERT_NO_FATAL_FAILURE(make("alpha.TS", {"-metadata", "service_name= "}));
  ASSERT_NO_FATAL_FAILURE(make(".hidden.ts", {}));
  ASSERT_NO_FATAL_FAILURE(
      make("beta.ts", {"-metadata", "service_name=Wave Radio"},
           {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "mp2"}));
  std::ofstream(m_source / "notes.txt") << "not a channel";
  // A folder whose name ends in .ts, like the hidden file and the text file, must not become a
  // channel.
  std::filesystem::create_directories(m_source / "folder.ts");
  // The id is the file's name without its extension. Through it alpha gets its display name,
  // having announced no usable name itself.
  std::ofstream(m_source / "guide.xml")
      << R"(<tv><channel id="alpha"><display-name>Alpha From Guide</display-name></channel>)"
         R"(<programme start="20270105100000 +0000" stop="20270105110000 +0000" )"
         R"(channel="alpha"><title>First</title></programme></tv>)";

  auto client = Started();
  ASSERT_TRUE(client && client->IsReady());
  pvrtest::CListCollector tv, radio;
  ASSERT_EQ(PVR_RESULT_OK, client->GetChannels(tv, false));
  ASSERT_EQ(PVR_RESULT_OK, client->GetChannels(radio, true));
  ASSERT_EQ(1u, radio.channels.size());
  EXPECT_EQ("Wave Radio", PVR::RecordText(radio.channels[0].strChannelName));
  EXPECT_EQ(1u, radio.channels[0].iChannelNumber);
  EXPECT_TRUE(radio.channels[0].bIsRadio);
  ASSERT_EQ(2u, tv.channels.size());
  EXPECT_EQ("Alpha From Guide", PVR::RecordText(tv.channels[0].strChannelName));
  EXPECT_EQ(1u, tv.channels[0].iChannelNumber);
  EXPECT_EQ("Zed One", PVR::RecordText(tv.channels[1].strChannelName));
  EXPECT_EQ(2u, tv.channels[1].iChannelNumber);
  // The guide finds a file's channel by the file's name.
  pvrtest::CListCollector guide;
  ASSERT_EQ(PVR_RESULT_OK, client->GetEPGForChannel(tv.channels[0], guide, 0, 0));
  ASSERT_EQ(1u, guide.broadcasts.size());
  EXPECT_EQ("First", guide.broadcasts[0].title);
  // A file plays as the back-end's own stream.
  EXPECT_EQ("", PVR::RecordText(tv.channels[1].strStreamURL));

  // An empty folder has no channels to offer, and says so.
  for (const char* name : {"zeta.ts", "alpha.TS", "beta.ts"})
    std::filesystem::remove(m_source / name);
  m_log.TakeText();
  // The hidden file, the folder.ts directory, the notes and the guide are still there, so this
  // also shows that none of them is enough to make a channel.
  EXPECT_EQ(PVR_RESULT_FAILED, client->StartChannelScan());
  EXPECT_NE(std::string::npos, m_log.TakeText().find("has neither a lineup.xml nor .ts files"));
}

// A guide file that does not read to its end changes nothing: the last good
// guide stays whole, and one warning names the file and its line; entities
// are never expanded.
TEST_F(FileTvDataTest, AGuideThatBreaksOffKeepsTheLastGoodOne)
{
  const std::filesystem::path file = m_source / "guide.xml";
  // Writes beside the guide and then renames over it, so the back-end meets either the old file or
  // the whole new one. Binary mode keeps the bytes as given, which the case with the bad byte
  // needs.
  const auto write = [&](const std::string& text) {
    const std::filesystem::path fresh = m_source / "guide.xml.new";
    std::ofstream(fresh, std::ios::binary) << text;
    std::filesystem::rename(fresh, file);
  };
  const auto programme = [](const char* channel, const char* title) {
    return std::string(R"(<programme start="20270105100000 +0000" stop="20270105110000 +0000" )") +
           "channel=\"" + channel + "\"><title>" + title + "</title></programme>\n";
  };
  const std::string good = "<?xml version=\"1.0\"?>\n<tv>\n" + programme("a.tv", "Alpha old") +
                           programme("b.tv", "Bee old") + "</tv>\n";
  write(good);
  auto client = Started();
  ASSERT_TRUE(client && client->IsReady());
  const PVR_CHANNEL_INFO alpha = ChannelOf(*client, "a.tv", false);
  const PVR_CHANNEL_INFO bee = ChannelOf(*client, "b.tv", false);
  const auto titles = [&](const PVR_CHANNEL_INFO& channel) {
    pvrtest::CListCollector received;
    EXPECT_EQ(PVR_RESULT_OK, client->GetEPGForChannel(channel, received, 0, 0));
    std::vector<std::string> seen;
    for (const auto& broadcast : received.broadcasts)
      seen.push_back(broadcast.title);
    return seen;
  };
  // Confirms that the good guide has been read before any faulty one is written; it is the one
  // that has to survive both cases.
  ASSERT_EQ(std::vector<std::string>{"Alpha old"}, titles(alpha));

  struct Case
  {
    const char* what;
    std::string text;
    const char* fault;
  };
  // The first case nests its entities, ten characters becoming 100 in b and 1000 in c, and points
  // another one at a file outside the guide. The second has good programmes before the fault, so
  // "Red new" showing up would mean a half-read guide had been taken over.
  const Case cases[] = {
      {"entities before the programmes",
       "<?xml version=\"1.0\"?>\n"
       "<!DOCTYPE tv [\n"
       "<!ENTITY secret SYSTEM \"file:///etc/passwd\">\n"
       "<!ENTITY a \"aaaaaaaaaa\">\n"
       "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
       "]>\n<tv>\n"
       "<programme start=\"&c; +0000\" channel=\"a.tv\"><title>&secret;</title></programme>\n" +
           programme("b.tv", "Bee new") + "</tv>\n",
       "declares entities, which are not read"},
      {"a bad byte after good programmes",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n" + programme("a.tv", "Red new") +
           programme("b.tv", "Bee new") +
           "<programme start=\"20270105110000 +0000\" channel=\"a.tv\"><title>\xff</title>"
           "</programme>\n</tv>\n",
       "does not read to its end (line 5)"},
  };
  for (const Case& c : cases)
  {
    m_log.TakeText();
    write(c.text);
    EXPECT_EQ(std::vector<std::string>{"Alpha old"}, titles(alpha)) << c.what;
    EXPECT_EQ(std::vector<std::string>{"Bee old"}, titles(bee)) << c.what;
    const std::string log = m_log.TakeText();
    const std::string warning = "WARNING: AddOnLog: File TV: the guide " + file.string() + " " +
                                c.fault + "; the last good guide is kept";
    // The guide is queried twice since the faulty file was written, once per channel, yet the
    // warning may appear only once: the same faulty file is not reported again on the second
    // query.
    EXPECT_EQ(1u, testsupport::CountOf(log, warning)) << c.what << "\n" << log;
    EXPECT_EQ(std::string::npos, log.find("root:")) << c.what;
  }

  // The next good file is taken whole.
  write("<tv>" + programme("a.tv", "Alpha new") + "</tv>");
  EXPECT_EQ(std::vector<std::string>{"Alpha new"}, titles(alpha));
  EXPECT_TRUE(titles(bee).empty());
}

TEST_F(FileTvDataTest, RecordingsTrashAndTimers)
{
  const std::filesystem::path recordings = m_source / "recordings";
  std::filesystem::create_directories(recordings);
  for (const char* id : {"first", "second"})
  {
    // The start is 10:00 at +0100, which is 09:00 UTC: DayOne + 32400 = 1799139600, the value
    // expected in the list below.
    std::ofstream(recordings / (std::string(id) + ".xml"))
        << "<recording><title>" << id << "</title><channel>A One</channel>"
        << "<start>20270105100000 +0100</start><duration>1800</duration><plot>p</plot>"
        << "<playcount>1</playcount><lastposition>60</lastposition></recording>";
    std::ofstream(recordings / (std::string(id) + ".ts")) << "ts";
  }
  auto client = Started();
  ASSERT_TRUE(client && client->IsReady());
  EXPECT_EQ(2, client->GetRecordingsAmount(false));
  EXPECT_EQ(0, client->GetRecordingsAmount(true));
  pvrtest::CListCollector listed;
  ASSERT_EQ(PVR_RESULT_OK, client->GetRecordings(listed, false));
  EXPECT_EQ((std::vector<std::string>{"first@1799139600", "second@1799139600"}), listed.recordings);

  PVR_RECORDING_INFO recording{};
  // A record with nothing but the id set is enough for the calls that follow.
  PVR::SetRecordText(recording.strRecordingId, "first");
  EXPECT_EQ(60, client->GetRecordingLastPlayedPosition(recording));
  EXPECT_EQ(PVR_RESULT_OK, client->SetRecordingLastPlayedPosition(recording, 90));
  EXPECT_EQ(90, client->GetRecordingLastPlayedPosition(recording));
  // Deleting moves the recording into the .trash folder. The true argument of GetRecordingsAmount
  // counts what lies there, false what is still in place.
  EXPECT_EQ(PVR_RESULT_OK, client->DeleteRecording(recording));
  EXPECT_TRUE(std::filesystem::exists(recordings / ".trash" / "first.ts"));
  EXPECT_EQ(1, client->GetRecordingsAmount(true));
  // Marks the record as one from the trash before it is restored; afterwards both recordings are
  // counted in place again.
  recording.bIsDeleted = true;
  EXPECT_EQ(PVR_RESULT_OK, client->UndeleteRecording(recording));
  EXPECT_EQ(2, client->GetRecordingsAmount(false));
  EXPECT_EQ(PVR_RESULT_OK, client->DeleteRecording(recording));
  EXPECT_EQ(PVR_RESULT_OK, client->DeleteAllRecordingsFromTrash());
  EXPECT_EQ(0, client->GetRecordingsAmount(true));
  EXPECT_FALSE(std::filesystem::exists(recordings / ".trash" / "first.xml"));

  // A recording id names a file in the folder, nothing else.
  PVR::SetRecordText(recording.strRecordingId, "../lineup");
  // Joined to the recordings folder, this id would lead to the lineup.xml one level up, a file
  // that does exist. The refusal therefore has to come from checking the id, and the lineup must
  // still be there afterwards.
  EXPECT_EQ(PVR_RESULT_INVALID_PARAMETERS, client->DeleteRecording(recording));
  EXPECT_TRUE(std::filesystem::exists(m_source / "lineup.xml"));

  int64_t total = 0, used = 0;
  EXPECT_EQ(PVR_RESULT_OK, client->GetDriveSpace(total, used));
  EXPECT_GT(total, 0);

  PVR_TIMER_INFO timer{};
  timer.startTime = 1799139600;
  timer.endTime = 1799143200;
  timer.iTimerType = 1;
  PVR::SetRecordText(timer.strTitle, "News at ten");
  EXPECT_EQ(PVR_RESULT_OK, client->AddTimer(timer));
  // The same record is added a second time on purpose: equal timers are not merged, and each gets
  // its own client index, 2 for the second.
  EXPECT_EQ(PVR_RESULT_OK, client->AddTimer(timer));
  EXPECT_EQ(2, client->GetTimersAmount());
  pvrtest::CListCollector timers;
  ASSERT_EQ(PVR_RESULT_OK, client->GetTimers(timers));
  ASSERT_EQ(2u, timers.timers.size());
  EXPECT_EQ(2u, timers.timers[1].iClientIndex);
  EXPECT_EQ("News at ten", PVR::RecordText(timers.timers[1].strTitle));
  EXPECT_EQ(1799139600, timers.timers[1].startTime);
  EXPECT_EQ(PVR_RESULT_OK, client->DeleteTimer(timers.timers[0], false));
  EXPECT_EQ(1, client->GetTimersAmount());
  EXPECT_TRUE(std::filesystem::exists(UserFolder("pvr.pemtar.filetv") / "timers.txt"));
  // A rule keeps its weekdays, and a title that looks like them stays a title.
  PVR_TIMER_INFO rule = timer;
  rule.iTimerType = 3;
  // The lowest bit stands for Monday, so 0x15, binary 10101, means Monday, Wednesday and Friday.
  rule.iWeekdays = 0x15;
  PVR::SetRecordText(rule.strTitle, "Evening");
  EXPECT_EQ(PVR_RESULT_OK, client->AddTimer(rule));
  // The title begins with text that reads like a stored weekday mask. It has to come back
  // unchanged, with a mask of 0.
  PVR::SetRecordText(timer.strTitle, "weekdays=3 Evening");
  EXPECT_EQ(PVR_RESULT_OK, client->AddTimer(timer));
  pvrtest::CListCollector rules;
  ASSERT_EQ(PVR_RESULT_OK, client->GetTimers(rules));
  ASSERT_EQ(3u, rules.timers.size());
  EXPECT_EQ(0u, rules.timers[0].iWeekdays);
  EXPECT_EQ(0x15u, rules.timers[1].iWeekdays);
  EXPECT_EQ("Evening", PVR::RecordText(rules.timers[1].strTitle));
  EXPECT_EQ(0u, rules.timers[2].iWeekdays);
  EXPECT_EQ("weekdays=3 Evening", PVR::RecordText(rules.timers[2].strTitle));

  // Its two menu hooks: one for every item, one for guide entries.
  ASSERT_EQ(2u, client->GetMenuHooks().size());
  EXPECT_TRUE(client->OffersMenuHooks(3));
  EXPECT_EQ(PVR_MENUHOOK_ALL, client->GetMenuHooks()[0].category);
}

// A title rule schedules the guide's showings of its title, a weekday rule
// one showing a day; what they schedule names them as parent, is read-only,
// is only cancelled when deleted and goes with its rule. Rules record
// nothing themselves.
TEST_F(FileTvDataTest, RulesScheduleTheirShowingsAsChildren)
{
  // Taken once and used for every time below, so that the guide, the rules and the expected starts
  // agree to the second however long the test runs.
  const int64_t now = std::time(nullptr);
  // Start and stop are written in different zones, +0100 and -0500, so they come out right only if
  // each offset is applied to its own time.
  const auto programme = [](const char* channel, int64_t start, int64_t stop, const char* title) {
    return std::string("<programme start=\"") + XmltvTime(start, 60) + "\" stop=\"" +
           XmltvTime(stop, -300) + "\" channel=\"" + channel + "\"><title>" + title +
           "</title></programme>";
  };
  // Holds a "News" already over, one in an hour, a "Film", a lower-case "news" tomorrow and a
  // "News" on the other channel. Without the second showing, tomorrow's is gone.
  const auto writeGuide = [&](bool withSecond) {
    std::ofstream(m_source / "guide.xml", std::ios::trunc)
        << "<tv>" << programme("a.tv", now - 7200, now - 3600, "News")
        << programme("a.tv", now + 3600, now + 5400, "News")
        << programme("a.tv", now + 5400, now + 7200, "Film")
        << (withSecond ? programme("a.tv", now + 86400, now + 88200, "news") : "")
        << programme("b.tv", now + 7200, now + 9000, "News") << "</tv>";
  };
  writeGuide(true);
  auto client = Started();
  ASSERT_TRUE(client && client->IsReady());
  const PVR_CHANNEL_INFO a = ChannelOf(*client, "a.tv", false);
  const PVR_CHANNEL_INFO b = ChannelOf(*client, "b.tv", false);
  const auto listed = [&] {
    pvrtest::CListCollector list;
    EXPECT_EQ(PVR_RESULT_OK, client->GetTimers(list));
    return list.timers;
  };
  // The index the back-end gave the rule of that title.
  const auto ruleIndex = [&](const std::string& title) {
    for (const PVR_TIMER_INFO& t : listed())
      if (t.iParentClientIndex == 0 && PVR::RecordText(t.strTitle) == title)
        return t.iClientIndex;
    return 0u;
  };
  // (parent, channel, start, type, state) of each timer a rule scheduled.
  using Child = std::tuple<uint32_t, int, int64_t, uint32_t, int>;
  const auto children = [&] {
    std::set<Child> found;
    for (const PVR_TIMER_INFO& t : listed())
      if (t.iParentClientIndex != 0)
        found.emplace(t.iParentClientIndex, t.iClientChannelUid, t.startTime, t.iTimerType,
                      t.state);
    return found;
  };

  // A title rule tied to one channel; its title, not its times, decides what is scheduled, since
  // the showing a day later is picked up too.
  PVR_TIMER_INFO rule{};
  rule.iTimerType = 4;
  rule.iClientChannelUid = static_cast<int32_t>(a.iUniqueId);
  rule.startTime = static_cast<int32_t>(now + 3600);
  rule.endTime = static_cast<int32_t>(now + 5400);
  PVR::SetRecordText(rule.strTitle, "News");
  ASSERT_EQ(PVR_RESULT_OK, client->AddTimer(rule));
  const uint32_t news = ruleIndex("News");
  const int a1 = static_cast<int>(a.iUniqueId);
  const int b1 = static_cast<int>(b.iUniqueId);
  // Its channel's coming showings, in any case; not the one that ended.
  EXPECT_EQ((std::set<Child>{{news, a1, now + 3600, 5, 1}, {news, a1, now + 86400, 5, 1}}),
            children());

  // On every channel; a full-text search matches within titles.
  PVR_TIMER_INFO anywhere = rule;
  // The value -1 stands for any channel. What is searched for is "New", not the rule's title; the
  // title only serves to find its index.
  anywhere.iClientChannelUid = -1;
  PVR::SetRecordText(anywhere.strTitle, "Any news");
  PVR::SetRecordText(anywhere.strEpgSearchString, "New");
  anywhere.bFullTextEpgSearch = true;
  ASSERT_EQ(PVR_RESULT_OK, client->AddTimer(anywhere));
  const uint32_t any = ruleIndex("Any news");
  std::set<Child> found = children();
  EXPECT_EQ(1u, found.count({any, a1, now + 3600, 5, 1}));
  EXPECT_EQ(1u, found.count({any, b1, now + 7200, 5, 1}));
  EXPECT_EQ(0u, found.count({any, a1, now + 86400, 5, 1})) << "\"news\" holds no \"New\"";
  // Two showings for each rule. The one on a.tv in an hour appears twice, once under each parent,
  // because rules schedule independently of one another.
  EXPECT_EQ(4u, found.size());

  // A showing gone from the guide goes with the next look.
  writeGuide(false);
  PVR_TIMER_INFO removed{};
  removed.iClientIndex = any;
  ASSERT_EQ(PVR_RESULT_OK, client->DeleteTimer(removed, false));
  EXPECT_EQ((std::set<Child>{{news, a1, now + 3600, 5, 1}}), children());

  // A scheduled showing is read-only and, deleted, only cancelled.
  PVR_TIMER_INFO child{};
  // Only one child of this rule is left at this point, so keeping the last match is enough.
  for (const PVR_TIMER_INFO& t : listed())
    if (t.iParentClientIndex == news)
      child = t;
  ASSERT_NE(0u, child.iClientIndex);
  EXPECT_EQ(PVR_RESULT_INVALID_PARAMETERS, client->UpdateTimer(child));
  ASSERT_EQ(PVR_RESULT_OK, client->DeleteTimer(child, false));
  // The showing stays listed as cancelled instead of vanishing. The rule and the guide still match
  // it, so this entry is what shows that the user dropped it.
  EXPECT_EQ((std::set<Child>{{news, a1, now + 3600, 5, PVR_TIMER_STATE_CANCELLED}}), children());

  // Every day of the mask, today's one from the rule's own start; with its
  // channel's file missing, what runs now fails while the rule records
  // nothing itself.
  PVR_TIMER_INFO daily{};
  daily.iTimerType = 3;
  daily.iClientChannelUid = static_cast<int32_t>(b.iUniqueId);
  // Started a minute ago and running for another ten, so one showing is due at once. The lineup
  // gives b.tv the file b.ts, which this test never creates, so recording it has to fail.
  daily.startTime = static_cast<int32_t>(now - 60);
  daily.endTime = static_cast<int32_t>(now + 600);
  daily.iWeekdays = 0x7F;
  PVR::SetRecordText(daily.strTitle, "Daily");
  const time_t asked = std::time(nullptr);
  ASSERT_EQ(PVR_RESULT_OK, client->AddTimer(daily));
  const uint32_t days = ruleIndex("Daily");
  std::vector<int64_t> starts;
  for (const PVR_TIMER_INFO& t : listed())
    if (t.iParentClientIndex == days)
      starts.push_back(t.startTime);
  // Seven days from the day of the listing on. Just after midnight the
  // showing that runs now began the day before, and comes on top of them.
  const auto dayOf = [](time_t t) {
    tm parts{};
    localtime_r(&t, &parts);
    return std::make_pair(parts.tm_year, parts.tm_yday);
  };
  std::set<size_t> counts;
  // The listing happened between these two moments, and midnight may lie between them, so both
  // counts are allowed. If now is 00:00:30, the running showing began at 23:59:30 the day before
  // and makes 8 with the seven to come; at noon it is itself the first of the 7.
  for (const time_t at : {asked, std::time(nullptr)})
    counts.insert(dayOf(at) == dayOf(static_cast<time_t>(now - 60)) ? 7u : 8u);
  ASSERT_EQ(1u, counts.count(starts.size())) << starts.size();
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(now - 60, starts[0]);
  for (size_t i = 1; i < starts.size(); ++i)
  {
    // A day apart in local time: 23 to 25 hours where the clocks change.
    EXPECT_NEAR(86400, starts[i] - starts[i - 1], 3600) << i;
  }
  // Lists the timers afresh on each call, which makes it fit for polling; -1 means the index is
  // not listed.
  const auto stateOf = [&](uint32_t index) {
    for (const PVR_TIMER_INFO& t : listed())
      if (t.iClientIndex == index)
        return t.state;
    return -1;
  };
  uint32_t running = 0;
  for (const PVR_TIMER_INFO& t : listed())
    if (t.iParentClientIndex == days && t.startTime == now - 60)
      running = t.iClientIndex;
  // The failure is not there as soon as the rule is added, so the state is polled for up to ten
  // seconds.
  EXPECT_TRUE(
      testsupport::Eventually([&] { return stateOf(running) == PVR_TIMER_STATE_ERROR; }, 10s))
      << stateOf(running);
  EXPECT_EQ(PVR_TIMER_STATE_SCHEDULED, stateOf(days));
  EXPECT_EQ(0, client->GetRecordingsAmount(false)) << "nothing was written";

  // Only the weekday of its start (tomorrow's just before midnight): one.
  PVR_TIMER_INFO once = daily;
  PVR::SetRecordText(once.strTitle, "Today");
  tm startDay{};
  const time_t start = static_cast<time_t>(now + 600);
  localtime_r(&start, &startDay);
  // tm_wday counts from Sunday as 0 while the mask counts from Monday, hence the shift: Sunday
  // becomes bit 6 and Wednesday, 3, becomes bit 2. The weekday is that of the start, not of now,
  // as ten minutes ahead may already be tomorrow.
  once.iWeekdays = 1u << ((startDay.tm_wday + 6) % 7);
  once.startTime = static_cast<int32_t>(now + 600);
  once.endTime = static_cast<int32_t>(now + 1200);
  ASSERT_EQ(PVR_RESULT_OK, client->AddTimer(once));
  const uint32_t todayRule = ruleIndex("Today");
  std::vector<int64_t> onceStarts;
  for (const PVR_TIMER_INFO& t : listed())
    if (t.iParentClientIndex == todayRule)
      onceStarts.push_back(t.startTime);
  // Seven days hold each weekday once, so exactly one showing results.
  EXPECT_EQ((std::vector<int64_t>{now + 600}), onceStarts);

  // The rule deleted: what it scheduled goes with it, the failed one stays.
  PVR_TIMER_INFO gone{};
  gone.iClientIndex = days;
  ASSERT_EQ(PVR_RESULT_OK, client->DeleteTimer(gone, false));
  size_t left = 0;
  for (const PVR_TIMER_INFO& t : listed())
    if (t.iParentClientIndex == days)
      ++left;
  // Of the rule's children the coming ones are gone, and the one that failed remains, still naming
  // the deleted rule as its parent.
  EXPECT_EQ(1u, left);
}

} // namespace
