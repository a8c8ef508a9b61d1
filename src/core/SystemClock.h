#pragma once

namespace VrinThreads
{
// Milliseconds since the first call in the process, in unsigned 32-bit
// arithmetic (wraps after about 49.7 days). Every time-out is measured on it.
unsigned int SystemClockMillis();

namespace test
{
// Adds `offset` to every reading, so that tests can cross the 32-bit wrap
// without waiting 49 days. 0 restores the real clock.
void SetSystemClockOffset(unsigned int offset);
} // namespace test
} // namespace VrinThreads
