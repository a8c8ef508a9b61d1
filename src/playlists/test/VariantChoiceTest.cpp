/*
 * Checks how a variant stream is picked from an HLS master playlist. The first test parses single
 * stream info lines into attribute maps. The others serve master playlists from a local nginx and
 * compare the chosen address with the expected one; whenever no variant can be chosen, the address
 * passed in has to come back unchanged.
 */
#include "playlists/PlayListM3U.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

using PLAYLIST::CPlayListM3U;

namespace
{

TEST(VariantChoiceTest, StreamInfoAttributes)
{
  struct Case
  {
    const char* line;
    std::map<std::string, std::string> attributes;
  };
  // Blanks around names and values are dropped, and a part without "=" such as NOVALUE adds
  // nothing. In the quoted codec list the part after the comma has no "=" either, so only its
  // first half is kept. Of A=1=2 and A=3 the result is "3".
  const Case cases[] = {
      {"#EXT-X-STREAM-INF:", {}},
      {"#EXT-X-STREAM-INF:BANDWIDTH=800000, RESOLUTION = 640x360",
       {{"BANDWIDTH", "800000"}, {"RESOLUTION", "640x360"}}},
      // The comma of a quoted list splits it; the bandwidth is still read.
      {"#EXT-X-STREAM-INF:CODECS=\"mp4a.40.2,avc1.4d401e\",BANDWIDTH=1400000",
       {{"CODECS", "\"mp4a.40.2"}, {"BANDWIDTH", "1400000"}}},
      {"#EXT-X-STREAM-INF:A=1=2,A=3,NOVALUE", {{"A", "3"}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(CPlayListM3U::ParseStreamInfoLine(c.line), c.attributes);
  }
}

TEST(VariantChoiceTest, ChoosesTheBestVariantWithinTheLimit)
{
  testsupport::WireVfs();
  testsupport::CNginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  std::filesystem::create_directories(nginx.Root() / "hls");
  testsupport::WriteFile(nginx.Root() / "hls" / "master.m3u8",
                         "#EXTM3U\n"
                         "#EXT-X-STREAM-INF:BANDWIDTH=800000,CODECS=\"mp4a.40.2,avc1.4d401e\"\n"
                         "low/index.m3u8\n"
                         "#EXT-X-STREAM-INF:CODECS=\"mp4a.40.2,avc1.4d401f\",BANDWIDTH=1400000\n"
                         "  http://cdn.example.com/mid/index.m3u8  \n"
                         "#EXT-X-STREAM-INF:BANDWIDTH=2500000\n"
                         "high/index.m3u8\n");
  // The options after "|" are not part of the address sent to the server, yet they must be carried
  // over to whichever variant is chosen.
  const std::string master = nginx.Url("hls/master.m3u8") + "|User-Agent=Tester";
  struct Case
  {
    unsigned int limit;
    std::string expected;
  };
  // The limit counts in thousands of the BANDWIDTH unit: 1500 admits 1400000 but not 2500000, and
  // 1000 admits only 800000. With 500 nothing fits and the master comes back. Relative variants
  // resolve against the hls folder, while the absolute one is used as it stands, without its
  // surrounding blanks.
  const Case cases[] = {
      {1500, "http://cdn.example.com/mid/index.m3u8|User-Agent=Tester"},
      {1000, nginx.Url("hls/low/index.m3u8") + "|User-Agent=Tester"},
      {3000, nginx.Url("hls/high/index.m3u8") + "|User-Agent=Tester"},
      {500, master},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(CPlayListM3U::ChooseVariantByBandwidth(master, c.limit), c.expected);
  }
  // Nothing is expected to listen on a free port, so the read fails and the input must be returned
  // with its options.
  const std::string unreachable = "http://127.0.0.1:" +
                                  std::to_string(testsupport::FreeLoopbackPort()) +
                                  "/master.m3u8|User-Agent=Tester";
  EXPECT_EQ(CPlayListM3U::ChooseVariantByBandwidth(unreachable, 1500), unreachable);
}

TEST(VariantChoiceTest, ReadsNoMoreThanTheSizeLimit)
{
  testsupport::WireVfs();
  testsupport::CNginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  // The fitting variant stands beyond the first mebibyte.
  testsupport::WriteFile(nginx.Root() / "big.m3u8",
                         "#EXTM3U\n" + std::string(1024 * 1024, '#') +
                             "\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nfar.m3u8\n");
  // The variant starts after 8 + 1048576 + 1 bytes. Its bandwidth of 1000 would fit the limit of
  // 1500, so getting the master back shows that reading stopped before it.
  const std::string master = nginx.Url("big.m3u8");
  EXPECT_EQ(CPlayListM3U::ChooseVariantByBandwidth(master, 1500), master);
}

} // namespace
