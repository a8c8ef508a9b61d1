#pragma once

// A network namespace the calling thread enters for tests that speak
// multicast: loopback and the ifb link upnp0 at one address (/24), multicast
// on, the default route through 192.0.2.1. Programs the thread starts
// inherit it, and the link's traffic reaches no other test. Needs root.

#include "testsupport/ToolRunner.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport
{

class CMulticastLink
{
public:
  CMulticastLink() = default;
  CMulticastLink(const CMulticastLink&) = delete;
  CMulticastLink& operator=(const CMulticastLink&) = delete;
  ~CMulticastLink() { Leave(); }

  // Empty once the thread is on the link, else the step that failed.
  std::string Enter(const std::string& address)
  {
    if (geteuid() != 0)
      return "needs root, for a private network namespace";
    m_saved = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_saved < 0 || unshare(CLONE_NEWNET) != 0)
      return "no private network namespace";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"ip", "link", "set", "lo", "up"},
          {"ip", "link", "add", "upnp0", "type", "ifb"},
          {"ip", "addr", "add", address + "/24", "dev", "upnp0"},
          {"ip", "link", "set", "upnp0", "multicast", "on", "up"},
          {"ip", "route", "add", "default", "via", "192.0.2.1"}})
    {
      if (RunTool(command) != 0)
        return "failed: " + command[0] + " " + command[1] + " " + command[2];
    }
    return "";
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

} // namespace testsupport
