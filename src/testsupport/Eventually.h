#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport
{

// Polls until the condition holds; false once the limit passed. The default
// limit is generous, for a loaded machine.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(20))
{
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

} // namespace testsupport
