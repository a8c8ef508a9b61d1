#pragma once

#include "filesystem/IDirectory.h"
#include "filesystem/protocols/AddonServices.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CFileItem;
class CFileItemList;

namespace XFILE
{

// addons://<endpoint>[/<name>]: the installed add-ons by category and type,
// their dependencies, orphans, disabled, outdated and running ones, the
// repositories and what they offer, searches and content providers, as the
// add-on browser shows them. Every listing is computed afresh.
class CAddonsDirectory : public IDirectory
{
public:
  // A repository that was never checked is checked before it is listed; the
  // listing waits for that in slices, at most this long, and stops waiting
  // when cancelled.
  static constexpr unsigned RepositoryCheckTimeoutMs = 60000;
  static constexpr unsigned RepositoryCheckSliceMs = 100;

  CAddonsDirectory();
  ~CAddonsDirectory() override;

  // Registers the class with the directory factory for "addons".
  static void Register();

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  // From the GUI thread while a listing waits for a repository check.
  void CancelDirectory() override;
  bool Create(const CURL& url) override;
  bool Exists(const CURL& url) override;
  bool AllowAll() const override { return true; }

  // The repositories, everything repositories offer, searches, and enabled
  // repository add-ons.
  static bool IsRepositoryPath(const CURL& path);
  // One add-on item a given add-on, its path the listing URL's with the
  // add-on's id as file name, with its enabled, disabled, broken and update
  // status.
  static void ListAddons(const CURL& path, const AddonRecords& addons, CFileItemList& items,
                         const std::string& label);
  // Sets an item's add-on properties; one serves a whole listing.
  using PropertySetter = std::function<void(const AddonRecord& addon, CFileItem& item)>;
  static PropertySetter ListingPropertySetter();
  // Null for a null add-on. Without a setter the item's properties are set
  // on their own.
  static std::shared_ptr<CFileItem> MakeAddonItem(const AddonRecordPtr& addon,
                                                  const std::string& path, bool folder = false,
                                                  const PropertySetter* setter = nullptr);
  // Appends the enabled plug-ins, then the enabled scripts, that provide the
  // content ("audio", "image", "executable", "video"); false for another
  // name.
  static bool FindContentProviders(const std::string& content, AddonRecords& addons);
  // The providers of the content, then the item leading to more of them.
  static bool ListContentProviders(const std::string& content, CFileItemList& items);
  static std::shared_ptr<CFileItem> MakeMoreItem(const std::string& content);

private:
  bool GetRepositoryContent(const CURL& path, CFileItemList& items);
  bool GetRepositories(const CURL& path, CFileItemList& items);
  bool GetSearchResults(const CURL& path, CFileItemList& items);
  void WaitForRepositoryCheck(const std::string& repositoryId);

  std::atomic<bool> m_cancelled{false};
};

} // namespace XFILE
