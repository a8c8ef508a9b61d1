#pragma once

#include "gui/AnimationTypes.h"

#include <memory>
#include <string>
#include <vector>

class CAnimEffect;
class CGUIListItem;
class CPoint;
class CRect;
class TiXmlElement;
class TransformMatrix;

// One skin animation of a window or control: its trigger, its effects and
// the state machine that runs them forwards and backwards. The owner advances
// it once a frame (Animate, then RenderAnimation) on the GUI thread.
class CAnimation
{
public:
  CAnimation();
  CAnimation(const CAnimation& other);
  CAnimation& operator=(const CAnimation& other);
  virtual ~CAnimation();

  // Reads an "animation" element; rect is what zooms are relative to. False
  // when the element gives nothing to run, in which case the owner drops the
  // animation.
  bool Create(const TiXmlElement* node, const CRect& rect, int context);
  void AddEffect(const std::string& type, const TiXmlElement* node, const CRect& rect);
  static CAnimation CreateFader(float start, float end, unsigned int delay, unsigned int length,
                                AnimationType type);

  void QueueAnimation(AnimationProcess process) { m_queuedProcess = process; }
  // time in ms. A queued forward run waits for startAnim.
  void Animate(unsigned int time, bool startAnim);
  // Multiplies the effects' transforms into matrix.
  void RenderAnimation(TransformMatrix& matrix, const CPoint& center);
  void ResetAnimation();
  // Jumps to the end without running.
  void ApplyAnimation();
  void Calculate(const CPoint& center);
  void UpdateCondition(const CGUIListItem* item = nullptr);
  void SetInitialCondition();

  AnimationType GetType() const { return m_type; }
  AnimationProcess GetProcess() const { return m_currentProcess; }
  AnimationProcess GetQueuedProcess() const { return m_queuedProcess; }
  AnimationState GetState() const { return m_currentState; }
  bool IsReversible() const { return m_reversible; }
  // "" when the animation has none.
  const std::string& GetCondition() const { return m_condition; }

private:
  bool EvaluateCondition(const CGUIListItem* item) const;

  AnimationType m_type = AnimTypeNone;
  bool m_reversible = true;
  std::string m_condition;
  int m_context = 0;
  AnimationRepeat m_repeatAnim = AnimRepeatNone;
  bool m_lastCondition = false;
  AnimationProcess m_queuedProcess = AnimProcessNone;
  AnimationProcess m_currentProcess = AnimProcessNone;
  AnimationState m_currentState = AnimStateNone;
  unsigned int m_start = 0;
  unsigned int m_length = 0;
  unsigned int m_delay = 0;
  // Position of the run: 0 at the start of the effects, m_length at their end.
  unsigned int m_amount = 0;
  std::vector<std::unique_ptr<CAnimEffect>> m_effects;
};
