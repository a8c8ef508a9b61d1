#pragma once

#include "platform/win32/WinEvent.h"

#include <cstdint>
#include <string>

class CKey;

// Turns the window procedure's key events into keys: the system's virtual
// key and character, the modifiers folded into the button code, and how
// long the key has been held. Main thread only.
class CKeyboardStat
{
public:
  using Clock = unsigned int (*)();

  // A held key repeating past this gets the long-press bit.
  static constexpr unsigned int LongPressMs = 250;

  CKeyboardStat();

  void ProcessKeyDown(const WinKeySym& keysym);
  void ProcessKeyUp();
  CKey TranslateKey(const WinKeySym& keysym) const;
  // "ctrl-a (0x1f041)" and the like, for log lines.
  static std::string GetKeyName(uint32_t code);

  // The process clock unless a test sets its own.
  void SetClock(Clock clock) { m_clock = clock; }

private:
  static bool SameKey(const WinKeySym& a, const WinKeySym& b);

  WinKeySym m_lastKeysym{};
  unsigned int m_lastKeyTime = 0;
  Clock m_clock;
};
