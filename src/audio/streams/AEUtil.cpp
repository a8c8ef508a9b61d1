/*
 * Gain, mixing and soft clipping run over float arrays with SSE, while table and switch lookups
 * translate channels and sample formats to and from FFmpeg. The three array loops share one
 * scheme: single samples until the written pointer is 16-byte aligned, then aligned groups of
 * four, then the remainder one by one. The channel lookups all read the Masks table, so a channel
 * missing there is lost in both directions. Nothing here keeps state between calls.
 */
#include "audio/streams/AEUtil.h"

#include "core/Log.h"

#include <cstdint>
#include <immintrin.h>

extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace
{

bool IsAligned(const float* p)
{
  return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

// The clip in one form for the single samples and the vectors, so that a
// sample gives the same value wherever it lies.
inline float Clip(float x)
{
  // The clamp has to come first: the fraction reaches exactly 1 at 3 (3 * 36 / 108) and keeps
  // growing beyond it, so an unclamped 6 would give 378 / 351, about 1.08. At 3 the curve is also
  // flat, so it meets the constant part without a kink. An input of 1 gives 28 / 36, about 0.78.
  x = x < -3.0f ? -3.0f : (x > 3.0f ? 3.0f : x);
  const float s = x * x;
  return x * (27.0f + s) / (27.0f + 9.0f * s);
}

inline __m128 Clip(__m128 x)
{
  x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-3.0f)), _mm_set1_ps(3.0f));
  const __m128 s = _mm_mul_ps(x, x);
  const __m128 numerator = _mm_mul_ps(x, _mm_add_ps(_mm_set1_ps(27.0f), s));
  const __m128 denominator = _mm_add_ps(_mm_set1_ps(27.0f), _mm_mul_ps(_mm_set1_ps(9.0f), s));
  return _mm_div_ps(numerator, denominator);
}

struct ChannelMask
{
  AEChannel channel;
  uint64_t mask;
};

// In increasing bit order, which is the order FromFFmpegChannelMask gives.
constexpr ChannelMask Masks[] = {
    {AE_CH_FL, AV_CH_FRONT_LEFT},
    {AE_CH_FR, AV_CH_FRONT_RIGHT},
    {AE_CH_FC, AV_CH_FRONT_CENTER},
    {AE_CH_LFE, AV_CH_LOW_FREQUENCY},
    {AE_CH_BL, AV_CH_BACK_LEFT},
    {AE_CH_BR, AV_CH_BACK_RIGHT},
    {AE_CH_FLOC, AV_CH_FRONT_LEFT_OF_CENTER},
    {AE_CH_FROC, AV_CH_FRONT_RIGHT_OF_CENTER},
    {AE_CH_BC, AV_CH_BACK_CENTER},
    {AE_CH_SL, AV_CH_SIDE_LEFT},
    {AE_CH_SR, AV_CH_SIDE_RIGHT},
    {AE_CH_TC, AV_CH_TOP_CENTER},
    {AE_CH_TFL, AV_CH_TOP_FRONT_LEFT},
    {AE_CH_TFC, AV_CH_TOP_FRONT_CENTER},
    {AE_CH_TFR, AV_CH_TOP_FRONT_RIGHT},
    {AE_CH_TBL, AV_CH_TOP_BACK_LEFT},
    {AE_CH_TBC, AV_CH_TOP_BACK_CENTER},
    {AE_CH_TBR, AV_CH_TOP_BACK_RIGHT},
};

} // namespace

void CAEUtil::ScaleSamples(float* data, unsigned count, float factor)
{
  unsigned i = 0;
  // _mm_load_ps and _mm_store_ps fault on an address that is not 16-byte aligned, so this loop
  // must run first. With data 4 bytes past a boundary and a count of 10, it handles 3 samples, the
  // vector loop 4 and the last loop 3. A count of 0 passes through all three untouched.
  for (; i < count && !IsAligned(data + i); ++i)
    data[i] *= factor;
  const __m128 f = _mm_set1_ps(factor);
  for (; i + 4 <= count; i += 4)
    _mm_store_ps(data + i, _mm_mul_ps(_mm_load_ps(data + i), f));
  for (; i < count; ++i)
    data[i] *= factor;
}

void CAEUtil::MixSamples(float* destination, const float* source, float factor, unsigned count)
{
  unsigned i = 0;
  // Only the destination is brought into alignment; the source may lie at a different offset,
  // which is why it is read with the unaligned load below.
  for (; i < count && !IsAligned(destination + i); ++i)
    destination[i] += source[i] * factor;
  const __m128 f = _mm_set1_ps(factor);
  for (; i + 4 <= count; i += 4)
  {
    const __m128 mixed = _mm_mul_ps(_mm_loadu_ps(source + i), f);
    _mm_store_ps(destination + i, _mm_add_ps(_mm_load_ps(destination + i), mixed));
  }
  for (; i < count; ++i)
    destination[i] += source[i] * factor;
}

float CAEUtil::SoftClip(float x)
{
  return Clip(x);
}

