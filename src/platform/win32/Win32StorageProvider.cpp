/*
 * Lists mounted drives and watches for changes by joining two sources: the text of the mount
 * table, and udev for what a block device is. Static helpers read both through CurrentSystem,
 * which copies the shared StorageSystem under a mutex and fills in the udev functions where none
 * were set. Initialize must come before DispatchDriveChanges: it takes the first snapshot of the
 * mount table, opens the udev monitor and records which optical drives hold a disc.
 * DispatchDriveChanges then compares against that state, starting a disc detection job or removing
 * an automatic source as discs come and go. Mount changes and other block device events are
 * reported through its return value.
 */
#include "platform/win32/Win32StorageProvider.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "jobs/JobManager.h"
#include "platform/win32/DetectDisc.h"
#include "platform/win32/MediaManager.h"

#include <libudev.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <linux/cdrom.h>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{

// Guards g_system. It is held just long enough to copy or replace the struct, so the functions
// inside it are called without the lock.
std::mutex g_systemLock;
StorageSystem g_system;

bool IsNetworkFileSystem(const std::string& type)
{
  static const char* const kTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs"};
  return std::any_of(std::begin(kTypes), std::end(kTypes),
                     [&](const char* known) { return type == known; });
}

// /proc/mounts writes blanks, tabs, new lines and backslashes as \ooo.
std::string DecodeMountField(const std::string& field)
{
  std::string decoded;
  for (size_t i = 0; i < field.size(); ++i)
  {
    // The bound asks for three characters after the backslash, so a cut-off escape at the end is
    // kept as it stands. "\040" passes with i = 0 and size 4, and octal 040 is 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size())
    {
      const std::string digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; }))
      {
        decoded += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    decoded += field[i];
  }
  return decoded;
}

// A file that cannot be opened gives an empty string, which callers treat like an empty mount
// table.
std::string ReadWholeFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// udev escapes bytes of a label that are unsafe in its database as \xNN.
std::string DecodeUdevText(const char* text)
{
  std::string decoded;
  for (const char* p = text; *p != '\0'; ++p)
  {
    // The tests run left to right and stop at the first failure, so the terminating zero is never
    // passed: it is neither 'x' nor a hex digit. "My\x20Disc" becomes "My Disc"; p moves by 3 here
    // and by 1 in the loop header.
    if (p[0] == '\\' && p[1] == 'x' && std::isxdigit(static_cast<unsigned char>(p[2])) &&
        std::isxdigit(static_cast<unsigned char>(p[3])))
    {
      decoded += static_cast<char>(std::stoi(std::string(p + 2, 2), nullptr, 16));
      p += 3;
      continue;
    }
    decoded += *p;
  }
  return decoded;
}

// A property the device lacks counts as not equal, whatever value is asked for.
bool PropertyIs(udev_device* device, const char* name, const char* value)
{
  const char* property = udev_device_get_property_value(device, name);
  return property != nullptr && std::string(property) == value;
}

// Looks the device up by its number, so a symbolic link to a node works as well as the node
// itself. Anything that is not a block device, or that udev does not know, keeps the kind Unknown,
// and ListDrives leaves it out.
StorageDeviceInfo DescribeWithUdev(const std::string& node)
{
  StorageDeviceInfo info;
  struct stat status;
  if (stat(node.c_str(), &status) != 0 || !S_ISBLK(status.st_mode))
    return info;
  udev* context = udev_new();
  if (context == nullptr)
    return info;
  if (udev_device* device = udev_device_new_from_devnum(context, 'b', status.st_rdev))
  {
    // The encoded label is preferred because its escapes can be turned back into the exact bytes;
    // the plain one is a fallback and is taken as it is.
    if (const char* label = udev_device_get_property_value(device, "ID_FS_LABEL_ENC"))
      info.label = DecodeUdevText(label);
    else if (const char* plain = udev_device_get_property_value(device, "ID_FS_LABEL"))
      info.label = plain;

    if (PropertyIs(device, "ID_CDROM", "1"))
    {
      info.kind = StorageDeviceInfo::Optical;
    }
    else
    {
      // The "removable" attribute belongs to the whole disk, so a partition asks its parent; a
      // device without such a parent is asked itself. The parent is owned by the child device and
      // must not be unreferenced separately.
      udev_device* disk = udev_device_get_parent_with_subsystem_devtype(device, "block", "disk");
      if (disk == nullptr)
        disk = device;
      const char* removable = udev_device_get_sysattr_value(disk, "removable");
      // Being on the USB bus is enough by itself, since external hard disks commonly report "0" in
      // the attribute.
      const bool isRemovable = (removable != nullptr && std::string(removable) == "1") ||
                               PropertyIs(device, "ID_BUS", "usb");
      info.kind = isRemovable ? StorageDeviceInfo::Removable : StorageDeviceInfo::Fixed;
    }
    udev_device_unref(device);
  }
  udev_unref(context);
  return info;
}

