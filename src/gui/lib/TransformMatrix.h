#pragma once

#include <cmath>

// Affine 3D transform with an opacity factor. Row r holds the linear part in
// m[r][0..2] and the translation in m[r][3]. The identity flag is a shortcut
// for products: it is set only where the matrix is known to be the identity
// with full opacity, and never worked out from the values.
class TransformMatrix
{
public:
  TransformMatrix() { Reset(); }

  void Reset()
  {
    SetLinearIdentity();
    alpha = 1.0f;
    identity = true;
  }

  void SetTranslation(float x, float y, float z)
  {
    SetLinearIdentity();
    m[0][3] = x;
    m[1][3] = y;
    m[2][3] = z;
    alpha = 1.0f;
    identity = (x == 0.0f && y == 0.0f && z == 0.0f);
  }

  static TransformMatrix CreateTranslation(float x, float y)
  {
    TransformMatrix t;
    t.SetTranslation(x, y, 0.0f);
    return t;
  }

  static TransformMatrix CreateScaler(float sx, float sy, float sz = 1.0f)
  {
    TransformMatrix t;
    t.m[0][0] = sx;
    t.m[1][1] = sy;
    t.m[2][2] = sz;
    t.identity = (sx == 1.0f && sy == 1.0f && sz == 1.0f);
    return t;
  }

  // Scales about the centre (cx, cy), which stays where it is.
  void SetScaler(float sx, float sy, float cx, float cy)
  {
    SetRows({sx, 0.0f, 0.0f, cx * (1.0f - sx)}, {0.0f, sy, 0.0f, cy * (1.0f - sy)},
            {0.0f, 0.0f, 1.0f, 0.0f});
    alpha = 1.0f;
    identity = (sx == 1.0f && sy == 1.0f);
  }

  void SetFader(float a)
  {
    SetLinearIdentity();
    alpha = a;
    identity = (a == 1.0f);
  }

  // Rotations in radians about the given centre; ar is the pixel ratio of the
  // coordinate system (1 for square pixels).
  void SetXRotation(float angle, float y, float z, float ar = 1.0f)
  {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    SetRows({ar, 0.0f, 0.0f, 0.0f}, {0.0f, c / ar, -s / ar, (s * z - c * y) / ar + y},
            {0.0f, s, c, z - s * y - c * z});
    alpha = 1.0f;
    identity = (angle == 0.0f);
  }

  void SetYRotation(float angle, float x, float z, float ar = 1.0f)
  {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    SetRows({c, 0.0f, -s / ar, s * z / ar - c * x + x}, {0.0f, 1.0f, 0.0f, 0.0f},
            {s * ar, 0.0f, c, z - (x * ar * s + c * z)});
    alpha = 1.0f;
    identity = (angle == 0.0f);
  }

  void SetZRotation(float angle, float x, float y, float ar = 1.0f)
  {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    SetRows({c, -s / ar, 0.0f, s * y / ar - c * x + x}, {s * ar, c, 0.0f, y - (x * ar * s + c * y)},
            {0.0f, 0.0f, 1.0f, 0.0f});
    alpha = 1.0f;
    identity = (angle == 0.0f);
  }

  // this = this x right: right is applied to a point first.
  TransformMatrix& operator*=(const TransformMatrix& right)
  {
    if (right.identity)
      return *this;
    if (identity)
    {
      *this = right;
      return *this;
    }
    float product[3][4];
    for (int r = 0; r < 3; ++r)
    {
      for (int c = 0; c < 4; ++c)
      {
        product[r][c] = m[r][0] * right.m[0][c] + m[r][1] * right.m[1][c] + m[r][2] * right.m[2][c];
      }
      product[r][3] += m[r][3];
    }
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        m[r][c] = product[r][c];
    alpha *= right.alpha;
    identity = false;
    return *this;
  }

  TransformMatrix operator*(const TransformMatrix& right) const
  {
    TransformMatrix result(*this);
    result *= right;
    return result;
  }

  void TransformPosition(float& x, float& y, float& z) const
  {
    const float nx = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3];
    const float ny = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3];
    const float nz = m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3];
    x = nx;
    y = ny;
    z = nz;
  }

  // Screen point back to the plane z = 0, for pointer input. A collapsed
  // matrix (no inverse) leaves the point as it is.
  void InverseTransformPosition(float& x, float& y) const
  {
    const float det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    if (det == 0.0f)
      return;
    const float tx = x - m[0][3];
    const float ty = y - m[1][3];
    x = (m[1][1] * tx - m[0][1] * ty) / det;
    y = (m[0][0] * ty - m[1][0] * tx) / det;
  }

  float m[3][4];
  float alpha;
  bool identity;

private:
  struct Row
  {
    float v[4];
  };

  void SetRows(const Row& r0, const Row& r1, const Row& r2)
  {
    const Row* rows[3] = {&r0, &r1, &r2};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        m[r][c] = rows[r]->v[c];
  }

  void SetLinearIdentity()
  {
    SetRows({1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
  }
};
