/*
 * Measures how long each control spends in visibility updates and in rendering, and reports it as
 * an XML tree. Begin empties the tree and raises the running flag; the start and end hooks then
 * look up the control's node through ItemFor and add the time between them to it. FinishFrame
 * counts window renders, and at the limit it stops the run, sums the top level into the head node
 * and writes the report. Nodes are made on first sight of a control, under the node of its parent
 * control.
 */
#include "gui/engine/ControlProfiler.h"

#include "core/VRINTinyXML.h"
#include "gui/engine/GUIControl.h"
#include "gui/engine/GUIControlGroup.h"

#include <chrono>
#include <cstdio>

namespace
{

// Some names serve two types: 4 and 5 are both images, 7 and 29 labels, 8 and 26 groups. An
// unlisted number gives null, and the report then leaves the type attribute out; the head node,
// with type 0, is such a case.
const char* TypeName(unsigned int type)
{
  switch (type)
  {
    case 1:
      return "button";
    case 2:
      return "checkmark";
    case 3:
      return "fadelabel";
    case 4:
    case 5:
      return "image";
    case 6:
      return "largeimage";
    case 7:
      return "label";
    case 8:
      return "group";
    case 9:
      return "progress";
    case 10:
      return "radiobutton";
    case 11:
      return "rss";
    case 12:
      return "selectbutton";
    case 13:
      return "slider";
    case 14:
      return "sliderex";
    case 15:
      return "spincontrol";
    case 16:
      return "spincontrolex";
    case 17:
      return "textbox";
    case 18:
      return "togglebutton";
    case 19:
      return "videowindow";
    case 20:
      return "mover";
    case 21:
      return "resize";
    case 22:
      return "edit";
    case 23:
      return "visualisation";
    case 25:
      return "multiimage";
    case 26:
      return "group";
    case 27:
      return "grouplist";
    case 28:
      return "scrollbar";
    case 29:
      return "label";
    case 30:
      return "multiselect";
    case 31:
      return "list";
    case 32:
      return "wraplist";
    case 33:
      return "fixedlist";
    case 35:
      return "panel";
    default:
      return nullptr;
  }
}

int64_t SteadyTicks()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Converts ticks to units of 1/100 ms and rounds down. With nanosecond ticks the scale is 0.0001,
// so 2,500,000 ticks become 250 units, or 2.5 ms. A counter that stood still or ran backwards
// gives 0, since a negative float must not be cast to an unsigned type.
uint32_t Elapsed(int64_t start, int64_t now, float scale)
{
  const float units = static_cast<float>(now - start) * scale;
  return units > 0.0f ? static_cast<uint32_t>(units) : 0u;
}

} // namespace

std::atomic<bool> CControlProfiler::m_bIsRunning{false};

CControlProfilerItem::CControlProfilerItem(CControlProfiler* profiler, CControlProfilerItem* parent,
                                           const CGUIControl* control)
    : m_pProfiler(profiler), m_pParent(parent), m_pControl(control)
{
  // Id, type and description are copied now, so the report does not have to ask the control again.
  // The head node has no control and keeps the zeros.
  if (control != nullptr)
  {
    m_controlID = control->GetID();
    m_ControlType = static_cast<unsigned int>(control->GetControlType());
    m_strDescription = control->GetDescription();
  }
}

CControlProfilerItem::~CControlProfilerItem() = default;

void CControlProfilerItem::ResetTree(CControlProfiler* profiler)
{
  m_controlID = 0;
  m_ControlType = 0;
  m_pControl = nullptr;
  m_visTime = 0;
  m_renderTime = 0;
  // Deletes every node below this one. A pointer into the tree, such as the profiler's last item,
  // is dangling afterwards, so callers clear it first.
  m_vecChildren.clear();
  m_pProfiler = profiler;
}

