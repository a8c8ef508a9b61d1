/*
 * Lets the user drag skin controls and writes their positions into the resolution info of the
 * graphic context. Opening the window fills the list of resolutions and places the controls with
 * ResetControls; from then on FrameMove reads the focused control every frame and
 * UpdateFromControl stores its values. The chosen list index and the current control id are shared
 * by all these steps. Whatever changes the stored values from outside has to call ResetControls,
 * or the next frame writes the old positions back. Closing saves the calibration and restores the
 * configured resolution.
 */
#include "application/GUIWindowSettingsScreenCalibration.h"

#include "application/ScreenCalibrationServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/controls/GUIMoverControl.h"
#include "gui/controls/GUIResizeControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "settings/DisplaySettings.h"
#include "settings/Settings.h"

#include <cstdint>

namespace
{

constexpr int ControlLabelRow1 = 2;
constexpr int ControlLabelRow2 = 3;
// The four ids from here to ControlPixelRatio must stay consecutive: NextControl steps through
// them by adding one, and EnableControl and DoProcess loop over the range.
constexpr int ControlTopLeft = 8;
constexpr int ControlBottomRight = 9;
constexpr int ControlSubtitles = 10;
constexpr int ControlPixelRatio = 11;
constexpr int ControlVideo = 20;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

} // namespace

void CGUIWindowSettingsScreenCalibration::SetLabel(int controlId, const std::string& text)
{
  // Handled by this window's own OnMessage at once, so the label has its new text before the call
  // returns.
  CGUIMessage message(GuiMsgLabelSet, GetID(), controlId);
  message.SetLabel(text);
  OnMessage(message);
}

CGUIWindowSettingsScreenCalibration::CGUIWindowSettingsScreenCalibration()
    : CGUIWindow(WindowScreenCalibration, "SettingsScreenCalibration.xml")
{
  m_loadPolicy = KEEP_IN_MEMORY;
  // Stays false except around the base class calls in DoProcess and DoRender, which switch it on
  // for the rest of the skin.
  m_scaleToScreen = false;
}

ResolutionIndex CGUIWindowSettingsScreenCalibration::GetCurrentResolution() const
{
  // An empty list or an index past its end gives ResInvalid, so callers need no check of their own
  // before asking.
  return m_iCurRes < m_Res.size() ? m_Res[m_iCurRes] : ResInvalid;
}

bool CGUIWindowSettingsScreenCalibration::OnAction(const CAction& action)
{
  switch (action.GetID())
  {
    case ActionNextCalibration:
      NextControl();
      return true;

    case ActionResetCalibration:
    {
      const ResolutionIndex resolution = GetCurrentResolution();
      const CDisplayResolution info = CGraphicContext::GetInstance().GetResInfo(resolution);
      const std::string format = Localized(20326);
      // The translated text serves as the format only if it has a "%s" with no further percent
      // sign after it, since only one argument is passed. "Reset %s?" with mode "1080p" shows
      // "Reset 1080p?"; a text without "%s" shows the mode alone.
      const std::string line = TextUtils::Format(format.find("%s") != std::string::npos &&
                                                         format.find('%', format.find("%s") + 1) ==
                                                             std::string::npos
                                                     ? format.c_str()
                                                     : "%s",
                                                 info.mode.c_str());
      if (CGUIDialogYesNo::ShowAndGetInput(CVariant(20325), CVariant(line), CVariant(20327),
                                           CVariant(""), CVariant(222), CVariant(186)))
      {
        // The controls must follow the reset values at once; left where they were, the focused one
        // would be read in the next FrameMove and undo part of the reset.
        CGraphicContext::GetInstance().ResetScreenParameters(resolution);
        ResetControls();
      }
      return true;
    }

    case ActionNextResolution:
      if (!m_Res.empty())
      {
        // Wraps around at the end: with three resolutions, index 2 goes to 0. The guard above also
        // keeps the modulo from dividing by zero.
        m_iCurRes = static_cast<unsigned int>((m_iCurRes + 1) % m_Res.size());
        CGraphicContext::GetInstance().SetVideoResolution(m_Res[m_iCurRes], false);
        ResetControls();
      }
      return true;

    case ActionGestureNotify:
    case ActionGestureBegin:
    case ActionGestureZoom:
    case ActionGestureRotate:
    case ActionGesturePan:
    case ActionGestureEnd:
      // Gestures end here and do not reach the base window.
      return true;

    case ActionMouseMove:
      // A mouse move with both of these amounts at zero is swallowed; with either one set it goes
      // on to the base window.
      if (action.GetAmount(2) == 0.0f && action.GetAmount(3) == 0.0f)
        return true;
      break;

    default:
      break;
  }
  return CGUIWindow::OnAction(action);
}

