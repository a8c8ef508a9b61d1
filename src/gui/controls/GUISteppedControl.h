#pragma once

#include "gui/engine/GUIControl.h"
#include "rendering/gui/GUITextureD3D.h"

// A control that a window adjusts by steps: keys step it (faster while one
// direction repeats), analog moves and drags step it by their amounts, and
// select clicks it. A focus texture pulses while focused. What a step does
// is the derived control's.
class CGUISteppedControl : public CGUIControl
{
public:
  CGUISteppedControl(int parentID, int controlID, float posX, float posY, float width, float height,
                     const CTextureInfo& textureFocus, const CTextureInfo& textureNoFocus);
  CGUISteppedControl(const CGUISteppedControl&) = default;
  ~CGUISteppedControl() override = default;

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

  const CGUITextureBase& GetFocusTexture() const { return m_imgFocus; }
  const CGUITextureBase& GetNoFocusTexture() const { return m_imgNoFocus; }

protected:
  // One step of dx across and dy down, in pixels as they come (unrounded).
  virtual void StepBy(float dx, float dy) = 0;
  void UpdateSpeed(int direction);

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
};
