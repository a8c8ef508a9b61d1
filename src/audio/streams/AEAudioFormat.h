#pragma once

#include "audio/streams/AEChannelInfo.h"

#include <cstdint>
#include <string>

// Sample and data formats. NE names are the machine's order (little-endian).
enum AEDataFormat : int32_t
{
  AE_FMT_INVALID = -1,

  AE_FMT_U8 = 0,
  AE_FMT_S16BE,
  AE_FMT_S16LE,
  AE_FMT_S16NE,
  AE_FMT_S32BE,
  AE_FMT_S32LE,
  AE_FMT_S32NE,
  AE_FMT_S24BE4,
  AE_FMT_S24LE4,
  AE_FMT_S24NE4,
  AE_FMT_S24NE4MSB,
  AE_FMT_S24BE3,
  AE_FMT_S24LE3,
  AE_FMT_S24NE3,
  AE_FMT_DOUBLE,
  AE_FMT_FLOAT,

  // Encoded data passed through in IEC 61937 bursts.
  AE_FMT_AAC,
  AE_FMT_AC3,
  AE_FMT_DTS,
  AE_FMT_EAC3,
  AE_FMT_TRUEHD,
  AE_FMT_DTSHD,
  AE_FMT_LPCM,

  AE_FMT_U8P,
  AE_FMT_S16NEP,
  AE_FMT_S32NEP,
  AE_FMT_S24NE4P,
  AE_FMT_S24NE4MSBP,
  AE_FMT_S24NE3P,
  AE_FMT_DOUBLEP,
  AE_FMT_FLOATP,

  AE_FMT_MAX
};

unsigned FormatBits(AEDataFormat format);
unsigned FormatUsedBits(AEDataFormat format);
int FormatAlignShift(AEDataFormat format);
const char* FormatName(AEDataFormat format);
bool IsRawFormat(AEDataFormat format);
bool IsPlanarFormat(AEDataFormat format);

struct AEAudioFormat
{
  AEDataFormat m_dataFormat = AE_FMT_INVALID;
  unsigned m_sampleRate = 0;
  unsigned m_encodedRate = 0;
  CAEChannelInfo m_channelLayout;
  unsigned m_frames = 0;
  unsigned m_frameSamples = 0;
  unsigned m_frameSize = 0;
};

// Seconds of audio still queued in a device, as a sink measured it.
struct AEDelayInfo
{
  double delay = 0.0;
  double maxCorrection = 0.0;
  // AEPerformanceCounter at the measurement; 0: none taken.
  int64_t tick = 0;

  // The delay now: what has played since the stamp is taken off, at most
  // maxCorrection of it.
  double CurrentDelay() const;
};

// The performance counter the delay stamps are taken on: the monotonic
// clock in nanoseconds.
int64_t AEPerformanceCounter();
constexpr int64_t AEPerformanceFrequency = 1000000000;
