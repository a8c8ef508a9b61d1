#pragma once

// The default skin (<build>/addons/skin.pemtar) at 1920 x 1080 on headless
// EGL, with the program's frames recorded and replayed bare: the
// including binary defines glDrawArrays and glDrawElements itself, so every
// draw of the render code passes through it; while recording, each draw's
// method, textures, scissor, blend state and vertices (read back from the
// bound buffers) are kept, and CBareHome draws them again with plain GLES.
// Included by one file of a benchmark binary.

#include "application/ApplicationBuiltins.h"
#include "application/GUIBuiltins.h"
#include "application/LangInfo.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "bench/BareQuadFrames.h"
#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "gui/GUIColorManager.h"
#include "gui/GUIColorManagerServices.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/LocalizeStrings.h"
#include "gui/SkinIncludes.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/info/SkinVariableString.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/FontManagerServices.h"
#include "rendering/gui/GUIFontManager.h"
#include "rendering/gui/TextureManager.h"
#include "rendering/gui/TextureManagerServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/SkinBuiltins.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include <dlfcn.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr unsigned int kWidth = 1920;
constexpr unsigned int kHeight = 1080;
constexpr int kHome = 10000;
const std::string kAddons = PEMTAR_ADDONS_DIR;
const std::string kSkin = kAddons + "/skin.pemtar/";
const std::string kWindows = kSkin + "1080i/";

// One draw of the render code as the bare side replays it.
struct RecordedDraw
{
  GuiShaderMethod method = GuiShaderMethod::Default;
  GLenum mode = GL_TRIANGLE_STRIP;
  bool indexed = false; // a glyph run (an indexed draw), its indices resolved
  std::array<GLuint, 2> textures{};
  bool blend = true;
  bool scissor = false;
  std::array<GLint, 4> box{};
  std::vector<GuiVertex> vertices; // in draw order, indices resolved
};

struct DrawHook
{
  std::uint64_t draws = 0;
  bool recording = false;
  CGUIShaderDX* shader = nullptr;
  std::vector<RecordedDraw> recorded;
  int unreadable = 0; // draws whose attributes the recorder could not read
};
DrawHook g_hook;

template<typename F>
F Real(const char* name)
{
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// A copy of a buffer's bytes (empty when it cannot be mapped).
std::vector<unsigned char> BufferBytes(GLuint buffer)
{
  std::vector<unsigned char> bytes;
  if (!buffer)
    return bytes;
  GLint previous = 0;
  glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &previous);
  glBindBuffer(GL_COPY_READ_BUFFER, buffer);
  GLint size = 0;
  glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
  if (size > 0)
    if (const void* data = glMapBufferRange(GL_COPY_READ_BUFFER, 0, size, GL_MAP_READ_BIT))
    {
      const auto* begin = static_cast<const unsigned char*>(data);
      bytes.assign(begin, begin + size);
      glUnmapBuffer(GL_COPY_READ_BUFFER);
    }
  glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(previous));
  return bytes;
}

// The vertices numbered in `order`, as GuiVertex, from the bound vertex
// array's float attributes 0 (position) to 3 (second texture coordinate).
bool ReadVertices(const std::vector<GLuint>& order, std::vector<GuiVertex>& out)
{
  out.assign(order.size(), GuiVertex{});
  const int widths[4] = {3, 4, 2, 2};
  std::map<GLuint, std::vector<unsigned char>> buffers;
  for (GLuint location = 0; location < 4; ++location)
  {
    GLint enabled = 0, size = 0, type = 0, stride = 0, buffer = 0;
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    if (!enabled)
      continue;
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    if (type != GL_FLOAT || buffer == 0)
      return false;
    auto found = buffers.find(static_cast<GLuint>(buffer));
    if (found == buffers.end())
      found = buffers.emplace(buffer, BufferBytes(static_cast<GLuint>(buffer))).first;
    const std::vector<unsigned char>& bytes = found->second;
    const std::size_t step = stride ? static_cast<std::size_t>(stride) : size * sizeof(float);
    const auto offset = reinterpret_cast<std::size_t>(pointer);
    const int count = std::min(size, widths[location]);
    for (std::size_t i = 0; i < order.size(); ++i)
    {
      const std::size_t at = offset + order[i] * step;
      if (at + count * sizeof(float) > bytes.size())
        return false;
      float* target = location == 0   ? &out[i].x
                      : location == 1 ? &out[i].r
                      : location == 2 ? &out[i].u
                                      : &out[i].u2;
      std::memcpy(target, bytes.data() + at, count * sizeof(float));
    }
  }
  return true;
}

