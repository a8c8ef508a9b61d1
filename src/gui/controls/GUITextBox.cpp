#include "gui/controls/GUITextBox.h"

#include "core/VRINTinyXML.h"
#include "gui/Animation.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/GUIMessage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// The fade back to the top once auto-scrolling has shown the end.
constexpr unsigned int RepeatFadeLength = 1000;

} // namespace

CGUITextBox::CGUITextBox(int parentID, int controlID, float posX, float posY, float width,
                         float height, const CTextStyle& labelInfo, int scrollTime)
    : CGUIControl(parentID, controlID, posX, posY, width, height),
      CGUITextLayout(labelInfo.font, true), m_renderHeight(height), m_scrollTime(scrollTime),
      m_style(labelInfo)
{
  ControlType = GuiControlTextBox;
}

CGUITextBox::CGUITextBox(const CGUITextBox& from)
    : CGUIControl(from), CGUITextLayout(from.m_font, true), m_minHeight(from.m_minHeight),
      m_renderHeight(from.m_renderHeight), m_scrollTime(from.m_scrollTime), m_style(from.m_style),
      m_autoScrollCondition(from.m_autoScrollCondition), m_autoScrollTime(from.m_autoScrollTime),
      m_autoScrollDelay(from.m_autoScrollDelay), m_pageControl(from.m_pageControl),
      m_info(from.m_info)
{
  if (from.m_autoScrollRepeatAnim != nullptr)
    m_autoScrollRepeatAnim = std::make_unique<CAnimation>(*from.m_autoScrollRepeatAnim);
}

CGUITextBox::~CGUITextBox() = default;

void CGUITextBox::SetMinHeight(float minHeight)
{
  if (minHeight != m_minHeight)
    SetInvalid();
  m_minHeight = minHeight;
}

void CGUITextBox::SetAutoScrolling(const TiXmlElement* node)
{
  if (node == nullptr)
    return;
  const TiXmlElement* scroll = node->FirstChildElement("autoscroll");
  if (scroll == nullptr)
    return;
  scroll->QueryIntAttribute("delay", &m_autoScrollDelay);
  scroll->QueryIntAttribute("time", &m_autoScrollTime);
  if (scroll->FirstChild() != nullptr && scroll->FirstChild()->Value() != nullptr &&
      *scroll->FirstChild()->Value() != '\0')
    m_autoScrollCondition = GetServices<GUIInfoManagerServices>()->registerCondition(
        scroll->FirstChild()->Value(), GetParentID());
  int repeatTime = 0;
  if (scroll->QueryIntAttribute("repeat", &repeatTime) == TIXML_SUCCESS)
    m_autoScrollRepeatAnim = std::make_unique<CAnimation>(
        CAnimation::CreateFader(100, 0, static_cast<unsigned int>(std::max(repeatTime, 0)),
                                RepeatFadeLength, AnimTypeNone));
}

void CGUITextBox::SetAutoScrolling(int delay, int time, int repeatTime,
                                   const std::string& condition)
{
  m_autoScrollDelay = delay;
  m_autoScrollTime = time;
  if (!condition.empty())
    m_autoScrollCondition = GetServices<GUIInfoManagerServices>()->registerCondition(condition,
                                                                                     GetParentID());
  m_autoScrollRepeatAnim = std::make_unique<CAnimation>(CAnimation::CreateFader(
      100, 0, static_cast<unsigned int>(std::max(repeatTime, 0)), RepeatFadeLength, AnimTypeNone));
}

void CGUITextBox::ResetAutoScrolling()
{
  m_autoScrollDelayTime = 0;
  if (m_autoScrollRepeatAnim != nullptr)
    m_autoScrollRepeatAnim->ResetAnimation();
}

void CGUITextBox::ResetScroll()
{
  m_offset = 0;
  m_scrollOffset = 0.0f;
  m_scrollSpeed = 0.0f;
  ResetAutoScrolling();
}

void CGUITextBox::UpdatePageControl()
{
  if (m_pageControl == 0)
    return;
  CGUIMessage message(GuiMsgLabelReset, GetID(), m_pageControl, static_cast<int>(m_itemsPerPage),
                      static_cast<int>(GetLineCount()));
  SendWindowMessage(message);
}