std::vector<std::string> ListOpticalWithUdev()
{
  std::vector<std::string> drives;
  udev* context = udev_new();
  if (context == nullptr)
    return drives;
  if (udev_enumerate* enumerate = udev_enumerate_new(context))
  {
    udev_enumerate_add_match_subsystem(enumerate, "block");
    udev_enumerate_add_match_property(enumerate, "ID_CDROM", "1");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
      udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
      if (device == nullptr)
        continue;
      if (const char* node = udev_device_get_devnode(device))
        drives.emplace_back(node);
      udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
  }
  udev_unref(context);
  // Sorting by node name keeps the choice of FirstOpticalDevice the same from call to call,
  // whatever order udev lists the devices in.
  std::sort(drives.begin(), drives.end());
  return drives;
}

// The defaults go into the returned copy, not into g_system, so an unset function stays unset
// there and callers can call both functions without testing them.
StorageSystem CurrentSystem()
{
  std::lock_guard<std::mutex> lock(g_systemLock);
  StorageSystem system = g_system;
  if (!system.describeDevice)
    system.describeDevice = DescribeWithUdev;
  if (!system.listOpticalDrives)
    system.listOpticalDrives = ListOpticalWithUdev;
  return system;
}

// A mounted block device the listing may show; loop devices carry packages
// and images, not drives.
bool IsDriveDevice(const std::string& device)
{
  return TextUtils::StartsWith(device, "/dev/") && !TextUtils::StartsWith(device, "/dev/loop");
}

} // namespace

// Replaces the whole configuration; a function left empty falls back to udev at the next
// CurrentSystem.
void CWin32StorageProvider::SetSystem(const StorageSystem& system)
{
  std::lock_guard<std::mutex> lock(g_systemLock);
  g_system = system;
}

StorageSystem CWin32StorageProvider::GetSystem()
{
  return CurrentSystem();
}

std::vector<MountEntry> CWin32StorageProvider::ReadMounts(const std::string& mountsFile)
{
  std::vector<MountEntry> mounts;
  std::istringstream lines(ReadWholeFile(mountsFile));
  std::string line;
  while (std::getline(lines, line))
  {
    std::istringstream fields(line);
    std::string device;
    std::string mountPoint;
    std::string type;
    // Splitting happens before decoding, so a mount point with an escaped blank stays one field.
    // Lines with fewer than three fields are skipped.
    if (!(fields >> device >> mountPoint >> type))
      continue;
    mounts.push_back({DecodeMountField(device), DecodeMountField(mountPoint), type});
  }
  return mounts;
}

std::vector<MountEntry> CWin32StorageProvider::ReadMounts()
{
  return ReadMounts(CurrentSystem().mountsFile);
}

CWin32StorageProvider::CWin32StorageProvider(CMediaManager& mediaManager)
    : m_mediaManager(mediaManager)
{}

CWin32StorageProvider::~CWin32StorageProvider()
{
  // The monitor was made from the context, so it is released first. Either may be null when
  // Initialize did not run or udev failed.
  if (m_monitor != nullptr)
    udev_monitor_unref(m_monitor);
  if (m_udev != nullptr)
    udev_unref(m_udev);
}

