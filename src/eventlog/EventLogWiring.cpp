/*
 * Connects the event log to the rest of the program. WireEventLog registers the window's view
 * state, the events listing and the setting callback, then fills service slots with functions that
 * build an event and hand it to the log. Each of them asks for the log when it is called, so an
 * event goes to the profile current at that moment, not the one at wiring time.
 */
#include "eventlog/EventLogWiring.h"

#include "addons/AddonLifecycleServices.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "eventlog/EventLog.h"
#include "eventlog/EventsDirectory.h"
#include "eventlog/GUIViewStateEventLog.h"
#include "filesystem/DirectoryFactory.h"
#include "jobs/services/AlarmClockServices.h"
#include "jobs/services/SysInfo.h"
#include "music/scanner/MusicScannerServices.h"
#include "settings/Settings.h"
#include "video/scanner/VideoScannerServices.h"

#include <memory>

namespace
{

void AddLibraryEvent(const std::string& mediaType, const std::string& path,
                     const std::string& label, const std::string& description,
                     const std::string& icon, const std::string& details)
{
  CEventLog::GetInstance().Add(
      std::make_shared<CMediaLibraryEvent>(mediaType, path, label, description, icon, details));
}

// Whether an event is kept is decided by the log either way; notify only adds the toast, and sound
// has no effect without it.
void Record(const EventPtr& event, bool notify, bool sound)
{
  if (notify)
    CEventLog::GetInstance().AddWithNotification(event, sound);
  else
    CEventLog::GetInstance().Add(event);
}

} // namespace

void WireEventLog()
{
  CGUIViewState::RegisterClass<CGUIViewStateEventLog>(ViewStateClass::EventLog);
  XFILE::CDirectoryFactory::Register(
      XFILE::DirectoryImplementation::Events,
      []() -> XFILE::IDirectory* { return new XFILE::CEventsDirectory(); });
  // The whole set is read, changed in one field and written back, so components registered earlier
  // are kept.
  SettingsComponents components = CSettings::GetComponents();
  components.eventLog = &CEventLog::SettingCallback();
  CSettings::SetComponents(components);

  CServiceStore<AlarmClockServices>::Update([](AlarmClockServices& table) {
    // The label is passed as a number and is looked up on reading, while the description is
    // already text.
    table.notify = [](int labelId, const std::string& description, bool toast) {
      auto event = std::make_shared<CNotificationEvent>(CVariant(labelId), CVariant(description));
      if (toast)
        CEventLog::GetInstance().AddWithNotification(event, true);
      else
        CEventLog::GetInstance().Add(event);
    };
  });
  CServiceStore<AddonLifecycleServices>::Update([](AddonLifecycleServices& table) {
    // A missing add-on is dropped here, since its event would have neither label nor icon. The
    // text id is resolved when the entry is read.
    table.addManagementEvent = [](const std::shared_ptr<ADDON::IAddon>& addon, int textId) {
      if (addon)
        CEventLog::GetInstance().Add(
            std::make_shared<CAddonManagementEvent>(addon, CVariant(textId)));
    };
    // The message is kept as ready text, not an id, and the toast for it is silent.
    table.addManagementFailure = [](const std::shared_ptr<ADDON::IAddon>& addon,
                                    const std::string& message, bool notify) {
      if (addon)
        Record(std::make_shared<CAddonManagementEvent>(addon, EventLevel::Error, message), notify,
               false);
    };
    // Failures reported without an add-on object become plain notification events, with the label
    // and icon given by the caller.
    table.addNotificationFailure = [](const std::string& label, const std::string& description,
                                      const std::string& icon, bool notify, bool sound) {
      Record(std::make_shared<CNotificationEvent>(label, description, icon, EventLevel::Error),
             notify, sound);
    };
  });
  CServiceStore<MusicScannerServices>::Update(
      [](MusicScannerServices& table) { table.addLibraryEvent = &AddLibraryEvent; });
  CServiceStore<VideoScannerServices>::Update(
      [](VideoScannerServices& table) { table.addLibraryEvent = &AddLibraryEvent; });
}

// Both texts are formatted with the application name at once, so unlike events that hold an id
// they keep the language of the start.
void AddStartupEvent()
{
  const auto localized = GetServices<LocalizedStringServices>();
  const std::string name = CSysInfo::GetAppName();
  CEventLog::GetInstance().Add(std::make_shared<CNotificationEvent>(
      TextUtils::Format(localized->getLocalizedString(177).c_str(), name.c_str()),
      TextUtils::Format(localized->getLocalizedString(178).c_str(), name.c_str()),
      "special://vrin/media/icon256x256.png", EventLevel::Information));
}
