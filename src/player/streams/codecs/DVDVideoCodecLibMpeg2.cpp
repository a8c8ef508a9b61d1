/*
 * Feeds MPEG-1/2 data to libmpeg2 and hands back its pictures in plane buffers that this class
 * allocates itself. Decode runs libmpeg2's parser as a state machine: a sequence header registers
 * the buffers, a picture header sets skipping and the dts, and the end of a picture fills in a
 * buffer's fields and returns it. Those buffers, their in-use flags and the current-picture
 * pointer are the state shared by the methods. A caller passes data, then calls Decode with null
 * data until it asks for more, collecting a picture or user data after each answer that announces
 * one.
 */
#include "player/streams/codecs/DVDVideoCodecLibMpeg2.h"

#include "core/Log.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C"
{
#include <mpeg2.h>
}

namespace
{

// Carries a double through libmpeg2's two 32-bit picture tags by its bit pattern, so no precision
// is lost and NOPTS_VALUE survives too. For example 1.0 is 0x3FF0000000000000, giving high
// 0x3FF00000 and low 0.
void SplitTime(double time, uint32_t& high, uint32_t& low)
{
  uint64_t bits = 0;
  std::memcpy(&bits, &time, sizeof(bits));
  high = static_cast<uint32_t>(bits >> 32);
  low = static_cast<uint32_t>(bits);
}

double JoinTime(uint32_t high, uint32_t low)
{
  const uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
  double time = 0.0;
  std::memcpy(&time, &bits, sizeof(time));
  return time;
}

// Looks at the last eight pictures, one bit each. 10101010 and 01010101 are the two phases of a
// repeat flag set on every second picture, which is the 3:2 cadence.
bool IsPulldownPattern(int history)
{
  return (history & 0xff) == 0xaa || (history & 0xff) == 0x55;
}

} // namespace

// Zero flags mark the buffers as free and unallocated, and null planes let ReleaseBuffer run on a
// buffer that was never used.
CDVDVideoCodecLibMpeg2::CDVDVideoCodecLibMpeg2()
{
  std::memset(m_pVideoBuffer, 0, sizeof(m_pVideoBuffer));
}

CDVDVideoCodecLibMpeg2::~CDVDVideoCodecLibMpeg2()
{
  Dispose();
}

bool CDVDVideoCodecLibMpeg2::Open(const CDVDStreamHints& hints, CDVDDecoderOptions& options)
{
  (void)hints;
  (void)options;
  return OpenDecoder();
}

bool CDVDVideoCodecLibMpeg2::OpenDecoder()
{
  mpeg2_accel(1);
  m_pHandle = mpeg2_init();
  if (!m_pHandle)
    return false;
  // The info block belongs to the decoder and is updated by mpeg2_parse, so it is fetched once and
  // is valid only as long as the handle.
  m_pInfo = mpeg2_info(m_pHandle);
  return true;
}

void CDVDVideoCodecLibMpeg2::Dispose()
{
  // The decoder is closed before the planes are freed, because it holds pointers to them. Clearing
  // the pointers makes a second call harmless.
  if (m_pHandle)
    mpeg2_close(m_pHandle);
  m_pHandle = nullptr;
  m_pInfo = nullptr;
  for (auto& buffer : m_pVideoBuffer)
    ReleaseBuffer(buffer);
  m_pCurrentBuffer = nullptr;
  m_irffpattern = 0;
}

void CDVDVideoCodecLibMpeg2::ReleaseBuffer(DecodedPicture& buffer)
{
  for (int i = 0; i < 3; ++i)
    std::free(buffer.data[i]);
  // Zeroing also clears PICTURE_ALLOCATED, so GetBuffer will allocate afresh.
  std::memset(&buffer, 0, sizeof(buffer));
}

// Finds a buffer by the address given to mpeg2_set_buf as its id. Null or an unknown id gives -1.
int CDVDVideoCodecLibMpeg2::IndexOf(const void* id) const
{
  for (int i = 0; i < BufferCount; ++i)
  {
    if (id == &m_pVideoBuffer[i])
      return i;
  }
  return -1;
}

