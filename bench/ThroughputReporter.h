#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Collects each benchmark's bytes per second beside the usual console table;
// with repetitions the median stands for the runs.
class CThroughputReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& reports) override
  {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports)
    {
      if (!run.aggregate_name.empty() && run.aggregate_name != "median")
        continue;
      const auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end() && !run.error_occurred)
        m_throughput[run.run_name.function_name] = it->second.value;
    }
  }

  void PrintThroughputs(size_t documentBytes, int nameWidth) const
  {
    std::printf("\nThroughput (MB/s) of a %.1f MB document:\n",
                static_cast<double>(documentBytes) / 1e6);
    for (const auto& [name, bytes] : m_throughput)
      std::printf("  %-*s %8.1f\n", nameWidth, name.c_str(), bytes / 1e6);
  }

  // The throughput of one benchmark over another's; false when either did not
  // run or the other's is not positive.
  bool Ratio(const std::string& over, const std::string& under, double& ratio) const
  {
    const auto a = m_throughput.find(over);
    const auto b = m_throughput.find(under);
    if (a == m_throughput.end() || b == m_throughput.end() || b->second <= 0)
      return false;
    ratio = a->second / b->second;
    return true;
  }

private:
  std::map<std::string, double> m_throughput;
};
