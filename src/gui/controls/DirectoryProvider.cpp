/*
 * Keeps a container's items in step with a directory listing made on a job worker. Update resolves
 * the labels and starts a job when a value differs or an announcement has marked the listing
 * stale; OnJobComplete takes over the job's results, and the next Update reports them so that the
 * caller can Fetch. m_section guards the items, the state, the current values and the job ID,
 * which is 0 when nothing is pending. Registering with the announcement bus and waiting for
 * callbacks happen outside that lock.
 */
#include "gui/controls/DirectoryProvider.h"

#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/library/Favourites.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/controls/DirectoryProviderServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/JobManager.h"
#include "paths/PathUtils.h"
#include "settings/Settings.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <utility>

using ANNOUNCEMENT::AnnouncementFlag;
using ANNOUNCEMENT::CAnnouncementManager;

namespace
{

enum ItemKind
{
  KindVideo = 0,
  KindMusic = 1,
  KindPicture = 2,
  KindProgram = 3,
};

// Lists the path on a job worker: sorted, limited, art loaded, each item a
// copy of its own, so that the provider only swaps finished vectors.
class CDirectoryJob : public CJob
{
public:
  CDirectoryJob(const std::string& url, const SortDescription& sort, int limit, int parentID)
      : m_url(url), m_sort(sort), m_limit(limit), m_parentID(parentID)
  {}

  bool DoWork() override;
  const char* GetType() const override { return "directory"; }
  bool operator==(const CJob* job) const override
  {
    // Jobs are compared by path alone; the type check comes first so that other kinds of job are
    // ruled out early.
    if (job == nullptr || std::strcmp(job->GetType(), GetType()) != 0)
      return false;
    const auto* other = dynamic_cast<const CDirectoryJob*>(job);
    return other != nullptr && other->m_url == m_url;
  }

  const std::string& GetTarget() const { return m_target; }
  const std::vector<CDirectoryProvider::Entry>& GetItems() const { return m_items; }
  const std::set<int>& GetKinds() const { return m_kinds; }

private:
  std::string m_url;
  std::string m_target;
  SortDescription m_sort;
  int m_limit;
  int m_parentID;
  std::vector<CDirectoryProvider::Entry> m_items;
  std::set<int> m_kinds;
};

// The first match wins, and whatever is neither video, audio nor picture counts as a program.
int KindOf(const CFileItem& item)
{
  if (item.IsVideo())
    return KindVideo;
  if (item.IsAudio())
    return KindMusic;
  if (item.IsPicture())
    return KindPicture;
  return KindProgram;
}

bool CDirectoryJob::DoWork()
{
  CFileItemList items;
  // A failed listing is delivered as an empty one; nothing retries it.
  if (!XFILE::CDirectory::GetDirectory(m_url, items, "", 0, false))
    return true;
  // Sorting comes before the limit, so a limit of 10 keeps the first ten of the sorted listing,
  // not the first ten found.
  if (m_sort.sortBy != SortByNone)
    items.Sort(m_sort);

  // A limit below 1 has no meaning of its own: the whole listing.
  int count = items.Size();
  if (m_limit > 0 && m_limit < count)
    count = m_limit;

  const auto art = GetServices<DirectoryProviderServices>();
  if (!art->loadArt.IsFilled())
  {
    // The exchange lets one thread through, so the line is logged once per run however many jobs
    // work at the same time.
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
      CLog::Log(LOGINFO, "CDirectoryJob: no art loaders yet; listed items keep their own art");
  }
  for (int i = 0; i < count; ++i)
  {
    CDirectoryProvider::Entry entry;
    entry.item = std::make_shared<CFileItem>(*items.Get(i));
    if (entry.item->HasProperty("node.visible"))
      entry.visibleExpression = entry.item->GetProperty("node.visible").asString();
    const int kind = KindOf(*entry.item);
    m_kinds.insert(kind);
    art->loadArt(kind, *entry.item);
    m_items.push_back(std::move(entry));
  }
  // The listing's own click target; OnClick uses it for items that name none.
  m_target = items.GetProperty("node.target").asString();
  return true;
}

// An attribute missing from the skin becomes an empty label.
CInfoLabelText Label(const char* text, int parentID)
{
  return text != nullptr ? CInfoLabelText(text, "", parentID) : CInfoLabelText();
}

} // namespace

