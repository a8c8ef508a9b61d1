/*
 * Answers what the guide's items have to do with recordings, timers and the information dialogs.
 * The lookups start from a broadcast and follow its own links first, then ask the manager's
 * collections, which may be null at any time. The two setters write their results as item
 * properties, with empty strings for what does not apply, so an item that is marked again loses
 * its old marks.
 */
#include "pvr/windows/PVRGuideLinks.h"

#include "core/DateTime.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/recordings/PVRRecordings.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "pvr/timers/PVRTimers.h"

namespace PVR
{

std::shared_ptr<CFileItem> RecordingOfBroadcast(const std::shared_ptr<EPG::CEpgInfoTag>& broadcast)
{
  CPVRManager* manager = CPVRManager::Existing();
  const auto recordings = manager != nullptr ? manager->RecordingsRef() : nullptr;
  if (broadcast == nullptr)
    return nullptr;
  // A link to a deleted recording is passed over, and the search below may still find an active
  // one.
  if (const RecordingRef linked = broadcast->Recording(); linked != nullptr && !linked->IsDeleted())
    return CPVRRecordings::ItemOf(linked);
  // Until the next guide pass links a new recording, look for it.
  if (recordings == nullptr || broadcast->UniqueBroadcastID() == 0)
    return nullptr;
  CFileItemList items;
  recordings->ListActive(items);
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto& item = items.Get(i);
    if (item->HasPVRRecordingInfoTag() &&
        item->GetPVRRecordingInfoTag()->EpgEventId() == broadcast->UniqueBroadcastID())
      return item;
  }
  return nullptr;
}

bool BroadcastIsCurrent(const std::shared_ptr<EPG::CEpgInfoTag>& broadcast)
{
  const auto channel = broadcast != nullptr ? broadcast->ChannelTag() : nullptr;
  const auto guide = channel != nullptr ? channel->GetEPG() : nullptr;
  // Compares the objects, not their contents: a new tag with the same times and title still makes
  // the old one outdated. A missing broadcast, channel or guide gives false.
  return guide != nullptr && guide->GetTag(broadcast->StartTime()) == broadcast;
}

void SetInfoProperties(CFileItem& item)
{
  std::string title, plot, channel, genre;
  CDateTime start, end;
  if (item.HasEPGInfoTag())
  {
    const auto& tag = item.GetEPGInfoTag();
    title = tag->Title();
    plot = tag->Plot();
    if (plot.empty())
      plot = tag->PlotOutline();
    channel = tag->ChannelName();
    genre = TextUtils::Join(tag->Genre(), " / ");
    start = tag->StartAsLocalTime();
    end = tag->EndAsLocalTime();
  }
  else if (item.HasPVRRecordingInfoTag())
  {
    const auto& recording = item.GetPVRRecordingInfoTag();
    title = recording->m_strTitle;
    plot = recording->m_strPlot.empty() ? recording->m_strPlotOutline : recording->m_strPlot;
    channel = recording->ChannelName();
    start = recording->LocalRecordingTime();
    CDateTimeSpan length;
    length.SetDateTimeSpan(0, 0, 0, recording->GetDurationSeconds());
    // The end is derived from the duration: a start at 20:00 with 3600 seconds gives 21:00. The
    // genre stays empty for recordings.
    end = start + length;
  }
  else
    return;
  item.SetLabel(title);
  item.SetProperty("title", title);
  item.SetProperty("plot", plot);
  item.SetProperty("channel", channel);
  item.SetProperty("genre", genre);
  item.SetProperty("date", start.IsValid() ? start.GetAsLocalizedDate() : std::string());
  item.SetProperty("time", start.IsValid() && end.IsValid()
                               ? start.GetAsLocalizedTime("", false) + " - " +
                                     end.GetAsLocalizedTime("", false)
                               : std::string());
}

std::shared_ptr<CPVRTimers> ManagerTimers()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->TimersRef() : nullptr;
}

void SetTimerMarks(CFileItem& item)
{
  bool recording = false;
  bool due = false;
  if (item.HasEPGInfoTag())
  {
    const auto& broadcast = item.GetEPGInfoTag();
    // A broadcast with a timer of its own is judged by that timer alone, even when something else
    // records its channel.
    if (const TimerRef timer = broadcast->Timer())
    {
      recording = timer->IsRecording();
      due = timer->IsActive();
    }
    // A recording of the channel's own times (an instant one, or one the
    // back-end made) records the broadcast that runs now.
    else if (const auto channel = broadcast->ChannelTag();
             channel != nullptr && broadcast->IsActive())
    {
      const auto timers = ManagerTimers();
      recording = timers != nullptr && timers->IsRecordingOnChannel(*channel);
    }
  }
  else if (item.HasPVRChannelInfoTag())
  {
    if (const auto timers = ManagerTimers())
    {
      recording = timers->IsRecordingOnChannel(*item.GetPVRChannelInfoTag());
      due = timers->HasActiveTimerOnChannel(*item.GetPVRChannelInfoTag());
    }
  }
  // Written in both cases, so an item that is neither broadcast nor channel has both marks
  // cleared.
  item.SetProperty("isrecording", recording ? "true" : "");
  // The marks exclude each other: a timer that is active and already recording shows only as
  // recording.
  item.SetProperty("hastimer", due && !recording ? "true" : "");
}

} // namespace PVR
