#pragma once

#include "audio/streams/AEAudioFormat.h"
#include "audio/streams/IAEResample.h"
#include "core/ServiceStore.h"

#include <memory>

namespace ActiveAE
{
class CActiveAEDSPProcess;
struct AESampleBuffer;
} // namespace ActiveAE

// What a stream's processing stage needs of the audio DSP manager. Called
// on the engine thread, with no lock held. Empty: DSP never runs, so the
// stage converts without a chain.
struct AudioDSPServices
{
  // Makes (or makes again) the DSP chain of a stream for input and output;
  // streamId and process are the stream's handle of its chain, wasActive
  // says a chain ran before. True when a chain runs: chainOutput then holds
  // the chain's output layout, rate, format and frames. Empty: false.
  // Filled by: audio/dsp (WireAudioDSP).
  CServiceSlot<bool(int& streamId, std::shared_ptr<ActiveAE::CActiveAEDSPProcess>& process,
                    const AEAudioFormat& input, const AEAudioFormat& output, bool upmix,
                    AEQuality quality, int profile, int matrixEncoding, int serviceType,
                    bool wasActive, AEAudioFormat& chainOutput)>
      createDSPs;
  // Ends the chain of streamId. Empty: nothing.
  // Filled by: audio/dsp (WireAudioDSP).
  CServiceSlot<void(int streamId)> destroyDSPs;
  // Runs one buffer through the chain into out. Empty: false (the buffer is
  // dropped).
  // Filled by: audio/dsp (WireAudioDSP).
  CServiceSlot<bool(ActiveAE::CActiveAEDSPProcess* process, const ActiveAE::AESampleBuffer* in,
                    ActiveAE::AESampleBuffer* out)>
      processDSPs;
  // Seconds the chain holds back. Empty: 0.
  // Filled by: audio/dsp (WireAudioDSP).
  CServiceSlot<float(ActiveAE::CActiveAEDSPProcess* process)> dspDelay;
};