void CGUIWindowSettingsScreenCalibration::FindCurrentResolution()
{
  const ResolutionIndex current = CGraphicContext::GetInstance().GetVideoResolution();
  // The list size stands for "not found" until a match replaces it.
  m_iCurRes = static_cast<unsigned int>(m_Res.size());
  for (size_t i = 0; i < m_Res.size(); ++i)
  {
    // Modes up to ResDesktop are compared directly; a higher one can only match the ResCustom
    // placeholder.
    if (current <= ResDesktop && m_Res[i] == current)
    {
      m_iCurRes = static_cast<unsigned int>(i);
      break;
    }
    // The allowed list names the custom modes as ResCustom.
    if (current > ResDesktop && m_Res[i] == ResCustom)
    {
      m_iCurRes = static_cast<unsigned int>(i);
      // The placeholder is replaced by the real mode, so GetCurrentResolution returns an index
      // whose resolution info can be read and written.
      m_Res[i] = current;
      break;
    }
  }
  if (m_iCurRes == m_Res.size())
  {
    CLog::Log(LOGERROR, "CALIBRATION: Reported current resolution: %d", current);
    CLog::Log(LOGERROR,
              "CALIBRATION: Could not determine current resolution, falling back to default");
    // With an empty list index 0 is still out of range, and GetCurrentResolution answers
    // ResInvalid.
    m_iCurRes = 0;
  }
}

bool CGUIWindowSettingsScreenCalibration::OnMessage(CGUIMessage& message)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  switch (message.GetMessage())
  {
    case GuiMsgWindowDeinit:
    {
      // The calibrations go into the display settings first, because Save afterwards writes what
      // the settings hold.
      CDisplaySettings::Get().UpdateCalibrations();
      CSettings::Get().Save();
      context.SetCalibrating(false);
      // Undoes any switch made with ActionNextResolution or for a playing video while the window
      // was open.
      context.SetVideoResolution(CDisplaySettings::Get().GetCurrentResolution(), false);
      GetServices<ScreenCalibrationServices>()->updateVideoPicture();
      CGUIMessage invalidate(GuiMsgNotifyAll, 0, 0, GuiMsgInvalidate);
      CGUIWindowManager::GetInstance().SendMessage(invalidate);
      break;
    }

    case GuiMsgWindowInit:
    {
      // The base class goes first, so that the skin controls exist when the messages and
      // ResetControls below look them up. The case returns directly, which keeps the base from
      // handling the same message twice.
      CGUIWindow::OnMessage(message);
      context.SetCalibrating(true);
      m_Res.clear();
      const auto graphics = GetServices<GraphicContextServices>();
      if (graphics->isPlayingVideo())
      {
        context.SetVideoResolution(graphics->videoRendererResolution(), false);
        GetServices<ScreenCalibrationServices>()->updateVideoPicture();
        // During playback the list holds just the video's resolution, so ActionNextResolution
        // comes back to the same entry.
        m_iCurRes = 0;
        m_Res.push_back(context.GetVideoResolution());
        SendMessage(GuiMsgVisible, ControlVideo);
      }
      else
      {
        SendMessage(GuiMsgHidden, ControlVideo);
        context.GetAllowedResolutions(m_Res);
        FindCurrentResolution();
      }
      m_iControl = ControlTopLeft;
      ResetControls();
      return true;
    }

    case GuiMsgGestureNotify:
    case GuiMsgUnfocusAll:
      return true;

    case GuiMsgClicked:
      // A click on a control confirms it and moves on to the next; the base window still gets the
      // message afterwards.
      NextControl();
      break;

    case GuiMsgNotifyAll:
      // Before the first opening the list is empty, and a search would only log errors.
      if (message.GetParam1() == GuiMsgInvalidate && !m_Res.empty())
      {
        FindCurrentResolution();
      }
      break;

    default:
      break;
  }
  return CGUIWindow::OnMessage(message);
}

void CGUIWindowSettingsScreenCalibration::NextControl()
{
  if (CGUIControl* control = GetControl(m_iControl))
  {
    control->SetVisible(false);
    control->SetFocus(false);
  }
  // The cycle is 8, 9, 10, 11 and back to 8.
  m_iControl = m_iControl >= ControlPixelRatio ? ControlTopLeft : m_iControl + 1;
  EnableControl(m_iControl);
}