DecodedPicture* CDVDVideoCodecLibMpeg2::GetBuffer(unsigned width, unsigned height)
{
  DecodedPicture* buffer = nullptr;
  for (auto& candidate : m_pVideoBuffer)
  {
    if (!(candidate.flags & PictureInUse))
    {
      buffer = &candidate;
      break;
    }
  }
  if (!buffer)
    return nullptr;

  const size_t luma = static_cast<size_t>(width) * height;
  const size_t chroma = m_is422 ? luma / 2 : luma / 4;
  // Odd sizes round the chroma planes up, as the decoder does.
  const size_t chromaWidth = (width + 1) / 2;
  const size_t chromaHeight = m_is422 ? height : (height + 1) / 2;
  // For 5x5 in 4:2:0, luma / 4 is 6 bytes but the rounded planes need 3 * 3 = 9, so the larger
  // figure wins.
  const size_t chromaBytes = std::max(chroma, chromaWidth * chromaHeight);
  size_t& allocatedChroma = m_chromaBytes[buffer - m_pVideoBuffer];

  // The chroma size is compared as well, since a change between 4:2:0 and 4:2:2 can leave width
  // and height untouched.
  if ((buffer->flags & PICTURE_ALLOCATED) &&
      (buffer->width != width || buffer->height != height || allocatedChroma != chromaBytes))
    ReleaseBuffer(*buffer);

  if (!(buffer->flags & PICTURE_ALLOCATED))
  {
    std::memset(buffer, 0, sizeof(*buffer));
    buffer->lineSize[0] = static_cast<int>(width);
    buffer->lineSize[1] = static_cast<int>(width / 2);
    buffer->lineSize[2] = static_cast<int>(width / 2);
    buffer->width = width;
    buffer->height = height;
    const size_t sizes[3] = {luma, chromaBytes, chromaBytes};
    for (int i = 0; i < 3; ++i)
    {
      // aligned_alloc wants a multiple of the alignment.
      buffer->data[i] = static_cast<uint8_t*>(
          std::aligned_alloc(16, (sizes[i] + 15) & ~size_t{15}));
      if (!buffer->data[i])
      {
        ReleaseBuffer(*buffer);
        return nullptr;
      }
      std::memset(buffer->data[i], 0, sizes[i]);
    }
    allocatedChroma = chromaBytes;
  }
  buffer->flags = PictureInUse | PICTURE_ALLOCATED;
  buffer->pts = NOPTS_VALUE;
  return buffer;
}

