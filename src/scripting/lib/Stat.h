#pragma once

#include "scripting/lib/AddonClass.h"

#include <cstdint>
#include <string>

namespace VRINAddon::vrinvfs
{

// The status of a path, taken once at construction; all zero when the path
// cannot be read. Every field keeps the platform's full width (an inode
// above 65535 or a user id of 100000 reads as it is).
class Stat : public AddonClass
{
public:
  explicit Stat(const std::string& path);

  uint64_t st_dev() const { return m_dev; }
  uint64_t st_ino() const { return m_ino; }
  uint32_t st_mode() const { return m_mode; }
  uint64_t st_nlink() const { return m_nlink; }
  uint32_t st_uid() const { return m_uid; }
  uint32_t st_gid() const { return m_gid; }
  int64_t st_size() const { return m_size; }
  int64_t atime() const { return m_atime; }
  int64_t mtime() const { return m_mtime; }
  int64_t ctime() const { return m_ctime; }

private:
  uint64_t m_dev = 0;
  uint64_t m_ino = 0;
  uint32_t m_mode = 0;
  uint64_t m_nlink = 0;
  uint32_t m_uid = 0;
  uint32_t m_gid = 0;
  int64_t m_size = 0;
  int64_t m_atime = 0;
  int64_t m_mtime = 0;
  int64_t m_ctime = 0;
};

} // namespace VRINAddon::vrinvfs
