#pragma once

#include "addons/binary/AddonDll.h"
#include "audio/engine/IAudioCallback.h"
#include "gui/controls/IVisualisation.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CFrequencyAnalyzer;

namespace MUSIC_INFO
{
class CMusicInfoTag;
}

namespace ADDON
{

using VisualisationDll = CAddonDll<DllAddon<Visualisation, VIS_PROPS>, Visualisation, VIS_PROPS>;

// One block of engine audio waiting in the delay queue. It holds at least
// the 512 floats the spectrum reads, zero past the block's own samples.
class CAudioBuffer
{
public:
  static constexpr int SpectrumFloats = 512;
  CAudioBuffer(const float* samples, int count);
  virtual ~CAudioBuffer() = default;
  const float* Get() const { return m_buffer.data(); }
  int Size() const { return m_size; }

private:
  std::vector<float> m_buffer;
  int m_size;
};

// A visualisation add-on: started by the visualisation control, fed the
// played audio by the engine (delayed by the blocks the library asks for),
// drawn under the GUI lock with GLES in the GUI thread's EGL context. The
// engine's thread and the GUI thread share the queue under m_audioLock.
class CVisualisation : public VisualisationDll, public IAudioCallback, public IVisualisation
{
public:
  static constexpr int ActionUpdateAlbumArt = 8;
  static constexpr int ActionUpdateTrack = 9;
  static constexpr int MaxBuffers = 16;
  static constexpr int SpectrumLength = 256;

  explicit CVisualisation(const AddonProps& props);
  explicit CVisualisation(const CPluginExtension* ext);
  CVisualisation(const CVisualisation& other);
  ~CVisualisation() override;

  AddonPtr Clone() const override { return std::make_shared<CVisualisation>(*this); }
  bool IsInUse() const override;

  // IRenderingCallback
  bool Create(int x, int y, int w, int h, void* device) override;
  void Render() override;
  void Stop() override;

  // IAudioCallback
  void OnInitialize(int channels, int samplesPerSec, int bitsPerSample) override;
  void OnAudioData(const float* data, unsigned int length) override;

  // IVisualisation
  bool OnAction(int code) override { return OnAction(code, nullptr); }
  bool UpdateTrack() override;
  std::string GetName() const override { return Name(); }
  std::vector<std::string> GetPresetList() const override { return m_presets; }
  int GetActivePreset() override { return GetPreset(); }
  bool LoadPreset(int index) override { return OnAction(ActionLoadPreset, &index); }

  // Action 9 takes a music tag and sends the library its track record.
  bool OnAction(int action, const void* param);
  bool GetPresets();
  bool GetSubModules();
  int GetPreset();
  std::string GetPresetName();
  bool HasPresets() const { return m_hasPresets; }
  const std::vector<std::string>& Presets() const { return m_presets; }
  // The library's lock state; false without presets or a table.
  bool IsLocked();
  int BufferCount() const { return m_numberBuffers; }
  const VIS_PROPS* Props() const { return m_props.get(); }
  const std::string& AlbumArt() const { return m_albumArt; }

private:
  struct PropsDeleter
  {
    void operator()(VIS_PROPS* props) const;
  };

  void Unregister();
  void CreateBuffers();
  void ClearBuffers();
  bool SendTrack(const MUSIC_INFO::CMusicInfoTag& tag);
  bool CallOnAction(long action, const void* param);
  // Fills list from a library's text array; false when the call threw.
  bool ReadNames(unsigned int (*entry)(char***), std::vector<std::string>& list,
                 const char* context, bool logOnly);

  std::vector<std::string> m_presets;
  std::vector<std::string> m_submodules;
  int m_channels = 0;
  int m_samplesPerSec = 0;
  int m_bitsPerSample = 0;
  std::deque<std::unique_ptr<CAudioBuffer>> m_queue;
  int m_numberBuffers = 0;
  bool m_wantsFreq = false;
  float m_freq[CAudioBuffer::SpectrumFloats] = {};
  bool m_hasPresets = false;
  std::unique_ptr<CFrequencyAnalyzer> m_transform;
  std::string m_albumArt;
  std::unique_ptr<VIS_PROPS, PropsDeleter> m_props;
  bool m_registered = false;
  std::mutex m_audioLock;
};

} // namespace ADDON
