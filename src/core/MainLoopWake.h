#pragma once

// How other threads end the main loop's idle wait, and how code running in a
// pass tells the loop when it must pass again. While nothing is drawn the
// loop sleeps until the earliest such time, or until a wake-up arrives.

namespace VrinThreads
{
class CMainLoopWake
{
public:
  // Any thread: the loop's current or next wait returns at once. Safe from
  // signal handlers (one write to an eventfd).
  static void Wake();
  // The descriptor that turns readable on a wake-up; -1 when none could be
  // made (the wait then falls back to short sleeps).
  static int Descriptor();
  // The loop's thread, after its wait: forgets the wake-ups taken.
  static void Drain();

  // During a pass (any thread): the next pass must run by `systemMillis`
  // (SystemClockMillis); the earliest of the pass's requests counts.
  static void PassBy(unsigned int systemMillis);
  // Main thread, before waiting: the earliest request of the pass, or
  // `fallback` when none is earlier, and starts a new pass with none.
  static unsigned int TakeDeadline(unsigned int fallback);
};
} // namespace VrinThreads
