/*
 * Loads a window from its skin file, opens and closes it, and routes actions, pointer events and
 * messages to its controls. The init message allocates and, where needed, loads the file, then
 * OnInitWindow restores saved states and focus; the deinit message saves them before resources are
 * freed. AllocResources decides between keeping the loaded controls and building them again from
 * the stored XML tree or from disk. Focus changes go through the set-focus message, whether they
 * come from navigation, the pointer or the menu action. Calls from other threads reach the GUI
 * thread through the messenger.
 */
#include "gui/engine/GUIWindow.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/engine/ControlProfiler.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/engine/GUIControlServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "rendering/RenderSystemBase.h"
#include "rendering/gui/FontManagerServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

using namespace MIVO::MESSAGING;

namespace
{

const char* LoadTypeName(int type)
{
  switch (type)
  {
    case CGUIWindow::LOAD_ON_GUI_INIT:
      return "LOAD_ON_GUI_INIT";
    case CGUIWindow::KEEP_IN_MEMORY:
      return "KEEP_IN_MEMORY";
    default:
      return "LOAD_EVERY_TIME";
  }
}

// A number beyond a float's range, or none at all, cannot place anything.
bool FitsFloat(double value)
{
  // Checked before the cast because converting a double outside the float range is undefined. 1e39
  // is finite as a double but larger than any float, so it is refused.
  return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

// "%lf" into a float; false leaves the value as it was.
bool ReadFloatAttribute(const TiXmlElement* element, const char* name, float& value)
{
  // sscanf stops at the first character that is no part of the number, so "12px" reads as 12.
  const char* text = element->Attribute(name);
  double parsed = 0.0;
  if (text == nullptr || std::sscanf(text, "%lf", &parsed) != 1 || !FitsFloat(parsed))
    return false;
  value = static_cast<float>(parsed);
  return true;
}

// atof, with 0 for what no float holds.
float ReadFloat(const char* text)
{
  const double parsed = std::atof(text);
  return FitsFloat(parsed) ? static_cast<float>(parsed) : 0.0f;
}

const char* Text(const TiXmlElement* element)
{
  // Null for an empty element or one whose first child is not text, so callers test before use.
  // The pointer belongs to the element and lasts only as long as its tree.
  const TiXmlNode* child = element->FirstChild();
  return child != nullptr && child->Type() == TiXmlNode::TINYXML_TEXT ? child->Value() : nullptr;
}

bool IsPointerAction(int id)
{
  return id >= ActionMouseStart && id <= ActionMouseEnd;
}

bool IsGestureAction(int id)
{
  return id >= ActionGestureNotify && id <= ActionGestureEnd;
}

} // namespace

CGUIWindow::CGUIWindow(int id, const std::string& xmlFile)
{
  CGUIWindow::SetID(id);
  // The file name is kept as a property, where XmlFile reads it back. With an empty name
  // AllocResources loads nothing.
  SetProperty("xmlfile", xmlFile);
  CGUIWindow::SetDefaults();
}

CGUIWindow::~CGUIWindow() = default;

void CGUIWindow::SetID(int id)
{
  CGUIControlGroup::SetID(id);
  // Replaces the whole list, so further ids for the same window have to be added after this call.
  m_windowIds.clear();
  m_windowIds.push_back(id);
}

bool CGUIWindow::HasID(int id) const
{
  return std::find(m_windowIds.begin(), m_windowIds.end(), id) != m_windowIds.end();
}

// ------------------------------------------------------------ properties --

void CGUIWindow::SetProperty(const std::string& key, const CVariant& value)
{
  CScopedLock lock(m_lock);
  m_properties[key] = value;
}

CVariant CGUIWindow::GetProperty(const std::string& key) const
{
  // Hands out a copy made under the lock, an empty variant for an unknown key, so that no caller
  // keeps a reference into the map.
  CScopedLock lock(m_lock);
  const auto found = m_properties.find(key);
  return found == m_properties.end() ? CVariant() : found->second;
}

void CGUIWindow::ClearProperties()
{
  CScopedLock lock(m_lock);
  m_properties.clear();
}

std::string CGUIWindow::XmlFile() const
{
  return GetProperty("xmlfile").asString();
}

bool CGUIWindow::OnGuiThread() const
{
  return GetServices<MessengerServices>()->isApplicationThread();
}

// ------------------------------------------------------------- the file --

void CGUIWindow::SetDefaults()
{
  // Runs at construction and again in each load before the tags are read, so a value from the
  // earlier load does not survive when its tag is gone. The visibility condition is not reset
  // here; ClearAll drops it.
  m_layerOrder = 0;
  SetDefaultControl(0, false);
  m_posX = m_posY = m_width = m_height = 0.0f;
  m_backTargetWindow = 9999;
  m_animations.clear();
  m_origins.clear();
  m_hasCamera = false;
  m_stereo = 0.0f;
  m_animationsOn = true;
  m_backgroundColour = CInfoColor(0xFF000000);
  // Covers the whole skin area until a hitrect tag narrows it. Load has to find the skin path
  // first, as that call is handed m_skinResolution to fill.
  m_hitRect = CRect(0.0f, 0.0f, static_cast<float>(m_skinResolution.width),
                    static_cast<float>(m_skinResolution.height));
  m_menuTargetId = 0;
  m_menuReturnId = 0;
}

bool CGUIWindow::Load(const std::string& fileName, bool absolutePath)
{
  // True here does not prove that there are controls: without skin includes nothing is read.
  // m_isLoaded tells whether the window is loaded.
  if (m_isLoaded || GetServices<GUIWindowManagerServices>()->getSkinIncludes() == nullptr)
    return true;

  CLog::Log(LOGINFO, "Loading skin file: %s, load type: %s", fileName.c_str(),
            LoadTypeName(m_loadPolicy));

  std::string path = fileName;
  std::string lowerPath;
  if (!absolutePath)
  {
    const auto skin = GetServices<FontManagerServices>();
    std::string lower = fileName;
    TextUtils::ToLower(lower);
    lowerPath = skin->getSkinPath(lower, &m_skinResolution);
    // Comes after the lower-case lookup so that the name as written has the last word on
    // m_skinResolution.
    path = skin->getSkinPath(fileName, &m_skinResolution);
  }
  return LoadXML(path, lowerPath);
}

bool CGUIWindow::LoadXML(const std::string& path, const std::string& lowerPath)
{
  // The tree outlives an unforced unload, so a window that is rebuilt at each opening need not
  // read its file again. FreeResources(true) drops it, and the next load goes to disk.
  if (m_parsedRoot)
  {
    CLog::Log(LOGDEBUG, "Using already stored xml root node for %s", path.c_str());
    return Load(m_parsedRoot.get());
  }

  CVRINTinyXML document;
  std::string lowered = path;
  TextUtils::ToLower(lowered);
  // Three spellings, for file systems that tell case apart: the path as given, the path all in
  // lower case, then the path found for the lower-case file name alone.
  if (!document.LoadFile(path) && !document.LoadFile(lowered) &&
      (lowerPath.empty() || !document.LoadFile(lowerPath)))
  {
    CLog::Log(LOGERROR, "unable to load:%s, Line %d\n%s", path.c_str(), document.ErrorRow(),
              document.ErrorDesc());
    // The window keeps its ids: the registry still files it under them.
    return false;
  }
  if (document.RootElement() == nullptr)
    return false;
  // Cloned because the document deletes its own tree when this function returns.
  m_parsedRoot.reset(static_cast<TiXmlElement*>(document.RootElement()->Clone()));
  return Load(m_parsedRoot.get());
}

bool CGUIWindow::Load(const TiXmlElement* root)
{
  if (root == nullptr)
    return false;
  if (!TextUtils::EqualsNoCase(root->ValueStr(), "window"))
  {
    CLog::Log(LOGERROR, "file : XML file doesnt contain <window>");
    return false;
  }

  // Includes are expanded in a copy, so m_parsedRoot keeps them unresolved and a later load can
  // choose differently when their conditions have changed.
  std::unique_ptr<TiXmlElement> copy(static_cast<TiXmlElement*>(root->Clone()));
  CGraphicContext::GetInstance().SetScalingResolution(m_skinResolution, m_scaleToScreen);

  m_includeResults.clear();
  // Notes each include condition with the value it had, which IncludeConditionsChanged compares
  // later.
  if (CSkinIncludes* includes = GetServices<GUIWindowManagerServices>()->getSkinIncludes())
    includes->Resolve(copy.get(), &m_includeResults);

  // Has to precede the loop below, or it would wipe what the tags set.
  SetDefaults();
  m_openActions = CSkinActionList();
  m_closeActions = CSkinActionList();
  CGUIControlFactory::ReadActionList(copy.get(), "onload", m_openActions);
  CGUIControlFactory::ReadActionList(copy.get(), "onunload", m_closeActions);

  const auto info = GetServices<GUIInfoManagerServices>();
  const CRect skinRect(0.0f, 0.0f, static_cast<float>(m_skinResolution.width),
                       static_cast<float>(m_skinResolution.height));
  // Tags are taken in document order. For single values such as zorder the last one wins, while
  // animations, origins and controls add up.
  for (const TiXmlElement* child = copy->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement())
  {
    const std::string& name = child->ValueStr();
    const char* text = Text(child);
    if (name == "backgroundcolor" && text != nullptr)
    {
      m_backgroundColour.Parse(text, GetID());
    }
    else if (name == "hitrect")
    {
      CGUIControlFactory::ReadHitRect(copy.get(), m_hitRect);
    }
    else if (name == "previouswindow" && text != nullptr)
    {
      m_backTargetWindow = CButtonTranslator::TranslateWindow(text);
    }
    else if (name == "defaultcontrol" && text != nullptr)
    {
      const char* always = child->Attribute("always");
      SetDefaultControl(std::atoi(text),
                        always != nullptr && TextUtils::EqualsNoCase(always, "true"));
    }
    else if (name == "menucontrol" && text != nullptr)
    {
      m_menuTargetId = std::atoi(text);
    }
    else if (name == "visible" && text != nullptr)
    {
      std::string condition;
      std::string allowHiddenFocus;
      CGUIControlFactory::ReadVisibleCondition(copy.get(), condition, allowHiddenFocus);
      m_visibleCondition = info->registerCondition(condition, GetID());
    }
    else if (name == "animation")
    {
      CAnimation animation;
      if (animation.Create(child, skinRect, GetID()))
        m_animations.push_back(animation);
    }
    else if (name == "zorder" && text != nullptr)
    {
      m_layerOrder = std::atoi(text);
    }
    else if (name == "coordinates")
    {
      // Either name is accepted. With both present the second in the list wins, as it is read
      // last; the same holds for the vertical pair.
      for (const char* tag : {"posx", "left"})
        if (const TiXmlElement* value = child->FirstChildElement(tag); value && Text(value))
          m_posX = ReadFloat(Text(value));
      for (const char* tag : {"posy", "top"})
        if (const TiXmlElement* value = child->FirstChildElement(tag); value && Text(value))
          m_posY = ReadFloat(Text(value));
      for (const TiXmlElement* origin = child->FirstChildElement("origin"); origin != nullptr;
           origin = origin->NextSiblingElement("origin"))
      {
        COrigin entry;
        ReadFloatAttribute(origin, "x", entry.x);
        ReadFloatAttribute(origin, "y", entry.y);
        if (const char* condition = Text(origin))
          entry.condition = info->registerCondition(condition, GetID());
        m_origins.push_back(entry);
      }
    }
    else if (name == "camera")
    {
      ReadFloatAttribute(child, "x", m_camera.x);
      ReadFloatAttribute(child, "y", m_camera.y);
      m_hasCamera = true;
    }
    else if (name == "depth" && text != nullptr)
    {
      const double depth = std::atof(text);
      // Clamped to the range -1 to 1, so 2.5 becomes 1. NaN is sorted out first because clamp
      // needs values that can be ordered.
      m_stereo = std::isnan(depth) ? 0.0f : static_cast<float>(std::clamp(depth, -1.0, 1.0));
    }
    else if (name == "controls")
    {
      for (const TiXmlElement* control = child->FirstChildElement(); control != nullptr;
           control = control->NextSiblingElement())
      {
        if (TextUtils::EqualsNoCase(control->ValueStr(), "control"))
          LoadControl(control, nullptr, skinRect);
      }
    }
  }

  // The hook gets the copy with includes resolved, which is deleted when Load returns, so an
  // override must not keep pointers into it. The loaded flag is set before OnWindowLoaded, whose
  // overrides see a finished window.
  LoadAdditionalTags(copy.get());
  m_isLoaded = true;
  OnWindowLoaded();
  return true;
}

void CGUIWindow::LoadControl(const TiXmlElement* element, CGUIControlGroup* group,
                             const CRect& rect, int depth)
{
  // Each nested group is one more recursive call, so the limit also bounds the stack used by a
  // deeply nested file.
  if (depth > MaxGroupDepth)
  {
    CLog::Log(LOGWARNING, "CGUIWindow::LoadControl: groups nested deeper than %d in %s are skipped",
              MaxGroupDepth, XmlFile().c_str());
    return;
  }
  CGUIControlFactory factory;
  CGUIControl* control = factory.CreateFromXml(GetID(), rect, element, false);
  if (control == nullptr)
    return;

  // The window grows to the farthest right and bottom edge: a control at 100 that is 300 wide
  // makes m_width at least 400.
  m_width = std::max(m_width, control->GetXPosition() + control->GetWidth());
  m_height = std::max(m_height, control->GetYPosition() + control->GetHeight());
  // From here the group or the window owns the control.
  if (group != nullptr)
    group->AddControl(control);
  else
    AddControl(control);

  if (!control->IsGroup())
    return;
  auto* inner = static_cast<CGUIControlGroup*>(control);
  const float x = inner->GetXPosition();
  const float y = inner->GetYPosition();
  const CRect groupRect(x, y, x + inner->GetWidth(), y + inner->GetHeight());
  // A group's children are read from the same element and measured against the group's rectangle
  // instead of the skin's.
  for (const TiXmlElement* child = element->FirstChildElement("control"); child != nullptr;
       child = child->NextSiblingElement("control"))
    LoadControl(child, inner, groupRect, depth + 1);
}

// ------------------------------------------------------------- resources --

bool CGUIWindow::IncludeConditionsChanged() const
{
  const auto info = GetServices<GUIInfoManagerServices>();
  // With no conditional includes the list is empty and the answer is false, so such a window is
  // not rebuilt for this reason.
  for (const auto& [condition, value] : m_includeResults)
  {
    if (info->evaluateBool(condition, 0, nullptr) != value)
      return true;
  }
  return false;
}

void CGUIWindow::AllocResources(bool forceLoad)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  const bool reload = forceLoad || !m_isLoaded || IncludeConditionsChanged() ||
                      m_loadPolicy == LOAD_EVERY_TIME;
  // The old controls must go first: Load returns at once while m_isLoaded is set. The forced form
  // also drops the stored tree, so this path reads the file again.
  if (m_isLoaded && reload)
    FreeResources(true);
  if (reload)
  {
    const std::string file = XmlFile();
    // A name with a slash or backslash is used as a path as it stands; a bare name such as
    // "Home.xml" is looked up in the skin.
    if (!file.empty())
      Load(file, file.find_first_of("\\/") != std::string::npos);
  }
  CGUIControlGroup::AllocResources();
  // Set last, because DoRender takes it as the sign that the controls may be drawn.
  m_bAllocated = true;
}

