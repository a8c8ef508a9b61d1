/*
 * Edits a guide search filter that belongs to the caller. ShowFilter copies the filter into the
 * controls, and the search button copies them back through ReadFilter before it closes the dialog,
 * so edits that are cancelled don't reach the filter. The controls are reached only by messages: a
 * value is set with one message and fetched with another that the control answers in place. The
 * channel choice depends on the group choice and is filled again whenever the group changes.
 */
#include "pvr/windows/GUIDialogPVRGuideSearch.h"

#include "core/DateTime.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/EpgSearchFilter.h"

#include <cstdio>
#include <utility>

namespace PVR
{
namespace
{
constexpr int EditSearch = 9;
constexpr int RadioDescription = 10;
constexpr int RadioCaseSensitive = 11;
constexpr int SpinMinDuration = 12;
constexpr int SpinMaxDuration = 13;
constexpr int EditStartDate = 14;
constexpr int EditEndDate = 15;
constexpr int EditStartTime = 16;
constexpr int EditEndTime = 17;
constexpr int SpinGenre = 18;
constexpr int RadioRemoveDuplicates = 19;
constexpr int RadioUnknownGenres = 20;
constexpr int SpinGroup = 21;
constexpr int RadioFreeToAir = 22;
constexpr int SpinChannel = 23;
constexpr int RadioIgnoreTimers = 24;
constexpr int ButtonCancel = 25;
constexpr int ButtonSearch = 26;
constexpr int RadioIgnoreRecordings = 27;
constexpr int ButtonDefaults = 28;

// String id and filter value of each entry. The value travels to and from m_iGenreType, not the
// position, so entries can be reordered without changing what a filter means.
constexpr std::pair<int, int> Genres[] = {
    {593, -1},    {19500, 16},  {19516, 32},  {19532, 48},  {19548, 64},  {19564, 80},  {19580, 96},
    {19596, 112}, {19612, 128}, {19628, 144}, {19644, 160}, {19660, 176}, {19499, 240},
};

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

std::shared_ptr<CPVRChannelGroupsContainer> Groups()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
}
} // namespace

CGUIDialogPVRGuideSearch::CGUIDialogPVRGuideSearch()
    : CGUIDialog(WindowDialogPvrGuideSearch, "DialogPVRGuideSearch.xml")
{}

CGUIDialogPVRGuideSearch::~CGUIDialogPVRGuideSearch() = default;

bool CGUIDialogPVRGuideSearch::OnMessage(CGUIMessage& message)
{
  CGUIDialog::OnMessage(message);
  if (message.GetMessage() != GuiMsgClicked)
    return false;
  switch (message.GetSenderId())
  {
    case SpinGroup:
      // The channels on offer are those of the chosen group, so they are listed again for the new
      // one.
      FillChannelSpin();
      return true;
    case ButtonCancel:
      Close(false, 0, true, true);
      m_cancelled = true;
      return true;
    case ButtonSearch:
      // The controls are read before Close, while they can still answer.
      ReadFilter();
      m_confirmed = true;
      Close();
      return true;
    case ButtonDefaults:
      if (m_filter != nullptr)
      {
        // This resets the filter itself at once, not just the controls, so cancelling afterwards
        // doesn't bring the former values back.
        m_filter->Reset();
        ShowFilter();
      }
      return true;
    default:
      return false;
  }
}

void CGUIDialogPVRGuideSearch::OnInitWindow()
{
  CGUIDialog::OnInitWindow();
  // Cleared at each opening, so the answer from an earlier one isn't taken for this one.
  m_confirmed = false;
  m_cancelled = false;
}

void CGUIDialogPVRGuideSearch::OnWindowLoaded()
{
  ShowFilter();
  CGUIDialog::OnWindowLoaded();
}

void CGUIDialogPVRGuideSearch::SetEdit(int control, const std::string& text, int type, int heading)
{
  CGUIMessage label(GuiMsgLabel2Set, GetID(), control);
  label.SetLabel(text);
  OnMessage(label);
  SendMessage(GuiMsgSetType, control, type, heading);
}

