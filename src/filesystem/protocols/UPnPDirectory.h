#pragma once

#include "filesystem/IDirectory.h"
#include "filesystem/IFile.h"

#include <string>

class CFileItem;

namespace XFILE
{
// upnp://: the media servers on the network, and the containers and items
// of one ("upnp://" + UUID + "/" + URL-encoded object id + "/").
class CUPnPDirectory : public IDirectory
{
public:
  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  // The servers filter by kind themselves.
  bool AllowAll() const override { return true; }
  // Items are named by object id beside their server's root, not inside
  // the folder listed, so a stored listing would hide them from the files.
  int GetCacheType(const CURL&) const override { return LISTING_CACHE_NONE; }

  // Fills the item from the server's metadata of the object the path names
  // and its chosen resource.
  static bool GetResource(const CURL& url, CFileItem& item);
  // "UPnP Media Servers (Auto-Discover)" for "upnp://", the server's
  // friendly name for its paths, else "".
  static std::string GetServerDisplayName(const CURL& url);
  // Whether the path names an object of a server, not a server itself: its
  // label is a title from another device.
  static bool IsObjectPath(const std::string& path);
  // The path piece of an object id: URL-encoded, and never "." or "..".
  static std::string EncodeObjectId(const std::string& id);
  // The content of a listing whose counted classes these are.
  static std::string ContentOfClass(const std::string& classType);
};

// A upnp:// item: every open, exists and stat goes on with the file of its
// chosen resource.
class CUPnPFile : public IFile
{
public:
  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  using IFile::Stat;
  int Stat(const CURL& url, struct stat* buffer) override;
  ssize_t Read(void*, size_t) override { return -1; }
  int64_t Seek(int64_t, int) override { return -1; }
  void Close() override {}
  int64_t GetPosition() override { return -1; }
  int64_t GetLength() override { return -1; }

private:
  bool Redirect(const CURL& url);
};
} // namespace XFILE
