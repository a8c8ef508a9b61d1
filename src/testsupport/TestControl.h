#pragma once

#include "gui/TextureInfo.h"
#include "gui/engine/GUIControl.h"
#include "input/lib/PointerEventRecord.h"
#include "rendering/gui/GUITextureD3D.h"

#include <vector>

namespace testsupport
{

// A control that draws one GUI texture over its rectangle, and counts what
// the control base hands it: for tests and benchmarks of the control base,
// groups, windows and the factory.
class CTestControl : public CGUIControl
{
public:
  CTestControl(int parentID, int controlID, float posX, float posY, float width, float height,
               const CTextureInfo& texture = CTextureInfo())
      : CGUIControl(parentID, controlID, posX, posY, width, height),
        m_texture(posX, posY, width, height, texture)
  {
    ControlType = GuiControlImage;
  }
  CTestControl(const CTestControl& other) = default;
  CTestControl* Clone() const override { return new CTestControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override
  {
    m_texture.SetDiffuseColor(m_diffuseColor);
    if (m_texture.Process(currentTime))
      MarkDirtyRegion();
    CGUIControl::Process(currentTime, dirtyregions);
  }
  void Render() override
  {
    ++renders;
    if (renderLog != nullptr)
      renderLog->push_back(GetID());
    m_texture.Render();
  }
  void AllocResources() override
  {
    CGUIControl::AllocResources();
    m_texture.AllocResources();
  }
  void FreeResources(bool immediately = false) override
  {
    CGUIControl::FreeResources(immediately);
    m_texture.FreeResources(immediately);
  }
  void SetPosition(float posX, float posY) override
  {
    CGUIControl::SetPosition(posX, posY);
    m_texture.SetPosition(posX, posY);
  }
  void SetWidth(float width) override
  {
    CGUIControl::SetWidth(width);
    m_texture.SetWidth(width);
  }
  void SetHeight(float height) override
  {
    CGUIControl::SetHeight(height);
    m_texture.SetHeight(height);
  }
  void OnFocus() override { ++focusCalls; }
  void OnUnFocus() override { ++unfocusCalls; }
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override
  {
    mousePoints.push_back(point);
    mouseStates.push_back(event.m_state);
    return mouseResult;
  }

  const CGUITextureD3D& Texture() const { return m_texture; }

  int renders = 0;
  int focusCalls = 0;
  int unfocusCalls = 0;
  // Where OnMouseEvent was called, in the control's own coordinates.
  std::vector<CPoint> mousePoints;
  std::vector<unsigned int> mouseStates;
  EventResult mouseResult = EventResultUnhandled;
  // When set, each Render appends the control's id.
  std::vector<int>* renderLog = nullptr;

private:
  CGUITextureD3D m_texture;
};

} // namespace testsupport
