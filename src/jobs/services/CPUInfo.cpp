/*
 * Describes the processor from the proc and sys trees and from CPUID. The constructor builds the
 * core table once and takes a first sample of the tick counters. Later calls to GetUsedPercentage
 * compare new counters with the stored ones, refreshing the total and the per-core loads together.
 * The string and record getters only return what the last refresh left, while the frequency is
 * read anew on each call. There is no lock, so all callers have to share one thread.
 */
#include "jobs/services/CPUInfo.h"

#include "core/TextUtils.h"
#include "jobs/services/SystemFiles.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <unistd.h>
#include <vector>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

CCPUInfo g_cpuInfo;

namespace
{
constexpr unsigned int UsedPercentageCacheMs = 500;

// Cuts the text at an embedded NUL, which std::string would otherwise carry along, before blanks
// are tidied.
std::string CleanText(std::string text, bool collapseBlanks)
{
  const size_t nul = text.find('\0');
  if (nul != std::string::npos)
    text.resize(nul);
  if (collapseBlanks)
    TextUtils::CollapseBlanks(text);
  TextUtils::Trim(text);
  return text;
}

struct StatLine
{
  std::string name;
  std::vector<int64_t> values;
};

// "cpu" and "cpuN" lines of /proc/stat.
std::vector<StatLine> ParseCpuLines(const std::string& stat)
{
  std::vector<StatLine> lines;
  std::istringstream in(stat);
  std::string line;
  while (std::getline(in, line))
  {
    if (!TextUtils::StartsWith(line, "cpu"))
      continue;
    std::istringstream fields(line);
    StatLine parsed;
    fields >> parsed.name;
    int64_t value = 0;
    while (fields >> value)
      parsed.values.push_back(value);
    // User, nice, system and idle ticks are the minimum for a load; shorter lines are dropped,
    // while later columns may be absent and read as 0 through Field.
    if (parsed.values.size() >= 4)
      lines.push_back(std::move(parsed));
  }
  return lines;
}

int64_t Field(const StatLine& line, size_t index)
{
  return index < line.values.size() ? line.values[index] : 0;
}

// The kernel's busy and idle ticks, split as the Windows system times are:
// interrupt time is kernel time there.
void SplitTimes(const StatLine& line, int64_t& user, int64_t& nice, int64_t& system, int64_t& idle,
                int64_t& io)
{
  user = Field(line, 0);
  nice = Field(line, 1);
  // Columns 5 and 6 are hardware and soft interrupt time, counted as system time. Column 7, stolen
  // time, is left out here and added separately by RefreshCoreLoads.
  system = Field(line, 2) + Field(line, 5) + Field(line, 6);
  idle = Field(line, 3);
  io = Field(line, 4);
}

bool HasBit(uint32_t value, int bit)
{
  return (value >> bit) & 1u;
}
} // namespace

CCPUInfo::CCPUInfo(const SystemRoots& roots) : m_roots(roots)
{
  // The core table has to exist before ReadProcStat, which sets each core's tick base while
  // walking it.
  ReadCores();

  const std::optional<std::string> online = JOBS::ReadSystemLine(m_roots.sys +
                                                                 "/devices/system/cpu/online");
  m_cpuCount = online ? JOBS::CountCpuList(*online) : 0;
  // Without a usable online list, the processors found in cpuinfo are counted instead.
  if (m_cpuCount == 0)
    m_cpuCount = static_cast<int>(m_cores.size());

  // This sample is the base for the first difference. Until the cache time has passed,
  // GetUsedPercentage returns the initial 0.
  ReadProcStat(m_times);
  m_nextUsedReadTime.Set(UsedPercentageCacheMs);
  m_cpuFeatures = ReadCpuFeatures();
}

void CCPUInfo::ReadCores()
{
  std::vector<CoreInfo> cores;
  const std::optional<std::string> cpuinfo = JOBS::ReadSystemFile(m_roots.proc + "/cpuinfo");
  if (cpuinfo)
  {
    // One block of "key : value" lines per processor, blank lines between.
    std::istringstream in(*cpuinfo + "\n\n");
    std::string line;
    CoreInfo core;
    bool inProcessor = false;
    while (std::getline(in, line))
    {
      const size_t colon = line.find(':');
      if (colon == std::string::npos)
      {
        // A blank line closes a processor's block. The two newlines appended to the text close the
        // last block even when the file ends without one. Blocks that had no "processor" line are
        // not stored.
        if (TextUtils::Trim(line).empty() && inProcessor)
        {
          if (core.model.empty())
            core.model = "Unknown";
          cores.push_back(core);
          core = CoreInfo();
          inProcessor = false;
        }
        continue;
      }
      std::string key = line.substr(0, colon);
      std::string value = line.substr(colon + 1);
      TextUtils::Trim(key);
      if (key == "processor")
      {
        inProcessor = true;
        TextUtils::Trim(value);
        // A negative id marks a processor without a readable number; it gets its position once all
        // blocks are known.
        core.id = -1;
        if (std::sscanf(value.c_str(), "%i", &core.id) != 1 || core.id < 0)
          core.id = -1;
      }
      else if (key == "model name")
        core.model = CleanText(value, true);
      else if (key == "vendor_id")
        core.vendor = CleanText(value, false);
      else if (key == "cpu MHz")
        core.mhz = std::strtod(value.c_str(), nullptr);
    }
  }

  for (size_t position = 0; position < cores.size(); ++position)
  {
    if (cores[position].id < 0)
      cores[position].id = static_cast<int>(position);
  }
  std::stable_sort(cores.begin(), cores.end(),
                   [](const CoreInfo& a, const CoreInfo& b) { return a.id < b.id; });
  // The map is keyed by position after sorting, not by kernel number: processors 0 and 2 become
  // entries 0 and 1 and keep 0 and 2 in id. Lookups in /proc/stat and cpufreq therefore use id,
  // while GetCoreInfo and the usage string use the position.
  for (size_t position = 0; position < cores.size(); ++position)
    m_cores[static_cast<int>(position)] = cores[position];

  m_cpuModel = m_cores.empty() ? "Unknown" : m_cores.begin()->second.model;
  TextUtils::Replace(m_cpuModel, '\r', ' ');
  TextUtils::Replace(m_cpuModel, '\n', ' ');
  TextUtils::CollapseBlanks(m_cpuModel);
  TextUtils::Trim(m_cpuModel);
}