void CGUIWindowSettingsScreenCalibration::EnableControl(int controlId)
{
  // All four are made visible before one gets the focus, which also brings back the control
  // NextControl has just hidden.
  for (int id = ControlTopLeft; id <= ControlPixelRatio; ++id)
    SendMessage(GuiMsgVisible, id);
  SendMessage(GuiMsgSetfocus, controlId);
}

void CGUIWindowSettingsScreenCalibration::ResetControls()
{
  SendMessage(GuiMsgDisabled, ControlVideo);
  // Places each control from the stored values of the current resolution. A control the skin
  // lacks, or has as another type, fails the cast and is skipped.
  const CDisplayResolution info = CGraphicContext::GetInstance().GetResInfo(GetCurrentResolution());
  const int w = info.width;
  const int h = info.height;
  const DisplayOverscan& overscan = info.overscan;

  if (auto* mover = dynamic_cast<CGUIMoverControl*>(GetControl(ControlTopLeft)))
  {
    // The corner may move a quarter of the screen either way: for 1920x1080 that is -480 to 480
    // across and -270 to 270 down.
    mover->SetLimits(-w / 4, -h / 4, w / 4, h / 4);
    mover->SetPosition(static_cast<float>(overscan.left), static_cast<float>(overscan.top));
    // The position is where the control is drawn, the location is the calibration value
    // UpdateFromControl reads back; both must be set together.
    mover->SetLocation(overscan.left, overscan.top, false);
  }
  if (auto* mover = dynamic_cast<CGUIMoverControl*>(GetControl(ControlBottomRight)))
  {
    mover->SetLimits(3 * w / 4, 3 * h / 4, 5 * w / 4, 5 * h / 4);
    // The control's own bottom right corner marks the edge, so its size is taken off: with the
    // edge at 1920 and a width of 200 it is drawn at 1720. The location keeps the edge itself.
    mover->SetPosition(static_cast<float>(overscan.right - static_cast<int>(mover->GetWidth())),
                       static_cast<float>(overscan.bottom - static_cast<int>(mover->GetHeight())));
    mover->SetLocation(overscan.right, overscan.bottom, false);
  }
  if (auto* mover = dynamic_cast<CGUIMoverControl*>(GetControl(ControlSubtitles)))
  {
    // Equal horizontal limits leave only vertical movement, at height 1080 from 810 to 1350.
    mover->SetLimits(0, 3 * h / 4, 0, 5 * h / 4);
    mover->SetPosition((static_cast<float>(w) - mover->GetWidth()) / 2.0f,
                       static_cast<float>(info.subtitles) - mover->GetHeight());
    mover->SetLocation(0, info.subtitles, false);
  }
  if (auto* box = dynamic_cast<CGUIResizeControl*>(GetControl(ControlPixelRatio)))
  {
    const float height = static_cast<float>(h) / 2.0f;
    // Minimum and maximum height are equal, so only the width can be resized, between a quarter
    // and three quarters of the screen.
    box->SetLimits(static_cast<float>(w) / 4.0f, height, static_cast<float>(w) * 3.0f / 4.0f,
                   height);
    box->SetHeight(height);
    // The inverse of the ratio computed in UpdateFromControl: height 540 and ratio 0.9 give width
    // 600, and 540 / 600 gives 0.9 again. A ratio of zero or less falls back to a square.
    const float width = info.pixelRatio > 0.0f ? height / info.pixelRatio : height;
    box->SetWidth(width);
    box->SetPosition((static_cast<float>(w) - width) / 2.0f,
                     (static_cast<float>(h) - height) / 2.0f);
  }
  EnableControl(m_iControl);
}

