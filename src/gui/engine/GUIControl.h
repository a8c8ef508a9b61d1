#pragma once

#include "gui/Animation.h"
#include "gui/GUIInfoBool.h"
#include "gui/InfoBool.h"
#include "gui/InfoColor.h"
#include "gui/SkinActionList.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/lib/DirtyRegion.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/TransformMatrix.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CAction;
class CGUIControlGroup;
class CGUIListItem;
class CGUIMessage;
class CPointerEventRecord;

// What a control did with a pointer event.
enum EventResult : int
{
  EventResultUnhandled = 0,
  EventResultHandled = 1,
};

// What a group remembers of itself when its window closes: its id and the
// id that had focus inside it.
struct CControlState
{
  CControlState(int id, int data) : m_id(id), m_data(data) {}
  int m_id;
  int m_data;
};

// The base of every element of a skinned window: identity, placement,
// visibility and enable state driven by skin conditions and animations,
// focus, navigation, animations with the transform they give, camera and
// depth, and the frame protocol the window drives: UpdateVisibility, then
// DoProcess, then DoRender. GUI thread, under the GUI lock; no locking of
// its own.
class CGUIControl
{
public:
  using ActionMap = std::map<int, CSkinActionList>;

  enum GUIVISIBLE : int
  {
    Hidden = 0,
    Delayed = 1,
    Visible = 2,
  };

  CGUIControl();
  CGUIControl(int parentID, int controlID, float posX, float posY, float width, float height);
  CGUIControl(const CGUIControl& other);
  CGUIControl& operator=(const CGUIControl&) = delete;

  virtual ~CGUIControl();
  virtual CGUIControl* Clone() const = 0;

