#pragma once

#include "core/Timer.h"
#include "gui/engine/GUIDialog.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/SettingControlCreator.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CGUIButtonControl;
class CGUIControlBaseSetting;
class CGUIEditControl;
class CGUIImage;
class CGUILabelControl;
class CGUIRadioButtonControl;
class CGUISettingsSliderControl;
class CGUISpinControlEx;
class CSetting;
class CSettingAction;
class CSettingCategory;
class CSettingSection;
class CVariant;

// The skinned dialog that shows a settings section: category buttons (ids
// -100, -99, ...) in list 3 and the rows of the current category (ids -80,
// -79, ...) in list 5, copied from the skin's hidden models. Window work runs
// on the GUI thread; OnTimeout and the setting callbacks run on other
// threads and only post GuiMsgUpdateItem to the window.
class CGUIDialogSettingsBase : public CGUIDialog,
                               public CSettingControlCreator,
                               protected ITimerCallback,
                               public ISettingCallback
{
public:
  CGUIDialogSettingsBase(int windowId, const std::string& xmlFile);
  ~CGUIDialogSettingsBase() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  bool OnBackAction() override;
  void DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;

  virtual bool WasConfirmed() const { return m_confirmed; }

  // ISettingCallback, from any thread.
  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingPropertyChanged(const CSetting* setting, const char* propertyName) override;

protected:
  void OnInitWindow() override;

  virtual bool CanResetSettings() const { return true; }
  virtual int GetShownLevel() const { return 0; }
  virtual CSettingSection* GetSettingsSection() = 0;
  virtual CSetting* FindSetting(const std::string& settingId) = 0;
  virtual void Save() = 0;
  virtual unsigned int GetChangeDelayMs() const { return 1500; }
  virtual std::string GetLabelText(int labelId) const;

  virtual void OnConfirmed() { m_confirmed = true; }
  virtual void OnCancelled() {}
  virtual void PrepareView() { BuildDialogControls(true); }
  virtual std::set<std::string> BuildSettingControls();
  virtual void RefreshSettingControls();
  virtual std::string GetSettingLabelText(const CSetting* setting) const;
  virtual CGUIControl* CreateSettingControl(CSetting* setting, float width, int& controlId);
  virtual CGUIControl* InsertSettingControl(CGUIControl* control,
                                            const std::shared_ptr<CGUIControlBaseSetting>& row,
                                            float width, int& controlId);
  virtual void BuildDialogControls(bool buildRows);
  virtual void ReleaseDialogControls();
  virtual void DeleteOwnedObjects();
  virtual void ReleaseSettingControls();
  virtual void SetHeadingText(const CVariant& label);
  virtual void SetDescriptionText(const CVariant& label);
  virtual void ResetAllSettings();
  virtual void OnSettingControlClicked(const std::shared_ptr<CGUIControlBaseSetting>& row);

  // ITimerCallback, on the timer's thread.
  void OnTimeout() override;
  // GUI thread: a change still waiting for its timer is applied now.
  void ApplyDelayedSetting();

  void SetControlLabel(int controlId, const CVariant& label);
  std::shared_ptr<CGUIControlBaseSetting> GetSettingControlAt(int controlId) const;
  std::shared_ptr<CGUIControlBaseSetting> GetSettingControl(const std::string& settingId) const;
  void UpdateSettingControl(const std::string& settingId);
  void UpdateSettingControl(const std::shared_ptr<CGUIControlBaseSetting>& row);

  void AddSeparatorRow(float width, int& controlId);
  void AddGroupTitleRow(float width, int& controlId, int label);

  std::vector<CSettingCategory*> m_categories;
  std::vector<std::shared_ptr<CGUIControlBaseSetting>> m_settingControls;
  int m_iSetting = 0;
  int m_iCategory = 0;
  std::unique_ptr<CSettingAction> m_resetSetting;
  std::unique_ptr<CSettingCategory> m_dummyCategory;

  CGUISpinControlEx* m_pOriginalSpin = nullptr;
  CGUISettingsSliderControl* m_pOriginalSlider = nullptr;
  CGUIRadioButtonControl* m_pOriginalRadioButton = nullptr;
  CGUIButtonControl* m_pOriginalCategoryButton = nullptr;
  CGUIButtonControl* m_pOriginalButton = nullptr;
  CGUIEditControl* m_pOriginalEdit = nullptr;
  CGUIImage* m_pOriginalImage = nullptr;
  CGUILabelControl* m_pOriginalGroupTitle = nullptr;
  bool m_newOriginalEdit = false;

  bool m_confirmed = false;

private:
  int DelayedRowId() const;
  void ShowMarked(CGUIButtonControl& button, bool marked);
  void PostUpdate(int controlId, int param1);

  // Taken by the timer's and the callbacks' threads as well as the GUI
  // thread, so those never read the rows themselves.
  mutable std::mutex m_delayedLock;
  std::shared_ptr<CGUIControlBaseSetting> m_delayedSetting;
  std::map<std::string, int> m_rowIds;

  CTimer m_timer;
  // The category button shown as current while the rows have the focus;
  // forgotten whenever the category buttons go.
  CGUIButtonControl* m_markedButton = nullptr;
};
