#pragma once

#include "core/CriticalSection.h"
#include "core/ElapsedTimer.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/Setting.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the seek handler needs of the player, the settings and the display,
// which are built above the jobs. Set once at start-up by their owners; an
// empty entry answers "nothing playing", 0 or an empty list.
struct SeekHandlerServices
{
  // Player: playing, and the item allows seeking.
  bool (*isPlaying)() = nullptr;
  bool (*canSeek)() = nullptr;
  // Current item is audio.
  bool (*isPlayingAudio)() = nullptr;
  // Seconds; may be negative while unknown.
  double (*getTotalTime)() = nullptr;
  void (*seekTimeRelative)(int64_t milliseconds) = nullptr;
  // The player's own step seek and scene seek.
  void (*stepSeek)(bool forward, bool largeStep, bool chapterOverride) = nullptr;
  void (*seekScene)(bool forward) = nullptr;
  // Graphic context.
  float (*getRefreshRate)() = nullptr;
  // Application settings by key.
  int (*getInt)(const std::string& key) = nullptr;
  std::vector<int> (*getIntList)(const std::string& key) = nullptr;
  // Advanced settings: the seek steps offered for the step settings.
  std::vector<int> (*getSeekSteps)() = nullptr;
};

// An action as the seek handler reads it; the input subsystem's listener
// hands its actions over in this form.
struct SeekAction
{
  int id = 0;
  float amount = 0.0f; // the first amount
  float repeat = 0.0f;
};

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
  static void SetServices(const SeekHandlerServices& services);
  static SeekHandlerServices GetServices();

  void Configure();
  // Every frame, on the GUI thread.
  void Process();
  void SeekSeconds(int seconds);
  int GetSeekStepSize(SeekType type, int step);
  bool InProgress();
  int GetSeekSize();

  bool OnAction(const SeekAction& action);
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
