#pragma once

#include "settings/windows/GUIDialogSettingsManualBase.h"

class CVRINRenderManager;

// Picture settings of the playing video, over the OSD: each row only when
// the renderer supports it, every change straight into the current video
// settings the renderer reads.
class CGUIDialogVideoSettings : public CGUIDialogSettingsManualBase
{
public:
  // The renderer's manager is the process's unless one is given.
  explicit CGUIDialogVideoSettings(CVRINRenderManager* renderManager = nullptr);
  ~CGUIDialogVideoSettings() override;

  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingAction(const CSetting* setting) override;

protected:
  bool CanResetSettings() const override { return false; }
  void Save() override;
  void PrepareView() override;
  void InitializeSettings() override;

private:
  CVRINRenderManager& Renderer() const;

  CVRINRenderManager* m_renderManager;
  // Set while a view-mode change writes its values back into the rows, so
  // those writes do not switch the mode to custom.
  bool m_viewModeChanged = false;
};