int CDVDVideoCodecLibMpeg2::Decode(uint8_t* data, int size, double dts, double pts)
{
  if (!m_pHandle)
    return DECODE_ERROR;

  if (data)
  {
    // New data is accepted only when the parser has used up the previous block.
    if (mpeg2_parse(m_pHandle) != STATE_BUFFER)
    {
      CLog::Log(LOGDEBUG, "CDVDVideoCodecLibMpeg2::Decode error, we didn't ask for more data");
      return DECODE_ERROR;
    }
    // libmpeg2 reads from the caller's memory without copying it, so the block must stay valid
    // until Decode returns DECODE_WANTS_DATA.
    mpeg2_buffer(m_pHandle, data, data + size);
    m_dts = dts;
    uint32_t high = 0;
    uint32_t low = 0;
    SplitTime(pts, high, low);
    mpeg2_tag_picture(m_pHandle, high, low);
  }

  for (;;)
  {
    const mpeg2_state_t state = mpeg2_parse(m_pHandle);
    switch (state)
    {
      case STATE_BUFFER:
        return DECODE_WANTS_DATA;
      case STATE_SEQUENCE:
      {
        const mpeg2_sequence_t* sequence = m_pInfo->sequence;
        // The decoder writes planes of the sequence's own chroma size; 4:4:4
        // has no 4:2:0 view and is refused.
        if (sequence->chroma_width >= sequence->width)
        {
          // libmpeg2 would go on decoding the refused sequence into the
          // 4:2:0 planes it already holds: start over, waiting for the next
          // sequence header.
          Dispose();
          OpenDecoder();
          return DECODE_ERROR;
        }
        m_is422 = sequence->chroma_height >= sequence->height;
        // All marks are dropped first so that the loop below finds every buffer free. Each
        // GetBuffer call marks the one it returns, so the three calls register three different
        // buffers.
        for (auto& buffer : m_pVideoBuffer)
          buffer.flags &= ~PictureInUse;
        for (int i = 0; i < BufferCount; ++i)
        {
          DecodedPicture* buffer = GetBuffer(sequence->width, sequence->height);
          if (!buffer)
            return DECODE_ERROR;
          mpeg2_set_buf(m_pHandle, buffer->data, buffer);
        }
        break;
      }
      case STATE_GOP:
        if (m_pInfo->user_data && m_pInfo->user_data_len)
          return DECODE_USERDATA;
        break;
      case STATE_PICTURE:
      {
        // The skip setting persists in the decoder, so it is switched off for each picture before
        // it may be switched on. Only B pictures are skipped, as no other picture is predicted
        // from them in MPEG-1/2.
        mpeg2_skip(m_pHandle, 0);
        const mpeg2_picture_t* picture = m_pInfo->current_picture;
        if (m_dropState && picture &&
            (picture->flags & PIC_MASK_CODING_TYPE) == PIC_FLAG_CODING_TYPE_B)
          mpeg2_skip(m_pHandle, 1);
        // The dts moves on to the next displayed picture and is cleared, so a second picture from
        // the same block does not reuse it.
        m_dts2 = m_dts;
        m_dts = NOPTS_VALUE;
        break;
      }
      case STATE_SLICE:
      case STATE_END:
      case STATE_INVALID_END:
      {
        if (m_pInfo->discard_fbuf)
        {
          const int discarded = IndexOf(m_pInfo->discard_fbuf->id);
          if (discarded >= 0)
            m_pVideoBuffer[discarded].flags &= ~PictureInUse;
          else
            CLog::Log(LOGWARNING, "CDVDVideoCodecLibMpeg2::Decode - libmpeg2 discarded and "
                                  "internal frame");
        }
        if (!m_pInfo->display_fbuf || !m_pInfo->display_picture || !m_pInfo->sequence)
          break;
        const int shown = IndexOf(m_pInfo->display_fbuf->id);
        if (shown < 0)
        {
          CLog::Log(LOGWARNING, "CDVDVideoCodecLibMpeg2::Decode - libmpeg2 trying to display "
                                "it's own buffer, skipping...");
          break;
        }
        const bool waiting = m_pCurrentBuffer != nullptr;
        DecodedPicture& buffer = m_pVideoBuffer[shown];
        FillDisplayed(buffer);
        const unsigned type = m_pInfo->display_picture->flags & PIC_MASK_CODING_TYPE;
        if (waiting || type == PIC_FLAG_CODING_TYPE_I || type == 0)
        {
          m_pCurrentBuffer = &buffer;
          return DECODE_PICTURE;
        }
        break;
      }
      case STATE_INVALID:
        CLog::Log(LOGDEBUG, "CDVDVideoCodecLibMpeg2::Decode error, invalid state");
        break;
      default:
        break;
    }
  }
}