void CGUIWindow::FreeResources(bool forceUnload)
{
  // Cleared before anything is freed, so that DoRender turns back from here on.
  m_bAllocated = false;
  CGUIControlGroup::FreeResources(false);
  // With the other load policies the controls stay for the next opening unless the unload is
  // forced.
  if (m_loadPolicy == LOAD_EVERY_TIME || forceUnload)
    ClearAll();
  if (forceUnload)
  {
    m_parsedRoot.reset();
    m_includeResults.clear();
  }
}

void CGUIWindow::ClearAll()
{
  // Called while the children still exist, so an override can reach them one last time.
  OnWindowUnload();
  CGUIControlGroup::ClearAll();
  m_isLoaded = false;
  m_allocOnOpen = true;
  m_visibleCondition.reset();
}

void CGUIWindow::DynamicResourceAlloc(bool on)
{
  // While on, opening allocates and closing frees. While off, resources stay from one opening to
  // the next, and opening allocates only if nothing is allocated.
  m_allocOnOpen = on;
  CGUIControlGroup::DynamicResourceAlloc(on);
}

void CGUIWindow::OnWindowLoaded()
{
  DynamicResourceAlloc(true);
}

bool CGUIWindow::Initialize()
{
  if (!CGUIWindowManager::GetInstance().Initialized())
    return false;
  if (m_isLoaded && !IncludeConditionsChanged())
    return true;
  if (OnGuiThread())
  {
    AllocResources(false);
  }
  else
  {
    // The message comes back through OnMessage into Initialize, this time on the GUI thread, where
    // the branch above does the work.
    CGUIMessage message(GuiMsgWindowLoad, 0, 0);
    CAppMessenger::Get().SendGUIMessage(message, GetID(), true);
  }
  return m_isLoaded;
}

