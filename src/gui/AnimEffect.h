#pragma once

#include "gui/AnimationTypes.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/TransformMatrix.h"

#include <memory>

class TiXmlElement;
class Tweener;

// One effect of an animation: turns the progress of its run into a
// transform. Copies share the tweener.
class CAnimEffect
{
public:
  enum EffectType : int
  {
    EffectTypeNone = 0,
    EffectTypeFade = 1,
    EffectTypeSlide = 2,
    EffectTypeRotateX = 3,
    EffectTypeRotateY = 4,
    EffectTypeRotateZ = 5,
    EffectTypeZoom = 6,
  };

  // Reads "time", "delay" and the tweener of an effect element.
  CAnimEffect(const TiXmlElement* node, EffectType effect);
  // A linear effect.
  CAnimEffect(unsigned int delay, unsigned int length, EffectType effect);
  virtual ~CAnimEffect();

  // time: ms since the animation's start.
  void Calculate(unsigned int time, const CPoint& center);
  void ApplyState(AnimationState state, const CPoint& center);

  const TransformMatrix& GetTransform() const { return m_matrix; }
  EffectType GetType() const { return m_effect; }
  unsigned int GetDelay() const { return m_delay; }
  // The delay and the run together.
  unsigned int GetLength() const { return m_delay + m_length; }

  // The easing of an element's "tween", "easing" and "acceleration"
  // attributes; linear when they name none.
  static std::shared_ptr<Tweener> GetTweener(const TiXmlElement* node);

protected:
  TransformMatrix m_matrix;
  EffectType m_effect;

private:
  virtual void ApplyEffect(float offset, const CPoint& center) = 0;

  unsigned int m_length = 0;
  unsigned int m_delay = 0;
  std::shared_ptr<Tweener> m_pTweener;
};

class CFadeEffect : public CAnimEffect
{
public:
  // Alphas in percent; a reverse trigger fades out unless told otherwise.
  CFadeEffect(const TiXmlElement* node, bool reverseDefaults);
  CFadeEffect(float start, float end, unsigned int delay, unsigned int length);

private:
  void ApplyEffect(float offset, const CPoint& center) override;

  float m_startAlpha;
  float m_endAlpha;
};

class CSlideEffect : public CAnimEffect
{
public:
  explicit CSlideEffect(const TiXmlElement* node);

private:
  void ApplyEffect(float offset, const CPoint& center) override;

  float m_startX = 0.0f;
  float m_startY = 0.0f;
  float m_endX = 0.0f;
  float m_endY = 0.0f;
};

class CRotateEffect : public CAnimEffect
{
public:
  // effect: one of the three rotation kinds.
  CRotateEffect(const TiXmlElement* node, EffectType effect);

private:
  void ApplyEffect(float offset, const CPoint& center) override;

  // Degrees, negated: a positive skin angle turns counter-clockwise on the
  // screen, whose y axis points down.
  float m_startAngle = 0.0f;
  float m_endAngle = 0.0f;
  bool m_autoCenter = false;
  CPoint m_center;
};

class CZoomEffect : public CAnimEffect
{
public:
  // rect: the control's rectangle, which four-value sizes are relative to.
  CZoomEffect(const TiXmlElement* node, const CRect& rect);

private:
  void ApplyEffect(float offset, const CPoint& center) override;

  // Percent.
  float m_startX = 100.0f;
  float m_startY = 100.0f;
  float m_endX = 100.0f;
  float m_endY = 100.0f;
  bool m_autoCenter = false;
  CPoint m_center;
};
