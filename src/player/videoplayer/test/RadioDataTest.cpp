/*
 * Feeds hand-built UECP frames to CDVDRadioRDSData and checks what comes out: radio text lines,
 * info tag fields, music tags, announcements, volume changes and log messages. The fixture
 * replaces the player's services with hooks that write into its own members, and a recorder
 * collects the announcements. Most tests call the parser directly through Send, so results are
 * there when it returns; the last one opens a stream and goes through the message queue and thread
 * instead. The tests without the fixture check the lookup tables and compare the CRC with
 * Python's.
 */
#include "commands/AnnouncementManager.h"
#include "core/LanguageCodes.h"
#include "core/Variant.h"
#include "player/core/DVDMsg.h"
#include "player/dvdplayer/DemuxStreamHints.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/videoplayer/DVDRadioRDSData.h"
#include "player/videoplayer/RadioDataServices.h"
#include "player/videoplayer/RadioDataTables.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingSection.h"
#include "settings/lib/SettingsManager.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/UecpFrames.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Bytes = std::vector<uint8_t>;
using namespace testsupport::uecp;

// Stands in for the tag of the playing item and keeps what the parser sets, so that a test can
// read it back or plant a value of its own.
class CFakeInfoTag : public IRadioRDSInfoTag
{
public:
  void SetField(const std::string& key, const std::string& value) override
  {
    std::string trimmed = value;
    // For a value of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole string is erased. The second erase then finds nothing and removes 0 characters.
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    trimmed.erase(0, trimmed.find_first_not_of(' ') == std::string::npos
                         ? trimmed.size()
                         : trimmed.find_first_not_of(' '));
    fields[key] = trimmed;
  }
  std::string GetField(const std::string& key) const override
  {
    auto it = fields.find(key);
    return it == fields.end() ? "" : it->second;
  }
  void SetAlbumTrackNumber(int number) override { track = number; }
  void SetComment(const std::string& text) override { comment = text; }
  void SetSpeechActive(bool on) override { speech = on; }
  void SetPlayingRadioText(bool on) override { radioText = on; }
  void SetPlayingRadioTextPlus(bool on) override { radioTextPlus = on; }
  // Only the song's own fields and track number go; style, country and language belong to the
  // station and stay.
  void ResetSongInformation() override
  {
    for (const char* key :
         {"strTitle", "strBand", "strArtist", "strComposer", "strConductor", "strAlbum"})
      fields.erase(key);
    track = 0;
  }
  void AddLine(InfoList list, const std::string& line) override { lines.emplace_back(list, line); }

  // The style starts as a known word, so a test can tell that the parser has written another.
  std::map<std::string, std::string> fields{{"strRadioStyle", "unknown"}};
  std::vector<std::pair<InfoList, std::string>> lines;
  int track = 0;
  std::string comment;
  bool speech = false;
  bool radioText = false;
  bool radioTextPlus = false;
};

// Collects announcements under a mutex, as they may come from another thread than the one that
// reads them.
class CAnnouncementRecorder : public ANNOUNCEMENT::IAnnouncer
{
public:
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The manager passes on announcements from elsewhere too; without this filter the exact counts
    // in the tests could be off.
    if (flag == ANNOUNCEMENT::PVR && sender == "vrin")
      received.emplace_back(message, data);
  }
  // Returns a copy, so a test can walk through it without holding the lock.
  std::vector<std::pair<std::string, CVariant>> Received()
  {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
  }

  std::mutex mutex;
  std::vector<std::pair<std::string, CVariant>> received;
};

class RadioDataTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The PVR settings are not defined yet; these stand in for them.
    auto* section = new CSettingSection("rdstest");
    auto* category = new CSettingCategory("rdstest");
    auto* group = new CSettingGroup("rdstest");
    group->AddSetting(new CSettingBool("pvrplayback.trafficadvisory", 0, true));
    group->AddSetting(new CSettingBool("pvrplayback.sendrdstrafficmsg", 0, true));
    group->AddSetting(new CSettingInt("pvrplayback.trafficadvisoryvolume", 0, 20));
    category->AddGroup(group);
    section->AddCategory(category);
    // The settings manager outlives each test while SetUp runs for every one, so the section is
    // added once and the later ones are deleted.
    static bool added = false;
    if (!added)
      CSettings::Get().GetSettingsManager()->AddSection(section);
    else
      delete section;
    added = true;
    // Set again each time because the values outlive a test: the traffic announcement test leaves
    // this one off.
    CSettings::Get().SetBool("pvrplayback.trafficadvisory", true);
    CSettings::Get().SetBool("pvrplayback.sendrdstrafficmsg", true);
    CSettings::Get().SetInt("pvrplayback.trafficadvisoryvolume", 20);

    services.Update([this](RadioDataServices& s) {
      // Each request makes a new tag, and the fixture shares ownership of the newest. A test
      // therefore has to go through the member and not keep an older pointer.
      s.createPlayingInfoTag = [this] {
        tag = std::make_shared<CFakeInfoTag>();
        return tag;
      };
      s.playingChannelName = [this] { return channel; };
      s.setMusicTag = [this](RadioMusicField field, const std::string& value) {
        music[field] = value;
      };
      s.getVolume = [this] { return volume; };
      s.setVolume = [this](float v) { volume = v; };
      s.queueNotification = [this](int type, const std::string&, const std::string&, unsigned int,
                                   bool, unsigned int) { toasts.push_back(type); };
    });
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(&announcements);
    // Comes after the hooks and the announcer are in place, so whatever the reset calls already
    // lands in this fixture.
    rds.ResetRDSCache();
  }

  void TearDown() override
  {
    // The manager was given the address of a member, so it has to let go before the fixture is
    // destroyed.
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(&announcements);
  }

  // Wraps the elements in one valid frame and parses it on the calling thread. Several elements
  // can share a frame when joined with Concat.
  void Send(const Bytes& elements)
  {
    const Bytes frame = Frame(elements);
    rds.ProcessUECP(frame.data(), static_cast<int>(frame.size()));
  }

  testsupport::CLogCapture log;
  testsupport::CScopedServices<RadioDataServices> services;
  std::shared_ptr<CFakeInfoTag> tag;
  std::optional<std::string> channel{"Radio Eins"};
  std::map<RadioMusicField, std::string> music;
  float volume = 0.5f;
  std::vector<int> toasts;
  CAnnouncementRecorder announcements;
  // Declared last and so destroyed first, while the services, tag and recorder it works with still
  // exist.
  CDVDRadioRDSData rds;
};

} // namespace

TEST(RadioDataTablesTest, CodeTableExamples)
{
  // Codes such as 0x8D and 0xE0 map to other Latin-1 characters, 0xDF and 0xC3; 0x8C, 0x41 and
  // 0xFE come back unchanged.
  const std::pair<uint8_t, uint8_t> characters[] = {{0x8D, 0xDF}, {0x9A, 0xF1}, {0x8C, 0x8C},
                                                    {0x41, 0x41}, {0xFE, 0xFE}, {0xE0, 0xC3}};
  for (const auto& [in, out] : characters)
    EXPECT_EQ(RDSCharacterToLatin1(in), out) << int(in);

  uint8_t text[65] = "a&gtb &Auml;&amp;amp;";
  ReplaceHtmlEntities(text);
  // The entity for > is accepted without its semicolon, and &amp;amp; shrinks twice to a single &.
  // The letter becomes two UTF-8 bytes. That leaves 7 bytes of the original 21, and 14 spaces fill
  // the rest, so the length stays the same.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), "a>b \xC3\x84&" + std::string(14, ' '));

  // Type 2 has a different key in each of the two tables, which the transmitter test relies on to
  // see which one is in use.
  EXPECT_STREQ(GetRDSProgrammeType(2).rdsKey, "currentaffairs");
  EXPECT_STREQ(GetRDSProgrammeType(2).rbdsKey, "information");
  EXPECT_STREQ(GetRDSProgrammeType(27).rbdsKey, "");
  EXPECT_STREQ(GetRDSProgrammeType(28).rbdsKey, "");
  EXPECT_EQ(GetRDSProgrammeType(31).rdsStringId, 29971);

  EXPECT_STREQ(CLanguageCodes::GetRadioDataLanguage(43), "wln");
  // A number without a language gives this placeholder and not a null pointer.
  EXPECT_STREQ(CLanguageCodes::GetRadioDataLanguage(100), "_?_");

  // The arguments are the upper half of the extended country code, the country digit from the PI
  // code, and the lower half: 0xE, 0xD, 0 stands for code 0xE0 with PI country D.
  EXPECT_STREQ(GetRDSCountryCode(0xE, 0xD, 0), "DE");
  EXPECT_STREQ(GetRDSCountryCode(0xE, 0x1, 0), "DE");
  EXPECT_STREQ(GetRDSCountryCode(0xA, 0xB, 1), "CA");
  // A column or an area outside the table gives null, so a caller has to check before using the
  // result as a string.
  EXPECT_EQ(GetRDSCountryCode(0xA, 0xB, 7), nullptr);
  EXPECT_EQ(GetRDSCountryCode(0xB, 0xB, 1), nullptr);
}