bool CCPUInfo::ReadProcStat(SystemTimes& times)
{
  const std::optional<std::string> stat = JOBS::ReadSystemFile(m_roots.proc + "/stat");
  const std::vector<StatLine> lines = stat ? ParseCpuLines(*stat) : std::vector<StatLine>();
  // Runs even when the file could not be read: with an empty text every core loses its tick base
  // and shows the last total load.
  RefreshCoreLoads(stat ? *stat : std::string());

  const auto total = std::find_if(lines.begin(), lines.end(),
                                  [](const StatLine& line) { return line.name == "cpu"; });
  if (total == lines.end())
    return false;
  SplitTimes(*total, times.user, times.nice, times.system, times.idle, times.io);
  return true;
}

void CCPUInfo::RefreshCoreLoads(const std::string& stat)
{
  const std::vector<StatLine> lines = ParseCpuLines(stat);
  // Five seconds of ticks: a sample this old moves on even when it looked wrong.
  const int64_t staleTicks = 5 * std::max<long>(sysconf(_SC_CLK_TCK), 1);
  for (auto& [position, core] : m_cores)
  {
    const std::string name = "cpu" + std::to_string(core.id);
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&name](const StatLine& l) { return l.name == name; });
    // A core without a line, such as one taken offline, shows the total load instead. Dropping the
    // base makes its next appearance start a new one, so no difference spans the gap.
    if (line == lines.end())
    {
      core.m_hasCounter = false;
      core.usagePercent = m_lastUsedPercentage;
      continue;
    }
    int64_t user = 0, nice = 0, system = 0, idle = 0, io = 0;
    SplitTimes(*line, user, nice, system, idle, io);
    // Stolen time belongs to the total but not to idleTime, so it counts as busy for a core.
    const int64_t totalTime = user + nice + system + idle + io + Field(*line, 7);
    const int64_t idleTime = idle + io;
    if (!core.m_hasCounter)
    {
      // The first sample only sets the base.
      core.m_hasCounter = true;
      core.m_totalTime = totalTime;
      core.m_idleTime = idleTime;
      core.usagePercent = m_lastUsedPercentage;
      continue;
    }
    const int64_t deltaTotal = totalTime - core.m_totalTime;
    const int64_t deltaIdle = idleTime - core.m_idleTime;
    // No ticks have passed since the base, so the previous load stands and a division by zero is
    // avoided.
    if (deltaTotal == 0)
      continue;
    // A total that grew by 100 ticks with 25 of them idle gives 75 percent.
    double load = static_cast<double>(deltaTotal - deltaIdle) * 100.0 /
                  static_cast<double>(deltaTotal);
    // A negative load means the idle ticks grew by more than the total, as with 12 against 10. It
    // is shown as 0 and the old base is kept, so the next sample covers a longer span, unless the
    // span already exceeds staleTicks.
    const bool moveOn = load >= 0.0 || deltaTotal > staleTicks;
    if (load < 0.0)
      load = 0.0;
    core.usagePercent = load;
    if (moveOn)
    {
      core.m_totalTime = totalTime;
      core.m_idleTime = idleTime;
    }
  }
}

int CCPUInfo::GetUsedPercentage()
{
  if (!m_nextUsedReadTime.IsTimePast())
    return m_lastUsedPercentage;
  SystemTimes times;
  // A failed read leaves the deadline expired, so the next call tries again at once.
  if (!ReadProcStat(times))
    return m_lastUsedPercentage;

  const int64_t user = times.user - m_times.user;
  const int64_t nice = times.nice - m_times.nice;
  const int64_t system = times.system - m_times.system;
  const int64_t idle = times.idle - m_times.idle;
  const int64_t io = times.io - m_times.io;
  const int64_t sum = user + nice + system + idle + io;
  if (sum == 0)
    return m_lastUsedPercentage;

  // Adding 0.5 before the cast rounds to the nearest percent: 31 busy ticks of 200 are 15.5
  // percent and give 16.
  m_lastUsedPercentage = static_cast<int>(
      static_cast<double>(user + nice + system) * 100.0 / static_cast<double>(sum) + 0.5);
  // The base and the deadline move only after a usable difference. The per-core bases have already
  // been handled inside ReadProcStat.
  m_times = times;
  m_nextUsedReadTime.Set(UsedPercentageCacheMs);
  return m_lastUsedPercentage;
}

