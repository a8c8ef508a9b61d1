#pragma once

#include "core/CriticalSection.h"
#include "core/ElapsedTimer.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/Setting.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CAction;

// Gathers repeated seek key presses into one relative seek of the playing item.
class CSeekHandler : public ISettingCallback
{
public:
  enum SeekType : int
  {
    Video = 0,
    Music = 1
  };

  ~CSeekHandler() override;

  static CSeekHandler& GetInstance();

  void Configure();
  // Every frame, on the GUI thread.
  void Process();
  void SeekSeconds(int seconds);
  int GetSeekStepSize(SeekType type, int step);
  bool InProgress();
  int GetSeekSize();

  bool OnAction(const CAction& action);
  void OnSettingChanged(const CSetting* setting) override;

  // Registered as "videoseeksteps".
  static void SeekStepsFiller(const CSetting* setting, IntegerSettingOptions& list, int& current,
                              void* data);

protected:
  // The instance of GetInstance; tests build their own.
  CSeekHandler();

private:
  void Seek(bool forward, float amount, float repeat, bool analog, SeekType type);
  void Reset();

  int m_seekDelay = 500;
  std::map<SeekType, int> m_seekDelays;
  bool m_requireSeek = false;
  bool m_analogSeek = false;
  int m_seekSize = 0;
  int m_seekStep = 0;
  std::map<SeekType, std::vector<int>> m_forwardSeekSteps;
  std::map<SeekType, std::vector<int>> m_backwardSeekSteps;
  // On the frame clock, like the frame step that reads it.
  CElapsedTimer m_timer{true};
  CCriticalSection m_critSection;
};
