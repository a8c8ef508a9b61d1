// One styled-subtitle frame of 20 lines at 1920x1080 that moves every
// frame: libass's render, the atlas upload and the draw through the overlay
// renderer on the GLES device, against FFmpeg's ass filter drawing the same
// file onto an RGBA frame, in the same run (llvmpipe when no GPU is there).
// Prints frames per second of each and their ratio.

#include "BenchMain.h"
#include "application/lib/MessengerServices.h"
#include "compat/render/GLESDevice.h"
#include "core/Log.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/Resolution.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitlesLibass.h"
#include "player/video/OverlayRenderer.h"
#include "rendering/RenderSystemDX.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

// Plays one generated script through two renderers and compares their frame rates. Script builds
// the text, which goes to CDVDSubtitlesLibass from memory and to SFilterGraph through a file. One
// untimed frame is drawn and read back first, to prove that text reaches the back buffer. After
// that the loop times the overlay renderer and then the filter at the same timestamp. The rates
// are left in two statics, which main prints after the run.
extern "C"
{
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int Width = 1920;
constexpr int Height = 1080;

std::string Script()
{
  std::string script =
      "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
      "Style: A,DejaVu Sans,40,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,"
      "1,3,2,7,20,20,20,1\n"
      "Style: B,DejaVu Serif,36,&H0000FFFF,&H00FF0000,&H00400000,&H00000000,-1,-1,0,0,100,100,0,"
      "0,1,2,1,7,20,20,20,1\n\n"
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  for (int i = 0; i < 20; ++i)
  {
    char line[256];
    std::snprintf(line, sizeof(line),
                  "Dialogue: 0,0:00:00.00,9:00:00.00,%s,,0,0,0,,{\\move(%d,%d,%d,%d)}Line %d of "
                  "twenty, {\\k200}styled {\\k300}and moving\n",
                  i % 2 ? "B" : "A", 40 + i * 10, 20 + i * 52, 640 + i * 10, 30 + i * 52, i + 1);
    script += line;
  }
  return script;
}

// buffer -> ass -> buffersink on RGBA frames.
struct SFilterGraph
{
  AVFilterGraph* graph = nullptr;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;

  bool Open(const std::string& assPath)
  {
    graph = avfilter_graph_alloc();
    char args[128];
    std::snprintf(args, sizeof(args),
                  "video_size=%dx%d:pix_fmt=%d:time_base=1/1000:pixel_aspect=1/1", Width, Height,
                  AV_PIX_FMT_RGBA);
    if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                     graph) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                     nullptr, graph) < 0)
      return false;
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    // "in" and "out" are the open ends the parsed ass filter is linked between: source feeds it,
    // and it feeds sink.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    const std::string description = "ass=filename=" + assPath;
    const int parsed = avfilter_graph_parse_ptr(graph, description.c_str(), &inputs, &outputs,
                                                nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    return parsed >= 0 && avfilter_graph_config(graph, nullptr) >= 0;
  }
  // Owns the graph and, through it, both filters; a graph left by a failed Open is freed here as
  // well.
  ~SFilterGraph() { avfilter_graph_free(&graph); }
};

// Frame rates for the summary in main; they stay 0 if the benchmark is filtered out or returns
// early.
double s_ourFps = 0.0;
double s_theirFps = 0.0;

