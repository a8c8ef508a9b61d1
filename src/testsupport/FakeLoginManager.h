#pragma once

#include "core/Environment.h"
#include "testsupport/Eventually.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>

namespace testsupport
{

// A message bus of the test's own that the code under test takes for the
// system bus; the real one is never reached while it lives.
class CPrivateSystemBus
{
public:
  // False when dbus-daemon is missing or does not start.
  bool Start()
  {
    if (!HaveTool("dbus-daemon") || !m_dir.IsValid())
      return false;
    m_address = "unix:path=" + m_dir.Path("bus");
    const std::string pidFile = m_dir.Path("pid");
    if (RunTool({"dbus-daemon", "--session", "--fork", "--nopidfile", "--address=" + m_address,
                 "--print-pid=1"},
                "", pidFile) != 0)
      return false;
    m_daemon = std::stoi(ReadFile(pidFile));
    m_saved = CEnvironment::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    CEnvironment::SetVariable("DBUS_SYSTEM_BUS_ADDRESS", m_address, CEnvironment::AddOrReplace);
    return true;
  }

  // Stops the daemon but keeps pointing at its dead address, so that what
  // connects now finds no bus rather than the real one. Waits for its end:
  // a daemon still removing its socket makes the folder's removal fail.
  void StopDaemon()
  {
    if (m_daemon > 0 && kill(m_daemon, SIGTERM) == 0)
    {
      // Not our child (it forked away), so no wait(); a zombie has ended too.
      const std::string stat = "/proc/" + std::to_string(m_daemon) + "/stat";
      Eventually(
          [&stat] {
            const std::string text = ReadFile(stat);
            const size_t name = text.rfind(')');
            return text.empty() || (name != std::string::npos && text.compare(name, 3, ") Z") == 0);
          },
          std::chrono::seconds(5));
    }
    m_daemon = 0;
  }

  ~CPrivateSystemBus()
  {
    if (m_address.empty())
      return;
    StopDaemon();
    if (m_saved.empty())
      CEnvironment::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
      CEnvironment::SetVariable("DBUS_SYSTEM_BUS_ADDRESS", m_saved, CEnvironment::AddOrReplace);
  }

  const std::string& Address() const { return m_address; }

private:
  CTempFolder m_dir;
  std::string m_address;
  std::string m_saved;
  pid_t m_daemon = 0;
};

// A stand-in login manager on a private bus: it answers the capability
// questions as configured and records the actions instead of doing them.
// Hibernate is refused, as on a machine without swap.
class CFakeLoginManager
{
public:
  // Answers to "CanPowerOff", "CanSuspend", "CanHibernate", "CanReboot".
  std::map<std::string, std::string> answers{{"CanPowerOff", "yes"},
                                             {"CanSuspend", "challenge"},
                                             {"CanHibernate", "no"},
                                             {"CanReboot", "na"}};

  bool Start(const std::string& address)
  {
    if (sd_bus_new(&m_bus) < 0 || sd_bus_set_address(m_bus, address.c_str()) < 0 ||
        sd_bus_set_bus_client(m_bus, 1) < 0 || sd_bus_start(m_bus) < 0)
      return false;
    if (sd_bus_add_object_vtable(m_bus, nullptr, "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", Vtable(), this) < 0)
      return false;
    if (sd_bus_request_name(m_bus, "org.freedesktop.login1", 0) < 0)
      return false;
    m_thread = std::thread([this] {
      while (!m_stop)
      {
        // sd-bus connections are not thread-safe; emitting takes the same lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        const int r = sd_bus_process(m_bus, nullptr);
        if (r < 0)
          break;
        if (r == 0)
          sd_bus_wait(m_bus, 20000);
      }
    });
    return true;
  }

  ~CFakeLoginManager()
  {
    m_stop = true;
    if (m_thread.joinable())
      m_thread.join();
    sd_bus_flush_close_unref(m_bus);
  }

  bool EmitPrepareForSleep(bool sleeping)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return sd_bus_emit_signal(m_bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                              "PrepareForSleep", "b", sleeping ? 1 : 0) >= 0;
  }

  std::vector<std::string> Actions()
  {
    std::lock_guard<std::mutex> lock(m_actionsMutex);
    return m_actions;
  }

private:
  static int Can(sd_bus_message* m, void* userdata, sd_bus_error*)
  {
    const auto* self = static_cast<CFakeLoginManager*>(userdata);
    const auto answer = self->answers.find(sd_bus_message_get_member(m));
    return sd_bus_reply_method_return(
        m, "s", answer == self->answers.end() ? "na" : answer->second.c_str());
  }

  static int Act(sd_bus_message* m, void* userdata, sd_bus_error* error)
  {
    auto* self = static_cast<CFakeLoginManager*>(userdata);
    int interactive = -1;
    if (sd_bus_message_read(m, "b", &interactive) < 0)
      return -EINVAL;
    const std::string member = sd_bus_message_get_member(m);
    {
      std::lock_guard<std::mutex> lock(self->m_actionsMutex);
      self->m_actions.push_back(member + (interactive ? " interactive" : ""));
    }
    if (member == "Hibernate")
      return sd_bus_error_set(error, "org.freedesktop.login1.SleepVerbNotSupported", "no swap");
    return sd_bus_reply_method_return(m, "");
  }

  static const sd_bus_vtable* Vtable()
  {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("CanPowerOff", "", "s", &CFakeLoginManager::Can, 0),
        SD_BUS_METHOD("CanSuspend", "", "s", &CFakeLoginManager::Can, 0),
        SD_BUS_METHOD("CanHibernate", "", "s", &CFakeLoginManager::Can, 0),
        SD_BUS_METHOD("CanReboot", "", "s", &CFakeLoginManager::Can, 0),
        SD_BUS_METHOD("PowerOff", "b", "", &CFakeLoginManager::Act, 0),
        SD_BUS_METHOD("Suspend", "b", "", &CFakeLoginManager::Act, 0),
        SD_BUS_METHOD("Hibernate", "b", "", &CFakeLoginManager::Act, 0),
        SD_BUS_METHOD("Reboot", "b", "", &CFakeLoginManager::Act, 0),
        SD_BUS_VTABLE_END,
    };
    return table;
  }

  sd_bus* m_bus = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex; // the bus connection
  std::mutex m_actionsMutex;
  std::vector<std::string> m_actions;
};

} // namespace testsupport
