#pragma once

#include <string>

class CFileItem;
class CURL;

namespace XFILE
{

class IFileDirectory;

// What the file-as-folder factory asks of subsystems built later. Set once at
// start-up by their owners; an empty entry means that kind of file is not
// offered as a folder (audio decoders), or keeps its own label (smart playlists).
struct FileDirectoryServices
{
  // Audio-decoder add-ons: when an enabled decoder whose files hold tracks lists
  // extension (with its dot, lower-case), set result to a started copy that
  // contains files at url (or null) and answer true. False when none matched.
  bool (*audioDecoderDirectory)(const CURL& url, const std::string& extension,
                                IFileDirectory*& result) = nullptr;
  // Smart playlist: the name stored in the playlist file at path; empty when it
  // does not load or has no name.
  std::string (*smartPlaylistName)(const std::string& path) = nullptr;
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

  static void SetServices(const FileDirectoryServices& services);
};

} // namespace XFILE
