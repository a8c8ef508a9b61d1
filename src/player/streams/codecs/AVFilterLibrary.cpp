// libavfilter, loaded on first use. Only the deinterlacing and scaling
// filter graph of some video playback needs it, but linked, it and the
// thirty-odd libraries behind its filters would be mapped and searched for
// symbols at every start. This file gives the decoder the few entry points
// it calls, each forwarding to the library opened privately (RTLD_LOCAL)
// the first time one is needed.

#include "core/Log.h"

#include <cerrno>
#include <dlfcn.h>
#include <mutex>

extern "C"
{
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/error.h>
}

namespace
{

void* Library()
{
  static void* handle = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    handle = dlopen(PEMTAR_AVFILTER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
      const char* error = dlerror();
      CLog::Log(LOGERROR, "FFmpeg: cannot load %s (%s)", PEMTAR_AVFILTER_LIBRARY,
                error != nullptr ? error : "unknown error");
    }
  });
  return handle;
}

template<typename Function>
Function Resolve(const char* name)
{
  void* library = Library();
  void* symbol = library != nullptr ? dlsym(library, name) : nullptr;
  if (library != nullptr && symbol == nullptr)
    CLog::Log(LOGERROR, "FFmpeg: %s has no %s", PEMTAR_AVFILTER_LIBRARY, name);
  return reinterpret_cast<Function>(symbol);
}

} // namespace

// Each entry resolves its target once; without the library a call fails as
// the library's own calls fail (null, or AVERROR(ENOSYS)), or does nothing.
#define AVFILTER_FORWARD(result, name, failure, params, args)                                      \
  extern "C" result name params                                                                    \
  {                                                                                                \
    using Function = result(*) params;                                                             \
    static const Function real = Resolve<Function>(#name);                                         \
    if (real == nullptr)                                                                           \
      return failure;                                                                              \
    return real args;                                                                              \
  }

#define AVFILTER_FORWARD_VOID(name, params, args)                                                  \
  extern "C" void name params                                                                      \
  {                                                                                                \
    using Function = void(*) params;                                                               \
    static const Function real = Resolve<Function>(#name);                                         \
    if (real != nullptr)                                                                           \
      real args;                                                                                   \
  }

AVFILTER_FORWARD(AVFilterGraph*, avfilter_graph_alloc, nullptr, (void), ())
AVFILTER_FORWARD_VOID(avfilter_graph_free, (AVFilterGraph * *graph), (graph))
AVFILTER_FORWARD(const AVFilter*, avfilter_get_by_name, nullptr, (const char* name), (name))
AVFILTER_FORWARD(int, avfilter_graph_create_filter, AVERROR(ENOSYS),
                 (AVFilterContext * *context, const AVFilter* filter, const char* name,
                  const char* args, void* opaque, AVFilterGraph* graph),
                 (context, filter, name, args, opaque, graph))
AVFILTER_FORWARD(AVFilterInOut*, avfilter_inout_alloc, nullptr, (void), ())
AVFILTER_FORWARD_VOID(avfilter_inout_free, (AVFilterInOut * *inOut), (inOut))
AVFILTER_FORWARD(int, avfilter_graph_parse_ptr, AVERROR(ENOSYS),
                 (AVFilterGraph * graph, const char* filters, AVFilterInOut** inputs,
                  AVFilterInOut** outputs, void* log),
                 (graph, filters, inputs, outputs, log))
AVFILTER_FORWARD(int, avfilter_link, AVERROR(ENOSYS),
                 (AVFilterContext * source, unsigned sourcePad, AVFilterContext* sink,
                  unsigned sinkPad),
                 (source, sourcePad, sink, sinkPad))
AVFILTER_FORWARD(int, avfilter_graph_config, AVERROR(ENOSYS), (AVFilterGraph * graph, void* log),
                 (graph, log))
AVFILTER_FORWARD(int, av_buffersrc_add_frame, AVERROR(ENOSYS),
                 (AVFilterContext * context, AVFrame* frame), (context, frame))
AVFILTER_FORWARD(int, av_buffersink_get_frame, AVERROR(ENOSYS),
                 (AVFilterContext * context, AVFrame* frame), (context, frame))