void Record(GLenum mode, const std::vector<GLuint>& order, bool indexed)
{
  RecordedDraw draw;
  draw.mode = mode;
  draw.indexed = indexed;
  draw.method = g_hook.shader != nullptr ? g_hook.shader->GetMethod() : GuiShaderMethod::Default;
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  for (GLuint i = 0; i < 2; ++i)
  {
    GLint name = 0;
    glActiveTexture(GL_TEXTURE0 + i);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    draw.textures[i] = static_cast<GLuint>(name);
  }
  glActiveTexture(static_cast<GLenum>(unit));
  draw.blend = glIsEnabled(GL_BLEND);
  draw.scissor = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_SCISSOR_BOX, draw.box.data());
  if (!ReadVertices(order, draw.vertices))
  {
    ++g_hook.unreadable;
    return;
  }
  g_hook.recorded.push_back(std::move(draw));
}

} // namespace

// Every draw of the render code and of the bare side comes through here.
extern "C" GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
  static const auto real = Real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  ++g_hook.draws;
  if (g_hook.recording)
  {
    std::vector<GLuint> order(static_cast<std::size_t>(count));
    for (GLsizei i = 0; i < count; ++i)
      order[i] = static_cast<GLuint>(first + i);
    Record(mode, order, false);
  }
  real(mode, first, count);
}

extern "C" GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                                      const void* indices)
{
  static const auto real = Real<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
  ++g_hook.draws;
  if (g_hook.recording)
  {
    GLint elements = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    const std::vector<unsigned char> bytes = BufferBytes(static_cast<GLuint>(elements));
    const std::size_t width = type == GL_UNSIGNED_INT ? 4 : type == GL_UNSIGNED_SHORT ? 2 : 1;
    const auto offset = reinterpret_cast<std::size_t>(indices);
    std::vector<GLuint> order;
    for (GLsizei i = 0; i < count && offset + (i + 1) * width <= bytes.size(); ++i)
    {
      GLuint index = 0;
      std::memcpy(&index, bytes.data() + offset + i * width, width);
      order.push_back(index);
    }
    if (order.size() == static_cast<std::size_t>(count))
      Record(mode, order, true);
    else
      ++g_hook.unreadable;
  }
  real(mode, count, type, indices);
}

namespace
{

void WireOnce()
{
  static const bool wired = [] {
    testsupport::WireVfs();
    WireServices();
    // What the process entry registers before the skin loads.
    CApplicationBuiltins::Register();
    CGUIBuiltins::Register();
    RegisterGUIControls();
    CSkinBuiltins::Register();
    return true;
  }();
  (void)wired;
}

// The skin record's slots filled from the assembled add-on, Home opened on
// a headless render system as the program opens it.
class CHomeFrames
{
public:
  CHomeFrames()
      : m_fontSkin(*CServiceStore<FontManagerServices>::Get()),
        m_colourSkin(*CServiceStore<GUIColorManagerServices>::Get()),
        m_textureSkin(*CServiceStore<TextureManagerServices>::Get()),
        m_windowSkin(*CServiceStore<GUIWindowManagerServices>::Get()),
        m_media(*CServiceStore<SpecialPathServices>::Get()),
        m_info(*CServiceStore<GUIInfoManagerServices>::Get()),
        m_messenger(*CServiceStore<MIVO::MESSAGING::MessengerServices>::Get()),
        m_context(*CServiceStore<GraphicContextServices>::Get())
  {
    WireSkin();
    m_context.Update([this](GraphicContextServices& table) {
      table.getRenderSystem = [this]() -> CRenderSystemBase* { return &m_rs; };
    });
    CDisplayResolution mode(0.0f, kWidth, kHeight, "1920x1080");
    mode.overscan = {0, 0, kWidth, kHeight};
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResDesktop, true);
    m_rs.SetBackBufferSize(kWidth, kHeight);
    m_rs.SetWindowedDX(true);
    if (!m_rs.InitRenderSystem())
      return;
    m_rs.SetVSync(false);

