/*
 * Runs one skin animation: when it starts, turns round, repeats and ends, and which transform its
 * effects give at that time. Create fills it from XML; a condition change then queues a process,
 * Animate turns the queue and the clock into m_amount and a state, and RenderAnimation calculates
 * the effects and multiplies them into the caller's matrix. Animate has to come before
 * RenderAnimation, which uses the amount and state it sets. m_amount is the part of m_length
 * played, without the delay, and counts down in a reverse run.
 */
#include "gui/Animation.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "gui/AnimEffect.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/SkinIncludeServices.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/TransformMatrix.h"

#include <algorithm>
#include <climits>

#include <tinyxml.h>

namespace
{

// Effects are held through their base class, so a copy has to pick the concrete class by GetType.
// A kind not listed here gives null, and operator= then leaves it out of the copy.
std::unique_ptr<CAnimEffect> CopyEffect(const CAnimEffect& effect)
{
  switch (effect.GetType())
  {
    case CAnimEffect::EffectTypeFade:
      return std::make_unique<CFadeEffect>(static_cast<const CFadeEffect&>(effect));
    case CAnimEffect::EffectTypeSlide:
      return std::make_unique<CSlideEffect>(static_cast<const CSlideEffect&>(effect));
    case CAnimEffect::EffectTypeRotateX:
    case CAnimEffect::EffectTypeRotateY:
    case CAnimEffect::EffectTypeRotateZ:
      return std::make_unique<CRotateEffect>(static_cast<const CRotateEffect&>(effect));
    case CAnimEffect::EffectTypeZoom:
      return std::make_unique<CZoomEffect>(static_cast<const CZoomEffect&>(effect));
    case CAnimEffect::EffectTypeNone:
      break;
  }
  return nullptr;
}

// "visible" is matched as a prefix, so visiblechange counts too; the rest must match in full. Any
// other word becomes a conditional trigger, for which Create demands a condition.
AnimationType TypeOfTrigger(const std::string& word)
{
  if (TextUtils::StartsWithNoCase(word, "visible"))
    return AnimTypeVisible;
  if (TextUtils::EqualsNoCase(word, "hidden"))
    return AnimTypeHidden;
  if (TextUtils::EqualsNoCase(word, "focus"))
    return AnimTypeFocus;
  if (TextUtils::EqualsNoCase(word, "unfocus"))
    return AnimTypeUnfocus;
  if (TextUtils::EqualsNoCase(word, "windowopen"))
    return AnimTypeWindowOpen;
  if (TextUtils::EqualsNoCase(word, "windowclose"))
    return AnimTypeWindowClose;
  return AnimTypeConditional;
}

bool IsTrue(const TiXmlElement* node, const char* name)
{
  const char* value = node->Attribute(name);
  return value != nullptr && TextUtils::EqualsNoCase(value, "true");
}

} // namespace

CAnimation::CAnimation() = default;

CAnimation::CAnimation(const CAnimation& other)
{
  *this = other;
}

CAnimation& CAnimation::operator=(const CAnimation& other)
{
  // Without this, clearing m_effects would empty the source as well.
  if (this == &other)
    return *this;
  m_type = other.m_type;
  m_reversible = other.m_reversible;
  m_condition = other.m_condition;
  m_context = other.m_context;
  m_repeatAnim = other.m_repeatAnim;
  m_lastCondition = other.m_lastCondition;
  m_queuedProcess = other.m_queuedProcess;
  m_currentProcess = other.m_currentProcess;
  m_currentState = other.m_currentState;
  m_start = other.m_start;
  m_length = other.m_length;
  m_delay = other.m_delay;
  m_amount = other.m_amount;
  m_effects.clear();
  for (const auto& effect : other.m_effects)
  {
    if (auto copy = CopyEffect(*effect))
      m_effects.push_back(std::move(copy));
  }
  return *this;
}

CAnimation::~CAnimation() = default;

