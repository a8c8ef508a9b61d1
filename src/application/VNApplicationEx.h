#pragma once

#include <atomic>

// The run-loop base of the application object: the main loop calls the three
// per-pass steps of the derived class until the stop flag is set. Everything
// here runs on the main (GUI) thread; the flags are atomic because other
// threads ask whether the application is stopping.
class CVNApplicationEx
{
public:
  CVNApplicationEx() = default;
  virtual ~CVNApplicationEx() = default;
  CVNApplicationEx(const CVNApplicationEx&) = delete;
  CVNApplicationEx& operator=(const CVNApplicationEx&) = delete;

  virtual void FrameMove(bool processEvents, bool processGUI = true) = 0;
  virtual void Render() = 0;
  virtual void Process() = 0;
  virtual bool Initialize() { return true; }
  virtual bool Cleanup() { return true; }
  virtual void SetRenderGUI(bool renderGUI) { (void)renderGUI; }
  // Clears the stop flag, sets the focus flag and exit code 0, then Initialize.
  virtual bool Create();

  // The main loop. An exception out of a step is logged with the step's name
  // and thrown on to the caller; otherwise returns the exit code.
  int Run();

  // A pass that draws nothing lasts at least this long.
  static constexpr unsigned int MinimumIdlePassMs = 15;

  std::atomic<bool> m_bStop{false};
  // Set by the derived class's Cleanup when it has run.
  std::atomic<bool> m_cleanedUp{false};
  std::atomic<int> m_ExitCode{0};
  std::atomic<bool> m_AppFocused{true};
  std::atomic<bool> m_renderGUI{false};
};
