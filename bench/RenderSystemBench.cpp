// One 1920x1080 frame of 2,000 textured, blended quads drawn through the
// render system and its GUI shader, against a bare GLES program drawing the
// same quads with the same state into the same kind of back buffer, in the
// same run (llvmpipe when no GPU is there). BM_RenderSystemVersusBare
// alternates the two and reports their ratio (goal: at most 1.25).

#include "bench/BareQuadFrames.h"
#include "core/Log.h"
#include "rendering/D3DResource.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "testsupport/ScopedD3DRenderSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Two frame classes do their setup in the constructor and report it through Ok(), so a benchmark
// body checks that first and then times only Frame(). Both take their quads from MakeQuads(),
// whose fixed seed gives them identical lists. Two benchmarks time one path each through the
// library's own timer. The third runs both paths in one iteration and sums their times with its
// own clock, because the ratio needs them apart.
constexpr unsigned int kWidth = 1920;
constexpr unsigned int kHeight = 1080;
constexpr int kQuads = 2000;
constexpr unsigned int kTextureSize = 64;

using bench::Quad;

// The order of the next() calls is part of the data: width, height, x, y, colour. Sizes run from
// 32 to 127, and x is at most 1791, so a right edge reaches at most 1791 + 127 = 1918. The lowest
// bottom edge is 951 + 127 = 1078, so no quad is clipped.
std::vector<Quad> MakeQuads()
{
  std::vector<Quad> quads;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    // The product wraps at 32 bits, which the generator relies on. The shift drops the low bits,
    // which repeat after short periods, and leaves 24.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int i = 0; i < kQuads; ++i)
  {
    const float w = 32.0f + next() % 96;
    const float h = 32.0f + next() % 96;
    const float x = static_cast<float>(next() % (kWidth - 128));
    const float y = static_cast<float>(next() % (kHeight - 128));
    // The top byte is 0x80 throughout; only the low 24 bits vary.
    quads.push_back({CRect(x, y, x + w, y + h), 0x80000000u | (next() & 0xFFFFFF)});
  }
  return quads;
}

std::vector<std::uint32_t> MakeTexels()
{
  return bench::MakeTexels(kTextureSize);
}

// The bare path.
class CBareFrame : public bench::CBareQuadFrames
{
public:
  CBareFrame() : CBareQuadFrames(MakeQuads(), kWidth, kHeight, kTextureSize) {}
};

// The render system path: as the GUI draws a frame.
class CRenderSystemFrame
{
public:
  CRenderSystemFrame() : m_quads(MakeQuads())
  {
    m_rs.SetBackBufferSize(kWidth, kHeight);
    m_rs.SetWindowedDX(true);
    // On failure m_ok stays false and the object still gets built, so its destructor runs in that
    // case too.
    if (!m_rs.InitRenderSystem())
      return;
    // Waiting for the display's refresh would otherwise hide the cost of drawing.
    m_rs.SetVSync(false);
    m_rs.SetViewPort(CRect(0, 0, kWidth, kHeight));
    m_rs.SetCameraPosition(CPoint(kWidth * 0.5f, kHeight * 0.5f), kWidth, kHeight);
    const auto texels = MakeTexels();
    // The last argument is the length of a row in bytes: 64 texels of 4 bytes make 256.
    m_ok = m_texture.Create(kTextureSize, kTextureSize, 1, D3D11_USAGE_DEFAULT,
                            DXGI_FORMAT_B8G8R8A8_UNORM, texels.data(), kTextureSize * 4);
  }
  ~CRenderSystemFrame()
  {
    // The texture goes while the render system still stands; left to its own destructor, it would
    // go only after DestroyRenderSystem.
    m_texture.Release();
    m_rs.DestroyRenderSystem();
  }
  bool Ok() const { return m_ok; }

  void Frame()
  {
    m_rs.BeginRender();
    m_rs.ClearBuffers(0xFF000000);
    m_rs.EnableBlending(true);
    const unsigned int view = m_texture.GetShaderResource();
    for (const Quad& quad : m_quads)
      CD3DHelper::DrawQuad(quad.rect, quad.colour, 1, &view, nullptr,
                           GuiShaderMethod::TextureBlend);
    m_rs.EndRender();
    m_rs.PresentRender({});
    // Finish belongs to the timed frame, so that queued drawing is not charged to the path that
    // runs next.
    m_rs.GetD3DDevice()->Finish();
  }

private:
  // Declared before the member that takes a reference to it, and so destroyed after it.
  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  CD3DTexture m_texture;
  std::vector<Quad> m_quads;
  bool m_ok = false;
};

void BM_RenderSystemFrame(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CRenderSystemFrame frame;
  if (!frame.Ok())
  {
    state.SkipWithError("the render system could not be created");
    return;
  }
  for (auto _ : state)
    frame.Frame();
  state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_RenderSystemFrame)->Unit(benchmark::kMillisecond);

void BM_BareGLESFrame(benchmark::State& state)
{
  CBareFrame frame;
  if (!frame.Ok())
  {
    state.SkipWithError("the bare GLES program could not be created");
    return;
  }
  for (auto _ : state)
    frame.Frame();
  state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_BareGLESFrame)->Unit(benchmark::kMillisecond);

// Both paths alternately, so that both see the same machine load.
void BM_RenderSystemVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CBareFrame bare;
  CRenderSystemFrame system;
  if (!bare.Ok() || !system.Ok())
  {
    state.SkipWithError("a path could not be created");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration systemTime{};
  Clock::duration bareTime{};
  for (auto _ : state)
  {
    auto start = Clock::now();
    system.Frame();
    // One reading ends the first span and starts the second, so no time falls between them.
    auto middle = Clock::now();
    bare.Frame();
    auto end = Clock::now();
    systemTime += middle - start;
    bareTime += end - middle;
  }
  // With no time measured the ratio is 0 and not a division by zero. Sums of 30 ms and 25 ms give
  // 1.2.
  const double ratio = bareTime.count() ? double(systemTime.count()) / double(bareTime.count())
                                        : 0.0;
  state.counters["ratio"] = ratio;
  state.counters["system_ms"] = std::chrono::duration<double, std::milli>(systemTime).count() /
                                double(state.iterations());
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() /
                              double(state.iterations());
}
BENCHMARK(BM_RenderSystemVersusBare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
