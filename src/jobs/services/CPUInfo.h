#pragma once

#include "core/Deadline.h"
#include "jobs/services/SystemRoots.h"

#include <cstdint>
#include <map>
#include <string>

constexpr unsigned int CPU_FEATURE_MMX = 0x001;
constexpr unsigned int CPU_FEATURE_MMX2 = 0x002;
constexpr unsigned int CPU_FEATURE_SSE = 0x004;
constexpr unsigned int CPU_FEATURE_SSE2 = 0x008;
constexpr unsigned int CPU_FEATURE_SSE3 = 0x010;
constexpr unsigned int CPU_FEATURE_SSSE3 = 0x020;
constexpr unsigned int CPU_FEATURE_SSE4 = 0x040;
constexpr unsigned int CPU_FEATURE_SSE42 = 0x080;
constexpr unsigned int CPU_FEATURE_3DNOW = 0x100;
constexpr unsigned int CPU_FEATURE_3DNOWEXT = 0x200;

struct CoreInfo
{
  int id = 0; // the kernel's processor number, or the position when it has none
  double mhz = 0.0;
  double usagePercent = 0.0;
  std::string vendor;
  std::string model;

  // The core's last sample of /proc/stat, in clock ticks.
  bool m_hasCounter = false;
  int64_t m_totalTime = 0;
  int64_t m_idleTime = 0;
};

// The processor: model, cores, loads, clock and instruction-set features,
// from /proc/cpuinfo, /proc/stat, the cpufreq files and CPUID. Read and
// refreshed on the GUI thread, without a lock.
class CCPUInfo
{
public:
  // The registers of the CPUID leaves the features come from.
  struct CpuidLeaves
  {
    uint32_t maxBasicLeaf = 0; // leaf 0 EAX
    uint32_t basicEcx = 0; // leaf 1
    uint32_t basicEdx = 0;
    uint32_t maxExtendedLeaf = 0; // leaf 0x80000000 EAX
    uint32_t extendedEdx = 0; // leaf 0x80000001
  };

  explicit CCPUInfo(const SystemRoots& roots = SystemRoots());

  // The total load in percent, recomputed at most every 500 ms; the per-core
  // loads are refreshed with it.
  int GetUsedPercentage();
  int GetCPUCount() const { return m_cpuCount; }
  // The current clock of the first core in MHz, else its nominal clock from
  // /proc/cpuinfo; 0 without cores.
  float GetCPUFrequency() const;
  std::string GetCoresUsageString() const;
  // A shared empty record for an unknown position.
  const CoreInfo& GetCoreInfo(int nCoreId) const;
  const std::string& GetCPUModel() const { return m_cpuModel; }
  unsigned int GetCPUFeatures() const { return m_cpuFeatures; }

  static unsigned int FeaturesFromCpuid(const CpuidLeaves& leaves);

private:
  struct SystemTimes
  {
    int64_t user = 0;
    int64_t nice = 0;
    int64_t system = 0;
    int64_t idle = 0;
    int64_t io = 0;
  };

  void ReadCores();
  // Reads the totals and refreshes the per-core loads; false when unreadable.
  bool ReadProcStat(SystemTimes& times);
  void RefreshCoreLoads(const std::string& stat);
  static unsigned int ReadCpuFeatures();

  SystemRoots m_roots;
  SystemTimes m_times;
  int m_lastUsedPercentage = 0;
  CDeadline m_nextUsedReadTime;
  std::string m_cpuModel;
  int m_cpuCount = 0;
  std::map<int, CoreInfo> m_cores;
  unsigned int m_cpuFeatures = 0;
};

// The process's processor description, made during static initialisation.
extern CCPUInfo g_cpuInfo;
