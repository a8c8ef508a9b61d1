// The plain side of the scanners' unchanged-folder check: a folder listed
// with readdir and fstatat, each entry's path, size and file time hashed
// into an MD5 as the scanners hash them. Answers the digest's length (0 for
// a folder that cannot be listed), for the bench to count.
#pragma once

#include "core/MD5.h"

#include <cstdint>
#include <ctime>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

namespace bench
{

inline void AppendInt64(CMD5& md5, int64_t value)
{
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(value) >> (8 * i));
  md5.Append(bytes, sizeof(bytes));
}

// A file time as 100 ns steps since 1601, as the scanners hash it.
inline int64_t FileTime(time_t time)
{
  return (static_cast<int64_t>(time) + 11644473600LL) * 10000000LL;
}

// Calls each(name, stat) for the folder's entries but the hidden ones, in
// readdir's order; false when the folder cannot be listed.
template<typename Each>
bool EachEntry(const std::string& dir, Each each)
{
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr)
    return false;
  while (const dirent* entry = readdir(listing))
  {
    if (entry->d_name[0] == '.')
      continue;
    struct stat st
    {};
    if (fstatat(dirfd(listing), entry->d_name, &st, 0) == 0)
      each(entry->d_name, st);
  }
  closedir(listing);
  return true;
}

// dir ends in a slash.
inline size_t PlainFolderHash(const std::string& dir)
{
  CMD5 md5;
  const bool listed = EachEntry(dir, [&](const char* name, const struct stat& st) {
    const std::string path = dir + name;
    md5.Append(path.data(), path.size());
    AppendInt64(md5, st.st_size);
    AppendInt64(md5, FileTime(st.st_mtime));
  });
  return listed ? md5.GetDigest().size() : 0;
}

} // namespace bench
