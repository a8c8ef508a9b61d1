// 600 frames of slideshow at 1920x1080: two 4000x3000 pictures in the
// slideshow's two picture slots, each slowly zooming, fading from one into
// the other every stay time, stepped and drawn through the render system,
// against a bare GLES program drawing the same two textured quads with the
// same corners and alphas per frame into the same kind of back buffer, in
// the same run. BM_SlideshowVersusBare alternates the two and reports their
// ratio (goal: at most 1.2).

#include "bench/BareQuadFrames.h"
#include "core/Log.h"
#include "pictures/windows/SlidePicture.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/TextureDX.h"
#include "rendering/lib/TextureFormat.h"
#include "testsupport/ScopedD3DRenderSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr unsigned int kWidth = 1920;
constexpr unsigned int kHeight = 1080;
constexpr unsigned int kPictureWidth = 4000;
constexpr unsigned int kPictureHeight = 3000;
constexpr int kFrames = 600;

SlideEnvironment Display()
{
  SlideEnvironment env;
  env.framesPerSecond = 60.0f;
  env.right = kWidth;
  env.bottom = kHeight;
  env.stayTime = 2;
  return env;
}

CBaseTexture* Picture(std::uint32_t colour)
{
  auto* texture = new CDXTexture(kPictureWidth, kPictureHeight, FMT_A8R8G8B8);
  auto* pixels = reinterpret_cast<std::uint32_t*>(texture->GetPixels());
  const std::size_t count = static_cast<std::size_t>(texture->GetPitch() / 4) * texture->GetRows();
  for (std::size_t i = 0; i < count; ++i)
    pixels[i] = colour ^ static_cast<std::uint32_t>((i / 64) & 0x1F);
  return texture;
}

// What one frame draws: up to two quads, each a slot's corners and alpha.
struct DrawnQuad
{
  int slot;
  float x[4];
  float y[4];
  int alpha;
};
using FramePlan = std::vector<DrawnQuad>;

// The two slots as the slideshow window drives them: the current one steps,
// the next one steps and draws over it once the end transition began, and
// the slots swap when the current one is finished.
class CSlideshowFrames
{
public:
  CSlideshowFrames()
  {
    for (CSlidePicture& slot : m_slots)
      slot.SetEnvironment([] { return Display(); });
    m_rs.SetBackBufferSize(kWidth, kHeight);
    m_rs.SetWindowedDX(true);
    if (!m_rs.InitRenderSystem())
      return;
    m_rs.SetVSync(false);
    m_rs.SetViewPort(CRect(0, 0, kWidth, kHeight));
    m_rs.SetCameraPosition(CPoint(kWidth * 0.5f, kHeight * 0.5f), kWidth, kHeight);
    m_ok = m_slots[0].SetTexture(0, Picture(0xFFC04020), EffectZoom) &&
           m_slots[1].SetTexture(1, Picture(0xFF2040C0), EffectZoom);
  }
  ~CSlideshowFrames()
  {
    m_slots[0].Close();
    m_slots[1].Close();
    m_rs.DestroyRenderSystem();
  }
  bool Ok() const { return m_ok; }

  // One frame; plan, when given, receives what was drawn.
  void Frame(FramePlan* plan = nullptr)
  {
    CSlidePicture& current = m_slots[m_shown];
    CSlidePicture& next = m_slots[1 - m_shown];
    CDirtyRegionList regions;
    current.Process(regions);
    const bool both = current.DrawNextImage();
    if (both)
    {
      next.SetTransitionTime(current.GetTransitionTime(true));
      next.Process(regions);
    }
    m_rs.BeginRender();
    m_rs.ClearBuffers(0xFF000000);
    m_rs.EnableBlending(true);
    current.Render();
    if (both)
      next.Render();
    m_rs.EndRender();
    m_rs.PresentRender({});
    m_rs.GetD3DDevice()->Finish();
    if (plan != nullptr)
    {
      plan->clear();
      plan->push_back(Quad(current, m_shown));
      if (both)
        plan->push_back(Quad(next, 1 - m_shown));
    }
    if (current.IsFinished())
    {
      current.Reset(EffectZoom);
      m_shown = 1 - m_shown;
    }
  }

private:
  static DrawnQuad Quad(const CSlidePicture& slot, int index)
  {
    DrawnQuad quad{index, {}, {}, slot.GetOpacity()};
    std::memcpy(quad.x, slot.QuadX(), sizeof(quad.x));
    std::memcpy(quad.y, slot.QuadY(), sizeof(quad.y));
    return quad;
  }

  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  CSlidePicture m_slots[2];
  int m_shown = 0;
  bool m_ok = false;
};

