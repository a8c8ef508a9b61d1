/*
 * Cycles a list of info labels through a single text layout. Process picks the text, scrolls it
 * and drives a fader; Render draws with the matrix Process left behind, so a frame has to be
 * processed before it is rendered. m_currentLabel is the label on show and m_lastLabel the one
 * Process last started, and a difference between them starts a fade in. The message handler edits
 * the list and resets this state, and the next Process picks the change up. A single text that
 * fits takes a short path in both methods, without fading or scrolling.
 */
#include "gui/controls/GUIFadeLabelControl.h"

#include "gui/GraphicContext.h"
#include "gui/lib/GUIMessage.h"

#include <cmath>

// The fader is defined as a fade out from 100 to 0. Process plays it in reverse for the fade in,
// so one animation serves both.
CGUIFadeLabelControl::CGUIFadeLabelControl(int parentID, int controlID, float posX, float posY,
                                           float width, float height, const CTextStyle& labelInfo,
                                           bool scrollOut, unsigned int timeToDelayAtEnd,
                                           bool resetOnLabelChange, bool randomized)
    : CGUIControl(parentID, controlID, posX, posY, width, height), m_label(labelInfo),
      m_scrollOut(scrollOut),
      m_scrollInfo(static_cast<float>(labelInfo.scrollSpeed) * 0.001f, 50, -labelInfo.offsetX),
      m_textLayout(labelInfo.font, false),
      m_fadeAnim(CAnimation::CreateFader(100, 0, timeToDelayAtEnd, 200, AnimTypeNone)),
      m_scrollSpeed(labelInfo.scrollSpeed), m_resetOnLabelChange(resetOnLabelChange),
      m_randomized(randomized)
{
  ControlType = GuiControlFadeLabel;
  m_fadeMatrix.Reset();
}

// m_currentLabel and m_lastLabel keep their defaults, so a clone starts afresh at the first label.
CGUIFadeLabelControl::CGUIFadeLabelControl(const CGUIFadeLabelControl& from)
    : CGUIControl(from), m_infoLabels(from.m_infoLabels), m_label(from.m_label),
      m_scrollEnabled(from.m_scrollEnabled), m_scrollOut(from.m_scrollOut),
      m_shortText(from.m_shortText), m_scrollInfo(from.m_scrollInfo),
      m_textLayout(from.m_textLayout), m_fadeAnim(from.m_fadeAnim),
      m_scrollSpeed(from.m_scrollSpeed), m_resetOnLabelChange(from.m_resetOnLabelChange),
      m_randomized(from.m_randomized)
{
  m_fadeMatrix.Reset();
  m_fadeAnim.ResetAnimation();
}

void CGUIFadeLabelControl::SetInfo(const std::vector<CInfoLabelText>& vecInfo)
{
  m_infoLabels = vecInfo;
}

void CGUIFadeLabelControl::AddLabel(const std::string& label)
{
  m_infoLabels.emplace_back(label, "", GetParentID());
}

// Needs at least one label. Empty texts are passed over by moving m_currentLabel itself, and each
// label is tried once at most: with three labels of which only the last has text, index 0 becomes
// 2. If all are empty, so is the result.
std::string CGUIFadeLabelControl::GetLabel()
{
  if (m_currentLabel >= m_infoLabels.size())
    m_currentLabel = 0;
  std::string text = m_infoLabels[m_currentLabel].GetLabel(GetParentID());
  for (std::size_t tries = 1; text.empty() && tries < m_infoLabels.size(); ++tries)
  {
    if (++m_currentLabel >= m_infoLabels.size())
      m_currentLabel = 0;
    text = m_infoLabels[m_currentLabel].GetLabel(GetParentID());
  }
  return text;
}

void CGUIFadeLabelControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (m_infoLabels.empty() || !m_label.font)
  {
    CGUIControl::Process(currentTime, dirtyregions);
    return;
  }
  if (m_currentLabel >= m_infoLabels.size())
    m_currentLabel = 0;

  // The blanks after the text must outlast the width, so that one round has left before the text
  // returns: at width 200, blank 5 and text 150, 41 + 11 = 52 blanks are added.
  if (m_textLayout.Update(GetLabel()))
  {
    StyledText blank;
    CGUITextLayout::AppendStyled(std::wstring(L" "), 0, blank);
    // A font without a blank would leave the separator unbounded.
    const float space = std::max(1.0f, m_label.font->GetTextWidth(blank));
    const float textWidth = m_textLayout.GetTextWidth();
    unsigned int blanks = static_cast<unsigned int>(std::floor(m_width / space)) + 1;
    if (m_width > textWidth)
      blanks += static_cast<unsigned int>(std::floor((m_width - textWidth) / space)) + 1;
    m_shortText = m_width > textWidth + m_label.offsetX;
    m_scrollInfo.suffix.assign(blanks, blank.front());
    if (m_resetOnLabelChange)
    {
      m_scrollInfo.Reset();
      m_fadeAnim.ResetAnimation();
    }
  }

  // Also catches a label that GetLabel skipped to. The reverse process of the fader is the fade
  // in.
  if (static_cast<int>(m_currentLabel) != m_lastLabel)
  {
    m_scrollInfo.Reset();
    m_fadeAnim.QueueAnimation(AnimProcessReverse);
    m_lastLabel = static_cast<int>(m_currentLabel);
  }

  // Returns before AddTransform, so the transforms stay balanced.
  if (m_infoLabels.size() <= 1 && m_shortText)
  {
    CGUIControl::Process(currentTime, dirtyregions);
    return;
  }

  // Without scroll-out a label is done once its end is in view, with it once the whole text has
  // left: at width 200 and text 500, past position 300 or past 500.
  bool moveToNextLabel = false;
  if (!m_scrollOut)
  {
    if (m_width + m_scrollInfo.position > m_scrollInfo.textWidth)
    {
      // The condition above stays true on later passes, so the fade out is not queued again while
      // it runs.
      if (m_fadeAnim.GetProcess() != AnimProcessNormal)
        m_fadeAnim.QueueAnimation(AnimProcessNormal);
      moveToNextLabel = true;
    }
  }
  else if (m_scrollInfo.position > m_scrollInfo.textWidth)
    moveToNextLabel = true;

  if (m_scrollInfo.speed != 0.0f || m_fadeAnim.GetState() == AnimStateInProcess)
    MarkDirtyRegion();

  m_fadeAnim.Animate(currentTime, true);
  TransformMatrix matrix;
  matrix.Reset();
  m_fadeAnim.RenderAnimation(matrix, CPoint());
  CGraphicContext& context = CGraphicContext::GetInstance();
  // Render runs later, when this transform is off again, so the combined matrix is kept for it.
  m_fadeMatrix = context.AddTransform(matrix);

  // Clears the finished fade; the step to the next label below waits until the process is no
  // longer normal.
  if (m_fadeAnim.GetState() == AnimStateApplied)
    m_fadeAnim.ResetAnimation();

  // The text stands still while it fades.
  m_scrollInfo.speed = m_fadeAnim.GetProcess() == AnimProcessNone
                           ? static_cast<float>(m_scrollSpeed) * 0.001f
                           : 0.0f;

  // Without scroll-out the fade out has to end first. The fade in is queued here because a list of
  // one wraps to the same index, which the comparison with m_lastLabel would not notice.
  if (moveToNextLabel && m_fadeAnim.GetProcess() != AnimProcessNormal)
  {
    if (++m_currentLabel >= m_infoLabels.size())
      m_currentLabel = 0;
    m_scrollInfo.Reset();
    m_fadeAnim.QueueAnimation(AnimProcessReverse);
  }

  if (m_scrollEnabled && m_textLayout.GetLineCount() > 0)
    m_textLayout.UpdateScrollinfo(m_scrollInfo);

  context.RemoveTransform();
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUIFadeLabelControl::Render()
{
  // The layout keeps the last text after a reset.
  if (!m_label.font || m_infoLabels.empty())
    return;

  float posY = m_posY;
  if (m_label.align & FONT_ALIGN_CENTER_Y)
    posY += m_height * 0.5f;
  float posX = m_posX + m_label.offsetX;
  if (m_label.align & FONT_ALIGN_CENTER_X)
    posX = m_posX + m_width * 0.5f;
  else if (m_label.align & FONT_ALIGN_RIGHT)
    posX = m_posX + m_width;

  // Matches the early return in Process, which leaves m_fadeMatrix untouched, so this text is
  // drawn without it.
  if (m_infoLabels.size() == 1 && m_shortText)
  {
    m_textLayout.Render(posX, posY, 0, m_label.textColor, m_label.shadowColor, m_label.align,
                        m_width - m_label.offsetX);
    CGUIControl::Render();
    return;
  }

  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetTransform(m_fadeMatrix);
  // Scrolling text starts at the left edge, so the horizontal alignment bits are taken out and the
  // others kept.
  if (m_scrollEnabled && (m_scrollOut || !m_shortText))
    m_textLayout.RenderScrolling(m_posX, posY, 0, m_label.textColor, m_label.shadowColor,
                                 m_label.align & ~(FONT_ALIGN_RIGHT | FONT_ALIGN_CENTER_X), m_width,
                                 m_scrollInfo);
  else
    m_textLayout.Render(posX, posY, 0, m_label.textColor, m_label.shadowColor, m_label.align,
                        m_width);
  context.RemoveTransform();
  CGUIControl::Render();
}

bool CGUIFadeLabelControl::OnMessage(CGUIMessage& message)
{
  if (message.GetControlId() == GetID())
  {
    switch (message.GetMessage())
    {
      case GuiMsgLabelAdd:
        AddLabel(message.GetLabel());
        return true;
      case GuiMsgLabelReset:
      case GuiMsgLabelSet:
        // -1 equals no index, so even the same label is started anew. m_currentLabel stays as it
        // is; Process brings it back to 0 if it lies past the new list.
        m_lastLabel = -1;
        m_infoLabels.clear();
        m_scrollInfo.Reset();
        // Without labels nothing marks the control again: the old text
        // would stay on the screen.
        MarkDirtyRegion();
        if (message.GetMessage() == GuiMsgLabelSet)
          AddLabel(message.GetLabel());
        return true;
      default:
        break;
    }
  }
  return CGUIControl::OnMessage(message);
}

std::string CGUIFadeLabelControl::GetDescription() const
{
  // After a reset the index can lie past the end until the next Process with labels.
  if (m_currentLabel < m_infoLabels.size())
    return m_infoLabels[m_currentLabel].GetLabel(GetParentID());
  return "";
}

bool CGUIFadeLabelControl::UpdateColors()
{
  // |= does not short-circuit, so each colour is updated even after an earlier one has changed.
  bool changed = CGUIControl::UpdateColors();
  changed |= m_label.textColor.Update();
  changed |= m_label.shadowColor.Update();
  changed |= m_label.selectedColor.Update();
  changed |= m_label.disabledColor.Update();
  changed |= m_label.focusedColor.Update();
  changed |= m_label.invalidColor.Update();
  return changed;
}