TEST(RadioDataCrcTest, EqualsPythonsCrcHqx)
{
  std::vector<Bytes> buffers;
  std::string hexes;
  for (int n = 0; n < 24; ++n)
  {
    Bytes data;
    // The lengths run from 1 to 23 * 11 + 1 = 254 bytes, and the mix of i and n gives every buffer
    // different contents.
    for (int i = 0; i < n * 11 + 1; ++i)
      data.push_back(static_cast<uint8_t>((i * 37 + n * 101) ^ (i >> 2)));
    for (uint8_t b : data)
    {
      char hex[3];
      std::snprintf(hex, sizeof(hex), "%02x", b);
      hexes += hex;
    }
    hexes += ' ';
    buffers.push_back(data);
  }
  // crc_hqx computes the 16-bit CCITT CRC. Starting from 0xFFFF and inverting the result with the
  // last XOR gives the form that UECPCrc is expected to return.
  const std::string script = "import binascii,sys\n"
                             "for h in sys.argv[1].split():\n"
                             "  print(binascii.crc_hqx(bytes.fromhex(h), 0xFFFF) ^ 0xFFFF)\n";
  std::string output;
  ASSERT_EQ(testsupport::RunToolForOutput({"/usr/bin/python3", "-c", script, hexes}, output), 0);
  std::vector<unsigned> expected;
  for (size_t pos = 0; pos < output.size();)
  {
    size_t end = output.find('\n', pos);
    expected.push_back(static_cast<unsigned>(std::stoul(output.substr(pos, end - pos))));
    pos = end + 1;
  }
  // Has to hold before the loop, which indexes expected by buffer number.
  ASSERT_EQ(expected.size(), buffers.size());
  for (size_t i = 0; i < buffers.size(); ++i)
    EXPECT_EQ(UECPCrc(buffers[i].data(), static_cast<int>(buffers[i].size())), expected[i]) << i;
}

TEST_F(RadioDataTest, FramingStuffingAndErrors)
{
  // "A\xFE" through 0xFD 0x01: the stored character is 0xFE (its own RDS
  // code, 0xFE in Latin-1), not 0xFD followed by 0x01.
  Send(Text(0x02, "NAME\xFEXYZ"));
  // A row holds six service names of eight characters, each followed by a space. The newest is
  // last, at 5 * 9 = 45.
  EXPECT_EQ(rds.GetRadioText(0).substr(45, 9), "NAME\xFEXYZ ");

  struct
  {
    const char* name;
    Bytes bytes;
    const char* logged;
  } cases[] = {
      {"too short",
       {0xFE, 0x00, 0x00, 0x00, 0x01, 0x05, 0x00, 0x00, 0xFF},
       "too short -> garbage ?"},
      {"too long", Bytes(300, 0x20), "too long, garbage ?"},
      {"wrong crc", {}, "wrong CRC # calc = "},
  };
  // With a start byte in front, the 299 bytes of 0x20 are taken as a frame that never ends, until
  // the length limit is passed.
  cases[1].bytes[0] = 0xFE;
  cases[2].bytes = Frame(Text(0x02, "CRCWRONG"));
  // The last byte closes the frame and the CRC stands just before it, so one flipped bit there
  // spoils the sum and leaves the contents intact.
  cases[2].bytes[cases[2].bytes.size() - 2] ^= 0x01;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string before = rds.GetRadioText(0);
    rds.ProcessUECP(c.bytes.data(), static_cast<int>(c.bytes.size()));
    EXPECT_TRUE(log.Has(c.logged)) << log.Text();
    // A rejected frame must leave the text as it was.
    EXPECT_EQ(rds.GetRadioText(0), before);
  }

  // A good frame after the garbage is read again; an unknown second element
  // keeps the first one's effect.
  Send(Concat({Text(0x02, "SECOND  "), Bytes{0x77, 0x00}}));
  EXPECT_EQ(rds.GetRadioText(0).substr(45, 9), "SECOND   ");
}

