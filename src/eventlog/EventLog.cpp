/*
 * Keeps one list of events for each profile and shows it through toasts and the event log window.
 * Add filters by the settings, stores the event both in order of arrival and by identifier, and
 * then notifies the window by message. The two containers change together under the log's lock,
 * and the Get methods return copies made under it, so callers can walk them without locking.
 */
#include "eventlog/EventLog.h"

#include "dialogs/GUIDialogKaiToast.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "profiles/ProfilesManager.h"
#include "settings/Settings.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/Setting.h"

#include <memory>
#include <mutex>

namespace
{

class CShowCallback : public ISettingCallback
{
public:
  void OnSettingAction(const CSetting* setting) override
  {
    if (setting != nullptr && setting->GetId() == CSettings::SETTING_EVENTLOG_SHOW)
      CEventLog::ShowFullEventLog();
  }
};

// Basic, and any value outside the enum, gets the default toast.
int ToastType(EventLevel level)
{
  switch (level)
  {
    case EventLevel::Information:
      return CGUIDialogKaiToast::Info;
    case EventLevel::Warning:
      return CGUIDialogKaiToast::Warning;
    case EventLevel::Error:
      return CGUIDialogKaiToast::Error;
    default:
      return CGUIDialogKaiToast::Default;
  }
}

} // namespace

CEventLog& CEventLog::GetInstance()
{
  static std::mutex lock;
  static std::map<int, std::unique_ptr<CEventLog>> logs;
  // Asking never makes the profiles: a manager made empty here would move
  // special://profile for everyone after.
  const CProfilesManager* profiles = CProfilesManager::Created();
  // With no manager or no profiles yet, events go to the log of profile 0.
  const int profile = profiles != nullptr && profiles->GetNumberOfProfiles() > 0
                          ? profiles->GetCurrentProfile().getId()
                          : 0;
  // Guards the map only; each log has its own lock. Logs are never removed and are held by
  // pointer, so the returned reference stays valid as others are added.
  std::lock_guard<std::mutex> guard(lock);
  std::unique_ptr<CEventLog>& log = logs[profile];
  if (!log)
    log = std::make_unique<CEventLog>();
  return *log;
}

ISettingCallback& CEventLog::SettingCallback()
{
  static CShowCallback callback;
  return callback;
}

bool CEventLog::Add(const EventPtr& event)
{
  if (event == nullptr || event->GetIdentifier().empty())
    return false;
  const CSettings& settings = CSettings::Get();
  if (!settings.GetBool(CSettings::SETTING_EVENTLOG_ENABLED))
    return false;
  // This second switch holds back information events only; basic events, warnings and errors need
  // just the first.
  if (event->GetLevel() == EventLevel::Information &&
      !settings.GetBool(CSettings::SETTING_EVENTLOG_ENABLEDNOTIFICATIONS))
    return false;
  {
    // The lock ends with this block, before the message is sent, so that sending never happens
    // with the log locked.
    CScopedLock lock(m_lock);
    // The map decides on duplicates: if the identifier is taken, the list is left alone and the
    // first event stays.
    if (!m_byIdentifier.emplace(event->GetIdentifier(), event).second)
      return false;
    m_events.push_back(event);
  }
  // The window lists the log again when it is the active one.
  CGUIWindowManager::GetInstance().SendThreadMessage(
      CGUIMessage(GuiMsgNotifyAll, 0, 0, GuiMsgUpdate), WindowEventLog);
  return true;
}

// The toast does not depend on the result of Add: a duplicate, or an event made while the log is
// off, is still shown. Only a null event shows nothing.
bool CEventLog::AddWithNotification(const EventPtr& event, bool withSound)
{
  const bool added = Add(event);
  if (event == nullptr)
    return added;
  const int type = ToastType(event->GetLevel());
  if (event->GetIcon().empty())
    CGUIDialogKaiToast::QueueNotification(type, event->GetLabel(), event->GetDescription(), 5000,
                                          withSound, 1000);
  else
    CGUIDialogKaiToast::QueueNotification(event->GetIcon(), type, event->GetLabel(),
                                          event->GetDescription(), 5000, withSound, 1000);
  return added;
}

std::vector<EventPtr> CEventLog::Get() const
{
  CScopedLock lock(m_lock);
  return m_events;
}

std::vector<EventPtr> CEventLog::Get(EventLevel level, bool includeHigher) const
{
  std::vector<EventPtr> events;
  CScopedLock lock(m_lock);
  // For Warning (2) this picks level 2 alone, or 2 and 3 with includeHigher. The order of arrival
  // is kept.
  for (const EventPtr& event : m_events)
    if (event->GetLevel() == level || (includeHigher && event->GetLevel() > level))
      events.push_back(event);
  return events;
}

EventPtr CEventLog::Get(const std::string& identifier) const
{
  CScopedLock lock(m_lock);
  const auto found = m_byIdentifier.find(identifier);
  return found != m_byIdentifier.end() ? found->second : nullptr;
}

void CEventLog::ShowFullEventLog()
{
  CGUIWindowManager::GetInstance().ActivateWindow(WindowEventLog, "events://");
}