void CGUIWindowSettingsScreenCalibration::UpdateFromControl(int controlId)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  const ResolutionIndex resolution = GetCurrentResolution();
  // Works on a copy: one control changes its own fields, and SetResInfo below stores the whole
  // record, so the other values are carried over unchanged.
  CDisplayResolution info = context.GetResInfo(resolution);
  std::string status;
  switch (controlId)
  {
    case ControlTopLeft:
      if (auto* mover = dynamic_cast<CGUIMoverControl*>(GetControl(controlId)))
      {
        info.overscan.left = mover->GetXLocation();
        info.overscan.top = mover->GetYLocation();
        status = TextUtils::Format("%s (%i,%i)", Localized(272).c_str(), info.overscan.left,
                                   info.overscan.top);
        SetLabel(ControlLabelRow2, Localized(276));
      }
      break;
    case ControlBottomRight:
      if (auto* mover = dynamic_cast<CGUIMoverControl*>(GetControl(controlId)))
      {
        info.overscan.right = mover->GetXLocation();
        info.overscan.bottom = mover->GetYLocation();
        // The distances from the edges are what the user compares.
        status = TextUtils::Format("%s (%i,%i)", Localized(273).c_str(),
                                   info.width - info.overscan.right,
                                   info.height - info.overscan.bottom);
        SetLabel(ControlLabelRow2, Localized(276));
      }
      break;
    case ControlSubtitles:
      if (auto* mover = dynamic_cast<CGUIMoverControl*>(GetControl(controlId)))
      {
        info.subtitles = mover->GetYLocation();
        status = TextUtils::Format("%s (%i)", Localized(274).c_str(), info.subtitles);
        SetLabel(ControlLabelRow2, Localized(277));
      }
      break;
    case ControlPixelRatio:
      if (auto* box = dynamic_cast<CGUIResizeControl*>(GetControl(controlId)))
      {
        // A box without width keeps the previous ratio instead of dividing by zero.
        if (box->GetWidth() > 0.0f)
          info.pixelRatio = box->GetHeight() / box->GetWidth();
        // Resizing changes only the size, so the box is centred again each frame.
        box->SetPosition((static_cast<float>(info.width) - box->GetWidth()) / 2.0f,
                         (static_cast<float>(info.height) - box->GetHeight()) / 2.0f);
        status = TextUtils::Format("%s (%5.3f)", Localized(275).c_str(), info.pixelRatio);
        SetLabel(ControlLabelRow2, Localized(278));
      }
      break;
    default:
      break;
  }
  context.SetResInfo(resolution, info);

  std::string row1;
  if (context.IsFullScreenRoot())
    row1 = TextUtils::Format("%ix%i@%.2f - %s | %s", info.screenWidth, info.screenHeight,
                             static_cast<double>(info.refreshRate), Localized(244).c_str(),
                             status.c_str());
  else
    row1 = TextUtils::Format("%ix%i - %s | %s", info.screenWidth, info.screenHeight,
                             Localized(242).c_str(), status.c_str());
  SetLabel(ControlLabelRow1, row1);
}

void CGUIWindowSettingsScreenCalibration::FrameMove()
{
  // The focus decides which control is current, so a change made by mouse or navigation is picked
  // up here and NextControl continues from it.
  m_iControl = GetFocusedControlID();
  if (m_iControl >= 0)
    UpdateFromControl(m_iControl);
  else
  {
    SetLabel(ControlLabelRow1, "");
    SetLabel(ControlLabelRow2, "");
  }
  CGUIWindow::FrameMove();
}

void CGUIWindowSettingsScreenCalibration::DoProcess(unsigned int currentTime,
                                                    CDirtyRegionList& dirtyregions)
{
  // Marked on every frame, so the window is redrawn even when no control reports a change.
  MarkDirtyRegion();
  // Hidden for the first pass, so that the base class processes everything else scaled to the
  // screen and leaves these four to the second pass.
  for (int id = ControlTopLeft; id <= ControlPixelRatio; ++id)
    if (CGUIControl* control = GetControl(id))
      control->SetVisible(false);

  m_scaleToScreen = true;
  CGUIWindow::DoProcess(currentTime, dirtyregions);
  m_scaleToScreen = false;

  // The movers work in the pixels of the resolution being calibrated.
  CGraphicContext& context = CGraphicContext::GetInstance();
  // Must come before AddGUITransform, which builds on the rendering resolution set here;
  // RemoveTransform below takes that transform off again.
  context.SetRenderingResolution(context.GetResInfo(GetCurrentResolution()), false);
  context.AddGUITransform();
  for (int id = ControlTopLeft; id <= ControlPixelRatio; ++id)
    if (CGUIControl* control = GetControl(id))
    {
      // Left visible after the pass, so DoRender finds them shown.
      control->SetVisible(true);
      control->DoProcess(currentTime, dirtyregions);
    }
  context.RemoveTransform();
}

void CGUIWindowSettingsScreenCalibration::DoRender()
{
  m_scaleToScreen = true;
  CGUIWindow::DoRender();
  m_scaleToScreen = false;
}