TEST_F(RadioDataTest, ServiceNamesWithoutRadioText)
{
  // Thirteen names, PS10 to PS22, are one more than two rows of six hold: row 0 has PS17 to PS22,
  // row 1 has PS11 to PS16, and PS10 has dropped out.
  for (int i = 0; i < 13; ++i)
    Send(Text(0x02, "PS" + std::to_string(10 + i) + "    "));
  const std::string newest = rds.GetRadioText(0);
  EXPECT_EQ(newest.size(), 54u);
  EXPECT_EQ(newest.substr(0, 9), "PS17     ");
  EXPECT_EQ(newest.substr(45), "PS22     ");
  EXPECT_EQ(rds.GetRadioText(1).substr(0, 9), "PS11     ");
  EXPECT_EQ(rds.GetRadioText(2), "");
}

TEST_F(RadioDataTest, RadioTextLinesAndLimit)
{
  Send(RadioText("one"));
  Send(RadioText("one"));
  // Differs from the line before in its last letter only, which is enough to count as new; the
  // second "one" was a repetition and added no line.
  Send(RadioText("onf"));
  EXPECT_EQ(rds.GetRadioText(0), "onf");
  EXPECT_EQ(rds.GetRadioText(1), "one");
  EXPECT_EQ(rds.GetRadioText(2), "");
  EXPECT_TRUE(tag->radioText);

  for (const char* text : {"three", "four", "five"})
    Send(RadioText(text));
  // Four lines are kept at first: five, four, three and onf. The line pushed out is "one".
  EXPECT_EQ(rds.GetRadioText(3), "onf") << "the oldest was pushed out";
  // Reading has a side effect: asking for a line beyond the limit makes room for it from the next
  // text on, so the order of these checks matters.
  EXPECT_EQ(rds.GetRadioText(4), "") << "raises the limit to 5";
  Send(RadioText("six"));
  EXPECT_EQ(rds.GetRadioText(4), "onf");

  // Up to seven lines, each with its slot for the repetition test.
  EXPECT_EQ(rds.GetRadioText(6), "");
  for (const char* text : {"seven", "eight", "nine"})
    Send(RadioText(text));
  EXPECT_EQ(rds.GetRadioText(6), "three");
  // The slots fill on to the sixth and seventh.
  Send(RadioText("ten"));
  Send(RadioText("eleven"));
  Send(RadioText("ten"));
  EXPECT_EQ(rds.GetRadioText(0), "eleven") << "a kept line is a repetition";
  EXPECT_EQ(rds.GetRadioText(6), "five");
  EXPECT_EQ(rds.GetRadioText(7), "");

  // Entities are replaced and the text cut; MEL 1 clears.
  Send(RadioText("  Tom &amp; Jerry\r\n"));
  EXPECT_EQ(rds.GetRadioText(0), "Tom & Jerry");
  Send({0x0A, 0x00, 0x00, 0x01, 0x00});
  EXPECT_EQ(rds.GetRadioText(0), "");
}