    CGUIInfoManager::GetInstance();
    CLangInfo::GetInstance().SetDefaults();
    CLocalizeStrings& strings = CLocalizeStrings::GetApplicationStrings();
    if (!strings.LoadPoFile(kAddons + "/resource.language.en_gb/resources/strings.po", true) ||
        !strings.MergeSkinStrings(kSkin + "language/", "resource.language.en_gb"))
      return;
    CGraphicContext::GetInstance().SetMediaDir(kSkin);
    CGUITextureManager::GetInstance().SetTexturePath(kSkin);
    CGUIColorManager::GetInstance().Load("SKINDEFAULT");
    if (!m_includes.LoadFile(kWindows + "Includes.xml"))
      return;
    GUIFontManager::GetInstance().LoadFonts("Default");

    m_algorithm = CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions;
    CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = 3;
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.AddMsgTarget(&GUIFontManager::GetInstance());
    manager.AddMsgTarget(&CGUIBuiltins::ExecuteListener());
    manager.Initialize();
    manager.CreateWindows();
    manager.ActivateWindow(kHome);
    m_ok = manager.GetActiveWindow() == kHome;
  }

  ~CHomeFrames()
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      manager.DeInitialize();
      manager.DestroyWindows();
      manager.ClearWindowHistory();
    }
    // Fonts and textures go before the device they live on.
    GUIFontManager::GetInstance().Clear();
    CGUITextureManager::GetInstance().Cleanup();
    CGUITextureManager::GetInstance().SetTexturePath("");
    CGUIColorManager::GetInstance().Clear();
    CLocalizeStrings::GetApplicationStrings().RemoveAll();
    CGraphicContext::GetInstance().SetMediaDir("");
    CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = m_algorithm;
    m_rs.DestroyRenderSystem();
    CDisplaySettings::Get().Clear();
  }
  CHomeFrames(const CHomeFrames&) = delete;
  CHomeFrames& operator=(const CHomeFrames&) = delete;

  bool Ok() const { return m_ok; }
  CRenderSystemDX& RenderSystem() { return m_rs; }

  // One frame as the application's loop runs it; `whole` marks the screen
  // dirty first. Returns whether anything was drawn; `pixels`, when given,
  // gets the back buffer before it is shown.
  bool Frame(bool whole, std::vector<std::uint32_t>* pixels = nullptr)
  {
    m_time += 40;
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CScopedLock lock(CGraphicContext::GetInstance());
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    manager.DispatchThreadMessages();
    manager.Process(m_time);
    manager.FrameMove();
    if (whole)
      manager.MarkDirty();
    m_rs.BeginRender();
    m_rs.ClearBuffers(0xFF000000);
    const bool drawn = manager.Render();
    manager.AfterRender();
    if (pixels != nullptr)
      *pixels = m_rs.ReadBackBuffer(0, 0, kWidth, kHeight);
    m_rs.EndRender();
    if (drawn)
    {
      m_rs.PresentRender({});
      m_rs.GetD3DDevice()->Finish();
    }
    return drawn;
  }

