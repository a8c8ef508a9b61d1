#pragma once

#include "audio/dsp/AudioDSPAddonServices.h"
#include "audio/dsp/AudioDSPTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ActiveAE
{

// The program's object for one installed audio DSP add-on: creates it through
// the binary add-on loader, checks its interface versions, reads its name,
// version and capabilities, and offers one guarded method per entry of its
// function table. A failure inside the library destroys the add-on; the
// method then answers its failure value. Guards catch C++ exceptions only: a
// fault inside a library without unwind data ends in the crash report.
// No lock of its own: the DSP manager and the stream chains hold theirs.
class CActiveAEDSPAddon
{
public:
  // The program's own DSP and GUI interface versions, which are also the
  // lowest it accepts.
  static constexpr const char* DSP_API_VERSION = "0.1.8";
  static constexpr const char* GUI_API_VERSION = "5.10.0";

  explicit CActiveAEDSPAddon(std::shared_ptr<const IAudioDSPAddonRecord> record);
  ~CActiveAEDSPAddon();
  CActiveAEDSPAddon(const CActiveAEDSPAddon&) = delete;
  CActiveAEDSPAddon& operator=(const CActiveAEDSPAddon&) = delete;

  // The add-on status of the loader: 0 created, 4 for a negative id, 6 when
  // the library is missing or its interface versions are refused.
  int Create(int clientId);
  void Destroy();
  bool DllLoaded() const;
  bool IsReady() const { return m_ready; }
  bool IsInUse() const { return m_inUse; }

  const IAudioDSPAddonRecord& Record() const { return *m_record; }
  int GetID() const { return m_clientId; }
  const std::string& GetAudioDSPName() const { return m_dspName; }
  const std::string& GetAudioDSPVersion() const { return m_dspVersion; }
  const std::string& GetFriendlyName() const { return m_friendlyName; }
  const AEDSPAddonFeatures& GetAddonCapabilities() const { return m_features; }
  const std::string& GetDSPAPIVersion() const { return m_dspApiVersion; }
  const std::string& GetUserPath() const { return m_userPath; }
  const std::string& GetAddonPath() const { return m_addonPath; }

  // Menu entries, as the add-on's callbacks register and remove them.
  void AddMenuHook(const AEDSPMenuHook& hook);
  void RemoveMenuHook(const AEDSPMenuHook& hook);
  const std::vector<AEDSPMenuHook>& GetMenuHooks() const { return m_menuEntries; }
  // Category 0 of an entry matches every category.
  bool HasMenuEntries(int category) const;
  void CallMenuHook(const AEDSPMenuHook& hook, const AEDSPMenuCallData& item);

  int StreamCreate(const AEDSPStreamSetup* setup, const AEDSPStreamInfo* info,
                   AEDSPStreamHandle* handle);
  void StreamDestroy(const AEDSPStreamHandle* handle);
  bool StreamIsModeSupported(const AEDSPStreamHandle* handle, int type, unsigned int modeNumber,
                             int uniqueModeId);
  int StreamInitialize(const AEDSPStreamHandle* handle, const AEDSPStreamSetup* setup);

  bool InputProcess(const AEDSPStreamHandle* handle, const float** in, unsigned int frames);
  unsigned int InputResampleProcessNeededSamplesize(const AEDSPStreamHandle* handle);
  unsigned int InputResampleProcess(const AEDSPStreamHandle* handle, float** in, float** out,
                                    unsigned int frames);
  float InputResampleGetDelay(const AEDSPStreamHandle* handle);
  int InputResampleSampleRate(const AEDSPStreamHandle* handle);

  unsigned int PreProcessNeededSamplesize(const AEDSPStreamHandle* handle, unsigned int mode);
  float PreProcessGetDelay(const AEDSPStreamHandle* handle, unsigned int mode);
  unsigned int PreProcess(const AEDSPStreamHandle* handle, unsigned int mode, float** in,
                          float** out, unsigned int frames);

  int MasterProcessSetMode(const AEDSPStreamHandle* handle, int type, unsigned int modeNumber,
                           int uniqueModeId);
  unsigned int MasterProcessNeededSamplesize(const AEDSPStreamHandle* handle);
  float MasterProcessGetDelay(const AEDSPStreamHandle* handle);
  int MasterProcessGetOutChannels(const AEDSPStreamHandle* handle, uint32_t& outFlags);
  unsigned int MasterProcess(const AEDSPStreamHandle* handle, float** in, float** out,
                             unsigned int frames);
  std::string MasterProcessGetStreamInfoString(const AEDSPStreamHandle* handle);

  unsigned int PostProcessNeededSamplesize(const AEDSPStreamHandle* handle, unsigned int mode);
  float PostProcessGetDelay(const AEDSPStreamHandle* handle, unsigned int mode);
  unsigned int PostProcess(const AEDSPStreamHandle* handle, unsigned int mode, float** in,
                           float** out, unsigned int frames);

  unsigned int OutputResampleProcessNeededSamplesize(const AEDSPStreamHandle* handle);
  unsigned int OutputResampleProcess(const AEDSPStreamHandle* handle, float** in, float** out,
                                     unsigned int frames);
  float OutputResampleGetDelay(const AEDSPStreamHandle* handle);
  int OutputResampleSampleRate(const AEDSPStreamHandle* handle);

  // The text logged for an add-on's result code.
  static const char* ToString(int result);
  // Dotted versions, parts compared as numbers, missing parts as 0.
  static int CompareVersions(const std::string& a, const std::string& b);

private:
  void ResetProperties(int clientId);
  bool CheckAPIVersion();
  bool GetAddonProperties();
  int LoaderCreate();
  void LoaderDestroy();
  void LogException(const char* callName) const;
  bool LogError(int result, const char* method) const;
  // Runs a call into the library; a failure (other than the program's own
  // unchecked exceptions) is logged, destroys the add-on and gives failure.
  template<class R, class Call>
  R Guarded(const char* callName, R failure, Call&& call);

  std::shared_ptr<const IAudioDSPAddonRecord> m_record;
  std::unique_ptr<IAudioDSPLibrary> m_library;
  std::unique_ptr<AudioDSP> m_table;
  std::unique_ptr<AE_DSP_PROPERTIES> m_props;
  bool m_initialized = false;

  bool m_ready = false;
  bool m_inUse = false;
  std::vector<AEDSPMenuHook> m_menuEntries;
  int m_clientId = -1;
  std::string m_dspName;
  std::string m_dspVersion;
  std::string m_friendlyName;
  AEDSPAddonFeatures m_features{};
  std::string m_userPath;
  std::string m_addonPath;
  std::string m_dspApiVersion;
};

} // namespace ActiveAE
