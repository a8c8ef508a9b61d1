#pragma once

#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIWindow.h"
#include "music/MusicInfoTag.h"

#include <memory>

class CFileItemList;
class IVisualisation;

// A stopwatch on the frame clock, in seconds.
class CFrameStopWatch
{
public:
  void StartZero();
  void Stop() { m_running = false; }
  bool IsRunning() const { return m_running; }
  float GetElapsedSeconds() const;

private:
  bool m_running = false;
  unsigned int m_start = 0;
};

// Full-screen music: the visualisation of control 2 with the song's
// information and the preset name faded in and out through the player-info
// and codec-info flags of the info manager. It keeps its own copy of the
// song's tag, never one into the player's item. GUI thread.
class CGUIWindowVisualisation : public CGUIWindow
{
public:
  CGUIWindowVisualisation();

  bool OnAction(const CAction& action) override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool OnMessage(CGUIMessage& message) override;
  void FrameMove() override;

  bool ShowsPreset() const { return m_showPreset; }

private:
  CFrameStopWatch m_initTimer;
  CFrameStopWatch m_lockedTimer;
  bool m_showPreset = false;
  MUSIC_INFO::CMusicInfoTag m_tag;
};

// The music OSD over the visualisation: choose another visualisation, lock
// the preset. It stays up while the pointer or its sub-dialogs are used.
class CGUIDialogMusicOSD : public CGUIDialog
{
public:
  CGUIDialogMusicOSD();

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  void FrameMove() override;
};

// The presets of the running visualisation, the chosen one loaded. The
// visualisation is reached only while its control reports it alive: it is
// dropped on the control's freeing message before the add-on goes.
class CGUIDialogVisualisationPresetList : public CGUIDialog
{
public:
  CGUIDialogVisualisationPresetList();
  ~CGUIDialogVisualisationPresetList() override;

  bool OnMessage(CGUIMessage& message) override;
  void FrameMove() override;
  const CFileItemList& Presets() const { return *m_presets; }

protected:
  void OnInitWindow() override;
  void OnDeinitWindow(int nextWindowID) override;

private:
  void SetVisualisation(IVisualisation* viz);
  void Update();

  IVisualisation* m_viz = nullptr;
  std::unique_ptr<CFileItemList> m_presets;
  int m_currentPreset = 0;
};
