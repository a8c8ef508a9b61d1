// One 1920x1080 frame of 200 labels of mixed text (plain, accented, bold,
// digits) drawn through the GUI font, against drawing the very same glyph
// quads straight from one vertex buffer with plain GLES calls and the font
// program written again, in the same run and context (llvmpipe when no GPU
// is there). BM_GUIFontVersusDirect alternates the two and reports their
// ratio.

#include "BareQuadFrames.h"
#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "core/Log.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "rendering/D3DResource.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/GUIFont.h"
#include "rendering/gui/GUIFontTTFDX.h"
#include "rendering/gui/GUITextLayout.h"
#include "settings/DisplaySettings.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Lays out a fixed set of labels, has the GUI font draw them, and keeps the vertices the font
// builds on the way. Those vertices go into one static buffer, from which DirectFrame draws the
// same picture without the font. FontFrame and DirectFrame share Start and Finish, so clearing and
// presenting weigh on both alike. CFontFrames does all the setup in its constructor, and the
// benchmarks must check Ok() before drawing.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLabels = 200;
// Without this file Load fails and both benchmarks are skipped.
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The text is already styled here, so the timed frames do not pay for parsing it.
struct Label
{
  float x;
  float y;
  StyledText text;
  std::uint32_t colour;
};

// Four columns of 50 rows: label 199 lands at x = 40 + 3 * 460 = 1420 and y = 20 + 49 * 21 = 1049,
// still inside the frame. Label 64 takes the fifth text with 64 % 60 = 4 and reads "01:23:04 /
// 02:00:00".
std::vector<Label> MakeLabels()
{
  const char* const texts[] = {"Movies (2016) - %d", "Th\u00e9\u00e2tre \u00e0 l'\u00e9cole %d",
                               "Recently added: episode %d", "Stra\u00dfe und Gr\u00fc\u00dfe %d",
                               "01:23:%02d / 02:00:00"};
  std::vector<Label> labels;
  for (int i = 0; i < kLabels; ++i)
  {
    char text[128];
    std::snprintf(text, sizeof(text), texts[i % 5], i % 60);
    // From label 9 on the product runs past 24 bits into the alpha byte; the OR with 0xFF000000
    // keeps every label opaque all the same.
    Label label{
        40.0f + (i % 4) * 460.0f, 20.0f + (i / 4) * 21.0f, {}, 0xFF000000u | (0x1F3F5F * i)};
    // The style sits in the top byte of the value; every seventh label is bold.
    CGUITextLayout::AppendStyled(std::string(text), (i % 7 == 0 ? STYLE_BOLD : 0) << 24,
                                 label.text);
    labels.push_back(std::move(label));
  }
  return labels;
}

// Keeps the quads of every run it builds, in the order they are drawn.
class CCapturingFontFile : public CGUIFontTTFDX
{
public:
  using CGUIFontTTFDX::CGUIFontTTFDX;
  // Runs only when a run of text is built, not when a cached one is drawn again. The vertices are
  // passed on unchanged, so the font draws as usual.
  CFontVertexBuffer CreateVertexBuffer(const std::vector<SVertex>& vertices) override
  {
    captured.insert(captured.end(), vertices.begin(), vertices.end());
    return CGUIFontTTFDX::CreateVertexBuffer(vertices);
  }
  unsigned int GlyphTexture() const
  {
    // 0, which is no texture to GL, until the glyph texture exists.
    return GetDeviceGlyphTexture() ? GetDeviceGlyphTexture()->GetShaderResource() : 0;
  }
  std::vector<SVertex> captured;
};

