#pragma once

#include "audio/dsp/AudioDSPTypes.h"
#include "audio/streams/AEAudioFormat.h"
#include "core/CriticalSection.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SwrContext;

namespace ActiveAE
{

class CActiveAEDSPAddon;
class CActiveAEDSPMode;
class IAEResample;
struct AESampleBuffer;
using CActiveAEDSPModePtr = std::shared_ptr<CActiveAEDSPMode>;
using AE_DSP_ADDON = std::shared_ptr<CActiveAEDSPAddon>;

// One selected add-on or mode of one stage of a chain.
struct AEDSPStage
{
  int modeNumber = -1;
  CActiveAEDSPModePtr mode;
  AE_DSP_ADDON addon;
  AEDSPStreamHandle handle{};
  uint64_t busyTime = 0;
};

// The DSP chain of one playing stream: converts the stream into float
// planes, runs the selected add-on stages and the internal channel mixer,
// and converts back. Made and published by the DSP manager; processed on
// the engine thread. m_lock covers processing, mode changes and release;
// m_queryLock the delay and mode queries of other threads. Changes of the
// stage lists or the active master index hold both, so a query never reads
// a list while it changes.
class CActiveAEDSPProcess
{
public:
  static constexpr int PlaneCount = AE_DSP_CH_MAX;
  static constexpr unsigned int InitialCapacity = 4096;
  static constexpr unsigned int PlaneHeadroom = 409;

  explicit CActiveAEDSPProcess(unsigned int streamId);
  virtual ~CActiveAEDSPProcess();
  CActiveAEDSPProcess(const CActiveAEDSPProcess&) = delete;
  CActiveAEDSPProcess& operator=(const CActiveAEDSPProcess&) = delete;

  bool Create(const AEAudioFormat& inputFormat, const AEAudioFormat& outputFormat, bool upmix,
              int quality, int streamType, int matrixEncoding, int audioServiceType, int profile);

  AEAudioFormat InputFormat() const { return m_inputFormat; }
  CAEChannelInfo OutputChannelLayout() const { return m_outputFormat.m_channelLayout; }
  unsigned int OutputSampleRate() const { return m_outputSampleRate; }
  unsigned int OutputFrames() const { return m_outputFrames; }
  AEDataFormat OutputDataFormat() const { return m_outputDataFormat; }
  std::string InputLayoutText() const { return m_inputFormat.m_channelLayout.ToText(); }
  std::string OutputLayoutText() const { return m_outputFormat.m_channelLayout.ToText(); }
  int StreamType() const { return m_streamType; }
  int DetectedStreamType() const { return m_detectedStreamType; }
  unsigned int PlaneCapacity() const { return m_planeCapacity; }
  bool HasChannelMixer() const { return m_channelMixer != nullptr; }
  static const char* StreamTypeName(int streamType);

  bool Process(const AESampleBuffer* in, AESampleBuffer* out);
  float TotalDelay();
  void InitFFMpegDSPProcessor();
  bool MasterModeChange(int modeId, int streamType = -1);
  bool RequestMasterMode(int streamType, int modeId, bool switchStreamType = false);
  bool ReallocProcessArray(unsigned int frames);
  void ReleaseAddonStreams();

  CActiveAEDSPModePtr ActiveMasterMode();
  bool ActiveMasterModeType(int& baseType, int& modeId);
  bool MasterModeInfoText(std::string& text);
  void CollectActiveModes(std::vector<CActiveAEDSPModePtr>& modes);
  void CollectMasterModesFor(int streamType, std::vector<CActiveAEDSPModePtr>& modes);
  bool IsHookModeActive(int category, int addonId, int addonModeNumber);

  // For the GUI infos, each under the query lock.
  bool HasInputResample();
  bool HasPreProcess();
  bool HasMasterProcess();
  bool HasPostProcess();
  bool HasOutputResample();

  // For the settings dialog, under m_lock: the rate the modes process at
  // and the chain's processor load over the last period, in percent.
  unsigned int ProcessSampleRate();
  float CPUUsage();

private:
  void ClearStageSelection();
  void FreePlanes();
  void DetectStreamType();
  void FillStreamInfo();
  void LogSummary();
  bool EnsureCapacity(unsigned int frames);
  void UpdateLoad(uint64_t now);
  bool StageQualifies(const AE_DSP_ADDON& addon, const CActiveAEDSPModePtr& mode, int modeType);
  void WalkStage(int modeType, std::vector<AEDSPStage>& stages);
  AEDSPStage* ActiveMaster();

  unsigned int m_streamId;
  int m_detectedStreamType = AE_DSP_ASTREAM_INVALID;
  int m_streamType = AE_DSP_ASTREAM_INVALID;
  bool m_reinitPending = false;
  std::map<int, AE_DSP_ADDON> m_streamAddons;
  AEAudioFormat m_inputFormat;
  AEAudioFormat m_outputFormat;
  unsigned int m_outputSampleRate = 0;
  unsigned int m_outputFrames = 0;
  int m_quality = 0;
  AEDataFormat m_outputDataFormat = AE_FMT_INVALID;
  AEDSPStreamSetup m_setup{};
  AEDSPStreamInfo m_streamInfo{};
  std::string m_streamName;
  std::string m_streamCodec;
  std::string m_streamLanguage;
  int m_pendingMasterMode = -1;
  int m_pendingStreamType = AE_DSP_ASTREAM_INVALID;
  int m_matrixEncoding = 0;
  int m_serviceType = 0;
  int m_codecProfile = 0;
  SwrContext* m_inputConverter = nullptr;
  SwrContext* m_outputConverter = nullptr;
  CCriticalSection m_queryLock;
  CCriticalSection m_lock;
  std::vector<AEDSPStage> m_inputStages;
  AEDSPStage m_inputResampleStage;
  std::vector<AEDSPStage> m_preStages;
  std::vector<AEDSPStage> m_masterStages;
  int m_activeMasterIndex = 0;
  int m_masterOutChannels = -1;
  uint32_t m_masterOutChannelFlags = 0;
  std::vector<AEDSPStage> m_postStages;
  AEDSPStage m_outputResampleStage;
  std::map<int, AEDSPStreamHandle> m_streamHandles;
  float* m_planes[2][PlaneCount] = {};
  unsigned int m_planeCapacity = 0;
  uint64_t m_lastLoadTime = 0;
  uint64_t m_lastThreadTime = 0;
  float m_chainLoad = 0.0f;
  std::unique_ptr<IAEResample> m_channelMixer;
  uint8_t* m_inputConvertPlanes[PlaneCount] = {};
  uint8_t* m_outputConvertPlanes[PlaneCount] = {};
  uint8_t* m_mixerInputPlanes[PlaneCount] = {};
  uint8_t* m_mixerOutputPlanes[PlaneCount] = {};
  std::array<int, AE_CH_MAX> m_inputPlaneIndex{};
  uint64_t m_lastInputLayout = 0;
  std::array<int, AE_CH_MAX> m_outputPlaneIndex{};
  uint64_t m_lastOutputLayout = 0;
};

} // namespace ActiveAE
