#pragma once

// Easing curves: map linear progress to eased progress. Immutable once
// built, so animations and their copies share them.

enum TweenerType : int
{
  EaseIn = 0,
  EaseOut = 1,
  EaseInOut = 2,
};

class Tweener
{
public:
  explicit Tweener(TweenerType easing = EaseOut) : m_tweenerType(easing) {}
  virtual ~Tweener() = default;

  // time in [0, duration]; the result runs from start to start + change.
  virtual float Tween(float time, float start, float change, float duration) const = 0;
  // Whether a scroll that goes on in the same direction may pick the curve up
  // half-way instead of easing in again.
  virtual bool HasResumePoint() const { return m_tweenerType == EaseInOut; }

  void SetEasing(TweenerType easing) { m_tweenerType = easing; }
  TweenerType GetEasing() const { return m_tweenerType; }

protected:
  TweenerType m_tweenerType;
};

class LinearTweener : public Tweener
{
public:
  float Tween(float time, float start, float change, float duration) const override;
  bool HasResumePoint() const override { return false; }
};

class QuadTweener : public Tweener
{
public:
  explicit QuadTweener(float acceleration = 1.0f) : m_a(acceleration) {}
  float Tween(float time, float start, float change, float duration) const override;

private:
  float m_a;
};

class CubicTweener : public Tweener
{
public:
  float Tween(float time, float start, float change, float duration) const override;
};

class SineTweener : public Tweener
{
public:
  float Tween(float time, float start, float change, float duration) const override;
};

class CircleTweener : public Tweener
{
public:
  float Tween(float time, float start, float change, float duration) const override;
};

class BackTweener : public Tweener
{
public:
  explicit BackTweener(float overshoot = 1.70158f) : m_s(overshoot) {}
  float Tween(float time, float start, float change, float duration) const override;

private:
  float m_s;
};

class BounceTweener : public Tweener
{
public:
  float Tween(float time, float start, float change, float duration) const override;
};

class ElasticTweener : public Tweener
{
public:
  // 0 for either picks the value that suits the change and duration.
  explicit ElasticTweener(float amplitude = 0.0f, float period = 0.0f) : m_a(amplitude), m_p(period)
  {}
  float Tween(float time, float start, float change, float duration) const override;

private:
  float m_a;
  float m_p;
};