// Owns the render system, the font and the GL objects of the direct path. Each early return in the
// constructor leaves m_ok false.
class CFontFrames
{
public:
  CFontFrames() : m_labels(MakeLabels())
  {
    // The font file is read through the virtual file system.
    testsupport::WireVfs();
    // The mode, its overscan area and the scaling resolution all have the same size, so that label
    // coordinates correspond to pixels.
    CDisplayResolution mode(0.0f, kWidth, kHeight, "1920x1080");
    mode.overscan = {0, 0, kWidth, kHeight};
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext& context = CGraphicContext::GetInstance();
    context.SetVideoResolutionInternal(ResDesktop, true);
    context.SetScalingResolution(CDisplayResolution(0.0f, kWidth, kHeight), true);

    m_rs.SetBackBufferSize(kWidth, kHeight);
    m_rs.SetWindowedDX(true);
    if (!m_rs.InitRenderSystem())
      return;
    GraphicContextServices services;
    // The service holds a pointer to this object, so it is withdrawn in the destructor before the
    // render system goes.
    services.getRenderSystem = [this]() -> CRenderSystemBase* { return &m_rs; };
    m_contextServices.emplace(std::move(services));
    // With vertical sync on, a frame could wait for the display and hide the drawing cost.
    m_rs.SetVSync(false);
    m_rs.SetViewPort(CRect(0, 0, kWidth, kHeight));
    m_rs.SetCameraPosition(CPoint(kWidth * 0.5f, kHeight * 0.5f), kWidth, kHeight);

    m_file = new CCapturingFontFile("bench");
    if (!m_file->Load(kFontPath, 18.0f, 1.0f, false))
    {
      // No CGUIFont has taken the file yet, so it must be deleted by hand here.
      delete m_file;
      m_file = nullptr;
      return;
    }
    m_font = std::make_unique<CGUIFont>("font13", 0, 0xFFFFFFFF, 0, 1.0f, 18.0f, m_file);
    // The first frame caches the glyphs (growing the texture drops built
    // runs); the second builds every run once more, and those are the quads.
    FontFrame();
    m_file->GetRelativeCache().Flush();
    m_file->GetAbsoluteCache().Flush();
    // Without this the first frame's quads would stay in the list and be drawn a second time by
    // DirectFrame.
    m_file->captured.clear();
    FontFrame();
    m_quads = m_file->captured;
    if (m_quads.empty())
      return;
    // Each quad becomes two triangles over its four vertices: quad 0 uses 0, 1, 2 and 2, 3, 0,
    // quad 1 uses 4, 5, 6 and 6, 7, 4. The indices are 16 bits wide, so they cover just one batch
    // and are reused for each.
    std::vector<std::uint16_t> indices(CGUIFontTTFDX::kQuadsPerDraw * 6);
    for (std::uint16_t q = 0; q < CGUIFontTTFDX::kQuadsPerDraw; ++q)
    {
      const std::uint16_t c = static_cast<std::uint16_t>(q * 4);
      const std::uint16_t quad[6] = {c,
                                     static_cast<std::uint16_t>(c + 1),
                                     static_cast<std::uint16_t>(c + 2),
                                     static_cast<std::uint16_t>(c + 2),
                                     static_cast<std::uint16_t>(c + 3),
                                     c};
      std::copy(quad, quad + 6, indices.begin() + q * 6);
    }
    m_program = bench::BuildProgram(bench::kBareVertexShader, bench::kBareFontShader);
    if (m_program == 0)
      return;
    const SavedState saved = Save();
    bench::SetPixelProjection(m_program, kWidth, kHeight);
    glGenVertexArrays(1, &m_vao);
    // Bound before the index buffer, because a vertex array object records the element buffer
    // binding; DirectFrame then gets the indices by binding m_vao alone.
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_vertices);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_quads.size() * sizeof(SVertex)),
                 m_quads.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m_indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    for (GLuint location = 0; location < 3; ++location)
      glEnableVertexAttribArray(location);
    PointAttributes(0);
    Restore(saved);
    // Reached only when every step before has succeeded; a GL error still pending at this point
    // also counts as a failure.
    m_ok = glGetError() == GL_NO_ERROR;
  }
  // The font and the GL objects are released while the render system still exists, so
  // DestroyRenderSystem comes last. After an early return the GL names are still 0, which the
  // delete calls ignore.
  ~CFontFrames()
  {
    m_font.reset();
    glDeleteBuffers(1, &m_vertices);
    glDeleteBuffers(1, &m_indices);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteProgram(m_program);
    CGraphicContext::GetInstance().ResetScissors();
    m_contextServices.reset();
    m_rs.DestroyRenderSystem();
  }
  bool Ok() const { return m_ok; }
  std::size_t Glyphs() const { return m_quads.size() / 4; }

  // Also called twice by the constructor, before m_ok is set; it needs only m_font and the render
  // system.
  void FontFrame()
  {
    Start();
    m_font->Begin();
    for (const Label& label : m_labels)
      m_font->DrawText(label.x, label.y, label.colour, 0, label.text, 0, 0);
    m_font->End();
    Finish();
  }

  // Draws the captured quads in batches of kQuadsPerDraw, with the last batch taking the
  // remainder. It reads the font's own glyph texture, so m_file has to stay alive.
  void DirectFrame()
  {
    Start();
    const SavedState saved = Save();
    glUseProgram(m_program);
    glBindVertexArray(m_vao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_file->GlyphTexture());
    bench::SetGuiBlending();
    const unsigned int glyphs = static_cast<unsigned int>(Glyphs());
    for (unsigned int first = 0; first < glyphs; first += CGUIFontTTFDX::kQuadsPerDraw)
    {
      const unsigned int count = std::min(glyphs - first, CGUIFontTTFDX::kQuadsPerDraw);
      // GLES 3.0 has no base-vertex draws: the attributes move instead.
      PointAttributes(static_cast<std::size_t>(first) * 4 * sizeof(SVertex));
      // The null pointer is offset 0 in the bound index buffer: every batch starts at the first
      // index, six for each quad.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
    }
    Restore(saved);
    Finish();
  }

