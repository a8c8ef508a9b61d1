#pragma once

// A list of 10,000 items at 1920x1080 (a row texture and two labels in each
// layout, through the window manager) scrolled one row per frame, each frame
// processed, rendered and presented; against a bare GLES program drawing
// the same frames' quads in the same run: the rows in view with a row
// texture and the glyph quads the font built for those frames, in one
// upload and two draws a frame. The list benchmarks differ only in what
// holds the list.

#include "application/lib/MessengerServices.h"
#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/GuiWiring.h"
#include "gui/TextStyle.h"
#include "gui/TextureInfo.h"
#include "gui/controls/GUIListContainer.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "items/FileItem.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/GUIFont.h"
#include "rendering/gui/GUIFontTTFDX.h"
#include "rendering/gui/TextureManager.h"
#include "settings/DisplaySettings.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedInfoManager.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TextureTestFiles.h"
#include "testsupport/VfsWiring.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace listbench
{

constexpr unsigned int kWidth = 1920;
constexpr unsigned int kHeight = 1080;
constexpr int kItems = 10000;
constexpr int kFrames = 300;
constexpr unsigned int kTextureSize = 64;
// The list in skin units of 1280 x 720, rows of 40: 1.5 pixels a unit.
constexpr float kListX = 40, kListY = 20, kListWidth = 1200, kListHeight = 680, kRowHeight = 40;
inline const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::vector<std::uint32_t> Checker(unsigned int size)
{
  std::vector<std::uint32_t> texels(size * size);
  for (unsigned int y = 0; y < size; ++y)
    for (unsigned int x = 0; x < size; ++x)
      texels[y * size + x] = ((x / 8 + y / 8) & 1) ? 0xFFFFFFFFu : 0xC0808080u;
  return texels;
}

// Keeps the quads of every text run it builds.
class CCapturingFontFile : public CGUIFontTTFDX
{
public:
  using CGUIFontTTFDX::CGUIFontTTFDX;
  CFontVertexBuffer CreateVertexBuffer(const std::vector<SVertex>& vertices) override
  {
    if (capturing)
      captured.insert(captured.end(), vertices.begin(), vertices.end());
    return CGUIFontTTFDX::CreateVertexBuffer(vertices);
  }
  bool capturing = false;
  std::vector<SVertex> captured;
};

// What one frame drew: the rows in view (screen pixels) and the glyphs.
struct FrameQuads
{
  std::vector<CRect> rows;
  std::vector<SVertex> glyphs;
};

// The bench's item number i: a title and a time.
inline CFileItem BenchItem(int i)
{
  char text[32];
  std::snprintf(text, sizeof(text), "Item number %05d", i);
  CFileItem item{std::string(text)};
  std::snprintf(text, sizeof(text), "%d:%02d", i / 60 % 100, i % 60);
  item.SetLabel2(text);
  return item;
}

// What the window manager's frames run on: the VFS and the GUI wired with
// this thread as the application's, the 1920x1080 desktop and its render
// system, a folder with one texture and the frames' font.
class CWindowScreen
{
public:
  explicit CWindowScreen(const std::string& folder) : m_folder(folder) {}

  void Wire()
  {
    testsupport::WireVfs();
    WireGui();
    const std::thread::id gui = std::this_thread::get_id();
    m_messenger.Update([gui](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
    });
  }

  // The desktop, its render system and the texture; false when any fails.
  bool Open(const std::string& texture, const std::vector<std::uint32_t>& texels)
  {
    CDisplayResolution mode(0.0f, kWidth, kHeight, "1920x1080");
    mode.overscan = {0, 0, kWidth, kHeight};
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResDesktop, true);
    m_rs.SetBackBufferSize(kWidth, kHeight);
    m_rs.SetWindowedDX(true);
    if (!m_rs.InitRenderSystem())
      return false;
    GraphicContextServices services;
    services.getRenderSystem = [this]() -> CRenderSystemBase* { return &m_rs; };
    m_contextServices.emplace(std::move(services));
    m_rs.SetVSync(false);

    std::filesystem::create_directories(m_folder.Root() / "media");
    if (!texturetest::WritePng(m_folder.Folder() + "media/" + texture, kTextureSize, kTextureSize,
                               texels))
      return false;
    CGUITextureManager::GetInstance().SetTexturePath(m_folder.Folder());
    return true;
  }

  // font13 from the file, which the font then owns; false, with the file
  // deleted, when it does not load.
  bool LoadFont(CGUIFontTTFDX* file)
  {
    if (!file->Load(kFontPath, 20.0f, 1.0f, false))
    {
      delete file;
      return false;
    }
    m_font = std::make_unique<CGUIFont>("font13", 0, 0xFFFFFFFF, 0, 1.0f, 20.0f, file);
    return true;
  }

  // The windows first, then the font, the textures and the render system.
  void Close()
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DeInitialize();
    manager.DestroyWindows();
    manager.ClearWindowHistory();
    m_font.reset();
    CGUITextureManager::GetInstance().Cleanup();
    m_contextServices.reset();
    m_rs.DestroyRenderSystem();
  }

  // A frame as the application runs one, 20 ms after the last.
  void Frame()
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.MarkDirty();
    m_time += 20;
    manager.Process(m_time);
    manager.FrameMove();
    m_rs.BeginRender();
    m_rs.ClearBuffers(0xFF000000);
    manager.Render();
    manager.AfterRender();
    m_rs.EndRender();
    m_rs.PresentRender({});
    m_rs.GetD3DDevice()->Finish();
  }

  CRenderSystemDX& RenderSystem() { return m_rs; }
  CGUIFont* Font() const { return m_font.get(); }

