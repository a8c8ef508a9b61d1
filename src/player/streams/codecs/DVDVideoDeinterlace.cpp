/*
 * Runs each decoded picture through libpostproc into a frame buffer the object owns, and hands
 * that buffer out as the result. Process drives the work: CheckInit builds the postprocessing
 * context and mode for the picture size, AllocBufferOfType provides the output planes, and the
 * source's timing and display fields are then copied over. GetProcessedPicture is called after a
 * successful Process. A new mode string or picture size tears the libpostproc state down, and the
 * next Process builds it again.
 */
#include "player/streams/codecs/DVDVideoDeinterlace.h"

#include "core/Log.h"
#include "jobs/services/CPUInfo.h"

extern "C"
{
#include <libavutil/mem.h>
#include <libpostproc/postprocess.h>
}

#include <cstring>

CDVDVideoDeinterlace::CDVDVideoDeinterlace(const std::string& mode) : m_sType(mode) {}

CDVDVideoDeinterlace::~CDVDVideoDeinterlace()
{
  Dispose();
}

// Can be called repeatedly: pointers are nulled and the allocated flag is cleared as things are
// freed. Zeroing the initialised size makes the next CheckInit build everything anew.
void CDVDVideoDeinterlace::Dispose()
{
  if (m_pMode)
    pp_free_mode(static_cast<pp_mode*>(m_pMode));
  m_pMode = nullptr;
  if (m_pContext)
    pp_free_context(static_cast<pp_context*>(m_pContext));
  m_pContext = nullptr;
  if (m_FrameBuffer.flags & PICTURE_ALLOCATED)
  {
    for (int i = 0; i < 3; ++i)
    {
      av_freep(&m_FrameBuffer.data[i]);
      m_FrameBuffer.lineSize[i] = 0;
    }
    m_FrameBuffer.flags &= ~PICTURE_ALLOCATED;
  }
  m_iInitWidth = 0;
  m_iInitHeight = 0;
}

void CDVDVideoDeinterlace::SetMode(const std::string& mode, bool deinterlace)
{
  // Stored before the early return, so the flag changes even when the mode string stays the same.
  m_deinterlace = deinterlace;
  if (mode == m_sType)
    return;
  m_sType = mode;
  if (m_pContext || m_pMode)
    Dispose();
}

bool CDVDVideoDeinterlace::CheckInit(int width, int height)
{
  // A mode that libpostproc rejected is remembered as well: with the size unchanged this returns
  // false without trying again, until SetMode brings a different string.
  if (m_iInitWidth == width && m_iInitHeight == height)
    return m_pMode != nullptr;
  if (m_pContext || m_pMode)
    Dispose();

  int flags = PP_FORMAT_420;
  const unsigned features = g_cpuInfo.GetCPUFeatures();
  if (features & CPU_FEATURE_MMX)
    flags |= PP_CPU_CAPS_MMX;
  if (features & CPU_FEATURE_MMX2)
    flags |= PP_CPU_CAPS_MMX2;
  if (features & CPU_FEATURE_3DNOW)
    flags |= PP_CPU_CAPS_3DNOW;
  m_pContext = pp_get_context(width, height, flags);
  m_iInitWidth = width;
  m_iInitHeight = height;
  m_pMode = pp_get_mode_by_name_and_quality(m_sType.c_str(), PP_QUALITY_MAX);
  return m_pMode != nullptr;
}

