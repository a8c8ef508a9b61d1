#include "player/videoplayer/DVDFactoryCodec.h"

#include "core/Log.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/DVDAudioCodecFFmpeg.h"
#include "player/streams/codecs/DVDAudioCodecPassthrough.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/codecs/DVDVideoCodecFFmpeg.h"
#include "player/streams/codecs/DVDVideoCodecLibMpeg2.h"
#include "player/video/RenderInfo.h"

#include <exception>
#include <new>
#include <string>

namespace
{

constexpr int CodecMpeg1Video = 1;
constexpr int CodecMpeg2Video = 2;
constexpr const char* HardwareSupport = "AMCodec:no MediaCodec:no DXVA:yes iMXVPU:no MMAL:no ";

} // namespace

CDVDVideoCodec* CDVDFactoryCodec::OpenCodec(CDVDVideoCodec* codec, CDVDStreamHints& hints,
                                            CDVDDecoderOptions& options)
{
  if (codec == nullptr)
    return nullptr;
  try
  {
    CLog::Log(LOGDEBUG, "FactoryCodec - Video: %s - Opening", codec->GetName());
    if (codec->Open(hints, options))
    {
      CLog::Log(LOGDEBUG, "FactoryCodec - Video: %s - Opened", codec->GetName());
      return codec;
    }
    CLog::Log(LOGDEBUG, "FactoryCodec - Video: %s - Failed", codec->GetName());
    codec->Dispose();
    delete codec;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "FactoryCodec - Video: Failed with exception");
    // The codec is ours whatever happened: a throwing open must not leak it.
    try
    {
      codec->Dispose();
    }
    catch (...)
    {}
    delete codec;
  }
  return nullptr;
}

CDVDVideoCodec* CDVDFactoryCodec::CreateVideoCodec(CDVDStreamHints& hints,
                                                   const CRendererCaps& info)
{
  CDVDDecoderOptions options;
  options.formats = info.formats;
  if (options.formats.empty())
    options.formats.push_back(RENDER_FMT_YUV420P);
  options.opaque = nullptr;

  CLog::Log(LOGDEBUG, "CDVDFactoryCodec: compiled in hardware support: %s", HardwareSupport);

  if (hints.stills && (hints.codec == CodecMpeg2Video || hints.codec == CodecMpeg1Video))
  {
    if (CDVDVideoCodec* codec = OpenCodec(new (std::nothrow) CDVDVideoCodecLibMpeg2(), hints,
                                          options))
      return codec;
  }

  options.keys.push_back({"surfaces", std::to_string(info.max_buffer_size)});
  return OpenCodec(new (std::nothrow) CDVDVideoCodecFFmpeg(), hints, options);
}

CDVDAudioCodec* CDVDFactoryCodec::OpenCodec(CDVDAudioCodec* codec, CDVDStreamHints& hints,
                                            CDVDDecoderOptions& options)
{
  if (codec == nullptr)
    return nullptr;
  try
  {
    CLog::Log(LOGDEBUG, "FactoryCodec - Audio: %s - Opening", codec->GetName());
    if (codec->Open(hints, options))
    {
      CLog::Log(LOGDEBUG, "FactoryCodec - Audio: %s - Opened", codec->GetName());
      return codec;
    }
    CLog::Log(LOGDEBUG, "FactoryCodec - Audio: %s - Failed", codec->GetName());
    codec->Dispose();
    delete codec;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "FactoryCodec - Audio: Failed with exception");
    try
    {
      codec->Dispose();
    }
    catch (...)
    {}
    delete codec;
  }
  return nullptr;
}

CDVDAudioCodec* CDVDFactoryCodec::CreateAudioCodec(CDVDStreamHints& hints)
{
  CDVDDecoderOptions options;
  if (CDVDAudioCodec* codec = OpenCodec(new (std::nothrow) CDVDAudioCodecPassthrough(), hints,
                                        options))
    return codec;
  return OpenCodec(new (std::nothrow) CDVDAudioCodecFFmpeg(), hints, options);
}
