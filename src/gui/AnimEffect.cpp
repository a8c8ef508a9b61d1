/*
 * Turns skin animation attributes into effects and computes the transform an effect has at a given
 * moment. The XML constructors read timing, easing and start and end values, keeping defaults
 * where an attribute is absent. Calculate then maps a time to a progress, bends it through the
 * tweener and hands it to the subclass's ApplyEffect, which interpolates between start and end and
 * stores the result in m_matrix. GetTransform therefore shows the last calculation.
 */
#include "gui/AnimEffect.h"

#include "core/TextUtils.h"
#include "gui/GraphicContext.h"
#include "gui/SkinIncludeServices.h"
#include "gui/Tweener.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <tinyxml.h>

namespace
{

constexpr float DegreesToRadians = 0.017453292f;

// A decimal attribute; an absent or unreadable one leaves the value alone.
bool ReadDecimal(const TiXmlElement* node, const char* name, float& value)
{
  double number = 0.0;
  if (node->QueryDoubleAttribute(name, &number) != TIXML_SUCCESS)
    return false;
  value = static_cast<float>(number);
  return true;
}

// A comma list of numbers; a piece that is no number counts as 0.
std::vector<float> ReadList(const TiXmlElement* node, const char* name)
{
  // An empty list means no attribute or no text, and callers then keep their defaults. atof reads
  // a leading number, so the piece 12px counts as 12.
  std::vector<float> values;
  const char* text = node->Attribute(name);
  if (text == nullptr || *text == '\0')
    return values;
  for (const std::string& piece : TextUtils::Split(text, ','))
    values.push_back(static_cast<float>(std::atof(piece.c_str())));
  return values;
}

// Times of the skin stretched by its slow-down factor. The conversion to
// unsigned is defined only in range: anything negative or not a number
// counts as 0, anything beyond as the longest time.
unsigned int ReadTime(const TiXmlElement* node, const char* name, float slowdown)
{
  float value = 0.0f;
  if (!ReadDecimal(node, name, value))
    return 0;
  const float scaled = value * slowdown;
  if (!std::isfinite(scaled) || scaled <= 0.0f)
    return 0;
  // UINT_MAX becomes 4294967296 as a float, so the positive floats below it fit in an unsigned
  // int.
  if (scaled >= static_cast<float>(UINT_MAX))
    return UINT_MAX;
  return static_cast<unsigned int>(scaled);
}

bool IsAuto(const TiXmlElement* node, const char* name)
{
  const char* text = node->Attribute(name);
  return text != nullptr && TextUtils::EqualsNoCase(text, "auto");
}

} // namespace

CAnimEffect::CAnimEffect(const TiXmlElement* node, EffectType effect) : m_effect(effect)
{
  // Applied once, here: a time of 400 with a factor of 1.5 is stored as 600.
  const float slowdown = GetServices<SkinIncludeServices>()->getEffectSlowdown();
  m_length = ReadTime(node, "time", slowdown);
  m_delay = ReadTime(node, "delay", slowdown);
  m_pTweener = GetTweener(node);
}

// These times are used as passed, without the skin's slow-down factor.
CAnimEffect::CAnimEffect(unsigned int delay, unsigned int length, EffectType effect)
    : m_effect(effect), m_length(length), m_delay(delay),
      m_pTweener(std::make_shared<LinearTweener>())
{}

CAnimEffect::~CAnimEffect() = default;

