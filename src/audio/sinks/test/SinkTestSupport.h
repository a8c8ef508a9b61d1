/*
 * Builds the requested formats that the sink tests pass in, and points the global file sink
 * setting at a temporary folder while a test runs.
 */
#pragma once

#include "audio/streams/AEAudioFormat.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"

namespace sinktest
{

// Leaves the frame count and sizes at their defaults, as a sink's Initialize fills them in.
inline AEAudioFormat Format(AEDataFormat dataFormat, unsigned rate, AEStdChLayout layout)
{
  AEAudioFormat format;
  format.m_dataFormat = dataFormat;
  format.m_sampleRate = rate;
  format.m_channelLayout = CAEChannelInfo(layout);
  return format;
}

// The folder the FILE sink may write to, for the life of the object.
class CFileSinkFolder
{
public:
  CFileSinkFolder()
  {
    CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
    settings.Initialize();
    settings.audioFileSinkFolder = m_folder.Root().string();
  }
  ~CFileSinkFolder() { CAdvancedSettings::GetInstance().audioFileSinkFolder.clear(); }
  // A copy's destructor would clear the shared setting while the first object still needs it.
  CFileSinkFolder(const CFileSinkFolder&) = delete;
  CFileSinkFolder& operator=(const CFileSinkFolder&) = delete;

  std::string Path(const std::string& name) const { return m_folder.Path(name); }

private:
  testsupport::CTempFolder m_folder{"pemtar-filesink"};
};

} // namespace sinktest