CControlProfilerItem* CControlProfilerItem::AddChild(const CGUIControl* control)
{
  // Children are held by pointer so that their addresses survive growth of the vector; parent
  // links and the last item rely on that.
  m_vecChildren.push_back(std::make_unique<CControlProfilerItem>(m_pProfiler, this, control));
  return m_vecChildren.back().get();
}

CControlProfilerItem* CControlProfilerItem::FindOrAdd(const CGUIControl* control, bool recurse)
{
  // Looks at each child and, if asked, at everything below it. The recursive call may also add the
  // node, when it reaches the one that stands for the control's parent.
  for (const auto& child : m_vecChildren)
  {
    if (child->m_pControl == control)
      return child.get();
    if (recurse)
      if (CControlProfilerItem* found = child->FindOrAdd(control, true))
        return found;
  }
  // A new node goes here only if this node is the control's direct parent. The head has a null
  // control, so a control without a parent matches it and lands at the top level.
  if (control != nullptr &&
      static_cast<const CGUIControl*>(control->GetParentControl()) == m_pControl)
    return AddChild(control);
  return nullptr;
}

void CControlProfilerItem::AppendXml(TiXmlElement* parent) const
{
  TiXmlElement element("control");
  if (const char* type = TypeName(m_ControlType))
    element.SetAttribute("type", type);
  if (m_controlID != 0)
    element.SetAttribute("id", m_controlID);

  // Percentages are relative to the head, whose times FinishFrame fills in before the report. A
  // node with 460 of 2000 units gets "23"; one with 15 is at 0.75 percent and gets no attribute.
  // The test for zero avoids a division by zero when nothing was measured.
  const CControlProfilerItem& root = m_pProfiler->Root();
  const float total = static_cast<float>(root.m_visTime) + static_cast<float>(root.m_renderTime);
  const float fraction = total > 0.0f
                             ? (static_cast<float>(m_visTime) + static_cast<float>(m_renderTime)) /
                                   total
                             : 0.0f;
  if (fraction > 0.01f)
  {
    char percent[32];
    std::snprintf(percent, sizeof(percent), "%.0f", static_cast<double>(fraction) * 100.0);
    element.SetAttribute("percent", percent);
  }

  if (!m_strDescription.empty())
  {
    TiXmlElement description("description");
    TiXmlText text(m_strDescription);
    description.InsertEndChild(text);
    element.InsertEndChild(description);
  }

  // Whole milliseconds, rounded down, so 250 units become 2 and anything below 100 becomes 0. If
  // either is non-zero both elements are written.
  const uint32_t renderMs = m_renderTime / 100;
  const uint32_t visibleMs = m_visTime / 100;
  if (renderMs != 0 || visibleMs != 0)
  {
    TiXmlElement render("rendertime");
    TiXmlText renderText(std::to_string(renderMs));
    render.InsertEndChild(renderText);
    element.InsertEndChild(render);
    TiXmlElement visible("visibletime");
    TiXmlText visibleText(std::to_string(visibleMs));
    visible.InsertEndChild(visibleText);
    element.InsertEndChild(visible);
  }

  if (!m_vecChildren.empty())
  {
    TiXmlElement children("children");
    // TinyXML's InsertEndChild stores a copy, so the subtree has to be complete before it is
    // inserted; this is also why local elements are fine throughout.
    for (const auto& child : m_vecChildren)
      child->AppendXml(&children);
    element.InsertEndChild(children);
  }
  parent->InsertEndChild(element);
}

CControlProfiler::CControlProfiler() : m_ItemHead(this, nullptr, nullptr)
{
  SetCounter(SteadyTicks, 1000000000);
}

CControlProfiler& CControlProfiler::Get()
{
  static CControlProfiler profiler;
  return profiler;
}

void CControlProfiler::SetCounter(std::function<int64_t()> counter, int64_t frequency)
{
  m_counter = std::move(counter);
  // There are 100000 units of 1/100 ms in a second, so this is units per tick. A counter with 1000
  // ticks per second gives 100 units for each. The frequency must not be zero.
  m_fPerfScale = 100000.0f / static_cast<float>(frequency);
}

