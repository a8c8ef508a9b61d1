/*
 * Supplies texts and figures about the program, the system and its disks. Slowly changing values
 * travel by job: GetJob hands a CSysInfoJob copies of its inputs, DoWork fills a record on the
 * worker, OnJobComplete swaps that record into m_info, and TranslateInfo reads it, both under
 * m_infoSection. The user agent, OS name, manufacturer and model are computed on first request and
 * kept under m_cacheSection. Disk space and GetSystemUpTime are worked out afresh at each call.
 */
#include "jobs/services/SysInfo.h"

#include "core/LocalizedStringServices.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "gui/lib/GUIInfoLabels.h"
#include "jobs/services/CPUInfo.h"
#include "jobs/services/SysInfoServices.h"
#include "jobs/services/SystemFiles.h"

#include <algorithm>
#include <cstdint>
#include <linux/version.h>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <vector>

CSysInfo g_sysinfo;

namespace
{
constexpr unsigned int RefreshIntervalMs = 15000;
constexpr int VersionMajor = 16;
constexpr int VersionMinor = 1;
constexpr const char* VersionGit = "20161028-40bf0ca";
constexpr const char* BuildDate = "Oct 29 2016";
constexpr const char* AppName = "Pemtar";
// Bytes kept of one firmware value; the rest is cut off before trimming and comparing.
constexpr size_t DmiValueLimit = 800;

std::string L(uint32_t id)
{
  return ::GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// uname once per process; nothing when it failed.
const utsname* Uname()
{
  // The first call runs the lambda, and other threads calling at that moment wait for it. A
  // failure is kept too and not tried again. The returned pointer stays valid, as the static is
  // never changed.
  static const std::optional<utsname> name = []() -> std::optional<utsname> {
    utsname result{};
    if (uname(&result) != 0)
      return std::nullopt;
    return result;
  }();
  return name ? &*name : nullptr;
}

// Leading units that are zero are left out, inner ones are kept: 59 gives minutes only, 1501 gives
// 1 day, 1 hour, 1 minute, and 1440 gives 1 day, 0 hours, 0 minutes.
std::string UpTimeText(int minutes)
{
  int hours = 0;
  int days = 0;
  if (minutes >= 60)
  {
    hours = minutes / 60;
    minutes %= 60;
  }
  if (hours >= 24)
  {
    days = hours / 24;
    hours %= 24;
  }
  // The strings from L are temporaries that live to the end of the full expression, so their
  // c_str() pointers hold while Format runs.
  if (days > 0)
    return TextUtils::Format("%i %s, %i %s, %i %s", days, L(12393).c_str(), hours, L(12392).c_str(),
                             minutes, L(12391).c_str());
  if (hours > 0)
    return TextUtils::Format("%i %s, %i %s", hours, L(12392).c_str(), minutes, L(12391).c_str());
  return TextUtils::Format("%i %s", minutes, L(12391).c_str());
}

int UpTimeMinutes(bool countTotal, int totalUptime)
{
  // Whole minutes only: 119999 ms counts as 1.
  const int minutes = static_cast<int>(VrinThreads::SystemClockMillis() / 60000);
  return countTotal ? minutes + totalUptime : minutes;
}

// /proc/mounts escapes blanks and the like as three octal digits.
std::string UnescapeMountField(const std::string& field)
{
  std::string result;
  for (size_t i = 0; i < field.size(); ++i)
  {
    // Three more characters must follow the backslash; a shorter tail is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size())
    {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.size() == 3 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; }))
      {
        // The digits were checked above, so stoi cannot throw. \040 is 32, a blank, which turns
        // /media/My\040Disk into "/media/My Disk". The text is passed over once, so a backslash
        // decoded from \134 does not start another escape.
        result += static_cast<char>(std::stoi(digits, nullptr, 8));
        // Together with the loop's own increment this steps over all four characters of the
        // escape.
        i += 3;
        continue;
      }
    }
    result += field[i];
  }
  return result;
}