// ------------------------------------------------------------- per frame --

void CGUIWindow::DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetRenderingResolution(m_skinResolution, m_scaleToScreen);
  // Pushed and removed as a pair: a return added between the two would leave the transform in
  // force for whatever comes next.
  context.AddGUITransform();
  CGUIControl::DoProcess(currentTime, dirtyregions);
  context.RemoveTransform();

  // A focused control can become hidden or disabled during the frame; focus then moves to the
  // default control. A default of 0 changes nothing, as the set-focus handler ignores id 0.
  if (const CGUIControl* focused = GetFocusedControl(); focused != nullptr && !focused->CanFocus())
    SendMessage(GuiMsgSetfocus, m_defaultControl);
}

void CGUIWindow::DoRender()
{
  // Another thread may render before the GUI thread has allocated us.
  if (!m_bAllocated)
    return;
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetRenderingResolution(m_skinResolution, m_scaleToScreen);
  context.AddGUITransform();
  CGUIControl::DoRender();
  context.RemoveTransform();
  if (CControlProfiler::IsRunning())
    CControlProfiler::Get().FinishFrame();
}

void CGUIWindow::ClearBackground()
{
  m_backgroundColour.Update();
  const uint32_t colour = m_backgroundColour;
  // Colour 0 means no clearing, so what was drawn before stays.
  if (colour == 0)
    return;
  if (CRenderSystemBase* renderSystem = GetServices<GraphicContextServices>()->getRenderSystem())
    renderSystem->ClearBuffers(colour);
}

