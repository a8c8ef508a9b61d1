/*
 * Holds the process's single audio engine behind one atomic pointer and puts a static interface in
 * front of it. LoadEngine must succeed before a start can work; UnloadEngine, or a start that
 * fails in its second half, deletes the engine and returns to the empty state. The other functions
 * load the pointer once per call and, when it is null, return false or null or leave their
 * arguments untouched. The Fill functions build the choices for settings rows from what the
 * running engine reports.
 */
#include "audio/engine/AEEngineAccess.h"

#include "audio/engine/ActiveAE.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "settings/Settings.h"

#include <atomic>
#include <memory>

namespace
{

// Owns the engine through a raw pointer; null means none is loaded. The atomic covers the pointer
// only, not the lifetime of the object behind it.
std::atomic<IAE*> g_engine{nullptr};

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// The translated text decides where the number goes; it is never used as a
// printf format.
std::string WithNumber(std::string text, int number)
{
  for (const char* token : {"%i", "%d"})
  {
    const size_t at = text.find(token);
    if (at != std::string::npos)
      return text.replace(at, 2, std::to_string(number));
  }
  return text;
}

// A stored device that is not offered (the first-run "DEFAULT", a device
// unplugged) becomes the first one, so the row shows what is used.
void FillDevices(StringSettingOptions& list, std::string& current, bool passthrough)
{
  IAE* engine = g_engine.load();
  if (!engine)
    return;
  AEDeviceLabels devices;
  engine->EnumerateOutputDevices(devices, passthrough);
  if (devices.empty())
  {
    list.emplace_back("Error - no devices found", "error");
    current.clear();
    return;
  }
  bool found = false;
  for (const auto& [label, device] : devices)
  {
    list.emplace_back(label, device);
    // The comparison ignores case, so a match keeps the stored spelling in current.
    found = found || TextUtils::EqualsNoCase(device, current);
  }
  if (!found)
    current = devices.front().second;
}

} // namespace

// False means either that an engine already exists, which stays in place, or that the new one
// failed CanInit and was deleted.
bool CAEEngineAccess::LoadEngine()
{
  if (g_engine.load())
    return false;
  auto* engine = new ActiveAE::CActiveAE();
  g_engine = engine;
  if (!engine->CanInit())
  {
    g_engine = nullptr;
    delete engine;
    return false;
  }
  return true;
}

bool CAEEngineAccess::StartEngine()
{
  // If Begin fails, Finish is skipped and the engine stays loaded; if Finish fails, the engine is
  // gone and LoadEngine is needed again.
  return BeginStartEngine() && FinishStartEngine();
}

bool CAEEngineAccess::BeginStartEngine()
{
  IAE* engine = g_engine.load();
  return engine != nullptr && engine->BeginInitialize();
}

bool CAEEngineAccess::FinishStartEngine()
{
  IAE* engine = g_engine.load();
  if (!engine)
    return false;
  if (!engine->FinishInitialize())
  {
    g_engine = nullptr;
    delete engine;
    return false;
  }
  return true;
}

void CAEEngineAccess::UnloadEngine()
{
  // The exchange empties the pointer before shutdown, so later lookups find no engine and a second
  // call does nothing.
  IAE* engine = g_engine.exchange(nullptr);
  if (!engine)
    return;
  engine->Shutdown();
  delete engine;
}

bool CAEEngineAccess::SuspendEngine()
{
  IAE* engine = g_engine.load();
  return engine ? engine->Suspend() : false;
}

bool CAEEngineAccess::ResumeEngine()
{
  IAE* engine = g_engine.load();
  return engine ? engine->Resume() : false;
}

// The pointer is borrowed: callers must not delete it or keep it past UnloadEngine or a failed
// FinishStartEngine.
IAE* CAEEngineAccess::GetEngine()
{
  return g_engine.load();
}

void CAEEngineAccess::NotifySettingChange(const std::string& key)
{
  if (IAE* engine = g_engine.load())
    engine->OnSettingsChange(key);
}

// The user's settings can only veto; once they allow the format, the engine decides for that
// sample rate.
bool CAEEngineAccess::SupportsRawFormat(AEDataFormat format, int sampleRate)
{
  CSettings& settings = CSettings::Get();
  if (!settings.GetBool(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH))
    return false;
  if (settings.GetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG) == 1)
    return false;
  const char* key = nullptr;
  switch (format)
  {
    case AE_FMT_AC3:
      key = CSettings::SETTING_AUDIOOUTPUT_AC3PASSTHROUGH;
      break;
    case AE_FMT_DTS:
      key = CSettings::SETTING_AUDIOOUTPUT_DTSPASSTHROUGH;
      break;
    case AE_FMT_EAC3:
      key = CSettings::SETTING_AUDIOOUTPUT_EAC3PASSTHROUGH;
      break;
    case AE_FMT_TRUEHD:
      key = CSettings::SETTING_AUDIOOUTPUT_TRUEHDPASSTHROUGH;
      break;
    case AE_FMT_DTSHD:
      key = CSettings::SETTING_AUDIOOUTPUT_DTSHDPASSTHROUGH;
      break;
    default:
      break;
  }
  // Formats without a switch of their own leave key null and go straight to the engine.
  if (key && !settings.GetBool(key))
    return false;
  IAE* engine = g_engine.load();
  return engine ? engine->SupportsRaw(format, sampleRate) : false;
}

bool CAEEngineAccess::SupportsQualitySetting()
{
  IAE* engine = g_engine.load();
  if (!engine)
    return false;
  const int supported = (engine->SupportsQualityLevel(AE_QUALITY_BEST) ? 1 : 0) +
                        (engine->SupportsQualityLevel(AE_QUALITY_HIGH) ? 1 : 0) +
                        (engine->SupportsQualityLevel(AE_QUALITY_MEDIUM) ? 1 : 0);
  // A choice needs at least two options: an engine supporting only AE_QUALITY_HIGH sums to 1 and
  // gives false.
  return supported >= 2;
}

void CAEEngineAccess::FillQualityLevelOptions(const CSetting*, IntegerSettingOptions& list, int&,
                                              void*)
{
  IAE* engine = g_engine.load();
  if (!engine)
    return;
  const std::pair<uint32_t, int> levels[] = {
      {13506, 20}, {13507, 30}, {13508, 50}, {13509, 100}, {38010, 101}};
  for (const auto& [label, value] : levels)
  {
    if (engine->SupportsQualityLevel(value))
      list.emplace_back(Localized(label), value);
  }
}

void CAEEngineAccess::FillStreamSilenceOptions(const CSetting*, IntegerSettingOptions& list, int&,
                                               void*)
{
  IAE* engine = g_engine.load();
  if (!engine)
    return;
  list.emplace_back(Localized(20422), -1);
  list.emplace_back(Localized(13551), 0);
  // Without timeout support the list ends at the two entries above; with it, values 1 to 10
  // follow, twelve in all. The value 1 has its own string.
  if (engine->SupportsSilenceTimeout())
  {
    list.emplace_back(WithNumber(Localized(13554), 1), 1);
    for (int minutes = 2; minutes <= 10; ++minutes)
      list.emplace_back(WithNumber(Localized(13555), minutes), minutes);
  }
}

void CAEEngineAccess::FillAudioDeviceOptions(const CSetting*, StringSettingOptions& list,
                                             std::string& current, void*)
{
  FillDevices(list, current, false);
}

void CAEEngineAccess::FillPassthroughDeviceOptions(const CSetting*, StringSettingOptions& list,
                                                   std::string& current, void*)
{
  FillDevices(list, current, true);
}
