// The renderer device as the wiring builds it, on a kit context of the
// test's own: a python3 SOAP client (urllib) drives its actions, python3's
// urllib reads "/thumb", and announcements drive its state variables.

#include "network/upnp/renderer/UPnPRenderer.h"
#include "application/ServiceWiring.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "network/upnp/UPnPServices.h"
#include "testsupport/Eventually.h"
#include "testsupport/SoapScript.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;
using UPNP::CUPnPRenderer;

namespace
{
// The full type goes into the SOAP call itself, while Soap maps it to the short name in the
// control path; another service needs a branch there too.
constexpr const char* AVTransport = "urn:schemas-upnp-org:service:AVTransport:1";
constexpr const char* RenderingControl = "urn:schemas-upnp-org:service:RenderingControl:1";
constexpr const char* ConnectionManager = "urn:schemas-upnp-org:service:ConnectionManager:1";

using Answer = testsupport::SoapStatus;

// Drives the renderer over HTTP, so a request passes through the kit's parsing and argument checks
// before it reaches a handler. gtest builds a new fixture object per test, so a URI or volume
// stored by one test is not seen by the next.
class UPnPRendererTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The skip returns from SetUp, but gtest still runs TearDown, which therefore has to cope with
    // a null m_renderer.
    if (!testsupport::HaveTool("/usr/bin/python3"))
      GTEST_SKIP() << "python3 is not installed";
    // The wiring has to run first: it fills the createRenderer slot that the next line calls.
    WireServices();
    m_renderer = GetServices<UPnPServices>()->createRenderer("Test Renderer", "", 0);
    ASSERT_TRUE(m_renderer);
    m_kit.Start();
    ASSERT_EQ(NPT_SUCCESS, m_kit.AddDevice(m_renderer));
    const std::string location = m_renderer->GetDescriptionURL();
    m_base = location.substr(0, location.find('/', location.find("://") + 3));
  }

  void TearDown() override
  {
    // The device leaves the kit before the kit stops, and the test's own reference goes last, so
    // the renderer outlives the kit's use of it here.
    if (m_renderer)
      m_kit.RemoveDevice(m_renderer);
    m_kit.Stop();
    m_renderer.reset();
  }

  Answer Soap(const std::string& service, const std::string& action,
              const std::vector<std::string>& arguments) const
  {
    // A service other than the first two falls through to ConnectionManager, a mistyped one
    // included.
    const std::string name = service == AVTransport        ? "AVTransport"
                             : service == RenderingControl ? "RenderingControl"
                                                           : "ConnectionManager";
    return testsupport::ReadSoapStatus(
        testsupport::RunSoap(m_base + "/" + name + "/control", service, action, arguments));
  }

  // The status code of a GET of the renderer's path.
  std::string Get(const std::string& path) const
  {
    std::string output;
    // The empty ProxyHandler keeps proxy settings of the environment out of the request. urllib
    // raises HTTPError for a 404, so the code is printed from the exception; another failure, such
    // as a timeout, is not caught and prints no code.
    testsupport::RunToolForOutput(
        {"/usr/bin/python3", "-c",
         "import sys, urllib.request, urllib.error\n"
         "o = urllib.request.build_opener(urllib.request.ProxyHandler({}))\n"
         "try:\n"
         "    print(o.open(sys.argv[1], timeout=10).status)\n"
         "except urllib.error.HTTPError as e:\n"
         "    print(e.code)\n",
         m_base + path},
        output);
    // print ends its line with a newline, which would make the comparison with "404" fail.
    while (!output.empty() && output.back() == '\n')
      output.pop_back();
    return output;
  }

  PLT_UPnP m_kit;
  std::shared_ptr<UPNP::CUPnPRendererHost> m_renderer;
  std::string m_base;
};
} // namespace

