#pragma once

#include <string>

#include <sys/stat.h>

// How a file stood when it was looked at: an equal stamp later is the same
// file (device and inode), untouched (size, modification and change times).
struct CFileStamp
{
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static CFileStamp Of(const struct stat& info)
  {
    return CFileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  }

  // False, with the stamp unchanged, when the path cannot be looked at.
  static bool Read(const std::string& path, CFileStamp& stamp)
  {
    struct stat info
    {};
    if (::stat(path.c_str(), &info) != 0)
      return false;
    stamp = Of(info);
    return true;
  }

  bool operator==(const CFileStamp& other) const
  {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};
