/*
 * Collects static helpers for drives, the optical tray, power, starting programs, paths, times and
 * picture cropping. The drive functions all start from ScanDrives, which builds a fresh list from
 * the mount table, the label links and the block device folder given by DriveTables; nothing is
 * cached between calls. Tray functions open the device node and ask the kernel, and ToggleTray
 * also removes the drive's automatic source after an eject. ShellExecute hands the started process
 * to one shared watcher thread, which must be stopped before it gets a new process. The path
 * functions work on text and do not look at the file system, except GetAppDataPath, which creates
 * its folder.
 */
#include "platform/win32/Win32Util.h"

#include "compat/window/Window.h"
#include "core/CharsetConverter.h"
#include "core/Environment.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/QuotedWords.h"
#include "core/TextUtils.h"
#include "core/Thread.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/util/Util.h"
#include "gui/lib/Geometry.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/Win32UtilServices.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

// The process environment, passed on to started programs by ShellExecute.
extern char** environ;

namespace fs = std::filesystem;

namespace
{

// ---- drives ----

enum class DriveType
{
  Unknown,
  Fixed,
  Remote,
  Removable,
  Optical,
};

// hasVolume tells whether the root answers statvfs. It stays false for an optical drive listed
// without a mount, whose root is then its device node.
struct DriveEntry
{
  std::string device;
  std::string root; // mount point, or the device of an empty optical drive
  std::string label;
  DriveType type = DriveType::Unknown;
  bool hasVolume = false;
};

// /proc/mounts writes blanks and a few other bytes as \ooo.
std::string UnescapeMountField(const std::string& field)
{
  std::string out;
  for (size_t i = 0; i < field.size(); ++i)
  {
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
        std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
        std::isdigit(static_cast<unsigned char>(field[i + 3])))
    {
      // Three bits per digit: "\040" gives (0 << 6) | (4 << 3) | 0 = 32, a blank.
      out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                               (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

// udev writes bytes of a label it does not keep as \xHH.
std::string UnescapeLabel(const std::string& name)
{
  std::string out;
  for (size_t i = 0; i < name.size(); ++i)
  {
    // The size check comes first, so an escape cut off at the end of the name is copied unchanged.
    // "My\x20Disk" becomes "My Disk".
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(name[i + 3])))
    {
      out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
      i += 3;
      continue;
    }
    out += name[i];
  }
  return out;
}

// A missing file gives "", which BlockDeviceType uses to tell that an entry has no attribute of
// its own.
std::string ReadFirstLine(const fs::path& file)
{
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

bool IsNetworkFileSystem(const std::string& type)
{
  static const std::set<std::string> network = {"nfs",        "nfs4", "cifs", "smb3", "smbfs",
                                                "fuse.sshfs", "9p",   "afs",  "ncpfs"};
  return network.count(type) > 0;
}

// The whole disk of a partition: sda1 -> sda, nvme0n1p2 -> nvme0n1.
std::string ParentDisk(const std::string& name)
{
  std::string disk = name;
  while (!disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back())))
    disk.pop_back();
  // The 'p' goes only when a digit stands before it: "nvme0n1p2" loses the 2 and then the p, while
  // "sdp1" becomes "sdp" and keeps its p, because 'd' is not a digit.
  if (disk.size() > 1 && disk.back() == 'p' &&
      std::isdigit(static_cast<unsigned char>(disk[disk.size() - 2])))
    disk.pop_back();
  return disk;
}

// Optical is decided first, by the device name or by a disc file system, so removable is not
// consulted for those. A device for which no attribute can be read counts as Fixed.
DriveType BlockDeviceType(const std::string& device, const std::string& fsType,
                          const DriveTables& tables)
{
  const std::string name = fs::path(device).filename().string();
  if (name.rfind("sr", 0) == 0 || fsType == "iso9660" || fsType == "udf")
    return DriveType::Optical;
  std::string removable = ReadFirstLine(fs::path(tables.blockClass) / name / "removable");
  // A partition's entry has no "removable" file, so the one of its whole disk is read.
  if (removable.empty())
    removable = ReadFirstLine(fs::path(tables.blockClass) / ParentDisk(name) / "removable");
  return removable == "1" ? DriveType::Removable : DriveType::Fixed;
}

// The entries are links named after the label and pointing at the device. Resolving them gives the
// key that ScanDrives looks up; a link that cannot be resolved is skipped, and a missing folder
// gives an empty map.
std::map<std::string, std::string> ReadLabels(const DriveTables& tables)
{
  std::map<std::string, std::string> labels; // canonical device -> label
  std::error_code ec;
  for (fs::directory_iterator it(tables.labels, ec), end; !ec && it != end; it.increment(ec))
  {
    std::error_code linkError;
    const fs::path target = fs::weakly_canonical(it->path(), linkError);
    if (!linkError)
      labels[target.string()] = UnescapeLabel(it->path().filename().string());
  }
  return labels;
}

// Mounted drives come first, in mount table order, followed by the optical drives that are not
// mounted, sorted by name. FirstOpticalDrivePath depends on this order.
std::vector<DriveEntry> ScanDrives(const DriveTables& tables)
{
  std::vector<DriveEntry> drives;
  const std::map<std::string, std::string> labels = ReadLabels(tables);
  std::set<std::string> roots;
  std::set<std::string> mountedDevices;

  std::ifstream mounts(tables.mounts);
  std::string line;
  while (std::getline(mounts, line))
  {
    std::istringstream fields(line);
    std::string device;
    std::string mountPoint;
    std::string fsType;
    if (!(fields >> device >> mountPoint >> fsType))
      continue;
    // Decoded after the split, because a mount point with a blank would otherwise break into two
    // fields.
    device = UnescapeMountField(device);
    mountPoint = UnescapeMountField(mountPoint);

    DriveEntry drive;
    drive.device = device;
    drive.root = mountPoint;
    // Network types have to be tested before the device name: a cifs share such as
    // "//server/share" also begins with '/' and would pass for a block device.
    if (IsNetworkFileSystem(fsType))
      drive.type = DriveType::Remote;
    else if (!device.empty() && device[0] == '/' &&
             fs::path(device).filename().string().rfind("loop", 0) != 0)
      drive.type = BlockDeviceType(device, fsType, tables);
    else
      continue; // pseudo and memory file systems
    // The first line for a mount point wins; later mounts on the same point are ignored.
    if (!roots.insert(mountPoint).second)
      continue;

    struct statvfs info;
    drive.hasVolume = statvfs(mountPoint.c_str(), &info) == 0;
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(device, ec);
    // The mount table may name a device by a link, so both sides are compared in canonical form.
    // If that fails, the name is looked up as written.
    if (const auto it = labels.find(ec ? device : canonical.string()); it != labels.end())
      drive.label = it->second;
    // Keeps a mounted "sr0" from being added again by the search for empty drives below.
    mountedDevices.insert(fs::path(device).filename().string());
    drives.push_back(drive);
  }

  // Optical drives are listed without a disc too.
  std::vector<std::string> optical;
  std::error_code ec;
  for (fs::directory_iterator it(tables.blockClass, ec), end; !ec && it != end; it.increment(ec))
  {
    const std::string name = it->path().filename().string();
    if (name.rfind("sr", 0) == 0 && !mountedDevices.count(name))
      optical.push_back(name);
  }
  // A directory iterator has no defined order, so the names are sorted to give a stable list.
  std::sort(optical.begin(), optical.end());
  for (const std::string& name : optical)
  {
    DriveEntry drive;
    drive.device = "/dev/" + name;
    drive.root = drive.device;
    drive.type = DriveType::Optical;
    drives.push_back(drive);
  }
  return drives;
}

// Network mounts are grouped with the local drives. Unknown fits no kind, and an unrecognised kind
// matches nothing.
bool KindMatches(int kind, DriveType type)
{
  switch (kind)
  {
    case CWIN32Util::LOCAL_DRIVES:
      return type == DriveType::Fixed || type == DriveType::Remote;
    case CWIN32Util::REMOVABLE_DRIVES:
      return type == DriveType::Removable;
    case CWIN32Util::DVD_DRIVES:
      return type == DriveType::Optical;
    default:
      return false;
  }
}

// ---- programs ----

// Watches a started program and brings the application back when it ends.
class CWHelper : public CThread
{
public:
  CWHelper() : CThread("WindowHelper") {}
  // Stopped here because the thread calls this class's overrides, which are gone by the time the
  // base destructor runs.
  ~CWHelper() override { StopThread(true); }

