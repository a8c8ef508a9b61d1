/*
 * Hosts one visualisation add-on, started lazily from Process and held until FreeResources.
 * Process fetches and initialises it once audio plays without video, then announces it to the
 * windows; actions and track changes are forwarded only while it exists. m_alreadyStarted limits
 * this to one attempt, and FreeResources clears it, so every path that frees the add-on also
 * permits a new start.
 */
#include "gui/controls/GUIVisualisationControl.h"

#include "core/Log.h"
#include "gui/controls/IVisualisation.h"
#include "gui/controls/PlaybackControlsServices.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"

namespace
{

// Returns 0 for an action that has no add-on code; this cannot clash, since the add-on's codes
// start at 1.
int AddonActionCode(int action)
{
  switch (action)
  {
    case ActionNextPreset:
      return IVisualisation::ActionNextPreset;
    case ActionPreviousPreset:
      return IVisualisation::ActionPrevPreset;
    case ActionLockPreset:
      return IVisualisation::ActionLockPreset;
    case ActionRandomPreset:
      return IVisualisation::ActionRandomPreset;
    case ActionIncreaseVisRating:
      return IVisualisation::ActionRateUp;
    case ActionDecreaseVisRating:
      return IVisualisation::ActionRateDown;
  }
  return 0;
}

} // namespace

CGUIVisualisationControl::CGUIVisualisationControl(int parentID, int controlID, float posX,
                                                   float posY, float width, float height)
    : CGUIRenderingControl(parentID, controlID, posX, posY, width, height)
{
  ControlType = GuiControlVisualisation;
}

// A copy starts its own add-on.
CGUIVisualisationControl::CGUIVisualisationControl(const CGUIVisualisationControl& from)
    : CGUIRenderingControl(from)
{
  ControlType = GuiControlVisualisation;
}

CGUIVisualisationControl::~CGUIVisualisationControl()
{
  // Must happen here, while m_addon still exists; the base destructor can no longer reach this
  // class's override.
  FreeResources(true);
}

void CGUIVisualisationControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  const auto services = GetServices<PlaybackControlsServices>();
  if (services->isPlayingAudioOnly())
  {
    // Freeing clears m_alreadyStarted, so the start below runs in this same call and the add-on is
    // created again.
    if (IsInvalidated())
      FreeResources(true);
    if (m_addon == nullptr && !m_alreadyStarted)
    {
      m_addon = services->getDefaultVisualisation();
      if (m_addon != nullptr && !InitCallback(m_addon.get()))
        m_addon.reset();
      // Set whether or not the start worked. After a failure m_addon stays null and only
      // FreeResources opens the way to another try.
      m_alreadyStarted = true;
      if (m_addon != nullptr)
      {
        CGUIMessage started(GuiMsgVisualisationStarted, GetID(), 0, 0, 0, m_addon.get());
        CGUIWindowManager::GetInstance().SendMessage(started);
      }
    }
  }
  CGUIRenderingControl::Process(currentTime, dirtyregions);
}

bool CGUIVisualisationControl::OnAction(const CAction& action)
{
  if (m_addon == nullptr)
    return false;
  const int code = AddonActionCode(action.GetID());
  // For a mapped action the add-on's answer is final: a refusal is not passed on to the base.
  if (code != 0)
    return m_addon->OnAction(code);
  return CGUIRenderingControl::OnAction(action);
}

bool CGUIVisualisationControl::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgPlaybackStarted:
      if (m_addon == nullptr)
        break;
      m_addon->UpdateTrack();
      return true;
    case GuiMsgGetVisualisation:
      message.SetPointer(m_addon.get());
      return m_addon != nullptr;
    case GuiMsgVisualisationChanged:
      // The next Process during audio playback then fetches the new default.
      FreeResources(true);
      return true;
  }
  return CGUIRenderingControl::OnMessage(message);
}

void CGUIVisualisationControl::FreeResources(bool immediately)
{
  // Cleared before the null check, so that a failed start, which leaves no add-on, can be tried
  // again too.
  m_alreadyStarted = false;
  if (m_addon == nullptr)
    return;
  // The order matters: the unloading message goes out while the add-on is alive, then the base
  // lets go of the callback, which InitCallback received as a raw pointer, and only then is the
  // reference dropped.
  CGUIMessage message(GuiMsgVisualisationUnloading, GetID(), 0);
  CGUIWindowManager::GetInstance().SendMessage(message);
  CLog::Log(LOGDEBUG, "FreeVisualisation() started");
  CGUIRenderingControl::FreeResources(immediately);
  m_addon.reset();
  CLog::Log(LOGDEBUG, "FreeVisualisation() done");
}