void CGUITextBox::UpdateInfo(const CGUIListItem* item)
{
  m_textColor = m_style.textColor;
  const std::string& text = item != nullptr ? m_info.GetItemLabel(item)
                                            : m_info.GetLabel(GetParentID());
  // Without a font nothing can be measured: the text's own lines stand.
  if (!Update(text, m_font != nullptr ? m_width : 0.0f))
    return;

  SetInvalid();
  m_offset = 0;
  m_scrollOffset = 0.0f;
  ResetAutoScrolling();

  const size_t lines = GetLineCount();
  m_itemHeight = m_font != nullptr ? m_font->GetLineHeight() : 10.0f;
  float textHeight = lines * m_itemHeight;
  if (m_font != nullptr)
    textHeight = lines > 0 ? m_font->GetTextHeight(static_cast<int>(lines)) : 0.0f;

  m_renderHeight = m_height;
  if (m_minHeight != 0.0f)
  {
    m_renderHeight = std::max(textHeight, m_minHeight);
    if (m_height > 0.0f)
      m_renderHeight = std::min(m_renderHeight, m_height);
  }
  m_itemsPerPage = m_itemHeight > 0.0f ? static_cast<unsigned int>(std::max(
                                             std::floor(m_renderHeight / m_itemHeight), 0.0f))
                                       : 0;
  UpdatePageControl();
}

void CGUITextBox::DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  CGUIControl::DoProcess(currentTime, dirtyregions);
  // Hidden, an auto-scrolling box starts again from the top when shown.
  if (!IsVisible() && m_autoScrollTime != 0)
  {
    ResetScroll();
    m_lastRenderTime = 0;
  }
}

void CGUITextBox::UpdateVisibility(const CGUIListItem* item)
{
  const bool wasVisible = IsVisible();
  CGUIControl::UpdateVisibility(item);
  if (!wasVisible && IsVisible())
    UpdatePageControl();
}

void CGUITextBox::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  const size_t lines = GetLineCount();
  if (m_autoScrollTime != 0 && lines > m_itemsPerPage)
  {
    if (m_autoScrollCondition != nullptr && !m_autoScrollCondition->Get())
      ResetAutoScrolling();
    else
    {
      if (m_lastRenderTime != 0)
        m_autoScrollDelayTime += currentTime - m_lastRenderTime;
      if (m_autoScrollDelayTime > static_cast<unsigned int>(std::max(m_autoScrollDelay, 0)) &&
          m_scrollSpeed == 0.0f)
      {
        MarkDirtyRegion();
        // The wait is not cleared: after the first delay the box steps a
        // line as soon as the previous step has ended.
        if (m_offset < lines - m_itemsPerPage)
        {
          m_scrollOffset = m_offset * m_itemHeight;
          m_scrollSpeed = m_itemHeight / static_cast<float>(m_autoScrollTime);
          ++m_offset;
        }
        else if (m_autoScrollRepeatAnim != nullptr)
        {
          if (m_autoScrollRepeatAnim->GetState() == AnimStateNone)
            m_autoScrollRepeatAnim->QueueAnimation(AnimProcessNormal);
          else if (m_autoScrollRepeatAnim->GetState() == AnimStateApplied)
          {
            m_offset = 0;
            m_scrollOffset = 0.0f;
            ResetAutoScrolling();
          }
        }
      }
    }
  }

  CGraphicContext& context = CGraphicContext::GetInstance();
  const bool fading = m_autoScrollRepeatAnim != nullptr;
  if (fading)
  {
    if (m_autoScrollRepeatAnim->GetProcess() != AnimProcessNone)
      MarkDirtyRegion();
    m_autoScrollRepeatAnim->Animate(currentTime, true);
    TransformMatrix matrix;
    m_autoScrollRepeatAnim->RenderAnimation(matrix, CPoint());
    m_cachedTextMatrix = context.AddTransform(matrix);
  }

  if (m_scrollSpeed != 0.0f)
  {
    MarkDirtyRegion();
    if (m_lastRenderTime != 0)
      m_scrollOffset += static_cast<float>(currentTime - m_lastRenderTime) * m_scrollSpeed;
    const float target = m_offset * m_itemHeight;
    if ((m_scrollSpeed < 0.0f && m_scrollOffset < target) ||
        (m_scrollSpeed > 0.0f && m_scrollOffset > target))
    {
      m_scrollOffset = target;
      m_scrollSpeed = 0.0f;
    }
  }
  m_lastRenderTime = currentTime;

  if (m_pageControl != 0 && m_itemHeight > 0.0f)
  {
    CGUIMessage message(GuiMsgItemSelect, GetID(), m_pageControl,
                        static_cast<int>(std::floor(m_scrollOffset / m_itemHeight + 0.5f)), 0);
    SendWindowMessage(message);
  }

  CGUIControl::Process(currentTime, dirtyregions);
  if (fading)
    context.RemoveTransform();
}