private:
  // What the render system believes is bound, put back after the plain calls.
  struct SavedState
  {
    GLint program = 0;
    GLint vao = 0;
    GLint arrayBuffer = 0;
    GLint texture = 0;
  };
  // The element buffer is not read separately, since it belongs to the vertex array object and
  // returns with it.
  static SavedState Save()
  {
    SavedState state;
    glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &state.vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &state.arrayBuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.texture);
    return state;
  }
  // Needs m_vao bound, as the pointers are stored in the bound vertex array object. Each pointer
  // also takes up the buffer bound to GL_ARRAY_BUFFER at the time of the call, hence the bind
  // first.
  void PointAttributes(std::size_t offset) const
  {
    glBindBuffer(GL_ARRAY_BUFFER, m_vertices);
    const auto at = [offset](std::size_t field) {
      // With a buffer bound, GL reads this pointer as a byte offset into it.
      return reinterpret_cast<const void*>(offset + field);
    };
    // Three floats, then four from byte 12, then two from byte 28. These offsets must follow the
    // layout of SVertex, and the locations those of the bare vertex shader.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SVertex), at(0));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(SVertex), at(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex), at(28));
  }
  static void Restore(const SavedState& state)
  {
    glUseProgram(static_cast<GLuint>(state.program));
    glBindVertexArray(static_cast<GLuint>(state.vao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(state.arrayBuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(state.texture));
  }

  void Start()
  {
    m_rs.BeginRender();
    m_rs.ClearBuffers(0xFF000000);
    CGraphicContext::GetInstance().ResetScissors();
  }
  // Part of the timed span of both paths, so a frame's cost includes presenting it.
  void Finish()
  {
    m_rs.EndRender();
    m_rs.PresentRender({});
    m_rs.GetD3DDevice()->Finish();
  }

  // Declared first and so destroyed last, because the wiring on the next line refers to it.
  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  std::optional<testsupport::CScopedServices<GraphicContextServices>> m_contextServices;
  std::vector<Label> m_labels;
  CCapturingFontFile* m_file = nullptr; // owned through the font's reference
  std::unique_ptr<CGUIFont> m_font;
  std::vector<SVertex> m_quads;
  GLuint m_program = 0;
  GLuint m_vao = 0;
  GLuint m_vertices = 0;
  GLuint m_indices = 0;
  bool m_ok = false;
};

void BM_GUIFontFrame(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CFontFrames frames;
  if (!frames.Ok())
  {
    state.SkipWithError("the font or the render system could not be set up");
    return;
  }
  for (auto _ : state)
    frames.FontFrame();
  // Counts labels, so the reported rate is labels per second, 200 for each frame.
  state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_GUIFontFrame)->Unit(benchmark::kMillisecond);

// Both paths alternately, so that both see the same machine load.
void BM_GUIFontVersusDirect(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CFontFrames frames;
  if (!frames.Ok())
  {
    state.SkipWithError("the font or the render system could not be set up");
    return;
  }
  using Clock = std::chrono::steady_clock;
  // Times are summed over all iterations, and the ratio is taken from the sums rather than
  // averaged from single frames.
  Clock::duration fontTime{};
  Clock::duration directTime{};
  for (auto _ : state)
  {
    const auto start = Clock::now();
    frames.FontFrame();
    // One reading ends the font's span and begins the direct one, so nothing falls between them.
    const auto middle = Clock::now();
    frames.DirectFrame();
    const auto end = Clock::now();
    fontTime += middle - start;
    directTime += end - middle;
  }
  state.counters["ratio"] = directTime.count()
                                ? double(fontTime.count()) / double(directTime.count())
                                : 0.0;
  state.counters["font_ms"] = std::chrono::duration<double, std::milli>(fontTime).count() /
                              double(state.iterations());
  state.counters["direct_ms"] = std::chrono::duration<double, std::milli>(directTime).count() /
                                double(state.iterations());
  state.counters["glyphs"] = static_cast<double>(frames.Glyphs());
}
// The library picks the iteration count to fill about two seconds. It may call the function
// several times to find it, and each call sets up a new CFontFrames outside the timed loop.
BENCHMARK(BM_GUIFontVersusDirect)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