CPoint CGUIWindow::GetRenderPosition() const
{
  // The first origin without a condition, or with a true one, wins. If the first condition is
  // false and the second origin (100, 50) has none, the result is (100, 50) and later entries are
  // not looked at.
  for (const COrigin& origin : m_origins)
  {
    if (!origin.condition || origin.condition->Get())
      return CPoint(origin.x, origin.y);
  }
  return CPoint(m_posX, m_posY);
}

bool CGUIWindow::Animate(unsigned int currentTime)
{
  if (!m_animationsOn)
  {
    // Reset so that a half-finished animation does not leave the window displaced once animations
    // are turned off.
    m_transform.Reset();
    return false;
  }
  return CGUIControl::Animate(currentTime);
}

bool CGUIWindow::IsAnimating(AnimationType type)
{
  if (!m_animationsOn)
    return false;
  // The close animation counts as running as long as m_closing is set.
  if (type == AnimTypeWindowClose)
    return m_closing;
  return CGUIControlGroup::IsAnimating(type);
}

bool CGUIWindow::CheckAnimation(AnimationType type)
{
  if (type != AnimTypeWindowClose)
    return true;
  // A window that has not yet been processed since it was opened has nothing on screen to animate
  // away.
  if (!m_bAllocated || !m_hasProcessed)
    return false;
  for (CGUIControl* child : m_children)
    child->UpdateVisibility(nullptr);
  return true;
}

