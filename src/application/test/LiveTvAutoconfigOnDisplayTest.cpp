// A live-TV back-end announced on the network sets itself up: with live TV
// on and File TV installed but disabled for want of settings, the program
// finds the back-end's zeroconf record on a private link and asks the user.
// No stores nothing and is not asked again; a record without a port is
// never offered; Yes writes the address and port into the add-on's
// settings and enables it.

#include "application/test/FileTvOnDisplay.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/ZeroconfLink.h"

#include <thread>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

class LiveTvAutoconfigOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override { SetUpFileTv({"sqlite3", "xmllint", "avahi-publish"}); }

  fs::path SettingsFile() const { return UserData() / "addon_data/pvr.pemtar.filetv/settings.xml"; }

  std::string Setting(const std::string& id)
  {
    std::string value;
    testsupport::RunToolForOutput({"xmllint", "--xpath",
                                   "string(//setting[@id='" + id + "']/@value)",
                                   SettingsFile().string()},
                                  value, true);
    while (!value.empty() && value.back() == '\n')
      value.pop_back();
    return value;
  }

  bool FileTvDisabled()
  {
    std::string rows;
    testsupport::RunToolForOutput({"sqlite3", (UserData() / "Database/Addons20.db").string(),
                                   "SELECT count(*) FROM disabled WHERE "
                                   "addonID='pvr.pemtar.filetv'"},
                                  rows, true);
    return rows.rfind("1", 0) == 0;
  }

  // The program on the link's system bus, on Home with live TV starting.
  void LaunchOnTheLink(std::optional<CRunning>& program)
  {
    std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
    const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_NE(nullptr, bus);
    command.insert(command.begin() + 2, std::string("DBUS_SYSTEM_BUS_ADDRESS=") + bus);
    program.emplace(command);
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(FindWindow());
  }

  // The yes/no question with the button (10 No, 11 Yes) focused.
  void Answer(int button, const char* key)
  {
    for (int i = 0; i < 3 && !Bool("Control.HasFocus(" + std::to_string(button) + ")"); ++i)
      Key(key);
    std::this_thread::sleep_for(500ms);
  }
};

TEST_F(LiveTvAutoconfigOnDisplayTest, AnAnnouncedBackEndIsSetUpOnlyAfterYes)
{
  testsupport::CZeroconfLink link;
  if (!link.Running())
    GTEST_SKIP() << link.Error();
  const fs::path shots = "/tmp/shots-autoconfig";
  fs::create_directories(shots);
  fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv",
                               m_root / "install/addons/pvr.pemtar.filetv");
  ASSERT_EQ(0,
            testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true, 60s));
  ASSERT_TRUE(FileTvDisabled());
  ASSERT_NO_FATAL_FAILURE(SetLiveTv(UserData(), true));
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  link.Publish({"Living room TV", "_pemtartv._tcp", "9981"});
  // Any machine may announce: a record without a port is never offered.
  const size_t portless = link.Publish({"Portless TV", "_pemtartv._tcp", "0"});

  // No: nothing stored, the service not offered again, and the user is sent
  // to the disabled back-ends.
  {
    std::optional<CRunning> program;
    ASSERT_NO_FATAL_FAILURE(LaunchOnTheLink(program));
    ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 60s)) << Log();
    EXPECT_TRUE(LogShows("The live TV back-end \"Living room TV\" was found at ")) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    ASSERT_NO_FATAL_FAILURE(Answer(10, "Left"));
    Capture(m_xvfb.Display(), shots / "asks.png");
    Key("Return");
    ASSERT_TRUE(LogShows("Living room TV service found but not enabled by the user")) << Log();
    // Told in a toast, with the back-ends listed, and nothing to answer.
    ASSERT_TRUE(LogShows("------ Window Init (DialogKaiToast.xml) ------", 1, 30s)) << Log();
    ASSERT_TRUE(LogShows("------ Window Init (AddonBrowser.xml) ------")) << Log();
    EXPECT_TRUE(LogShows("Portless TV service found with port 0, which is not a port"))
        << Log() << link.PublisherLog(portless);
    EXPECT_EQ(1U, CountOf(Log(), "------ Window Init (DialogYesNo.xml) ------"));
    EXPECT_EQ(0U, CountOf(Log(), "------ Window Init (DialogOK.xml) ------"));
    EXPECT_FALSE(fs::exists(SettingsFile()));
    EXPECT_TRUE(FileTvDisabled());
    Key("ctrl+q");
    EXPECT_EQ(0, program->Wait(90s)) << Log() << program->Stacks();
  }

  // Yes: the record's address and port in the add-on's settings, the
  // add-on enabled.
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(LaunchOnTheLink(program));
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(Answer(11, "Right"));
  Capture(m_xvfb.Display(), shots / "yes.png");
  Key("Return");
  ASSERT_TRUE(LogShows("auto-configured Living room TV using host '")) << Log();
  // The daemon announces the record on both of the link's networks.
  const std::string host = Setting("host");
  EXPECT_TRUE(host == "192.0.2.10" || host == "198.51.100.10") << host;
  EXPECT_EQ(1U, CountOf(Log(),
                        "auto-configured Living room TV using host '" + host + "' and port '9981'"))
      << Log();
  EXPECT_EQ("9981", Setting("port"));
  EXPECT_TRUE(testsupport::Eventually([&] { return !FileTvDisabled(); }, 10s));
  // And it runs as set up: made, not disabled again for a setting it lacks.
  EXPECT_TRUE(
      LogShows("PVR - PVR::CPVRClient::Create - creating PVR add-on instance 'File TV'", 1, 60s))
      << Log();
  EXPECT_EQ(std::string::npos, Log().find("disabling add-on 'File TV'")) << Log();
  EXPECT_FALSE(FileTvDisabled());
  ASSERT_TRUE(FindWindow());
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log() << program->Stacks();
}

} // namespace
