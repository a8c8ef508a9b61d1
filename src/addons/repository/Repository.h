#pragma once

#include "addons/Addon.h"

#include <memory>
#include <string>
#include <vector>

namespace ADDON
{

class CAddonMgr;

// A repository add-on: the directories on a server that list the add-ons it
// offers (an index, its checksum, a data folder of packages and art). Fixed
// once constructed, so any thread may read it.
class CRepository : public CAddon
{
public:
  struct DirEntry
  {
    AddonVersion version{"0.0.0"};
    std::string info;
    std::string checksum;
    std::string datadir;
    bool compressed = false;
    bool zipped = false;
    bool hashes = false;
  };
  using DirList = std::vector<DirEntry>;

  // Indexes above this are refused: the whole index is held in memory.
  static constexpr size_t MaxIndexSize = 16 * 1024 * 1024;

  explicit CRepository(const AddonProps& props);
  explicit CRepository(const CPluginExtension* ext);
  CRepository(const CRepository& other);
  ~CRepository() override;

  AddonPtr Clone() const override;

  const DirList& Dirs() const { return m_dirs; }

  // The whole file; "" when it cannot be read or holds more than maxSize.
  static std::string FetchFile(const std::string& url, size_t maxSize = MaxIndexSize);
  // Fetches one index (inflating gzip) and appends the add-ons it lists.
  static bool FetchIndex(const std::string& url, VECADDONS& addons);
  // FetchIndex of the entry, with every path pointed into its data folder.
  static bool Parse(const DirEntry& dir, VECADDONS& addons);
  // The package's MD5 as its ".md5" file beside it states; "" when the
  // directory declares no hashes or the file cannot be read.
  std::string GetAddonHash(const AddonPtr& addon) const;

private:
  DirList m_dirs;
};

using RepositoryPtr = std::shared_ptr<CRepository>;

// Makes the manager build repositories as CRepository objects.
void RegisterRepositoryCreator(CAddonMgr& manager);

} // namespace ADDON