void CGUIWindow::SetInitialVisibility()
{
  // Conditions are evaluated afresh, so values cached before the opening do not decide what is
  // shown.
  GetServices<GUIInfoManagerServices>()->resetCache();
  CGUIControlGroup::SetInitialVisibility();
}

std::shared_ptr<CFileItem> CGUIWindow::GetCurrentListItem(int)
{
  return nullptr;
}

bool CGUIWindow::IsActive() const
{
  return CGUIWindowManager::GetInstance().IsWindowActive(GetID(), true);
}

// -------------------------------------------------------------- messages --

bool CGUIWindow::SendMessage(int message, int id, int param1, int param2)
{
  // Goes straight to OnMessage of this object with the window as sender, so it has taken effect
  // when the call returns.
  CGUIMessage msg(message, GetID(), id, param1, param2);
  return OnMessage(msg);
}

bool CGUIWindow::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      CLog::Log(LOGDEBUG, "------ Window Init (%s) ------", XmlFile().c_str());
      // Allocation precedes OnInitWindow, which needs the controls to restore their states and
      // focus.
      if (m_allocOnOpen || !m_bAllocated)
        AllocResources(false);
      OnInitWindow();
      return true;

    case GuiMsgWindowDeinit:
      CLog::Log(LOGDEBUG, "------ Window Deinit (%s) ------", XmlFile().c_str());
      // Runs before the release below because it reads the states out of the controls.
      OnDeinitWindow(message.GetParam1());
      if (m_allocOnOpen)
        FreeResources(false);
      return true;

    case GuiMsgSetfocus:
    {
      if (message.GetControlId() == 0)
        return true;
      if (CGUIControl* focused = GetFocusedControl())
      {
        // The old control loses focus before the new one is asked, and is told the id that follows
        // it.
        CGUIMessage lost(GuiMsgLostfocus, GetID(), focused->GetID(), message.GetControlId());
        focused->OnMessage(lost);
      }
      // A control that can take focus is preferred among those sharing the id. Failing that, the
      // one GetControl picks gets the message and decides itself.
      CGUIControl* target = GetFirstFocusableControl(message.GetControlId());
      if (target == nullptr)
        target = GetControl(message.GetControlId());
      return target == nullptr || target->OnMessage(message);
    }

    case GuiMsgLostfocus:
      return true;

    case GuiMsgNotifyAll:
    {
      const int sub = message.GetParam1();
      if ((message.GetSenderId() == 0 || HasID(message.GetSenderId())) &&
          (sub == GuiMsgPageChange || sub == GuiMsgRefreshThumbs || sub == GuiMsgRefreshList ||
           sub == GuiMsgInvalidate))
      {
        // Walks a copy, since a handler may add or remove children and so invalidate iterators of
        // m_children.
        const std::vector<CGUIControl*> children = m_children;
        for (CGUIControl* child : children)
        {
          CGUIMessage each(sub, message.GetControlId(), child->GetID(), message.GetParam2());
          child->OnMessage(each);
        }
      }
      break;
    }

    case GuiMsgMove:
      if (HasID(message.GetSenderId()))
        return OnMove(message.GetControlId(), message.GetParam1());
      break;

    case GuiMsgFocused:
      if (HasID(message.GetSenderId()))
      {
        m_focusedControl = message.GetControlId();
        return true;
      }
      break;

    case GuiMsgExclusiveMouse:
      // Sender 0 ends the capture: DispatchMouseAction routes by position again when this is 0.
      m_pointerCaptureId = message.GetSenderId();
      return true;

    case GuiMsgGestureNotify:
    {
      const CAction query(ActionGestureNotify, 0u, static_cast<float>(message.GetParam1()),
                          static_cast<float>(message.GetParam2()), 0.0f, 0.0f);
      // The control's supported-gesture bits go into the asker's own integer
      // (the first window that answers wins); nothing is handed over to free.
      const int result = static_cast<int>(DispatchMouseAction(query));
      auto* answer = static_cast<int*>(message.GetPointer());
      if (answer != nullptr && *answer == 0)
        *answer = result;
      return result != 0;
    }

    case GuiMsgAddControl:
      if (auto* control = static_cast<CGUIControl*>(message.GetPointer()))
      {
        control->AllocResources();
        AddControl(control);
      }
      return true;

    case GuiMsgRemoveControl:
      // Only a control this window holds is ours to delete.
      if (auto* control = static_cast<CGUIControl*>(message.GetPointer());
          control != nullptr && RemoveControl(control))
      {
        control->FreeResources(true);
        delete control;
      }
      return true;

    case GuiMsgUnfocusAll:
      if (CGUIControl* focused = GetFocusedControl())
      {
        CGUIMessage lost(GuiMsgLostfocus, GetID(), focused->GetID(), focused->GetID());
        focused->OnMessage(lost);
        CLog::Log(LOGDEBUG, "Unfocus WindowID: %i, ControlID: %i", GetID(), focused->GetID());
      }
      return true;

    case GuiMsgWindowLoad:
      Initialize();
      return true;

    default:
      break;
  }
  // Whatever the cases above did not finish goes on to the controls, including notifications
  // already passed to the children.
  return SendControlMessage(message);
}

