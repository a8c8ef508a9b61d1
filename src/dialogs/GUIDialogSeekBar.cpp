/*
 * Reads the player and the seek handler in FrameMove, works out a percentage and a time text, and
 * sends both to its own controls as messages. OnMessage passes on just these two and the opening
 * and closing messages, and answers false to the rest. Times are in seconds throughout.
 */
#include "dialogs/GUIDialogSeekBar.h"

#include "core/TextUtils.h"
#include "dialogs/PlayerOsdServices.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "jobs/services/SeekHandler.h"

#include <algorithm>
#include <cstdint>

namespace
{

constexpr int ControlPosition = 401;
constexpr int ControlTime = 402;

// Hours always for items of an hour or more, else only when there are any.
std::string TimeText(double seconds, double total)
{
  // A step back past the start gives a negative time, which shows as 0; fractions are cut, so 59.9
  // becomes 59.
  const long whole = static_cast<long>(std::max(seconds, 0.0));
  const TimeFormat format = total >= 3600.0
                                ? TimeFormat::Hours | TimeFormat::Minutes | TimeFormat::Seconds
                                : TimeFormat::Automatic;
  return TextUtils::SecondsToTimeString(whole, format);
}

} // namespace

CGUIDialogSeekBar::CGUIDialogSeekBar()
    : CGUIDialog(WindowDialogSeekBar, "DialogSeekBar.xml", DialogModalityType::NONMODAL)
{
  m_loadPolicy = LOAD_ON_GUI_INIT;
}

bool CGUIDialogSeekBar::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    case GuiMsgWindowDeinit:
      return CGUIDialog::OnMessage(message);
    case GuiMsgLabelSet:
      if (message.GetSenderId() == GetID() && message.GetControlId() == ControlTime)
        return CGUIDialog::OnMessage(message);
      return false;
    case GuiMsgItemSelect:
      if (message.GetSenderId() == GetID() && message.GetControlId() == ControlPosition)
        return CGUIDialog::OnMessage(message);
      return false;
    default:
      return false;
  }
}

void CGUIDialogSeekBar::FrameMove()
{
  const auto player = GetServices<PlayerOsdServices>();
  if (!player->hasPlayer())
  {
    Close(true, 0, true, true);
    return;
  }
  const double total = static_cast<double>(static_cast<int64_t>(player->getTotalTime()));
  const double now = player->isPlaying() ? std::max(player->getTime(), 0.0) : 0.0;
  CSeekHandler& seek = CSeekHandler::GetInstance();
  double percent = 0.0;
  std::string label;
  // A total of 0 or less also takes this branch, which keeps it out of the divisions: the bar
  // stays at 0 while the label still shows a time.
  if (seek.InProgress() || total <= 0)
  {
    const double pending = seek.GetSeekSize();
    // Both terms are percentages of the total: at 50 s of 200 s with 30 s pending they are 15 and
    // 25, so the bar goes to 40. The clamp holds a step that would pass either end.
    if (total > 0)
      percent = std::clamp(100.0 / total * pending + now * 1000.0 / total * 0.1, 0.0, 100.0);
    label = TimeText(now + pending, total);
  }
  else
  {
    const auto milliseconds = static_cast<int64_t>(now * 1000.0);
    percent = static_cast<double>(milliseconds) / total * 0.1;
    label = TimeText(now, total);
  }
  CGUIMessage select(GuiMsgItemSelect, GetID(), ControlPosition,
                     static_cast<int>(static_cast<unsigned int>(percent)));
  OnMessage(select);
  CGUIMessage time(GuiMsgLabelSet, GetID(), ControlTime);
  time.SetLabel(label);
  OnMessage(time);
  CGUIDialog::FrameMove();
}
