#pragma once

#include "audio/streams/AEAudioFormat.h"

#include <cstdint>

// Sample-array operations of the mixer and the translations between the
// engine's formats and channels and FFmpeg's.
class CAEUtil
{
public:
  static void ScaleSamples(float* data, unsigned count, float factor);
  static void MixSamples(float* destination, const float* source, float factor, unsigned count);
  // A rational tanh-like curve with slope 1 at 0, exactly -1 and 1 from -3
  // and 3 outward.
  static void SoftClip(float* data, unsigned count);
  static float SoftClip(float x);

  static uint64_t ToFFmpegChannel(AEChannel channel);
  static uint64_t ToFFmpegChannelMask(const CAEChannelInfo& layout);
  static CAEChannelInfo FromFFmpegChannelMask(uint64_t mask);
  // An FFmpeg sample format number (enum AVSampleFormat).
  static int ToFFmpegSampleFormat(AEDataFormat format);
  // The engine's format of an FFmpeg sample format number; invalid for one
  // the engine has no format for.
  static AEDataFormat FromFFmpegSampleFormat(int format);

  // A default layout for a bare channel count; empty outside 1 to 8.
  static CAEChannelInfo GuessChLayout(unsigned channels);
};
