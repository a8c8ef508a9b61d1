/*
 * Checks the command line in three stages: single switches with their values, whole argument
 * lists, and the choice of members by the resulting masks and times. Switch errors do not come
 * back as return values here but are read from the shared ErrorState, so the tests reset it before
 * they rely on its code. The matching tests fill the mask fields directly and use small headers
 * from Member, without opening an archive.
 */
#include "filesystem/protocols/lib/RarCommandLine.h"
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/RarHeaders.h"

#include <gtest/gtest.h>

#include <string>

using namespace RarPort;

namespace
{

FileHeader Member(const std::string& name)
{
  FileHeader header;
  header.headType = FILE_HEAD;
  header.fileName = name;
  // The fixed date is what the time bound in MatchesMember's test is compared with.
  header.mtime.SetFromText("20110626");
  return header;
}

} // namespace

TEST(RarCommandLineTest, ParsesSwitchValues)
{
  struct Case
  {
    const char* size;
    int64_t bytes;
  };
  // Lower-case units count in 1024s and upper-case ones in 1000s: 5m is 5 * 1048576 = 5242880, 5M
  // is 5000000. A bare number counts thousands, so 7 gives 7000. The f unit takes 1440 but not
  // 1441, and -1 stands for a refused text.
  const Case sizes[] = {
      {"5m", 5242880}, {"5M", 5000000}, {"1440f", 1457664}, {"360F", 362496},
      {"100b", 100},   {"2k", 2048},    {"3K", 3000},       {"1g", 1073741824},
      {"7", 7000},     {"1441f", -1},   {"5x", -1},         {"", -1},
  };
  for (const Case& c : sizes)
    EXPECT_EQ(ParseVolumeSize(c.size), c.bytes) << c.size;

  ErrorState::Current().Reset();
  RarCommandLine command;
  command.ApplySwitch("v5m");
  // A second size does not replace the first but is queued for later volumes.
  command.ApplySwitch("v1440f");
  EXPECT_EQ(command.volSize, 5242880);
  ASSERT_EQ(command.nextVolSizes.size(), 1u);
  EXPECT_EQ(command.nextVolSizes[0], 1457664);
  command.ApplySwitch("va");
  EXPECT_EQ(command.volSize, RarCommandLine::VOLSIZE_AUTO);
  command.ApplySwitch("v-");
  EXPECT_EQ(command.volSize, 0);
  EXPECT_EQ(ErrorState::Current().Code(), RAR_SUCCESS);

  command.ApplySwitch("mdc");
  EXPECT_EQ(command.winSize, 0x40000u);
  command.ApplySwitch("md3m");
  EXPECT_EQ(command.winSize, 0x400000u) << "an invalid dictionary becomes 4 MiB";
  EXPECT_EQ(ErrorState::Current().Code(), RAR_USER_ERROR);

  // Clears the error left by the bad dictionary size, which would otherwise hide a missing one
  // here.
  ErrorState::Current().Reset();
  command.ApplySwitch("qq");
  EXPECT_EQ(ErrorState::Current().Code(), RAR_USER_ERROR) << "unknown switch";
}

TEST(RarCommandLineTest, AppliesSwitchesToFields)
{
  RarCommandLine command;
  command.AddArgument("-psecret");
  command.AddArgument("-ep1");
  command.AddArgument("-o-");
  command.AddArgument("-cl");
  command.AddArgument("-ts");
  // Comes after -ts and takes back only the modification time, so that field ends at 0 while the
  // creation time keeps 4.
  command.AddArgument("-tsm-");
  command.AddArgument("-ver3");
  command.AddArgument("-ms");
  command.AddArgument("--");
  command.AddArgument("x");
  command.AddArgument("-archive.rar");
  command.AddArgument("*.txt");
  command.FinishArguments();
  EXPECT_EQ(command.password, "secret");
  EXPECT_EQ(command.excludePath, EXCL_BASEPATH);
  EXPECT_EQ(command.overwrite, 2);
  EXPECT_EQ(command.convertNames, 2);
  EXPECT_EQ(command.xTimeMtime, 0);
  EXPECT_EQ(command.xTimeCtime, 4);
  // The stored value is one more than the number given: -ver3 yields 4.
  EXPECT_EQ(command.versionControl, 4);
  EXPECT_EQ(command.command, "x");
  ASSERT_EQ(command.archiveNames.size(), 1u);
  EXPECT_EQ(command.archiveNames[0], "-archive.rar") << "after -- nothing is a switch";
  ASSERT_EQ(command.fileMasks.size(), 1u);
  EXPECT_FALSE(command.test);
  EXPECT_FALSE(command.storeMasks.empty());
  // The -ms switch came without a list, so the masks found here are built-in defaults.
  EXPECT_EQ(command.storeMasks.front(), "*.ace");

  RarCommandLine passwordLimit;
  passwordLimit.ApplySwitch(("p" + std::string(200, 'x')).c_str());
  EXPECT_EQ(passwordLimit.password.size(), 127u);
}

TEST(RarCommandLineTest, MatchesMembers)
{
  RarCommandLine command;
  command.fileMasks = {"*", "movie.avi"};
  // Starts as true so that the false below shows the call has written it.
  bool exact = true;
  // The first mask wins and is no exact match, so no early stop follows.
  EXPECT_EQ(command.MatchesMember(Member("movie.avi"), &exact), 1);
  EXPECT_FALSE(exact);

  command.fileMasks = {"movie.avi"};
  EXPECT_EQ(command.MatchesMember(Member("MOVIE.AVI"), &exact), 1);
  EXPECT_TRUE(exact);
  // A mask without a folder does not reach a member inside one.
  EXPECT_EQ(command.MatchesMember(Member("extras/movie.avi"), &exact), 0);

  command.fileMasks = {"*"};
  command.excludeMasks = {"*.nfo"};
  EXPECT_EQ(command.MatchesMember(Member("a.nfo"), &exact), 0);
  EXPECT_EQ(command.MatchesMember(Member("a.avi"), &exact), 1);
  // Include masks narrow the choice further: a.avi still fits "*" but is now left out.
  command.includeMasks = {"*.mkv"};
  EXPECT_EQ(command.MatchesMember(Member("a.avi"), &exact), 0);
  EXPECT_EQ(command.MatchesMember(Member("b.mkv"), &exact), 1);

  RarCommandLine timed;
  timed.fileMasks = {"*"};
  timed.fileTimeBefore.SetFromText("20110626");
  // The bound is strict, so a member dated exactly on it is not taken; moving the bound to 2012
  // lets it in.
  EXPECT_EQ(timed.MatchesMember(Member("a"), &exact), 0) << "not earlier than the bound";
  timed.fileTimeBefore.SetFromText("2012");
  EXPECT_EQ(timed.MatchesMember(Member("a"), &exact), 1);

  // Unicode members compare their wide names with the mask.
  FileHeader unicode = Member("garbled");
  unicode.flags |= LHD_UNICODE;
  unicode.fileNameW = L"\u8868/\u30d5\u30a1\u30a4\u30eb";
  RarCommandLine wide;
  // The same name as UTF-8 bytes, so a match shows that mask and wide name are compared in one
  // encoding.
  wide.fileMasks = {"\xE8\xA1\xA8/\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"};
  EXPECT_EQ(wide.MatchesMember(unicode, &exact), 1);
  EXPECT_TRUE(exact);
  wide.fileMasks = {"garbled"};
  EXPECT_EQ(wide.MatchesMember(unicode, &exact), 0);

  EXPECT_EQ(command.MatchesMember(Member(std::string(1024, 'a')), &exact), 0)
      << "names of 1,024 bytes never match";
}