void CGUITextBox::Render()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  const bool fading = m_autoScrollRepeatAnim != nullptr;
  if (fading)
    context.SetTransform(m_cachedTextMatrix);

  if (context.SetClipRegion(m_posX, m_posY, m_width, m_renderHeight))
  {
    const size_t lines = GetLineCount();
    size_t line = m_itemHeight > 0.0f ? static_cast<size_t>(m_scrollOffset / m_itemHeight) : 0;
    float y = m_posY + line * m_itemHeight - m_scrollOffset;
    float x = m_posX;
    uint32_t align = m_style.align;
    if ((align & TEXT_ALIGN_CENTER_Y) != 0)
    {
      const size_t shown = std::min(static_cast<size_t>(m_itemsPerPage), lines);
      if (m_font != nullptr && shown > 0)
      {
        const float height = m_font->GetTextHeight(static_cast<int>(shown));
        if (height <= m_renderHeight)
          y += (m_renderHeight - height) * 0.5f;
      }
      align &= ~TEXT_ALIGN_CENTER_Y;
    }
    if ((align & TEXT_ALIGN_CENTER_X) != 0)
      x += m_width * 0.5f;
    if ((align & TEXT_ALIGN_RIGHT) != 0)
      x += m_width;

    if (m_font != nullptr)
    {
      if (!m_colors.empty())
        m_colors[0] = m_style.textColor;
      m_font->Begin();
      for (; y < m_posY + m_renderHeight && line < lines; ++line)
      {
        const CTextLine& text = m_lines[line];
        uint32_t lineAlign = align;
        if (text.m_lineBreak)
          lineAlign &= ~TEXT_ALIGN_JUSTIFIED;
        m_font->DrawText(x, y, m_colors, m_style.shadowColor, text.m_text, lineAlign, m_width);
        y += m_itemHeight;
      }
      m_font->End();
    }
    context.RestoreClipRegion();
  }

  if (fading)
    context.RemoveTransform();
}

void CGUITextBox::ScrollToOffset(int offset)
{
  ResetAutoScrolling();
  const size_t lines = GetLineCount();
  if (lines <= m_itemsPerPage)
    return;
  const unsigned int last = static_cast<unsigned int>(lines) - m_itemsPerPage;
  const unsigned int target = std::min(static_cast<unsigned int>(offset), last);
  m_scrollOffset = m_offset * m_itemHeight;
  // A scroll time of 0 would divide by it: the page is shown at once.
  if (m_scrollTime > 0)
    m_scrollSpeed = (static_cast<float>(target) - static_cast<float>(m_offset)) * m_itemHeight /
                    static_cast<float>(m_scrollTime);
  else
  {
    m_scrollOffset = target * m_itemHeight;
    m_scrollSpeed = 0.0f;
  }
  m_offset = target;
}

unsigned int CGUITextBox::GetNumPages() const
{
  const unsigned int lines = static_cast<unsigned int>(GetLineCount());
  // A box lower than one line has no page size: one page holds any text.
  if (m_itemsPerPage == 0)
    return lines > 0 ? 1 : 0;
  return (lines + m_itemsPerPage - 1) / m_itemsPerPage;
}

unsigned int CGUITextBox::GetCurrentPage() const
{
  if (m_itemsPerPage == 0)
    return GetNumPages();
  if (m_offset + m_itemsPerPage < GetLineCount())
    return m_offset / m_itemsPerPage + 1;
  return GetNumPages();
}

std::string CGUITextBox::GetLabel(int info) const
{
  unsigned int value = 0;
  if (info == GUIINFO::CONTAINER_NUM_PAGES)
    value = GetNumPages();
  else if (info == GUIINFO::CONTAINER_CURRENT_PAGE)
    value = GetCurrentPage();
  else
    return "";
  char text[16];
  std::snprintf(text, sizeof(text), "%u", value);
  return text;
}

bool CGUITextBox::GetCondition(int condition, int /*data*/) const
{
  if (condition == GUIINFO::CONTAINER_HAS_NEXT)
    return GetCurrentPage() < GetNumPages();
  if (condition == GUIINFO::CONTAINER_HAS_PREVIOUS)
    return GetCurrentPage() > 1;
  return false;
}

std::string CGUITextBox::GetDescription() const
{
  return GetText();
}

bool CGUITextBox::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  changed |= m_style.textColor.Update();
  changed |= m_style.shadowColor.Update();
  changed |= m_style.selectedColor.Update();
  changed |= m_style.disabledColor.Update();
  changed |= m_style.focusedColor.Update();
  changed |= m_style.invalidColor.Update();
  return changed;
}

bool CGUITextBox::OnMessage(CGUIMessage& message)
{
  if (message.GetControlId() == GetID())
  {
    switch (message.GetMessage())
    {
      case GuiMsgLabelSet:
        ResetScroll();
        Reset();
        m_info = CInfoLabelText(message.GetLabel(), "", GetParentID());
        break;
      case GuiMsgLabelReset:
        ResetScroll();
        Reset();
        // The text goes too: the next frame would lay it out again.
        m_info = CInfoLabelText();
        UpdatePageControl();
        SetInvalid();
        break;
      case GuiMsgPageChange:
        if (message.GetSenderId() == m_pageControl)
        {
          ScrollToOffset(message.GetParam1());
          return true;
        }
        break;
      default:
        break;
    }
  }
  return CGUIControl::OnMessage(message);
}
