/*
 * Builds one decoded audio record from a codec's separate getters, so that derived codecs need
 * only supply the plane-based GetData. The frame size is worked out first, because it turns the
 * byte count into a frame count.
 */
#include "player/streams/codecs/DVDAudioCodec.h"

#include "player/PlayerTime.h"
#include "player/audiooutput/DecodedAudioFrame.h"

static_assert(sizeof(DecodedAudioFrame::data) / sizeof(DecodedAudioFrame::data[0]) ==
                  CDVDAudioCodec::MaxPlanes,
              "the decoders guard the record's plane count");

void CDVDAudioCodec::GetData(DecodedAudioFrame& frame)
{
  frame.frameCount = 0;
  frame.dataFormat = GetDataFormat();
  frame.channelCount = static_cast<uint32_t>(GetChannels());
  const unsigned bits = FormatBits(static_cast<AEDataFormat>(frame.dataFormat));
  frame.frameSize = bits / 8 * frame.channelCount;
  // An invalid format or zero channels would mean dividing by zero below. The waiting output is
  // not taken in that case.
  if (frame.frameSize == 0)
    return;

  // The byte count covers all planes: 16-bit stereo has 4 bytes a frame, so 4096 bytes make 1024
  // frames.
  frame.frameCount = static_cast<uint32_t>(GetData(frame.data)) / frame.frameSize;
  frame.channelLayout = GetChannelMap();
  frame.channelCount = static_cast<uint32_t>(GetChannels());
  frame.planes = IsPlanarFormat(static_cast<AEDataFormat>(frame.dataFormat)) ? frame.channelCount
                                                                             : 1;
  frame.encodedChannelCount = static_cast<uint32_t>(GetEncodedChannels());
  frame.bitsPerSample = bits;
  frame.sampleRate = static_cast<uint32_t>(GetSampleRate());
  frame.encodedSampleRate = static_cast<uint32_t>(GetEncodedSampleRate());
  frame.passthrough = NeedPassthrough();
  frame.pts = NOPTS_VALUE;
  frame.matrixEncoding = GetMatrixEncoding();
  frame.audioServiceType = GetAudioServiceType();
  frame.profile = GetProfile();
  frame.duration = frame.sampleRate != 0
                       ? static_cast<double>(frame.frameCount) * TIME_BASE / frame.sampleRate
                       : 0.0;
}
