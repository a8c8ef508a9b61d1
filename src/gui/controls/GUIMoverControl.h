#pragma once

#include "gui/controls/GUISteppedControl.h"

// The skin's "mover": moves itself within a range of locations by whole
// pixels, as the screen-calibration window does with its corners.
class CGUIMoverControl : public CGUISteppedControl
{
public:
  CGUIMoverControl(int parentID, int controlID, float posX, float posY, float width, float height,
                   const CTextureInfo& textureFocus, const CTextureInfo& textureNoFocus);
  CGUIMoverControl(const CGUIMoverControl&) = default;
  ~CGUIMoverControl() override = default;
  CGUIMoverControl* Clone() const override { return new CGUIMoverControl(*this); }

  void AllocResources() override;

  // The allowed locations; set by the window that uses the mover.
  void SetLimits(int x1, int y1, int x2, int y2);
  void SetLocation(int locX, int locY, bool setPosition = true);
  int GetXLocation() const { return m_iLocationX; }
  int GetYLocation() const { return m_iLocationY; }
  void Move(int x, int y);

protected:
  // Each step's share is cut to whole pixels.
  void StepBy(float dx, float dy) override;
  // Clamps the location into the limits and moves there.
  void MoveTo(int x, int y);

  int m_x1 = 0;
  int m_x2 = 720;
  int m_y1 = 0;
  int m_y2 = 576;
  int m_iLocationX = 0;
  int m_iLocationY = 0;
};