private:
  void WireSkin()
  {
    m_fontSkin.Update([](FontManagerServices& table) {
      table.getSkinPath = [](const std::string& file, CDisplayResolution* resolution) {
        if (resolution != nullptr)
          *resolution = CDisplayResolution(0.0f, 1920, 1080);
        return kWindows + file;
      };
    });
    m_colourSkin.Update(
        [](GUIColorManagerServices& table) { table.getSkinPath = [] { return kSkin; }; });
    m_textureSkin.Update(
        [](TextureManagerServices& table) { table.getSkinPath = [] { return kSkin; }; });
    m_windowSkin.Update([this](GUIWindowManagerServices& table) {
      table.getSkinIncludes = [this] { return &m_includes; };
    });
    m_media.Update([](SpecialPathServices& table) {
      table.getMediaDir = [] { return std::optional<std::string>(kSkin); };
    });
    m_info.Update([this](GUIInfoManagerServices& table) {
      table.registerSkinVariable = [this](const std::string& name, int context) {
        const TiXmlElement* variable = m_includes.GetVariable(name);
        if (variable == nullptr)
          return 0;
        return CGUIInfoManager::GetInstance().RegisterSkinVariableString(
            INFO::CSkinVariableString::CreateFromXML(*variable, context));
      };
    });
    // This thread is the GUI thread, so windows open at once.
    m_messenger.Update(
        [gui = std::this_thread::get_id()](MIVO::MESSAGING::MessengerServices& table) {
          table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
        });
  }

  testsupport::CScopedServices<FontManagerServices> m_fontSkin;
  testsupport::CScopedServices<GUIColorManagerServices> m_colourSkin;
  testsupport::CScopedServices<TextureManagerServices> m_textureSkin;
  testsupport::CScopedServices<GUIWindowManagerServices> m_windowSkin;
  testsupport::CScopedServices<SpecialPathServices> m_media;
  testsupport::CScopedServices<GUIInfoManagerServices> m_info;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  testsupport::CScopedServices<GraphicContextServices> m_context;
  CSkinIncludes m_includes;
  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  int m_algorithm = 0;
  unsigned int m_time = 0;
  bool m_ok = false;
};

// The recorded draws replayed with plain GLES on the render system's
// device: quads written one by one into a four-vertex buffer (as
// bench::CBareQuadFrames does), glyph runs from one static buffer (as the
// GUI keeps its cached runs), program, textures and scissor set only when
// they change.
// The recorded frame drawn again as a plain GLES program would draw it: all
// vertices as triangles in one buffer, uploaded once per frame, and one draw
// per run of draws that share program, textures, blending and scissor.
class CBareHome
{
public:
  // `fullRange`: the pixel stages pass colours on unadjusted, as the GUI's
  // do for full-range output.
  CBareHome(CRenderSystemDX& rs, const std::vector<RecordedDraw>& draws, bool fullRange = false)
      : m_rs(rs)
  {
    const char* fragments[] = {bench::kBareColourShader, bench::kBareTextureShader,
                               bench::kBareFontShader, bench::kBareTextureBlendShader,
                               bench::kBareMultiTextureBlendShader};
    for (int i = 0; i < 5; ++i)
    {
      std::string fragment = fragments[i];
      const std::string limited = "c * colorRange.y + colorRange.x";
      if (const std::size_t at = fragment.find(limited); fullRange && at != std::string::npos)
        fragment.replace(at, limited.size(), "c");
      m_programs[i] = bench::BuildProgram(bench::kBareVertexShader, fragment.c_str());
      if (!m_programs[i])
        return;
      bench::SetPixelProjection(m_programs[i], kWidth, kHeight);
    }
    for (const RecordedDraw& draw : draws)
      if (static_cast<int>(draw.method) >= 5 || !AddDraw(draw))
        return;
    glGenSamplers(1, &m_sampler);
    glSamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_buffer);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    bench::PointGuiVertexAttributes();
    glBindVertexArray(0);
    m_ok = true;
  }
  ~CBareHome()
  {
    glDeleteBuffers(1, &m_buffer);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteSamplers(1, &m_sampler);
    for (GLuint program : m_programs)
      glDeleteProgram(program);
  }
  CBareHome(const CBareHome&) = delete;
  CBareHome& operator=(const CBareHome&) = delete;

  bool Ok() const { return m_ok; }
  // Draw calls a frame makes.
  std::size_t Batches() const { return m_batches.size(); }

  void Frame(std::vector<std::uint32_t>* pixels = nullptr)
  {
    CGLESDevice* device = m_rs.GetD3DDevice();
    device->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, device->BackBufferFramebuffer());
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Draw();
    if (pixels != nullptr)
      *pixels = m_rs.ReadBackBuffer(0, 0, kWidth, kHeight);
    device->Present(0, 0);
    device->Finish();
    Restore();
  }

  // The recorded draws over what the bound framebuffer holds; the scissor
  // test is off after them, the rest of the state they set stays until
  // Restore.
  void Draw()
  {
    bench::SetGuiBlending();
    glBindSampler(0, m_sampler);
    glBindSampler(1, m_sampler);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GuiVertex) * m_vertices.size()),
                 m_vertices.data(), GL_STREAM_DRAW);
    int program = -1;
    std::array<GLuint, 2> textures{~0u, ~0u};
    bool blend = true;
    bool scissor = false;
    std::array<GLint, 4> box{-1, -1, -1, -1};
    for (const Batch& batch : m_batches)
    {
      if (batch.program != program)
      {
        program = batch.program;
        glUseProgram(m_programs[program]);
      }
      for (GLuint unit = 0; unit < 2; ++unit)
        if (batch.textures[unit] != textures[unit])
        {
          glActiveTexture(GL_TEXTURE0 + unit);
          glBindTexture(GL_TEXTURE_2D, batch.textures[unit]);
          textures[unit] = batch.textures[unit];
        }
      glActiveTexture(GL_TEXTURE0);
      if (batch.blend != blend)
      {
        blend = batch.blend;
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
      }
      if (batch.scissor != scissor)
      {
        scissor = batch.scissor;
        scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
      }
      if (scissor && batch.box != box)
      {
        box = batch.box;
        glScissor(box[0], box[1], box[2], box[3]);
      }
      glDrawArrays(GL_TRIANGLES, batch.first, batch.count);
    }
    if (scissor)
      glDisable(GL_SCISSOR_TEST);
  }

  // Hands the device back as the render system left it.
  void Restore()
  {
    glBindSampler(0, 0);
    glBindSampler(1, 0);
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    m_rs.GetGUIShader()->ApplyStateBlock();
  }

