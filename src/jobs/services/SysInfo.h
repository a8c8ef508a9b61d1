#pragma once

#include "core/CriticalSection.h"
#include "jobs/InfoLoader.h"
#include "jobs/Job.h"
#include "jobs/services/SystemRoots.h"
#include "settings/lib/ISubSettings.h"

#include <atomic>
#include <optional>
#include <string>

class CCPUInfo;

struct SysInfoData
{
  std::string systemUptime;
  std::string systemTotalUptime;
  int internetState = 0; // 0 not yet known, 1 connected, 2 disconnected
  std::string videoEncoderInfo;
  std::string cpuFrequency;
  std::string osVersionInfo;
  std::string macAddress;
  std::string batteryLevel;
};

// Gathers the slowly changing texts on a worker. It works on copies of what
// it needs, so it never reaches back into the CSysInfo that made it.
class CSysInfoJob : public CJob
{
public:
  CSysInfoJob(int totalUptime, std::string osVersionInfo, const CCPUInfo* cpuInfo,
              SystemRoots roots);
  bool DoWork() override;
  const SysInfoData& GetData() const { return m_info; }

private:
  SysInfoData m_info;
  int m_totalUptime;
  const CCPUInfo* m_cpuInfo;
  SystemRoots m_roots;
};

// Information texts for the system-information pages and info labels, and
// the identity strings for logs and protocols. Texts that change come from a
// job at most every 15 s; identity strings are computed once.
class CSysInfo : public CInfoLoader, public ISubSettings
{
public:
  // The CPU description must outlive the object and its jobs.
  explicit CSysInfo(const SystemRoots& roots = SystemRoots(), const CCPUInfo* cpuInfo = nullptr);
  ~CSysInfo() override;

  static std::string GetAppName();
  static std::string GetVersionShort();
  static std::string GetVersion();
  static std::string GetBuildDate();
  std::string GetDeviceName() const;
  std::string GetUserAgent() const;

  // From /etc/os-release.
  std::string GetOsPrettyNameWithVersion() const;
  std::string GetKernelName() const;
  std::string GetKernelVersionFull() const;
  // The full version cut at the first character that is not a digit or ".".
  std::string GetKernelVersion() const;
  int GetKernelBitness() const;
  std::string GetKernelCpuFamily() const;
  // The firmware's system vendor and product; placeholders read as "".
  std::string GetManufacturerName() const;
  std::string GetModelName() const;

  static std::string GetBuildPlatformName();
  static std::string GetBuildPlatformVersion();
  static std::string GetBuildPlatformVersionText();
  static std::string GetBuildCpuFamily();
  static std::string GetCompilerText();
  std::string GetCPUModelText() const;

  bool HasInternet();

  // A mount point, or "" for every file system on a block device (the root
  // file system where none is listed). Sizes in MiB.
  bool GetDiskSpace(const std::string& mountPoint, int& total, int& totalFree, int& totalUsed,
                    int& percentFree, int& percentUsed) const;
  // The disk text of an info id (679 to 683); the short form leaves the text
  // empty and gives the percentage in `value`.
  std::string GetHddSpaceInfo(int& value, int infoId, bool shortText) const;
  std::string GetHddSpaceInfo(int infoId) const;
  std::string GetSystemUpTime(bool countTotal) const;

  // Minutes of all earlier runs, as the settings file keeps them (element
  // "systemtotaluptime" of "general"); a negative count becomes 0.
  void SetTotalUptime(int minutes);
  int GetTotalUptime() const { return m_totalUptime; }
  // The total in the settings file, read at its load and written at each
  // save; a file without it leaves the total as it is.
  bool Load(const TiXmlNode* settings) override;
  bool Save(TiXmlNode* settings) const override;

  // The kernel's facts from the machine name that uname reports.
  static int BitnessOfMachine(const std::string& machine);
  static std::string CpuFamilyOfMachine(const std::string& machine);

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

protected:
  CJob* GetJob() const override;
  std::string TranslateInfo(int info) const override;

private:
  std::string ReadDmiValue(const char* file, const char* placeholder) const;
  // Cached on first use.
  const std::string& Cached(std::optional<std::string>& slot,
                            std::string (CSysInfo::*compute)() const) const;
  std::string ComputeOsPrettyName() const;
  std::string ComputeManufacturer() const;
  std::string ComputeModel() const;
  std::string ComputeUserAgent() const;

  SystemRoots m_roots;
  const CCPUInfo* m_cpuInfo;
  SysInfoData m_info;
  mutable CCriticalSection m_infoSection; // the job's record replaces m_info under it
  std::atomic<int> m_totalUptime{0};
  mutable CCriticalSection m_cacheSection;
  mutable std::optional<std::string> m_osPrettyName;
  mutable std::optional<std::string> m_manufacturer;
  mutable std::optional<std::string> m_model;
  mutable std::optional<std::string> m_userAgent;
};

// The process's system information, made during static initialisation.
extern CSysInfo g_sysinfo;
