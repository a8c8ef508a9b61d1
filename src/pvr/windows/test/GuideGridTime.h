#pragma once

#include <cstdint>
#include <ctime>

namespace pvrwindowstest
{

// Seconds of 2026-06-01 20:00 UTC plus minutes: the start of the test guides.
inline int64_t At(int minutes)
{
  tm fields{};
  fields.tm_year = 126;
  fields.tm_mon = 5;
  fields.tm_mday = 1;
  fields.tm_hour = 20;
  return static_cast<int64_t>(timegm(&fields)) + minutes * 60;
}

} // namespace pvrwindowstest
