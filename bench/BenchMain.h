#pragma once

// The main of a benchmark that prints a summary line after its runs.

#include <benchmark/benchmark.h>

namespace bench
{

template<class Summary>
int RunThenSummarise(int argc, char** argv, Summary summary)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  summary();
  benchmark::Shutdown();
  return 0;
}

} // namespace bench