void CGUIDialogPVRGuideSearch::ShowFilter()
{
  if (m_filter == nullptr)
    return;
  SetEdit(EditSearch, m_filter->m_strSearchTerm, CGUIEditControl::INPUT_TYPE_TEXT, 16017);
  for (const auto& [control, on] : {std::pair{RadioCaseSensitive, m_filter->m_bIsCaseSensitive},
                                    {RadioDescription, m_filter->m_bSearchInDescription},
                                    {RadioFreeToAir, m_filter->m_bFTAOnly},
                                    {RadioUnknownGenres, m_filter->m_bIncludeUnknownGenres},
                                    {RadioIgnoreRecordings, m_filter->m_bIgnorePresentRecordings},
                                    {RadioIgnoreTimers, m_filter->m_bIgnorePresentTimers},
                                    {RadioRemoveDuplicates, m_filter->m_bRemoveDuplicates}})
    SendMessage(on ? GuiMsgSetSelected : GuiMsgSetDeselected, control);
  SetEdit(EditStartTime, m_filter->m_startDateTime.GetAsLocalizedTime("", false),
          CGUIEditControl::INPUT_TYPE_TIME, 14066);
  SetEdit(EditEndTime, m_filter->m_endDateTime.GetAsLocalizedTime("", false),
          CGUIEditControl::INPUT_TYPE_TIME, 14066);
  SetEdit(EditStartDate, m_filter->m_startDateTime.GetAsDBDate(), CGUIEditControl::INPUT_TYPE_DATE,
          14067);
  SetEdit(EditEndDate, m_filter->m_endDateTime.GetAsDBDate(), CGUIEditControl::INPUT_TYPE_DATE,
          14067);
  // The group spin has to be filled before the channel spin, because FillChannelSpin asks it for
  // the selected group. The other three helpers use m_filter without a test and rely on the one at
  // the top of this method.
  FillDurationSpins();
  FillGroupSpin();
  FillChannelSpin();
  FillGenreSpin();
}

void CGUIDialogPVRGuideSearch::FillGenreSpin()
{
  SpinLabels labels;
  for (const auto& [label, value] : Genres)
    labels.emplace_back(Localized(label), value);
  CGUIMessage message(GuiMsgSetLabels, GetID(), SpinGenre, m_filter->m_iGenreType, 0, &labels);
  OnMessage(message);
}

void CGUIDialogPVRGuideSearch::FillDurationSpins()
{
  SpinLabels labels = {{"-", -1}};
  const std::string format = Localized(14044);
  // The steps run from 5 to 715 minutes, 143 entries after the dash, since 720 itself is excluded.
  // The dash carries -1.
  for (int minutes = 5; minutes < 720; minutes += 5)
    labels.emplace_back(TextUtils::Format(format.c_str(), minutes), minutes);
  CGUIMessage minimum(GuiMsgSetLabels, GetID(), SpinMinDuration, m_filter->m_iMinimumDuration, 0,
                      &labels);
  OnMessage(minimum);
  CGUIMessage maximum(GuiMsgSetLabels, GetID(), SpinMaxDuration, m_filter->m_iMaximumDuration, 0,
                      &labels);
  OnMessage(maximum);
}

void CGUIDialogPVRGuideSearch::FillGroupSpin()
{
  SpinLabels labels;
  if (const auto groups = Groups())
    for (const ChannelGroupRef& group : groups->Get(m_filter->m_bIsRadio)->GetGroups(false))
      labels.emplace_back(group->GroupName(), group->GroupID());
  CGUIMessage message(GuiMsgSetLabels, GetID(), SpinGroup, m_filter->m_iChannelGroup, 0, &labels);
  OnMessage(message);
}

// Lists the channels of the group now selected in the spin, not of the one stored in the filter.
// It tests m_filter itself because a click on the group spin calls it directly, without going
// through ShowFilter.
void CGUIDialogPVRGuideSearch::FillChannelSpin()
{
  if (m_filter == nullptr)
    return;
  const int groupId = SelectedValue(SpinGroup);
  ChannelGroupRef group;
  const auto groups = Groups();
  if (groups != nullptr)
  {
    if (groupId != -1)
    {
      // An id alone doesn't tell the kind, so the TV groups are searched first and then the radio
      // groups.
      group = groups->Get(false)->GetById(groupId);
      if (group == nullptr)
        group = groups->Get(true)->GetById(groupId);
    }
    // A group gone since the filter was set: the kind's channels.
    if (group == nullptr)
      group = groups->AllChannelsGroup(m_filter->m_bIsRadio);
  }
  // The first entry carries -1 and is there even without any group, so the spin is never empty.
  // The other values are numbers from the group's member list, so a stored channel number has to
  // be read together with the stored group.
  SpinLabels labels = {{Localized(19217), -1}};
  if (group != nullptr)
    for (const PVRChannelGroupMember& member : group->SortedMembers())
      if (member.channel != nullptr)
        labels.emplace_back(member.channel->ChannelName(), static_cast<int>(member.iChannelNumber));
  CGUIMessage message(GuiMsgSetLabels, GetID(), SpinChannel, m_filter->m_iChannelNumber, 0,
                      &labels);
  OnMessage(message);
}

