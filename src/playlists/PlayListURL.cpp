/*
 * Scans a shortcut file line by line for a section header and adds the address on the line below
 * it.
 */
#include "playlists/PlayListURL.h"

#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "playlists/PlayListFormat.h"

#include <memory>

namespace PLAYLIST
{

bool CPlayListURL::Load(const std::string& path)
{
  Clear();
  m_name = PathUtils::GetFileName(path);
  m_basePath = PathUtils::GetParentPath(path);

  CLineReader reader(1023);
  // The name and base path already belong to the new file when the open fails.
  if (!reader.Open(path))
    return false;
  std::string line;
  while (reader.ReadLine(line))
  {
    if (!TextUtils::StartsWith(line, "[InternetShortcut]"))
      continue;
    if (!reader.ReadLine(line))
      break;
    // Dropping four characters removes the key: "URL=abc" adds "abc".
    if (TextUtils::StartsWith(line, "URL="))
      Add(std::make_shared<CFileItem>(line.substr(4), false));
  }
  reader.Close();
  return true;
}

} // namespace PLAYLIST
