#pragma once

struct GuiVertex;

// The state of the test pattern window that its drawing reads and writes,
// and the drawing operations its renderer implements. Choosing the pattern
// and calling BeginPattern, the pattern and EndPattern on every render is the
// window's own part, which arrives with the window base.
class CGUIWindowTestPattern
{
public:
  CGUIWindowTestPattern() = default;
  virtual ~CGUIWindowTestPattern() = default;
  CGUIWindowTestPattern(const CGUIWindowTestPattern&) = delete;
  CGUIWindowTestPattern& operator=(const CGUIWindowTestPattern&) = delete;

  virtual void DrawVerticalLines(int top, int left, int bottom, int right) = 0;
  virtual void DrawHorizontalLines(int top, int left, int bottom, int right) = 0;
  virtual void DrawCheckers(int top, int left, int bottom, int right) = 0;
  virtual void DrawBouncingRectangle(int top, int left, int bottom, int right) = 0;
  virtual void DrawContrastBrightnessPattern(int top, int left, int bottom, int right) = 0;
  virtual void DrawCircle(int originX, int originY, int radius) = 0;
  virtual void BeginPattern() = 0;
  virtual void EndPattern() = 0;

protected:
  // 0 contrast and brightness, 1 vertical lines, 2 horizontal lines,
  // 3 checkers, 4 bouncing square.
  int m_pattern = 0;
  int m_bounceX = 0;
  int m_bounceY = 0;
  int m_bounceDirectionX = 1;
  int m_bounceDirectionY = 1;
  int m_blinkFrame = 0;
  float m_white = 1.0f;
  float m_black = 0.0f;
};

// Draws the patterns through the GUI shader from one vertex buffer of its
// own, which grows to the largest list drawn.
class CGUIWindowTestPatternDX : public CGUIWindowTestPattern
{
public:
  CGUIWindowTestPatternDX() = default;
  ~CGUIWindowTestPatternDX() override;

  void DrawVerticalLines(int top, int left, int bottom, int right) override;
  void DrawHorizontalLines(int top, int left, int bottom, int right) override;
  void DrawCheckers(int top, int left, int bottom, int right) override;
  void DrawBouncingRectangle(int top, int left, int bottom, int right) override;
  void DrawContrastBrightnessPattern(int top, int left, int bottom, int right) override;
  void DrawCircle(int originX, int originY, int radius) override;
  void BeginPattern() override;
  void EndPattern() override;
  virtual void UpdateVertexBuffer(const GuiVertex* vertices, unsigned int count);

private:
  void DrawRectangle(float x, float y, float x2, float y2, unsigned int color);
  void DrawCircleEx(float originX, float originY, float radius, unsigned int color);
  // topology: D3D11_PRIMITIVE_TOPOLOGY
  void DrawVertices(const GuiVertex* vertices, unsigned int count, unsigned int topology);

  unsigned int m_vb = 0;
  unsigned int m_bufferWidth = 0;
};
