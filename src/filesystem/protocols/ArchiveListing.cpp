/*
 * Turns the flat member list of an archive into one folder level of items. Each member name is
 * normalized to '/', split into parts, checked for names that leave the archive, and matched
 * against the parts of the requested folder; the part after the match becomes the child. The items
 * list doubles as the record of folders already added, so many members below one folder yield a
 * single entry.
 */
#include "filesystem/protocols/ArchiveListing.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <cctype>
#include <memory>

namespace XFILE
{

namespace
{

bool IsSeparator(char c)
{
  return c == '/' || c == '\\';
}

// True only for something strictly below the prefix: {a, b} is below {a}, but {a} is not, so a
// folder's own record does not list itself. Callers may then read parts[prefix.size()].
bool StartsWithParts(const std::vector<std::string>& parts, const std::vector<std::string>& prefix)
{
  if (parts.size() <= prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i)
  {
    if (parts[i] != prefix[i])
      return false;
  }
  return true;
}

// A member named absolute or through "." or ".." would have its copy written
// outside the folder it is copied to.
bool ClimbsOut(const std::string& name, const std::vector<std::string>& parts)
{
  // Besides a leading separator this catches a drive letter, as in "C:x".
  if (name.empty() || IsSeparator(name[0]) ||
      (name.size() > 1 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':'))
    return true;
  for (const std::string& part : parts)
  {
    if (part == "." || part == "..")
      return true;
  }
  return false;
}

} // namespace

void ListArchiveLevel(const std::vector<ArchiveEntry>& entries, const CURL& url,
                      CFileItemList& items)
{
  if (url.Get().empty() || entries.empty())
    return;

  const std::string& folder = url.GetFileName();
  const std::string& options = url.GetOptions();
  CURL baseUrl(url);
  baseUrl.SetOptions("");
  baseUrl.SetFileName("");
  std::string base = baseUrl.Get();
  PathUtils::AddSlashAtEnd(base);
  const std::vector<std::string> folderParts = TextUtils::Tokenize(folder, "/");
  const std::string folderText = TextUtils::Join(folderParts, "/");

  const bool fastLookup = items.GetFastLookup();
  // Contains() is asked for each member inside a folder, so the lookup is switched on for the loop
  // and the caller's setting restored after it.
  items.SetFastLookup(true);
  size_t dropped = 0;
  std::string firstDropped;
  for (const ArchiveEntry& entry : entries)
  {
    std::string name = entry.path;
    TextUtils::Replace(name, '\\', '/');
    if (name == folder)
      continue;
    const std::vector<std::string> parts = TextUtils::Tokenize(name, "/");
    if (ClimbsOut(name, parts))
    {
      // One warning after the loop covers all dropped members, with the first name cut to 200
      // characters.
      if (dropped++ == 0)
        firstDropped = name.substr(0, 200);
      continue;
    }
    if (!StartsWithParts(parts, folderParts))
      continue;

    const std::string& childName = parts[folderParts.size()];
    // For folder "a" and member "a/b/c.txt" the child is "a/b"; the stored path has a separator at
    // index 3, so it is a folder. "a/d.txt" ends with its child and is a file.
    const std::string child = folderText.empty() ? childName : folderText + "/" + childName;
    // A separator after the child makes it a folder, recorded or implied.
    const bool isFolder = child.size() < entry.path.size() && IsSeparator(entry.path[child.size()]);
    std::string path = PathUtils::AddFileToFolder(base, child);
    if (isFolder)
    {
      PathUtils::AddSlashAtEnd(path);
      // Only folders are checked for repeats; a file member stored twice gives two items.
      if (items.Contains(path + options))
        continue;
    }

    std::string label = childName;
    // Only the label is converted. The path keeps the stored bytes, so it still names the member
    // in the archive.
    CCharsetConverter::UnknownToUtf8(label);
    auto item = std::make_shared<CFileItem>(label);
    item->SetPath(path + options);
    item->m_bIsFolder = isFolder;
    item->m_dwSize = isFolder ? 0 : entry.size;
    if (!isFolder && entry.method >= 0)
      item->m_idepth = entry.method;
    items.Add(item);
  }
  items.SetFastLookup(fastLookup);
  if (dropped > 0)
    CLog::Log(LOGWARNING,
              "ListArchiveLevel: %s: %zu members named outside the archive, such as \"%s\", are "
              "not listed",
              url.GetRedacted().c_str(), dropped, firstDropped.c_str());
}

} // namespace XFILE
