/*
 * Checks the value types of the GUI coordinate code: display modes, affine transforms, rectangles
 * and the skin-to-screen transform. Most tests walk a table of named cases, so a failure prints
 * the row it came from. The helpers push a point through a matrix, compare two matrices with their
 * opacity and flag, and build a matrix that is far from the identity. The tests share no mutable
 * state and can run in any order.
 */
#include "gui/lib/Geometry.h"
#include "gui/lib/GraphicContextTypes.h"
#include "gui/lib/Resolution.h"
#include "gui/lib/TransformMatrix.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace
{

// Absolute slack for results that pass through sine, cosine or division. The cosine of a float
// quarter turn is about -4e-8 rather than 0, which EXPECT_FLOAT_EQ, being relative, would reject.
constexpr float kTolerance = 1e-4f;

// The point enters on the plane z = 0 and its resulting z is dropped, so mistakes in the third row
// do not show here.
CPoint Apply(const TransformMatrix& t, float x, float y)
{
  float z = 0.0f;
  t.TransformPosition(x, y, z);
  return {x, y};
}

// The flag is compared as well as the values, because a wrong flag would make later products skip
// a factor.
void ExpectSameMatrix(const TransformMatrix& a, const TransformMatrix& b)
{
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_FLOAT_EQ(a.m[r][c], b.m[r][c]) << "row " << r << " column " << c;
  EXPECT_FLOAT_EQ(a.alpha, b.alpha);
  EXPECT_EQ(a.identity, b.identity);
}

// Rotation with a non-square pixel ratio, opacity 0.5 and a translation, so that a lost or swapped
// part shows up. The flag ends up false.
TransformMatrix SomeMatrix()
{
  TransformMatrix t;
  t.SetZRotation(0.3f, 5.0f, 7.0f, 1.2f);
  TransformMatrix fade;
  fade.SetFader(0.5f);
  return t * fade * TransformMatrix::CreateTranslation(3.0f, -4.0f);
}

TEST(DisplayResolutionTest, ConstructorFillsTheRecord)
{
  const CDisplayResolution res(1.7777778f, 1920, 1080, "1080p");
  EXPECT_EQ(res.overscan, (DisplayOverscan{0, 0, 0, 0}));
  EXPECT_TRUE(res.fullScreen);
  EXPECT_EQ(res.screen, 0);
  EXPECT_EQ(res.width, 1920);
  EXPECT_EQ(res.height, 1080);
  EXPECT_EQ(res.screenWidth, 1920);
  EXPECT_EQ(res.screenHeight, 1080);
  EXPECT_EQ(res.blanking, 0);
  EXPECT_EQ(res.subtitles, 0);
  EXPECT_EQ(res.flags, 0u);
  EXPECT_EQ(res.refreshRate, 0.0f);
  EXPECT_EQ(res.mode, "1080p");
  EXPECT_NEAR(res.pixelRatio, 1.0f, kTolerance);

  struct Case
  {
    float aspect;
    int width;
    int height;
    // The expected ratio is written as width / height / aspect by hand: 720x576 at 4:3 gives 1.25
    // * 0.75 = 0.9375, and 720x480 at 16:9 gives 1.5 * 0.5625 = 0.84375.
    float pixelRatio;
  } cases[] = {
      {0.0f, 1920, 1080, 1.0f},
      {4.0f / 3.0f, 720, 576, 720.0f / 576.0f * 3.0f / 4.0f},
      {16.0f / 9.0f, 720, 480, 720.0f / 480.0f * 9.0f / 16.0f},
      // No height: no pixel shape, and no division by zero.
      {1.5f, 640, 0, 1.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(CDisplayResolution(c.aspect, c.width, c.height).pixelRatio, c.pixelRatio,
                kTolerance)
        << c.width << "x" << c.height << " aspect " << c.aspect;

  CDisplayResolution copy;
  EXPECT_EQ(copy.width, 1280);
  EXPECT_EQ(copy.height, 720);
  copy = res;
  EXPECT_EQ(copy.mode, "1080p");
  copy = copy;
  EXPECT_EQ(copy.mode, "1080p");
}

TEST(TransformMatrixTest, IdentityFlaggedFactorsLeaveTheOtherUnchanged)
{
  const TransformMatrix other = SomeMatrix();
  const TransformMatrix identity;
  // A flagged right factor returns early; a flagged left factor is replaced by the whole right
  // one, including its opacity and flag.
  ExpectSameMatrix(other * identity, other);
  ExpectSameMatrix(identity * other, other);

  // The flag, not the values, decides: an unflagged identity still makes
  // the product unflagged.
  TransformMatrix unflagged;
  unflagged.identity = false;
  TransformMatrix product = identity * unflagged;
  EXPECT_FALSE(product.identity);
  // Neither factor is flagged here, so the full multiplication runs, and that clears the flag
  // whatever the values are.
  product = unflagged * unflagged;
  EXPECT_FALSE(product.identity);
}

TEST(TransformMatrixTest, IdentityFlagOfTheSetters)
{
  struct Case
  {
    const char* name;
    TransformMatrix matrix;
    bool identity;
  };
  auto make = [](auto setter) {
    TransformMatrix t;
    // The setters must overwrite whatever was there: a leftover translation of 1, 2, 3 would fail
    // the comparison with a fresh matrix below.
    t.SetTranslation(1.0f, 2.0f, 3.0f); // dirty it first
    setter(t);
    return t;
  };
  const Case cases[] = {
      {"translation 0", make([](TransformMatrix& t) { t.SetTranslation(0, 0, 0); }), true},
      {"translation z", make([](TransformMatrix& t) { t.SetTranslation(0, 0, 1); }), false},
      {"scaler 1 1", make([](TransformMatrix& t) { t.SetScaler(1, 1, 30, 40); }), true},
      {"scaler 2 1", make([](TransformMatrix& t) { t.SetScaler(2, 1, 30, 40); }), false},
      {"fader 1", make([](TransformMatrix& t) { t.SetFader(1); }), true},
      {"fader 0.5", make([](TransformMatrix& t) { t.SetFader(0.5f); }), false},
      {"x rotation 0", make([](TransformMatrix& t) { t.SetXRotation(0, 3, 4, 1); }), true},
      {"y rotation 1", make([](TransformMatrix& t) { t.SetYRotation(1, 3, 4, 1); }), false},
      {"z rotation 0", make([](TransformMatrix& t) { t.SetZRotation(0, 3, 4, 1); }), true},
      {"create scaler 1", TransformMatrix::CreateScaler(1, 1, 1), true},
      {"create scaler z", TransformMatrix::CreateScaler(1, 1, 2), false},
      {"create translation", TransformMatrix::CreateTranslation(0, 1), false},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.matrix.identity, c.identity) << c.name;
    // A set flag promises identity values, so those rows are compared in full. Zero rotations
    // leave some entries at -0.0, which EXPECT_FLOAT_EQ accepts as 0.
    if (c.identity)
      ExpectSameMatrix(c.matrix, TransformMatrix());
  }
  TransformMatrix fader;
  fader.SetFader(0.25f);
  EXPECT_FLOAT_EQ(fader.alpha, 0.25f);
  EXPECT_FLOAT_EQ(Apply(fader, 3, 4).x, 3.0f);
}

TEST(TransformMatrixTest, PointsThroughTheSetters)
{
  const float halfPi = std::numbers::pi_v<float> / 2.0f;
  struct Case
  {
    const char* name;
    TransformMatrix matrix;
    CPoint in;
    CPoint out;
  };
  auto make = [](auto setter) {
    TransformMatrix t;
    setter(t);
    return t;
  };
  // SetScaler(2, 2, 10, 10) adds 10 * (1 - 2) = -10 to each axis, so 10 maps to 20 - 10 = 10 and 0
  // maps to -10. A positive z rotation turns +x towards +y: about (5, 5), the offset (1, 0)
  // becomes (0, 1), which takes (6, 5) to (5, 6).
  const Case cases[] = {
      {"scaler centre stays",
       make([](TransformMatrix& t) { t.SetScaler(2, 2, 10, 10); }),
       {10, 10},
       {10, 10}},
      {"scaler origin",
       make([](TransformMatrix& t) { t.SetScaler(2, 2, 10, 10); }),
       {0, 0},
       {-10, -10}},
      {"z rotation quarter",
       make([&](TransformMatrix& t) { t.SetZRotation(halfPi, 0, 0, 1); }),
       {1, 0},
       {0, 1}},
      {"z rotation centre stays",
       make([&](TransformMatrix& t) { t.SetZRotation(0.7f, 5, 6, 1.3f); }),
       {5, 6},
       {5, 6}},
      {"z rotation about centre",
       make([&](TransformMatrix& t) { t.SetZRotation(halfPi, 5, 5, 1); }),
       {6, 5},
       {5, 6}},
      {"y rotation centre stays",
       make([&](TransformMatrix& t) { t.SetYRotation(0.7f, 5, 0, 1.0f); }),
       {5, 9},
       {5, 9}},
      {"x rotation centre stays",
       make([&](TransformMatrix& t) { t.SetXRotation(0.7f, 6, 0, 1.0f); }),
       {8, 6},
       {8, 6}},
      {"translation", TransformMatrix::CreateTranslation(3, -2), {1, 1}, {4, -1}},
      {"scaler", TransformMatrix::CreateScaler(2, 3), {1, 1}, {2, 3}},
  };
  for (const auto& c : cases)
  {
    const CPoint p = Apply(c.matrix, c.in.x, c.in.y);
    EXPECT_NEAR(p.x, c.out.x, kTolerance) << c.name;
    EXPECT_NEAR(p.y, c.out.y, kTolerance) << c.name;
  }
}

TEST(TransformMatrixTest, ProductAppliesTheRightFactorFirst)
{
  // Move then scale versus scale then move.
  const TransformMatrix move = TransformMatrix::CreateTranslation(10, 20);
  const TransformMatrix scale = TransformMatrix::CreateScaler(2, 3);
  // Scaling first gives (2, 3), then the move gives (12, 23). In the other order the move gives
  // (11, 21), which scales to (22, 63).
  CPoint p = Apply(move * scale, 1, 1);
  EXPECT_FLOAT_EQ(p.x, 12.0f);
  EXPECT_FLOAT_EQ(p.y, 23.0f);
  p = Apply(scale * move, 1, 1);
  EXPECT_FLOAT_EQ(p.x, 22.0f);
  EXPECT_FLOAT_EQ(p.y, 63.0f);

  TransformMatrix a;
  a.SetFader(0.5f);
  TransformMatrix b = TransformMatrix::CreateScaler(2, 2);
  // Neither factor is flagged, so the opacities multiply: 0.5 * 0.5 = 0.25.
  b.alpha = 0.5f;
  a *= b;
  EXPECT_FLOAT_EQ(a.alpha, 0.25f);
  EXPECT_FALSE(a.identity);

  // The product equals applying the factors in turn.
  const TransformMatrix m1 = SomeMatrix();
  TransformMatrix m2;
  // An x rotation mixes y and z, so the third row and column of the product count too.
  m2.SetXRotation(0.4f, 2, 3, 1.1f);
  float x = 3, y = 4, z = 5;
  // m2 goes first because it is the right factor of the product below.
  m2.TransformPosition(x, y, z);
  m1.TransformPosition(x, y, z);
  float px = 3, py = 4, pz = 5;
  (m1 * m2).TransformPosition(px, py, pz);
  EXPECT_NEAR(px, x, kTolerance);
  EXPECT_NEAR(py, y, kTolerance);
  EXPECT_NEAR(pz, z, kTolerance);
}

TEST(TransformMatrixTest, InversePositionUndoesTheFirstTwoRows)
{
  // The inverse solves only the upper left 2x2 part and the translation, which is enough because
  // the point started at z = 0. The determinant here is about 2 * 0.5 = 1, as the rotation adds no
  // scale.
  TransformMatrix t = TransformMatrix::CreateTranslation(30, 40) *
                      TransformMatrix::CreateScaler(2, 0.5f);
  TransformMatrix rot;
  rot.SetZRotation(0.6f, 100, 50, 1.0f);
  t *= rot;
  const CPoint screen = Apply(t, 123, 77);
  float x = screen.x;
  float y = screen.y;
  t.InverseTransformPosition(x, y);
  // Coordinates in the hundreds lose more to rounding in a float round trip, hence a wider
  // tolerance than elsewhere.
  EXPECT_NEAR(x, 123.0f, 1e-3f);
  EXPECT_NEAR(y, 77.0f, 1e-3f);

  // A control zoomed to nothing has no inverse; the point stays finite.
  const TransformMatrix collapsed = TransformMatrix::CreateScaler(0, 0);
  // The determinant is 0, so the method returns before dividing.
  x = 5;
  y = 6;
  collapsed.InverseTransformPosition(x, y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

TEST(RectTest, UnionAndIntersection)
{
  struct Case
  {
    const char* name;
    CRect a;
    CRect b;
    CRect unionAB;
    CRect intersectAB;
  };
  // Intersect clamps edge by edge: {0, 0, 0, 5} into {1, 1, 2, 2} moves both x edges to 1 and the
  // y edges to 1 and 2, leaving zero width. The union of disjoint rectangles also covers the gap
  // between them.
  const Case cases[] = {
      {"empty with full", {0, 0, 0, 5}, {1, 1, 2, 2}, {1, 1, 2, 2}, {1, 1, 1, 2}},
      {"full with empty", {1, 1, 2, 2}, {0, 0, 0, 5}, {1, 1, 2, 2}, {0, 1, 0, 2}},
      {"overlapping", {0, 0, 10, 10}, {5, 5, 20, 15}, {0, 0, 20, 15}, {5, 5, 10, 10}},
      {"inside", {2, 2, 4, 4}, {0, 0, 10, 10}, {0, 0, 10, 10}, {2, 2, 4, 4}},
      {"disjoint", {0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 30, 30}, {20, 20, 20, 20}},
  };
  for (const auto& c : cases)
  {
    // Union and Intersect change the rectangle they are called on, so each works on its own copy.
    CRect u = c.a;
    u.Union(c.b);
    EXPECT_EQ(u, c.unionAB) << c.name;
    CRect i = c.a;
    i.Intersect(c.b);
    EXPECT_EQ(i, c.intersectAB) << c.name;
  }
  EXPECT_TRUE(CRect(20, 20, 20, 20).IsEmpty());
  // The area is -1 * -1 = 1, and only an area of exactly 0 counts as empty.
  EXPECT_FALSE(CRect(0, 0, -1, -1).IsEmpty()); // negative extents are not empty
  const CRect r(1, 2, 4, 8);
  EXPECT_FLOAT_EQ(r.Width(), 3.0f);
  EXPECT_FLOAT_EQ(r.Height(), 6.0f);
  EXPECT_FLOAT_EQ(r.Area(), 18.0f);
}

TEST(GraphicContextTypesTest, GuiTransformResets)
{
  GuiTransform t;
  // Matrix and both scales start away from their defaults, so a member that Reset skipped would be
  // noticed.
  t.matrix = TransformMatrix::CreateScaler(2, 2);
  t.scaleX = 0.5f;
  t.scaleY = 0.25f;
  t.Reset();
  EXPECT_TRUE(t.matrix.identity);
  EXPECT_FLOAT_EQ(t.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(t.scaleY, 1.0f);
}

} // namespace