TEST(UPnPRendererValuesTest, VolumeNumbersTimesAndUris)
{
  // Volume 100 gives (1536000 - 15360) / 100 = 15206.4 and 50 gives 7526.4, both cut to whole
  // numbers. Volume 0 gives -153.6, which becomes -153 and not -154, since the division truncates
  // towards zero.
  EXPECT_EQ("15206", CUPnPRenderer::VolumeDB(100));
  EXPECT_EQ("-153", CUPnPRenderer::VolumeDB(0));
  EXPECT_EQ("7526", CUPnPRenderer::VolumeDB(50));
  // The C library's strtod would accept "nan", "inf" and "0x50" as numbers; these rows hold
  // ParseVolume to plain decimals, so "0x50" ends at the x and gives 0.
  const std::pair<const char*, double> volumes[] = {
      {"50", 50}, {"  42.5x", 42.5}, {"-3", -3},  {"loud", 0}, {"", 0},  {"nan", 0},
      {"inf", 0}, {"0x50", 0},       {".5", 0.5}, {"7.", 7},   {"-", 0}, {".", 0}};
  for (const auto& [text, number] : volumes)
    EXPECT_DOUBLE_EQ(number, CUPnPRenderer::ParseVolume(text)) << text;
  EXPECT_EQ("00:01:30", CUPnPRenderer::TimeText(90));
  EXPECT_EQ("02:00:05", CUPnPRenderer::TimeText(7205));
  EXPECT_EQ(2297u, UPNP::CUPnPRendererHost::SinkProtocolInfo().size());

  // The scheme is compared without regard to case, a bare path counts as local, and smb is refused
  // here because no source protocols are passed.
  const std::pair<const char*, bool> uris[] = {{"http://192.0.2.1/film.mp4", true},
                                               {"HTTPS://example.org/a.mkv", true},
                                               {"rtsp://cam/stream", true},
                                               {"rtmp://live/x", true},
                                               {"upnp://uuid/1", true},
                                               {"file:///etc/passwd", false},
                                               {"/home/user/film.mkv", false},
                                               {"special://profile/guisettings.xml", false},
                                               {"plugin://plugin.video.x/", false},
                                               {"script://script.x/", false},
                                               {"smb://server/share/film.mkv", false},
                                               {"", false}};
  for (const auto& [uri, playable] : uris)
    EXPECT_EQ(playable, CUPnPRenderer::IsPlayableUri(uri)) << uri;
  // A share plays only with a source of its protocol.
  EXPECT_TRUE(CUPnPRenderer::IsPlayableUri("smb://server/share/film.mkv", {"smb"}));
  EXPECT_FALSE(CUPnPRenderer::IsPlayableUri("nfs://server/export/film.mkv", {"smb"}));
  // Being listed as a source protocol does not make file playable; the list matters for share
  // protocols.
  EXPECT_FALSE(CUPnPRenderer::IsPlayableUri("file:///etc/passwd", {"smb", "file"}));
}