// ----------------------------------------------------------- open, close --

void CGUIWindow::OnInitWindow()
{
  if (IsSoundEnabled())
    GetServices<GUIWindowManagerServices>()->playWindowEventSound(GetID(), 0);
  m_hasProcessed = false;
  m_closing = false;
  m_active = true;

  ResetAnimations();
  // Visibility is settled before the states are restored, since focus goes to a control that can
  // take it.
  SetInitialVisibility();
  RestoreControlStates();
  // Restoring focus can change what is visible.
  SetInitialVisibility();
  QueueAnimation(AnimTypeWindowOpen);

  // When m_selfRunsActions is set, neither list is run here or in OnDeinitWindow.
  if (!m_selfRunsActions)
    m_openActions.ExecuteActions(GetID(), GetParentID());
}

void CGUIWindow::OnDeinitWindow(int)
{
  // The unload actions run before the states are saved, so a focus change they make is remembered
  // for the next opening.
  if (!m_selfRunsActions)
    m_closeActions.ExecuteActions(GetID(), GetParentID());
  SaveControlStates();
  m_active = false;
}

void CGUIWindow::Close_Internal(bool forceClose, int nextWindowID, bool enableSound)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  if (!m_active)
    return;
  // Closes at once when forced, on the way to full-screen video, or without a close animation.
  // Otherwise the window stays active with m_closing set, and further calls are ignored until one
  // meets the forced or video case and sends the deinit.
  if (forceClose || nextWindowID == WindowFullScreenVideo || !HasAnimation(AnimTypeWindowClose))
  {
    m_closing = false;
    CGUIMessage message(GuiMsgWindowDeinit, 0, 0, nextWindowID);
    OnMessage(message);
    return;
  }
  if (m_closing)
    return;
  if (enableSound && IsSoundEnabled())
    GetServices<GUIWindowManagerServices>()->playWindowEventSound(GetID(), 1);
  QueueAnimation(AnimTypeWindowClose);
  m_closing = true;
}