// The bare side: the same two pictures as textures, the planned quads drawn
// with the GUI shader's texture-blend program.
class CBareSlideshow
{
public:
  explicit CBareSlideshow(std::vector<FramePlan> plans) : m_plans(std::move(plans))
  {
    std::string error;
    m_device = CGLESDevice::Create(nullptr, error);
    if (!m_device || !m_device->ResizeBuffers(kWidth, kHeight))
      return;
    m_program = bench::BuildProgram(bench::kBareVertexShader, bench::kBareTextureBlendShader);
    if (!m_program)
      return;
    bench::SetPixelProjection(m_program, kWidth, kHeight);
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(kPictureWidth) * kPictureHeight);
    glGenTextures(2, m_textures);
    for (int i = 0; i < 2; ++i)
    {
      const std::uint32_t colour = i == 0 ? 0xFFC04020 : 0xFF2040C0;
      for (std::size_t t = 0; t < texels.size(); ++t)
        texels[t] = colour ^ static_cast<std::uint32_t>((t / 64) & 0x1F);
      glBindTexture(GL_TEXTURE_2D, m_textures[i]);
      glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kPictureWidth, kPictureHeight);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPictureWidth, kPictureHeight, GL_RGBA,
                      GL_UNSIGNED_BYTE, texels.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(GuiVertex) * 4, nullptr, GL_DYNAMIC_DRAW);
    bench::PointGuiVertexAttributes();
    m_ok = true;
  }
  ~CBareSlideshow()
  {
    if (!m_device || !m_device->MakeCurrent())
      return;
    glDeleteBuffers(1, &m_buffer);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteTextures(2, m_textures);
    glDeleteProgram(m_program);
  }
  bool Ok() const { return m_ok; }

  void Frame(int index)
  {
    m_device->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, m_device->BackBufferFramebuffer());
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    bench::SetGuiBlending();
    glUseProgram(m_program);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glActiveTexture(GL_TEXTURE0);
    for (const DrawnQuad& quad : m_plans[static_cast<std::size_t>(index) % m_plans.size()])
    {
      glBindTexture(GL_TEXTURE_2D, m_textures[quad.slot]);
      const float a = quad.alpha / 255.0f;
      // Strip order: corners 1, 2, 0, 3.
      const GuiVertex v[4] = {
          {quad.x[1], quad.y[1], 0, 1, 1, 1, a, 1, 0, 0, 0},
          {quad.x[2], quad.y[2], 0, 1, 1, 1, a, 1, 1, 0, 0},
          {quad.x[0], quad.y[0], 0, 1, 1, 1, a, 0, 0, 0, 0},
          {quad.x[3], quad.y[3], 0, 1, 1, 1, a, 0, 1, 0, 0},
      };
      glBufferData(GL_ARRAY_BUFFER, sizeof(v), v, GL_DYNAMIC_DRAW);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    m_device->Present(0, 0);
    m_device->Finish();
  }

private:
  std::vector<FramePlan> m_plans;
  std::unique_ptr<CGLESDevice> m_device;
  GLuint m_program = 0;
  GLuint m_textures[2] = {};
  GLuint m_vao = 0;
  GLuint m_buffer = 0;
  bool m_ok = false;
};

// The frames the slideshow draws, recorded once for the bare side.
std::vector<FramePlan> RecordPlans()
{
  CSlideshowFrames slideshow;
  std::vector<FramePlan> plans(kFrames);
  if (!slideshow.Ok())
    return {};
  for (FramePlan& plan : plans)
    slideshow.Frame(&plan);
  return plans;
}

void BM_SlideshowVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  std::vector<FramePlan> plans = RecordPlans();
  CSlideshowFrames slideshow;
  CBareSlideshow bare(std::move(plans));
  if (!slideshow.Ok() || !bare.Ok())
  {
    state.SkipWithError("a path could not be created");
    return;
  }
  // The uploads happen in the first frame of each.
  slideshow.Frame();
  bare.Frame(0);
  using Clock = std::chrono::steady_clock;
  Clock::duration slideshowTime{};
  Clock::duration bareTime{};
  for (auto _ : state)
  {
    for (int frame = 0; frame < kFrames; ++frame)
    {
      const auto start = Clock::now();
      slideshow.Frame();
      const auto middle = Clock::now();
      bare.Frame(frame + 1);
      slideshowTime += middle - start;
      bareTime += Clock::now() - middle;
    }
  }
  const double frames = double(state.iterations()) * kFrames;
  state.counters["ratio"] = bareTime.count()
                                ? double(slideshowTime.count()) / double(bareTime.count())
                                : 0.0;
  state.counters["slideshow_ms"] =
      std::chrono::duration<double, std::milli>(slideshowTime).count() / frames;
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() / frames;
  state.SetItemsProcessed(static_cast<int64_t>(frames));
}
BENCHMARK(BM_SlideshowVersusBare)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
