/*
 * Counts the bytes held by all decodes of the process under one mutex and blocks a taker until its
 * own fit. Take adds to the count and returns a CShare, whose release or destruction subtracts the
 * same bytes and wakes the waiters. Shares move but never copy, so each granted amount is given
 * back once.
 */
#include "rendering/DecodeBudget.h"

#include "core/Log.h"

#include <condition_variable>
#include <mutex>

namespace
{
struct Budget
{
  std::mutex lock;
  std::condition_variable changed;
  uint64_t held = 0;
  // Large takers are served in the order of their tickets.
  uint64_t nextTicket = 0;
  uint64_t serving = 0;
  unsigned int waiting = 0;
};

Budget& TheBudget()
{
  static Budget budget;
  return budget;
}

void GiveBack(uint64_t bytes)
{
  Budget& budget = TheBudget();
  {
    const std::lock_guard<std::mutex> lock(budget.lock);
    budget.held -= bytes;
  }
  // Wakes every waiter, not one: they wait for different sizes and tickets, and a single wake
  // could reach one that still cannot go.
  budget.changed.notify_all();
}
} // namespace

CDecodeBudget::CShare::CShare(CShare&& other) noexcept
    : m_bytes(other.m_bytes), m_granted(other.m_granted)
{
  other.m_bytes = 0;
  other.m_granted = false;
}

CDecodeBudget::CShare& CDecodeBudget::CShare::operator=(CShare&& other) noexcept
{
  if (this != &other)
  {
    Release();
    m_bytes = other.m_bytes;
    m_granted = other.m_granted;
    other.m_bytes = 0;
    other.m_granted = false;
  }
  return *this;
}

CDecodeBudget::CShare::~CShare()
{
  Release();
}

void CDecodeBudget::CShare::Release()
{
  // A refused share keeps its byte count for the caller but added nothing to the budget, so
  // nothing goes back.
  if (m_granted && m_bytes != 0)
    GiveBack(m_bytes);
  m_bytes = 0;
  m_granted = false;
}

CDecodeBudget::CShare CDecodeBudget::Take(uint64_t bytes, uint64_t width, uint64_t height)
{
  if (bytes > TotalBytes)
  {
    CLog::Log(LOGWARNING,
              "DecodeBudget: a %llu x %llu picture needs %llu MB to decode, more than the %llu "
              "MB that pictures being decoded may hold",
              static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
              static_cast<unsigned long long>((bytes + (1 << 20) - 1) >> 20),
              static_cast<unsigned long long>(TotalBytes >> 20));
    return CShare(bytes, false);
  }
  if (bytes == 0)
    return CShare(0, true);
  Budget& budget = TheBudget();
  std::unique_lock<std::mutex> lock(budget.lock);
  ++budget.waiting;
  if (bytes <= SmallBytes)
    budget.changed.wait(lock, [&] { return budget.held + bytes <= TotalBytes; });
  else
  {
    // A large taker passes only when its ticket is served, even if its bytes would fit sooner;
    // small takers check the bytes alone.
    const uint64_t ticket = budget.nextTicket++;
    budget.changed.wait(
        lock, [&] { return budget.serving == ticket && budget.held + bytes <= TotalBytes; });
    ++budget.serving;
  }
  --budget.waiting;
  budget.held += bytes;
  lock.unlock();
  // The next in line may fit beside this one.
  budget.changed.notify_all();
  return CShare(bytes, true);
}

uint64_t CDecodeBudget::Held()
{
  Budget& budget = TheBudget();
  const std::lock_guard<std::mutex> lock(budget.lock);
  return budget.held;
}

unsigned int CDecodeBudget::Waiting()
{
  Budget& budget = TheBudget();
  const std::lock_guard<std::mutex> lock(budget.lock);
  return budget.waiting;
}
