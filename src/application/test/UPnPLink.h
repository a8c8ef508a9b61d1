#pragma once

// The running program on a private UPnP link (192.0.2.30, see
// PrivateNetwork.h), and the shared pieces of its python3 peers: settings
// switched on from the first start, the ports the program keeps in
// upnpserver.xml, tab-split answers and a GENA subscriber.

#include "application/test/PlaybackOnDisplay.h"
#include "application/test/PrivateNetwork.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace apptest
{

// Starts a peer tool (found on the PATH) with its output written to the
// file: both streams, or only its messages on stderr. Its pid, -1 when it
// did not start.
inline pid_t SpawnLogged(const std::vector<std::string>& args, const std::string& output,
                         bool messagesOnly = false)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, messagesOnly ? STDERR_FILENO : STDOUT_FILENO,
                                   output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!messagesOnly)
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The lines of a tool's output, each split at its tabs.
inline std::vector<std::vector<std::string>> TabSplitLines(const std::string& output)
{
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line))
  {
    std::vector<std::string> fields;
    std::istringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t'))
      fields.push_back(field);
    rows.push_back(std::move(fields));
  }
  return rows;
}

// The program's address on the private link.
constexpr const char* UPnPLinkAddress = "192.0.2.30";

// The text of an element of the profile's upnpserver.xml; empty without one.
inline std::string SavedElement(const std::filesystem::path& userData, const std::string& element)
{
  const std::string file = testsupport::ReadFile(userData / "upnpserver.xml");
  const size_t from = file.find("<" + element + ">");
  const size_t to = file.find("</" + element + ">");
  if (from == std::string::npos || to == std::string::npos)
    return "";
  return file.substr(from + element.size() + 2, to - from - element.size() - 2);
}

// "http://<link>:<port>" of a port element of the profile's upnpserver.xml.
inline std::string SavedLinkUrl(const std::filesystem::path& userData, const std::string& element)
{
  return "http://" + std::string(UPnPLinkAddress) + ":" +
         std::to_string(std::atoi(SavedElement(userData, element).c_str()));
}

// What the SOAP client prints for a Browse at the media server's URL of
// the object's direct children (or, by the flag, of its own metadata).
inline std::string SoapBrowse(const std::string& serverUrl, const std::string& id,
                              const std::string& flag = "BrowseDirectChildren")
{
  std::string output;
  testsupport::RunToolForOutput(
      {"/usr/bin/python3",
       std::string(PEMTAR_SOURCE_DIR) + "/src/network/upnp/server/test/data/soap.py",
       serverUrl + "/ContentDirectory/control", "urn:schemas-upnp-org:service:ContentDirectory:1",
       "Browse", "ObjectID=" + id, "BrowseFlag=" + flag, "Filter=*", "StartingIndex=0",
       "RequestedCount=0", "SortCriteria="},
      output);
  return output;
}

class CUPnPLinkTest : public playbacktest::PlaybackOnDisplayTest
{
protected:
  static constexpr const char* LinkAddress = UPnPLinkAddress;

  // Skips without root; a derived SetUp goes on unless IsSkipped() or
  // HasFatalFailure(), and ends with EnterLink().
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (geteuid() != 0)
      GTEST_SKIP() << "needs root, for a private network namespace";
  }

  void TearDown() override
  {
    m_network.Leave();
    PlaybackOnDisplayTest::TearDown();
  }

  void EnterLink() { ASSERT_NO_FATAL_FAILURE(m_network.Enter(LinkAddress)); }

  // The installation's boolean settings on by default; skips where the
  // installation's settings are the shipped ones.
  void SwitchOnByDefault(std::initializer_list<const char*> ids)
  {
    const std::filesystem::path definitions = m_root / "install/system/settings/settings.xml";
    if (std::filesystem::is_symlink(definitions) ||
        std::filesystem::is_symlink(definitions.parent_path()))
      GTEST_SKIP() << "the installation's settings are the shipped ones";
    std::string text = testsupport::ReadFile(definitions);
    for (const char* id : ids)
    {
      const size_t setting = text.find(std::string("<setting id=\"") + id + "\"");
      const size_t off = text.find("<default>false</default>", setting);
      ASSERT_NE(std::string::npos, off) << id;
      ASSERT_LT(off, text.find("</setting>", setting)) << id;
      text.replace(off, 24, "<default>true</default>");
    }
    testsupport::WriteFile(definitions, text);
  }

  std::string Saved(const std::string& element) const { return SavedElement(UserData(), element); }
  std::string SavedUrl(const std::string& element) const
  {
    return SavedLinkUrl(UserData(), element);
  }

  // A tool run to its end on a thread of its own, in the test thread's
  // namespace, writing to the output file. A thread starts in the
  // process's namespace: it joins the test's first.
  static std::jthread RunInLink(const std::vector<std::string>& args, const std::string& output,
                                std::chrono::seconds limit = std::chrono::seconds(20))
  {
    const int link = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(link, 0);
    if (link < 0)
      return {};
    return std::jthread([=] {
      setns(link, CLONE_NEWNET);
      testsupport::RunTool(args, "", output, false, limit);
      close(link);
    });
  }

  // gena.py subscribed to an event URL, writing to the events file until
  // the subscriber is dropped; `seconds` only bounds a test that hangs. A
  // fixed run would end the listening, on a loaded machine, before the
  // events the test waits for.
  class CGenaSubscriber
  {
  public:
    CGenaSubscriber(const std::string& eventUrl, const std::string& seconds,
                    const std::string& events)
        : m_pid(SpawnLogged(
              {"/usr/bin/python3",
               std::string(PEMTAR_SOURCE_DIR) + "/src/network/upnp/server/test/data/gena.py",
               LinkAddress, eventUrl, seconds},
              events))
    {
      EXPECT_GT(m_pid, 0);
    }
    ~CGenaSubscriber()
    {
      if (m_pid <= 0)
        return;
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    CGenaSubscriber(const CGenaSubscriber&) = delete;
    CGenaSubscriber& operator=(const CGenaSubscriber&) = delete;

  private:
    pid_t m_pid;
  };

  CPrivateNetwork m_network;
};

} // namespace apptest
