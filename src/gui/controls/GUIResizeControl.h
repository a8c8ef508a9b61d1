#pragma once

#include "gui/controls/GUISteppedControl.h"

// The skin's "resize": changes its own width and height within limits by
// fractional pixels, as the screen-calibration window does with the
// subtitle area.
class CGUIResizeControl : public CGUISteppedControl
{
public:
  CGUIResizeControl(int parentID, int controlID, float posX, float posY, float width, float height,
                    const CTextureInfo& textureFocus, const CTextureInfo& textureNoFocus);
  CGUIResizeControl(const CGUIResizeControl&) = default;
  ~CGUIResizeControl() override = default;
  CGUIResizeControl* Clone() const override { return new CGUIResizeControl(*this); }

  void AllocResources() override;

  // The allowed widths [x1, x2] and heights [y1, y2]; set by the window.
  void SetLimits(float x1, float y1, float x2, float y2);

protected:
  void StepBy(float dx, float dy) override;
  // Clamps the size into the limits and takes it.
  void Resize(float width, float height);

  float m_x1 = 0.0f;
  float m_x2 = 720.0f;
  float m_y1 = 0.0f;
  float m_y2 = 576.0f;
};
