#pragma once

// Points and rectangles of GUI (skin) and screen coordinates.

class CPoint
{
public:
  constexpr CPoint() = default;
  constexpr CPoint(float px, float py) : x(px), y(py) {}

  constexpr CPoint operator+(const CPoint& other) const { return {x + other.x, y + other.y}; }
  constexpr CPoint operator-(const CPoint& other) const { return {x - other.x, y - other.y}; }
  constexpr CPoint& operator+=(const CPoint& other)
  {
    x += other.x;
    y += other.y;
    return *this;
  }
  constexpr bool operator==(const CPoint& other) const = default;

  float x = 0.0f;
  float y = 0.0f;
};

// Left, top, right, bottom. A rectangle whose area is exactly 0 is empty.
class CRect
{
public:
  constexpr CRect() = default;
  constexpr CRect(float left, float top, float right, float bottom)
      : x1(left), y1(top), x2(right), y2(bottom)
  {}

  constexpr float Width() const { return x2 - x1; }
  constexpr float Height() const { return y2 - y1; }
  constexpr float Area() const { return Width() * Height(); }
  constexpr bool IsEmpty() const { return Area() == 0.0f; }

  // An empty rectangle takes the other's place; an empty other changes nothing.
  constexpr CRect& Union(const CRect& other)
  {
    if (IsEmpty())
    {
      *this = other;
      return *this;
    }
    if (other.IsEmpty())
      return *this;
    x1 = Min(x1, other.x1);
    y1 = Min(y1, other.y1);
    x2 = Max(x2, other.x2);
    y2 = Max(y2, other.y2);
    return *this;
  }

  // Clamps every edge into the other rectangle, so a rectangle outside it
  // collapses onto its nearest edge and becomes empty.
  constexpr CRect& Intersect(const CRect& other)
  {
    x1 = Clamp(x1, other.x1, other.x2);
    x2 = Clamp(x2, other.x1, other.x2);
    y1 = Clamp(y1, other.y1, other.y2);
    y2 = Clamp(y2, other.y1, other.y2);
    return *this;
  }

  constexpr bool operator==(const CRect& other) const = default;

  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;

private:
  static constexpr float Min(float a, float b) { return b < a ? b : a; }
  static constexpr float Max(float a, float b) { return a < b ? b : a; }
  static constexpr float Clamp(float v, float lo, float hi)
  {
    return v < lo ? lo : (v > hi ? hi : v);
  }
};