bool CDVDVideoDeinterlace::AllocBufferOfType(const DecodedPicture* source)
{
  // Planes are kept from picture to picture and replaced only when the width or height differs.
  if ((m_FrameBuffer.flags & PICTURE_ALLOCATED) &&
      (m_FrameBuffer.width != source->width || m_FrameBuffer.height != source->height))
  {
    for (int i = 0; i < 3; ++i)
      av_freep(&m_FrameBuffer.data[i]);
    m_FrameBuffer.flags &= ~PICTURE_ALLOCATED;
  }
  if (m_FrameBuffer.flags & PICTURE_ALLOCATED)
    return true;

  std::memset(&m_FrameBuffer, 0, sizeof(m_FrameBuffer));
  for (int i = 0; i < 3; ++i)
    m_FrameBuffer.lineSize[i] = source->lineSize[i];
  m_FrameBuffer.width = source->width;
  m_FrameBuffer.height = source->height;
  const size_t height = source->height;
  // The chroma planes have half the rows. For 720x576 with strides 720, 360 and 360 the sizes are
  // 414720, 103680 and 103680 bytes.
  const size_t sizes[3] = {static_cast<size_t>(source->lineSize[0]) * height,
                           static_cast<size_t>(source->lineSize[1]) * height / 2,
                           static_cast<size_t>(source->lineSize[2]) * height / 2};
  // An empty plane still asks for one byte, so a null pointer below can only mean a failed
  // allocation.
  for (int i = 0; i < 3; ++i)
    m_FrameBuffer.data[i] = static_cast<uint8_t*>(av_malloc(sizes[i] ? sizes[i] : 1));
  if (!m_FrameBuffer.data[0] || !m_FrameBuffer.data[1] || !m_FrameBuffer.data[2])
  {
    for (int i = 0; i < 3; ++i)
      av_freep(&m_FrameBuffer.data[i]);
    CLog::Log(LOGERROR,
              "CDVDVideoDeinterlace::AllocBufferOfType - Unable to allocate framebuffer, bailing");
    return false;
  }
  m_FrameBuffer.flags |= PICTURE_ALLOCATED;
  return true;
}

bool CDVDVideoDeinterlace::Process(DecodedPicture* source)
{
  m_pSource = source;
  // Cleared first, so that after a failed Process GetProcessedPicture does not hand out the
  // previous picture.
  m_pTarget = nullptr;
  if (!CheckInit(static_cast<int>(source->width), static_cast<int>(source->height)))
  {
    CLog::Log(LOGERROR, "Initialization of ffmpeg postprocessing failed");
    return false;
  }
  if (!AllocBufferOfType(source))
    return false;

  const int8_t* qpTable = source->qpTable;
  int qStride = source->qStride;
  if (!qpTable)
  {
    // No table from the decoder: one fixed quantiser for a macroblock row,
    // which a stride of 0 repeats over the picture.
    if (!m_loggedFixedQp)
    {
      CLog::Log(LOGINFO, "CDVDVideoDeinterlace::Process - no quantiser table, using %d",
                FixedQuantiser);
      m_loggedFixedQp = true;
    }
    // One entry per 16-pixel macroblock, rounded up, plus one spare: a width of 720 gives 46
    // entries.
    m_fixedQp.assign((source->width + 15) / 16 + 1, static_cast<int8_t>(FixedQuantiser));
    qpTable = m_fixedQp.data();
    qStride = 0;
  }

  const uint8_t* src[3] = {source->data[0], source->data[1], source->data[2]};
  pp_postprocess(src, source->lineSize, m_FrameBuffer.data, m_FrameBuffer.lineSize,
                 static_cast<int>(source->width), static_cast<int>(source->height), qpTable,
                 qStride, static_cast<pp_mode*>(m_pMode), static_cast<pp_context*>(m_pContext),
                 source->qScaleType == 1 ? 0 : PP_PICT_TYPE_QP2);

  // Taking over the source's flags would drop the mark that this object owns its planes, so it is
  // put back; without it Dispose would not free them.
  m_FrameBuffer.flags = source->flags | PICTURE_ALLOCATED;
  if (m_deinterlace)
    m_FrameBuffer.flags &= ~PICTURE_INTERLACED;
  m_FrameBuffer.frameType = source->frameType;
  m_FrameBuffer.repeatPicture = source->repeatPicture;
  m_FrameBuffer.duration = source->duration;
  m_FrameBuffer.qpTable = source->qpTable;
  m_FrameBuffer.qStride = source->qStride;
  m_FrameBuffer.qScaleType = source->qScaleType;
  m_FrameBuffer.displayHeight = source->displayHeight;
  m_FrameBuffer.displayWidth = source->displayWidth;
  m_FrameBuffer.pts = source->pts;
  m_FrameBuffer.format = RENDER_FMT_YUV420P;
  m_pTarget = &m_FrameBuffer;
  return true;
}

// Copies the record, not the pixels: the plane pointers still lead into the frame buffer, which
// the next Process overwrites. Without a result the caller's picture stays as it was.
void CDVDVideoDeinterlace::GetProcessedPicture(DecodedPicture* picture) const
{
  if (m_pTarget)
    *picture = *m_pTarget;
}