private:
  testsupport::CTempFolder m_folder;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  std::optional<testsupport::CScopedServices<GraphicContextServices>> m_contextServices;
  std::unique_ptr<CGUIFont> m_font;
  unsigned int m_time = 0;
};

// The window manager's path: a window holding the list, a frame as the
// application runs one.
class CListFrames
{
public:
  // Puts the list, which holds no items yet, on screen with the bench's
  // items: a window or a dialog around it, through the window manager.
  using Host = std::function<void(CGUIListContainer& list, CGUIWindowManager& manager)>;

  CListFrames(int windowId, int controlId, const char* folder, const Host& host) : m_screen(folder)
  {
    m_screen.Wire();
    m_items.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    const int label = m_info.AddInfo("ListItem.Label");
    const int label2 = m_info.AddInfo("ListItem.Label2");
    m_info.SetItemLabel(label, [](const CFileItem& item) { return item.GetLabel(); });
    m_info.SetItemLabel(label2, [](const CFileItem& item) { return item.GetLabel2(); });

    if (!m_screen.Open("row.png", Checker(kTextureSize)))
      return;

    m_file = new CCapturingFontFile("bench");
    if (!m_screen.LoadFont(m_file))
    {
      m_file = nullptr;
      return;
    }

    CTextStyle first;
    first.font = m_screen.Font();
    first.textColor = CInfoColor(0xFFFFFFFF);
    CTextStyle second = first;
    second.align = 1; // right
    CTextureInfo row;
    row.filename = "row.png";
    std::vector<CGUIListItemLayout> layouts(1);
    std::vector<CGUIListItemLayout> focused(1);
    layouts[0].CreateDefaultListLayout(kListWidth, kRowHeight, false, first, second, row, row,
                                       kRowHeight, 0, 0, "", "");
    focused[0].CreateDefaultListLayout(kListWidth, kRowHeight, true, first, second, row, row,
                                       kRowHeight, 0, 0, "", "");

    m_list = new CGUIListContainer(windowId, controlId, kListX, kListY, kListWidth, kListHeight, 1,
                                   CSmoothScroller(200, nullptr), 2);
    m_list->SetLayouts(std::move(layouts), std::move(focused));
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    host(*m_list, manager);
    m_list->UpdateLayout();
    // The cursor goes to the last row first, so that every move scrolls.
    m_list->SelectItem(m_list->GetItemsPerPage() - 1);
    for (int frame = 0; frame < 5; ++frame)
      Frame();
    m_ok = true;
  }
  ~CListFrames() { m_screen.Close(); }
  bool Ok() const { return m_ok; }

