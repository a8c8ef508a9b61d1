#include "dialogs/GUIDialogContextMenu.h"

#include "filesystem/util/Util.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIControlGroupList.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"

namespace
{
constexpr int ControlGroupList = 996;
constexpr int ControlBackground = 999;
constexpr int ControlButtonTemplate = 1000;
constexpr int ControlFirstButton = 1001;

struct MediaSwitch
{
  int window;
  int label;
  const char* skippedType;
};

constexpr MediaSwitch MediaSwitches[] = {
    {WindowMusicFiles, 2, "music"},
    {WindowVideoFiles, 3, "video"},
    {WindowPictures, 1, "pictures"},
    {WindowFileManager, 7, "files"},
};
} // namespace

CGUIDialogContextMenu::CGUIDialogContextMenu()
    : CGUIDialog(WindowDialogContextMenu, "DialogContextMenu.xml")
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogContextMenu::~CGUIDialogContextMenu() = default;

bool CGUIDialogContextMenu::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() != GuiMsgClicked)
    return CGUIDialog::OnMessage(message);
  const int sender = message.GetSenderId();
  const int count = static_cast<int>(m_buttons.size());
  if (sender >= ControlFirstButton && sender < ControlFirstButton + count)
    m_clickedButton = static_cast<int>(m_buttons[sender - ControlFirstButton].first);
  Close();
  return true;
}

bool CGUIDialogContextMenu::OnAction(const CAction& action)
{
  if (action.GetID() == ActionContextMenu || action.GetID() == ActionSwitchPlayer)
  {
    Close();
    return true;
  }
  return CGUIDialog::OnAction(action);
}

void CGUIDialogContextMenu::OnInitWindow()
{
  m_clickedButton = -1;
  m_focusOnClose = ControlFirstButton;
  CGUIDialog::OnInitWindow();
}

void CGUIDialogContextMenu::OnDeinitWindow(int nextWindowID)
{
  const int count = static_cast<int>(m_buttons.size());
  for (int i = 0; i < count; ++i)
  {
    if (CGUIControl* button = GetControl(ControlFirstButton + i); button && RemoveControl(button))
      delete button;
  }
  m_buttons.clear();
  CGUIDialog::OnDeinitWindow(nextWindowID);
}

void CGUIDialogContextMenu::OnWindowLoaded()
{
  m_skinX = m_posX;
  m_skinY = m_posY;
  const auto* list = dynamic_cast<const CGUIControlGroupList*>(GetControl(ControlGroupList));
  const CGUIControl* background = GetControl(ControlBackground);
  if (list != nullptr && background != nullptr)
    m_backgroundSize = list->GetOrientation() == 1 ? background->GetHeight()
                                                   : background->GetWidth();
  CGUIDialog::OnWindowLoaded();
}

void CGUIDialogContextMenu::SetupButtons()
{
  if (m_buttons.empty())
    return;
  CGUIControl* found = GetFirstFocusableControl(ControlButtonTemplate);
  if (found == nullptr)
    found = GetControl(ControlButtonTemplate);
  auto* buttonTemplate = dynamic_cast<CGUIButtonControl*>(found);
  if (buttonTemplate == nullptr)
    return;
  buttonTemplate->SetVisible(false);

  auto* list = dynamic_cast<CGUIControlGroupList*>(GetControl(ControlGroupList));
  for (std::size_t i = 0; i < m_buttons.size() && list != nullptr; ++i)
  {
    auto* button = new CGUIButtonControl(*buttonTemplate);
    button->SetID(ControlFirstButton + static_cast<int>(i));
    button->SetVisible(true);
    button->SetLabel(m_buttons[i].second);
    button->SetPosition(buttonTemplate->GetXPosition(), buttonTemplate->GetYPosition());
    if (!list->InsertControlBefore(button, buttonTemplate))
      list->AddControl(button);
  }

  CGUIControl* background = GetControl(ControlBackground);
  if (background != nullptr && list != nullptr)
  {
    // The skin's gap between the list's end and the background's stays.
    if (list->GetOrientation() == 1)
      background->SetHeight(m_backgroundSize - list->CGUIControl::GetHeight() + list->GetHeight());
    else
      background->SetWidth(m_backgroundSize - list->CGUIControl::GetWidth() + list->GetWidth());
  }
  if (list != nullptr)
    m_defaultControl = ControlGroupList;
}

