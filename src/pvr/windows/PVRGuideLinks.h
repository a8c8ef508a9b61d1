#pragma once

#include <memory>

class CFileItem;

namespace EPG
{
class CEpgInfoTag;
}

namespace PVR
{
class CPVRTimers;

// The active recording made of a broadcast (its link, else the back-end's
// broadcast id in the recording), or null.
std::shared_ptr<CFileItem> RecordingOfBroadcast(const std::shared_ptr<EPG::CEpgInfoTag>& broadcast);

// Whether the broadcast is still the one its channel's guide holds at its
// start: a guide update may have removed or replaced it.
bool BroadcastIsCurrent(const std::shared_ptr<EPG::CEpgInfoTag>& broadcast);

// The texts the information dialogs' layout shows, as properties of the
// item: title, plot, channel, date, time (start to end) and genre.
void SetInfoProperties(CFileItem& item);

// The manager's timers; null while it has none.
std::shared_ptr<CPVRTimers> ManagerTimers();

// The marks a layout shows on a broadcast or channel item: "isrecording"
// while a timer records it (on it), else "hastimer" while one is due to.
void SetTimerMarks(CFileItem& item);

} // namespace PVR
