#pragma once

#include "commands/AnnouncementManager.h"
#include "core/CriticalSection.h"
#include "gui/InfoBool.h"
#include "gui/InfoLabelText.h"
#include "gui/controls/IListProvider.h"
#include "items/SortUtils.h"
#include "jobs/Job.h"

#include <memory>
#include <string>
#include <vector>

class CFileItem;
class TiXmlElement;

// Fills a container with the listing of a path from the skin's "content"
// element. Path, sort, limit and click target are info labels: whenever one
// resolves to a new value, or the library reports a change to what is
// listed, the path is listed again on a job worker and the items are handed
// over under the provider's lock on a later frame. The container calls it
// on the GUI thread; the job manager and the announcement bus call in from
// their threads, never after the provider is destroyed.
class CDirectoryProvider : public IListProvider,
                           public IJobCallback,
                           public ANNOUNCEMENT::IAnnouncer
{
public:
  // A listed item with the condition that shows it ("node.visible").
  struct Entry
  {
    std::shared_ptr<CFileItem> item;
    std::string visibleExpression;
    INFO::InfoPtr visible;
    bool visibleState = true;
  };

  CDirectoryProvider(const TiXmlElement* element, int parentID);
  ~CDirectoryProvider() override;
  CDirectoryProvider(const CDirectoryProvider&) = delete;
  CDirectoryProvider& operator=(const CDirectoryProvider&) = delete;

  bool Update(bool refresh) override;
  void Fetch(std::vector<std::shared_ptr<CGUIListItem>>& items) override;
  bool IsUpdating() override;
  void Reset(bool immediately) override;
  bool OnClick(const std::shared_ptr<CGUIListItem>& item) override;

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override;

  bool IsListening() const { return m_listening; }

private:
  enum UpdateState
  {
    OK,
    INVALIDATED,
    DONE,
  };

  bool RefreshUrl();
  bool RefreshSort();
  bool RefreshLimit();
  void StartJob();
  void SetLibraryListening(bool on);

  UpdateState m_updateState = OK;
  bool m_listening = false;
  unsigned int m_jobID = 0;
  CInfoLabelText m_url;
  CInfoLabelText m_target;
  CInfoLabelText m_sortMethod;
  CInfoLabelText m_sortOrder;
  CInfoLabelText m_limit;
  std::string m_currentUrl;
  std::string m_currentTarget;
  SortDescription m_currentSort;
  int m_currentLimit = 0;
  std::vector<Entry> m_items;
  std::vector<int> m_itemTypes;
  CCriticalSection m_section;
};
