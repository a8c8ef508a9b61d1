// FFmpeg, opened privately (RTLD_LOCAL) library by library on first use: the
// audio engine needs only libavutil and libswresample to open its sink, the
// demuxers and decoders the large trees behind libavformat and libavcodec.
// LazyFFmpegForwarders.inl defines the entry points.

#include "core/LazyFFmpeg.h"

#include "core/LazyLibrary.h"

#include <cerrno>
#include <cstdarg>
#include <mutex>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/crc.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libpostproc/postprocess.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace
{

using LogCallback = void (*)(void*, int, const char*, va_list);
using NetworkCall = int (*)(void);

// The log callback and the network set-up change only FFmpeg's own state,
// and the start-up makes both before its first frame: made while the library
// is not loaded, the call is kept and made as the library opens.
struct PendingSetup
{
  std::mutex lock;
  bool utilOpen = false;
  bool formatOpen = false;
  bool hasCallback = false;
  LogCallback callback = nullptr;
  int networkInits = 0;
};

PendingSetup& Pending()
{
  static PendingSetup pending;
  return pending;
}

// Loaded by someone else (a binary that links FFmpeg): calls take effect now.
bool AlreadyLoaded(const char* file)
{
  void* handle = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr)
    return false;
  dlclose(handle);
  return true;
}

// FFmpeg trusts sizes a file declares up to its own bound of 2 GiB: a few
// KiB of ID3v2 frame can ask for a gigabyte. Nothing the program needs from
// it in one piece comes near this one: a picture decode's whole budget is
// 384 MiB, an uncompressed 8K frame of 16-bit RGBA 253 MiB.
constexpr size_t MaxFFmpegAllocation = size_t{448} << 20;

void UtilOpened(void* handle)
{
  using SetMaxAlloc = void (*)(size_t);
  if (const auto bound = reinterpret_cast<SetMaxAlloc>(dlsym(handle, "av_max_alloc")))
    bound(MaxFFmpegAllocation);
  PendingSetup& pending = Pending();
  const std::lock_guard<std::mutex> lock(pending.lock);
  pending.utilOpen = true;
  using SetCallback = void (*)(LogCallback);
  const auto set = reinterpret_cast<SetCallback>(dlsym(handle, "av_log_set_callback"));
  if (pending.hasCallback && set != nullptr)
    set(pending.callback);
}

CLazyLibrary& Util()
{
  static CLazyLibrary library(PEMTAR_AVUTIL_LIBRARY, "FFmpeg", UtilOpened);
  return library;
}

// Every other library of FFmpeg brings libavutil with it: its set-up is made
// before the first call into any of them.
void OthersOpened(void*)
{
  Util().Open();
}

void FormatOpened(void* handle)
{
  Util().Open();
  PendingSetup& pending = Pending();
  const std::lock_guard<std::mutex> lock(pending.lock);
  pending.formatOpen = true;
  const auto init = reinterpret_cast<NetworkCall>(dlsym(handle, "avformat_network_init"));
  for (; pending.networkInits > 0 && init != nullptr; --pending.networkInits)
    init();
}

CLazyLibrary& Format()
{
  static CLazyLibrary library(PEMTAR_AVFORMAT_LIBRARY, "FFmpeg", FormatOpened);
  return library;
}

#define FFMPEG_LIBRARY(accessor, file)                                                             \
  CLazyLibrary& accessor()                                                                         \
  {                                                                                                \
    static CLazyLibrary library(file, "FFmpeg", OthersOpened);                                     \
    return library;                                                                                \
  }

FFMPEG_LIBRARY(Resample, PEMTAR_SWRESAMPLE_LIBRARY)
FFMPEG_LIBRARY(Scale, PEMTAR_SWSCALE_LIBRARY)
FFMPEG_LIBRARY(PostProc, PEMTAR_POSTPROC_LIBRARY)
FFMPEG_LIBRARY(Codec, PEMTAR_AVCODEC_LIBRARY)

} // namespace

bool OpenFFmpegLibraries()
{
  bool opened = true;
  for (CLazyLibrary* library : {&Util(), &Resample(), &Scale(), &PostProc(), &Codec(), &Format()})
    opened = library->Open() && opened;
  return opened;
}

extern "C" void av_log_set_callback(LogCallback callback)
{
  {
    PendingSetup& pending = Pending();
    const std::lock_guard<std::mutex> lock(pending.lock);
    if (!pending.utilOpen && !AlreadyLoaded(PEMTAR_AVUTIL_LIBRARY))
    {
      pending.hasCallback = true;
      pending.callback = callback;
      return;
    }
  }
  using Function = void (*)(LogCallback);
  static const Function real = Util().Resolve<Function>("av_log_set_callback");
  if (real != nullptr)
    real(callback);
}

// Without the library the real call's answer: FFmpeg's network set-up
// cannot fail on this system.
extern "C" int avformat_network_init(void)
{
  {
    PendingSetup& pending = Pending();
    const std::lock_guard<std::mutex> lock(pending.lock);
    if (!pending.formatOpen && !AlreadyLoaded(PEMTAR_AVFORMAT_LIBRARY))
    {
      ++pending.networkInits;
      return 0;
    }
  }
  static const NetworkCall real = Format().Resolve<NetworkCall>("avformat_network_init");
  return real != nullptr ? real() : AVERROR(ENOSYS);
}

extern "C" int avformat_network_deinit(void)
{
  {
    PendingSetup& pending = Pending();
    const std::lock_guard<std::mutex> lock(pending.lock);
    if (!pending.formatOpen && !AlreadyLoaded(PEMTAR_AVFORMAT_LIBRARY))
    {
      if (pending.networkInits > 0)
        --pending.networkInits;
      return 0;
    }
  }
  static const NetworkCall real = Format().Resolve<NetworkCall>("avformat_network_deinit");
  return real != nullptr ? real() : AVERROR(ENOSYS);
}

#include "core/LazyFFmpegForwarders.inl"
