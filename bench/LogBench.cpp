// Lines per second through CLog against stdio writing the same lines.

#include "core/Log.h"
#include "core/TextUtils.h"
#include "testsupport/TempFolder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

namespace
{

constexpr int BATCH = 256;

const testsupport::CTempFolder& Scratch()
{
  static const testsupport::CTempFolder folder("pemtar-logbench");
  if (!folder.IsValid())
    abort();
  return folder;
}

// A fresh file each time so a long run does not grow one without end.
void OpenLog()
{
  CLog::Close();
  if (!CLog::Init(Scratch().Folder()))
    abort();
}

void LogLine(int i)
{
  CLog::Log(LOGNOTICE, "bench line %d with a payload of the usual length for a log line", i);
}

// What CLog writes for the same call: header, text, CR LF.
void WriteLine(FILE* file, int i)
{
  const time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  std::string line = TextUtils::Format("%02d:%02d:%02d T:%llu %7s: ", local.tm_hour, local.tm_min,
                                       local.tm_sec, static_cast<unsigned long long>(gettid()),
                                       "NOTICE");
  line += TextUtils::Format("bench line %d with a payload of the usual length for a log line", i);
  line += "\r\n";
  fwrite(line.data(), 1, line.size(), file);
}

void BM_CLog(benchmark::State& state)
{
  OpenLog();
  int i = 0;
  for (auto _ : state)
    LogLine(i++);
  state.SetItemsProcessed(state.iterations());
  CLog::Close();
}
BENCHMARK(BM_CLog);

void BM_Fwrite(benchmark::State& state)
{
  FILE* file = fopen(Scratch().Path("plain.log").c_str(), "wb");
  if (file == nullptr)
    abort();
  int i = 0;
  for (auto _ : state)
    WriteLine(file, i++);
  fclose(file);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fwrite);

// Both in one run, batch by batch, for the ratio. Each stdio batch is
// flushed, so both sides have handed the same bytes to the kernel.
void BM_CLogAgainstFwrite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  OpenLog();
  FILE* file = fopen(Scratch().Path("plain.log").c_str(), "wb");
  if (file == nullptr)
    abort();

  Clock::duration logTime{};
  Clock::duration writeTime{};
  int i = 0;
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    for (int n = 0; n < BATCH; ++n)
      LogLine(i + n);
    const Clock::time_point middle = Clock::now();
    for (int n = 0; n < BATCH; ++n)
      WriteLine(file, i + n);
    fflush(file);
    const Clock::time_point end = Clock::now();
    logTime += middle - start;
    writeTime += end - middle;
    i += BATCH;
  }
  fclose(file);
  CLog::Close();

  const double lines = static_cast<double>(state.iterations()) * BATCH;
  const double logRate = lines / std::chrono::duration<double>(logTime).count();
  const double writeRate = lines / std::chrono::duration<double>(writeTime).count();
  state.counters["clog_lines_per_s"] = logRate;
  state.counters["fwrite_lines_per_s"] = writeRate;
  state.counters["fwrite_over_clog"] = writeRate / logRate;
}
BENCHMARK(BM_CLogAgainstFwrite);

} // namespace
