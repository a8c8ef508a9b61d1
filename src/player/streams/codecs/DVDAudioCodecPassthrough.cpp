/*
 * Checks whether the audio output takes a stream's encoded format raw and, if so, turns its
 * packets into bursts instead of decoding them. Open has to come first, since it tells m_info
 * whether DTS is cut down to its core. Decode then runs packet bytes through m_info into m_frame
 * and on to m_packer, and GetData hands out the resulting burst. The format reported follows what
 * m_info found in the data, not the stream hints.
 */
#include "player/streams/codecs/DVDAudioCodecPassthrough.h"

#include "audio/engine/AEEngineAccess.h"
#include "player/core/DVDStreamHints.h"

extern "C"
{
#include <libavcodec/codec_id.h>
}

namespace
{

// E-AC-3 and TrueHD travel at four times the 48 kHz carrier.
constexpr int HighBitrateCarrier = 192000;

} // namespace

CDVDAudioCodecPassthrough::~CDVDAudioCodecPassthrough()
{
  Dispose();
}

bool CDVDAudioCodecPassthrough::Open(CDVDStreamHints& hints, CDVDDecoderOptions& /*options*/)
{
  const bool ac3 = CAEEngineAccess::SupportsRawFormat(AE_FMT_AC3, hints.sampleRate);
  const bool eac3 = CAEEngineAccess::SupportsRawFormat(AE_FMT_EAC3, HighBitrateCarrier);
  const bool dts = CAEEngineAccess::SupportsRawFormat(AE_FMT_DTS, hints.sampleRate);
  const bool trueHd = CAEEngineAccess::SupportsRawFormat(AE_FMT_TRUEHD, HighBitrateCarrier);
  const bool dtsHd = CAEEngineAccess::SupportsRawFormat(AE_FMT_DTSHD, HighBitrateCarrier);
  // Without DTS-HD output a DTS stream can still open, but then only its core is passed on.
  m_info.SetCoreOnly(!dtsHd);
  m_frame.clear();

  switch (hints.codec)
  {
    case AV_CODEC_ID_AC3:
      return ac3;
    case AV_CODEC_ID_EAC3:
      // The carrier of other rates is not one a device takes.
      return eac3 && (hints.sampleRate == 44100 || hints.sampleRate == 48000);
    case AV_CODEC_ID_DTS:
      return dts;
    case AV_CODEC_ID_TRUEHD:
      return trueHd;
    default:
      return false;
  }
}

void CDVDAudioCodecPassthrough::Dispose()
{
  m_frame.clear();
  m_frame.shrink_to_fit();
}

int CDVDAudioCodecPassthrough::Decode(uint8_t* data, int size)
{
  if (data == nullptr || size <= 0)
    return 0;
  // m_frame may stay empty after a packet, and then no burst is packed. The return value is what
  // the parser took, which the caller has to compare with size.
  const unsigned consumed = m_info.AddData(data, static_cast<unsigned>(size), m_frame);
  if (!m_frame.empty())
    m_packer.PackFrame(m_info, m_frame.data(), static_cast<unsigned>(m_frame.size()));
  return static_cast<int>(consumed);
}

int CDVDAudioCodecPassthrough::GetData(uint8_t** planes)
{
  const int size = m_packer.GetBurstSize();
  if (size == 0)
    return 0;
  // The pointer leads into the packer's own memory, so the caller must be done with it before the
  // next Decode.
  planes[0] = const_cast<uint8_t*>(m_packer.GetBurst());
  m_packer.ClearBurst();
  return size;
}

AEDataFormat CDVDAudioCodecPassthrough::GetDataFormat()
{
  switch (m_info.GetDataType())
  {
    case AE_STREAM_AC3:
      return AE_FMT_AC3;
    case AE_STREAM_DTS_512:
    case AE_STREAM_DTS_1024:
    case AE_STREAM_DTS_2048:
    case AE_STREAM_DTSHD_CORE:
      return AE_FMT_DTS;
    case AE_STREAM_DTSHD:
      return AE_FMT_DTSHD;
    case AE_STREAM_EAC3:
      return AE_FMT_EAC3;
    case AE_STREAM_TRUEHD:
      return AE_FMT_TRUEHD;
    default:
      return AE_FMT_INVALID;
  }
}