int CGUIDialogPVRGuideSearch::SelectedValue(int control)
{
  // The control writes its answer into the message that was sent, so the same object is read
  // afterwards.
  CGUIMessage message(GuiMsgItemSelected, GetID(), control);
  OnMessage(message);
  return message.GetParam1();
}

bool CGUIDialogPVRGuideSearch::IsSelected(int control)
{
  CGUIMessage message(GuiMsgIsSelected, GetID(), control);
  OnMessage(message);
  return message.GetParam1() == 1;
}

std::string CGUIDialogPVRGuideSearch::ReadEditText(int control)
{
  // The same query as in SelectedValue, but an edit control's text comes back in the label instead
  // of the first parameter.
  CGUIMessage message(GuiMsgItemSelected, GetID(), control);
  OnMessage(message);
  return message.GetLabel();
}

void CGUIDialogPVRGuideSearch::ReadFilter()
{
  if (m_filter == nullptr)
    return;
  m_filter->m_strSearchTerm = ReadEditText(EditSearch);
  m_filter->m_bSearchInDescription = IsSelected(RadioDescription);
  m_filter->m_bIsCaseSensitive = IsSelected(RadioCaseSensitive);
  m_filter->m_bFTAOnly = IsSelected(RadioFreeToAir);
  m_filter->m_bIncludeUnknownGenres = IsSelected(RadioUnknownGenres);
  m_filter->m_bIgnorePresentRecordings = IsSelected(RadioIgnoreRecordings);
  m_filter->m_bIgnorePresentTimers = IsSelected(RadioIgnoreTimers);
  m_filter->m_bRemoveDuplicates = IsSelected(RadioRemoveDuplicates);
  m_filter->m_iGenreType = SelectedValue(SpinGenre);
  m_filter->m_iMinimumDuration = SelectedValue(SpinMinDuration);
  m_filter->m_iMaximumDuration = SelectedValue(SpinMaxDuration);
  m_filter->m_iChannelNumber = SelectedValue(SpinChannel);
  m_filter->m_iChannelGroup = SelectedValue(SpinGroup);
  // The current bounds are passed in as targets because they also supply whatever the fields leave
  // out.
  ParseDateTime(ReadEditText(EditStartDate), ReadEditText(EditStartTime),
                m_filter->m_startDateTime);
  ParseDateTime(ReadEditText(EditEndDate), ReadEditText(EditEndTime), m_filter->m_endDateTime);
}

// Joins a date and a time field into target, taking each missing part from target's former value.
// With 5 March 20:15 as target, an empty time and the date of 7 March give 7 March 20:15. It
// returns false and leaves target as it was if no valid moment results.
bool CGUIDialogPVRGuideSearch::ParseDateTime(const std::string& date, const std::string& time,
                                             CDateTime& target)
{
  // An empty or malformed field keeps what the filter had rather than
  // moving the bound to midnight.
  tm was{};
  // An invalid target leaves the zeros in place, so only then does a missing time become 00:00.
  if (target.IsValid())
    target.GetAsTm(was);
  int hour = was.tm_hour;
  int minute = was.tm_min;
  int h = 0, m = 0;
  // Both numbers must be present and in range, or both old values stay: 7:05 is taken, while 24:00
  // and a lone 20 are not. Hour and minute are thus never mixed from two sources.
  if (std::sscanf(time.c_str(), "%d:%d", &h, &m) == 2 && h >= 0 && h < 24 && m >= 0 && m < 60)
  {
    hour = h;
    minute = m;
  }
  CDateTime day;
  if (!day.SetFromDBDate(date))
  {
    // Neither the field nor the former value gives a day, so there is nothing to build on.
    if (!target.IsValid())
      return false;
    day = target;
  }
  tm parts{};
  day.GetAsTm(parts);
  // A tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2. Seconds are
  // set to 0, as the fields hold only hours and minutes.
  CDateTime result(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, hour, minute, 0);
  if (!result.IsValid())
    return false;
  target = result;
  return true;
}

} // namespace PVR
