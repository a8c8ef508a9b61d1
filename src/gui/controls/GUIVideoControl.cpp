/*
 * Shows the playing video inside a GUI window by taking the shared render manager through each
 * frame: Process advances it, Render draws into the control's scaled rectangle with its fade, and
 * RenderEx draws the other pass and finishes the frame. The player services are asked again on
 * each call, so the control keeps no playback state of its own. Mouse clicks are turned into
 * window changes, and only while a video plays.
 */
#include "gui/controls/GUIVideoControl.h"

#include "gui/GraphicContext.h"
#include "gui/controls/PlaybackControlsServices.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "player/video/RenderManager.h"

#include <algorithm>

CGUIVideoControl::CGUIVideoControl(int parentID, int controlID, float posX, float posY, float width,
                                   float height)
    : CGUIControl(parentID, controlID, posX, posY, width, height)
{
  ControlType = GuiControlVideo;
}

CGUIVideoControl::~CGUIVideoControl() = default;

void CGUIVideoControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // FrameMove comes first, so IsGuiLayer is asked about the frame just advanced. The region is
  // marked before the base Process receives the dirty list.
  CVRINRenderManager& renderManager = CVRINRenderManager::Get();
  renderManager.FrameMove();
  if (renderManager.IsGuiLayer())
    MarkDirtyRegion();
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUIVideoControl::Render()
{
  const auto services = GetServices<PlaybackControlsServices>();
  CVRINRenderManager& renderManager = CVRINRenderManager::Get();
  if (services->isPlayingVideo() && renderManager.IsConfigured())
  {
    // While paused the timers are left to run, so a still picture does not hold off the
    // screensaver.
    if (!services->isPaused())
      services->resetScreenSaver();

    CGraphicContext& context = CGraphicContext::GetInstance();
    const float x1 = context.ScaleFinalXCoord(m_posX, m_posY);
    const float y1 = context.ScaleFinalYCoord(m_posX, m_posY);
    const float x2 = context.ScaleFinalXCoord(m_posX + m_width, m_posY + m_height);
    const float y2 = context.ScaleFinalYCoord(m_posX + m_width, m_posY + m_height);
    const float alphaScale = context.GetGUIMatrix().alpha;
    // An animation can shrink or mirror the control; the renderer must not
    // be handed a negative size.
    if (x2 > x1 && y2 > y1)
    {
      context.SetViewWindow(CRect(x1, y1, x2, y2));
      context.SetTransform(TransformMatrix());
      // A fade of 0.5 gives 127.5, cut to 127; anything above 1.0 is capped at 255.
      const unsigned int alpha = std::min(static_cast<unsigned int>(alphaScale * 255.0f), 255u);
      renderManager.Render(false, 0, alpha, true);
      context.RemoveTransform();
    }
  }
  CGUIControl::Render();
}

void CGUIVideoControl::RenderEx()
{
  CVRINRenderManager& renderManager = CVRINRenderManager::Get();
  if (GetServices<PlaybackControlsServices>()->isPlayingVideo() && renderManager.IsConfigured())
    renderManager.Render(false, 0, 255, false);
  // Outside the condition: the frame is finished even when nothing was drawn, just as Process
  // calls FrameMove without asking whether a video plays.
  renderManager.FrameFinish();
  CGUIControl::RenderEx();
}

EventResult CGUIVideoControl::OnMouseEvent(const CPoint& /*point*/,
                                           const CPointerEventRecord& event)
{
  if (!GetServices<PlaybackControlsServices>()->isPlayingVideo())
    return EventResultUnhandled;
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (event.m_id == ActionMouseLeftClick)
  {
    CGUIMessage message(GuiMsgFullscreen, GetID(), GetParentID());
    windows.SendMessage(message);
    return EventResultHandled;
  }
  if (event.m_id == ActionMouseRightClick)
  {
    // With the playlist already active the click goes back, so the right button works as a toggle.
    if (windows.GetActiveWindow() == WindowVideoPlaylist)
      windows.PreviousWindow();
    else
      windows.ActivateWindow(WindowVideoPlaylist);
    return EventResultHandled;
  }
  return EventResultUnhandled;
}

// CanFocus refuses outright; this separate test still accepts a pointer over the visible picture,
// where clicks have a meaning.
bool CGUIVideoControl::CanFocusFromPoint(const CPoint& point) const
{
  return IsVisible() && HitTest(point);
}
