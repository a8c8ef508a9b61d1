/*
 * Converts PCM audio through a single swresample context. Init stores the stream's parameters,
 * settles both channel layouts, allocates the context, sets its options and any channel matrix,
 * and starts it last, since these settings take effect at the start. Resample pushes samples
 * through that context and, for 32-bit output that stands for fewer used bits, moves the bits in
 * place afterwards. The delay and byte-size queries read the same stored parameters and context,
 * so their answers belong to the latest Init. Before a context exists, Resample returns -1 and the
 * delay queries return 0.
 */
#include "audio/streams/ActiveAEResampleFFMPEG.h"

#include "audio/streams/AEUtil.h"
#include "core/Log.h"

#include <algorithm>
#include <cstring>

extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace ActiveAE
{

namespace
{

// Turns a mask into a layout, which the caller must release with av_channel_layout_uninit. A mask
// that FFmpeg accepts decides the channel count by itself; channels counts only in the fallback,
// so mask 0 with 2 channels gives stereo.
AVChannelLayout LayoutOf(uint64_t mask, int channels)
{
  AVChannelLayout layout{};
  if (mask == 0 || av_channel_layout_from_mask(&layout, mask) < 0)
    av_channel_layout_default(&layout, channels);
  return layout;
}

bool IsS32(int format)
{
  return format == AV_SAMPLE_FMT_S32 || format == AV_SAMPLE_FMT_S32P;
}

bool IsFloat(int format)
{
  return format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP;
}

// Filter settings for one quality level. swresample takes the cutoff as a ratio of the usable
// band, and a longer filter costs more work and delay for a steeper edge.
struct QualityPreset
{
  AEQuality quality;
  double cutoff;
  int filterSize;
};

constexpr QualityPreset Presets[] = {
    {AE_QUALITY_MEDIUM, 0.97, 32},
    {AE_QUALITY_HIGH, 0.985, 64},
    {AE_QUALITY_BEST, 1.0, 256},
};

// AVChannel of a single-bit FFmpeg mask.
AVChannel ChannelOfMask(uint64_t mask)
{
  // The number of an AVChannel equals its bit position in the mask: 0x8 gives 3, the low-frequency
  // channel. Zero is tested first because __builtin_ctzll is undefined for it.
  return mask ? static_cast<AVChannel>(__builtin_ctzll(mask)) : AV_CHAN_NONE;
}

} // namespace

CActiveAEResampleFFMPEG::CActiveAEResampleFFMPEG() = default;

CActiveAEResampleFFMPEG::~CActiveAEResampleFFMPEG()
{
  swr_free(&m_pContext);
}

bool CActiveAEResampleFFMPEG::Init(uint64_t dstChanLayout, int dstChannels, int dstRate, int dstFmt,
                                   int dstBits, int dstAlignShift, uint64_t srcChanLayout,
                                   int srcChannels, int srcRate, int srcFmt, int srcBits,
                                   int srcAlignShift, bool upmix, bool normalize,
                                   const CAEChannelInfo* remapLayout, AEQuality quality,
                                   bool /*forceResample*/)
{
  // Derived classes can clear m_loaded, and Init then refuses before it changes anything.
  if (!m_loaded)
    return false;

  m_dstChanLayout = dstChanLayout;
  m_dstChannels = dstChannels;
  m_dstRate = dstRate;
  m_dstFmt = dstFmt;
  m_dstBits = dstBits;
  m_dstAlignShift = dstAlignShift;
  m_srcChanLayout = srcChanLayout;
  m_srcChannels = srcChannels;
  m_srcRate = srcRate;
  m_srcFmt = srcFmt;
  m_srcBits = srcBits;
  m_srcAlignShift = srcAlignShift;

  AVChannelLayout dstLayout = LayoutOf(m_dstChanLayout, m_dstChannels);
  AVChannelLayout srcLayout = LayoutOf(m_srcChanLayout, m_srcChannels);
  // The mask member of the union is valid only in native order. A default layout for an unusual
  // channel count may have no native order, and 0 is stored then.
  m_dstChanLayout = dstLayout.order == AV_CHANNEL_ORDER_NATIVE ? dstLayout.u.mask : 0;
  m_srcChanLayout = srcLayout.order == AV_CHANNEL_ORDER_NATIVE ? srcLayout.u.mask : 0;

  // A remap writes the output in the remap layout's order: the output is
  // declared as the lowest bits and the matrix places each channel.
  if (remapLayout)
  {
    // The limit of 64 belongs to the shift below, as shifting a 64-bit value by 64 is undefined.
    // Six channels give (1 << 6) - 1 = 0x3F.
    const unsigned count = std::min<unsigned>(remapLayout->Count(), 64);
    m_dstChanLayout = count >= 64 ? ~0ULL : (1ULL << count) - 1;
    av_channel_layout_uninit(&dstLayout);
    av_channel_layout_from_mask(&dstLayout, m_dstChanLayout);
  }

  // Releases the context of an earlier Init and nulls the pointer, so that swr_alloc_set_opts2
  // allocates a new one without leftover options.
  swr_free(&m_pContext);
  if (swr_alloc_set_opts2(&m_pContext, &dstLayout, static_cast<AVSampleFormat>(m_dstFmt), m_dstRate,
                          &srcLayout, static_cast<AVSampleFormat>(m_srcFmt), m_srcRate, 0,
                          nullptr) < 0 ||
      !m_pContext)
  {
    CLog::Log(LOGERROR, "CActiveAEResampleFFMPEG::Init - create context failed");
    av_channel_layout_uninit(&dstLayout);
    av_channel_layout_uninit(&srcLayout);
    return false;
  }

  // A quality that matches no preset leaves swresample's own filter defaults in place.
  for (const QualityPreset& preset : Presets)
  {
    if (preset.quality != quality)
      continue;
    av_opt_set_double(m_pContext, "cutoff", preset.cutoff, 0);
    av_opt_set_int(m_pContext, "filter_size", preset.filterSize, 0);
  }

  // Tells swresample how many of the 32 bits are really used, which matters to its dithering.
  if (IsS32(m_dstFmt))
    av_opt_set_int(m_pContext, "output_sample_bits", m_dstBits, 0);

  bool ok = true;
  if (remapLayout)
  {
    // Rows are outputs and columns are inputs. The matrix is a member, so entries of an earlier
    // Init must be cleared. With a stereo source, a remap to FR,FL sets [0][1] and [1][0], which
    // swaps the channels.
    std::memset(m_rematrix, 0, sizeof(m_rematrix));
    for (unsigned out = 0; out < remapLayout->Count() && out < AE_CH_MAX; ++out)
    {
      const uint64_t mask = CAEUtil::ToFFmpegChannel((*remapLayout)[out]);
      // A channel without an FFmpeg bit, or one the source lacks, gets a negative index. Its row
      // stays zero and that output is silent.
      const int index = mask ? av_channel_layout_index_from_channel(&srcLayout, ChannelOfMask(mask))
                             : -1;
      if (index >= 0)
        m_rematrix[out][index] = 1.0;
    }
    if (swr_set_matrix(m_pContext, &m_rematrix[0][0], AE_CH_MAX) < 0)
    {
      CLog::Log(LOGERROR, "CActiveAEResampleFFMPEG::Init - setting channel matrix failed");
      ok = false;
    }
  }
  else
  {
    // By default swresample does not limit the sums of its own matrix when everything is float, so
    // a down-mix could exceed 1.0. The option has no effect on a matrix set by hand below.
    if (normalize && IsFloat(m_dstFmt) && IsFloat(m_srcFmt))
      av_opt_set_double(m_pContext, "rematrix_maxval", 1.0, 0);

    // Copies left and right to the front, back and side pairs, and gives the centre and
    // low-frequency channels half of each. For 5.1 the centre row is {0.5, 0.5} and the back left
    // row {1, 0}.
    if (upmix && srcLayout.nb_channels == 2 && dstLayout.nb_channels > 2)
    {
      std::memset(m_rematrix, 0, sizeof(m_rematrix));
      for (int out = 0; out < dstLayout.nb_channels && out < AE_CH_MAX; ++out)
      {
        switch (av_channel_layout_channel_from_index(&dstLayout, out))
        {
          case AV_CHAN_FRONT_LEFT:
          case AV_CHAN_BACK_LEFT:
          case AV_CHAN_SIDE_LEFT:
            m_rematrix[out][0] = 1.0;
            break;
          case AV_CHAN_FRONT_RIGHT:
          case AV_CHAN_BACK_RIGHT:
          case AV_CHAN_SIDE_RIGHT:
            m_rematrix[out][1] = 1.0;
            break;
          case AV_CHAN_FRONT_CENTER:
          case AV_CHAN_LOW_FREQUENCY:
            m_rematrix[out][0] = 0.5;
            m_rematrix[out][1] = 0.5;
            break;
          // Other positions, such as back centre, keep a zero row and stay silent.
          default:
            break;
        }
      }
      if (swr_set_matrix(m_pContext, &m_rematrix[0][0], AE_CH_MAX) < 0)
      {
        CLog::Log(LOGERROR, "CActiveAEResampleFFMPEG::Init - setting channel matrix failed");
        ok = false;
      }
    }
  }
  // Both layouts are released here for success and failure alike, which is why a matrix error sets
  // a flag instead of returning at once.
  av_channel_layout_uninit(&dstLayout);
  av_channel_layout_uninit(&srcLayout);
  if (!ok)
    return false;

  if (swr_init(m_pContext) < 0)
  {
    CLog::Log(LOGERROR, "CActiveAEResampleFFMPEG::Init - init resampler failed");
    return false;
  }
  return true;
}

int CActiveAEResampleFFMPEG::Resample(uint8_t** dstBuffer, int dstSamples, uint8_t** srcBuffer,
                                      int srcSamples, double ratio)
{
  if (!m_pContext)
    return -1;

  if (ratio != 1.0)
  {
    // Spreads the correction over the converted length of this call. With equal rates, 1024
    // samples and a ratio of 1.0625, distance is 1024 and delta 64. The product is formed in 64
    // bits because samples times rate can overflow an int.
    const int distance = static_cast<int>(static_cast<int64_t>(dstSamples) * m_dstRate / m_srcRate);
    const int delta = static_cast<int>((dstSamples * ratio - dstSamples) * m_dstRate / m_srcRate);
    if (swr_set_compensation(m_pContext, delta, distance) < 0)
    {
      CLog::Log(LOGERROR, "CActiveAEResampleFFMPEG::Resample - set compensation failed");
      return -1;
    }
  }

  const int frames = swr_convert(m_pContext, dstBuffer, dstSamples,
                                 const_cast<const uint8_t**>(srcBuffer), srcSamples);
  if (frames < 0)
  {
    CLog::Log(LOGERROR, "CActiveAEResampleFFMPEG::Resample - resample failed");
    return -1;
  }

  if (IsS32(m_dstFmt) && frames > 0)
  {
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(m_dstFmt));
    const int planes = planar ? m_dstChannels : 1;
    // Samples in each plane: 1024 stereo frames are 2048 samples in one interleaved plane, or 1024
    // in each of two.
    const int samples = frames * m_dstChannels / planes;
    if (m_dstBits == 24 && m_dstAlignShift == -8)
    {
      // Packs 4-byte words into 3 bytes, dropping the lowest byte of a little-endian word. Working
      // upwards in place is possible because the write at 3 * i never passes the read at 4 * i.
      for (int p = 0; p < planes; ++p)
      {
        uint8_t* plane = dstBuffer[p];
        for (int i = 0; i < samples; ++i)
        {
          uint8_t word[4];
          std::memcpy(word, plane + 4 * i, 4);
          std::memcpy(plane + 3 * i, word + 1, 3);
        }
      }
    }
    else if (m_dstBits != 32 && m_dstBits + m_dstAlignShift != 32)
    {
      // swresample fills a 32-bit word from the top, so the used bits must move down. For 24 bits
      // with shift 0 this is 8: 0x12345600 becomes 0x00123456. With shift 8 the sum is 32 and the
      // branch is not entered.
      const int shift = 32 - m_dstBits - m_dstAlignShift;
      for (int p = 0; p < planes; ++p)
      {
        uint8_t* plane = dstBuffer[p];
        for (int i = 0; i < samples; ++i)
        {
          uint32_t word;
          std::memcpy(&word, plane + 4 * i, 4);
          word >>= shift;
          std::memcpy(plane + 4 * i, &word, 4);
        }
      }
    }
  }
  return frames;
}

