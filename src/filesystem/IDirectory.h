#pragma once

#include <memory>
#include <string>
#include <vector>

class CURL;
class CFileItemList;
class CVariant;

namespace XFILE
{

struct CDirectoryEntry;

// Listing flags (CDirectory's listing hints, copied into IDirectory::m_flags).
// Archive, playlist and track files of the listing stay files.
constexpr int LIST_NO_FILE_FOLDERS = 0x02;
// The implementation may prompt the user (credentials) while listing.
constexpr int LIST_ALLOW_PROMPT = 0x04;
// Keep items marked hidden even when the user hides them.
constexpr int LIST_KEEP_HIDDEN = 0x10;
// Accept a stored listing of type LISTING_CACHE_ON_REQUEST.
constexpr int LIST_READ_CACHE = 0x20;
// Neither drop nor store the directory-cache entry of this folder.
constexpr int LIST_BYPASS_CACHE = 0x40;
// Folder items carry, where the protocol has it from its listing, their time
// in seconds since 1970 as a number property (FolderTimeProperty): the
// modification time, else the status-change time. A scan that hashes each
// folder by its time then needs no stat of its own.
constexpr int LIST_FOLDER_TIMES = 0x80;
inline constexpr const char* FolderTimeProperty = "file:foldertime";

// Results of IDirectory::GetCacheType.
enum DirectoryCacheType
{
  // Never stored.
  LISTING_CACHE_NONE = 0,
  // Stored; handed out only with LIST_READ_CACHE; evictable.
  LISTING_CACHE_ON_REQUEST = 1,
  // Stored; always handed out; never evicted.
  LISTING_CACHE_ALWAYS = 2,
};

// Lists one folder of some protocol. Created per operation by the directory
// factory and destroyed after it. One thread at a time, except that
// CancelDirectory and GetProgress are called from the GUI thread while
// GetDirectory runs elsewhere: overrides of those two must be safe for that.
class IDirectory
{
public:
  IDirectory();
  IDirectory(const IDirectory&) = delete;
  IDirectory& operator=(const IDirectory&) = delete;
  virtual ~IDirectory();

  // Folders are items with the folder flag set.
  virtual bool GetDirectory(const CURL& url, CFileItemList& items) = 0;
  // The entries GetDirectory would make into items, in the same order,
  // without making them, in place of those held; false where the
  // implementation only lists items.
  virtual bool GetEntries(const CURL& url, std::vector<CDirectoryEntry>& entries);
  // 0.0 when unknown.
  virtual float GetProgress() const { return 0.0f; }
  virtual void CancelDirectory() {}
  virtual bool Create(const CURL& url);
  virtual bool Exists(const CURL& url);
  virtual bool Remove(const CURL& url);
  // Whether a file passes the mask.
  virtual bool IsAllowed(const CURL& url) const;
  // IsAllowed(CURL(path)), without parsing a path that has no scheme: a
  // listing tests each of its files.
  bool IsAllowedPath(const std::string& path) const;
  // True skips the front object's mask filtering.
  virtual bool AllowAll() const { return false; }
  // A DirectoryCacheType.
  virtual int GetCacheType(const CURL& url) const;

  // Stored lower-cased, with a final "|" when not empty.
  void SetMask(const std::string& strMask);
  void SetFlags(int flags) { m_flags = flags; }

  // Answers the pending requirement; true asks the caller to list again. GUI thread.
  bool ProcessRequirements();

protected:
  // For an implementation that needs a search text: true with the text once the
  // user gave one; otherwise records the request and answers false (the listing
  // then fails and the front object asks the user).
  bool GetKeyboardInput(const CVariant& heading, std::string& input);
  // Records a credentials request for url; the listing then fails.
  void RequireAuthentication(const CURL& url);

  // Lower-case extensions with their dots, each followed by "|"; empty allows all.
  std::string m_strFileMask;
  // The listing flags of the current call.
  int m_flags = 0;
  // Null, or an object with "type" ("keyboard", "authenticate", "error") and its members.
  std::unique_ptr<CVariant> m_requirements;

private:
  struct MaskEndings;

  bool IsAllowedName(const std::string& fileName) const;

  // The endings m_strFileMask allows, shared by the listings of one thread.
  std::shared_ptr<const MaskEndings> m_maskEndings;
};

// A file that can be listed as a folder (archive, playlist, disc image, track file).
class IFileDirectory : public IDirectory
{
public:
  // True when the file at url holds entries that can be listed.
  virtual bool ContainsFiles(const CURL& url) = 0;
};

} // namespace XFILE