void CDVDVideoCodecLibMpeg2::FillDisplayed(DecodedPicture& buffer)
{
  const mpeg2_sequence_t* sequence = m_pInfo->sequence;
  const mpeg2_picture_t* picture = m_pInfo->display_picture;
  const uint32_t flags = picture->flags;

  buffer.frameType = flags & PIC_MASK_CODING_TYPE;
  // Only the ownership bits survive from the buffer's previous picture; the rest is rebuilt.
  unsigned pictureFlags = buffer.flags & (PictureInUse | PICTURE_ALLOCATED);
  if (flags & PIC_FLAG_TOP_FIELD_FIRST)
    pictureFlags |= PICTURE_TOP_FIELD_FIRST;
  if (picture->nb_fields > 2)
    pictureFlags |= PICTURE_REPEAT_TOP_FIELD;
  if (flags & PIC_FLAG_SKIP)
    pictureFlags |= PICTURE_DROPPED;

  const bool repeatFirst = (flags & PIC_FLAG_REPEAT_FIRST_FIELD) != 0;
  // The history must be shifted before the pattern tests below. In a steady cadence, extra times
  // of 0.5 (three fields) and 0 alternate, so each picture gets the average, 0.25.
  m_irffpattern = (m_irffpattern << 1) | (repeatFirst ? 1 : 0);
  if (IsPulldownPattern(m_irffpattern))
    buffer.repeatPicture = 0.25;
  else if (repeatFirst)
    buffer.repeatPicture = (static_cast<double>(picture->nb_fields) - 2.0) * 0.5;
  else
    buffer.repeatPicture = 0.0;
  // frame_period counts 27 MHz ticks, so this gives microseconds: 1080000 / 27 = 40000 at 25
  // frames per second.
  buffer.duration = sequence->frame_period / 27.0;

  const bool progressiveSequence = sequence->flags & SEQ_FLAG_PROGRESSIVE_SEQUENCE;
  const bool progressiveFrame = flags & PIC_FLAG_PROGRESSIVE_FRAME;
  // Film mode changes only on progressive frames of an interlaced sequence; other pictures leave
  // it as it was.
  if (!progressiveSequence && progressiveFrame)
  {
    if (!m_bFilm && IsPulldownPattern(m_irffpattern))
    {
      m_bFilm = true;
      CLog::Log(LOGDEBUG, "CDVDVideoCodecLibMpeg2::m_bFilm = true\n");
    }
    else if (m_bFilm && !IsPulldownPattern(m_irffpattern))
    {
      m_bFilm = false;
      CLog::Log(LOGDEBUG, "CDVDVideoCodecLibMpeg2::m_bFilm = false\n");
    }
  }
  const unsigned videoFormat = sequence->flags & 0xe0;
  const bool ntscLike = videoFormat == SEQ_VIDEO_FORMAT_NTSC ||
                        videoFormat == SEQ_VIDEO_FORMAT_UNSPECIFIED;
  // In an interlaced sequence, a progressive frame counts as progressive only for NTSC or
  // unspecified video; with another format, such as PAL, it is still flagged interlaced.
  const bool progressive = progressiveSequence || (ntscLike && (m_bFilm || progressiveFrame));
  if (!progressive)
    pictureFlags |= PICTURE_INTERLACED;
  buffer.flags = pictureFlags;

  buffer.width = sequence->picture_width;
  buffer.height = sequence->picture_height;
  buffer.displayWidth = sequence->display_width;
  buffer.displayHeight = sequence->display_height;
  unsigned pixelWidth = sequence->pixel_width;
  unsigned pixelHeight = sequence->pixel_height;
  mpeg2_guess_aspect(sequence, &pixelWidth, &pixelHeight);
  // Widens the display size by the pixel aspect: 720 with 16:15 pixels becomes 768. A zero on
  // either side leaves it unchanged.
  if (pixelWidth && pixelHeight)
    buffer.displayWidth = static_cast<unsigned>(
        static_cast<float>(buffer.displayWidth) *
        (static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight)));

  if (sequence->flags & SEQ_FLAG_COLOUR_DESCRIPTION)
  {
    buffer.colorMatrix = sequence->matrix_coefficients & 0xf;
    buffer.colorPrimaries = sequence->colour_primaries;
    buffer.colorTransfer = sequence->transfer_characteristics;
  }

  buffer.pts = (flags & PIC_FLAG_TAGS) ? JoinTime(picture->tag, picture->tag2) : NOPTS_VALUE;
  buffer.dts = m_dts2;
  m_dts2 = NOPTS_VALUE;
}

// Copies the plane pointers, not the pixels: the codec keeps ownership, and the planes last only
// until the buffer is released.
bool CDVDVideoCodecLibMpeg2::GetPicture(DecodedPicture* picture)
{
  if (!m_pCurrentBuffer || !(m_pCurrentBuffer->flags & PICTURE_ALLOCATED))
    return false;
  *picture = *m_pCurrentBuffer;
  picture->flags &= ~PictureInUse;
  // A 4:2:2 sequence shows as 4:2:0 by taking every other chroma row of
  // both chroma planes.
  if (m_is422)
  {
    // With a stride of 360 doubled to 720, the reader lands on rows 0, 2, 4 and so on.
    picture->lineSize[1] *= 2;
    picture->lineSize[2] *= 2;
  }
  picture->format = RENDER_FMT_YUV420P;
  return true;
}

bool CDVDVideoCodecLibMpeg2::GetUserData(uint8_t** data, int* size)
{
  // The bytes stay in libmpeg2's memory, so the caller should read them before the next Decode.
  if (m_pInfo && m_pInfo->user_data && m_pInfo->user_data_len > 0)
  {
    *data = const_cast<uint8_t*>(m_pInfo->user_data);
    *size = static_cast<int>(m_pInfo->user_data_len);
    return true;
  }
  *data = nullptr;
  *size = 0;
  return false;
}

void CDVDVideoCodecLibMpeg2::Reset()
{
  if (m_pHandle)
    mpeg2_reset(m_pHandle, 0);
  for (auto& buffer : m_pVideoBuffer)
    buffer.flags &= ~PictureInUse;
  m_pCurrentBuffer = nullptr;
  m_dts = NOPTS_VALUE;
  m_dts2 = NOPTS_VALUE;
}