float CGUIDialogContextMenu::GetWidth() const
{
  const CGUIControl* background = GetControl(ControlBackground);
  return background != nullptr ? background->GetWidth() : CGUIDialog::GetWidth();
}

float CGUIDialogContextMenu::GetHeight() const
{
  const CGUIControl* background = GetControl(ControlBackground);
  return background != nullptr ? background->GetHeight() : CGUIDialog::GetHeight();
}

void CGUIDialogContextMenu::SetPosition(float posX, float posY)
{
  const CDisplayResolution& coords = GetSkinResolution();
  if (posY + GetHeight() > static_cast<float>(coords.height))
    posY = static_cast<float>(coords.height) - GetHeight();
  if (posY < 0.0f)
    posY = 0.0f;
  if (posX + GetWidth() > static_cast<float>(coords.width))
    posX = static_cast<float>(coords.width) - GetWidth();
  if (posX < 0.0f)
    posX = 0.0f;
  if (posX == m_posX && posY == m_posY)
    return;
  MarkDirtyRegion();
  const float dx = posX - m_posX;
  const float dy = posY - m_posY;
  m_hitRect = CRect(m_hitRect.x1 + dx, m_hitRect.y1 + dy, m_hitRect.x2 + dx, m_hitRect.y2 + dy);
  m_posX = posX;
  m_posY = posY;
  SetInvalid();
}

void CGUIDialogContextMenu::PositionAtCurrentFocus()
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  int below = manager.GetTopMostModalDialogID(true);
  if (below == WindowInvalid)
    below = manager.GetActiveWindow();
  const CGUIWindow* window = manager.GetWindow(below);
  const CGUIControl* focused = window != nullptr ? window->GetFocusedControl() : nullptr;
  if (focused != nullptr)
  {
    const CPoint control = focused->GetRenderPosition();
    const CPoint origin = window->GetRenderPosition();
    const float centreX = control.x + focused->GetWidth() * 0.5f + origin.x;
    const float centreY = control.y + focused->GetHeight() * 0.5f + origin.y;
    SetPosition(m_skinX + centreX - GetWidth() * 0.5f, m_skinY + centreY - GetHeight() * 0.5f);
    return;
  }
  const CDisplayResolution& coords = GetSkinResolution();
  m_posX = (static_cast<float>(coords.width) - GetWidth()) * 0.5f;
  m_posY = (static_cast<float>(coords.height) - GetHeight()) * 0.5f;
}

int CGUIDialogContextMenu::ShowAndGetChoice(const CContextMenuButtons& choices)
{
  if (choices.empty())
    return -1;
  auto* menu = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogContextMenu>(
      WindowDialogContextMenu);
  if (menu == nullptr)
    return -1;
  {
    // The buttons are controls of the GUI: built under its lock.
    CScopedLock lock(CGraphicContext::GetInstance());
    menu->m_buttons = choices;
    menu->Initialize();
    menu->SetInitialVisibility();
    menu->SetupButtons();
    menu->PositionAtCurrentFocus();
  }
  menu->Open();
  return menu->m_clickedButton;
}

void CGUIDialogContextMenu::SwitchMedia(const std::string& type, const std::string& path)
{
  CContextMenuButtons choices;
  for (const MediaSwitch& entry : MediaSwitches)
  {
    if (type != entry.skippedType)
      choices.Add(static_cast<unsigned int>(entry.window), entry.label);
  }
  const int window = ShowAndGetChoice(choices);
  if (window < 0)
    return;
  CUtil::DeleteDirectoryCache();
  CGUIWindowManager::GetInstance().ReplaceWindow(window, path);
}