  // To be called while the thread is not running: m_pid is a plain field that the thread reads and
  // clears.
  void SetProcess(pid_t pid) { m_pid = pid; }

protected:
  void OnStartup() override
  {
    if (m_pid > 0)
    {
      GetServices<Win32UtilServices>()->minimizeAppWindow();
    }
    CLog::Log(LOGDEBUG, "WindowHelper thread started");
  }

  void Process() override
  {
    while (!m_bStop && m_pid > 0)
    {
      int status = 0;
      // WNOHANG returns 0 while the program runs, so the loop can also notice a stop request. When
      // the program has ended, this call collects its exit status and leaves no zombie behind. An
      // error such as ECHILD ends the watch, as there is nothing left to wait for.
      const pid_t done = waitpid(m_pid, &status, WNOHANG);
      if (done == m_pid || (done < 0 && errno != EINTR))
        break;
      // Sets the pace of the polling: the end of the program is noticed within about half a
      // second.
      m_StopEvent.WaitMSec(500);
    }
  }

  // Clearing m_pid means that starting the thread again without SetProcess neither minimizes the
  // window nor watches anything.
  void OnExit() override
  {
    GetServices<Win32UtilServices>()->restoreAppWindow();
    m_pid = 0;
    CLog::Log(LOGDEBUG, "WindowHelper thread ended");
  }

private:
  pid_t m_pid = 0;
};

// One watcher for the whole process, created at first use, so one program is watched at a time.
CWHelper& WindowHelper()
{
  static CWHelper helper;
  return helper;
}

// ---- paths ----

// Collapses runs of separators into one backslash and resolves "." and "..",
// keeping a leading and a trailing backslash.
std::string CollapseAndResolve(const std::string& path)
{
  // Works on text alone and never asks the file system. "\a\.\b\..\c\" gives the parts a and c,
  // since b is taken away again by "..", and the result is "\a\c\".
  std::string unified = path;
  std::replace(unified.begin(), unified.end(), '/', '\\');
  const bool leading = !unified.empty() && unified.front() == '\\';
  const bool trailing = unified.size() > 1 && unified.back() == '\\';

  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(unified);
  while (std::getline(in, part, '\\'))
  {
    if (part.empty() || part == ".")
      continue;
    // A ".." with no folder before it to remove is kept, so "..\x" stays "..\x".
    if (part == ".." && !parts.empty() && parts.back() != "..")
    {
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }

  std::string out = leading ? "\\" : "";
  for (size_t i = 0; i < parts.size(); ++i)
  {
    if (i > 0)
      out += '\\';
    out += parts[i];
  }
  // A path made of separators alone has no parts and ends as the single leading backslash, not
  // two.
  if (trailing && !parts.empty())
    out += '\\';
  return out;
}

bool ToWide(const std::string& utf8, std::wstring& wide)
{
  return CCharsetConverter::Utf8ToWide(utf8, wide, true);
}

} // namespace

// Asks the drive once for a disc and, with askTray, a second time to tell an open tray from an
// empty one. Without askTray, an answer other than CDS_DISC_OK comes back as
// DRIVE_STATUS_NO_MEDIUM, so a caller who needs the tray state must pass true.
int CWIN32Util::GetDriveStatus(const std::string& devicePath, bool askTray)
{
  CLog::Log(LOGDEBUG, "CWIN32Util::GetDriveStatus: Requesting status for drive %s.",
            devicePath.c_str());
  // O_NONBLOCK opens the drive even when it holds no disc; a plain open would fail then.
  int fd = open(devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
  {
    CLog::Log(LOGERROR, "CWIN32Util::GetDriveStatus: Failed to CreateFile for %s.",
              devicePath.c_str());
    return DRIVE_STATUS_ERROR;
  }
  CLog::Log(LOGDEBUG, "CWIN32Util::GetDriveStatus: Requesting media status for drive %s.",
            devicePath.c_str());
  const int media = ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
  close(fd);
  if (media == CDS_DISC_OK)
    return DRIVE_STATUS_MEDIUM_PRESENT;
  if (!askTray)
    return DRIVE_STATUS_NO_MEDIUM;

  // Read and write access is tried first, with read-only as the fallback for users who may not
  // write to the device.
  fd = open(devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    fd = open(devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
  {
    CLog::Log(LOGERROR, "CWIN32Util::GetDriveStatus: Failed to CreateFile2 for %s.",
              devicePath.c_str());
    return DRIVE_STATUS_ERROR;
  }
  CLog::Log(LOGDEBUG, "CWIN32Util::GetDriveStatus: Requesting tray status for drive %s.",
            devicePath.c_str());
  const int tray = ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
  // Saved before close, which may overwrite errno, so that the log shows the error of the ioctl.
  const int error = errno;
  close(fd);
  switch (tray)
  {
    case CDS_NO_DISC:
      return DRIVE_STATUS_NO_MEDIUM;
    case CDS_TRAY_OPEN:
      return DRIVE_STATUS_TRAY_OPEN;
    case CDS_DISC_OK:
    // A drive that is still reading in its disc counts as having one.
    case CDS_DRIVE_NOT_READY:
      return DRIVE_STATUS_MEDIUM_PRESENT;
    default:
      CLog::Log(LOGERROR, "CWIN32Util::GetDriveStatus: Could not determine tray status %d",
                tray < 0 ? error : tray);
      return DRIVE_STATUS_ERROR;
  }
}

void CWIN32Util::ToggleTray(const std::string& devicePath)
{
  const std::string path = devicePath.empty() ? FirstOpticalDrivePath() : devicePath;
  if (path.empty())
    return;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return;
  // A device that does not answer this request is not a CD-ROM drive, so nothing is ejected or
  // closed on it.
  if (ioctl(fd, CDROM_GET_CAPABILITY, 0) < 0)
  {
    close(fd);
    return;
  }
  bool ejected = false;
  // An open tray is closed; every other status, an error included, leads to an eject attempt.
  if (GetDriveStatus(path, true) == DRIVE_STATUS_TRAY_OPEN)
    ioctl(fd, CDROMCLOSETRAY, 0);
  else
    ejected = ioctl(fd, CDROMEJECT, 0) == 0;
  close(fd);

  // The source is removed after a successful eject alone; closing the tray leaves the list of
  // sources untouched.
  if (!ejected)
    return;
  // The drive's automatic source, as its disc's detection added it.
  CMediaSource source;
  source.name = path;
  source.path = path;
  CMediaManager::GetInstance().RemoveAutoSource(source);
}

void CWIN32Util::EjectTray()
{
  const std::string path = FirstOpticalDrivePath();
  // ToggleTray would close an open tray, so this check makes a repeated EjectTray do nothing.
  if (path.empty() || GetDriveStatus(path, true) == DRIVE_STATUS_TRAY_OPEN)
    return;
  ToggleTray(path);
}

void CWIN32Util::ListDrives(MediaSourceList& sources, int kind, bool onlyWithMedia)
{
  ListDrives(sources, kind, onlyWithMedia, DriveTables());
}

// Adds to the caller's list instead of replacing it. With onlyWithMedia, drives whose root does
// not answer statvfs are left out, which drops empty optical drives.
void CWIN32Util::ListDrives(MediaSourceList& sources, int kind, bool onlyWithMedia,
                            const DriveTables& tables)
{
  for (const DriveEntry& drive : ScanDrives(tables))
  {
    if (onlyWithMedia && !drive.hasVolume)
      continue;
    if (drive.type == DriveType::Unknown || !KindMatches(kind, drive.type))
      continue;

    CMediaSource source;
    source.path = drive.root;
    source.name = drive.label;
    bool typeSet = false;
    switch (drive.type)
    {
      case DriveType::Optical:
        if (drive.hasVolume)
        {
          source.mediaLabel = drive.label;
          source.name = source.path;
          // An optical drive with a mounted disc is listed as a local drive, with the label kept
          // in mediaLabel. typeSet stops the second switch from turning it into DriveTypeOptical,
          // the type an empty drive gets.
          source.driveType = CMediaSource::DriveTypeLocal;
          typeSet = true;
        }
        else
        {
          source.name = TextUtils::Format(
              "%s (%s)", source.path.c_str(),
              ::GetServices<LocalizedStringServices>()->getLocalizedString(218).c_str());
        }
        break;
      case DriveType::Fixed:
      case DriveType::Remote:
        source.name = drive.label.empty()
                          ? source.path
                          : TextUtils::Format("%s (%s)", source.path.c_str(), drive.label.c_str());
        break;
      case DriveType::Removable:
        if (drive.label.empty())
          source.name = TextUtils::Format(
              "%s (%s)", ::GetServices<LocalizedStringServices>()->getLocalizedString(437).c_str(),
              source.path.c_str());
        break;
      case DriveType::Unknown:
        break;
    }
    source.ignore = true;
    if (!typeSet)
    {
      switch (drive.type)
      {
        case DriveType::Fixed:
          source.driveType = CMediaSource::DriveTypeLocal;
          break;
        case DriveType::Remote:
          source.driveType = CMediaSource::DriveTypeRemote;
          break;
        case DriveType::Optical:
          source.driveType = CMediaSource::DriveTypeOptical;
          break;
        case DriveType::Removable:
          source.driveType = CMediaSource::DriveTypeRemovable;
          break;
        case DriveType::Unknown:
          source.driveType = CMediaSource::DriveTypeUnknown;
          break;
      }
    }

    // A source with the same path is replaced in its place, so listing into the same list again
    // refreshes entries without doubling them.
    const auto same = std::find_if(sources.begin(), sources.end(), [&](const CMediaSource& s) {
      return TextUtils::EqualsNoCase(s.path, source.path);
    });
    if (same != sources.end())
      *same = source;
    else
      sources.push_back(source);
  }
}

// Returns the device node, not the mount point, because callers open it for drive requests. A
// mounted disc's drive is found before an empty one; "" means there is no optical drive.
std::string CWIN32Util::FirstOpticalDrivePath(const DriveTables& tables)
{
  for (const DriveEntry& drive : ScanDrives(tables))
  {
    if (drive.type == DriveType::Optical)
      return drive.device;
  }
  return "";
}

std::vector<std::string> CWIN32Util::ListDiskUsage(const DriveTables& tables)
{
  std::vector<std::string> usage;
  for (const DriveEntry& drive : ScanDrives(tables))
  {
    if (drive.type != DriveType::Fixed)
      continue;
    struct statvfs info;
    if (statvfs(drive.root.c_str(), &info) != 0)
      continue;
    // The cast makes the multiplication 64 bits wide. The shift by 20 turns bytes into MiB:
    // 3221225472 becomes 3072. f_bfree also counts blocks reserved for the superuser.
    const uint64_t freeBytes = static_cast<uint64_t>(info.f_bfree) * info.f_frsize;
    usage.push_back(TextUtils::Format(
        "%s %d MB %s", drive.root.c_str(), static_cast<int>(freeBytes >> 20),
        ::GetServices<LocalizedStringServices>()->getLocalizedString(160).c_str()));
  }
  return usage;
}

std::string CWIN32Util::GetDesktopResolutionText()
{
  compatwindow::DisplayMode mode;
  // If the mode cannot be read, the text is built from a default DisplayMode, so a failed call
  // leaves no partial values in it.
  if (!compatwindow::GetCurrentDisplayMode(0, mode))
    mode = compatwindow::DisplayMode();
  return TextUtils::Format("Desktop Resolution: %dx%d %dBit at %dHz", mode.width, mode.height,
                           mode.bitsPerPixel, mode.refreshRate);
}

// Maps 1 to 4 to a method of the login manager and waits for its reply. It opens a bus connection
// of its own for the call, so it shares no bus object with other threads. True means that the
// request was accepted, not that the machine has already changed state.
bool CWIN32Util::PerformPowerAction(int action)
{
  const char* method = nullptr;
  switch (action)
  {
    case 1:
      CLog::Log(LOGINFO, "Shutdown Windows...");
      method = "PowerOff";
      break;
    case 2:
      CLog::Log(LOGINFO, "Asking Windows to hibernate...");
      method = "Hibernate";
      break;
    case 3:
      CLog::Log(LOGINFO, "Asking Windows to suspend...");
      method = "Suspend";
      break;
    case 4:
      CLog::Log(LOGINFO, "Rebooting Windows...");
      method = "Reboot";
      break;
    default:
      CLog::Log(LOGERROR, "Unknown PowerState called.");
      return false;
  }

  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0)
  {
    CLog::Log(LOGERROR, "CWIN32Util::PerformPowerAction: no system bus");
    return false;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // Not interactive: nobody is there to answer an authentication prompt.
  const int result = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                        "org.freedesktop.login1.Manager", method, &error, nullptr,
                                        "b", 0);
  // The message may be missing when the call failed without an error reply, hence the substitute
  // text.
  if (result < 0)
    CLog::Log(LOGERROR, "CWIN32Util::PerformPowerAction: %s refused: %s", method,
              error.message ? error.message : "unknown error");
  // Both releases run on success and failure alike; the second also sends out what is still queued
  // before it closes the connection.
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return result >= 0;
}

// For "/opt/my app/run" in double quotes followed by -f x, the program is /opt/my app/run, the
// parameters are " -f x" with their leading blank, and the directory is "/opt/my app/". Blank
// input returns false and leaves the outputs unchanged.
bool CWIN32Util::SplitCommandLine(const std::string& commandLine, std::string& program,
                                  std::string& parameters, std::string& directory)
{
  std::string line = commandLine;
  TextUtils::Trim(line);
  if (line.empty())
    return false;

  const char separator = line[0] == '"' ? '"' : ' ';
  // Starts at 1 to step over an opening quote. Without quotes the program ends at the first blank,
  // so a program path with blanks has to be quoted.
  const size_t found = line.find(separator, 1);
  if (found != std::string::npos)
  {
    program = line.substr(0, found + 1);
    parameters = line.substr(found + 1);
  }
  else
  {
    program = line;
    parameters.clear();
  }
  program.erase(std::remove(program.begin(), program.end(), '"'), program.end());
  TextUtils::Trim(program);

  const size_t slash = program.rfind('/');
  // A name without a slash has no directory; ShellExecute then keeps the current one, and the
  // program is searched for in PATH.
  directory = slash == std::string::npos ? "" : program.substr(0, slash + 1);
  return !program.empty();
}

std::vector<std::string> CWIN32Util::SplitParameters(const std::string& parameters)
{
  return SplitQuotedWords(parameters, " \t");
}

// Starts the program directly, without a shell, so wildcards and variables in the parameters are
// not expanded. True means that it was started; its exit code is not reported, even with wait.
bool CWIN32Util::ShellExecute(const std::string& commandLine, bool wait)
{
  std::string program;
  std::string parameters;
  std::string directory;
  if (!SplitCommandLine(commandLine, program, parameters, directory))
    return false;

  CWHelper& helper = WindowHelper();
  // The watcher is shared, so an earlier watch has to end before its process id is replaced below.
  helper.StopThread(true);

  std::vector<std::string> words = SplitParameters(parameters);
  words.insert(words.begin(), program);
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so that vector must not change from here until
  // the program has been started. By convention the first entry is the program itself, and a null
  // pointer ends the list.
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Carried out in the child, so this process keeps its own working directory.
  if (!directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  // Returns the error number as its result and does not report it through errno, which is why
  // spawned goes to strerror.
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
  {
    CLog::Log(LOGERROR, "CWIN32Util::ShellExecute: cannot start %s: %s", program.c_str(),
              std::strerror(spawned));
    return false;
  }

  // The process id must be set before Create: the thread reads it at start-up to decide whether to
  // minimize the window.
  helper.SetProcess(pid);
  helper.Create();
  // Waits for the watcher, not the program itself, so the window has been restored by the time
  // this returns.
  if (wait)
    helper.WaitForThreadExit(CEvent::Infinite);
  return true;
}

bool CWIN32Util::IsUserAdministrator()
{
  return geteuid() == 0;
}

bool CWIN32Util::GetFocussedProcess(std::string& process)
{
  process = compatwindow::GetForegroundProcessPath();
  return !process.empty();
}

// Takes a folder below the platform's data folder, or "portable_data" below the home path when
// platform directories are off. If neither can be formed, the home path itself is used; the result
// goes through AddSlashAtEnd in every case.
std::string CWIN32Util::GetProfilePath()
{
  std::string home;
  CUtil::ResolveHomePath(home);

  std::string profile;
  if (GetServices<Win32UtilServices>()->usePlatformDirectories())
  {
    const std::string appData = GetAppDataPath();
    if (!appData.empty())
      profile = PathUtils::AddFileToFolder(appData, "Mivo");
  }
  else if (!home.empty())
  {
    profile = PathUtils::AddFileToFolder(home, "portable_data");
  }
  if (profile.empty())
    profile = home;
  PathUtils::AddSlashAtEnd(profile);
  return profile;
}

std::string CWIN32Util::GetAppDataPath()
{
  std::string folder = CEnvironment::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored like an unset one, and ".local/share" below HOME takes its
  // place.
  if (folder.empty() || folder[0] != '/')
  {
    const std::string home = CEnvironment::getenv("HOME");
    if (home.empty())
      return "";
    folder = PathUtils::AddFileToFolder(home, ".local/share");
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  // An empty result makes GetProfilePath fall back to the home path.
  if (ec)
    return "";
  return UncToSmb(folder);
}

std::string CWIN32Util::UncToSmb(const std::string& path)
{
  if (path.rfind("\\\\", 0) != 0)
    return path;
  std::string out = "smb:" + path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string CWIN32Util::SmbToUnc(const std::string& path)
{
  if (path.size() < 6 || !TextUtils::EqualsNoCase(path.substr(0, 6), "smb://"))
    return path;
  std::string out = "\\\\" + path.substr(6);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::wstring CWIN32Util::ConvertPathToWin32Form(const std::string& path)
{
  if (path.empty())
    return L"";

  std::string result;
  // "C:/a/../b" becomes "\\?\C:\b", and "\\server\share" becomes "\\?\UNC\server\share". Prefixes
  // already present are cut off first, because CollapseAndResolve would shrink their double
  // backslash to one. The UNC prefix is tested before the shorter "\\?\", which it also begins
  // with.
  if (path.rfind("\\\\", 0) != 0)
    result = "\\\\?\\" + CollapseAndResolve(path);
  else if (path.rfind("\\\\?\\UNC\\", 0) == 0)
    result = "\\\\?\\UNC" + CollapseAndResolve(path.substr(7));
  else if (path.rfind("\\\\?\\", 0) == 0)
    result = "\\\\?" + CollapseAndResolve(path.substr(3));
  else
    result = "\\\\?\\UNC" + CollapseAndResolve(path);

  std::wstring wide;
  if (!ToWide(result, wide))
  {
    CLog::Log(LOGERROR, "Error converting path \"%s\" to Win32 wide string!", path.c_str());
    return L"";
  }
  return wide;
}

// Accepts URLs without a protocol and smb URLs with a host name; others give an empty string, as
// does an empty file name. Host "server" with file "share/a" becomes "\\?\UNC\server\share\a".
std::wstring CWIN32Util::ConvertPathToWin32Form(const CURL& url)
{
  if (url.GetFileName().empty())
    return L"";

  std::string result;
  if (!url.GetProtocol().empty())
  {
    if (!url.IsProtocol("smb") || url.GetHostName().empty())
      return L"";
    result = "\\\\?\\UNC\\" +
             CollapseAndResolve(url.GetHostName() + "\\" + url.GetFileName()).substr(0);
  }
  else
  {
    result = "\\\\?\\" + CollapseAndResolve(url.GetFileName());
  }

  std::wstring wide;
  if (!ToWide(result, wide))
  {
    CLog::Log(LOGERROR, "%s: Error converting path \"%s\" to Win32 form",
              "CWIN32Util::ConvertPathToWin32Form", url.Get().c_str());
    return L"";
  }
  return wide;
}

// Returns whether a prefix was removed; a path without one is left as it was.
bool CWIN32Util::RemoveLongPathPrefix(std::wstring& path)
{
  if (path.size() <= 3 || path.compare(0, 4, L"\\\\?\\") != 0)
    return false;
  path.erase(0, 4);
  return true;
}

int64_t CWIN32Util::FileTimeToTimeT(uint64_t fileTime)
{
  if (fileTime == 0)
    return 0;
  // File times count steps of 100 ns from 1601, so the subtraction moves the start to 1970 and the
  // division gives seconds: 116444736010000000 leaves 10000000, which is 1 second. Zero is handled
  // above as "no time" and stays 0.
  return (static_cast<int64_t>(fileTime) - 116444736000000000LL) / 10000000LL;
}

int64_t CWIN32Util::FileTimeToTimeT(uint32_t lowDateTime, uint32_t highDateTime)
{
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  return FileTimeToTimeT((static_cast<uint64_t>(highDateTime) << 32) | lowDateTime);
}

// The folders go behind the existing entries, so a program already found through PATH is still
// found there first.
void CWIN32Util::ExtendSystemPath()
{
  std::string path = CEnvironment::getenv("PATH");
  if (path.empty())
    CLog::Log(LOGWARNING, "Can get system env PATH or PATH is empty");

  const std::string folders =
      "special://vrin/system/;special://vrin/system/players/dvdplayer/;"
      "special://vrin/system/players/paplayer/;special://vrin/system/cdrip/;"
      "special://vrin/system/python/;special://vrin/system/webserver/;special://vrin/";
  std::istringstream in(folders);
  std::string folder;
  while (std::getline(in, folder, ';'))
    path += ":" + CSpecialPaths::TranslatePath(folder);

  if (CEnvironment::SetVariable("PATH", path, CEnvironment::AddOrReplace) == 0)
    CLog::Log(LOGDEBUG, "Setting system env PATH to %s", path.c_str());
  else
    CLog::Log(LOGDEBUG, "Can't set system env PATH to %s", path.c_str());
}

std::string CWIN32Util::FormatError(int error)
{
  char buffer[512] = {};
  // This form of strerror_r returns the text, which may lie outside buffer, so the returned
  // pointer is used and not the buffer. Error 5 gives "Input/output error (0x5)".
  const char* message = strerror_r(error, buffer, sizeof(buffer) - 1);
  if (!message || !*message || std::strncmp(message, "Unknown error", 13) == 0)
    return TextUtils::Format("Unknown error (0x%X)", static_cast<unsigned>(error));
  return TextUtils::Format("%s (0x%X)", message, static_cast<unsigned>(error));
}

// Clips dst to target and takes the matching share off src, so the picture keeps its scale. With
// src 100 wide, dst from 0 to 200 and target.x1 = 50, d is -50 and src.x1 grows by 50 * 100 / 200
// = 25. The sizes are read once at the start, so all four edges use the original scale.
void CWIN32Util::CropSource(CRect& src, CRect& dst, const CRect& target, unsigned orientation)
{
  const float sw = src.Width();
  const float sh = src.Height();
  const float dw = dst.Width();
  const float dh = dst.Height();

  // The width test avoids a division by zero; an empty dst is left uncropped in that direction.
  if (dw > 0 && target.x1 > dst.x1)
  {
    const float d = dst.x1 - target.x1;
    switch (orientation)
    {
      // In a picture turned by 90 or 270 degrees, the horizontal edges of dst correspond to
      // vertical ones of src, so the source height is set against the target width. At 180 degrees
      // the opposite edge is cut.
      case 90:
        src.y1 -= d * sh / dw;
        break;
      case 180:
        src.x2 += d * sw / dw;
        break;
      case 270:
        src.y2 += d * sh / dw;
        break;
      default:
        src.x1 -= d * sw / dw;
        break;
    }
    dst.x1 = target.x1;
  }
  if (dh > 0 && target.y1 > dst.y1)
  {
    const float d = dst.y1 - target.y1;
    switch (orientation)
    {
      case 90:
        src.x1 -= d * sw / dh;
        break;
      case 180:
        src.y2 += d * sh / dh;
        break;
      case 270:
        src.x2 += d * sw / dh;
        break;
      default:
        src.y1 -= d * sh / dh;
        break;
    }
    dst.y1 = target.y1;
  }
  if (dw > 0 && target.x2 < dst.x2)
  {
    // For the right and bottom edges d is positive: dst.x2 = 200 with target.x2 = 150 gives 50,
    // and in the example above src.x2 falls by 25.
    const float d = dst.x2 - target.x2;
    switch (orientation)
    {
      case 90:
        src.y2 -= d * sh / dw;
        break;
      case 180:
        src.x1 += d * sw / dw;
        break;
      case 270:
        src.y1 += d * sh / dw;
        break;
      default:
        src.x2 -= d * sw / dw;
        break;
    }
    dst.x2 = target.x2;
  }
  if (dh > 0 && target.y2 < dst.y2)
  {
    const float d = dst.y2 - target.y2;
    switch (orientation)
    {
      case 90:
        src.x2 -= d * sw / dh;
        break;
      case 180:
        src.y1 += d * sh / dh;
        break;
      case 270:
        src.x1 += d * sw / dh;
        break;
      default:
        src.y2 -= d * sh / dh;
        break;
    }
    dst.y2 = target.y2;
  }

  // Rounding outwards to whole pixels keeps every partly covered pixel, so either rectangle may
  // end up slightly larger than the exact crop.
  src.x1 = std::floor(src.x1);
  src.y1 = std::floor(src.y1);
  src.x2 = std::ceil(src.x2);
  src.y2 = std::ceil(src.y2);
  dst.x1 = std::floor(dst.x1);
  dst.y1 = std::floor(dst.y1);
  dst.x2 = std::ceil(dst.x2);
  dst.y2 = std::ceil(dst.y2);
}

FILE* fopen_utf8(const char* fileName, const char* mode)
{
  // A null name or mode returns null like a failed open, without reaching fopen, which does not
  // accept null.
  if (!fileName || !mode)
    return nullptr;
  return std::fopen(fileName, mode);
}
