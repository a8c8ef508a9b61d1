#pragma once

#include "audio/engine/IAE.h"
#include "settings/lib/Setting.h"

#include <string>

// The one engine of the process: created, started, suspended and queried
// through these functions; every caller tests for an engine first.
class CAEEngineAccess
{
public:
  static bool LoadEngine();
  static bool StartEngine();
  // StartEngine in two halves: Begin queues the start on the engine's thread
  // and returns, Finish waits for it (and drops an engine that did not start).
  // Begin and Finish run on one thread, which alone uses the engine between.
  static bool BeginStartEngine();
  static bool FinishStartEngine();
  static void UnloadEngine();
  static bool SuspendEngine();
  static bool ResumeEngine();
  static IAE* GetEngine();

  static void NotifySettingChange(const std::string& key);
  static bool SupportsRawFormat(AEDataFormat format, int sampleRate);
  static bool SupportsQualitySetting();

  static void FillQualityLevelOptions(const CSetting* setting, IntegerSettingOptions& list,
                                      int& current, void* data);
  static void FillStreamSilenceOptions(const CSetting* setting, IntegerSettingOptions& list,
                                       int& current, void* data);
  static void FillAudioDeviceOptions(const CSetting* setting, StringSettingOptions& list,
                                     std::string& current, void* data);
  static void FillPassthroughDeviceOptions(const CSetting* setting, StringSettingOptions& list,
                                           std::string& current, void* data);
};
