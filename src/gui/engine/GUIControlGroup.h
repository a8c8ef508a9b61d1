#pragma once

#include "gui/engine/GUIControl.h"

#include <map>
#include <vector>

// A control that holds other controls: drawn in order (later over earlier),
// found by id at any depth through one lookup, with the child that last had
// focus remembered. The base of windows, group lists and list item groups.
// Owns its children. GUI thread, under the GUI lock.
class CGUIControlGroup : public CGUIControl
{
public:
  using LookupMap = std::multimap<int, CGUIControl*>;

  CGUIControlGroup();
  CGUIControlGroup(int parentID, int controlID, float posX, float posY, float width, float height);
  // Clones every child.
  CGUIControlGroup(const CGUIControlGroup& other);
  ~CGUIControlGroup() override;
  CGUIControlGroup* Clone() const override { return new CGUIControlGroup(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  void RenderEx() override;
  // A group handles no action itself.
  bool OnAction(const CAction&) override { return false; }
  EventResult SendMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  void UnfocusFromPoint(const CPoint& point) override;
  bool OnMessage(CGUIMessage& message) override;
  bool HasID(int id) const override;
  bool HasVisibleID(int id) const override;
  bool HasFocus() const override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool on) override;
  bool CanFocus() const override;
  void SetInitialVisibility() override;
  void QueueAnimation(AnimationType type) override;
  bool IsAnimating(AnimationType type) override;
  bool HasAnimation(AnimationType type) override;
  void ResetAnimation(AnimationType type) override;
  void ResetAnimations() override;
  bool IsGroup() const override { return true; }
  void SaveStates(std::vector<CControlState>& states) override;

  virtual bool SendControlMessage(CGUIMessage& message);
  // The first control that can take focus: this group for its own id, else
  // a child (at any depth) with that id, or any for 0.
  virtual CGUIControl* GetFirstFocusableControl(int id);
  // A position below 0 or past the end appends. The group takes ownership.
  virtual void AddControl(CGUIControl* control, int position = -1);
  // Hands ownership back to the caller; false when the control is not in
  // the group at any depth.
  virtual bool RemoveControl(const CGUIControl* control);
  virtual void ClearAll();

  // The visible one of the controls with that id, else the first.
  CGUIControl* GetControl(int id) const;
  CGUIControl* GetFocusedControl() const;
  int GetFocusedControlID() const;
  bool InsertControlBefore(CGUIControl* control, const CGUIControl* insertPoint);
  void CollectContainers(std::vector<CGUIControl*>& containers) const;
  const LookupMap& GetLookup() const { return m_lookup; }
  const std::vector<CGUIControl*>& GetChildren() const { return m_children; }

  void SetDefaultControl(int id, bool always)
  {
    m_defaultControl = id;
    m_defaultAlways = always;
  }
  int GetDefaultControl() const { return m_defaultControl; }
  bool GetDefaultAlways() const { return m_defaultAlways; }
  void SetRenderFocusedLast(bool renderLast) { m_renderFocusedLast = renderLast; }
  bool GetRenderFocusedLast() const { return m_renderFocusedLast; }

protected:
  void AddToLookup(CGUIControl* control);
  void RemoveFromLookup(CGUIControl* control);
  // Whether the group may be reached at all: visible or allowed hidden
  // focus, and enabled.
  bool IsReachable() const;

  std::vector<CGUIControl*> m_children;
  LookupMap m_lookup;
  int m_defaultControl = 0;
  bool m_defaultAlways = false;
  int m_focusedControl = 0;
  bool m_renderFocusedLast = false;
};