void CGUIWindow::Close(bool forceClose, int nextWindowID, bool enableSound, bool bWait)
{
  if (OnGuiThread())
  {
    Close_Internal(forceClose, nextWindowID, enableSound);
    return;
  }
  // Every level of the GUI lock goes while the GUI thread does the close.
  CScopedExit exit(CGraphicContext::GetInstance());
  // Force is bit 1 and sound is bit 2, so both give 3; the receiver of the message has to unpack
  // them the same way. Without bWait the caller goes on while the window may still be open.
  const int flags = (forceClose ? 1 : 0) | (enableSound ? 2 : 0);
  if (bWait)
    CAppMessenger::Get().SendMsg(AppMsgGuiWindowClose, nextWindowID, flags, this);
  else
    CAppMessenger::Get().PostMsg(AppMsgGuiWindowClose, nextWindowID, flags, this);
}

// --------------------------------------------------------------- actions --

bool CGUIWindow::OnAction(const CAction& action)
{
  const int id = action.GetID();
  // Pointer and gesture actions are routed by position, so they do not go to the focused control
  // first.
  if (IsPointerAction(id) || IsGestureAction(id))
    return OnMouseAction(action);

  if (CGUIControl* focused = GetFocusedControl())
  {
    if (focused->OnAction(action))
      return true;
  }
  else
  {
    // Only gives focus to the default control; the action itself is not passed to it and goes on
    // to the window's own handling below.
    SendMessage(GuiMsgSetfocus, m_defaultControl);
  }

  switch (id)
  {
    case ActionPreviousMenu:
    case ActionNavBack:
      return OnBackAction();
    case ActionShowInfo:
      return OnInfoAction();
    case ActionMenu:
    {
      if (m_menuTargetId <= 0 || GetControl(m_menuTargetId) == nullptr)
        return false;
      int target = m_menuTargetId;
      // Works as a toggle. With focus on 50 and menu control 9000, the first press stores 50 and
      // moves to 9000, the second goes back to 50. Without a stored id the default control is the
      // way back.
      if (const CGUIControl* menu = GetControl(m_menuTargetId); menu->HasFocus())
      {
        target = m_menuReturnId > 0 ? m_menuReturnId : m_defaultControl;
      }
      else
      {
        m_menuReturnId = GetFocusedControlID();
      }
      return SendMessage(GuiMsgSetfocus, target);
    }
    default:
      return false;
  }
}

bool CGUIWindow::OnBackAction()
{
  CGUIWindowManager::GetInstance().PreviousWindow();
  return true;
}

bool CGUIWindow::OnMouseAction(const CAction& action)
{
  return DispatchMouseAction(action) != EventResultUnhandled;
}

EventResult CGUIWindow::DispatchMouseAction(const CAction& action)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetScalingResolution(m_skinResolution, m_scaleToScreen);

  const TransformMatrix& m = context.GetGUIMatrix();
  // Undoes the GUI transform to get skin coordinates: first the translation, then the inverse of
  // the 2x2 part. With scale 1.5 and offset 10, screen 160 becomes 150 and then 1.5 * 150 / 2.25 =
  // 100. A zero determinant has no inverse, so only the translation is removed.
  const float x = action.GetAmount(0) - m.m[0][3];
  const float y = action.GetAmount(1) - m.m[1][3];
  const float det = m.m[0][0] * m.m[1][1] - m.m[0][1] * m.m[1][0];
  CPoint point(x, y);
  if (det != 0.0f)
    point = CPoint((m.m[1][1] * x - m.m[0][1] * y) / det, (m.m[0][0] * y - m.m[1][0] * x) / det);

  const CPointerEventRecord event(action.GetID(), point.x, point.y, action.GetAmount(2),
                                  action.GetAmount(3),
                                  CPointerEventRecord::StateFromHoldTime(action.GetHoldTime()));
  if (m_pointerCaptureId != 0)
  {
    if (CGUIControl* capture = GetControl(m_pointerCaptureId))
    {
      const CPoint screen = capture->GetScreenPosition();
      // A capturing control gets the event wherever the pointer is, in its parent's coordinates.
      // With the control at 20 in a parent at 300, its screen position is 320, and a pointer at
      // 350 becomes 350 - (320 - 20) = 50.
      const CPoint inParent(point.x - (screen.x - capture->GetXPosition()),
                            point.y - (screen.y - capture->GetYPosition()));
      return capture->OnMouseEvent(inParent, event);
    }
  }
  // The pointer resting over empty space keeps the focus where it was: the
  // remote and the keyboard still need something focused.
  const int focused = GetFocusedControlID();
  // Focus is dropped before the event is sent, so that the control under the pointer can take it.
  UnfocusFromPoint(point);
  const EventResult result = SendMouseEvent(point, event);
  if (focused != 0 && GetFocusedControlID() == 0)
    SendMessage(GuiMsgSetfocus, focused);
  return result;
}