float CCPUInfo::GetCPUFrequency() const
{
  if (m_cores.empty())
    return 0.0f;
  const CoreInfo& first = m_cores.begin()->second;
  const std::optional<std::string> khz = JOBS::ReadSystemLine(
      m_roots.sys + "/devices/system/cpu/cpu" + std::to_string(first.id) +
      "/cpufreq/scaling_cur_freq");
  // The cpufreq file holds kHz, so 2400000 becomes 2400 MHz. Text that is not a plain number falls
  // through to the clock from cpuinfo.
  if (khz && TextUtils::IsNaturalNumber(*khz))
    return static_cast<float>(std::strtod(khz->c_str(), nullptr) / 1000.0);
  return static_cast<float>(first.mhz);
}

std::string CCPUInfo::GetCoresUsageString() const
{
  std::vector<std::string> entries;
  for (const auto& [position, core] : m_cores)
  {
    // Small loads show one decimal and larger ones none: 7.5 gives "7.5%" and 42 gives " 42%",
    // padded to three places.
    if (core.usagePercent < 10.0)
      entries.push_back(TextUtils::Format("CPU%d: %1.1f%%", position, core.usagePercent));
    else
      entries.push_back(TextUtils::Format("CPU%d: %3.0f%%", position, core.usagePercent));
  }
  return TextUtils::Join(entries, " ");
}

const CoreInfo& CCPUInfo::GetCoreInfo(int nCoreId) const
{
  const auto it = m_cores.find(nCoreId);
  if (it != m_cores.end())
    return it->second;
  // The record is static because the function returns a reference, which must outlive the call.
  static const CoreInfo dummy;
  return dummy;
}

// Works only on the registers passed in, so the mapping does not depend on the processor it runs
// on. Each leaf is consulted only when the reported maximum covers it.
unsigned int CCPUInfo::FeaturesFromCpuid(const CpuidLeaves& leaves)
{
  unsigned int features = 0;
  if (leaves.maxBasicLeaf >= 1)
  {
    const uint32_t edx = leaves.basicEdx;
    const uint32_t ecx = leaves.basicEcx;
    if (HasBit(edx, 23))
      features |= CPU_FEATURE_MMX;
    // SSE brought the extended MMX instructions with it, so one bit sets both flags. Processors
    // that have those instructions without SSE report them in the extended leaf below.
    if (HasBit(edx, 25))
      features |= CPU_FEATURE_SSE | CPU_FEATURE_MMX2;
    if (HasBit(edx, 26))
      features |= CPU_FEATURE_SSE2;
    if (HasBit(ecx, 0))
      features |= CPU_FEATURE_SSE3;
    if (HasBit(ecx, 9))
      features |= CPU_FEATURE_SSSE3;
    if (HasBit(ecx, 19))
      features |= CPU_FEATURE_SSE4;
    if (HasBit(ecx, 20))
      features |= CPU_FEATURE_SSE42;
  }
  if (leaves.maxExtendedLeaf >= 0x80000001u)
  {
    const uint32_t edx = leaves.extendedEdx;
    if (HasBit(edx, 23))
      features |= CPU_FEATURE_MMX;
    if (HasBit(edx, 22))
      features |= CPU_FEATURE_MMX2;
    if (HasBit(edx, 31))
      features |= CPU_FEATURE_3DNOW;
    if (HasBit(edx, 30))
      features |= CPU_FEATURE_3DNOWEXT;
  }
  return features;
}

unsigned int CCPUInfo::ReadCpuFeatures()
{
#if defined(__i386__) || defined(__x86_64__)
  CpuidLeaves leaves;
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(0, eax, ebx, ecx, edx);
  leaves.maxBasicLeaf = eax;
  if (leaves.maxBasicLeaf >= 1)
  {
    __cpuid(1, eax, ebx, ecx, edx);
    leaves.basicEcx = ecx;
    leaves.basicEdx = edx;
  }
  // The extended leaves have their own maximum, separate from that of leaf 0. If it is below
  // 0x80000001, extendedEdx stays 0 and FeaturesFromCpuid skips it.
  __cpuid(0x80000000u, eax, ebx, ecx, edx);
  leaves.maxExtendedLeaf = eax;
  if (leaves.maxExtendedLeaf >= 0x80000001u)
  {
    __cpuid(0x80000001u, eax, ebx, ecx, edx);
    leaves.extendedEdx = edx;
  }
  return FeaturesFromCpuid(leaves);
#else
  // The features are all x86 instruction sets.
  return 0;
#endif
}
