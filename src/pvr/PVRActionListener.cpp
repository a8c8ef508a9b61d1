/*
 * OnAction sorts an action into three paths: the play actions, the digit 0, and the digits 1 to 9.
 * The play actions need only an existing manager; the digits also need it started, a full screen
 * video or visualisation window, and a current channel. Both digit paths switch through
 * SwitchToNumber, so a switch is a number sent as a message and not a call into the manager. True
 * means the action is used up, and no state is kept between calls.
 */
#include "pvr/PVRActionListener.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/Log.h"
#include "dialogs/GUIDialogNumeric.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "settings/AdvancedSettings.h"

#include <cstdlib>
#include <string>

namespace PVR
{

namespace
{

// Sent to the application's window, which hands it to the player.
void SwitchToNumber(unsigned int number, bool wait)
{
  // The number travels as a float, which holds whole numbers exactly up to 16777216.
  auto* action = new CAction(ActionChannelSwitch, static_cast<float>(number));
  if (wait)
    MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgGuiAction, WindowInvalid,
                                                  -1, action);
  else
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgGuiAction, WindowInvalid,
                                                  -1, action);
}

} // namespace

CPVRActionListener& CPVRActionListener::GetInstance()
{
  // Built on first use; when threads race here, the language lets one build it and the others
  // wait.
  static CPVRActionListener listener;
  return listener;
}

bool CPVRActionListener::OnAction(const CAction& action)
{
  const int id = action.GetID();
  if (id == ActionPlayPvr || id == ActionPlayPvrTv || id == ActionPlayPvrRadio)
  {
    CPVRManager* manager = CPVRManager::Existing();
    if (manager == nullptr)
      return false;
    // What plays already is kept when it is of the kind asked for.
    const std::shared_ptr<CPVRChannel> playing = manager->IsPlaying() ? manager->GetCurrentChannel()
                                                                      : nullptr;
    // With a TV channel playing, ActionPlayPvrRadio starts radio, while ActionPlayPvr and
    // ActionPlayPvrTv start nothing; the action still counts as used.
    if (id == ActionPlayPvr && playing == nullptr)
      manager->StartPlayback(PlaybackType::Any);
    else if (id == ActionPlayPvrTv && (playing == nullptr || playing->IsRadio()))
      manager->StartPlayback(PlaybackType::TV);
    else if (id == ActionPlayPvrRadio && (playing == nullptr || !playing->IsRadio()))
      manager->StartPlayback(PlaybackType::Radio);
    return true;
  }
  // The ten digit ids are consecutive, so the subtraction further down gives 0 to 9.
  if (id < ActionNumber0 || id > ActionNumber0 + 9)
    return false;
  CPVRManager* manager = CPVRManager::Existing();
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (manager == nullptr || !manager->IsStarted() ||
      (!windows.IsWindowActive(WindowFullScreenVideo) &&
       !windows.IsWindowActive(WindowVisualisation)))
    return false;
  // A modal dialog on top with an id from 13000 to 13099 keeps a digit from switching channels.
  const int dialog = windows.GetTopMostModalDialogID(true);
  if (dialog >= 13000 && dialog <= 13099)
    return false;
  const std::shared_ptr<CPVRChannel> current = manager->GetCurrentChannel();
  if (current == nullptr)
    return false;

  if (id == ActionNumber0)
  {
    const auto groups = manager->ChannelGroupsRef();
    const auto group = groups != nullptr ? groups->PreviousPlayedGroup() : nullptr;
    if (group == nullptr)
      return true;
    // The number sent below is counted in this group, so the group is selected before the switch.
    groups->Get(group->IsRadio())->SelectGroup(group);
    const auto previous = group->LastPlayedChannel(current->ChannelID());
    if (previous != nullptr && previous->HasPVRChannelInfoTag())
    {
      const unsigned int number = group->GetChannelNumber(*previous->GetPVRChannelInfoTag());
      CLog::Log(LOGDEBUG, "%s - switch to channel number %d", "CPVRActionListener::OnAction",
                static_cast<int>(number));
      SwitchToNumber(number, true);
    }
    return true;
  }

  // The number switches after the entry's pause, or at once on Return: a
  // dialog that waited for Return alone looked like a dead end.
  const unsigned int autoClose = static_cast<unsigned int>(
      CAdvancedSettings::GetInstance().iPVRNumericChannelSwitchTimeout);
  // The first digit counts as typed: ActionNumber0 + 7 opens the entry with 7, and text is read
  // back afterwards.
  std::string text = std::to_string(id - ActionNumber0);
  const bool confirmed = CGUIDialogNumeric::ShowAndGetNumber(
      text, CLocalizeStrings::GetApplicationStrings().Get(19000), autoClose, true);
  if (!confirmed)
    return true;
  const int number = std::atoi(text.c_str());
  const auto group = manager->GetPlayingGroup(current->IsRadio());
  // An entry of 0, or the number of the channel already playing, is used up without a switch; a
  // number without a channel returns false below.
  if (number <= 0 || group == nullptr ||
      static_cast<unsigned int>(number) == group->GetChannelNumber(*current))
    return true;
  const auto found = group->FindByNumber(static_cast<unsigned int>(number));
  if (found == nullptr || !found->HasPVRChannelInfoTag())
    return false;
  SwitchToNumber(static_cast<unsigned int>(number), false);
  return true;
}

} // namespace PVR
