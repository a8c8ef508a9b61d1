// The channel record: what a back-end's record gives it, the user's
// changes that survive the back-end's, its texts and its JSON form.
#include "pvr/channels/PVRChannel.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "gui/LocalizeStrings.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace
{

using PVR::CPVRChannel;

// Expected texts are built from the same loaded string table the channel reads, so rewording the
// language file does not break these tests.
std::string Text(uint32_t id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

// The name also shapes the icon path and stream URL, so a rename by the back-end moves all three:
// "Renamed" gives "/icons/Renamed.png".
PVR_CHANNEL_INFO Record(uint32_t uid, const std::string& name, uint32_t number = 7,
                        uint32_t subNumber = 0)
{
  // The braces zero every field not set below; a test that needs another value, such as an
  // encryption id, sets it on the returned copy.
  PVR_CHANNEL_INFO info{};
  info.iUniqueId = uid;
  info.iChannelNumber = number;
  info.iSubChannelNumber = subNumber;
  PVR::SetRecordText(info.strChannelName, name);
  PVR::SetRecordText(info.strIconPath, "/icons/" + name + ".png");
  PVR::SetRecordText(info.strStreamURL, "http://127.0.0.1:9/" + name);
  return info;
}

// The string table is one shared instance, so it is loaded once for the suite and not before each
// test. A failed load is reported here, ahead of the texts that depend on it.
class PVRChannelTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // The language file is read through the program's file access.
    testsupport::WireVfs();
    ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadPoFile(
        testsupport::ShippedEnglishFile(), true));
  }
};

TEST_F(PVRChannelTest, NamesComeFromTheBackEndUnlessTheUserGaveOne)
{
  // With an empty name in the record, the channel builds one from text 19029 and its unique id,
  // here 42. That made-up name must not count as a change.
  CPVRChannel unnamed(Record(42, ""), 3);
  EXPECT_EQ(Text(19029) + " 42", unnamed.ChannelName());
  EXPECT_FALSE(unnamed.IsChanged());

  CPVRChannel channel(Record(5, "Five", 7), 3);
  // An empty name: the numbered name, or the back-end's when the user
  // cleared it.
  EXPECT_TRUE(channel.SetChannelName("", false));
  // Text 19085 is a format string that takes the channel number, so the expected name is printed
  // with the 7 given to the record.
  char numbered[64];
  std::snprintf(numbered, sizeof(numbered), Text(19085).c_str(), 7);
  EXPECT_EQ(numbered, channel.ChannelName());
  EXPECT_TRUE(channel.SetChannelName("Mine", true));
  EXPECT_TRUE(channel.IsUserSetName());
  EXPECT_TRUE(channel.SetChannelName("", true));
  EXPECT_EQ("Five", channel.ChannelName());
  EXPECT_FALSE(channel.IsUserSetName());

  // The user's name and icon survive the back-end's next list; the others
  // follow it.
  struct Case
  {
    bool userName;
    bool userIcon;
    std::string name;
    std::string icon;
  };
  // All four combinations of the two flags are run, which shows that name and icon are kept
  // independently: a user's name does not hold back the back-end's new icon, nor the reverse.
  const Case cases[] = {{false, false, "Renamed", "/icons/Renamed.png"},
                        {true, false, "Mine", "/icons/Renamed.png"},
                        {false, true, "Renamed", "/mine.png"},
                        {true, true, "Mine", "/mine.png"}};
  for (const Case& c : cases)
  {
    CPVRChannel stored(Record(5, "Five"), 3);
    if (c.userName)
      stored.SetChannelName("Mine", true);
    if (c.userIcon)
      stored.SetIconPath("/mine.png", true);
    stored.ClearChanged();
    const CPVRChannel delivered(Record(5, "Renamed"), 3);
    stored.MergeFromAddon(delivered);
    // The two flags are printed on failure, so "10" points to the row with a user name and no user
    // icon.
    EXPECT_EQ(c.name, stored.ChannelName()) << c.userName << c.userIcon;
    EXPECT_EQ(c.icon, stored.IconPath()) << c.userName << c.userIcon;
  }

  // A user-set icon that is empty is refilled.
  CPVRChannel iconless(Record(6, "Six"), 3);
  // Setting an empty path as the user does not leave the user flag on. That is why the merge below
  // may fill the icon in again from the record.
  iconless.SetIconPath("", true);
  EXPECT_FALSE(iconless.IsUserSetIcon());
  iconless.MergeFromAddon(CPVRChannel(Record(6, "Six"), 3));
  EXPECT_EQ("/icons/Six.png", iconless.IconPath());
}