bool CAnimation::Create(const TiXmlElement* node, const CRect& rect, int context)
{
  if (node == nullptr || node->FirstChild() == nullptr)
    return false;

  if (const char* condition = node->Attribute("condition"))
  {
    m_condition = condition;
    m_context = context;
  }
  if (const char* reversible = node->Attribute("reversible");
      reversible != nullptr && TextUtils::EqualsNoCase(reversible, "false"))
    m_reversible = false;

  // Two layouts: with effect children the trigger is the type attribute and each child is an
  // effect; otherwise the trigger is the element's text and the element itself describes its one
  // effect.
  const TiXmlElement* effect = node->FirstChildElement("effect");
  std::string trigger;
  if (effect != nullptr)
  {
    if (const char* type = node->Attribute("type"))
      trigger = type;
  }
  else
    trigger = node->FirstChild()->ValueStr();

  // Set before the effects are added, because AddEffect picks the fade defaults by m_type.
  m_type = TypeOfTrigger(trigger);
  if (m_type == AnimTypeConditional)
  {
    if (m_condition.empty())
    {
      CLog::Log(LOGERROR, "Control has invalid animation type (no condition or no type)");
      return false;
    }
    if (IsTrue(node, "pulse"))
      m_repeatAnim = AnimRepeatPulse;
    // Checked second, so loop wins when both are true.
    if (IsTrue(node, "loop"))
      m_repeatAnim = AnimRepeatLoop;
  }

  if (effect != nullptr)
  {
    for (; effect != nullptr; effect = effect->NextSiblingElement("effect"))
    {
      const char* type = effect->Attribute("type");
      AddEffect(type != nullptr ? type : "", effect, rect);
    }
  }
  else
  {
    const char* type = node->Attribute("effect");
    AddEffect(type != nullptr ? type : "", node, rect);
  }

  // Without an effect the delay would stay at its maximum and the animation
  // delayed for ever, hiding a control that waits for it.
  if (m_effects.empty())
  {
    CLog::Log(LOGWARNING, "Skin animation \"%s\" has no known effect; dropped", trigger.c_str());
    *this = CAnimation();
    return false;
  }

  // The earliest start and the latest end span the animation. Effects of delay 100 with time 300
  // and delay 200 with time 400 end at 400 and 600, so m_delay becomes 100 and m_length 500.
  m_delay = UINT_MAX;
  unsigned int total = 0;
  for (const auto& added : m_effects)
  {
    m_delay = std::min(m_delay, added->GetDelay());
    total = std::max(total, added->GetLength());
  }
  m_length = total - m_delay;
  return true;
}

void CAnimation::AddEffect(const std::string& type, const TiXmlElement* node, const CRect& rect)
{
  std::unique_ptr<CAnimEffect> effect;
  if (TextUtils::EqualsNoCase(type, "fade"))
    effect = std::make_unique<CFadeEffect>(node, m_type < AnimTypeNone);
  else if (TextUtils::EqualsNoCase(type, "slide"))
    effect = std::make_unique<CSlideEffect>(node);
  else if (TextUtils::EqualsNoCase(type, "rotate"))
    effect = std::make_unique<CRotateEffect>(node, CAnimEffect::EffectTypeRotateZ);
  else if (TextUtils::EqualsNoCase(type, "rotatey"))
    effect = std::make_unique<CRotateEffect>(node, CAnimEffect::EffectTypeRotateY);
  else if (TextUtils::EqualsNoCase(type, "rotatex"))
    effect = std::make_unique<CRotateEffect>(node, CAnimEffect::EffectTypeRotateX);
  else if (TextUtils::EqualsNoCase(type, "zoom"))
    effect = std::make_unique<CZoomEffect>(node, rect);
  if (effect)
    m_effects.push_back(std::move(effect));
}

CAnimation CAnimation::CreateFader(float start, float end, unsigned int delay, unsigned int length,
                                   AnimationType type)
{
  CAnimation animation;
  animation.m_type = type;
  animation.m_delay = delay;
  animation.m_length = length;
  animation.m_effects.push_back(std::make_unique<CFadeEffect>(start, end, delay, length));
  return animation;
}

void CAnimation::Animate(unsigned int time, bool startAnim)
{
  if (m_queuedProcess == AnimProcessNormal)
  {
    // A reverse run turns around where it stands.
    m_start = m_currentProcess == AnimProcessReverse ? time - m_amount : time;
    m_currentProcess = AnimProcessNormal;
  }
  else if (m_queuedProcess == AnimProcessReverse)
  {
    // m_start is set back so that the amount does not jump. With length 400 and amount 300 at time
    // 1000 it becomes 900; the elapsed 100 then gives 400 - 100 = 300 again.
    if (m_currentProcess == AnimProcessNormal)
      m_start = time - (m_length - m_amount);
    else if (m_currentProcess == AnimProcessNone)
      m_start = time;
    m_currentProcess = AnimProcessReverse;
  }
  // A normal start stays queued until startAnim is set, and until then m_start moves along with
  // time, which holds the animation at its beginning. A reverse run does not wait.
  if (startAnim || m_queuedProcess == AnimProcessReverse)
    m_queuedProcess = AnimProcessNone;

  // Unsigned arithmetic, so the difference stays right when the clock wraps round.
  const unsigned int elapsed = time - m_start;
  if (m_currentProcess == AnimProcessNormal)
  {
    if (elapsed < m_delay)
    {
      m_amount = 0;
      m_currentState = AnimStateDelayed;
    }
    else if (elapsed < m_length + m_delay)
    {
      m_amount = elapsed - m_delay;
      m_currentState = AnimStateInProcess;
    }
    else
    {
      m_amount = m_length;
      // The state is not set to applied while repeating, as RenderAnimation would then stop the
      // process.
      if (m_repeatAnim == AnimRepeatPulse && m_lastCondition)
      {
        m_currentProcess = AnimProcessReverse;
        m_start = time;
      }
      else if (m_repeatAnim == AnimRepeatLoop && m_lastCondition)
      {
        m_amount = 0;
        // The new round counts from now, so the delay is waited for again.
        m_start = time;
      }
      else
        m_currentState = AnimStateApplied;
    }
  }
  else if (m_currentProcess == AnimProcessReverse)
  {
    // The delay plays no part on the way back.
    if (elapsed < m_length)
    {
      m_amount = m_length - elapsed;
      m_currentState = AnimStateInProcess;
    }
    else
    {
      m_amount = 0;
      if (m_repeatAnim == AnimRepeatPulse && m_lastCondition)
      {
        m_currentProcess = AnimProcessNormal;
        m_start = time;
      }
      else
        m_currentState = AnimStateApplied;
    }
  }
}

