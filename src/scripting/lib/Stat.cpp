/*
 * Copies a path's status into members once, so the getters do no further file access.
 */
#include "scripting/lib/Stat.h"

#include "filesystem/File.h"
#include "scripting/lib/LanguageHook.h"

#include <sys/stat.h>

namespace VRINAddon::vrinvfs
{

Stat::Stat(const std::string& path)
{
  struct stat record
  {};
  {
    // The interpreter lock is released just for the read; a failed read returns with the members
    // still zero.
    CBlockingCallGuard guard;
    if (XFILE::CFile::Stat(path, &record) != 0)
      return;
  }
  m_dev = record.st_dev;
  m_ino = record.st_ino;
  m_mode = record.st_mode;
  m_nlink = record.st_nlink;
  m_uid = record.st_uid;
  m_gid = record.st_gid;
  m_size = record.st_size;
  m_atime = record.st_atime;
  m_mtime = record.st_mtime;
  m_ctime = record.st_ctime;
}

} // namespace VRINAddon::vrinvfs
