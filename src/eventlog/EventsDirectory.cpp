/*
 * Lists the current profile's events as file items for the event log window. The level filter
 * comes from the view settings at each listing, and the texts are resolved then too, so listing
 * again picks up a changed filter or language.
 */
#include "eventlog/EventsDirectory.h"

#include "eventlog/EventLog.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "windows/ViewStateSettings.h"

#include <algorithm>

namespace XFILE
{

bool CEventsDirectory::GetDirectory(const CURL&, CFileItemList& items)
{
  const CViewStateSettings& view = CViewStateSettings::GetInstance();
  std::vector<EventPtr> events = CEventLog::GetInstance().Get(
      static_cast<EventLevel>(view.GetEventLevel()), view.ShowHigherEventLevels());
  // The log returns the oldest first; the window shows the newest at the top.
  std::reverse(events.begin(), events.end());
  for (const EventPtr& event : events)
    items.Add(EventToItem(*event));
  return true;
}

std::shared_ptr<CFileItem> CEventsDirectory::EventToItem(const IEvent& event)
{
  auto item = std::make_shared<CFileItem>(event.GetLabel());
  // The identifier is unique within a log, so each item gets a path of its own.
  item->SetPath("events://" + event.GetIdentifier());
  item->m_dateTime = event.GetDateTime();
  item->SetLabel2(event.GetDateTime().GetAsLocalizedDateTime(false, false));
  item->SetLabelPreformatted(true);
  if (!event.GetIcon().empty())
    item->SetIconImage(event.GetIcon());
  item->SetProperty("Event.ID", event.GetIdentifier());
  item->SetProperty("Event.Type", event.GetType());
  item->SetProperty("Event.Level", static_cast<int>(event.GetLevel()));
  item->SetProperty("Event.Description", event.GetDescription());
  item->SetProperty("Event.Details", event.GetDetails());
  return item;
}

} // namespace XFILE