TEST_F(PVRChannelTest, WhatMarksTheRecordChanged)
{
  CPVRChannel channel(Record(5, "Five", 7), 3);
  // A new number from the back-end is taken but is no change of the row.
  EXPECT_FALSE(channel.MergeFromAddon(CPVRChannel(Record(5, "Five", 9, 1), 3)));
  // The merge returned false, yet the back-end's numbers moved from 7.0 to 9.1. A caller can't
  // take a false result to mean that nothing was copied.
  EXPECT_EQ(9, channel.AddonNumber());
  EXPECT_EQ(1, channel.AddonSubNumber());
  EXPECT_FALSE(channel.IsChanged());

  EXPECT_TRUE(channel.EPGEnabled());
  EXPECT_TRUE(channel.SetHidden(true));
  EXPECT_FALSE(channel.EPGEnabled());
  EXPECT_TRUE(channel.IsChanged());
  EXPECT_TRUE(channel.SetHidden(false));
  EXPECT_TRUE(channel.EPGEnabled());
  // The setter's result tells whether the value differed: hiding and showing both returned true,
  // while showing an already visible channel returns false.
  EXPECT_FALSE(channel.SetHidden(false));

  channel.ClearChanged();
  // Numbers set by the program leave the changed flag alone too. The flag was cleared just before,
  // so the check can't be confused by the earlier SetHidden calls.
  channel.SetNumbers(7, 2);
  EXPECT_FALSE(channel.IsChanged());
  EXPECT_EQ("7.2", channel.NumberText());
  // A sub-number of 0 means there is none, so the text is "7" and not "7.0".
  channel.SetNumbers(7, 0);
  EXPECT_EQ("7", channel.NumberText());

  // Identity is kind, unique id and client; never the row.
  CPVRChannel same(Record(5, "Other"), 3);
  // The two channels now differ in both name and row id and must still compare equal; the next two
  // checks vary only the client, then only the unique id.
  same.SetChannelID(99);
  EXPECT_TRUE(channel == same);
  EXPECT_TRUE(channel != CPVRChannel(Record(5, "Five"), 4));
  EXPECT_TRUE(channel != CPVRChannel(Record(6, "Five"), 3));
}

TEST_F(PVRChannelTest, EncryptionNamesAndIds)
{
  struct Case
  {
    int id;
    std::string name;
    bool encrypted;
  };
  // The rows cover the edges of the id: -1 gives a name without a number, 0 is known but not
  // encrypted, and 0x9999 has no name of its own, so it falls back to the text used for -1 with
  // its id added. Ids are shown as four upper-case hex digits, so 0x00A0 reads "(00A0)".
  const Case cases[] = {{-1, Text(13205), false},
                        {0, Text(19013) + " (0000)", false},
                        {0x00A0, Text(338) + " (00A0)", true},
                        {0x4A65, "SkyCrypt (4A65)", true},
                        {0x9999, Text(13205) + " (9999)", true}};
  for (const Case& c : cases)
  {
    PVR_CHANNEL_INFO info = Record(1, "One");
    // The cast turns -1 into 4294967295, which the channel must still take as the -1 case and not
    // as a large, encrypted id.
    info.iEncryptionSystem = static_cast<uint32_t>(c.id);
    const CPVRChannel channel(info, 1);
    EXPECT_EQ(c.name, channel.EncryptionName()) << c.id;
    EXPECT_EQ(c.encrypted, channel.IsEncrypted()) << c.id;
    EXPECT_FALSE(channel.EncryptionName().empty()) << c.id;
  }
  // A channel built without any record gives the same text as id -1.
  EXPECT_EQ(Text(13205), CPVRChannel(true).EncryptionName());
}

TEST_F(PVRChannelTest, SerializedForScriptsAndJsonRpc)
{
  // The name holds a two-byte UTF-8 letter and double quotes, so both it and the icon path made
  // from it need correct escaping in the JSON. The space after \xA9 also ends the hex escape.
  CPVRChannel channel(Record(5, "Caf\xC3\xA9 \"TV\""), 3);
  channel.SetChannelID(12);
  channel.SetLocked(true);
  channel.SetNumbers(4, 1);
  CVariant never(CVariant::VariantTypeObject);
  channel.Serialize(never);
  CPVRChannel watched(Record(6, "Six"), 3);
  // 2026-07-01 12:00 UTC: the same day in every time zone within 11 hours.
  watched.SetLastWatched(1782907200);
  CVariant once(CVariant::VariantTypeObject);
  watched.Serialize(once);

  testsupport::CTempFolder folder("pemtar-pvrchannel");
  // Each temporary stream is closed at the end of its statement, so the files are complete before
  // Python opens them.
  std::ofstream(folder.Path("never.json")) << CJsonWriter::Write(never, true);
  std::ofstream(folder.Path("once.json")) << CJsonWriter::Write(once, true);
  const std::string check = R"(import json, sys
never = json.load(open(sys.argv[1]))
once = json.load(open(sys.argv[2]))
keys = ["channelid", "channeltype", "hidden", "locked", "icon", "channel", "lastplayed",
        "channelnumber", "subchannelnumber"]
assert sorted(never) == sorted(keys), sorted(never)
assert never["channelid"] == 12 and never["channeltype"] == "tv"
assert never["hidden"] is False and never["locked"] is True
assert never["icon"] == "/icons/Caf\u00e9 \"TV\".png"
assert never["channel"] == "Caf\u00e9 \"TV\"", never["channel"]
assert never["lastplayed"] == "", never["lastplayed"]
assert never["channelnumber"] == 4 and never["subchannelnumber"] == 1
assert once["lastplayed"] == "2026-07-01", once["lastplayed"]
assert once["channelid"] == -1
print("ok")
)";
  std::ofstream(folder.Path("check.py")) << check;
  std::string output;
  // A failed Python assert ends the script with a non-zero code; the "ok" compared below shows
  // that it ran to its last line.
  EXPECT_EQ(0, testsupport::RunToolForOutput({"/usr/bin/python3", folder.Path("check.py"),
                                              folder.Path("never.json"), folder.Path("once.json")},
                                             output))
      << output;
  EXPECT_EQ("ok\n", output);
}

} // namespace
