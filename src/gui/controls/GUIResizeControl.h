#pragma once

#include "gui/engine/GUIControl.h"
#include "rendering/gui/GUITextureD3D.h"

// The skin's "resize": changes its own width and height within limits by
// keys (faster while one direction repeats), analog moves and drags, as the
// screen-calibration window does with the subtitle area. A focus texture
// pulses while focused.
class CGUIResizeControl : public CGUIControl
{
public:
  CGUIResizeControl(int parentID, int controlID, float posX, float posY, float width, float height,
                    const CTextureInfo& textureFocus, const CTextureInfo& textureNoFocus);
  CGUIResizeControl(const CGUIResizeControl&) = default;
  ~CGUIResizeControl() override = default;
  CGUIResizeControl* Clone() const override { return new CGUIResizeControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  bool OnUp() override;
  bool OnDown() override;
  bool OnLeft() override;
  bool OnRight() override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  bool CanFocus() const override { return true; }
  void SetPosition(float posX, float posY) override;
  void SetInvalid() override;
  bool UpdateColors() override;

  // The allowed widths [x1, x2] and heights [y1, y2]; set by the window.
  void SetLimits(float x1, float y1, float x2, float y2);

  const CGUITextureBase& GetFocusTexture() const { return m_imgFocus; }
  const CGUITextureBase& GetNoFocusTexture() const { return m_imgNoFocus; }

protected:
  void UpdateSpeed(int direction);
  // Clamps the size into the limits and takes it.
  void Resize(float width, float height);

  CGUITextureD3D m_imgFocus;
  CGUITextureD3D m_imgNoFocus;
  unsigned int m_frameCounter = 0;
  unsigned int m_lastMoveTime = 0;
  // The time of the frame last processed: key steps come between frames.
  unsigned int m_frameTime = 0;
  int m_nDirection = 0;
  float m_fSpeed = 1.0f;
  float m_fAnalogSpeed = 2.0f;
  float m_fMaxSpeed = 10.0f;
  float m_fAcceleration = 0.2f;
  float m_x1 = 0.0f;
  float m_x2 = 720.0f;
  float m_y1 = 0.0f;
  float m_y2 = 576.0f;
};