  // One row further, then the frame.
  void Step()
  {
    m_list->MoveDown(false);
    Frame();
  }

  // The next frame's quads; the font builds every run of it anew.
  FrameQuads Record()
  {
    m_file->GetRelativeCache().Flush();
    m_file->GetAbsoluteCache().Flush();
    m_file->captured.clear();
    m_file->capturing = true;
    m_list->MoveDown(false);
    FrameQuads quads;
    // The rows the view shows, partly scrolled ones included.
    const float scale = 1.5f;
    const float scroll = m_list->GetScrollValue();
    const int first = static_cast<int>(std::floor(scroll / kRowHeight));
    for (int row = first; row * kRowHeight < scroll + kListHeight; ++row)
    {
      const float top = std::max(kListY + row * kRowHeight - scroll, kListY);
      const float bottom = std::min(kListY + (row + 1) * kRowHeight - scroll, kListY + kListHeight);
      quads.rows.emplace_back(kListX * scale, top * scale, (kListX + kListWidth) * scale,
                              bottom * scale);
    }
    Frame();
    m_file->capturing = false;
    quads.glyphs = m_file->captured;
    return quads;
  }

private:
  void Frame() { m_screen.Frame(); }

  CWindowScreen m_screen;
  testsupport::CScopedServices<GUIListItemServices> m_items;
  testsupport::CScriptedInfoManager m_info;
  CCapturingFontFile* m_file = nullptr; // owned through the font's reference
  CGUIListContainer* m_list = nullptr; // owned by its window or dialog
  bool m_ok = false;
};

// The bare path: the GUI shader's fragment program, the GUI's blend state,
// one texture for the rows and one for the glyphs; each frame's quads in
// one buffer, drawn with two calls.
class CBareFrames
{
public:
  explicit CBareFrames(std::vector<FrameQuads> frames) : m_frames(std::move(frames))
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
                     "precision highp float;\n"
                     "uniform vec4 colorRange;\n"
                     "uniform sampler2D img;\n"
                     "in vec4 vColour;\n"
                     "in vec2 vTex;\n"
                     "out vec4 result;\n"
                     "vec3 adjust(vec3 c) { return c * colorRange.y + colorRange.x; }\n"
                     "void main()\n"
                     "{\n"
                     "  vec4 p = texture(img, vTex) * vColour;\n"
                     "  result = vec4(adjust(p.rgb), p.a);\n"
                     "}\n";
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
    const float w = static_cast<float>(kWidth);
    const float h = static_cast<float>(kHeight);
    const float wvp[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(m_program, "wvp"), 1, GL_FALSE, wvp);
    glUniform1i(glGetUniformLocation(m_program, "img"), 0);
    glUniform4f(glGetUniformLocation(m_program, "colorRange"), 0.0f, 1.0f, 0.0f, 0.0f);