// A recognised tween name wins; acceleration counts without one, and an unknown name falls through
// to it. easing is looked at just for a named tweener, and an unknown easing leaves the tweener as
// constructed.
std::shared_ptr<Tweener> CAnimEffect::GetTweener(const TiXmlElement* node)
{
  std::shared_ptr<Tweener> tweener;
  if (const char* tween = node->Attribute("tween"))
  {
    std::string word = tween;
    TextUtils::ToLower(word);
    if (word == "linear")
      tweener = std::make_shared<LinearTweener>();
    else if (word == "quadratic")
      tweener = std::make_shared<QuadTweener>();
    else if (word == "cubic")
      tweener = std::make_shared<CubicTweener>();
    else if (word == "sine")
      tweener = std::make_shared<SineTweener>();
    else if (word == "back")
      tweener = std::make_shared<BackTweener>();
    else if (word == "circle")
      tweener = std::make_shared<CircleTweener>();
    else if (word == "bounce")
      tweener = std::make_shared<BounceTweener>();
    else if (word == "elastic")
      tweener = std::make_shared<ElasticTweener>();
  }
  if (tweener)
  {
    if (const char* easing = node->Attribute("easing"))
    {
      if (TextUtils::EqualsNoCase(easing, "in"))
        tweener->SetEasing(EaseIn);
      else if (TextUtils::EqualsNoCase(easing, "out"))
        tweener->SetEasing(EaseOut);
      else if (TextUtils::EqualsNoCase(easing, "inout"))
        tweener->SetEasing(EaseInOut);
    }
  }

  float acceleration = 0.0f;
  ReadDecimal(node, "acceleration", acceleration);
  if (tweener)
    return tweener;
  if (acceleration != 0.0f)
  {
    tweener = std::make_shared<QuadTweener>(acceleration);
    tweener->SetEasing(EaseIn);
    return tweener;
  }
  return std::make_shared<LinearTweener>();
}

// Progress is 0 before the delay ends and 1 after the run. With a delay of 200 and a length of
// 400, time 300 gives 0.25. A length of 0 does not reach the division, because no time is then
// both past the delay and below the sum.
void CAnimEffect::Calculate(unsigned int time, const CPoint& center)
{
  float offset = 1.0f;
  if (time < m_delay)
    offset = 0.0f;
  else if (time < m_delay + m_length)
    offset = static_cast<float>(time - m_delay) / static_cast<float>(m_length);
  if (m_pTweener)
    offset = m_pTweener->Tween(offset, 0.0f, 1.0f, 1.0f);
  ApplyEffect(offset, center);
}

// Goes past the tweener straight to one end: the end values for AnimStateApplied, the start values
// for any other state. CAnimation uses it for effects with neither delay nor length.
void CAnimEffect::ApplyState(AnimationState state, const CPoint& center)
{
  ApplyEffect(state == AnimStateApplied ? 1.0f : 0.0f, center);
}

CFadeEffect::CFadeEffect(const TiXmlElement* node, bool reverseDefaults)
    : CAnimEffect(node, EffectTypeFade), m_startAlpha(reverseDefaults ? 100.0f : 0.0f),
      m_endAlpha(reverseDefaults ? 0.0f : 100.0f)
{
  // The defaults stand where an attribute is absent: a lone end of 150 without reverseDefaults
  // becomes a fade from 0 to 100.
  ReadDecimal(node, "start", m_startAlpha);
  ReadDecimal(node, "end", m_endAlpha);
  m_startAlpha = std::clamp(m_startAlpha, 0.0f, 100.0f);
  m_endAlpha = std::clamp(m_endAlpha, 0.0f, 100.0f);
}

CFadeEffect::CFadeEffect(float start, float end, unsigned int delay, unsigned int length)
    : CAnimEffect(delay, length, EffectTypeFade), m_startAlpha(start), m_endAlpha(end)
{}

void CFadeEffect::ApplyEffect(float offset, const CPoint&)
{
  m_matrix.SetFader(((m_endAlpha - m_startAlpha) * offset + m_startAlpha) * 0.01f);
}

CSlideEffect::CSlideEffect(const TiXmlElement* node) : CAnimEffect(node, EffectTypeSlide)
{
  const std::vector<float> start = ReadList(node, "start");
  if (!start.empty())
    m_startX = start[0];
  if (start.size() >= 2)
    m_startY = start[1];
  const std::vector<float> end = ReadList(node, "end");
  if (!end.empty())
    m_endX = end[0];
  if (end.size() >= 2)
    m_endY = end[1];
}

void CSlideEffect::ApplyEffect(float offset, const CPoint&)
{
  m_matrix.SetTranslation((m_endX - m_startX) * offset + m_startX,
                          (m_endY - m_startY) * offset + m_startY, 0.0f);
}

