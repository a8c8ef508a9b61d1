#pragma once

#include <string>

class CFileItem;
class CURL;

namespace XFILE
{

class IFileDirectory;

// The kinds of file folders, as IsFileFolder's mask.
enum FileFolderKind : int
{
  // Offered as a folder when its folder is listed: archives, feeds and
  // playlists on a local or shared file system.
  FileFolderAlways = 1,
  // When the user opens it: the kinds above on an internet stream, which a
  // listing would have to fetch.
  FileFolderOnClick = 2,
  // Only when the user asks to browse into it: disc images, which a click
  // plays as a disc.
  FileFolderOnBrowse = 4,
  FileFolderAll = FileFolderAlways | FileFolderOnClick | FileFolderOnBrowse,
};

// Offers a file item as a folder: archives, playlists, disc images, feeds and
// multi-track audio files. May change the item (folder flag, path, label, or the
// item replaced by an archive's single stored entry); the directory front object
// relies on that. Safe on every thread.
class CFileDirectoryFactory
{
public:
  // New, owned by the caller, or null.
  static IFileDirectory* Create(const CURL& url, CFileItem* pItem, const std::string& strMask = "");
  // Whether Create may make the item a folder, of a kind in the mask
  // (FileFolderKind), judged by its path alone.
  static bool IsFileFolder(const CFileItem& item, int kinds);
  // False only when IsFileFolder(item, FileFolderAlways) is false for a
  // listed file of the path (an item without a MIME type), judged without
  // making the item.
  static bool MayBeFileFolder(const std::string& path);
};

} // namespace XFILE
