#pragma once

#include "items/MediaSource.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CRect;
class CURL;

// Where the drive queries look; the defaults are the running system's.
struct DriveTables
{
  std::string mounts = "/proc/mounts";
  std::string blockClass = "/sys/class/block";
  std::string labels = "/dev/disk/by-label";
};

// Operating-system helpers used across the program. Drives are named by
// device path (/dev/sr0) or mount point; there are no drive letters.
class CWIN32Util
{
public:
  enum DriveStatus
  {
    DRIVE_STATUS_ERROR = -1,
    DRIVE_STATUS_NO_MEDIUM = 0,
    DRIVE_STATUS_TRAY_OPEN = 1,
    DRIVE_STATUS_MEDIUM_PRESENT = 2,
  };
  enum DriveKind
  {
    LOCAL_DRIVES = 1, // fixed and network
    REMOVABLE_DRIVES = 2,
    DVD_DRIVES = 3,
  };

  // askTray false: only whether a medium is present (2) or not (0).
  static int GetDriveStatus(const std::string& devicePath, bool askTray);
  // Empty: the first optical drive. Only optical drives are touched.
  static void ToggleTray(const std::string& devicePath = "");
  static void EjectTray();

  static void ListDrives(MediaSourceList& sources, int kind, bool onlyWithMedia);
  static void ListDrives(MediaSourceList& sources, int kind, bool onlyWithMedia,
                         const DriveTables& tables);
  // The device path of the first optical drive ("/dev/sr0"); "" when none.
  static std::string FirstOpticalDrivePath(const DriveTables& tables = DriveTables());
  static std::vector<std::string> ListDiskUsage(const DriveTables& tables = DriveTables());

  // The primary display's current mode (GUI thread, video started).
  static std::string GetDesktopResolutionText();

  // 1 power off, 2 hibernate, 3 suspend, 4 reboot, through the login manager.
  static bool PerformPowerAction(int action);

  // Starts a program with its parameters (no shell is involved); the window
  // helper brings the application back when it ends.
  static bool ShellExecute(const std::string& commandLine, bool wait = false);
  // The parts ShellExecute starts: program (quotes removed), parameters
  // (with their leading blank) and the working folder ("" stays put).
  static bool SplitCommandLine(const std::string& commandLine, std::string& program,
                               std::string& parameters, std::string& directory);
  // Blank-separated words, double quotes grouping; nothing is expanded.
  static std::vector<std::string> SplitParameters(const std::string& parameters);

  static bool IsUserAdministrator();
  // The program file of the process owning the desktop's active window;
  // false (and "") when it cannot be told.
  static bool GetFocussedProcess(std::string& process);

  static std::string GetProfilePath();
  static std::string GetAppDataPath();
  static std::string UncToSmb(const std::string& path);
  static std::string SmbToUnc(const std::string& path);
  static std::wstring ConvertPathToWin32Form(const std::string& path);
  static std::wstring ConvertPathToWin32Form(const CURL& url);
  static bool RemoveLongPathPrefix(std::wstring& path);

  // 100-ns intervals since 1601 to seconds since 1970; 0 stays 0.
  static int64_t FileTimeToTimeT(uint64_t fileTime);
  static int64_t FileTimeToTimeT(uint32_t lowDateTime, uint32_t highDateTime);

  // Appends the program's own binary folders to PATH.
  static void ExtendSystemPath();
  static std::string FormatError(int error);

  static void CropSource(CRect& src, CRect& dst, const CRect& target, unsigned orientation = 0);
};

// File names are UTF-8 already; kept for the callers that name it.
FILE* fopen_utf8(const char* fileName, const char* mode);