CRotateEffect::CRotateEffect(const TiXmlElement* node, EffectType effect)
    : CAnimEffect(node, effect)
{
  ReadDecimal(node, "start", m_startAngle);
  ReadDecimal(node, "end", m_endAngle);
  m_startAngle = -m_startAngle;
  m_endAngle = -m_endAngle;

  if (IsAuto(node, "center"))
  {
    m_autoCenter = true;
    return;
  }
  const std::vector<float> center = ReadList(node, "center");
  if (!center.empty())
    m_center.x = center[0];
  if (center.size() >= 2)
    m_center.y = center[1];
}

void CRotateEffect::ApplyEffect(float offset, const CPoint& center)
{
  if (m_autoCenter)
    m_center = center;
  // Interpolated in degrees, then converted: from 0 to -90 at progress 0.5 gives -45 degrees,
  // about -0.785 radians.
  const float angle = ((m_endAngle - m_startAngle) * offset + m_startAngle) * DegreesToRadians;
  if (m_effect == EffectTypeRotateX)
    m_matrix.SetXRotation(angle, m_center.x, m_center.y, 1.0f);
  else if (m_effect == EffectTypeRotateY)
    m_matrix.SetYRotation(angle, m_center.x, m_center.y, 1.0f);
  else if (m_effect == EffectTypeRotateZ)
    m_matrix.SetZRotation(angle, m_center.x, m_center.y,
                          CGraphicContext::GetInstance().GetScalingPixelRatio());
}

CZoomEffect::CZoomEffect(const TiXmlElement* node, const CRect& rect)
    : CAnimEffect(node, EffectTypeZoom)
{
  // A control without width or height would otherwise cause a division by zero below.
  const float width = std::max(rect.Width(), 0.001f);
  const float height = std::max(rect.Height(), 0.001f);
  CPoint startPos(rect.x1, rect.y1);
  CPoint endPos = startPos;

  // One value zooms both ways, two each way, four give a rectangle to zoom
  // to (position and size) in skin units.
  const auto readZoom = [&](const char* name, float& x, float& y, CPoint& position) {
    const std::vector<float> values = ReadList(node, name);
    // A list of any length other than 1, 2 or 4 leaves percentages and position unchanged.
    if (values.size() == 1)
    {
      x = y = values[0];
    }
    else if (values.size() == 2)
    {
      x = values[0];
      y = values[1];
    }
    else if (values.size() == 4)
    {
      position = CPoint(values[0], values[1]);
      // The target size becomes a percentage of the control's: 300 wide on a control of 200 gives
      // 150.
      x = values[2] * 100.0f / width;
      y = values[3] * 100.0f / height;
    }
  };
  readZoom("start", m_startX, m_startY, startPos);
  readZoom("end", m_endX, m_endY, endPos);

  // An explicit centre, automatic or numeric, replaces the derivation at the end, hence both
  // returns.
  if (node->Attribute("center") != nullptr)
  {
    if (IsAuto(node, "center"))
    {
      m_autoCenter = true;
      return;
    }
    const std::vector<float> center = ReadList(node, "center");
    if (!center.empty())
      m_center.x = center[0];
    if (center.size() >= 2)
      m_center.y = center[1];
    return;
  }

  // The centre that carries the start position onto the end position.
  if (m_startX != 0.0f)
  {
    // A zoom by scale about c moves start to scale * start + (1 - scale) * c; solving for c gives
    // the formula. A control at x 100 that doubles in width and ends at x 50 gets (50 - 2 * 100) /
    // (1 - 2) = 150. If it stays at 100, the centre is 100, its left edge.
    const float scale = m_endX / m_startX;
    // An unchanged scale would divide by zero, so the centre keeps its default.
    if (scale != 1.0f)
      m_center.x = (endPos.x - scale * startPos.x) / (1.0f - scale);
  }
  if (m_startY != 0.0f)
  {
    const float scale = m_endY / m_startY;
    if (scale != 1.0f)
      m_center.y = (endPos.y - scale * startPos.y) / (1.0f - scale);
  }
}

void CZoomEffect::ApplyEffect(float offset, const CPoint& center)
{
  // Set before the matrix is built, so an automatic centre follows the point passed in.
  if (m_autoCenter)
    m_center = center;
  m_matrix.SetScaler(((m_endX - m_startX) * offset + m_startX) * 0.01f,
                     ((m_endY - m_startY) * offset + m_startY) * 0.01f, m_center.x, m_center.y);
}