int64_t CActiveAEResampleFFMPEG::PendingDelay(int64_t timeBase)
{
  return m_pContext ? swr_get_delay(m_pContext, timeBase) : 0;
}

int CActiveAEResampleFFMPEG::BufferedOutputFrames()
{
  if (!m_pContext || m_srcRate <= 0)
    return 0;
  // The delay is counted in source frames, then converted and rounded up: 100 frames at 44100
  // become 109 at 48000.
  const int64_t delay = swr_get_delay(m_pContext, m_srcRate);
  return static_cast<int>(av_rescale_rnd(delay, m_dstRate, m_srcRate, AV_ROUND_UP));
}

bool CActiveAEResampleFFMPEG::NeedsInput(int frames)
{
  // True while at most two requests' worth is held: for 1024 frames, up to 2048.
  return BufferedOutputFrames() <= frames * 2;
}

int CActiveAEResampleFFMPEG::OutputFramesFor(int srcFrames, int dstRate, int srcRate)
{
  // Works from its arguments alone, so it needs no Init. 1024 frames from 44100 to 48000 give
  // 1114.56, rounded up to 1115 so that the buffer is not one frame short.
  return static_cast<int>(av_rescale_rnd(srcFrames, dstRate, srcRate, AV_ROUND_UP));
}

int CActiveAEResampleFFMPEG::InputBytes(int frames)
{
  return av_samples_get_buffer_size(nullptr, m_srcChannels, frames,
                                    static_cast<AVSampleFormat>(m_srcFmt), 1);
}

int CActiveAEResampleFFMPEG::OutputBytes(int frames)
{
  // Counts 4 bytes per sample for S32 even when Resample packs to 3, since swr_convert first
  // writes the full words. 1024 stereo frames need 8192 bytes, although 6144 remain in use.
  return av_samples_get_buffer_size(nullptr, m_dstChannels, frames,
                                    static_cast<AVSampleFormat>(m_dstFmt), 1);
}

} // namespace ActiveAE