TEST_F(UPnPRendererTest, ActionsAnswerFromTheStateAndRefuseWhatTheyMust)
{
  const Answer protocols = Soap(ConnectionManager, "GetProtocolInfo", {});
  // An assertion and not an expectation, because at() below throws when a failed call brought no
  // Sink argument.
  ASSERT_EQ("ok", protocols.status);
  EXPECT_EQ(UPNP::CUPnPRendererHost::SinkProtocolInfo(), protocols.args.at("Sink"));

  // The idle state has to be read before the table runs: the row that stores a URI moves the
  // transport from NO_MEDIA_PRESENT to STOPPED.
  const Answer idle = Soap(AVTransport, "GetTransportInfo", {"InstanceID=0"});
  EXPECT_EQ("NO_MEDIA_PRESENT", idle.args.at("CurrentTransportState"));
  EXPECT_EQ("OK", idle.args.at("CurrentTransportStatus"));
  const Answer media = Soap(AVTransport, "GetMediaInfo", {"InstanceID=0"});
  EXPECT_EQ("", media.args.at("NextURI"));

  // The rows run in order against one device, so a new row that stores or plays something changes
  // what the later rows and the checks after the loop see.
  const struct
  {
    const char* service;
    const char* action;
    std::vector<std::string> arguments;
    const char* status;
  } cases[] = {
      {AVTransport, "GetTransportInfo", {"InstanceID=1"}, "error 718"},
      {RenderingControl, "GetVolume", {"InstanceID=2", "Channel=Master"}, "error 718"},
      // Nothing plays: a seek fails after the handler's invalid state.
      {AVTransport, "Seek", {"InstanceID=0", "Unit=REL_TIME", "Target=0:01:30"}, "error 501"},
      {AVTransport,
       "SetAVTransportURI",
       {"InstanceID=0", "CurrentURI=file:///etc/passwd", "CurrentURIMetaData="},
       "error 716"},
      {AVTransport,
       "SetAVTransportURI",
       {"InstanceID=0", "CurrentURI=special://masterprofile/", "CurrentURIMetaData="},
       "error 716"},
      {AVTransport,
       "SetNextAVTransportURI",
       {"InstanceID=0", "NextURI=/etc/passwd", "NextURIMetaData="},
       "error 716"},
      // A network URI is kept for a later Play while nothing plays.
      {AVTransport,
       "SetAVTransportURI",
       {"InstanceID=0", "CurrentURI=http://192.0.2.1/a.mp4", "CurrentURIMetaData="},
       "ok"},
      {AVTransport,
       "SetNextAVTransportURI",
       {"InstanceID=0", "NextURI=http://192.0.2.1/b.mp4", "NextURIMetaData="},
       "error 501"},
      {AVTransport, "SetPlayMode", {"InstanceID=0", "NewPlayMode=SHUFFLE"}, "error 712"},
      {AVTransport, "SetPlayMode", {"InstanceID=0", "NewPlayMode=NORMAL"}, "ok"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.action) + " " + c.arguments.back());
    EXPECT_EQ(c.status, Soap(c.service, c.action, c.arguments).status);
  }
  // The row with b.mp4 ran after the stored a.mp4 and failed, so it must have left CurrentURI
  // alone.
  const Answer stored = Soap(AVTransport, "GetTransportInfo", {"InstanceID=0"});
  EXPECT_EQ("STOPPED", stored.args.at("CurrentTransportState"));
  EXPECT_EQ("http://192.0.2.1/a.mp4",
            Soap(AVTransport, "GetMediaInfo", {"InstanceID=0"}).args.at("CurrentURI"));
}

TEST_F(UPnPRendererTest, VolumeAnnouncementsBecomeTheRenderingState)
{
  // Neighbouring rows differ in volume, so the wait below cannot end early on the value the
  // previous row left behind.
  const struct
  {
    int64_t volume;
    bool muted;
    const char* db;
  } cases[] = {{100, false, "15206"}, {0, true, "-153"}, {50, false, "7526"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.volume);
    CVariant data(CVariant::VariantTypeObject);
    data["volume"] = c.volume;
    data["muted"] = c.muted;
    // Another sender changes nothing.
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Application, "other",
                                                               "OnVolumeChanged", data);
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Application, "vrin",
                                                               "OnVolumeChanged", data);
    // Polling frees the test from assuming that the change is visible as soon as Announce returns.
    // The [] access gives an empty text for a missing argument, so a failed call counts as a miss
    // and is tried again, where at() would throw.
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          return Soap(RenderingControl, "GetVolume", {"InstanceID=0", "Channel=Master"})
                     .args["CurrentVolume"] == std::to_string(c.volume);
        },
        10s));
    // The decibel value and the mute flag are read once without polling, so the test relies on
    // them being in place once the new volume can be read.
    EXPECT_EQ(c.db, Soap(RenderingControl, "GetVolumeDB", {"InstanceID=0", "Channel=Master"})
                        .args["CurrentVolume"]);
    EXPECT_EQ(
        c.muted ? "1" : "0",
        Soap(RenderingControl, "GetMute", {"InstanceID=0", "Channel=Master"}).args["CurrentMute"]);
  }
}

// The rows with an empty or absent path matter because m_publishedThumb starts out empty: a bare
// comparison of the requested path with it would match. The last two rows catch a handler that
// tests just the beginning of the path.
TEST_F(UPnPRendererTest, ThumbServesOnlyWhatWasPublished)
{
  // Nothing published yet: every path is refused, also an existing file;
  // other paths are not the renderer's.
  for (const char* path : {"/thumb?path=%2Fetc%2Fpasswd", "/thumb",
                           "/thumb?path=", "/thumb?path=%2Ftmp%2F..%2Fetc%2Fpasswd",
                           "/thumbnail?path=%2Fetc%2Fpasswd", "/thumbs?path=%2Fetc%2Fpasswd"})
    EXPECT_EQ("404", Get(path)) << path;
}
