#pragma once

#include "gui/engine/GUIWindow.h"

#include <string>

enum class DialogModalityType : int
{
  NONMODAL = 0,
  BLOCKING_MODAL = 1,
  INPUT_MODAL = 2,
};

// A window that opens over the active window instead of replacing it: on
// the running-dialog list while open, rendered above the windows in render
// order, possibly modal, opened and closed by its skin condition, closing
// itself after a time when asked. A modal dialog opened with a render loop
// returns to its caller only once it has closed.
class CGUIDialog : public CGUIWindow
{
public:
  CGUIDialog(int id, const std::string& xmlFile,
             DialogModalityType modality = DialogModalityType::BLOCKING_MODAL);
  ~CGUIDialog() override;

  void DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  bool OnBackAction() override;
  bool IsDialog() const override { return true; }
  bool IsDialogRunning() const override { return m_active; }
  bool IsModalDialog() const override { return m_modality != DialogModalityType::NONMODAL; }
  bool IsMediaWindow() const override { return false; }
  bool HasListItems() const override { return false; }
  bool IsSoundEnabled() const override { return m_soundOn; }
  void OnDeinitWindow(int nextWindowID) override;
  void SetDefaults() override;
  void OnWindowLoaded() override;

  virtual DialogModalityType GetModalityType() const { return m_modality; }
  virtual void UpdateDialogVisibility();
  virtual void Open_Internal(bool bProcessRenderLoop, const std::string& param = "");
  virtual void Open_Internal(const std::string& param = "");

  // From any thread.
  void Open(const std::string& param = "");
  void SetAutoClose(unsigned int timeoutMs);
  void SetSound(bool on) { m_soundOn = on; }
  bool IsAutoClosed() const { return m_closedByTimer; }

protected:
  unsigned int FrameTime() const;

  bool m_runningBefore = false;
  bool m_autoCloseArmed = false;
  bool m_soundOn = true;
  // Whether the timer runs, and since when.
  bool m_autoCloseStarted = false;
  unsigned int m_autoCloseStart = 0;
  unsigned int m_autoCloseDelay = 0;
  bool m_closedByTimer = false;
  DialogModalityType m_modality;
};
