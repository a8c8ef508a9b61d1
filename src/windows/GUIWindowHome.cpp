#include "windows/GUIWindowHome.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "jobs/JobManager.h"
#include "settings/AdvancedSettings.h"
#include "video/VideoInfoTag.h"
#include "windows/TopWindowsServices.h"

namespace
{

constexpr unsigned int ShortBackMs = 1000;

bool IsInTransaction(const CVariant& data)
{
  return data.type() == CVariant::VariantTypeObject && data.isMember("transaction") &&
         data["transaction"].asBoolean();
}

} // namespace

CGUIWindowHome::CGUIWindowHome() : CGUIWindow(WindowHome, "Home.xml")
{
  m_loadPolicy = KEEP_IN_MEMORY;
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this);
}

CGUIWindowHome::~CGUIWindowHome()
{
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  unsigned int job = 0;
  {
    CScopedLock lock(m_lock);
    job = m_updateRunning ? m_jobId : 0;
  }
  // A completion must not reach the window once it is gone.
  if (job != 0)
    CJobManager::GetInstance().CancelJob(job);
  CJobManager::GetInstance().WaitForCallbacks(this);
}

int CGUIWindowHome::GetPendingFlags() const
{
  CScopedLock lock(m_lock);
  return m_pendingFlags;
}

bool CGUIWindowHome::IsUpdateRunning() const
{
  CScopedLock lock(m_lock);
  return m_updateRunning;
}

bool CGUIWindowHome::OnAction(const CAction& action)
{
  if (action.GetID() == ActionNavBack && action.GetHoldTime() < ShortBackMs &&
      GetServices<TopWindowsServices>()->isPlaying())
  {
    GetServices<TopWindowsServices>()->switchToFullScreen();
    return true;
  }
  return CGUIWindow::OnAction(action);
}

void CGUIWindowHome::OnInitWindow()
{
  // Back at Home, the master code given on the way is asked again.
  g_passwordManager.EndSitting();
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  const std::string& type = !advanced.databaseVideo.type.empty() ? advanced.databaseVideo.type
                                                                 : advanced.databaseMusic.type;
  int flags = 0;
  {
    // A shared database may have changed elsewhere.
    CScopedLock lock(m_lock);
    if (TextUtils::EqualsNoCase(type, "mysql"))
      m_pendingFlags = UpdateAll;
    flags = m_pendingFlags;
    m_pendingFlags = 0;
  }
  QueueRecentlyAdded(flags);
  CGUIWindow::OnInitWindow();
}

void CGUIWindowHome::QueueRecentlyAdded(int flags)
{
  {
    CScopedLock lock(m_lock);
    if (m_updateRunning)
    {
      m_queuedFlags |= flags;
      return;
    }
    flags |= m_queuedFlags;
    m_queuedFlags = 0;
    if (flags == 0)
      return;
    m_updateRunning = true;
  }

  CJob* job = GetServices<TopWindowsServices>()->createRecentlyAddedJob(flags);
  const unsigned int id = job != nullptr
                              ? CJobManager::GetInstance().AddJob(job, this, JobPriority::Low)
                              : 0;
  if (job != nullptr && id == 0)
    delete job; // the manager has stopped; the job stays ours
  CScopedLock lock(m_lock);
  if (id == 0)
  {
    // Nothing runs, so nothing would ever complete: keep the flags for the
    // next request.
    m_updateRunning = false;
    m_queuedFlags |= flags;
    return;
  }
  m_jobId = id;
}

void CGUIWindowHome::OnJobComplete(unsigned int, bool, CJob*)
{
  int queued = 0;
  {
    CScopedLock lock(m_lock);
    queued = m_queuedFlags;
    m_updateRunning = false;
    m_jobId = 0;
  }
  if (queued != 0)
    QueueRecentlyAdded(0);
}

void CGUIWindowHome::Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                              const std::string& message, const CVariant& data)
{
  CLog::Log(LOGDEBUG, "GOT ANNOUNCEMENT, type: %i, from %s, message %s", static_cast<int>(flag),
            sender.c_str(), message.c_str());
  if ((flag & (ANNOUNCEMENT::VideoLibrary | ANNOUNCEMENT::AudioLibrary)) == 0)
    return;
  if (IsInTransaction(data))
    return;
  if (message == "OnScanStarted" || message == "OnCleanStarted")
    return;

  int flags = 0;
  if (message == "OnUpdate")
    flags = data.isMember("playcount") ? UpdateTotal : 0;
  else
    flags = UpdateTotal | ((flag & ANNOUNCEMENT::VideoLibrary) != 0 ? UpdateVideos : UpdateMusic);

  CGUIMessage refresh(GuiMsgNotifyAll, GetID(), 0, GuiMsgRefreshThumbs, flags);
  CGUIWindowManager::GetInstance().SendThreadMessage(refresh, GetID());
}

namespace
{

bool IsLibraryVideo(const CFileItem& item)
{
  return item.HasVideoInfoTag() && item.GetVideoInfoTag()->m_iDbId > 0 &&
         !item.GetVideoInfoTag()->m_type.empty();
}

} // namespace

bool CGUIWindowHome::OnMessage(CGUIMessage& message)
{
  // A library video whose art changed (a frame taken after a scan or for a
  // list) may be one of the videos shown here.
  const bool videoArt = message.GetMessage() == GuiMsgNotifyAll &&
                        message.GetParam1() == GuiMsgUpdateItem && message.GetItem() != nullptr &&
                        IsLibraryVideo(*message.GetItem());
  if (message.GetMessage() == GuiMsgNotifyAll &&
      (message.GetParam1() == GuiMsgResetFolders || message.GetParam1() == GuiMsgRefreshThumbs ||
       videoArt))
  {
    const int flags = videoArt                           ? UpdateVideos
                      : message.GetSenderId() == GetID() ? message.GetParam2()
                                                         : UpdateAll;
    if (IsActive())
    {
      QueueRecentlyAdded(flags);
    }
    else
    {
      CScopedLock lock(m_lock);
      m_pendingFlags |= flags;
    }
  }
  // A source locked, unlocked or changed: what Home shows of it must follow
  // at once, not at the next visit, or a film just locked stays in sight.
  if (message.GetMessage() == GuiMsgNotifyAll && message.GetParam1() == GuiMsgUpdateSources)
    QueueRecentlyAdded(UpdateAll);
  return CGUIWindow::OnMessage(message);
}
