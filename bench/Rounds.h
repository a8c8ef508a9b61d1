// Interleaved rounds of a side-by-side comparison, as a user meets the
// program: most rounds straight after the one before, some after a pause in
// which the process does nothing (the user left the program at Home). Each
// row keeps its ratio of every round and prints min / median / max, the
// ratios of the rounds after a pause, and the load average beside them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

namespace bench
{

// The pause before a round that follows idleness.
constexpr std::chrono::seconds IdlePause{20};

// The machine's load average over the last minute, -1 when unknown.
inline double LoadAverage()
{
  double load[1] = {-1};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

inline double ClockMs(clockid_t clock)
{
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The calling thread's CPU time: what a side did, without the time the
// machine's other work kept it from running.
inline double ThreadCpuMs()
{
  return ClockMs(CLOCK_THREAD_CPUTIME_ID);
}

// The CPU time of all the process's threads: a side's work handed to
// another thread counts too.
inline double ProcessCpuMs()
{
  return ClockMs(CLOCK_PROCESS_CPUTIME_ID);
}

// The wall and CPU time of one call.
struct SideTime
{
  double wallMs = 0;
  double cpuMs = 0;
};

template<typename Work>
SideTime TimeSide(Work work)
{
  const auto start = std::chrono::steady_clock::now();
  const double cpu = ThreadCpuMs();
  work();
  SideTime time;
  time.cpuMs = ThreadCpuMs() - cpu;
  time.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return time;
}

// Both sides of a round, the program's first in odd rounds, so that neither
// side alone meets what the round before left.
template<typename Plain, typename Ours>
void TimeInTurn(int round, Plain plain, Ours ours, SideTime& plainTime, SideTime& oursTime)
{
  if (round % 2 == 1)
  {
    oursTime = TimeSide(ours);
    plainTime = TimeSide(plain);
    return;
  }
  plainTime = TimeSide(plain);
  oursTime = TimeSide(ours);
}

// What a row shows of its rounds: a ratio per round, and which rounds came
// after a pause.
class CRoundRatios
{
public:
  void Add(double ratio, bool afterPause)
  {
    m_all.push_back(ratio);
    if (afterPause)
      m_afterPause.push_back(ratio);
  }

  bool Empty() const { return m_all.empty(); }
  double Max() const { return m_all.empty() ? 0 : *std::max_element(m_all.begin(), m_all.end()); }

  // "min / median / max over N rounds (after a pause: a, b)".
  std::string Text() const
  {
    if (m_all.empty())
      return "no rounds";
    std::vector<double> sorted = m_all;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    char text[128];
    std::snprintf(text, sizeof(text), "%.2f / %.2f / %.2f over %zu rounds", sorted.front(), median,
                  sorted.back(), n);
    std::string out = text;
    if (!m_afterPause.empty())
    {
      out += " (after a pause:";
      for (size_t i = 0; i < m_afterPause.size(); ++i)
      {
        std::snprintf(text, sizeof(text), "%s %.2f", i == 0 ? "" : ",", m_afterPause[i]);
        out += text;
      }
      out += ")";
    }
    return out;
  }

private:
  std::vector<double> m_all;
  std::vector<double> m_afterPause;
};

// Runs `rounds` rounds of round(index, afterPause); the rounds whose index
// is in `paused` first wait IdlePause with nothing to do. The load average
// before the first and after the last round goes into `load`.
template<typename Round>
void RunRounds(int rounds, const std::vector<int>& paused, Round round, double (&load)[2])
{
  load[0] = LoadAverage();
  for (int i = 0; i < rounds; ++i)
  {
    const bool pause = std::find(paused.begin(), paused.end(), i) != paused.end();
    if (pause)
      std::this_thread::sleep_for(IdlePause);
    round(i, pause);
  }
  load[1] = LoadAverage();
}

} // namespace bench
