#pragma once

// A time-out on the process clock; 0xFFFFFFFF never passes.
class CDeadline
{
public:
  static constexpr unsigned Infinite = 0xFFFFFFFF;

  explicit CDeadline(unsigned milliseconds = 0) { Set(milliseconds); }
  void Set(unsigned milliseconds);
  void SetInfinite() { Set(Infinite); }
  unsigned MillisLeft() const;
  bool IsTimePast() const;
  bool IsInfinite() const { return m_duration == Infinite; }

private:
  unsigned m_start = 0;
  unsigned m_duration = 0;
};
