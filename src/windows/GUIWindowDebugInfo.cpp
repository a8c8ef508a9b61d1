/*
 * Draws a block of diagnostic text and keeps it moving about the screen. UpdateDialogVisibility
 * opens or closes the dialog from the log level and the skin debugging flag. While it is open,
 * Process gathers the text, lays it out and fixes its region, and Render only draws the layout at
 * that region's corner. The layout is dropped when the window closes and rebuilt by the next
 * Process, whereas the position lives in file-level variables and survives.
 */
#include "windows/GUIWindowDebugInfo.h"

#include "core/TextUtils.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/engine/ControlProfiler.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "jobs/services/CPUInfo.h"
#include "rendering/gui/GUIFontManager.h"
#include "rendering/gui/GUITextLayout.h"
#include "settings/AdvancedSettings.h"
#include "windows/TopWindowsServices.h"

#include <chrono>
#include <climits>
#include <fstream>
#include <sstream>

namespace
{

// Close to the largest possible order, with two values left above it.
constexpr int DebugInfoOrder = INT_MAX - 2;
constexpr int VerboseLogLevel = 2;
constexpr long long ShiftSeconds = 10;

// Kept while the overlay is closed, so it goes on where it was.
long long g_lastShift = 0;
// Shift only flips the signs, so the text moves between at most four positions.
float g_offsetX = 40.0f;
float g_offsetY = 20.0f;

bool Wanted()
{
  return CAdvancedSettings::GetInstance().logLevel >= VerboseLogLevel ||
         GetServices<TopWindowsServices>()->isSkinDebugging();
}

// A file that cannot be opened gives an empty string, for which ReadMemory returns false.
std::string ReadFile(const char* path)
{
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

} // namespace

CGUIWindowDebugInfo::CGUIWindowDebugInfo()
    : CGUIDialog(WindowDebugInfo, "", DialogModalityType::NONMODAL)
{
  m_scaleToScreen = false;
  m_layerOrder = DebugInfoOrder;
}

CGUIWindowDebugInfo::~CGUIWindowDebugInfo() = default;

void CGUIWindowDebugInfo::UpdateDialogVisibility()
{
  if (Wanted())
    Open();
  else
    Close(false, 0, true, false);
}

bool CGUIWindowDebugInfo::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgWindowDeinit)
    m_layout.reset();
  return CGUIDialog::OnMessage(message);
}

// A blank in the sscanf format matches any run of spaces, so "MemTotal:    16000000 kB" gives
// 16000000. An output whose line is missing keeps the caller's value.
bool CGUIWindowDebugInfo::ReadMemory(const std::string& meminfo, unsigned long long& available,
                                     unsigned long long& total)
{
  bool haveAvailable = false;
  bool haveTotal = false;
  std::istringstream lines(meminfo);
  std::string line;
  while (std::getline(lines, line))
  {
    unsigned long long value = 0;
    if (std::sscanf(line.c_str(), "MemTotal: %llu", &value) == 1)
    {
      total = value;
      haveTotal = true;
    }
    else if (std::sscanf(line.c_str(), "MemAvailable: %llu", &value) == 1)
    {
      available = value;
      haveAvailable = true;
    }
  }
  return haveAvailable && haveTotal;
}

// With last 100, a call at 110 does nothing, as more than ten seconds must pass. At 111 y goes
// from 20 to -20 and x stays, since 111 is no multiple of 5; at 115 x would change sign too.
bool CGUIWindowDebugInfo::Shift(long long now, long long& last, float& x, float& y)
{
  if (now - last <= ShiftSeconds)
    return false;
  y = -y;
  if (now % 5 == 0)
    x = -x;
  last = now;
  return true;
}