void BM_OverlayRendererVersusAssFilter(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  testsupport::CTempFolder folder("pemtar-bench-overlay");
  const std::string script = Script();
  const std::string assPath = (folder.Root() / "bench.ass").string();
  // The temporary stream closes with this statement, so the file is complete before filter.Open
  // reads it.
  std::ofstream(assPath, std::ios::binary) << script;

  // Overlays die on the thread that draws them.
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
    table.isApplicationThread = [] { return true; };
  });
  CRenderSystemDX rs;
  testsupport::CScopedD3DRenderSystem wired(rs);
  rs.SetBackBufferSize(Width, Height);
  rs.SetWindowedDX(true);
  SFilterGraph filter;
  if (!rs.InitRenderSystem() || !filter.Open(assPath))
  {
    state.SkipWithError("no device or no ass filter");
    return;
  }
  // With vertical sync on, the display's refresh rate could cap the frame rate being measured.
  rs.SetVSync(false);
  rs.SetViewPort(CRect(0, 0, Width, Height));
  rs.SetCameraPosition(CPoint(Width * 0.5f, Height * 0.5f), Width, Height);

  auto* libass = new CDVDSubtitlesLibass();
  if (!libass->CreateTrack(script.data(), static_cast<int>(script.size())))
  {
    state.SkipWithError("libass could not read the file");
    libass->Release();
    return;
  }
  auto* record = new CDVDOverlaySSA(libass);
  // The creator's reference ends here; record carries the track from now on and is itself released
  // after the renderer is gone.
  libass->Release();
  {
    // The inner block makes the renderer go out of scope before record is released and the render
    // system destroyed.
    OVERLAY::COverlayRenderer::SView view;
    // Source, destination and view are all the full frame, so the video rectangle brings in no
    // scaling or offset.
    view.videoRect = [](CRect& s, CRect& d, CRect& v) { s = d = v = CRect(0, 0, Width, Height); };
    view.resolution = [] { return CDisplayResolution(0.0f, Width, Height); };
    OVERLAY::COverlayRenderer renderer(view);

    AVFrame* base = av_frame_alloc();
    base->format = AV_PIX_FMT_RGBA;
    base->width = Width;
    base->height = Height;
    av_frame_get_buffer(base, 0);
    // All zero bytes are transparent black in RGBA, so the filter too starts from an empty
    // picture.
    std::memset(base->data[0], 0, static_cast<size_t>(base->linesize[0]) * Height);
    AVFrame* filtered = av_frame_alloc();

    // The subtitles must really be drawn for the timing to mean anything.
    rs.BeginRender();
    rs.ClearBuffers(0xFF000000);
    renderer.AddOverlay(record, 1.0e6, 0);
    renderer.Render(0);
    rs.EndRender();
    // The mask drops the top byte, where the clear colour has its alpha: an untouched pixel
    // 0xFF000000 gives 0 and is not counted, while a white one is.
    int lit = 0;
    for (uint32_t pixel : rs.ReadBackBuffer(0, 0, Width, Height))
      lit += (pixel & 0xFFFFFF) != 0;
    if (lit < 1000)
      state.SkipWithError("the overlay renderer drew nothing");

    Clock::duration ours{}, theirs{};
    long frames = 0;
    for (auto _ : state)
    {
      // The error is already set; leaving before the first frame keeps both totals at zero.
      if (lit < 1000)
        break;
      // Starts at the 1000 ms of the trial frame and advances 40 ms a frame. Frame 5 is at 1200
      // ms, which goes to the renderer as 1200000 microseconds and to the filter as pts 1200.
      const int64_t ms = 1000 + frames * 40;
      auto start = Clock::now();
      rs.BeginRender();
      rs.ClearBuffers(0xFF000000);
      // Lets go of what the previous frame added under index 0 before the overlay is added there
      // again.
      renderer.Release(0);
      renderer.AddOverlay(record, static_cast<double>(ms) * 1000.0, 0);
      renderer.Render(0);
      rs.EndRender();
      // Waits for the device to complete the drawing; without it the clock could stop while work
      // is still queued, and the rest would fall into the filter's time.
      rs.GetD3DDevice()->Finish();
      auto middle = Clock::now();

      // The clone shares base's pixels, so making it writable gives it a copy of its own. Without
      // that step the filter could draw into base and leave text for later frames.
      AVFrame* copy = av_frame_clone(base);
      av_frame_make_writable(copy);
      copy->pts = ms;
      const bool fed = av_buffersrc_add_frame(filter.source, copy) >= 0;
      av_frame_free(&copy);
      if (!fed || av_buffersink_get_frame(filter.sink, filtered) < 0)
      {
        state.SkipWithError("the ass filter gave no frame");
        break;
      }
      benchmark::DoNotOptimize(filtered->data[0][0]);
      av_frame_unref(filtered);
      // Both totals and the count grow only after the filter has delivered, so a frame that fails
      // is in none of them.
      theirs += Clock::now() - middle;
      ours += middle - start;
      ++frames;
    }
    av_frame_free(&filtered);
    av_frame_free(&base);
    renderer.Flush();

    const double ourSeconds = std::chrono::duration<double>(ours).count();
    const double theirSeconds = std::chrono::duration<double>(theirs).count();
    // Frames over seconds: 50 frames in 0.5 s give 100 fps. The test for zero covers a run that
    // timed no frame.
    s_ourFps = ourSeconds > 0 ? frames / ourSeconds : 0.0;
    s_theirFps = theirSeconds > 0 ? frames / theirSeconds : 0.0;
    state.counters["renderer_fps"] = s_ourFps;
    state.counters["ass_filter_fps"] = s_theirFps;
    // Ours over theirs in frames per second, so here a higher ratio means the overlay renderer is
    // faster.
    state.counters["ratio"] = s_theirFps > 0 ? s_ourFps / s_theirFps : 0.0;
  }
  // Drops the last reference held by this function, while the render system still exists.
  record->Release();
  rs.DestroyRenderSystem();
}
BENCHMARK(BM_OverlayRendererVersusAssFilter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("overlay renderer %.1f fps, ass filter %.1f fps, ratio %.2f\n", s_ourFps,
                s_theirFps, s_theirFps > 0 ? s_ourFps / s_theirFps : 0.0);
  });
}