// The mount points of the file systems on block devices, one per device.
std::vector<std::string> FixedMountPoints(const SystemRoots& roots)
{
  std::vector<std::string> points;
  std::vector<std::string> devices;
  const std::optional<std::string> mounts = JOBS::ReadSystemFile(roots.proc + "/mounts");
  if (mounts)
  {
    std::istringstream in(*mounts);
    std::string line;
    while (std::getline(in, line))
    {
      std::istringstream fields(line);
      std::string device;
      std::string point;
      if (!(fields >> device >> point))
        continue;
      // Virtual file systems such as proc or tmpfs have no /dev/ name. Loop devices are backed by
      // files that already take up space on another file system, so adding them would count that
      // space twice.
      if (!TextUtils::StartsWith(device, "/dev/") || TextUtils::StartsWith(device, "/dev/loop") ||
          TextUtils::StartsWith(device, "/dev/ram"))
        continue;
      // A device can be mounted in several places, as with bind mounts; only its first mount point
      // is kept, so its space is added once.
      if (std::find(devices.begin(), devices.end(), device) != devices.end())
        continue;
      devices.push_back(device);
      points.push_back(UnescapeMountField(point));
    }
  }
  // Reached when the mount table cannot be read or lists no such device, for example with an
  // overlay root in a container.
  if (points.empty())
    points.emplace_back("/");
  return points;
}

// Leaves both outputs untouched on failure. f_bavail is what unprivileged users may fill, so
// blocks reserved for root count as used.
bool SpaceOf(const std::string& path, uint64_t& total, uint64_t& free)
{
  // The word struct is needed because the function statvfs hides the type of the same name.
  struct statvfs info
  {};
  if (path.empty() || statvfs(path.c_str(), &info) != 0)
    return false;
  // Widened before multiplying: 2000000 blocks of 4096 bytes are 8192000000 bytes, more than 32
  // bits hold.
  total = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
  free = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}
} // namespace

CSysInfoJob::CSysInfoJob(int totalUptime, std::string osVersionInfo, const CCPUInfo* cpuInfo,
                         SystemRoots roots)
    : m_totalUptime(totalUptime), m_cpuInfo(cpuInfo), m_roots(std::move(roots))
{
  // The OS text arrives finished and goes straight into the record; DoWork fills the other fields
  // and leaves this one alone.
  m_info.osVersionInfo = std::move(osVersionInfo);
}

// Writes only the job's own record, so it needs no lock even while the internet test takes its
// time.
bool CSysInfoJob::DoWork()
{
  const auto sources = ::GetServices<SysInfoServices>();
  m_info.systemUptime = UpTimeText(UpTimeMinutes(false, m_totalUptime));
  m_info.systemTotalUptime = UpTimeText(UpTimeMinutes(true, m_totalUptime));
  // Never 0, so once a record has arrived HasInternet answers from it without a test of its own.
  m_info.internetState = sources->isInternetReachable() ? 1 : 2;
  m_info.videoEncoderInfo = "GPU: " + sources->getRenderAdapterDescription();
  // The number is padded to four places: 800 gives " 800 MHz".
  m_info.cpuFrequency = TextUtils::Format("%4.0f MHz",
                                          m_cpuInfo ? m_cpuInfo->GetCPUFrequency() : 0.0f);
  m_info.macAddress = sources->getMacAddress();
  m_info.batteryLevel = TextUtils::Format("%d%%", JOBS::ReadBatteryLevel(m_roots));
  return true;
}

// Only the address of g_cpuInfo is stored here, so it does not matter which of the two globals is
// constructed first.
CSysInfo::CSysInfo(const SystemRoots& roots, const CCPUInfo* cpuInfo)
    : CInfoLoader(RefreshIntervalMs), m_roots(roots), m_cpuInfo(cpuInfo ? cpuInfo : &g_cpuInfo)
{}

CSysInfo::~CSysInfo()
{
  // Has to happen in this destructor: after it m_info and its lock are gone, and OnJobComplete
  // would write to destroyed members.
  StopRefresh();
}

std::string CSysInfo::GetAppName()
{
  static const std::string appName = AppName;
  return appName;
}

std::string CSysInfo::GetVersionShort()
{
  return TextUtils::Format("%d.%d", VersionMajor, VersionMinor);
}

std::string CSysInfo::GetVersion()
{
  return GetVersionShort() + " Git:" + VersionGit;
}

std::string CSysInfo::GetBuildDate()
{
  return TextUtils::Format("%s", BuildDate);
}

std::string CSysInfo::GetDeviceName() const
{
  const auto sources = ::GetServices<SysInfoServices>();
  const std::string name = sources->getDeviceNameSetting();
  // A name the user has chosen is returned as it is, even an empty one. The application's own
  // name, in any case, would be the same on many devices, so the host name is added to tell them
  // apart.
  if (!TextUtils::EqualsNoCase(name, GetAppName()))
    return name;
  std::string host = sources->getHostName();
  if (host.empty())
    host = "[unknown]";
  return TextUtils::Format("%s (%s)", name.c_str(), host.c_str());
}

const std::string& CSysInfo::Cached(std::optional<std::string>& slot,
                                    std::string (CSysInfo::*compute)() const) const
{
  // The computation runs under the lock, so simultaneous first callers share one result; compute
  // functions therefore do not call Cached themselves. The reference outlives the lock because a
  // filled slot is never changed. An empty text counts as filled, so a failed read is not
  // repeated.
  CScopedLock lock(m_cacheSection);
  if (!slot)
    slot = (this->*compute)();
  return *slot;
}

std::string CSysInfo::GetUserAgent() const
{
  return Cached(m_userAgent, &CSysInfo::ComputeUserAgent);
}

// Builds the form "name/16.1 (Linux 5.15.0; x86_64) ... App_Bitness/64 Version/...". The machine
// part is left out when uname gives none.
std::string CSysInfo::ComputeUserAgent() const
{
  std::string agent = GetAppName() + "/" + GetVersionShort() + " (";
  agent += GetKernelName() + " " + GetKernelVersion();
  if (const utsname* name = Uname(); name && name->machine[0] != '\0')
    agent += std::string("; ") + name->machine;
  agent += ")";
  if (GetAppName() != "Mivo")
    agent += " Mivo_Fork_" + GetAppName() + "/1.0";
  // The pointer size tells the bitness of this program, not of the kernel: a 32-bit build on a
  // 64-bit kernel reports 32.
  agent += TextUtils::Format(" App_Bitness/%d", static_cast<int>(sizeof(void*) * 8));
  std::string version = GetVersion();
  // Blanks separate the parts of a user agent, so the version must not contain one.
  TextUtils::Replace(version, ' ', '-');
  agent += " Version/" + version;
  return agent;
}

std::string CSysInfo::GetOsPrettyNameWithVersion() const
{
  return Cached(m_osPrettyName, &CSysInfo::ComputeOsPrettyName);
}

// Prefers PRETTY_NAME, then NAME with VERSION if there is one. A VERSION without a NAME is not
// used, and the kernel name is the last resort.
std::string CSysInfo::ComputeOsPrettyName() const
{
  const std::optional<std::string> release = JOBS::ReadSystemFile(m_roots.etc + "/os-release");
  if (release)
  {
    const std::string pretty = JOBS::OsReleaseValue(*release, "PRETTY_NAME");
    if (!pretty.empty())
      return pretty;
    const std::string name = JOBS::OsReleaseValue(*release, "NAME");
    const std::string version = JOBS::OsReleaseValue(*release, "VERSION");
    if (!name.empty())
      return version.empty() ? name : name + " " + version;
  }
  return GetKernelName() + " unknown";
}

std::string CSysInfo::GetKernelName() const
{
  const utsname* name = Uname();
  if (!name || name->sysname[0] == '\0')
    return "Unknown kernel";
  return name->sysname;
}

std::string CSysInfo::GetKernelVersionFull() const
{
  const utsname* name = Uname();
  if (!name || name->release[0] == '\0')
    return "0.0.0";
  return name->release;
}

std::string CSysInfo::GetKernelVersion() const
{
  const std::string full = GetKernelVersionFull();
  // "5.15.0-91-generic" becomes "5.15.0"; the fallback "0.0.0" passes through whole.
  const size_t end = full.find_first_not_of("0123456789.");
  return end == std::string::npos ? full : full.substr(0, end);
}

int CSysInfo::BitnessOfMachine(const std::string& machine)
{
  static const char* const bits64[] = {"x86_64",      "amd64", "aarch64", "arm64",  "ppc64",
                                       "ppc64le",     "s390x", "riscv64", "mips64", "sparc64",
                                       "loongarch64", "alpha", "ia64"};
  static const char* const bits32[] = {"i386", "i486", "i586", "i686",    "x86",
                                       "ppc",  "s390", "mips", "riscv32", "sparc"};
  for (const char* name : bits64)
  {
    if (machine == name)
      return 64;
  }
  for (const char* name : bits32)
  {
    if (machine == name)
      return 32;
  }
  // Catches names such as "armv7l". It must come after the 64-bit table, because "arm64" has the
  // same prefix. A result of 0 means the machine is not known.
  if (TextUtils::StartsWith(machine, "arm"))
    return 32;
  return 0;
}

std::string CSysInfo::CpuFamilyOfMachine(const std::string& machine)
{
  // The length and the last two characters cover i386 to i686 in one test.
  if (machine == "x86_64" || machine == "amd64" || machine == "x86" ||
      (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86"))
    return "x86";
  // aarch64 lacks the "arm" prefix and needs its own comparison.
  if (TextUtils::StartsWith(machine, "arm") || machine == "aarch64")
    return "ARM";
  return "unknown CPU family";
}

int CSysInfo::GetKernelBitness() const
{
  const utsname* name = Uname();
  return name ? BitnessOfMachine(name->machine) : 0;
}

std::string CSysInfo::GetKernelCpuFamily() const
{
  const utsname* name = Uname();
  return CpuFamilyOfMachine(name ? name->machine : "");
}

// The placeholder must be given in lower case, as it is compared with the lowered text; the value
// itself is returned in its own case. An unreadable file and a placeholder such as "To Be Filled
// By O.E.M." both give "".
std::string CSysInfo::ReadDmiValue(const char* file, const char* placeholder) const
{
  std::optional<std::string> value = JOBS::ReadSystemLine(m_roots.sys + "/class/dmi/id/" + file);
  if (!value)
    return "";
  if (value->size() > DmiValueLimit)
    value->resize(DmiValueLimit);
  // Cut at the NUL before trimming, so that blanks in front of it go as well.
  const size_t nul = value->find('\0');
  if (nul != std::string::npos)
    value->resize(nul);
  TextUtils::Trim(*value);
  std::string lower = *value;
  TextUtils::ToLower(lower);
  if (lower == placeholder || lower == "to be filled by o.e.m." || lower == "unknown" ||
      lower == "unidentified")
    return "";
  return *value;
}

std::string CSysInfo::GetManufacturerName() const
{
  return Cached(m_manufacturer, &CSysInfo::ComputeManufacturer);
}

std::string CSysInfo::ComputeManufacturer() const
{
  return ReadDmiValue("sys_vendor", "system manufacturer");
}

std::string CSysInfo::GetModelName() const
{
  return Cached(m_model, &CSysInfo::ComputeModel);
}

std::string CSysInfo::ComputeModel() const
{
  return ReadDmiValue("product_name", "system product name");
}

std::string CSysInfo::GetBuildPlatformName()
{
  return "Linux";
}

// The version of the kernel headers used for the build, not of the running kernel. It packs major,
// minor and patch: 5.15.0 is 0x00050f00, which the text form below unpacks to "version 5.15".
std::string CSysInfo::GetBuildPlatformVersion()
{
  return TextUtils::Format("0x%08x", static_cast<unsigned>(LINUX_VERSION_CODE));
}

std::string CSysInfo::GetBuildPlatformVersionText()
{
  return TextUtils::Format("version %d.%d", (LINUX_VERSION_CODE >> 16) & 0xff,
                           (LINUX_VERSION_CODE >> 8) & 0xff);
}

// Decided by the compiler's target, so it describes the program and can differ from
// GetKernelCpuFamily.
std::string CSysInfo::GetBuildCpuFamily()
{
#if defined(__i386__) || defined(__x86_64__)
  return "x86";
#elif defined(__arm__) || defined(__aarch64__)
  return "ARM";
#else
  return "unknown CPU family";
#endif
}

// Clang is tested first because it defines __GNUC__ too and would otherwise be reported as GCC.
std::string CSysInfo::GetCompilerText()
{
#if defined(__clang__)
  return TextUtils::Format("Clang %d.%d.%d", __clang_major__, __clang_minor__,
                           __clang_patchlevel__);
#elif defined(__GNUC__)
  return TextUtils::Format("GCC %d.%d.%d", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#else
  return "unknown compiler";
#endif
}

std::string CSysInfo::GetCPUModelText() const
{
  return "CPU: " + m_cpuInfo->GetCPUModel();
}

bool CSysInfo::HasInternet()
{
  {
    CScopedLock lock(m_infoSection);
    if (m_info.internetState != 0)
      return m_info.internetState == 1;
  }
  // Tested with the lock released, since the test may be slow and TranslateInfo needs the same
  // lock. Callers that arrive before a state is known may each run the test.
  const bool connected = ::GetServices<SysInfoServices>()->isInternetReachable();
  CScopedLock lock(m_infoSection);
  m_info.internetState = connected ? 1 : 2;
  return connected;
}

// The outputs are set only when the result is true.
bool CSysInfo::GetDiskSpace(const std::string& mountPoint, int& total, int& totalFree,
                            int& totalUsed, int& percentFree, int& percentUsed) const
{
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;
  if (!mountPoint.empty())
  {
    if (!SpaceOf(mountPoint, totalBytes, freeBytes))
      return false;
  }
  else
  {
    for (const std::string& point : FixedMountPoints(m_roots))
    {
      uint64_t pointTotal = 0;
      uint64_t pointFree = 0;
      // A mount point that cannot be queried is left out of the sum; the call fails only if
      // nothing could be added up.
      if (!SpaceOf(point, pointTotal, pointFree))
        continue;
      totalBytes += pointTotal;
      freeBytes += pointFree;
    }
    if (totalBytes == 0 && freeBytes == 0)
      return false;
  }

  // A shift by 20 turns bytes into MiB. The used size is the difference of the two rounded
  // figures, so used and free add up to the total shown.
  total = static_cast<int>(totalBytes >> 20);
  totalFree = static_cast<int>(freeBytes >> 20);
  totalUsed = total - totalFree;
  // Worked out from bytes and rounded to nearest: 2 of 3 used is 66.67 + 0.5, cut to 67, which
  // leaves 33 free. A file system without blocks, such as /proc, counts as 0 used instead of
  // dividing by zero.
  percentUsed = totalBytes == 0 ? 0
                                : static_cast<int>(static_cast<double>(totalBytes - freeBytes) *
                                                       100.0 / static_cast<double>(totalBytes) +
                                                   0.5);
  percentFree = 100 - percentUsed;
  return true;
}

std::string CSysInfo::GetHddSpaceInfo(int infoId) const
{
  int value = 0;
  return GetHddSpaceInfo(value, infoId, false);
}

std::string CSysInfo::GetHddSpaceInfo(int& value, int infoId, bool shortText) const
{
  int total = 0;
  int totalFree = 0;
  int totalUsed = 0;
  int percentFree = 0;
  int percentUsed = 0;
  // On failure `value` stays as it was, and the short form returns "N/A", while its success
  // returns "".
  if (!GetDiskSpace("", total, totalFree, totalUsed, percentFree, percentUsed))
    return shortText ? "N/A" : L(161);

  if (shortText)
  {
    // Other ids leave `value` unchanged in the short form.
    if (infoId == GUIINFO::SYSTEM_FREE_SPACE)
      value = percentFree;
    else if (infoId == GUIINFO::SYSTEM_USED_SPACE)
      value = percentUsed;
    return "";
  }
  switch (infoId)
  {
    case GUIINFO::SYSTEM_FREE_SPACE:
      return TextUtils::Format("%i MB %s", totalFree, L(160).c_str());
    case GUIINFO::SYSTEM_USED_SPACE:
      return TextUtils::Format("%i MB %s", totalUsed, L(20162).c_str());
    case GUIINFO::SYSTEM_TOTAL_SPACE:
      return TextUtils::Format("%i MB %s", total, L(20161).c_str());
    case GUIINFO::SYSTEM_USED_SPACE_PERCENT:
      return TextUtils::Format("%i %% %s", percentUsed, L(20162).c_str());
    case GUIINFO::SYSTEM_FREE_SPACE_PERCENT:
      return TextUtils::Format("%i %% %s", percentFree, L(160).c_str());
    default:
      return "";
  }
}

// Read from the clock at the call, while the uptime texts in TranslateInfo are as old as the last
// job.
std::string CSysInfo::GetSystemUpTime(bool countTotal) const
{
  return UpTimeText(UpTimeMinutes(countTotal, m_totalUptime));
}

void CSysInfo::SetTotalUptime(int minutes)
{
  m_totalUptime = std::max(minutes, 0);
}

bool CSysInfo::Load(const TiXmlNode* settings)
{
  if (settings == nullptr)
    return false;
  int minutes = 0;
  if (const TiXmlNode* general = settings->FirstChild("general");
      general != nullptr && XmlHelpers::GetInt(general, "systemtotaluptime", minutes))
    SetTotalUptime(minutes);
  // A missing element is no error; only a null node makes the load fail.
  return true;
}

bool CSysInfo::Save(TiXmlNode* settings) const
{
  if (settings == nullptr)
    return false;
  TiXmlNode* general = settings->FirstChild("general");
  // InsertEndChild stores a copy of the temporary element and returns the copy in the tree, which
  // is the node to write to.
  if (general == nullptr)
    general = settings->InsertEndChild(TiXmlElement("general"));
  if (general == nullptr)
    return false;
  // Writes the total last stored; the minutes of the current run are not added here.
  XmlHelpers::SetInt(general, "systemtotaluptime", m_totalUptime);
  return true;
}

CJob* CSysInfo::GetJob() const
{
  // Built here so that the job needs no access to this object; the OS name comes from the cache
  // after the first time.
  const std::string osVersion = GetOsPrettyNameWithVersion() + " (kernel: " + GetKernelName() +
                                " " + GetKernelVersionFull() + ")";
  return new CSysInfoJob(m_totalUptime, osVersion, m_cpuInfo, m_roots);
}

void CSysInfo::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  {
    CScopedLock lock(m_infoSection);
    // The cast relies on GetJob creating nothing but CSysInfoJob. The record is replaced as a
    // whole, so readers never see a mix of two runs, and the lock is released before the base
    // class takes over.
    m_info = static_cast<CSysInfoJob*>(job)->GetData();
  }
  CInfoLoader::OnJobComplete(jobID, success, job);
}

std::string CSysInfo::TranslateInfo(int info) const
{
  CScopedLock lock(m_infoSection);
  switch (info)
  {
    case GUIINFO::NETWORK_IS_CONNECTED:
      // State 0, before any result, shows the same text as disconnected. The other texts are empty
      // until the first job is done.
      return L(m_info.internetState == 1 ? 13296 : 13297);
    case GUIINFO::NETWORK_MAC_ADDRESS:
      return m_info.macAddress;
    case GUIINFO::SYSTEM_UPTIME:
      return m_info.systemUptime;
    case GUIINFO::SYSTEM_TOTALUPTIME:
      return m_info.systemTotalUptime;
    case GUIINFO::SYSTEM_CPUFREQUENCY:
      return m_info.cpuFrequency;
    case GUIINFO::SYSTEM_VIDEO_ENCODER_INFO:
      return m_info.videoEncoderInfo;
    case GUIINFO::SYSTEM_OS_VERSION_INFO:
      return m_info.osVersionInfo;
    case GUIINFO::SYSTEM_BATTERY_LEVEL:
      return m_info.batteryLevel;
    default:
      return "";
  }
}