void CWin32StorageProvider::Initialize()
{
  const StorageSystem system = CurrentSystem();
  // The baseline for DispatchDriveChanges; without it the first call would report the mounts
  // present at start as a change.
  m_lastMounts = ReadWholeFile(system.mountsFile);

  if (m_udev == nullptr)
    m_udev = udev_new();
  // The monitor starts receiving before the drives are listed below, so a disc inserted meanwhile
  // waits in its queue. If the set-up fails, m_monitor stays null and mount changes are still
  // found by comparing the table.
  if (m_udev != nullptr && m_monitor == nullptr)
  {
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (m_monitor != nullptr &&
        (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", nullptr) < 0 ||
         udev_monitor_enable_receiving(m_monitor) < 0))
    {
      udev_monitor_unref(m_monitor);
      m_monitor = nullptr;
    }
  }

  const std::vector<std::string> drives = system.listOpticalDrives();
  if (drives.empty())
  {
    const std::string device = ImageStandingIn();
    if (!device.empty())
    {
      CLog::Log(LOGINFO, "%s: Disc image %s stands in for the optical drive.",
                "CWin32StorageProvider::Initialize", device.c_str());
      m_mediaManager.SetHasOpticalDrive();
      return;
    }
    CLog::Log(LOGDEBUG, "%s: No optical drive found.", "CWin32StorageProvider::Initialize");
    return;
  }
  m_mediaManager.SetHasOpticalDrive();

  for (const std::string& drive : drives)
  {
    const bool hasMedia = m_mediaManager.GetDriveStatus(drive) ==
                          CMediaManager::DRIVE_CLOSED_MEDIA_PRESENT;
    // Remembering the present state stops a later change event for the same disc from being taken
    // as an arrival.
    m_opticalMedia[drive] = hasMedia;
    if (!hasMedia)
      continue;
    auto* job = new CDetectDisc(drive, false);
    // A result of 0 means the job was not accepted, so it still belongs to this method and has to
    // be deleted here.
    if (CJobManager::GetInstance().AddJob(job, nullptr, JobPriority::Low) == 0)
      delete job;
  }
}

// Network mounts go with kind 1 and need no udev lookup. For device mounts the kind from
// describeDevice must fit the one asked for; file systems such as proc or tmpfs, whose device is
// not under /dev/, are dropped.
void CWin32StorageProvider::ListDrives(std::vector<CMediaSource>& drives, int kind)
{
  const StorageSystem system = CurrentSystem();
  for (const MountEntry& mount : ReadMounts(system.mountsFile))
  {
    CMediaSource source;
    source.path = mount.mountPoint;
    std::string label;
    if (IsNetworkFileSystem(mount.type))
    {
      if (kind != 1)
        continue;
      source.driveType = CMediaSource::DriveTypeRemote;
    }
    else if (IsDriveDevice(mount.device))
    {
      const StorageDeviceInfo info = system.describeDevice(mount.device);
      label = info.label;
      if (info.kind == StorageDeviceInfo::Fixed && kind == 1)
        source.driveType = CMediaSource::DriveTypeLocal;
      else if (info.kind == StorageDeviceInfo::Removable && kind == 2)
        source.driveType = CMediaSource::DriveTypeRemovable;
      else
        continue;
    }
    else
    {
      continue;
    }

    // A removable drive shows its label alone, or a localized text with the mount point when it
    // has none. Other drives lead with the mount point and add the label in brackets.
    if (source.driveType == CMediaSource::DriveTypeRemovable)
      source.name =
          label.empty()
              ? TextUtils::Format(
                    "%s (%s)",
                    ::GetServices<LocalizedStringServices>()->getLocalizedString(437).c_str(),
                    source.path.c_str())
              : label;
    else
      source.name = label.empty()
                        ? source.path
                        : TextUtils::Format("%s (%s)", source.path.c_str(), label.c_str());
    source.ignore = true;
    AddOrReplace(drives, source);
  }
}

void CWin32StorageProvider::GetLocalDrives(std::vector<CMediaSource>& localDrives)
{
  CMediaSource home;
  home.path = CSpecialPaths::TranslatePath("special://home");
  home.name = ::GetServices<LocalizedStringServices>()->getLocalizedString(21440);
  home.ignore = true;
  home.driveType = CMediaSource::DriveTypeLocal;
  localDrives.push_back(home);

  ListDrives(localDrives, 1);
}

void CWin32StorageProvider::GetRemovableDrives(std::vector<CMediaSource>& removableDrives)
{
  ListDrives(removableDrives, 2);
}

// With several drives the first in the list wins; the disc image is considered when there are
// none.
std::string CWin32StorageProvider::FirstOpticalDevice()
{
  const std::vector<std::string> drives = CurrentSystem().listOpticalDrives();
  return drives.empty() ? ImageStandingIn() : drives.front();
}

std::string CWin32StorageProvider::ImageStandingIn()
{
  // A disc image named as the drive (VRIN_DVD_DEVICE) stands in for one;
  // read without the disc library, which a start must not load.
  const char* named = std::getenv("VRIN_DVD_DEVICE");
  const std::string device = named != nullptr ? named : "";
  struct stat image = {};
  // Just a regular file qualifies: a device node, a folder or a missing path gives "", so naming a
  // real drive in the variable does not make it an image.
  return !device.empty() && stat(device.c_str(), &image) == 0 && S_ISREG(image.st_mode) ? device
                                                                                        : "";
}