    for (auto [texture, size] : {std::pair{&m_rowTexture, kTextureSize}, {&m_glyphTexture, 512u}})
    {
      const auto texels = Checker(size);
      glGenTextures(1, texture);
      glBindTexture(GL_TEXTURE_2D, *texture);
      glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size, size);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }

    // Every quad as two triangles, as the font draws its quads.
    std::size_t most = 0;
    for (const FrameQuads& frame : m_frames)
      most = std::max(most, frame.rows.size() + frame.glyphs.size() / 4);
    std::vector<GLuint> indices;
    for (GLuint q = 0; q < most; ++q)
    {
      const GLuint c = q * 4;
      for (GLuint index : {c, c + 1, c + 2, c + 2, c + 3, c})
        indices.push_back(index);
    }
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(GLuint), indices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SVertex), nullptr);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(SVertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex), reinterpret_cast<void*>(28));
    m_ok = !m_frames.empty();
  }
  ~CBareFrames()
  {
    if (!m_device || !m_device->MakeCurrent())
      return;
    glDeleteBuffers(1, &m_buffer);
    glDeleteBuffers(1, &m_indices);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteTextures(1, &m_rowTexture);
    glDeleteTextures(1, &m_glyphTexture);
    glDeleteProgram(m_program);
  }
  CBareFrames(const CBareFrames&) = delete;
  CBareFrames& operator=(const CBareFrames&) = delete;

  bool Ok() const { return m_ok; }

  void Frame(std::size_t index)
  {
    const FrameQuads& frame = m_frames[index % m_frames.size()];
    m_vertices.clear();
    for (const CRect& row : frame.rows)
    {
      const SVertex quad[4] = {{row.x1, row.y1, 0, 1, 1, 1, 1, 0, 0},
                               {row.x2, row.y1, 0, 1, 1, 1, 1, 1, 0},
                               {row.x2, row.y2, 0, 1, 1, 1, 1, 1, 1},
                               {row.x1, row.y2, 0, 1, 1, 1, 1, 0, 1}};
      m_vertices.insert(m_vertices.end(), quad, quad + 4);
    }
    m_vertices.insert(m_vertices.end(), frame.glyphs.begin(), frame.glyphs.end());

    m_device->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, m_device->BackBufferFramebuffer());
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m_program);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, m_vertices.size() * sizeof(SVertex), m_vertices.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_rowTexture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(frame.rows.size() * 6), GL_UNSIGNED_INT,
                   nullptr);
    glBindTexture(GL_TEXTURE_2D, m_glyphTexture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(frame.glyphs.size() / 4 * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(frame.rows.size() * 6 * sizeof(GLuint)));
    m_device->Present(0, 0);
    m_device->Finish();
  }

private:
  std::vector<FrameQuads> m_frames;
  std::vector<SVertex> m_vertices;
  std::unique_ptr<CGLESDevice> m_device;
  GLuint m_program = 0;
  GLuint m_rowTexture = 0;
  GLuint m_glyphTexture = 0;
  GLuint m_vao = 0;
  GLuint m_buffer = 0;
  GLuint m_indices = 0;
  bool m_ok = false;
};

// Both paths alternately, so that both see the same machine load.
inline void RunVersusBare(benchmark::State& state, CListFrames& list)
{
  if (!list.Ok())
  {
    state.SkipWithError("the list could not be set up");
    return;
  }
  std::vector<FrameQuads> frames;
  double rows = 0;
  double glyphs = 0;
  for (int frame = 0; frame < kFrames; ++frame)
  {
    frames.push_back(list.Record());
    rows += static_cast<double>(frames.back().rows.size());
    glyphs += static_cast<double>(frames.back().glyphs.size() / 4);
  }
  state.counters["rows_per_frame"] = rows / kFrames;
  state.counters["glyphs_per_frame"] = glyphs / kFrames;
  CBareFrames bare(std::move(frames));
  if (!bare.Ok())
  {
    state.SkipWithError("the bare program could not be set up");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration listTime{};
  Clock::duration bareTime{};
  std::size_t index = 0;
  for (auto _ : state)
  {
    const auto start = Clock::now();
    list.Step();
    const auto middle = Clock::now();
    bare.Frame(index++);
    const auto end = Clock::now();
    listTime += middle - start;
    bareTime += end - middle;
  }
  state.counters["ratio"] = bareTime.count() ? double(listTime.count()) / double(bareTime.count())
                                             : 0.0;
  state.counters["list_ms"] = std::chrono::duration<double, std::milli>(listTime).count() /
                              double(state.iterations());
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() /
                              double(state.iterations());
}
} // namespace listbench
