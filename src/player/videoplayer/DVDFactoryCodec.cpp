/*
 * Picks a decoder for a video, audio or overlay stream from the codec id and flags in its hints,
 * and hands it back already open. The three Create functions differ only in which classes they try
 * and in what order. Each candidate goes through an OpenCodec overload into one shared template,
 * which returns the open codec or destroys it and returns null. A null result is therefore what
 * lets a Create function move on to its next candidate, and null from the last one means that the
 * stream has no decoder.
 */
#include "player/videoplayer/DVDFactoryCodec.h"

#include "core/Log.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/DVDAudioCodecFFmpeg.h"
#include "player/streams/codecs/DVDAudioCodecPassthrough.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/codecs/DVDVideoCodecFFmpeg.h"
#include "player/streams/codecs/DVDVideoCodecLibMpeg2.h"
#include "player/subtitles/DVDOverlayCodecFFmpeg.h"
#include "player/subtitles/DVDOverlayCodecSSA.h"
#include "player/subtitles/DVDOverlayCodecTX3G.h"
#include "player/subtitles/DVDOverlayCodecText.h"
#include "player/video/RenderInfo.h"

#include <exception>
#include <libavcodec/codec_id.h>
#include <new>
#include <string>

namespace
{

// FFmpeg names the demuxed streams' codecs.
constexpr int CodecMpeg1Video = AV_CODEC_ID_MPEG1VIDEO;
constexpr int CodecMpeg2Video = AV_CODEC_ID_MPEG2VIDEO;
constexpr int CodecText = AV_CODEC_ID_TEXT;
constexpr int CodecSsa = AV_CODEC_ID_SSA;
constexpr int CodecMovText = AV_CODEC_ID_MOV_TEXT;
constexpr int CodecSrt = AV_CODEC_ID_SRT;
constexpr int CodecSubrip = AV_CODEC_ID_SUBRIP;
constexpr int CodecAss = AV_CODEC_ID_ASS;
// Only printed by CreateVideoCodec; no choice of decoder depends on it.
constexpr const char* HardwareSupport = "AMCodec:no MediaCodec:no DXVA:yes iMXVPU:no MMAL:no ";

// Opens a codec of any kind; one that fails is disposed and destroyed.
template<typename Codec>
Codec* OpenOrDispose(Codec* codec, CDVDStreamHints& hints, CDVDDecoderOptions& options,
                     const char* kind)
{
  // The nothrow allocations of the callers end here when memory runs out: null counts as a failed
  // open, so a fallback candidate still gets its turn.
  if (codec == nullptr)
    return nullptr;
  try
  {
    CLog::Log(LOGDEBUG, "FactoryCodec - %s: %s - Opening", kind, codec->GetName());
    if (codec->Open(hints, options))
    {
      CLog::Log(LOGDEBUG, "FactoryCodec - %s: %s - Opened", kind, codec->GetName());
      return codec;
    }
    CLog::Log(LOGDEBUG, "FactoryCodec - %s: %s - Failed", kind, codec->GetName());
    codec->Dispose();
    delete codec;
  }
  catch (...)
  {
    // Only the kind is logged, because GetName runs inside the guarded block and may be the call
    // that threw.
    CLog::Log(LOGERROR, "FactoryCodec - %s: Failed with exception", kind);
    // The codec is ours whatever happened: a throwing open must not leak it.
    try
    {
      // Cleaning up after a throwing Open may throw as well; the inner catch swallows that so the
      // delete below is still reached.
      codec->Dispose();
    }
    catch (...)
    {}
    delete codec;
  }
  return nullptr;
}

} // namespace

CDVDVideoCodec* CDVDFactoryCodec::OpenCodec(CDVDVideoCodec* codec, CDVDStreamHints& hints,
                                            CDVDDecoderOptions& options)
{
  return OpenOrDispose(codec, hints, options, "Video");
}

CDVDVideoCodec* CDVDFactoryCodec::CreateVideoCodec(CDVDStreamHints& hints,
                                                   const CRendererCaps& info)
{
  CDVDDecoderOptions options;
  options.formats = info.formats;
  // An empty list from the renderer is replaced by one format, so a decoder finds at least one
  // entry to choose from.
  if (options.formats.empty())
    options.formats.push_back(RENDER_FMT_YUV420P);
  options.opaque = nullptr;

  CLog::Log(LOGDEBUG, "CDVDFactoryCodec: compiled in hardware support: %s", HardwareSupport);

  // Both conditions must hold: an MPEG-2 stream without the stills flag goes straight to FFmpeg,
  // and so does a stills stream of another codec.
  if (hints.stills && (hints.codec == CodecMpeg2Video || hints.codec == CodecMpeg1Video))
  {
    if (CDVDVideoCodec* codec = OpenCodec(new (std::nothrow) CDVDVideoCodecLibMpeg2(), hints,
                                          options))
      return codec;
  }

  // Added after the libmpeg2 attempt, so only the FFmpeg decoder is opened with this key.
  options.keys.push_back({"surfaces", std::to_string(info.max_buffer_size)});
  return OpenCodec(new (std::nothrow) CDVDVideoCodecFFmpeg(), hints, options);
}

CDVDOverlayCodec* CDVDFactoryCodec::OpenCodec(CDVDOverlayCodec* codec, CDVDStreamHints& hints,
                                              CDVDDecoderOptions& options)
{
  return OpenOrDispose(codec, hints, options, "Overlay");
}

CDVDOverlayCodec* CDVDFactoryCodec::CreateOverlayCodec(CDVDStreamHints& hints)
{
  CDVDDecoderOptions options;
  switch (hints.codec)
  {
    case CodecText:
    case CodecSrt:
    case CodecSubrip:
      return OpenCodec(new (std::nothrow) CDVDOverlayCodecText(), hints, options);
    case CodecSsa:
    case CodecAss:
      // The SSA codec is destroyed when it refuses the stream, and the plain text codec is tried
      // with the same hints.
      if (CDVDOverlayCodec* codec = OpenCodec(new (std::nothrow) CDVDOverlayCodecSSA(), hints,
                                              options))
        return codec;
      return OpenCodec(new (std::nothrow) CDVDOverlayCodecText(), hints, options);
    case CodecMovText:
      return OpenCodec(new (std::nothrow) CDVDOverlayCodecTX3G(), hints, options);
    default:
      // Any id not listed above lands here, so an unsupported subtitle format shows up as a failed
      // open and a null result.
      return OpenCodec(new (std::nothrow) CDVDOverlayCodecFFmpeg(), hints, options);
  }
}

CDVDAudioCodec* CDVDFactoryCodec::OpenCodec(CDVDAudioCodec* codec, CDVDStreamHints& hints,
                                            CDVDDecoderOptions& options)
{
  return OpenOrDispose(codec, hints, options, "Audio");
}

CDVDAudioCodec* CDVDFactoryCodec::CreateAudioCodec(CDVDStreamHints& hints)
{
  CDVDDecoderOptions options;
  if (CDVDAudioCodec* codec = OpenCodec(new (std::nothrow) CDVDAudioCodecPassthrough(), hints,
                                        options))
    return codec;
  return OpenCodec(new (std::nothrow) CDVDAudioCodecFFmpeg(), hints, options);
}
