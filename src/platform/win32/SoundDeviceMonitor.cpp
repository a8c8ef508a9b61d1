/*
 * Watches udev for sound cards that come, go or change and reports them to a handler. Start
 * creates an eventfd and a thread; the thread sleeps in poll on that descriptor and the event
 * source, passes each event through Translate and calls the handler for those that concern a card.
 * Stop writes to the eventfd to wake the thread, then joins it.
 */
#include "platform/win32/SoundDeviceMonitor.h"

#include "core/Log.h"

#include <libudev.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{

// Guards g_factory, which may be replaced while another thread opens a source.
std::mutex g_factoryLock;
std::function<std::unique_ptr<ISoundEventSource>()> g_factory;

// udev returns null for a property that a device lacks, and a std::string must not be built from
// null.
std::string Text(const char* value)
{
  return value != nullptr ? value : "";
}

class CUdevSoundSource : public ISoundEventSource
{
public:
  // Takes over the caller's references to both objects and drops them in the destructor.
  CUdevSoundSource(udev* context, udev_monitor* monitor) : m_udev(context), m_monitor(monitor) {}
  ~CUdevSoundSource() override
  {
    udev_monitor_unref(m_monitor);
    udev_unref(m_udev);
  }

  int GetFd() const override { return udev_monitor_get_fd(m_monitor); }

  bool Receive(SoundDeviceEvent& event) override
  {
    // The monitor's socket does not block: null when nothing waits.
    udev_device* device = udev_monitor_receive_device(m_monitor);
    if (device == nullptr)
      return false;
    event.action = Text(udev_device_get_action(device));
    event.subsystem = Text(udev_device_get_subsystem(device));
    event.sysName = Text(udev_device_get_sysname(device));
    event.sysPath = Text(udev_device_get_syspath(device));
    // The texts belong to the device, so they are copied into the event before this releases it.
    udev_device_unref(device);
    return true;
  }

private:
  udev* m_udev;
  udev_monitor* m_monitor;
};

// "card" and the card's number: the card itself, not one of its devices.
bool IsCard(const std::string& sysName)
{
  // "card0" passes; "card" alone, "controlC0" and "pcmC0D0p" do not.
  if (sysName.size() <= 4 || sysName.compare(0, 4, "card") != 0)
    return false;
  for (size_t i = 4; i < sysName.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(sysName[i])))
      return false;
  return true;
}

} // namespace

std::unique_ptr<ISoundEventSource> CSoundDeviceMonitor::OpenUdevSource()
{
  udev* context = udev_new();
  if (context == nullptr)
    return nullptr;
  // Events after udev's rules have run, as the storage provider takes them.
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  // The tests run in order and stop at the first failure. The monitor is then released only if it
  // was created, the context in each case.
  if (monitor == nullptr ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor, "sound", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0)
  {
    if (monitor != nullptr)
      udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::make_unique<CUdevSoundSource>(context, monitor);
}

void CSoundDeviceMonitor::SetSourceFactory(
    std::function<std::unique_ptr<ISoundEventSource>()> factory)
{
  std::lock_guard<std::mutex> lock(g_factoryLock);
  g_factory = std::move(factory);
}

std::unique_ptr<ISoundEventSource> CSoundDeviceMonitor::OpenSource()
{
  // The factory is copied under the lock but called outside it, so it may take its time or even
  // set another factory without a deadlock.
  std::function<std::unique_ptr<ISoundEventSource>()> factory;
  {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    factory = g_factory;
  }
  return factory ? factory() : OpenUdevSource();
}

std::optional<SoundCardChange> CSoundDeviceMonitor::Translate(const SoundDeviceEvent& event)
{
  if (event.subsystem != "sound" || !IsCard(event.sysName) || event.sysPath.empty())
    return std::nullopt;
  if (event.action == "add")
    return SoundCardChange::Added;
  if (event.action == "remove")
    return SoundCardChange::Removed;
  if (event.action == "change")
    return SoundCardChange::Changed;
  return std::nullopt;
}

CSoundDeviceMonitor::CSoundDeviceMonitor(std::unique_ptr<ISoundEventSource> source,
                                         SoundCardHandler handler)
    : m_source(std::move(source)), m_handler(std::move(handler))
{}

CSoundDeviceMonitor::~CSoundDeviceMonitor()
{
  Stop();
}

bool CSoundDeviceMonitor::Start()
{
  // A second Start leaves the running thread alone and returns true; without a source the result
  // is false.
  if (m_source == nullptr || IsRunning())
    return IsRunning();
  // Must exist before the thread starts, because Run copies the descriptor into its poll list
  // once.
  m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wakeFd < 0)
    return false;
  m_thread = std::thread([this] { Run(); });
  // Named here rather than on the thread, so it is listed by name at once.
  pthread_setname_np(m_thread.native_handle(), ThreadName);
  return true;
}

void CSoundDeviceMonitor::Stop()
{
  // A thread that has ended by itself after an error is still joinable, so Stop has to be called
  // for it too. The handler must not call Stop, as the thread cannot join itself.
  if (!m_thread.joinable())
    return;
  const uint64_t one = 1;
  while (write(m_wakeFd, &one, sizeof(one)) < 0 && errno == EINTR)
  {}
  // The descriptor is closed only after the join, since the thread may still be polling it.
  m_thread.join();
  close(m_wakeFd);
  m_wakeFd = -1;
}

void CSoundDeviceMonitor::Run()
{
  pollfd waits[2] = {{m_wakeFd, POLLIN, 0}, {m_source->GetFd(), POLLIN, 0}};
  while (true)
  {
    waits[0].revents = 0;
    waits[1].revents = 0;
    if (poll(waits, 2, -1) < 0)
    {
      if (errno == EINTR)
        continue;
      CLog::Log(LOGERROR, "%s: poll failed (%d), no more sound device changes",
                "CSoundDeviceMonitor::Run", errno);
      return;
    }
    // Checked before the device events, so a stop request wins over events that are still waiting.
    if (waits[0].revents != 0)
      return;
    if ((waits[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
    {
      CLog::Log(LOGERROR, "%s: the device events ended, no more sound device changes",
                "CSoundDeviceMonitor::Run");
      return;
    }
    SoundDeviceEvent event;
    // One wake can stand for several events, so the source is read until it has none left.
    while (m_source->Receive(event))
    {
      if (const std::optional<SoundCardChange> change = Translate(event))
        m_handler(*change, event.sysPath);
    }
  }
}
