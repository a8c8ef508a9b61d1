#pragma once

// The program's UPnP media server: the libraries, playlists and video
// sources published through the kit's ContentDirectory, the container
// update ids raised by library announcements, and the files served under
// keys made from their paths. The kit calls file requests and most actions
// on its own thread, a Browse or Search on one of its own; announcements come
// on the announcing thread.

#include "commands/AnnouncementManager.h"
#include "compat/upnp/Didl.h"
#include "compat/upnp/MediaServer.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CFileItem;
class CFileItemList;
class CThumbLoader;

namespace UPNP
{
class CUPnPServer : public PLT_MediaServer, public ANNOUNCEMENT::IAnnouncer
{
public:
  CUPnPServer(const std::string& friendlyName, const std::string& uuid, unsigned int port);
  ~CUPnPServer() override;

  // The served URL of a path (its key is kept in the file map).
  std::string BuildSafeResourceUri(const std::string& rootUrl, const std::string& host,
                                   const std::string& path);
  void AddSubtitleUri(const std::string& key, const std::string& subtitleUrl);

  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override;

  static std::string TranslateObjectId(const std::string& id);
  static bool ValidateObjectId(const std::string& id);
  // The value of `name = "value"` in search criteria; "" for any other form.
  static std::string FindCriterionValue(const std::string& criteria, const std::string& name);

  // Keys the file map holds at most; the least recently used goes first.
  static constexpr size_t MaxServedFiles = 100000;
  // For tests: a smaller bound.
  void SetMaxServedFiles(size_t count) { m_maxFiles = count; }
  uint32_t GetUpdateId(const std::string& container) const;
  // The PNG icons of the installation with their files, largest first.
  static std::vector<std::pair<Icon, std::string>> InstalledIcons();

protected:
  int SetupServices() override;
  int SetupIcons() override;
  int OnBrowseMetadata(PLT_Action& action, const std::string& objectId, const std::string& filter,
                       uint32_t startingIndex, uint32_t requestedCount,
                       const std::string& sortCriteria,
                       const PLT_HttpRequestContext& request) override;
  int OnBrowseDirectChildren(PLT_Action& action, const std::string& objectId,
                             const std::string& filter, uint32_t startingIndex,
                             uint32_t requestedCount, const std::string& sortCriteria,
                             const PLT_HttpRequestContext& request) override;
  int OnSearchContainer(PLT_Action& action, const std::string& containerId,
                        const std::string& searchCriteria, const std::string& filter,
                        uint32_t startingIndex, uint32_t requestedCount,
                        const std::string& sortCriteria,
                        const PLT_HttpRequestContext& request) override;
  int OnUpdateObject(PLT_Action& action, const std::string& objectId,
                     std::map<std::string, std::string>& currentValues,
                     std::map<std::string, std::string>& newValues,
                     const PLT_HttpRequestContext& request) override;
  int ServeFile(const PLT_HttpRequestContext& request, PLT_HttpResponse& response,
                const std::string& key) override;
  bool ActionMayWait(const PLT_Action& action) const override;

private:
  std::unique_ptr<PLT_MediaObject> Build(const std::shared_ptr<CFileItem>& item,
                                         const PLT_HttpRequestContext* request,
                                         CThumbLoader* loader, const std::string* parentId);
  int BuildResponse(PLT_Action& action, CFileItemList& items, const std::string& filter,
                    uint32_t startingIndex, uint32_t requestedCount,
                    const PLT_HttpRequestContext& request, const std::string* parentId);
  // Under m_updateLock.
  void UpdateContainer(const std::string& path);
  void PropagateUpdates();
  void OnScanCompleted(ANNOUNCEMENT::AnnouncementFlag flag);

  void StoreFile(const std::string& key, const std::string& value);
  bool FindFile(const std::string& key, std::string& value);

  std::mutex m_cacheLock;
  // The file map: key -> path, most recently used in front.
  std::mutex m_fileLock;
  std::list<std::pair<std::string, std::string>> m_fileOrder;
  std::unordered_map<std::string, std::list<std::pair<std::string, std::string>>::iterator> m_files;
  size_t m_maxFiles = MaxServedFiles;
  // The update ids and the scanning flag change under one lock.
  mutable std::recursive_mutex m_updateLock;
  std::map<std::string, std::pair<bool, uint32_t>> m_updateIds;
  bool m_scanning = false;
  bool m_registered = false;
};
} // namespace UPNP