  virtual void DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions);
  virtual void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions);
  virtual void DoRender();
  virtual void Render() {}
  // Drawn after everything else of the frame (video overlays and the like).
  virtual void RenderEx() {}

  virtual bool OnAction(const CAction& action);
  virtual bool OnUp();
  virtual bool OnDown();
  virtual bool OnLeft();
  virtual bool OnRight();
  virtual bool OnBack();
  virtual bool OnInfo();
  virtual bool OnNextControl();
  virtual bool OnPrevControl();
  virtual void OnFocus() {}
  virtual void OnUnFocus() {}

  // point is in the parent's coordinates.
  virtual EventResult SendMouseEvent(const CPoint& point, const CPointerEventRecord& event);
  // point is in the control's own coordinates.
  virtual EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event);
  virtual void UnfocusFromPoint(const CPoint& point);
  // Edges count as inside.
  virtual bool HitTest(const CPoint& point) const;

  virtual bool OnMessage(CGUIMessage& message);
  virtual int GetID() const { return m_controlID; }
  virtual void SetID(int id) { m_controlID = id; }
  virtual bool HasID(int id) const { return m_controlID == id; }
  virtual bool HasVisibleID(int id) const { return m_controlID == id && IsVisible(); }
  virtual bool HasFocus() const { return m_bHasFocus; }
  virtual void AllocResources();
  virtual void FreeResources(bool immediately = false);
  virtual void DynamicResourceAlloc(bool) {}
  virtual bool IsDynamicallyAllocated() const { return false; }
  virtual bool CanFocus() const;
  virtual bool IsVisible() const;
  bool HasVisibleCondition() const { return m_visibleCondition != nullptr; }
  // What the visibility condition gave at the last UpdateVisibility, before
  // animations and code-side hiding apply.
  bool IsVisibleFromSkinCondition() const { return m_visibleFromSkinCondition; }
  virtual bool IsDisabled() const { return !m_enabled; }
  virtual void SetPosition(float posX, float posY);
  virtual void SetHitRect(const CRect& rect, uint32_t color);
  virtual void SetCamera(const CPoint& camera);
  virtual void SetStereoFactor(float factor);
  virtual float GetXPosition() const { return m_posX; }
  virtual float GetYPosition() const { return m_posY; }
  virtual float GetWidth() const { return m_width; }
  virtual float GetHeight() const { return m_height; }
  virtual CRect CalcRenderRegion() const;
  virtual void SetFocus(bool focus);
  // The focus flag alone, with no focus animation and no redraw: for a
  // control drawn as focused for a pass while another one has the focus.
  void SetFocusFlag(bool focus) { m_bHasFocus = focus; }
  virtual void SetWidth(float width);
  virtual void SetHeight(float height);
  // visible false hides the control from code whatever its condition says;
  // visible true with setVisState also re-reads the condition.
  virtual void SetVisible(bool visible, bool setVisState = false);
  virtual void UpdateVisibility(const CGUIListItem* item = nullptr);
  // When a window opens: conditions take effect without animations.
  virtual void SetInitialVisibility();
  virtual void SetEnabled(bool enabled);
  virtual void SetInvalid() { m_bInvalidated = true; }
  virtual void SetPulseOnSelect(bool pulse) { m_pulseOnSelect = pulse; }
  virtual std::string GetDescription() const { return ""; }
  virtual std::string GetDescriptionByIndex(int) const { return ""; }
  virtual void QueueAnimation(AnimationType type);
  virtual bool IsAnimating(AnimationType type);
  virtual bool HasAnimation(AnimationType type);
  virtual void ResetAnimation(AnimationType type);
  virtual void ResetAnimations();
  virtual void UpdateInfo(const CGUIListItem* = nullptr) {}
  virtual void SetPushUpdates(bool pushUpdates) { m_pushedUpdates = pushUpdates; }
  virtual bool IsGroup() const { return false; }
  virtual bool IsContainer() const { return false; }
  virtual bool GetCondition(int, int) const { return false; }
  virtual void SaveStates(std::vector<CControlState>&) {}
  virtual CPoint GetRenderPosition() const { return CPoint(GetXPosition(), GetYPosition()); }
  virtual bool OnMouseOver(const CPoint& point);
  virtual bool CanFocusFromPoint(const CPoint& point) const;
  virtual bool UpdateColors();
  virtual bool Animate(unsigned int currentTime);
  virtual bool CheckAnimation(AnimationType type);

  // Sends GuiMsgMove for the direction when the control has focus.
  bool Navigate(int direction) const;
  bool SendWindowMessage(CGUIMessage& message) const;
  // "true" and "false" set the state at once; anything else becomes a
  // condition of the parent window.
  void SetVisibleCondition(const std::string& expression, const std::string& allowHiddenFocus = "");
  void SetEnableCondition(const std::string& expression);
  // An existing list with actions is kept unless replace is set.
  void SetNavigateAction(int actionID, const CSkinActionList& action, bool replace = true);
  void SetNavigateActions(const ActionMap& actions) { m_actions = actions; }
  // An empty list when there is none.
  CSkinActionList GetNavigateAction(int actionID) const;
  // checkConditions skips animations whose condition does not hold.
  CAnimation* FindAnimation(AnimationType type, bool checkConditions = false);
  void ApplyAnimationState(AnimationType type, AnimationProcess process, AnimationState state);
  CPoint GetScreenPosition() const;
  void SetAnimations(const std::vector<CAnimation>& animations);
  const std::vector<CAnimation>& GetAnimations() const { return m_animations; }
  void SetColorDiffuse(const CInfoColor& color) { m_diffuseColor = color; }

  int GetParentID() const { return m_parentID; }
  int GetControlType() const { return ControlType; }
  CGUIControlGroup* GetParentControl() const { return m_parentControl; }
  void SetParentControl(CGUIControlGroup* control) { m_parentControl = control; }
  const CRect& GetHitRect() const { return m_hitRect; }
  uint32_t GetHitColor() const { return m_hitColor; }
  const CInfoColor& GetColorDiffuse() const { return m_diffuseColor; }
  const CRect& GetRenderRegion() const { return m_renderRegion; }
  const TransformMatrix& GetTransform() const { return m_transform; }
  const CPoint& GetCamera() const { return m_camera; }
  bool HasCamera() const { return m_hasCamera; }
  float GetStereoFactor() const { return m_stereo; }
  bool GetPulseOnSelect() const { return m_pulseOnSelect; }
  bool IsInvalidated() const { return m_bInvalidated; }
  bool HasProcessed() const { return m_hasProcessed; }
  GUIVISIBLE GetVisibilityState() const { return m_visible; }
  void MarkDirtyRegion() { m_controlIsDirty = true; }
  bool IsControlDirty() const { return m_controlIsDirty; }

protected:
  // The point in the control's own coordinates: through the inverse of its
  // transform, first two rows only.
  CPoint ToLocal(const CPoint& point) const;
  // A pointer point reached from the parent's coordinates.
  static CPoint Inverse(const TransformMatrix& matrix, const CPoint& point);

  ActionMap m_actions;
  float m_posX = 0.0f;
  float m_posY = 0.0f;
  float m_height = 0.0f;
  float m_width = 0.0f;
  CRect m_hitRect;
  uint32_t m_hitColor = 0xFFFFFFFF;
  CInfoColor m_diffuseColor{0xFFFFFFFF};
  int m_controlID = 0;
  int m_parentID = 0;
  bool m_bHasFocus = false;
  bool m_bInvalidated = true;
  bool m_bAllocated = false;
  bool m_pulseOnSelect = false;
  int ControlType = GuiControlUnknown;
  CGUIControlGroup* m_parentControl = nullptr;
  INFO::InfoPtr m_visibleCondition;
  GUIVISIBLE m_visible = Visible;
  bool m_visibleFromSkinCondition = true;
  bool m_forceHidden = false;
  CGUIInfoBool m_allowHiddenFocus{false};
  bool m_hasProcessed = false;
  INFO::InfoPtr m_enableCondition;
  bool m_enabled = true;
  bool m_pushedUpdates = false;
  std::vector<CAnimation> m_animations;
  CPoint m_camera;
  bool m_hasCamera = false;
  float m_stereo = 0.0f;
  TransformMatrix m_transform;
  TransformMatrix m_cachedTransform;
  bool m_controlIsDirty = false;
  CRect m_renderRegion;
};