void CControlProfiler::Begin(const std::string& outputFile)
{
  m_strOutputFile = outputFile;
  m_iFrameCount = 0;
  // Cleared before the tree is emptied, as it may point into it. The flag goes up last, when
  // everything is ready for the hooks. Calling Begin during a run discards what was measured so
  // far.
  m_pLastItem = nullptr;
  m_ItemHead.ResetTree(this);
  m_bIsRunning = true;
}

void CControlProfiler::VisibilityStarted(const CGUIControl* control)
{
  if (CControlProfilerItem* item = ItemFor(control))
    item->m_i64VisStart = Now();
}

void CControlProfiler::VisibilityEnded(const CGUIControl* control)
{
  if (CControlProfilerItem* item = ItemFor(control))
    item->m_visTime += Elapsed(item->m_i64VisStart, Now(), m_fPerfScale);
}

void CControlProfiler::RenderStarted(const CGUIControl* control)
{
  if (CControlProfilerItem* item = ItemFor(control))
    item->m_i64RenderStart = Now();
}

void CControlProfiler::RenderEnded(const CGUIControl* control)
{
  if (CControlProfilerItem* item = ItemFor(control))
    item->m_renderTime += Elapsed(item->m_i64RenderStart, Now(), m_fPerfScale);
}

CControlProfilerItem* CControlProfiler::ItemFor(const CGUIControl* control)
{
  // Tries the likely places first: the same control again, as when its end follows its start; then
  // its parent, as when a group ends after its last child; then a child of that parent, the next
  // sibling. Stepping down into a group's first child fits none of these and takes the full search
  // below.
  if (m_pLastItem != nullptr)
  {
    if (m_pLastItem->m_pControl == control)
      return m_pLastItem;
    m_pLastItem = m_pLastItem->m_pParent;
    if (m_pLastItem != nullptr)
    {
      if (m_pLastItem->m_pControl == control)
        return m_pLastItem;
      if (CControlProfilerItem* found = m_pLastItem->FindOrAdd(control, false))
      {
        m_pLastItem = found;
        return found;
      }
    }
  }
  // Searches the whole tree, adding the control beneath its parent's node if there is one. A
  // control whose parent has no node is put directly under the head, so a non-null item is
  // returned in every case.
  m_pLastItem = m_ItemHead.FindOrAdd(control, true);
  if (m_pLastItem == nullptr)
    m_pLastItem = m_ItemHead.AddChild(control);
  return m_pLastItem;
}

void CControlProfiler::FinishFrame()
{
  // With the limit of 200, the first 199 calls only count and the 200th ends the run.
  if (++m_iFrameCount < m_iMaxFrameCount)
    return;
  // Only the top-level nodes are added; their sum is the 100 percent of the report.
  for (const auto& child : m_ItemHead.m_vecChildren)
  {
    m_ItemHead.m_visTime += child->m_visTime;
    m_ItemHead.m_renderTime += child->m_renderTime;
  }
  m_bIsRunning = false;
  m_pLastItem = nullptr;
  // The tree is dropped only once it has been saved. With no file name, or if saving fails, it
  // stays readable through Root until the next Begin.
  if (WriteReport())
    m_ItemHead.ResetTree(this);
}

bool CControlProfiler::WriteReport()
{
  if (m_strOutputFile.empty())
    return false;
  CVRINTinyXML document;
  TiXmlDeclaration declaration("1.0", "", "yes");
  document.InsertEndChild(declaration);
  TiXmlElement root("guicontrolprofiler");
  root.SetAttribute("framecount", m_iFrameCount);
  root.SetAttribute("timeunit", "ms");
  m_ItemHead.AppendXml(&root);
  document.InsertEndChild(root);
  return document.SaveFile(m_strOutputFile);
}
