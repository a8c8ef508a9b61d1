// The network services as the program registers them with its settings:
// each change of a "services." setting reaches the web server at once, and
// curl on loopback sees the result.

#include "network/services/NetworkServices.h"
#include "NetworkServicesFixture.h"
#include "application/ApplicationServices.h"
#include "core/Observer.h"
#include "settings/lib/Setting.h"
#include "settings/windows/SettingsWindowsServices.h"
#include "testsupport/Eventually.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/ToolRunner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{

// No web interface is installed here: "/" is the server's not-found page.
constexpr int Served = 404;

// The status curl reads from the port, 0 when nothing listens.
int Status(int port, const std::vector<std::string>& extra = {})
{
  std::vector<std::string> args = {"curl", "-s",           "-o",         "/dev/null",
                                   "-w",   "%{http_code}", "--max-time", "5"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("http://127.0.0.1:" + std::to_string(port) + "/");
  std::string out;
  testsupport::RunToolForOutput(args, out, true);
  return std::atoi(out.c_str());
}

// The status comes to the port: a stop or restart of a running server
// goes on a thread of its own.
bool Becomes(int port, int status)
{
  return testsupport::Eventually([&] { return Status(port) == status; });
}

class NetworkServicesTest : public apptest::NetworkServicesFixture
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    if (!testsupport::HaveTool("curl"))
      GTEST_SKIP() << "needs curl";
    LoadNetworkServices();
    NETWORK::CreateNetwork();
  }
};

} // namespace

// The settings switch the server on and off, move it to another port and
// change its credentials without a restart; a port the setting cannot hold
// leaves it where it was.
TEST_F(NetworkServicesTest, SettingChangesReachTheServerAtOnce)
{
  CSettings& settings = CSettings::Get();
  const int port = testsupport::FreeLoopbackPort();
  ASSERT_TRUE(settings.SetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT, port));
  EXPECT_EQ(0, Status(port));

  // Without a password the switch asks first: "no" keeps the server off.
  const int asked = m_answers.asked;
  m_answers.answer = testsupport::CYesNoAnswers::No;
  EXPECT_FALSE(settings.SetBool(CSettings::SETTING_SERVICES_WEBSERVER, true));
  EXPECT_FALSE(settings.GetBool(CSettings::SETTING_SERVICES_WEBSERVER));
  EXPECT_EQ(0, Status(port));
  EXPECT_EQ(asked + 1, m_answers.asked);
  m_answers.answer = testsupport::CYesNoAnswers::Yes;
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_WEBSERVER, true));
  EXPECT_EQ(asked + 2, m_answers.asked);
  EXPECT_EQ(port, CNetworkServices::GetInstance().WebServerPort());
  EXPECT_EQ(Served, Status(port));

  ASSERT_TRUE(settings.SetString(CSettings::SETTING_SERVICES_WEBSERVERUSERNAME, "vrin"));
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_SERVICES_WEBSERVERPASSWORD, "secret"));
  EXPECT_EQ(401, Status(port));
  EXPECT_EQ(Served, Status(port, {"-u", "vrin:secret"}));
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_SERVICES_WEBSERVERPASSWORD, ""));
  EXPECT_EQ(Served, Status(port));

  for (const int bad : {0, 65536})
  {
    EXPECT_FALSE(settings.SetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT, bad)) << bad;
    EXPECT_EQ(Served, Status(port)) << bad;
  }

  const int moved = testsupport::FreeLoopbackPort();
  ASSERT_TRUE(settings.SetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT, moved));
  EXPECT_TRUE(Becomes(moved, Served));
  EXPECT_EQ(0, Status(port));

  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_WEBSERVER, false));
  EXPECT_TRUE(Becomes(moved, 0));
  EXPECT_TRUE(
      testsupport::Eventually([] { return CNetworkServices::GetInstance().WebServerPort() == 0; }));
  // Only the switch asked: the credentials and the port changed silently.
  EXPECT_EQ(asked + 2, m_answers.asked);
}

// The network messages bring the server up from the settings and down
// again, as the program's start, stop and profile switch send them.
TEST_F(NetworkServicesTest, NetworkMessagesStartAndStopTheServer)
{
  CSettings& settings = CSettings::Get();
  const int port = testsupport::FreeLoopbackPort();
  ASSERT_TRUE(settings.SetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT, port));
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_WEBSERVER, true));
  CNetworkServices::NetworkMessage(1);
  EXPECT_TRUE(Becomes(port, 0));
  CNetworkServices::NetworkMessage(0);
  EXPECT_TRUE(Becomes(port, Served));
  CNetworkServices::NetworkMessage(7);
  EXPECT_EQ(Served, Status(port));
  CNetworkServices::NetworkMessage(1);
  EXPECT_TRUE(Becomes(port, 0));
}

// The application's own steps: its stop and the two halves of a profile
// switch, between which the next profile's settings (another port) load.
TEST_F(NetworkServicesTest, TheApplicationsStepsFollowAProfileSwitch)
{
  CSettings& settings = CSettings::Get();
  const int first = testsupport::FreeLoopbackPort();
  ASSERT_TRUE(settings.SetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT, first));
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_WEBSERVER, true));
  EXPECT_EQ(Served, Status(first));

  const auto app = GetServices<ApplicationServices>();
  app->controlNetworkServices(false);
  EXPECT_TRUE(Becomes(first, 0));
  const int second = testsupport::FreeLoopbackPort();
  ASSERT_TRUE(settings.SetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT, second));
  app->controlNetworkServices(true);
  EXPECT_TRUE(Becomes(second, Served));
  EXPECT_EQ(0, Status(first));

  GetServices<SettingsWindowsServices>()->stopNetworkServices();
  EXPECT_TRUE(Becomes(second, 0));
  app->controlNetworkServices(true);
  EXPECT_TRUE(Becomes(second, Served));
  // At the program's end the stop is done when it returns.
  VrinCore::SetApplicationStopping(true);
  app->stopNetworkServices();
  VrinCore::SetApplicationStopping(false);
  EXPECT_EQ(0, Status(second));
}

// A stored user name counts as updated only when it is exactly the old
// built-in one with a password beside it; the port follows the server switch.
TEST_F(NetworkServicesTest, StoredValuesUpdateAsTheirRulesSay)
{
  CSettings& settings = CSettings::Get();
  const struct
  {
    const char* user;
    const char* password;
    bool updated;
  } cases[] = {
      {"vrin", "secret", true},
      {"Vrin", "secret", false},
      {"vrin", "", false},
      {"someone", "secret", false},
  };
  for (const auto& c : cases)
  {
    ASSERT_TRUE(settings.SetString(CSettings::SETTING_SERVICES_WEBSERVERPASSWORD, c.password));
    ASSERT_TRUE(settings.SetString(CSettings::SETTING_SERVICES_WEBSERVERUSERNAME, c.user));
    CSetting* setting = settings.GetSetting(CSettings::SETTING_SERVICES_WEBSERVERUSERNAME);
    EXPECT_EQ(c.updated, CNetworkServices::GetInstance().OnSettingUpdate(setting, nullptr, nullptr))
        << c.user << ":" << c.password;
  }
  CSetting* port = settings.GetSetting(CSettings::SETTING_SERVICES_WEBSERVERPORT);
  for (const bool on : {false, true})
  {
    ASSERT_TRUE(settings.SetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT,
                                testsupport::FreeLoopbackPort()));
    ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_WEBSERVER, on));
    EXPECT_EQ(on, CNetworkServices::GetInstance().OnSettingUpdate(port, nullptr, nullptr));
  }
}
