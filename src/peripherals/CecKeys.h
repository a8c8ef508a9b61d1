#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace PERIPHERALS
{

struct CecKeyEvent
{
  int button = 0;
  // 0 while the key is held.
  unsigned duration = 0;
};

// The remote button codes of one user-control code, in push order
// (diagonals give two, horizontal first); none when it is not mapped.
int TranslateCecKeyCode(int cecCode, int buttons[2]);

// The keys of a TV remote between libcec's threads and the input polling.
// Thread safe; keys are handed out only once the adapter is ready.
class CCecKeyQueue
{
public:
  // A remote stuck repeating at libcec's rate must not grow memory.
  static constexpr size_t MaxQueued = 64;

  void Push(const CecKeyEvent& key);
  // Translates and pushes; codes outside the table are dropped.
  void PushCecCode(int cecCode, unsigned duration);

  void SetReady(bool ready);
  bool IsReady() const;

  int GetButton();
  unsigned GetHoldTime();
  void ResetButton();
  // Forgets every key, as when the adapter resets.
  void Clear();

private:
  void TakeNextKey();

  mutable std::mutex m_lock;
  std::deque<CecKeyEvent> m_queue;
  CecKeyEvent m_current;
  bool m_hasCurrent = false;
  bool m_ready = false;
};

enum class CecVolumeStep
{
  None = 0,
  Up = 1,
  Down = 2,
  Mute = 3,
};

// Volume requests for a CEC amplifier, paced for its key presses: repeats
// at most every 100 ms, a release 250 ms after the last press.
class CCecVolumeSteps
{
public:
  void Add(CecVolumeStep step);

  struct Due
  {
    CecVolumeStep press = CecVolumeStep::None;
    bool release = false;
  };
  // One pass of the processor thread at nowMs of the system clock.
  Due Take(unsigned nowMs);
  void Clear();

private:
  std::mutex m_lock;
  std::deque<CecVolumeStep> m_queue;
  unsigned m_lastKeyMs = 0;
  CecVolumeStep m_last = CecVolumeStep::None;
};

} // namespace PERIPHERALS