void CAEUtil::SoftClip(float* data, unsigned count)
{
  unsigned i = 0;
  for (; i < count && !IsAligned(data + i); ++i)
    data[i] = Clip(data[i]);
  for (; i + 4 <= count; i += 4)
    _mm_store_ps(data + i, Clip(_mm_load_ps(data + i)));
  for (; i < count; ++i)
    data[i] = Clip(data[i]);
}

uint64_t CAEUtil::ToFFmpegChannel(AEChannel channel)
{
  for (const ChannelMask& row : Masks)
  {
    if (row.channel == channel)
      return row.mask;
  }
  // Zero is the neutral value for the OR in ToFFmpegChannelMask: a channel without a row adds no
  // bit, so a mask can have fewer bits than the layout has channels.
  return 0;
}

uint64_t CAEUtil::ToFFmpegChannelMask(const CAEChannelInfo& layout)
{
  uint64_t mask = 0;
  for (unsigned i = 0; i < layout.Count(); ++i)
    mask |= ToFFmpegChannel(layout[i]);
  return mask;
}

CAEChannelInfo CAEUtil::FromFFmpegChannelMask(uint64_t mask)
{
  CAEChannelInfo layout;
  // The result follows table order, whatever order the layout had before it became a mask, and
  // bits without a row are ignored. A mask of 0x3F gives FL, FR, FC, LFE, BL, BR.
  for (const ChannelMask& row : Masks)
  {
    if (mask & row.mask)
      layout.Append(row.channel);
  }
  return layout;
}

int CAEUtil::ToFFmpegSampleFormat(AEDataFormat format)
{
  switch (format)
  {
    case AE_FMT_U8:
      return AV_SAMPLE_FMT_U8;
    case AE_FMT_S16NE:
      return AV_SAMPLE_FMT_S16;
    // FFmpeg has no 24-bit sample format, so the 24-bit variants share the 32-bit one. The
    // translation loses the difference; callers that need it pass FormatUsedBits and
    // FormatAlignShift alongside, as the pools do.
    case AE_FMT_S32NE:
    case AE_FMT_S24NE4:
    case AE_FMT_S24NE4MSB:
    case AE_FMT_S24NE3:
      return AV_SAMPLE_FMT_S32;
    case AE_FMT_FLOAT:
      return AV_SAMPLE_FMT_FLT;
    case AE_FMT_DOUBLE:
      return AV_SAMPLE_FMT_DBL;
    case AE_FMT_U8P:
      return AV_SAMPLE_FMT_U8P;
    case AE_FMT_S16NEP:
      return AV_SAMPLE_FMT_S16P;
    case AE_FMT_S32NEP:
    case AE_FMT_S24NE4P:
    case AE_FMT_S24NE4MSBP:
    case AE_FMT_S24NE3P:
      return AV_SAMPLE_FMT_S32P;
    case AE_FMT_FLOATP:
      return AV_SAMPLE_FMT_FLTP;
    case AE_FMT_DOUBLEP:
      return AV_SAMPLE_FMT_DBLP;
    // Formats not listed above are reported as float, keeping only whether they are planar.
    default:
      return IsPlanarFormat(format) ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
  }
}

AEDataFormat CAEUtil::FromFFmpegSampleFormat(int format)
{
  switch (static_cast<AVSampleFormat>(format))
  {
    case AV_SAMPLE_FMT_U8:
      return AE_FMT_U8;
    case AV_SAMPLE_FMT_S16:
      return AE_FMT_S16NE;
    case AV_SAMPLE_FMT_S32:
      return AE_FMT_S32NE;
    case AV_SAMPLE_FMT_FLT:
      return AE_FMT_FLOAT;
    case AV_SAMPLE_FMT_DBL:
      return AE_FMT_DOUBLE;
    case AV_SAMPLE_FMT_U8P:
      return AE_FMT_U8P;
    case AV_SAMPLE_FMT_S16P:
      return AE_FMT_S16NEP;
    case AV_SAMPLE_FMT_S32P:
      return AE_FMT_S32NEP;
    case AV_SAMPLE_FMT_FLTP:
      return AE_FMT_FLOATP;
    case AV_SAMPLE_FMT_DBLP:
      return AE_FMT_DOUBLEP;
    default:
      return AE_FMT_INVALID;
  }
}

CAEChannelInfo CAEUtil::GuessChLayout(unsigned channels)
{
  CLog::Log(LOGWARNING, "CAEUtil::GuessChLayout - This method should really never be used, "
                        "please fix the code that called this");
  static constexpr AEStdChLayout byCount[] = {AE_CH_LAYOUT_1_0, AE_CH_LAYOUT_2_0, AE_CH_LAYOUT_3_0,
                                              AE_CH_LAYOUT_4_0, AE_CH_LAYOUT_5_0, AE_CH_LAYOUT_5_1,
                                              AE_CH_LAYOUT_7_0, AE_CH_LAYOUT_7_1};
  // The table index is channels - 1, so this check also keeps 0 from wrapping round to a huge
  // index. A count of 6 picks 5.1 and 7 picks 7.0.
  if (channels < 1 || channels > 8)
    return CAEChannelInfo();
  return CAEChannelInfo(byCount[channels - 1]);
}
