#pragma once

#include "filesystem/IDirectory.h"

#include <set>
#include <string>
#include <vector>

namespace XFILE
{

// multipath://<member>/<member>/...: several folders, possibly of different
// protocols, as one. Each member is a folder path encoded with
// CURL::Encode and followed by "/"; empty members are skipped. A listing
// merges the members' items, and folders of the same label become one
// multipath:// folder. The static operations build and take apart such
// URLs for the rest of the system. Safe on every thread.
class CMultiPathDirectory : public IDirectory
{
public:
  CMultiPathDirectory() = default;
  ~CMultiPathDirectory() override;

  // False when the URL has no member or no member can be listed.
  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  // Whether any member exists.
  bool Exists(const CURL& url) override;
  // Removes every member; true when one removal succeeded.
  bool Remove(const CURL& url) override;

  // The decoded members; false when there are none.
  static bool GetPaths(const std::string& path, std::vector<std::string>& paths);
  static bool GetPaths(const CURL& url, std::vector<std::string>& paths);
  // The first member, decoded; "" when there is none.
  static std::string GetFirstPath(const std::string& path);
  // Whether a member equals path exactly.
  static bool ContainsPath(const std::string& multipath, const std::string& path);
  static std::string BuildUrl(const std::vector<std::string>& paths);
  static std::string BuildUrl(const std::set<std::string>& paths);
  static std::string BuildUrl(const CFileItemList& items, const std::vector<int>& indices);
  static void AppendMember(std::string& multipath, const std::string& path);
  static bool AnyPathSupportsWrite(const std::string& path);

private:
  static void MergeItems(CFileItemList& items);
};

} // namespace XFILE
