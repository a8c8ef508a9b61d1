#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// One device event of the "sound" subsystem, as udev hands it out.
struct SoundDeviceEvent
{
  std::string action; // "add", "remove", "change", "bind", ...
  std::string subsystem; // "sound"
  std::string sysName; // "card0", "controlC0", "pcmC0D0p", ...
  std::string sysPath; // "/sys/devices/.../sound/card0"
};

// Where the monitor's events come from.
class ISoundEventSource
{
public:
  virtual ~ISoundEventSource() = default;
  // Readable while an event waits.
  virtual int GetFd() const = 0;
  // The next waiting event; false when none waits.
  virtual bool Receive(SoundDeviceEvent& event) = 0;
};

enum class SoundCardChange
{
  Added,
  Removed,
  Changed,
};

// A sound card's change with the card's id (its sys path); called on the
// monitor's thread.
using SoundCardHandler = std::function<void(SoundCardChange change, const std::string& cardId)>;

// Watches the sound cards on a thread of its own between Start and Stop. A
// card's add, remove and change events are passed on; the events of its
// controls, PCM and MIDI devices, which come with the card's own, are not.
class CSoundDeviceMonitor
{
public:
  // udev's monitor on the "sound" subsystem; null when udev gives none.
  static std::unique_ptr<ISoundEventSource> OpenUdevSource();
  // The source a new monitor takes: udev's, unless a test set its own (an
  // empty factory sets udev's back). Any thread.
  static void SetSourceFactory(std::function<std::unique_ptr<ISoundEventSource>()> factory);
  static std::unique_ptr<ISoundEventSource> OpenSource();
  // What an event means for the cards; nothing for other devices and actions.
  static std::optional<SoundCardChange> Translate(const SoundDeviceEvent& event);

  CSoundDeviceMonitor(std::unique_ptr<ISoundEventSource> source, SoundCardHandler handler);
  ~CSoundDeviceMonitor();
  CSoundDeviceMonitor(const CSoundDeviceMonitor&) = delete;
  CSoundDeviceMonitor& operator=(const CSoundDeviceMonitor&) = delete;

  // False without a source, or when the thread's wake-up cannot be made.
  bool Start();
  // Wakes the thread and joins it; no call of the handler follows.
  void Stop();
  bool IsRunning() const { return m_thread.joinable(); }

  // The thread's name, as the system lists it.
  static constexpr const char* ThreadName = "SoundDevices";

private:
  void Run();

  std::unique_ptr<ISoundEventSource> m_source;
  SoundCardHandler m_handler;
  int m_wakeFd = -1;
  std::thread m_thread;
};
