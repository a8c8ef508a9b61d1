// libavfilter, loaded on first use. Only the deinterlacing and scaling
// filter graph of some video playback needs it, but linked, it and the
// thirty-odd libraries behind its filters would be mapped and searched for
// symbols at every start. This file gives the decoder the few entry points
// it calls, each forwarding to the library opened privately (RTLD_LOCAL)
// the first time one is needed.

#include "core/LazyLibrary.h"

#include <cerrno>

extern "C"
{
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/error.h>
}

LAZY_LIBRARY(FilterLibrary, PEMTAR_AVFILTER_LIBRARY, "FFmpeg")

// Without the library a call fails as the library's own calls fail (null,
// or AVERROR(ENOSYS)), or does nothing.
#define AVFILTER_FORWARD(result, name, failure, params, args)                                      \
  LAZY_FORWARD(FilterLibrary(), result, name, failure, params, args)
#define AVFILTER_FORWARD_VOID(name, params, args)                                                  \
  LAZY_FORWARD_VOID(FilterLibrary(), name, params, args)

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