CDirectoryProvider::CDirectoryProvider(const TiXmlElement* element, int parentID)
    : IListProvider(parentID)
{
  if (element == nullptr || element->FirstChild() == nullptr)
    return;
  m_target = Label(element->Attribute("target"), parentID);
  m_sortMethod = Label(element->Attribute("sortby"), parentID);
  m_sortOrder = Label(element->Attribute("sortorder"), parentID);
  m_limit = Label(element->Attribute("limit"), parentID);
  m_url = Label(element->FirstChild()->Value(), parentID);
}

CDirectoryProvider::~CDirectoryProvider()
{
  // Cancels the job, leaves the announcement bus and waits for running callbacks while the members
  // they use still exist.
  Reset(true);
}

bool CDirectoryProvider::Update(bool /*refresh*/)
{
  // Joined with |= and not ||, so that all three values are refreshed even when the first has
  // changed; one job then covers all the changes.
  bool changed = RefreshUrl();
  changed |= RefreshSort();
  changed |= RefreshLimit();

  // The state is taken with the items it describes: a listing delivered
  // between the two would be reported by the visibility pass and then again.
  CScopedLock lock(m_section);
  const UpdateState state = std::exchange(m_updateState, OK);
  // StartJob takes m_section again, so the lock has to be one that its holder can enter twice.
  if (state == INVALIDATED || changed)
    StartJob();

  // True for a new listing or for an item whose visibility flipped; starting a job alone gives the
  // caller nothing to fetch yet.
  bool result = state == DONE;
  for (Entry& entry : m_items)
  {
    // Registered here rather than on the worker: the info manager belongs
    // to the GUI thread.
    if (!entry.visibleExpression.empty() && entry.visible == nullptr)
      entry.visible = GetServices<GUIInfoManagerServices>()->registerCondition(
          entry.visibleExpression, m_parentID);
    if (entry.visible == nullptr)
      continue;
    const bool visible = entry.visible->Get(entry.item.get());
    if (visible != entry.visibleState)
    {
      entry.visibleState = visible;
      result = true;
    }
  }
  return result;
}

bool CDirectoryProvider::RefreshUrl()
{
  const std::string url = m_url.GetLabel(m_parentID, false);
  {
    CScopedLock lock(m_section);
    if (url == m_currentUrl)
      return false;
    m_currentUrl = url;
  }
  // Done after the lock is released, for the same reason as in Reset.
  SetLibraryListening(PathUtils::IsLibraryContent(url));
  return true;
}

bool CDirectoryProvider::RefreshSort()
{
  const SortBy method = SortUtils::SortMethodFromString(m_sortMethod.GetLabel(m_parentID, false));
  SortOrder order = SortUtils::SortOrderFromString(m_sortOrder.GetLabel(m_parentID, false));
  // No order counts as ascending, which is also what Reset stores.
  if (order == SortOrderNone)
    order = SortOrderAscending;

  CScopedLock lock(m_section);
  if (method == m_currentSort.sortBy && order == m_currentSort.sortOrder)
    return false;
  m_currentSort.sortBy = method;
  m_currentSort.sortOrder = order;
  if (CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING))
    m_currentSort.sortAttributes = static_cast<SortAttribute>(m_currentSort.sortAttributes |
                                                              SortAttributeIgnoreArticle);
  return true;
}

bool CDirectoryProvider::RefreshLimit()
{
  const int limit = m_limit.GetTextAsInt(m_parentID);
  CScopedLock lock(m_section);
  if (limit == m_currentLimit)
    return false;
  m_currentLimit = limit;
  return true;
}

void CDirectoryProvider::StartJob()
{
  // Held across AddJob, so a job that finishes at once waits here until m_jobID has its number.
  // Otherwise OnJobComplete would compare against the old number and drop the listing.
  CScopedLock lock(m_section);
  CJobManager& jobs = CJobManager::GetInstance();
  if (m_jobID != 0)
    jobs.CancelJob(m_jobID);
  auto* job = new CDirectoryJob(m_currentUrl, m_currentSort, m_currentLimit, m_parentID);
  m_jobID = jobs.AddJob(job, this, JobPriority::Low);
  // A stopped manager leaves the job with us; the next label change tries
  // again.
  if (m_jobID == 0)
    delete job;
}

void CDirectoryProvider::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  CScopedLock lock(m_section);
  // A job replaced by a newer one while it finished is not the listing
  // wanted any more.
  if (jobID != m_jobID)
    return;
  // A failed job leaves the previous items in place; only the pending number is cleared.
  if (success)
  {
    const auto* directory = static_cast<const CDirectoryJob*>(job);
    // The new entries have no registered condition yet and count as visible until the next Update
    // evaluates them.
    m_items = directory->GetItems();
    m_currentTarget = directory->GetTarget();
    m_itemTypes.assign(directory->GetKinds().begin(), directory->GetKinds().end());
    m_updateState = DONE;
  }
  m_jobID = 0;
}