// After the end the effects are no longer calculated, and their last transforms keep being applied
// while the state stays applied. Calculation must come before the process is cleared, because
// Calculate reads it for effects with neither delay nor length.
void CAnimation::RenderAnimation(TransformMatrix& matrix, const CPoint& center)
{
  if (m_currentProcess != AnimProcessNone)
    Calculate(center);
  // The state stays applied for the owner to read.
  if (m_currentState == AnimStateApplied)
  {
    m_currentProcess = AnimProcessNone;
    m_queuedProcess = AnimProcessNone;
  }
  if (m_currentState == AnimStateNone)
    return;
  for (const auto& effect : m_effects)
    matrix *= effect->GetTransform();
}

void CAnimation::ResetAnimation()
{
  m_queuedProcess = AnimProcessNone;
  m_currentProcess = AnimProcessNone;
  m_currentState = AnimStateNone;
}

// Jumps to the finished look without a run. Pulse and loop have no resting end, so they are put in
// process instead, pulse at its full amount on the way back and loop at its beginning.
void CAnimation::ApplyAnimation()
{
  m_queuedProcess = AnimProcessNone;
  if (m_repeatAnim == AnimRepeatPulse)
  {
    m_amount = m_length;
    m_currentProcess = AnimProcessReverse;
    m_currentState = AnimStateInProcess;
  }
  else if (m_repeatAnim == AnimRepeatLoop)
  {
    m_amount = 0;
    m_currentProcess = AnimProcessNormal;
    m_currentState = AnimStateInProcess;
  }
  else
  {
    m_currentProcess = AnimProcessNormal;
    m_currentState = AnimStateApplied;
    m_amount = m_length;
  }
  Calculate(CPoint());
}

void CAnimation::Calculate(const CPoint& center)
{
  for (const auto& effect : m_effects)
  {
    // Delay 100 plus amount 250 is time 350, which an effect of delay 200 and length 400 sees as
    // 150 / 400. One with neither delay nor length has no progress to compute: it takes its end
    // values in a normal run and its start values otherwise.
    if (effect->GetLength() != 0)
      effect->Calculate(m_delay + m_amount, center);
    else
      effect->ApplyState(m_currentProcess == AnimProcessNormal ? AnimStateApplied : AnimStateNone,
                         center);
  }
}

// Reacts to a change of the condition, not to its value, so a run is queued once and not on every
// call. When it turns false, an animation that is not reversible drops its effect at once.
void CAnimation::UpdateCondition(const CGUIListItem* item)
{
  if (m_condition.empty())
    return;
  const bool condition = EvaluateCondition(item);
  if (condition && !m_lastCondition)
    QueueAnimation(AnimProcessNormal);
  else if (!condition && m_lastCondition)
  {
    if (m_reversible)
      QueueAnimation(AnimProcessReverse);
    else
      ResetAnimation();
  }
  m_lastCondition = condition;
}

// Takes up the state the condition already calls for, with no run. m_lastCondition is set too, so
// the next UpdateCondition does not take an unchanged value for a change.
void CAnimation::SetInitialCondition()
{
  m_lastCondition = !m_condition.empty() && EvaluateCondition(nullptr);
  if (m_lastCondition)
    ApplyAnimation();
  else
    ResetAnimation();
}

bool CAnimation::EvaluateCondition(const CGUIListItem* item) const
{
  return GetServices<GUIInfoManagerServices>()->evaluateBool(m_condition, m_context, item);
}
