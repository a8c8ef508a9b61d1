#pragma once

#include <string>
#include <vector>

// A media source as the user configured it: a name over one path or several
// (then joined as one multi-path URL), with its lock and its drive kind.
class CMediaSource
{
public:
  enum DriveType : int
  {
    DriveTypeUnknown = 0,
    DriveTypeLocal = 1,
    DriveTypeOptical = 2,
    DriveTypeVirtualOptical = 3,
    DriveTypeRemote = 4,
    DriveTypeMultiPath = 5,
    DriveTypeRemovable = 6,
  };

  enum LockState : int
  {
    LockStateNone = 0,
    LockStateOpen = 1, // a lock is set but open
    LockStateLocked = 2,
  };

  // Same name and path.
  bool operator==(const CMediaSource& other) const;

  // Path from the paths (one as it is, several as a multi-path URL), lock
  // cleared to mode 0 and code "0", sharing allowed, drive type from the path.
  void FromNameAndPaths(const std::string& name, const std::vector<std::string>& paths);
  // The content type does not change the record.
  void FromNameAndPaths(const std::string& type, const std::string& name,
                        const std::vector<std::string>& paths);

  std::string name;
  std::string path;
  std::vector<std::string> paths;
  std::string mediaLabel; // volume label or disc description
  std::string discId;
  int driveType = DriveTypeUnknown;
  int lockMode = 0;
  std::string lockCode = "0";
  int hasLock = LockStateNone;
  int badPasswordCount = 0;
  std::string thumbnail;
  bool ignore = false; // listed, never saved, not offered for editing
  bool allowSharing = true;
};

using MediaSourceList = std::vector<CMediaSource>;

// A source whose path equals one in the list (ASCII case ignored) gives that
// entry its values; otherwise it is appended.
void AddOrReplace(MediaSourceList& sources, const CMediaSource& source);
void AddOrReplace(MediaSourceList& target, const MediaSourceList& sources);
