#pragma once

#include <string>

class CFileItem;
class CURL;

namespace XFILE
{

class IFileDirectory;

// Offers a file item as a folder: archives, playlists, disc images, feeds and
// multi-track audio files. May change the item (folder flag, path, label, or the
// item replaced by an archive's single stored entry); the directory front object
// relies on that. Safe on every thread.
class CFileDirectoryFactory
{
public:
  // New, owned by the caller, or null.
  static IFileDirectory* Create(const CURL& url, CFileItem* pItem, const std::string& strMask = "");
};

} // namespace XFILE