void CDirectoryProvider::Fetch(std::vector<std::shared_ptr<CGUIListItem>>& items)
{
  CScopedLock lock(m_section);
  items.clear();
  for (const Entry& entry : m_items)
  {
    // The container gets the provider's own item objects, not copies, so an item that stays keeps
    // its identity from one fetch to the next.
    if (entry.visibleState)
      items.push_back(entry.item);
  }
}

bool CDirectoryProvider::IsUpdating()
{
  CScopedLock lock(m_section);
  // A listing that has arrived but not been reported yet still counts, so there is no gap between
  // the job's end and the next Update.
  return m_jobID != 0 || m_updateState == DONE;
}

// Without immediately only the pending job is cancelled, and the items stay available to Fetch.
void CDirectoryProvider::Reset(bool immediately)
{
  {
    CScopedLock lock(m_section);
    if (m_jobID != 0)
      CJobManager::GetInstance().CancelJob(m_jobID);
    m_jobID = 0;
    if (immediately)
    {
      m_items.clear();
      m_currentTarget.clear();
      // With the current path empty, the next Update sees any non-empty path as new and lists it
      // again.
      m_currentUrl.clear();
      m_itemTypes.clear();
      m_currentSort.sortBy = SortByNone;
      m_currentSort.sortOrder = SortOrderAscending;
      m_currentLimit = 0;
      m_updateState = OK;
    }
  }
  // Both outside the lock, which a completion or an announcement in flight
  // may be waiting for.
  if (immediately)
    SetLibraryListening(false);
  CJobManager::GetInstance().WaitForCallbacks(this);
}

void CDirectoryProvider::SetLibraryListening(bool on)
{
  // Keeps the calls balanced: one registration, one removal, however often the path changes
  // between library folders.
  if (on == m_listening)
    return;
  m_listening = on;
  if (on)
    CAnnouncementManager::GetInstance().AddAnnouncer(this);
  else
    CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
}

void CDirectoryProvider::Announce(AnnouncementFlag flag, const std::string& /*sender*/,
                                  const std::string& message, const CVariant& data)
{
  const bool video = (flag & ANNOUNCEMENT::VideoLibrary) != 0;
  const bool audio = (flag & ANNOUNCEMENT::AudioLibrary) != 0;
  if (!video && !audio)
    return;

  CScopedLock lock(m_section);
  const auto listed = [this](int kind) {
    return std::find(m_itemTypes.begin(), m_itemTypes.end(), kind) != m_itemTypes.end();
  };
  if (video && !listed(KindVideo))
    return;
  if (audio && !listed(KindMusic))
    return;
  // Changes inside a transaction are followed by one that closes it.
  if (data.type() == CVariant::VariantTypeObject && data.isMember("transaction") &&
      data["transaction"].asBoolean())
    return;
  // Only marks the state, as this may run on another thread; the next Update starts the job on the
  // GUI thread.
  if (message == "OnScanFinished" || message == "OnCleanFinished" || message == "OnUpdate" ||
      message == "OnRemove")
    m_updateState = INVALIDATED;
}

bool CDirectoryProvider::OnClick(const std::shared_ptr<CGUIListItem>& item)
{
  if (item == nullptr || !item->IsFileItem())
    return false;
  // A copy, because the path may be replaced below and the listed item must keep its own.
  CFileItem copy(*static_cast<const CFileItem*>(item.get()));

  // The target is looked up from the most specific source to the least: the item, then the
  // listing, then the skin's label.
  std::string target = copy.GetProperty("node.target").asString();
  if (target.empty())
  {
    CScopedLock lock(m_section);
    target = m_currentTarget;
  }
  if (target.empty())
    target = m_target.GetLabel(m_parentID, false);
  if (copy.HasProperty("node.target_url"))
    copy.SetPath(copy.GetProperty("node.target_url").asString());

  // The path goes into the command quoted, so no file name can add
  // parameters or commands of its own.
  const std::string command = CFavourites::MakeExecuteString(copy, target);
  if (command.empty())
    return false;
  CGUIMessage message(GuiMsgExecute, 0, 0);
  message.SetStringParam(command);
  CGUIWindowManager::GetInstance().SendMessage(message);
  return true;
}