TEST_F(RadioDataTest, ProgrammeTypeCountryAndLanguage)
{
  Send({0x07, 0x00, 0x00, 0x02});
  EXPECT_EQ(tag->GetField("strRadioStyle"), "currentaffairs");
  // Written past the parser, so that a second write of the style would show.
  tag->fields["strRadioStyle"] = "changed";
  Send({0x07, 0x00, 0x00, 0x02});
  EXPECT_EQ(tag->GetField("strRadioStyle"), "changed") << "the same type changes nothing";

  // PI country D with ECC 0xE0: Germany; language 43.
  Send({0x01, 0x00, 0x00, 0xD3, 0x01, 0x1A, 0x00, 0x00, 0xE0, 0x1A, 0x00, 0x30, 0x2B});
  // The first 0x1A element ends in the country code 0xE0. In the second, 0x30 marks a language and
  // 0x2B is 43.
  EXPECT_EQ(tag->GetField("strCountry"), "DE");
  EXPECT_EQ(tag->GetField("strLanguage"), "wln");
  Send({0x1A, 0x00, 0x30, 0x01});
  EXPECT_TRUE(log.Has("invalid language code 1"));
}

TEST_F(RadioDataTest, TransmitterInfoRejectsColumnsOutsideTheTable)
{
  Send({0x01, 0x00, 0x00, 0xB0, 0x01});
  // Code 0xA7 splits into area 0xA and column 7, for which the table has no entry, so the country
  // is not set.
  Send({0x31, 0x00, 0xA7, 0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(tag->GetField("strCountry"), "");
  EXPECT_TRUE(log.Has("DecodeEPPTransmitterInfo - invalid country code 0xA007"));

  // PI country 1, ECC 0xA0: the United States, so RBDS types.
  Send({0x01, 0x00, 0x00, 0x10, 0x01});
  Send({0x31, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(tag->GetField("strCountry"), "US");
  Send({0x07, 0x00, 0x00, 0x02});
  // The same type 2 gave "currentaffairs" under the German country code; here the country picks
  // the other table.
  EXPECT_EQ(tag->GetField("strRadioStyle"), "information");
}

TEST_F(RadioDataTest, ClockTimeWithLocalOffsets)
{
  // The last byte is the local offset: 0x20 is the minus sign and the low bits count half hours.
  // 0x22 is therefore -2 * 30 = -60 minutes, and 0x03 is +90.
  Send({0x0D, 26, 3, 14, 12, 10, 5, 0, 0x22});
  EXPECT_TRUE(log.Has("Current RDS Data Time: 14.03.26 - UTC: 12:10:05,0.0s - Local: -60 min"))
      << log.Text();
  Send({0x0D, 26, 3, 14, 12, 10, 5, 0, 0x03});
  EXPECT_TRUE(log.Has("Local: +90 min"));
  const auto received = announcements.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].first, "RDSRadioRTC");
  // Local 11:10 then 13:40, back in UTC through the local zone.
  EXPECT_NE(received[0].second["dateTime"].asString().find("2026"), std::string::npos);
  // The exact text depends on the zone of the machine, so only the year and the difference between
  // the two are checked.
  EXPECT_NE(received[1].second["dateTime"].asString(), received[0].second["dateTime"].asString());
}

TEST_F(RadioDataTest, TrafficAnnouncementRaisesAndRestoresVolume)
{
  Send({0x03, 0x00, 0x00, 0x03});
  // The setting of 20 is added as a percentage of full volume: 0.5 + 0.2 = 0.7.
  EXPECT_FLOAT_EQ(volume, 0.7f);
  // A repeated start must not raise the volume again or replace the remembered 0.5; it makes no
  // second announcement either.
  Send({0x03, 0x00, 0x00, 0x03});
  Send({0x03, 0x00, 0x00, 0x02});
  EXPECT_FLOAT_EQ(volume, 0.5f);
  const auto received = announcements.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].first, "RDSRadioTA");
  EXPECT_TRUE(received[0].second["on"].asBoolean());
  EXPECT_FALSE(received[1].second["on"].asBoolean());
  // One notification for the whole announcement: the start shows it, while the repeat and the end
  // do not.
  EXPECT_EQ(toasts, std::vector<int>{2});

  CSettings::Get().SetBool("pvrplayback.trafficadvisory", false);
  Send({0x03, 0x00, 0x00, 0x03});
  EXPECT_EQ(announcements.Received().size(), 2u);
}

