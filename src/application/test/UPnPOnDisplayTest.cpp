// The built program on a UPnP link: with the server and the renderer
// switched on it answers an SSDP search as a MediaServer:1 and a
// MediaRenderer:1 with the identities it keeps in upnpserver.xml, and keeps
// them across a restart. The program runs in a network namespace of the
// test thread's own (loopback and upnp0, 192.0.2.30, multicast on); a
// python3 SSDP client with xml.etree is the other side.

#include "application/test/UPnPLink.h"

#include <sstream>
#include <string>

using namespace playbacktest;

namespace
{
class UPnPOnDisplayTest : public apptest::CUPnPLinkTest
{
protected:
  void SetUp() override
  {
    CUPnPLinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // Both devices on from the first start: the installation's defaults.
    ASSERT_NO_FATAL_FAILURE(SwitchOnByDefault({"services.upnpserver", "services.upnprenderer"}));
    if (IsSkipped())
      return;
    EnterLink();
  }

  // Tab-split answers of the python client: st, usn, server, cache,
  // location, http server, device type, friendly name, UDN, model,
  // manufacturer, error.
  std::vector<std::vector<std::string>> Search(const std::string& target) const
  {
    std::string output;
    testsupport::RunToolForOutput(
        {"/usr/bin/python3",
         std::string(PEMTAR_SOURCE_DIR) + "/src/network/upnp/test/data/ssdp_search.py", LinkAddress,
         target, "2.5"},
        output);
    std::vector<std::vector<std::string>> answers = apptest::TabSplitLines(output);
    for (std::vector<std::string>& fields : answers)
      fields.resize(12);
    return answers;
  }
};
} // namespace

TEST_F(UPnPOnDisplayTest, TheServerAndTheRendererAnswerASearchWithTheirKeptIdentity)
{
  std::string firstServer;
  std::string firstRenderer;
  for (int run = 0; run < 2; ++run)
  {
    SCOPED_TRACE(run == 0 ? "first start" : "second start");
    // The second start is read from its own log, not the first one's.
    fs::remove(m_root / "home/.local/share/Mivo/pemtar.log");
    std::optional<CRunning> program;
    program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("starting upnp server", 1, 60s)) << Log();
    ASSERT_TRUE(LogShows("starting upnp renderer", 1, 60s)) << Log();
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();

    // The line comes before the start; the file after it.
    ASSERT_TRUE(testsupport::Eventually([&] { return !Saved("UUIDRenderer").empty(); }, 30s));
    const std::string serverUUID = Saved("UUID");
    const std::string rendererUUID = Saved("UUIDRenderer");
    ASSERT_FALSE(serverUUID.empty());
    ASSERT_FALSE(rendererUUID.empty());
    EXPECT_EQ("200", Saved("MaxReturnedItems"));
    if (run == 0)
    {
      firstServer = serverUUID + ":" + Saved("Port");
      firstRenderer = rendererUUID + ":" + Saved("PortRenderer");
    }
    else
    {
      EXPECT_EQ(firstServer, serverUUID + ":" + Saved("Port"));
      EXPECT_EQ(firstRenderer, rendererUUID + ":" + Saved("PortRenderer"));
    }

    const struct
    {
      std::string type;
      std::string uuid;
      std::string port;
    } devices[] = {
        {"urn:schemas-upnp-org:device:MediaServer:1", serverUUID, Saved("Port")},
        {"urn:schemas-upnp-org:device:MediaRenderer:1", rendererUUID, Saved("PortRenderer")}};
    for (const auto& device : devices)
    {
      bool found = false;
      for (const auto& answer : Search(device.type))
      {
        if (answer[0] != device.type)
          continue;
        found = true;
        EXPECT_EQ("uuid:" + device.uuid + "::" + device.type, answer[1]);
        EXPECT_EQ("UPnP/1.0 DLNADOC/1.50 Mivo", answer[2]);
        EXPECT_NE(std::string::npos,
                  answer[4].find(std::string(LinkAddress) + ":" + device.port + "/"))
            << answer[4];
        EXPECT_EQ("UPnP/1.0 DLNADOC/1.50 Mivo", answer[5]);
        EXPECT_EQ(device.type, answer[6]);
        EXPECT_FALSE(answer[7].empty());
        EXPECT_EQ("uuid:" + device.uuid, answer[8]);
        EXPECT_EQ("", answer[11]);
      }
      EXPECT_TRUE(found) << device.type;
    }
    program.reset();
  }
}
