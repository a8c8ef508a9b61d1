/*
 * Computes the easing curves. Each Tween takes the elapsed time t out of a duration d and returns
 * a value that starts at b and has changed by c at the end. The curves switch on the easing type;
 * the linear return after a switch serves a type outside the three known ones. Nothing here alters
 * a member, so one object can drive several movements at once. The duration must not be 0, since
 * the time is divided by it.
 */
#include "gui/Tweener.h"

#include <cmath>

namespace
{

constexpr float Pi = 3.1415927f;
constexpr float TwoPi = 6.2831855f;

// The bounce-out curve over [0, 1]. The thresholds compare in double, the
// offsets and the factor are single precision.
float BounceOut(float u)
{
  // 7.5625 is 2.75 squared, so the first arc reaches exactly 1 where the next one takes over, at u
  // = 1 / 2.75.
  constexpr float k = 7.5625f;
  if (u < 1.0 / 2.75)
    return k * u * u;
  if (u < 2.0 / 2.75)
  {
    // Centres u on this arc, which dips to 0.75 in the middle and is back at 1 at both edges:
    // there u is about 0.1818 off centre, and 7.5625 * 0.0331 gives the missing 0.25.
    u -= 0.54545456f;
    return k * u * u + 0.75f;
  }
  if (u < 2.5 / 2.75)
  {
    u -= 0.8181818f;
    return k * u * u + 0.9375f;
  }
  u -= 0.95454544f;
  return k * u * u + 0.984375f;
}

// The amplitude and the phase shift of the elastic curves for a change.
void ElasticShape(float change, float period, float& amplitude, float& shift)
{
  // An amplitude smaller than the change would hand asin a ratio beyond 1 and yield NaN. The
  // change itself is used instead, and a quarter period is what the formula below gives for a
  // ratio of 1.
  if (amplitude == 0.0f || amplitude < std::fabs(change))
  {
    amplitude = change;
    shift = period / 4.0f;
    return;
  }
  shift = period / (2.0f * Pi) * std::asin(change / amplitude);
}

} // namespace

float LinearTweener::Tween(float t, float b, float c, float d) const
{
  return c * t / d + b;
}

float QuadTweener::Tween(float t, float b, float c, float d) const
{
  const float a = m_a;
  switch (m_tweenerType)
  {
    case EaseIn:
    {
      const float p = t / d;
      // An a of 1 gives the pure square and 0 a straight line. At p = 1 the bracket is 1 whatever
      // a is, so the curve still ends at b + c.
      return c * p * (a * p + 1.0f - a) + b;
    }
    case EaseOut:
    {
      const float p = t / d;
      return -c * p * (a * p - 1.0f - a) + b;
    }
    case EaseInOut:
    {
      // q runs from 0 to 2, and the two halves meet at c / 2 when q is 1.
      const float q = t / (d / 2.0f);
      if (q < 1.0f)
        return (c / 2.0f) * q * (a * q + 1.0f - a) + b;
      // This ease-out form takes progress from 0 to 1, hence q - 1 where the cubic, circle and
      // back curves use q - 2.
      const float u = q - 1.0f;
      return c / 2.0f - (c / 2.0f) * u * (a * u - 1.0f - a) + b;
    }
  }
  return c * t / d + b;
}

float CubicTweener::Tween(float t, float b, float c, float d) const
{
  switch (m_tweenerType)
  {
    case EaseIn:
    {
      const float p = t / d;
      return c * p * p * p + b;
    }
    case EaseOut:
    {
      // u runs from -1 to 0, which turns the ease-in cube round into an ease-out.
      const float u = t / d - 1.0f;
      return c * (u * u * u + 1.0f) + b;
    }
    case EaseInOut:
    {
      const float q = t / (d / 2.0f);
      if (q < 1.0f)
        return c / 2.0f * q * q * q + b;
      const float u = q - 2.0f;
      return c / 2.0f * (u * u * u + 2.0f) + b;
    }
  }
  return c * t / d + b;
}

float SineTweener::Tween(float t, float b, float c, float d) const
{
  const float x = t / d * Pi;
  switch (m_tweenerType)
  {
    case EaseIn:
      return c * (1.0f - std::cos(x / 2.0f)) + b;
    case EaseOut:
      return c * std::sin(x / 2.0f) + b;
    case EaseInOut:
      return c / 2.0f * (1.0f - std::cos(x)) + b;
  }
  return c * t / d + b;
}