TEST_F(RadioDataTest, TrafficMessagesRepeatRule)
{
  Send({0x01, 0x00, 0x00, 0xD3, 0x01});
  // After the identifier, the length 6 and the flags byte come the five message bytes: x is 1, y
  // is 0x0203 and z is 0x0405, high byte first.
  const Bytes group{0x30, 0x06, 0x00, 1, 2, 3, 4, 5};
  Send(group);
  Send(group);
  Bytes urgent = group;
  // Only the flags differ from the group before, and that is enough for an announcement of its
  // own.
  urgent[2] = 0x80;
  Send(urgent);
  // The same kind of message inside another element: the two bytes 0xCD 0x46 precede the flags
  // byte, and x is 9.
  Send({0x46, 0x08, 0xCD, 0x46, 0x00, 9, 8, 7, 6, 5});
  const auto received = announcements.Received();
  // Two equal groups make one announcement; the changed flags and the 0x46 element make one each.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].first, "RDSRadioTMC");
  EXPECT_EQ(received[0].second["channel"].asString(), "Radio Eins");
  EXPECT_EQ(received[0].second["ident"].asInteger(), 0xD301);
  EXPECT_EQ(received[0].second["x"].asInteger(), 1);
  EXPECT_EQ(received[0].second["y"].asUnsignedInteger(), 0x0203u);
  EXPECT_EQ(received[0].second["z"].asUnsignedInteger(), 0x0405u);
  EXPECT_EQ(received[1].second["flags"].asUnsignedInteger(), 0x80u);
  EXPECT_EQ(received[2].second["x"].asInteger(), 9);
}

TEST_F(RadioDataTest, RadioTextPlusTitleAndArtist)
{
  const std::string text = "Song Title by The Band";
  // Title at 0 (10 characters), artist at 14 (8).
  Send(Concat({RadioText(text), RTPlus(false, true, 1, 0, 9, 4, 14, 7)}));
  EXPECT_EQ(music[RadioMusicField::Title], "Song Title");
  EXPECT_EQ(music[RadioMusicField::Artist], "The Band");
  EXPECT_EQ(tag->GetField("strArtist"), "The Band");
  EXPECT_TRUE(tag->radioTextPlus);

  // Without a new radio text the next element changes nothing.
  music.clear();
  Send(RTPlus(true, true, 1, 5, 4, 4, 14, 7));
  EXPECT_TRUE(music.empty());

  // The same title again with the same toggle: nothing; the other toggle:
  // a new item whose artist is emptied, so the channel name stands in.
  Send(Concat({RadioText(text), RTPlus(false, true, 1, 0, 9, 0, 0, 0)}));
  EXPECT_TRUE(music.empty());
  // The added space makes the radio text differ without moving the tagged positions; the "!" and
  // "?" below do the same.
  Send(Concat({RadioText(text + " "), RTPlus(true, true, 1, 0, 9, 0, 0, 0)}));
  EXPECT_EQ(music[RadioMusicField::Title], "Song Title");
  EXPECT_EQ(music[RadioMusicField::Artist], "Radio Eins");

  // A composer stands in for the missing artist.
  tag->fields["strComposer"] = "Bach";
  // Length 3 takes four characters, "Song", and the toggle flips back to false for another new
  // item.
  Send(Concat({RadioText(text + "!"), RTPlus(false, true, 1, 0, 3, 0, 0, 0)}));
  EXPECT_EQ(music[RadioMusicField::Title], "Song");
  EXPECT_EQ(music[RadioMusicField::Artist], "Bach");

  // Running bit clear: the item ends.
  Send(Concat({RadioText(text + "?"), RTPlus(false, false, 0, 0, 0, 0, 0, 0)}));
  EXPECT_EQ(tag->GetField("strTitle"), "");
  EXPECT_EQ(music[RadioMusicField::Album], "");
}

