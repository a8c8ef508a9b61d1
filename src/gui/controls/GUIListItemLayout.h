#pragma once

#include "gui/GUIInfoBool.h"
#include "gui/InfoBool.h"
#include "gui/controls/GUIListGroup.h"
#include "gui/lib/DirtyRegion.h"

#include <string>

class CGUIListItem;
class CTextureInfo;
class TiXmlElement;
class CTextStyle;
struct GUIListItemServices;

// How one item of a container looks: a fixed-size group of controls bound to
// the item. The container keeps the skin's layouts; each item it shows owns
// a copy, which re-reads the item only after the item counted a change.
// GUI thread, under the GUI lock.
class CGUIListItemLayout
{
public:
  CGUIListItemLayout();
  // Clones the controls and shares the condition; the copy reads its item on
  // its first Process.
  CGUIListItemLayout(const CGUIListItemLayout& other);
  CGUIListItemLayout& operator=(const CGUIListItemLayout&) = delete;
  virtual ~CGUIListItemLayout();

  void LoadLayout(const TiXmlElement* layout, int context, bool focused);
  // The layout of a list made in code: a row texture (and a focused one), the
  // item's icon and its two labels.
  void CreateDefaultListLayout(float width, float height, bool focused, const CTextStyle& labelInfo,
                               const CTextStyle& labelInfo2, const CTextureInfo& texture,
                               const CTextureInfo& textureFocus, float texHeight, float iconWidth,
                               float iconHeight, const std::string& nofocusCondition,
                               const std::string& focusCondition);
  void Process(CGUIListItem* item, int parentID, unsigned int currentTime,
               CDirtyRegionList& dirtyregions);
  void Render();
  void SetWidth(float width);
  void SetInvalid() { m_invalidated = true; }

  // Vertical is 1, horizontal 0.
  float Size(int orientation) const { return orientation == 1 ? m_height : m_width; }
  float GetWidth() const { return m_width; }
  float GetHeight() const { return m_height; }
  bool IsFocusedLayout() const { return m_focused; }
  bool IsInvalidated() const { return m_invalidated; }
  // No condition is always usable.
  bool CheckCondition();
  const INFO::InfoPtr& GetCondition() const { return m_condition; }

  void SetFocusedSubItem(int subItem) { m_group.SetFocusedSubItem(subItem); }
  int GetFocusedSubItem() const { return m_group.GetFocusedSubItem(); }
  bool MoveLeft() { return m_group.MoveLeft(); }
  bool MoveRight() { return m_group.MoveRight(); }
  void SelectSubItemFromPoint(const CPoint& point) { m_group.SelectSubItemFromPoint(point); }

  CGUIListGroup& GetGroup() { return m_group; }
  const CGUIListGroup& GetGroup() const { return m_group; }

  // Fills the list item's table, through which items delete the layouts
  // they own.
  static void WireListItemServices(GUIListItemServices& services);

protected:
  void LoadControl(const TiXmlElement* control, CGUIControlGroup* group);

  CGUIListGroup m_group;
  float m_width = 0.0f;
  float m_height = 0.0f;
  bool m_focused = false;
  bool m_invalidated = true;
  // The item's change count when it was last read.
  unsigned int m_readChanges = 0;
  INFO::InfoPtr m_condition;
  CGUIInfoBool m_isPlaying;
};
