#pragma once

#include "gui/engine/GUIControl.h"
#include "rendering/gui/GUITextureD3D.h"

// The skin's "mover": moves itself within a range of locations by keys
// (faster while one direction repeats), analog moves and drags, as the
// screen-calibration window does with its corners. A focus texture pulses
// while focused.
class CGUIMoverControl : public CGUIControl
{
public:
  CGUIMoverControl(int parentID, int controlID, float posX, float posY, float width, float height,
                   const CTextureInfo& textureFocus, const CTextureInfo& textureNoFocus);
  CGUIMoverControl(const CGUIMoverControl&) = default;
  ~CGUIMoverControl() override = default;
  CGUIMoverControl* Clone() const override { return new CGUIMoverControl(*this); }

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

  // The allowed locations; set by the window that uses the mover.
  void SetLimits(int x1, int y1, int x2, int y2);
  void SetLocation(int locX, int locY, bool setPosition = true);
  int GetXLocation() const { return m_iLocationX; }
  int GetYLocation() const { return m_iLocationY; }
  void Move(int x, int y);

  const CGUITextureBase& GetFocusTexture() const { return m_imgFocus; }
  const CGUITextureBase& GetNoFocusTexture() const { return m_imgNoFocus; }

protected:
  void UpdateSpeed(int direction);
  // Clamps the location into the limits and moves there.
  void MoveTo(int x, int y);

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
  int m_x1 = 0;
  int m_x2 = 720;
  int m_y1 = 0;
  int m_y2 = 576;
  int m_iLocationX = 0;
  int m_iLocationY = 0;
};
