#pragma once

#include "filesystem/IDirectory.h"

#include <string>

struct NfsDirEntry;
struct nfs_context;

namespace XFILE
{

// nfs:// folders: the servers of the local network (no host), a server's
// exports (no export matched) and the folders inside an export. Dot names
// come marked "file:hidden"; symbolic links show as their targets, and
// "lost+found" not at all.
class CNFSDirectory : public IDirectory
{
public:
  CNFSDirectory();
  ~CNFSDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  float GetProgress() const override { return 0.0f; }
  void CancelDirectory() override {}
  bool Create(const CURL& url) override;
  bool Exists(const CURL& url) override;
  bool Remove(const CURL& url) override;

private:
  bool GetServerList(CFileItemList& items);
  // Stats a link's target on the listing's context (or a temporary one,
  // for a target outside the export).
  bool ResolveSymlink(nfs_context* context, const std::string& exportPath,
                      const std::string& dirName, NfsDirEntry& entry, CURL& resolvedUrl);
};

} // namespace XFILE