bool CWin32StorageProvider::Eject(const std::string& path)
{
  if (path.empty())
    return false;

  // The path may be a mount point or a device node. A mount point is translated through the mount
  // table; anything else is opened as given.
  std::string device = path;
  for (const MountEntry& mount : ReadMounts())
  {
    if (mount.mountPoint == path)
    {
      device = mount.device;
      break;
    }
  }
  // O_NONBLOCK lets the drive be opened with no readable disc in it, which an eject must allow
  // for.
  const int fd = open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool ejected = ioctl(fd, CDROMEJECT) == 0;
  close(fd);
  return ejected;
}

std::vector<std::string> CWin32StorageProvider::DiskUsage()
{
  std::vector<std::string> usage;
  std::vector<CMediaSource> drives;
  ListDrives(drives, 1);
  const std::string freeText = ::GetServices<LocalizedStringServices>()->getLocalizedString(160);
  for (const CMediaSource& drive : drives)
  {
    // Kind 1 also brings network mounts, which are typed Remote and left out here.
    if (drive.driveType != CMediaSource::DriveTypeLocal)
      continue;
    struct statvfs status;
    if (statvfs(drive.path.c_str(), &status) != 0)
      continue;
    // f_bavail counts the blocks open to ordinary users. The cast widens before multiplying, and
    // the shift by 20 gives MiB: 5368709120 bytes become 5120. The cap keeps the value within the
    // int that %d expects.
    const unsigned long long freeBytes = static_cast<unsigned long long>(status.f_bavail) *
                                         status.f_frsize;
    const int freeMiB = static_cast<int>(std::min<unsigned long long>(freeBytes >> 20, INT_MAX));
    usage.push_back(
        TextUtils::Format("%s %d MB %s", drive.path.c_str(), freeMiB, freeText.c_str()));
  }
  return usage;
}

// Empties the monitor's queue without blocking, since poll has a timeout of 0. Optical events are
// handled here and do not count as a change; the result is true when another block device had an
// event.
bool CWin32StorageProvider::DrainDeviceEvents()
{
  if (m_monitor == nullptr)
    return false;

  bool changed = false;
  pollfd wait{udev_monitor_get_fd(m_monitor), POLLIN, 0};
  while (poll(&wait, 1, 0) > 0 && (wait.revents & POLLIN) != 0)
  {
    udev_device* device = udev_monitor_receive_device(m_monitor);
    if (device == nullptr)
      break;
    const char* node = udev_device_get_devnode(device);
    if (node != nullptr && PropertyIs(device, "ID_CDROM", "1"))
    {
      // Discs come and go as change events of their drive.
      const bool hasMedia = PropertyIs(device, "ID_CDROM_MEDIA", "1");
      // A drive not seen before is entered as having no media, so its first event with a disc
      // counts as an arrival. Events that leave the state as it was start no second job.
      bool& hadMedia = m_opticalMedia[node];
      if (hasMedia && !hadMedia)
      {
        CLog::Log(LOGINFO, "%s: Drive %s Media has arrived.",
                  "CWin32StorageProvider::DispatchDriveChanges", node);
        m_mediaManager.SetHasOpticalDrive();
        auto* job = new CDetectDisc(node, true);
        if (CJobManager::GetInstance().AddJob(job, nullptr, JobPriority::Low) == 0)
          delete job;
      }
      else if (!hasMedia && hadMedia)
      {
        CLog::Log(LOGINFO, "%s: Drive %s Media was removed.",
                  "CWin32StorageProvider::DispatchDriveChanges", node);
        CMediaSource source;
        source.name = node;
        source.path = node;
        m_mediaManager.RemoveAutoSource(source);
      }
      hadMedia = hasMedia;
    }
    else
    {
      changed = true;
    }
    // The node name belongs to the device, so the release has to come after its last use.
    udev_device_unref(device);
  }
  return changed;
}

bool CWin32StorageProvider::DispatchDriveChanges(IStorageEventsCallback* callback)
{
  // Removable storage shows as mount table changes; the callback is not needed.
  (void)callback;
  // Runs before the mount comparison whatever that finds, so the event queue is drained at every
  // call.
  bool changed = DrainDeviceEvents();
  const std::string mounts = ReadWholeFile(CurrentSystem().mountsFile);
  if (mounts != m_lastMounts)
  {
    m_lastMounts = mounts;
    changed = true;
  }
  return changed;
}