void CGUIWindowDebugInfo::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetRenderingResolution(context.GetResInfo(), false);
  g_cpuInfo.GetUsedPercentage();

  const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  // Zero means no frame so far. Without this the first frame would count as long overdue and shift
  // at once.
  if (g_lastShift == 0)
    g_lastShift = now;
  if (Shift(now, g_lastShift, g_offsetX, g_offsetY))
    MarkDirtyRegion();

  if (m_layout == nullptr)
  {
    CGUIFont* font = GUIFontManager::GetInstance().GetDefaultFont();
    // Without a font the frame ends here, before anything uses m_layout; the next Process tries
    // again.
    if (font == nullptr)
      return;
    m_layout = std::make_unique<CGUITextLayout>(font, true, 0.0f,
                                                GUIFontManager::GetInstance().GetDefaultFont(true));
  }

  std::string text;
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  if (advanced.logLevel >= VerboseLogLevel)
  {
    // Start at zero because the result of ReadMemory is not checked: where the file is missing the
    // line reads 0/0 KB.
    unsigned long long available = 0;
    unsigned long long total = 0;
    ReadMemory(ReadFile("/proc/meminfo"), available, total);
    text = TextUtils::Format("LOG: %s%s.log\nMEM: %llu/%llu KB - FPS: %2.1f fps\nCPU: %s%s",
                             CSpecialPaths::TranslatePath(advanced.logFolder).c_str(), "pemtar",
                             available, total, CGUIInfoManager::GetInstance().GetFPS(),
                             g_cpuInfo.GetCoresUsageString().c_str(),
                             CControlProfiler::IsRunning() ? " (profiling)" : "");
  }

  if (GetServices<TopWindowsServices>()->isSkinDebugging())
  {
    if (!text.empty())
      text += "\n";
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    // The topmost modal dialog is described in preference to the window beneath it.
    int id = windows.GetTopMostModalDialogID(true);
    if (id == WindowInvalid)
      id = windows.GetActiveWindow();
    CGUIWindow* window = windows.GetWindow(id);
    CPoint point;
    if (const CGUIWindow* pointer = windows.GetWindow(WindowPointer))
      point = CPoint(pointer->GetXPosition(), pointer->GetYPosition());
    if (window != nullptr)
    {
      const std::string xmlFile = window->GetProperty("xmlfile").asString();
      std::string name = CButtonTranslator::TranslateWindowId(id);
      name = name.empty() ? xmlFile : name + " (" + xmlFile + ")";
      text += "Window: " + name + "  ";
      // The mouse in the window's own units.
      context.SetScalingResolution(window->GetSkinResolution(), true);
      point.x *= context.GetGUIScaleX();
      point.y *= context.GetGUIScaleY();
      // Undoes the window's scaling; the width and height read further down place the text and
      // must not depend on the window examined.
      context.SetRenderingResolution(context.GetResInfo(), false);
    }
    text += TextUtils::Format("Mouse: (%d,%d)  ", static_cast<int>(point.x),
                              static_cast<int>(point.y));
    if (window != nullptr)
      if (const CGUIControl* focused = window->GetFocusedControl())
        text += TextUtils::Format(
            "Focused: %i (%s)", focused->GetID(),
            CGUIControlFactory::ControlTypeName(focused->GetControlType()).c_str());
  }
  m_text = text;

  if (m_layout->Update(text))
    MarkDirtyRegion();
  // On a 1920 by 1080 screen the text starts at 116.8, 63.2 with offsets 40 and 20, and at 36.8,
  // 23.2 once both are negative.
  const float left = context.GetWidth() * 0.04f + g_offsetX;
  const float top = context.GetHeight() * 0.04f + g_offsetY;
  // After the base, which would make it the (empty) union of the children.
  CGUIDialog::Process(currentTime, dirtyregions);
  m_renderRegion = CRect(left, top, left + m_layout->GetTextWidth(),
                         top + m_layout->GetTextHeight());
}

void CGUIWindowDebugInfo::Render()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetRenderingResolution(context.GetResInfo(), false);
  // Until Process has found a font there is no layout and nothing is drawn.
  if (m_layout != nullptr)
    m_layout->RenderOutline(m_renderRegion.x1, m_renderRegion.y1, 0xFFFFFFFF, 0);
}
