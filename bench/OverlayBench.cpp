// RenderSsa drawing two lines of styled text into a 1920x1080 YUV 4:2:0
// frame, against FFmpeg's subtitles filter (libavfilter in this binary)
// drawing the same file onto the same frame in the same run.

#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlayRenderer.h"
#include "player/subtitles/DVDSubtitlesLibass.h"
#include "testsupport/TempFolder.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Draws the same subtitle text by two routes and compares their time per frame. WriteAss puts a
// script on disk; CDVDSubtitlesLibass gets its text from memory, and FilterGraph opens the same
// path in a libavfilter chain. In the loop both routes start from a copy of one grey frame and use
// the same timestamp, and their times go into separate totals. The ratio is ours over theirs, so a
// lower figure means RenderSsa is faster.
extern "C"
{
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int Width = 1920;
constexpr int Height = 1080;

std::string WriteAss(const testsupport::CTempFolder& folder)
{
  const std::string path = (folder.Root() / "bench.ass").string();
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before its path is returned and read back.
  std::ofstream(path)
      << "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n"
         "ScaledBorderAndShadow: yes\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, "
         "PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
         "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
         "MarginL, MarginR, MarginV, Encoding\nStyle: Default,DejaVu Sans,64,&H00FFFFFF,"
         "&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,3,2,2,40,40,60,1\n\n"
         "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
         "Text\nDialogue: 0,0:00:00.00,9:00:00.00,Default,,0,0,0,,The first of two lines of "
         "text\\Nand the second one below it\n";
  return path;
}

// buffer -> subtitles -> buffersink for one frame size.
struct FilterGraph
{
  AVFilterGraph* graph = nullptr;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;

  bool Open(const std::string& assPath)
  {
    graph = avfilter_graph_alloc();
    char args[128];
    // The time base of 1/1000 makes the pts of the frames milliseconds.
    std::snprintf(args, sizeof(args),
                  "video_size=%dx%d:pix_fmt=%d:time_base=1/1000:pixel_aspect=1/1", Width, Height,
                  AV_PIX_FMT_YUV420P);
    if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                     graph) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                     nullptr, graph) < 0)
      return false;
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    // The two lists name the open ends around the chain to be parsed: the source's output feeds
    // the chain's input as "in", and the chain's output feeds the sink as "out".
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    const std::string description = "subtitles=filename=" + assPath;
    const int parsed = avfilter_graph_parse_ptr(graph, description.c_str(), &inputs, &outputs,
                                                nullptr);
    // The parser leaves in both pointers whatever is still unlinked, so they are freed whether it
    // succeeded or not.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    return parsed >= 0 && avfilter_graph_config(graph, nullptr) >= 0;
  }

  // Freeing the graph frees its filters too, so source and sink must not be freed separately. This
  // also cleans up after an Open that failed halfway.
  ~FilterGraph() { avfilter_graph_free(&graph); }
};

void BM_RenderSsaAgainstSubtitlesFilter(benchmark::State& state)
{
  testsupport::CTempFolder folder("pemtar-bench-ssa");
  const std::string ass = WriteAss(folder);
  std::ifstream in(ass, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});

  auto* libass = new CDVDSubtitlesLibass();
  if (!libass->CreateTrack(text.data(), static_cast<int>(text.size())))
  {
    state.SkipWithError("libass could not read the file");
    libass->Release();
    return;
  }
  auto* overlay = new CDVDOverlaySSA(libass);
  // Gives up the creator's reference; from here on the overlay has to keep the track alive.
  libass->Release();

  FilterGraph filter;
  if (!filter.Open(ass))
  {
    state.SkipWithError("the subtitles filter did not open");
    overlay->Release();
    return;
  }

  // One grey picture both draw onto, a fresh copy each frame.
  AVFrame* base = av_frame_alloc();
  base->format = AV_PIX_FMT_YUV420P;
  base->width = Width;
  base->height = Height;
  av_frame_get_buffer(base, 0);
  // Luma 100 with both chroma planes at the neutral 128 gives grey. The chroma planes of 4:2:0
  // have half the rows, 540 here, and linesize covers any padding at the row ends.
  for (int p = 0; p < 3; ++p)
    std::memset(base->data[p], p == 0 ? 100 : 128,
                static_cast<size_t>(base->linesize[p]) * (p == 0 ? Height : Height / 2));
  AVFrame* work = av_frame_alloc();
  work->format = AV_PIX_FMT_YUV420P;
  work->width = Width;
  work->height = Height;
  av_frame_get_buffer(work, 0);
  AVFrame* filtered = av_frame_alloc();

  double ours = 0;
  double theirs = 0;
  long frames = 0;
  for (auto _ : state)
  {
    const int64_t ms = frames * 40;
    auto start = Clock::now();
    // Restores the plain grey: RenderSsa draws into work itself, so the previous frame's text
    // would otherwise still be there.
    av_frame_copy(work, base);
    DVDOverlayPicture picture;
    for (int p = 0; p < 3; ++p)
    {
      picture.plane[p] = work->data[p];
      picture.stride[p] = work->linesize[p];
    }
    picture.width = Width;
    picture.height = Height;
    // The time goes in as microseconds: frame 10 is at 400 ms and passes 400000.
    CDVDOverlayRenderer::RenderSsa(picture, overlay, static_cast<double>(ms) * 1000);
    benchmark::DoNotOptimize(work->data[0][0]);
    ours += std::chrono::duration<double>(Clock::now() - start).count();

    start = Clock::now();
    AVFrame* copy = av_frame_alloc();
    copy->format = AV_PIX_FMT_YUV420P;
    copy->width = Width;
    copy->height = Height;
    av_frame_get_buffer(copy, 0);
    av_frame_copy(copy, base);
    copy->pts = ms;
    const bool fed = av_buffersrc_add_frame(filter.source, copy) >= 0;
    // After a successful feed the buffer source owns the picture data and this frees just the
    // emptied frame; after a failed one it frees the data as well.
    av_frame_free(&copy);
    if (!fed || av_buffersink_get_frame(filter.sink, filtered) < 0)
    {
      state.SkipWithError("the subtitles filter gave no frame");
      break;
    }
    av_frame_unref(filtered);
    theirs += std::chrono::duration<double>(Clock::now() - start).count();
    ++frames;
  }
  av_frame_free(&filtered);
  av_frame_free(&work);
  av_frame_free(&base);
  overlay->Release();

  if (frames == 0 || theirs <= 0)
    return;
  const double ratio = ours / theirs;
  state.counters["ratio"] = ratio;
  std::printf("RenderSsa %.3f ms a frame, subtitles filter %.3f ms, ratio %.3f (goal <= 1.5)\n",
              ours * 1000 / frames, theirs * 1000 / frames, ratio);
}
// The 300 frames end at 299 * 40 = 11960 ms, well inside the event's nine hours.
BENCHMARK(BM_RenderSsaAgainstSubtitlesFilter)->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace
