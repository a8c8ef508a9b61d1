#pragma once

#include "gui/engine/GUIControl.h"
#include "rendering/gui/GUITextureD3D.h"

#include <string>

// The skin's "scrollbar": the page control of a list, panel, text box or
// group list. The list tells it page size, total and offset in its own
// units; a user move goes back to the list as a page-change broadcast of
// the window.
class CGUIScrollBar : public CGUIControl
{
public:
  CGUIScrollBar(int parentID, int controlID, float posX, float posY, float width, float height,
                const CTextureInfo& backGroundTexture, const CTextureInfo& barTexture,
                const CTextureInfo& barTextureFocus, const CTextureInfo& nibTexture,
                const CTextureInfo& nibTextureFocus, int orientation, bool showOnePage);
  CGUIScrollBar(const CGUIScrollBar& other) = default;
  ~CGUIScrollBar() override = default;
  CGUIScrollBar* Clone() const override { return new CGUIScrollBar(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool OnMessage(CGUIMessage& message) override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  bool IsVisible() const override;
  void SetInvalid() override;
  std::string GetDescription() const override;
  bool UpdateColors() override;

  virtual void SetRange(int pageSize, int numItems);
  virtual bool SetFromPosition(const CPoint& point);

  // True when the offset moved.
  bool Move(int direction);
  int GetOffset() const { return m_offset; }
  int GetPageSize() const { return m_pageSize; }
  int GetNumItems() const { return m_numItems; }
  const CGUITextureBase& GetBar() const { return m_guiBarFocus; }

protected:
  template<typename F>
  void ForEachTexture(F&& f)
  {
    for (CGUITextureBase* texture :
         {&m_guiBackground, &m_guiBarNoFocus, &m_guiBarFocus, &m_guiNibNoFocus, &m_guiNibFocus})
      f(*texture);
  }
  bool UpdateBarSize();
  void ReportPageChange();

  CGUITextureD3D m_guiBackground;
  CGUITextureD3D m_guiBarNoFocus;
  CGUITextureD3D m_guiBarFocus;
  CGUITextureD3D m_guiNibNoFocus;
  CGUITextureD3D m_guiNibFocus;
  int m_numItems = 100;
  int m_pageSize = 10;
  int m_offset = 0;
  bool m_showOnePage;
  // 0 horizontal, 1 vertical.
  int m_orientation;
};
