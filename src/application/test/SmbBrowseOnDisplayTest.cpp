// The Windows network as the built program browses it: two servers of a
// workgroup, one its browse master, each on a host of its own (nmbd and smbd
// in network namespaces of the test's, on a bridge beside the program and
// nothing else). The Videos window opened on the network root lists the
// workgroups smbclient -L names, on the workgroup its two servers, and on a
// server the disk shares smbclient lists for it.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/SambaNetwork.h"

#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

using namespace playbacktest;

namespace
{

// The rows of one table of `smbclient -L`: the first word of each line
// between the table's heading and the next blank line.
std::set<std::string> Table(const std::string& listing, const std::string& heading)
{
  std::set<std::string> rows;
  std::istringstream lines(listing);
  std::string line;
  bool inside = false;
  bool ruled = false;
  while (std::getline(lines, line))
  {
    std::istringstream words(line);
    std::string first;
    std::string second;
    words >> first >> second;
    if (!inside)
    {
      inside = first == heading;
      continue;
    }
    if (!ruled)
    {
      ruled = !first.empty() && first.find_first_not_of('-') == std::string::npos;
      continue;
    }
    if (first.empty())
      break;
    rows.insert(heading == "Sharename" ? first + " " + second : first);
    if (heading == "Workgroup")
      rows.insert("master " + second);
  }
  return rows;
}

class SmbBrowseOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"/usr/sbin/smbd", "/usr/sbin/nmbd", "/usr/bin/smbclient"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  }

  std::vector<std::string> Labels(const std::vector<std::string>& infos)
  {
    return apptest::InfoLabels(m_port, infos, m_root.Path("requests.json"));
  }

  // What the Videos window lists at the path, without the parent folder's
  // item: the window is opened on it again until it lists what is expected
  // or a minute passed (a server's first announcement may come late).
  std::set<std::string> Listed(const std::string& path, const std::set<std::string>& expected)
  {
    std::set<std::string> labels;
    testsupport::Eventually(
        [&] {
          apptest::RunJsonRpcClient(
              "calls", m_port,
              {apptest::Request("GUI.ActivateWindow",
                                R"({"window":"videos","parameters":[")" + path + R"("]})")},
              m_root.Path("open.json"));
          std::this_thread::sleep_for(1s);
          labels.clear();
          const int count = std::atoi(Labels({"Container.NumItems"})[0].c_str());
          for (int i = 0; i <= count; ++i)
          {
            const std::string label = Labels(
                {"Container.ListItemAbsolute(" + std::to_string(i) + ").Label"})[0];
            if (!label.empty() && label != "..")
              labels.insert(label);
          }
          return labels == expected;
        },
        60s);
    return labels;
  }

  int m_port = 0;
};

} // namespace

TEST_F(SmbBrowseOnDisplayTest, NetworkWorkgroupAndServerListAsSmbclientListsThem)
{
  testsupport::CSambaNetwork network;
  std::string started = network.AddServer({"", "", "TESTGROUP", "FILESRV", true, false});
  if (started == testsupport::CSambaNetwork::NeedsRoot)
    GTEST_SKIP() << started;
  if (started.empty())
    started = network.AddServer({"", "", "TESTGROUP", "VAULT", false, false});
  ASSERT_EQ("", started);

  // FILESRV is the workgroup's master after its election.
  std::string listing;
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        network.Client("TESTGROUP", {"-L", "FILESRV", "--option=client min protocol=NT1"}, listing);
        if (Table(listing, "Workgroup").count("master FILESRV") > 0)
          return true;
        std::this_thread::sleep_for(1s);
        return false;
      },
      180s))
      << listing << network.Logs();
  std::set<std::string> workgroups;
  for (const std::string& row : Table(listing, "Workgroup"))
    if (row.rfind("master ", 0) != 0)
      workgroups.insert(row);
  std::set<std::string> shares;
  for (const std::string& row : Table(listing, "Sharename"))
    if (row.size() > 5 && row.compare(row.size() - 5, 5, " Disk") == 0 &&
        row[row.size() - 6] != '$')
      shares.insert(row.substr(0, row.size() - 5));
  ASSERT_EQ((std::set<std::string>{"guest", "private"}), shares) << listing;

  testsupport::WriteFile(m_root / "home/.smb/smb.conf", network.ClientConfig("TESTGROUP"));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  EXPECT_EQ(workgroups, Listed("smb://", workgroups)) << Log();
  // Both servers, once VAULT announced itself to the master.
  const std::set<std::string> servers = {"FILESRV", "VAULT"};
  EXPECT_EQ(servers, Listed("smb://TESTGROUP/", servers)) << Log() << network.Logs();
  EXPECT_EQ(shares, Listed("smb://FILESRV/", shares)) << Log();
}