float CircleTweener::Tween(float t, float b, float c, float d) const
{
  switch (m_tweenerType)
  {
    case EaseIn:
    {
      const float p = t / d;
      // Time past the duration makes the root's argument negative and the result NaN, so t has to
      // stay within [0, d].
      return -c * (std::sqrt(1.0f - p * p) - 1.0f) + b;
    }
    case EaseOut:
    {
      const float u = t / d - 1.0f;
      return c * std::sqrt(1.0f - u * u) + b;
    }
    case EaseInOut:
    {
      const float q = t / (d / 2.0f);
      if (q < 1.0f)
        return -c / 2.0f * (std::sqrt(1.0f - q * q) - 1.0f) + b;
      const float u = q - 2.0f;
      return c / 2.0f * (std::sqrt(1.0f - u * u) + 1.0f) + b;
    }
  }
  return c * t / d + b;
}

float BackTweener::Tween(float t, float b, float c, float d) const
{
  const float s = m_s;
  switch (m_tweenerType)
  {
    case EaseIn:
    {
      const float p = t / d;
      // The bracket is negative until p reaches s / (s + 1), about 0.63 for the default s, so the
      // value first moves back behind its start.
      return c * p * p * ((s + 1.0f) * p - s) + b;
    }
    case EaseOut:
    {
      const float u = t / d - 1.0f;
      return c * (u * u * ((s + 1.0f) * u + s) + 1.0f) + b;
    }
    case EaseInOut:
    {
      // A stronger overshoot for the two halves; the member keeps its value.
      const float s2 = s * 1.525f;
      const float q = t / (d / 2.0f);
      if (q < 1.0f)
        return c / 2.0f * (q * q * ((s2 + 1.0f) * q - s2)) + b;
      const float u = q - 2.0f;
      return c / 2.0f * (u * u * ((s2 + 1.0f) * u + s2) + 2.0f) + b;
    }
  }
  return c * t / d + b;
}

float BounceTweener::Tween(float t, float b, float c, float d) const
{
  switch (m_tweenerType)
  {
    case EaseIn:
      // The bounce-out curve played backwards in time and turned upside down.
      return c - c * BounceOut((d - t) / d) + b;
    case EaseOut:
      return c * BounceOut(t / d) + b;
    case EaseInOut:
      if (t < d / 2.0f)
        return (c - c * BounceOut((d - 2.0f * t) / d) + b) / 2.0f + b;
      return c * BounceOut((2.0f * t - d) / d) / 2.0f + c / 2.0f + b;
  }
  return c * t / d + b;
}

float ElasticTweener::Tween(float t, float b, float c, float d) const
{
  // Working copies: the shape is derived anew for each change and duration, while a member of 0
  // goes on meaning "choose one".
  float amplitude = m_a;
  float period = m_p;
  float shift = 0.0f;
  switch (m_tweenerType)
  {
    case EaseIn:
    {
      // The ends are returned exactly. At t = 0 the formula can still leave up to 1/1024 of the
      // amplitude, as 2 to the power of -10 is not 0.
      if (t == 0.0f)
        return b;
      const float p = t / d;
      if (p == 1.0f)
        return b + c;
      if (period == 0.0f)
        period = d * 0.3f;
      ElasticShape(c, period, amplitude, shift);
      const float u = p - 1.0f;
      return b - amplitude * std::pow(2.0f, 10.0f * u) * std::sin((u * d - shift) * TwoPi / period);
    }
    case EaseOut:
    {
      if (t == 0.0f)
        return b;
      const float p = t / d;
      if (p == 1.0f)
        return b + c;
      if (period == 0.0f)
        period = d * 0.3f;
      ElasticShape(c, period, amplitude, shift);
      return b + c +
             amplitude * std::pow(2.0f, -10.0f * p) * std::sin((p * d - shift) * TwoPi / period);
    }
    case EaseInOut:
    {
      if (t == 0.0f)
        return b;
      const float q = t / (d / 2.0f);
      if (q == 2.0f)
        return b + c;
      // For a duration of 200 this gives a period of 90, against 60 in the one-sided curves.
      if (period == 0.0f)
        period = d * 0.3f * 1.5f;
      ElasticShape(c, period, amplitude, shift);
      const float u = q - 1.0f;
      const float wave = std::sin((u * d - shift) * TwoPi / period);
      if (q < 1.0f)
        return b - 0.5f * amplitude * std::pow(2.0f, 10.0f * u) * wave;
      return b + c + 0.5f * amplitude * std::pow(2.0f, -10.0f * u) * wave;
    }
  }
  return c * t / d + b;
}