private:
  struct Batch
  {
    int program = 0;
    std::array<GLuint, 2> textures{};
    bool blend = true;
    bool scissor = false;
    std::array<GLint, 4> box{};
    GLint first = 0;
    GLsizei count = 0;

    bool SameState(const Batch& other) const
    {
      return program == other.program && textures == other.textures && blend == other.blend &&
             scissor == other.scissor && (!scissor || box == other.box);
    }
  };

  // The draw's primitives as triangles, joined to the last batch when they
  // share its state; false for a mode the recorder does not know.
  bool AddDraw(const RecordedDraw& draw)
  {
    Batch batch;
    batch.program = static_cast<int>(draw.method);
    batch.textures = draw.textures;
    batch.blend = draw.blend;
    batch.scissor = draw.scissor;
    batch.box = draw.box;
    batch.first = static_cast<GLint>(m_vertices.size());
    const std::vector<GuiVertex>& v = draw.vertices;
    switch (draw.mode)
    {
      case GL_TRIANGLES:
        m_vertices.insert(m_vertices.end(), v.begin(), v.end() - v.size() % 3);
        break;
      case GL_TRIANGLE_STRIP:
        for (std::size_t i = 2; i < v.size(); ++i)
          m_vertices.insert(m_vertices.end(), {v[i - 2], v[i - 1], v[i]});
        break;
      case GL_TRIANGLE_FAN:
        for (std::size_t i = 2; i < v.size(); ++i)
          m_vertices.insert(m_vertices.end(), {v[0], v[i - 1], v[i]});
        break;
      default:
        return false;
    }
    batch.count = static_cast<GLsizei>(m_vertices.size()) - batch.first;
    if (batch.count == 0)
      return true;
    if (!m_batches.empty() && m_batches.back().SameState(batch))
      m_batches.back().count += batch.count;
    else
      m_batches.push_back(batch);
    return true;
  }

  CRenderSystemDX& m_rs;
  std::vector<GuiVertex> m_vertices;
  std::vector<Batch> m_batches;
  GLuint m_programs[5] = {};
  GLuint m_sampler = 0;
  GLuint m_vao = 0;
  GLuint m_buffer = 0;
  bool m_ok = false;
};

} // namespace
