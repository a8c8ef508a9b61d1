/*
 * Tests CSoundDeviceMonitor in two steps: the static translation of a device event into a card
 * change, and the thread that receives events and calls the handler. For the second, Push on the
 * test's thread puts an event in a CSoundEventQueue, the monitor's thread takes it out through a
 * CQueueSource, and the handler records it in Seen, which the test reads under a lock.
 */
#include "platform/win32/SoundDeviceMonitor.h"
#include "platform/win32/test/SoundEventQueue.h"
#include "testsupport/Eventually.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr const char* kCard0 = "/sys/devices/pci0000:00/0000:00:1f.3/sound/card0";

// Only the card itself counts: its controls, PCM devices and timers come and
// go with it, and the other actions say nothing about the card.
TEST(SoundDeviceMonitorTest, OnlyACardsAddRemoveAndChangeCount)
{
  struct Case
  {
    SoundDeviceEvent event;
    std::optional<SoundCardChange> change;
  };
  const std::string pcm = std::string(kCard0) + "/pcmC0D0p";
  // Among the refused rows, "cardx" and "card" have no number after the prefix, "bind" is another
  // action, "block" another subsystem, and the last row has no path to report.
  const Case cases[] = {
      {{"add", "sound", "card0", kCard0}, SoundCardChange::Added},
      {{"remove", "sound", "card12", "/sys/devices/usb1/sound/card12"}, SoundCardChange::Removed},
      {{"change", "sound", "card0", kCard0}, SoundCardChange::Changed},
      {{"add", "sound", "pcmC0D0p", pcm}, std::nullopt},
      {{"add", "sound", "controlC0", pcm}, std::nullopt},
      {{"add", "sound", "timer", "/sys/devices/virtual/sound/timer"}, std::nullopt},
      {{"add", "sound", "cardx", kCard0}, std::nullopt},
      {{"add", "sound", "card", kCard0}, std::nullopt},
      {{"bind", "sound", "card0", kCard0}, std::nullopt},
      {{"add", "block", "card0", kCard0}, std::nullopt},
      {{"add", "sound", "card0", ""}, std::nullopt},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.event.action + " " + c.event.subsystem + " " + c.event.sysName);
    EXPECT_EQ(c.change, CSoundDeviceMonitor::Translate(c.event));
  }
}

struct Seen
{
  std::mutex lock;
  std::vector<std::string> calls;

  void Add(SoundCardChange change, const std::string& card)
  {
    // Indexed by the enumerator's numeric value, so the order here must stay that of
    // SoundCardChange.
    static const char* const names[] = {"added ", "removed ", "changed "};
    std::lock_guard<std::mutex> hold(lock);
    calls.push_back(names[static_cast<int>(change)] + card);
  }
  // Returns a copy made under the lock, so the test can compare it while the monitor's thread may
  // still be adding.
  std::vector<std::string> Calls()
  {
    std::lock_guard<std::mutex> hold(lock);
    return calls;
  }
};

// The monitor's own thread passes a card's events on in their order, until
// Stop, which joins it: nothing reaches the handler after.
TEST(SoundDeviceMonitorTest, ItsThreadPassesCardEventsOnUntilStopped)
{
  // Shared with the source that the monitor owns, so the pipe is still open for the Push after
  // Stop.
  auto queue = std::make_shared<soundtest::CSoundEventQueue>();
  ASSERT_TRUE(queue->IsOpen());
  // Declared before the monitor, whose handler holds a reference to it, and so destroyed after it.
  Seen seen;
  // The later counts are relative to this one, so a thread of that name already running does not
  // upset them.
  const int before = soundtest::ThreadsNamed(CSoundDeviceMonitor::ThreadName);
  {
    CSoundDeviceMonitor monitor(
        std::make_unique<soundtest::CQueueSource>(queue),
        [&seen](SoundCardChange change, const std::string& card) { seen.Add(change, card); });
    ASSERT_TRUE(monitor.Start());
    EXPECT_TRUE(monitor.Start()) << "a running monitor stays as it is";
    EXPECT_TRUE(monitor.IsRunning());
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return soundtest::ThreadsNamed(CSoundDeviceMonitor::ThreadName) == before + 1; }));

    queue->Push("add", "card0", kCard0);
    queue->Push("add", "pcmC0D0p", std::string(kCard0) + "/pcmC0D0p");
    queue->Push("change", "card0", kCard0);
    queue->Push("remove", "card0", kCard0);
    const std::vector<std::string> expected = {"added " + std::string(kCard0),
                                               "changed " + std::string(kCard0),
                                               "removed " + std::string(kCard0)};
    // Waits for three calls and then compares the whole list, so a call for the pcm device or a
    // wrong order fails there.
    EXPECT_TRUE(testsupport::Eventually([&] { return seen.Calls().size() >= expected.size(); }));
    EXPECT_EQ(expected, seen.Calls());

    monitor.Stop();
    EXPECT_FALSE(monitor.IsRunning());
    EXPECT_EQ(before, soundtest::ThreadsNamed(CSoundDeviceMonitor::ThreadName));
    queue->Push("add", "card1", "/sys/devices/usb1/sound/card1");
    // A second Stop has nothing left to join and must be harmless, as must the destructor that
    // follows it.
    monitor.Stop();
  }
  EXPECT_EQ(3u, seen.Calls().size());

  // Without a source there is nothing to watch.
  CSoundDeviceMonitor none(nullptr, [](SoundCardChange, const std::string&) {});
  EXPECT_FALSE(none.Start());
  EXPECT_FALSE(none.IsRunning());
}

} // namespace
