#pragma once

// A private network namespace for the running-program tests that speak
// multicast: the test thread enters it, so the program started from there
// inherits it, and the link's traffic reaches no other test.

#include "testsupport/ToolRunner.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace apptest
{

class CPrivateNetwork
{
public:
  CPrivateNetwork() = default;
  CPrivateNetwork(const CPrivateNetwork&) = delete;
  CPrivateNetwork& operator=(const CPrivateNetwork&) = delete;
  ~CPrivateNetwork() { Leave(); }

  // Loopback and one multicast link at the address (/24), routed through
  // it; under ASSERT_NO_FATAL_FAILURE.
  void Enter(const std::string& address)
  {
    m_saved = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(m_saved, 0);
    ASSERT_EQ(0, unshare(CLONE_NEWNET));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"ip", "link", "set", "lo", "up"},
          {"ip", "link", "add", "upnp0", "type", "ifb"},
          {"ip", "addr", "add", address + "/24", "dev", "upnp0"},
          {"ip", "link", "set", "upnp0", "multicast", "on", "up"},
          {"ip", "route", "add", "default", "via", "192.0.2.1"}})
      ASSERT_EQ(0, testsupport::RunTool(command)) << command[1] << " " << command[2];
  }

  // Back in the namespace the thread had.
  void Leave()
  {
    if (m_saved < 0)
      return;
    setns(m_saved, CLONE_NEWNET);
    close(m_saved);
    m_saved = -1;
  }

private:
  int m_saved = -1;
};

} // namespace apptest
