#pragma once

// A network namespace of the calling thread's own, with loopback up and the
// interfaces the network tests know exactly: pt0 192.0.2.10/24 with a
// default route through 192.0.2.1, and pt1 up without an address. Both are
// ifb devices: like dummy ones they drop what is sent to them and need no
// neighbour, and this kernel has them built in. The destructor puts the
// thread back. Needs root.

#include "testsupport/ToolRunner.h"

#include <fcntl.h>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

class CPrivateNetwork
{
public:
  CPrivateNetwork()
  {
    if (geteuid() != 0)
    {
      m_error = "needs root, for a private network namespace";
      return;
    }
    m_saved = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_saved < 0 || unshare(CLONE_NEWNET) != 0)
    {
      m_error = "no private network namespace";
      return;
    }
    const std::vector<std::vector<std::string>> commands = {
        {"ip", "link", "set", "lo", "up"},
        {"ip", "link", "add", "pt0", "type", "ifb"},
        {"ip", "addr", "add", "192.0.2.10/24", "dev", "pt0"},
        {"ip", "link", "set", "pt0", "up"},
        {"ip", "link", "add", "pt1", "type", "ifb"},
        {"ip", "link", "set", "pt1", "up"},
        {"ip", "route", "add", "default", "via", "192.0.2.1"},
    };
    for (const auto& command : commands)
    {
      if (!Ip(command))
        return;
    }
    m_ready = true;
  }

  ~CPrivateNetwork()
  {
    if (m_saved >= 0)
    {
      setns(m_saved, CLONE_NEWNET);
      close(m_saved);
    }
  }

  CPrivateNetwork(const CPrivateNetwork&) = delete;
  CPrivateNetwork& operator=(const CPrivateNetwork&) = delete;

  bool Ready() const { return m_ready; }
  const std::string& Error() const { return m_error; }

  bool Ip(const std::vector<std::string>& command)
  {
    if (testsupport::RunTool(command) == 0)
      return true;
    m_error = "failed: " + command[1] + " " + command[2] + " " + command[3];
    return false;
  }

private:
  int m_saved = -1;
  bool m_ready = false;
  std::string m_error;
};
