/*
 * Lets the user step through the test patterns and has a drawer object paint the chosen one. The
 * pattern number lives in the drawer alone: OnAction changes it there, Process reads it to decide
 * on redrawing, and Render to pick the drawing call. Process also sets the levels, so it has to
 * run before the first Render.
 */
#include "application/TestPatternWindow.h"

#include "gui/GraphicContext.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "rendering/gui/TestPatternWindow.h"

// The renderer with its state reachable by the window that drives it.
class CTestPatternDrawer : public CGUIWindowTestPatternDX
{
public:
  // Returns a reference, so OnAction writes straight into the renderer's state.
  int& Pattern() { return m_pattern; }
  // Each opening starts at the first pattern, the square at the corner.
  void Restart()
  {
    m_pattern = 0;
    m_bounceDirectionX = 1;
    m_bounceDirectionY = 1;
    m_bounceX = 0;
    m_bounceY = 0;
    m_blinkFrame = 0;
  }
  void SetLevels(float white, float black)
  {
    m_white = white;
    m_black = black;
  }
};

CTestPatternWindow::CTestPatternWindow()
    : CGUIWindow(WindowTestPattern, ""), m_drawer(std::make_unique<CTestPatternDrawer>())
{
  m_loadPolicy = LOAD_EVERY_TIME;
}

CTestPatternWindow::~CTestPatternWindow() = default;

int CTestPatternWindow::GetPattern() const
{
  return m_drawer->Pattern();
}

bool CTestPatternWindow::OnMessage(CGUIMessage& message)
{
  // Only the opening message resets the drawer; the base class still handles it afterwards.
  if (message.GetMessage() == GuiMsgWindowInit)
    m_drawer->Restart();
  return CGUIWindow::OnMessage(message);
}

bool CTestPatternWindow::OnAction(const CAction& action)
{
  int& pattern = m_drawer->Pattern();
  switch (action.GetID())
  {
    case ActionMoveUp:
    case ActionMoveLeft:
      // Adding PatternCount - 1 steps back without going below zero: from 0 it gives (0 + 5 - 1) %
      // 5 = 4.
      pattern = (pattern + PatternCount - 1) % PatternCount;
      SetInvalid();
      return true;
    case ActionMoveDown:
    case ActionMoveRight:
      pattern = (pattern + 1) % PatternCount;
      SetInvalid();
      return true;
    default:
      return CGUIWindow::OnAction(action);
  }
}

void CTestPatternWindow::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  m_drawer->SetLevels(1.0f, 0.0f);
  CGUIWindow::Process(currentTime, dirtyregions);
  const CGraphicContext& context = CGraphicContext::GetInstance();
  m_renderRegion = CRect(0.0f, 0.0f, static_cast<float>(context.GetWidth()),
                         static_cast<float>(context.GetHeight()));
  // The blinking chart and the moving square change every frame.
  const int pattern = m_drawer->Pattern();
  // Patterns 1 to 3 stand still, so SetInvalid on a key press is enough for them. A new moving
  // pattern must be added here.
  if (pattern == 0 || pattern == 4)
    MarkDirtyRegion();
}

void CTestPatternWindow::Render()
{
  const DisplayOverscan area = CGraphicContext::GetInstance().GetResInfo().overscan;
  m_drawer->BeginPattern();
  switch (m_drawer->Pattern())
  {
    case 0:
      m_drawer->DrawContrastBrightnessPattern(area.top, area.left, area.bottom, area.right);
      break;
    case 1:
      m_drawer->DrawVerticalLines(area.top, area.left, area.bottom, area.right);
      break;
    case 2:
      m_drawer->DrawHorizontalLines(area.top, area.left, area.bottom, area.right);
      break;
    case 3:
      m_drawer->DrawCheckers(area.top, area.left, area.bottom, area.right);
      break;
    // Takes pattern 4, as OnAction keeps the number within 0 to 4. Raising PatternCount needs a
    // case of its own here, or the new number draws the rectangle too.
    default:
      m_drawer->DrawBouncingRectangle(area.top, area.left, area.bottom, area.right);
      break;
  }
  m_drawer->EndPattern();
}