TEST_F(RadioDataTest, RadioTextPlusTagsAndErrors)
{
  const std::string text = "Composer Name www.example.org";
  // "Composer Name" has 13 characters, hence length 12; the website starts at 14 and has 15, hence
  // 14.
  Send(Concat({RadioText(text), RTPlus(false, true, 8, 0, 12, 29, 14, 14)}));
  EXPECT_EQ(tag->GetField("strComposer"), "Composer Name");
  // No programme type was sent: the composer tag sets the style as well.
  EXPECT_EQ(tag->GetField("strRadioStyle"), "classical");
  EXPECT_EQ(tag->GetField("strProgWebsite"), "www.example.org");

  // Start 60 + length 4 + 1 reaches 65: tag 1 is skipped, tag 2 kept.
  Send(Concat({RadioText(text + "x"), RTPlus(false, true, 9, 60, 4, 12, 0, 7)}));
  EXPECT_TRUE(log.Has("(tag#1 = Typ/Start/Len): 9/60/4 (Start+Length > 'RT-MEL' !)"));
  EXPECT_EQ(tag->GetField("strBand"), "");
  ASSERT_EQ(tag->lines.size(), 1u);
  // Each tag is checked by itself, so the bad first one does not cost the second, which is stored
  // as an info line and not as a field.
  EXPECT_EQ(tag->lines[0].second, "Composer");

  // Toggle and running with the pair (29, 4): ignored.
  Send(Concat({RadioText(text + "y"), RTPlus(true, true, 29, 0, 3, 4, 9, 3)}));
  EXPECT_EQ(tag->GetField("strArtist"), "");

  // A wrong length is a parse error.
  Bytes wrong = RTPlus(false, true, 9, 0, 3, 0, 0, 0);
  // Byte 1 is the element's length. Send still builds a valid frame around it, so the error comes
  // from the radio text plus parser and not from the CRC check.
  wrong[1] = 0x07;
  Send(Concat({RadioText(text + "z"), wrong}));
  EXPECT_TRUE(log.Has("RTp-Error: Length not correct (MEL= 7)"));
}

TEST_F(RadioDataTest, ThreadResetsOnFlushAndWaitsWhilePaused)
{
  DemuxStreamHints hints;
  hints.type = 6;
  ASSERT_TRUE(rds.OpenStream(hints));
  // The packet goes into the message and the message to the player; the test keeps no pointer to
  // either and frees neither.
  auto packet = [](const Bytes& bytes) {
    DemuxPacket* p = CDVDDemuxUtils::AllocateDemuxPacket(static_cast<int>(bytes.size()));
    std::memcpy(p->pData, bytes.data(), bytes.size());
    p->iSize = static_cast<int>(bytes.size());
    return new CDVDMsgDemuxerPacket(p);
  };
  rds.SendMessage(packet(Frame(RadioText("hello"))), 0);
  EXPECT_TRUE(testsupport::Eventually([&] { return rds.GetRadioText(0) == "hello"; }));

  rds.SendMessage(new CDVDMsgInt(CDVDMsg::PLAYER_SETSPEED, 0), 1);
  // Sent at priority 0 while the speed is 0, so it stays queued. The speed and reset messages have
  // priority 1 and are handled even during the pause.
  rds.SendMessage(packet(Frame(RadioText("paused"))), 0);
  rds.SendMessage(new CDVDMsg(CDVDMsg::GENERAL_RESET_DECODER), 1);
  // The reset empties the text but not the queue: "paused" is still there and shows once the speed
  // is 1000 again.
  EXPECT_TRUE(testsupport::Eventually([&] { return rds.GetRadioText(0).empty(); }));
  rds.SendMessage(new CDVDMsgInt(CDVDMsg::PLAYER_SETSPEED, 1000), 1);
  EXPECT_TRUE(testsupport::Eventually([&] { return rds.GetRadioText(0) == "paused"; }));
  rds.Flush();
  EXPECT_TRUE(testsupport::Eventually([&] { return rds.GetRadioText(0).empty(); }));
  // Another channel's stream opens over this one.
  ASSERT_TRUE(rds.OpenStream(hints));
  rds.SendMessage(packet(Frame(RadioText("next channel"))), 0);
  // The stream was not closed in between, so opening over a running one has to leave a thread that
  // still reads packets.
  EXPECT_TRUE(testsupport::Eventually([&] { return rds.GetRadioText(0) == "next channel"; }));
  rds.CloseStream(false);
}
