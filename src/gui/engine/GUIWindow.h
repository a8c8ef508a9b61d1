#pragma once

#include "core/CriticalSection.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/InfoBool.h"
#include "gui/InfoColor.h"
#include "gui/SkinActionList.h"
#include "gui/SkinIncludes.h"
#include "gui/engine/GUIControlGroup.h"
#include "gui/lib/Resolution.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CAction;
class CFileItem;
class TiXmlElement;

// A screen of the interface: a control group that covers the screen, answers
// to one or more window ids, and builds its controls from a skin window
// file. Opened with GuiMsgWindowInit and closed with GuiMsgWindowDeinit; the
// window manager owns it and drives its frames. GUI thread, under the GUI
// lock, except the properties (own lock) and Close (any thread).
class CGUIWindow : public CGUIControlGroup
{
public:
  enum LOAD_TYPE : int
  {
    LOAD_EVERY_TIME = 0,
    LOAD_ON_GUI_INIT = 1,
    KEEP_IN_MEMORY = 2,
  };

  // Deeper groups in a window file are not read.
  static constexpr int MaxGroupDepth = 64;

  CGUIWindow(int id, const std::string& xmlFile);
  ~CGUIWindow() override;
  CGUIWindow* Clone() const override { return nullptr; }

  // ---- control slots ----
  void DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void DoRender() override;
  bool OnAction(const CAction& action) override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool OnMessage(CGUIMessage& message) override;
  void SetID(int id) override;
  bool HasID(int id) const override;
  void FreeResources(bool forceUnload = false) override;
  void DynamicResourceAlloc(bool on) override;
  void SetInitialVisibility() override;
  bool IsAnimating(AnimationType type) override;
  CPoint GetRenderPosition() const override;
  bool Animate(unsigned int currentTime) override;
  bool CheckAnimation(AnimationType type) override;
  void ClearAll() override;

  // ---- window slots ----
  virtual void FrameMove() {}
  virtual bool OnBackAction();
  virtual bool OnInfoAction() { return false; }
  virtual void ClearBackground();
  virtual void AllocResources(bool forceLoad = false);
  void AllocResources() override { AllocResources(false); }
  virtual bool IsDialog() const { return false; }
  virtual bool IsDialogRunning() const { return false; }
  virtual bool IsModalDialog() const { return false; }
  virtual bool IsMediaWindow() const { return false; }
  virtual bool HasListItems() const { return false; }
  virtual bool IsSoundEnabled() const { return true; }
  virtual std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0);
  virtual int GetViewContainerID() const { return 0; }
  virtual bool CanBeActivated() const { return true; }
  // Told when an activation was refused because CanBeActivated said no, so
  // that a window can tell the user why. GUI thread, GUI lock held; it must
  // not wait for a dialog (the activation may come from a client's call).
  virtual void OnActivationRefused() {}
  virtual bool IsActive() const;
  virtual void ResetControlStates();
  virtual void OnDeinitWindow(int nextWindowID);
  virtual bool LoadXML(const std::string& path, const std::string& lowerPath);
  virtual bool LoadAdditionalTags(TiXmlElement*) { return true; }
  virtual void SetDefaults();
  virtual void OnWindowUnload() {}
  virtual void OnWindowLoaded();
  virtual void OnInitWindow();
  virtual void SaveControlStates();
  virtual void RestoreControlStates();

  // ---- file ----
  bool Load(const std::string& fileName, bool absolutePath = false);
  bool Load(const TiXmlElement* root);
  bool Initialize();
  bool IsLoaded() const { return m_isLoaded; }
  void SetLoadType(LOAD_TYPE type) { m_loadPolicy = type; }
  LOAD_TYPE GetLoadType() const { return m_loadPolicy; }

  // ---- messages and closing ----
  bool OnMouseAction(const CAction& action);
  // The answer of the control that took a pointer or gesture action (the
  // gesture query answers with supported-gesture bits).
  EventResult DispatchMouseAction(const CAction& action);
  bool OnMove(int fromControl, int moveAction);
  // From any thread; another thread hands the close to the GUI thread.
  void Close(bool forceClose = false, int nextWindowID = 0, bool enableSound = true,
             bool bWait = true);
  void Close_Internal(bool forceClose = false, int nextWindowID = 0, bool enableSound = true);
  bool SendMessage(int message, int id, int param1 = 0, int param2 = 0);
  void GetControlLabel(int id, std::string& label);
  bool ControlGroupHasFocus(int groupID, int controlID);
  bool IsClosing() const { return m_closing; }
  bool IsWindowActive() const { return m_active; }
  void DisableAnimations() { m_animationsOn = false; }

  // ---- properties (any thread) ----
  void SetProperty(const std::string& key, const CVariant& value);
  CVariant GetProperty(const std::string& key) const;
  void ClearProperties();

  const std::vector<int>& GetIDRange() const { return m_windowIds; }
  void AddID(int id) { m_windowIds.push_back(id); }
  const CDisplayResolution& GetSkinResolution() const { return m_skinResolution; }
  // The resolution the window's control positions are given in (a script's
  // own window chooses it).
  void SetCoordsRes(const CDisplayResolution& resolution) { m_skinResolution = resolution; }
  int GetRenderOrder() const { return m_layerOrder; }
  void SetRenderOrder(int order) { m_layerOrder = order; }
  int GetPreviousWindow() const { return m_backTargetWindow; }
  int GetFocusOnClose() const { return m_focusOnClose; }
  int GetMenuControl() const { return m_menuTargetId; }
  int GetExclusiveControl() const { return m_pointerCaptureId; }
  uint32_t GetBackgroundColor() const { return m_backgroundColour; }
  const std::vector<CControlState>& GetSavedStates() const { return m_savedStates; }

protected:
  struct COrigin
  {
    float x = 0.0f;
    float y = 0.0f;
    INFO::InfoPtr condition;
  };

  // group null: the window itself.
  void LoadControl(const TiXmlElement* control, CGUIControlGroup* group, const CRect& rect,
                   int depth = 0);
  bool IncludeConditionsChanged() const;
  bool OnGuiThread() const;
  std::string XmlFile() const;

  mutable CCriticalSection m_lock;
  std::vector<int> m_windowIds;
  CDisplayResolution m_skinResolution{0.0f, 1280, 720};
  bool m_scaleToScreen = true;
  bool m_isLoaded = false;
  LOAD_TYPE m_loadPolicy = LOAD_EVERY_TIME;
  bool m_allocOnOpen = true;
  bool m_closing = false;
  bool m_active = false;
  CInfoColor m_backgroundColour{0xFF000000};
  int m_layerOrder = 0;
  std::vector<COrigin> m_origins;
  int m_focusOnClose = 0;
  std::vector<CControlState> m_savedStates;
  int m_backTargetWindow = 9999;
  bool m_animationsOn = true;
  CSkinActionList m_openActions;
  CSkinActionList m_closeActions;
  std::unique_ptr<TiXmlElement> m_parsedRoot;
  bool m_selfRunsActions = false;
  int m_pointerCaptureId = 0;
  int m_menuTargetId = 0;
  int m_menuReturnId = 0;
  // The skin names a property in any case (its conditions are read lower-cased).
  std::map<std::string, CVariant, NoCaseLess> m_properties;
  IncludeConditions m_includeResults;
};
