/*
 * Shows one section of the application's settings per window id and lets the user cycle the
 * settings level. The init message tells which id was opened; its distance from the base id is
 * kept in m_iSection, which GetID and GetSettingsSection read, so it is set before the base class
 * handles that message. A level change and the back action both save through CSettings. A flag
 * shared by the skin-load, focus and init messages holds back focus handling across a skin reload.
 */
#include "settings/windows/GUIWindowSettingsCategory.h"

#include "core/Variant.h"
#include "gui/GraphicContext.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "input/lib/Action.h"
#include "settings/DisplaySettings.h"
#include "settings/Settings.h"
#include "settings/lib/SettingSection.h"
#include "settings/lib/SettingsManager.h"

namespace
{
constexpr int LevelLabelControl = 20;
constexpr int LevelLabelBase = 10036;
constexpr int HighestLevel = 3;
constexpr int CategoryButtonStart = -100;
} // namespace

CGUIWindowSettingsCategory::CGUIWindowSettingsCategory()
    : CGUIDialogSettingsManagerBase(WindowSettingsMyPictures, "SettingsCategory.xml"),
      m_settings(&CSettings::Get())
{
  // Every section but 10020, which no section has.
  for (int id = WindowSettingsMyPrograms; id <= WindowSettingsAppearance; ++id)
    AddID(id);
  AddID(WindowSettingsMyPvr);
  m_settingsManager = m_settings->GetSettingsManager();
  m_loadPolicy = KEEP_IN_MEMORY;
}

int CGUIWindowSettingsCategory::GetID() const
{
  return CGUIDialogSettingsManagerBase::GetID() + m_iSection;
}

bool CGUIWindowSettingsCategory::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      // With 10012 as the base id and 10021 opened, the section is 9; the base class then already
      // sees the new GetID.
      m_iSection = message.GetParam2() - CGUIDialogSettingsManagerBase::GetID();
      CGUIDialogSettingsManagerBase::OnMessage(message);
      m_returningFromSkinLoad = false;
      return true;

    case GuiMsgNotifyAll:
      if (message.GetParam1() == GuiMsgInvalidate && IsActive())
      {
        CDisplaySettings& display = CDisplaySettings::Get();
        const auto videoResolution = CGraphicContext::GetInstance().GetVideoResolution();
        // Only a resolution that differs is taken over, so a repeated invalidate does not rebuild
        // the rows each time.
        if (display.GetCurrentResolution() != videoResolution)
        {
          display.SetCurrentResolution(videoResolution, true);
          BuildSettingControls();
        }
      }
      break;

    case GuiMsgFocused:
      // Focus messages are swallowed from the skin load until the next window init clears the
      // flag.
      if (m_returningFromSkinLoad)
        return true;
      CGUIDialogSettingsManagerBase::OnMessage(message);
      return true;

    case GuiMsgLoadSkin:
      if (IsActive())
        m_returningFromSkinLoad = true;
      break;

    default:
      break;
  }
  return CGUIDialogSettingsManagerBase::OnMessage(message);
}

bool CGUIWindowSettingsCategory::OnAction(const CAction& action)
{
  if (action.GetID() != ActionSettingsLevelChange)
    return CGUIDialogSettingsManagerBase::OnAction(action);

  const int level = GetShownLevel();
  // Levels wrap around: 0, 1, 2, 3 and back to 0.
  const int next = level >= HighestLevel ? 0 : level + 1;
  // A refused lock check leaves level, rows and saved settings as they were.
  if (!g_passwordManager.CheckSettingLevelLock(next, true))
    return false;

  GetServices<GUIPasswordServices>()->setSettingLevel(next);
  m_settings->Save();

  // The id is remembered, not the index, because another level can show other categories and shift
  // the positions.
  std::string shownCategory;
  if (m_iCategory >= 0 && m_iCategory < static_cast<int>(m_categories.size()))
    shownCategory = m_categories[static_cast<size_t>(m_iCategory)]->GetId();

  ShowLevelLabel();
  BuildDialogControls(false);

  // A category that the new level hides leaves the first one chosen.
  m_iCategory = 0;
  for (size_t i = 0; i < m_categories.size(); ++i)
  {
    if (!shownCategory.empty() && m_categories[i]->GetId() == shownCategory)
    {
      m_iCategory = static_cast<int>(i);
      break;
    }
  }
  BuildSettingControls();
  // The focused button or row went with the rebuild; without this the next
  // key would only find the focus again.
  CGUIMessage focus(GuiMsgSetfocus, GetID(), CategoryButtonStart + m_iCategory);
  OnMessage(focus);
  return true;
}

bool CGUIWindowSettingsCategory::OnBackAction()
{
  // An edit still waiting for its timer would otherwise reach the settings
  // only after the save, when the window closes.
  ApplyDelayedSetting();
  Save();
  m_focusOnClose = 0;
  // A window, not a dialog: back leads to the window before it.
  return CGUIWindow::OnBackAction();
}

void CGUIWindowSettingsCategory::OnWindowLoaded()
{
  ShowLevelLabel();
  CGUIDialogSettingsManagerBase::OnWindowLoaded();
}

int CGUIWindowSettingsCategory::GetShownLevel() const
{
  return GetServices<GUIPasswordServices>()->getSettingLevel();
}

CSettingSection* CGUIWindowSettingsCategory::GetSettingsSection()
{
  const std::string name = CSettings::GetCategorySection(m_iSection);
  // A section number without a name gives null, as does a missing settings manager.
  if (name.empty() || m_settingsManager == nullptr)
    return nullptr;
  return m_settingsManager->GetSection(name);
}

void CGUIWindowSettingsCategory::Save()
{
  m_settings->Save();
}

void CGUIWindowSettingsCategory::ShowLevelLabel()
{
  // Level 2, for example, shows string 10038.
  SetControlLabel(LevelLabelControl, CVariant{LevelLabelBase + GetShownLevel()});
}