EventResult CGUIWindow::OnMouseEvent(const CPoint&, const CPointerEventRecord& event)
{
  // Sent through OnAction, so the focused control may take it first and an overridden OnBackAction
  // still applies.
  if (event.m_id == ActionMouseRightClick)
    return OnAction(CAction(ActionPreviousMenu, 1.0f)) ? EventResultHandled : EventResultUnhandled;
  return EventResultUnhandled;
}

bool CGUIWindow::OnMove(int fromControl, int moveAction)
{
  const CGUIControl* control = GetFirstFocusableControl(fromControl);
  if (control == nullptr)
    control = GetControl(fromControl);
  if (control == nullptr)
  {
    CLog::Log(LOGERROR, "Unable to find control %i in window %u", fromControl,
              static_cast<unsigned int>(GetID()));
    return false;
  }
  // Remembers the ids passed on the way, so that controls pointing at each other end the search
  // instead of looping.
  std::set<int> visited;
  int current = fromControl;
  while (control != nullptr)
  {
    visited.insert(current);
    const CSkinActionList actions = control->GetNavigateAction(moveAction);
    // Other actions in the list run at each step, also for a control that is only passed through.
    actions.ExecuteActions(current, GetParentID());
    const int next = actions.GetNavigation();
    if (next == 0 || visited.count(next) != 0)
      return false;
    if (GetFirstFocusableControl(next) != nullptr)
    {
      SendMessage(GuiMsgSetfocus, next);
      return true;
    }
    // The target cannot take focus, so the search goes on from it in the same direction. If 2
    // leads to a hidden 3 and 3 leads to 4, focus lands on 4; an unknown id ends the search.
    control = GetControl(next);
    current = next;
  }
  return false;
}

// ---------------------------------------------------------------- states --

void CGUIWindow::ResetControlStates()
{
  m_focusOnClose = 0;
  m_focusedControl = 0;
  m_savedStates.clear();
}

void CGUIWindow::SaveControlStates()
{
  ResetControlStates();
  // Left at 0 when the default control is to be used at each opening.
  if (!m_defaultAlways)
    m_focusOnClose = GetFocusedControlID();
  for (CGUIControl* child : m_children)
    child->SaveStates(m_savedStates);
}

void CGUIWindow::RestoreControlStates()
{
  // Selections come before focus, in the order SaveControlStates collected them.
  for (const CControlState& state : m_savedStates)
    SendMessage(GuiMsgItemSelect, state.m_id, state.m_data);
  int focus = m_defaultControl;
  // With default 50 and a saved focus of 9, focus goes to 9, or to 50 when the default is set to
  // apply regardless.
  if (!m_defaultAlways && m_focusOnClose != 0)
    focus = m_focusOnClose;
  SendMessage(GuiMsgSetfocus, focus);
}

void CGUIWindow::GetControlLabel(int id, std::string& label)
{
  CGUIMessage message(GuiMsgItemSelected, GetID(), id);
  // The control answers by writing into the same message, which is read once the call has
  // returned.
  OnMessage(message);
  label = message.GetLabel();
}

bool CGUIWindow::ControlGroupHasFocus(int groupID, int controlID)
{
  CGUIControl* group = GetFirstFocusableControl(groupID);
  if (group == nullptr)
    group = GetControl(groupID);
  if (group == nullptr || !group->IsGroup())
    return false;
  // Id 0 asks whether the group has focus at all. Any other id is compared with the one the group
  // reports as selected, without asking whether it has focus.
  if (controlID == 0)
    return group->HasFocus();
  CGUIMessage message(GuiMsgItemSelected, GetID(), group->GetID());
  group->OnMessage(message);
  return message.GetParam1() == controlID;
}
