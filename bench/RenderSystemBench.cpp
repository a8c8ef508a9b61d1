// One 1920x1080 frame of 2,000 textured, blended quads drawn through the
// render system and its GUI shader, against a bare GLES program drawing the
// same quads with the same state into the same kind of back buffer, in the
// same run (llvmpipe when no GPU is there). BM_RenderSystemVersusBare
// alternates the two and reports their ratio (goal: at most 1.25).

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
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

constexpr unsigned int kWidth = 1920;
constexpr unsigned int kHeight = 1080;
constexpr int kQuads = 2000;
constexpr unsigned int kTextureSize = 64;

struct Quad
{
  CRect rect;
  std::uint32_t colour;
};

std::vector<Quad> MakeQuads()
{
  std::vector<Quad> quads;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int i = 0; i < kQuads; ++i)
  {
    const float w = 32.0f + next() % 96;
    const float h = 32.0f + next() % 96;
    const float x = static_cast<float>(next() % (kWidth - 128));
    const float y = static_cast<float>(next() % (kHeight - 128));
    quads.push_back({CRect(x, y, x + w, y + h), 0x80000000u | (next() & 0xFFFFFF)});
  }
  return quads;
}

std::vector<std::uint32_t> MakeTexels()
{
  std::vector<std::uint32_t> texels(kTextureSize * kTextureSize);
  for (unsigned int y = 0; y < kTextureSize; ++y)
    for (unsigned int x = 0; x < kTextureSize; ++x)
      texels[y * kTextureSize + x] = ((x / 8 + y / 8) & 1) ? 0xFFFFFFFFu : 0xC0808080u;
  return texels;
}

// The render system path: as the GUI draws a frame.
class CRenderSystemFrame
{
public:
  CRenderSystemFrame() : m_quads(MakeQuads())
  {
    m_rs.SetBackBufferSize(kWidth, kHeight);
    m_rs.SetWindowedDX(true);
    if (!m_rs.InitRenderSystem())
      return;
    m_rs.SetVSync(false);
    m_rs.SetViewPort(CRect(0, 0, kWidth, kHeight));
    m_rs.SetCameraPosition(CPoint(kWidth * 0.5f, kHeight * 0.5f), kWidth, kHeight);
    const auto texels = MakeTexels();
    m_ok = m_texture.Create(kTextureSize, kTextureSize, 1, D3D11_USAGE_DEFAULT,
                            DXGI_FORMAT_B8G8R8A8_UNORM, texels.data(), kTextureSize * 4);
  }
  ~CRenderSystemFrame()
  {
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
    m_rs.GetD3DDevice()->Finish();
  }

private:
  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  CD3DTexture m_texture;
  std::vector<Quad> m_quads;
  bool m_ok = false;
};

// The bare path: one program, one four-vertex buffer rewritten per quad,
// the same blend state, the same kind of target.
class CBareFrame
{
public:
  CBareFrame() : m_quads(MakeQuads())
  {
    std::string error;
    m_device = CGLESDevice::Create(nullptr, error);
    if (!m_device || !m_device->ResizeBuffers(kWidth, kHeight))
      return;
    const char* vs =
        "#version 300 es\n"
        "layout(location = 0) in vec3 pos;\n"
        "layout(location = 1) in vec4 col;\n"
        "layout(location = 2) in vec2 tex;\n"
        "uniform mat4 wvp;\n"
        "out vec4 vColour;\n"
        "out vec2 vTex;\n"
        "void main() { gl_Position = wvp * vec4(pos, 1.0); vColour = col; vTex = tex; }\n";
    const char* fs = "#version 300 es\n"
                     "precision mediump float;\n"
                     "uniform sampler2D img;\n"
                     "in vec4 vColour;\n"
                     "in vec2 vTex;\n"
                     "out vec4 result;\n"
                     "void main() { result = texture(img, vTex) * vColour; }\n";
    m_program = glCreateProgram();
    for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}})
    {
      GLuint shader = glCreateShader(type);
      glShaderSource(shader, 1, &text, nullptr);
      glCompileShader(shader);
      glAttachShader(m_program, shader);
      glDeleteShader(shader);
    }
    glLinkProgram(m_program);
    GLint linked = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked)
      return;
    glUseProgram(m_program);
    // Pixels to clip space, y down.
    const float wvp[16] = {
        2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(m_program, "wvp"), 1, GL_FALSE, wvp);
    glUniform1i(glGetUniformLocation(m_program, "img"), 0);

    const auto texels = MakeTexels();
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kTextureSize, kTextureSize);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kTextureSize, kTextureSize, GL_RGBA, GL_UNSIGNED_BYTE,
                    texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(GuiVertex) * 4, nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), nullptr);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(28));
    m_ok = true;
  }
  ~CBareFrame()
  {
    if (!m_device || !m_device->MakeCurrent())
      return;
    glDeleteBuffers(1, &m_buffer);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteTextures(1, &m_texture);
    glDeleteProgram(m_program);
  }
  bool Ok() const { return m_ok; }

  void Frame()
  {
    m_device->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, m_device->BackBufferFramebuffer());
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m_program);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    for (const Quad& quad : m_quads)
    {
      const float a = (quad.colour >> 24) / 255.0f;
      const float r = ((quad.colour >> 16) & 0xFF) / 255.0f;
      const float g = ((quad.colour >> 8) & 0xFF) / 255.0f;
      const float b = (quad.colour & 0xFF) / 255.0f;
      const CRect& q = quad.rect;
      // Strip order: top-right, bottom-right, top-left, bottom-left.
      const GuiVertex v[4] = {
          {q.x2, q.y1, 0, r, g, b, a, 1, 0, 0, 0},
          {q.x2, q.y2, 0, r, g, b, a, 1, 1, 0, 0},
          {q.x1, q.y1, 0, r, g, b, a, 0, 0, 0, 0},
          {q.x1, q.y2, 0, r, g, b, a, 0, 1, 0, 0},
      };
      glBufferData(GL_ARRAY_BUFFER, sizeof(v), v, GL_DYNAMIC_DRAW);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    m_device->Present(0, 0);
    m_device->Finish();
  }

private:
  std::unique_ptr<CGLESDevice> m_device;
  std::vector<Quad> m_quads;
  GLuint m_program = 0;
  GLuint m_texture = 0;
  GLuint m_vao = 0;
  GLuint m_buffer = 0;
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
    auto middle = Clock::now();
    bare.Frame();
    auto end = Clock::now();
    systemTime += middle - start;
    bareTime += end - middle;
  }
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
