/*
 * Lists a disc folder by walking the shared reader's search: ReadVolume, FirstEntry, NextEntry
 * until it returns 0, then EndSearch. Each record becomes an item whose path extends the listed
 * URL.
 */
#include "filesystem/protocols/ISO9660Directory.h"

#include "core/DateTime.h"
#include "filesystem/protocols/Iso9660.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <ctime>
#include <memory>

namespace XFILE
{

namespace
{
constexpr uint64_t kFileTimeEpochOffset = 11644473600ull;

CDateTime LocalTimeOf(uint64_t fileTime)
{
  // File times count 100-nanosecond steps from 1601: 116444736000000000 gives 0, the start of
  // 1970. The subtraction is signed so that earlier dates go negative instead of wrapping.
  const auto seconds = static_cast<int64_t>(fileTime / 10000000ull) -
                       static_cast<int64_t>(kFileTimeEpochOffset);
  CDateTime local;
  local.SetFromUTCDateTime(static_cast<time_t>(seconds));
  return local;
}
} // namespace

CISO9660Directory::~CISO9660Directory() = default;

bool CISO9660Directory::GetDirectory(const CURL& url, CFileItemList& items)
{
  std::string root = url.Get();
  PathUtils::AddSlashAtEnd(root);

  // The reader wants backslash paths from the root: "music/live" becomes "\music\live", and the
  // root itself "\".
  std::string mask = "\\" + url.GetFileName();
  std::replace(mask.begin(), mask.end(), '/', '\\');

  // The search cursor is the reader's: the whole listing holds its lock.
  CScopedLock lock(g_iso9660DriveLock);
  g_iso9660Reader.ReadVolume();

  IsoFindRecord record;
  if (g_iso9660Reader.FirstEntry(mask, record) == 0)
    return false;
  do
  {
    // In this loop continue still runs NextEntry, so a skipped record cannot stall it.
    if (record.name.empty())
      continue;
    const bool folder = (record.attributes & 0x10) != 0;
    if (folder && (record.name == "." || record.name == ".."))
      continue;
    auto item = std::make_shared<CFileItem>(record.name);
    item->SetLabel(record.name);
    if (folder)
    {
      item->SetPath(root + record.name + "/");
      item->m_bIsFolder = true;
    }
    else
    {
      item->SetPath(root + record.name);
      // Widened before the shift to keep the high half: high 1 and low 0 make 4294967296 bytes.
      item->m_dwSize = (static_cast<int64_t>(record.sizeHigh) << 32) + record.sizeLow;
    }
    item->m_dateTime = LocalTimeOf(record.lastWriteTime);
    items.Add(item);
  } while (g_iso9660Reader.NextEntry(record) != 0);
  g_iso9660Reader.EndSearch();
  return true;
}

// Runs a full listing, so an empty folder counts as missing.
bool CISO9660Directory::Exists(const CURL& url)
{
  CFileItemList items;
  return GetDirectory(url, items);
}

} // namespace XFILE
