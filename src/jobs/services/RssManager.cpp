/*
 * Loads the feed sets from the XML file, hands them out as copies and owns the readers of the
 * ticker controls. The settings events drive Load, while Reload first destroys the readers and
 * then loads and activates again. One lock guards the sets, the readers and the active flag, but
 * readers are destroyed outside it. A pointer from AcquireReader is valid only until Stop.
 */
#include "jobs/services/RssManager.h"

#include "commands/Builtins.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/File.h"
#include "jobs/services/RssManagerServices.h"
#include "jobs/services/RssReader.h"
#include "settings/lib/Setting.h"

#include <atomic>
#include <cstdio>

namespace
{

// Kept beside the static object so that GetCreatedInstance can look without constructing a
// manager.
std::atomic<CRssManager*> g_instance{nullptr};

constexpr const char* FeedsFile = "RssFeeds.xml";
constexpr const char* EditorAddon = "script.rss.editor";

// The profile's file when it has one, else the master profile's.
std::string FeedsFilePath()
{
  const std::string profile = std::string("special://profile/") + FeedsFile;
  if (XFILE::CFile::Exists(profile))
    return profile;
  return std::string("special://masterprofile/") + FeedsFile;
}

// Reads a leading number and ignores what follows: "15min" gives 15. Without one, value keeps what
// it had.
bool ReadNumber(const char* text, int& value)
{
  return text != nullptr && std::sscanf(text, "%d", &value) == 1;
}

} // namespace

CRssManager& CRssManager::GetInstance()
{
  static CRssManager manager;
  g_instance = &manager;
  return manager;
}

CRssManager* CRssManager::GetCreatedInstance()
{
  return g_instance.load();
}

CRssManager::CRssManager() = default;

CRssManager::~CRssManager()
{
  Stop();
  CRssManager* self = this;
  // Clears the pointer only if it names this object, so destroying a separately made manager
  // leaves the process's one registered.
  g_instance.compare_exchange_strong(self, nullptr);
}

void CRssManager::OnSettingsLoaded()
{
  Load();
}

void CRssManager::OnSettingsUnloaded()
{
  // Readers already handed out keep running with the URLs they were configured with.
  CScopedLock lock(m_lock);
  m_urlSets.clear();
}

void CRssManager::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr || setting->GetId() != "lookandfeel.rssedit")
    return;
  const auto services = GetServices<RssManagerServices>();
  // The installer is asked only when the add-on lookup finds nothing; if that gives null too, the
  // editor is not started.
  if (GetServices<AddonServices>()->getAddon(EditorAddon, 0, true) == nullptr &&
      services->installModal(EditorAddon, true) == nullptr)
    return;
  CBuiltins::GetInstance().Execute(std::string("RunScript(") + EditorAddon + ")");
}

void CRssManager::Start()
{
  CScopedLock lock(m_lock);
  m_active = true;
}

void CRssManager::Stop()
{
  std::vector<RssReaderEntry> readers;
  {
    CScopedLock lock(m_lock);
    m_active = false;
    // Emptying the list under the lock means a later AcquireReader finds no entry that is about to
    // be destroyed.
    readers.swap(m_readers);
  }
  // Outside the lock: a reader's end waits for its thread, which may wait for
  // the GUI lock, whose holder may be asking this manager for a reader.
  readers.clear();
}

bool CRssManager::Load()
{
  CScopedLock lock(m_lock);
  const std::string path = FeedsFilePath();
  if (!XFILE::CFile::Exists(path))
    return false;

  CVRINTinyXML document;
  if (!document.LoadFile(path))
  {
    CLog::Log(LOGERROR, "CRssManager: error loading %s, Line %d\n%s", path.c_str(),
              document.ErrorRow(), document.ErrorDesc());
    return false;
  }
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || !TextUtils::EqualsNoCase(root->ValueStr(), "rssfeeds"))
  {
    CLog::Log(LOGERROR, "CRssManager: error loading %s, no <rssfeeds> node", path.c_str());
    return false;
  }

  // Cleared only once the file has parsed and its root fits, so a failed load keeps the earlier
  // sets.
  m_urlSets.clear();
  for (const TiXmlElement* set = root->FirstChildElement("set"); set != nullptr;
       set = set->NextSiblingElement("set"))
  {
    int id = 0;
    if (!ReadNumber(set->Attribute("id"), id))
    {
      CLog::Log(LOGERROR, "CRssManager: found rss url set with no id in RssFeeds.xml, ignored");
      continue;
    }
    RssUrlSet urlSet;
    const char* rtl = set->Attribute("rtl");
    urlSet.rtl = rtl != nullptr && TextUtils::EqualsNoCase(rtl, "true");
    for (const TiXmlElement* feed = set->FirstChildElement("feed"); feed != nullptr;
         feed = feed->NextSiblingElement("feed"))
    {
      int interval = 30;
      if (!ReadNumber(feed->Attribute("updateinterval"), interval))
      {
        interval = 30;
        CLog::Log(LOGDEBUG, "CRssManager: no interval set, default to 30!");
      }
      // A feed without text is skipped before either push, which keeps URLs and intervals at
      // matching positions.
      if (feed->FirstChild() == nullptr)
        continue;
      urlSet.url.push_back(feed->FirstChild()->ValueStr());
      urlSet.interval.push_back(interval);
    }
    // When two sets share an id, the first one in the file stays.
    m_urlSets.emplace(id, std::move(urlSet));
  }
  return true;
}

// Like Stop, this must be called without the GUI lock. When loading fails, the manager stays
// inactive and the readers are gone.
bool CRssManager::Reload()
{
  Stop();
  if (!Load())
    return false;
  CScopedLock lock(m_lock);
  m_active = true;
  return true;
}

bool CRssManager::IsActive() const
{
  CScopedLock lock(m_lock);
  return m_active;
}

bool CRssManager::AcquireReader(int controlId, int windowId, IRssObserver* observer,
                                CRssReader*& reader)
{
  CScopedLock lock(m_lock);
  for (const RssReaderEntry& entry : m_readers)
  {
    if (entry.controlId != controlId || entry.windowId != windowId)
      continue;
    // The entry keeps ownership. The control's new observer replaces the old one and gets the
    // present ticker at once instead of waiting for the next fetch.
    reader = entry.reader.get();
    reader->SetObserver(observer);
    reader->NotifyObserver();
    return true;
  }
  m_readers.push_back({controlId, windowId, std::make_unique<CRssReader>()});
  // The list may move its entries as it grows, but the reader itself stays where it is, so this
  // pointer remains good.
  reader = m_readers.back().reader.get();
  return false;
}

RssUrls CRssManager::GetUrlSets() const
{
  CScopedLock lock(m_lock);
  return m_urlSets;
}
