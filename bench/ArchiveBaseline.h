#pragma once

// The plain library the archive readers are measured against: libarchive,
// bsdtar's library, reading members in process into a dropped buffer.

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench
{

// Bytes of the members whose path is in `wanted` (every member when empty).
inline int64_t ReadWithLibarchive(const std::string& archivePath,
                                  const std::vector<std::string>& wanted = {})
{
  static std::vector<char> buffer(1 << 18);
  archive* reader = archive_read_new();
  archive_read_support_format_all(reader);
  archive_read_support_filter_all(reader);
  int64_t bytes = 0;
  if (archive_read_open_filename(reader, archivePath.c_str(), 1 << 16) == ARCHIVE_OK)
  {
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK)
    {
      std::string name = archive_entry_pathname(entry);
      if (!name.empty() && name.front() == '/')
        name.erase(0, 1);
      bool take = wanted.empty();
      for (const std::string& w : wanted)
        take = take || w == name;
      if (!take)
        continue;
      la_ssize_t got = 0;
      while ((got = archive_read_data(reader, buffer.data(), buffer.size())) > 0)
        bytes += got;
    }
  }
  archive_read_free(reader);
  return bytes;
}

} // namespace bench
