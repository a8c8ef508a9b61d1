// One 1080p video frame: a 1280x720 YV12 picture uploaded, converted to RGB
// and scaled to 1920x1080 with Lanczos3 (separable), through CWinRenderer,
// against a bare GLES program doing the same uploads with the same shader
// files into the same kind of targets, in the same run (llvmpipe when no GPU
// is there). BM_VideoRendererVersusBare alternates the two and reports their
// ratio (goal: at most 1.2).

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "core/Log.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/video/RenderFlags.h"
#include "player/video/VideoShaders.h"
#include "player/video/WinRenderer.h"
#include "rendering/RenderSystemDX.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The scale factor is 1.5 in both directions: 1280 to 1920 and 720 to 1080.
constexpr unsigned int SrcW = 1280, SrcH = 720, DstW = 1920, DstH = 1080;

// Lays out one full-size luma plane followed by two quarter-size chroma planes without padding:
// 921,600 + 2 x 230,400 = 1,382,400 bytes.
std::vector<std::uint8_t> MakePicture()
{
  std::vector<std::uint8_t> picture(SrcW * SrcH * 3 / 2);
  // Luma stays within 16 to 235, the video range. At x = 100, y = 10 the sum is 730, which leaves
  // 70 modulo 220, so the byte is 86.
  for (unsigned int y = 0; y < SrcH; ++y)
    for (unsigned int x = 0; x < SrcW; ++x)
      picture[y * SrcW + x] = static_cast<std::uint8_t>(16 + (x * 7 + y * 3) % 220);
  // Chroma runs from 64 to 191 in a ramp of 128 bytes. Both planes begin at a multiple of 128
  // (921,600 and 1,152,000), so they hold the same values.
  for (std::size_t i = SrcW * SrcH; i < picture.size(); ++i)
    picture[i] = static_cast<std::uint8_t>(64 + i % 128);
  return picture;
}

std::string ShaderText(const std::string& name)
{
  // A file that cannot be opened yields an empty string. Program() then returns 0 for it, and the
  // bare path reports itself as not Ok.
  std::ifstream in(std::filesystem::path(PEMTAR_SOURCE_DIR) / "data/shaders" / name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bare path: the same effect files compiled and driven by hand.
class CBareVideoFrame
{
public:
  // An early return leaves m_ok false and every GL name at 0, a state the destructor can handle.
  CBareVideoFrame() : m_picture(MakePicture())
  {
    std::string error;
    m_device = CGLESDevice::Create(nullptr, error);
    if (!m_device || !m_device->ResizeBuffers(DstW, DstH))
      return;
    m_yuv = Program(ShaderText("yuv2rgb_d3d.fx"), "#define VRIN_YV12\n");
    // One effect text gives both scaling programs; only the PASS define differs between them.
    const std::string sep = ShaderText("convolutionsep-6x6_d3d.fx");
    m_horizontal = Program(sep, "#define HAS_FLOAT_TEXTURE\n#define HAS_RGBA\n#define PASS_0\n");
    m_vertical = Program(sep, "#define HAS_FLOAT_TEXTURE\n#define HAS_RGBA\n#define PASS_1\n");
    const unsigned int sizes[3][2] = {{SrcW, SrcH}, {SrcW / 2, SrcH / 2}, {SrcW / 2, SrcH / 2}};
    glGenTextures(3, m_planes);
    // No pixel data is passed, so this only allocates the planes. Frame() fills them through
    // glTexSubImage2D, which needs storage of this size and format to exist already.
    for (int i = 0; i < 3; ++i)
      MakeTexture(m_planes[i], GL_R8, sizes[i][0], sizes[i][1], GL_RED, GL_UNSIGNED_BYTE);
    m_rgbTarget = Target(m_rgb, GL_RGBA8, SrcW, SrcH, GL_UNSIGNED_BYTE);
    // Already 1920 wide but still 720 high, because the horizontal pass runs first. Half floats
    // keep the negative and above-one sums Lanczos weights can give, which an 8-bit target would
    // clamp before the vertical pass.
    m_floatTarget = Target(m_float, GL_RGBA16F, DstW, SrcH, GL_HALF_FLOAT);
    const CScalingKernel kernel(VS_SCALINGMETHOD_LANCZOS3);
    // Four channels for each kernel entry, converted to 16-bit halves because the upload below
    // declares its data as GL_HALF_FLOAT.
    std::vector<std::uint16_t> halves(CScalingKernel::Size * 4);
    for (std::size_t i = 0; i < halves.size(); ++i)
      halves[i] = FloatToHalf(kernel.GetFloatPixels()[i]);
    glGenTextures(1, &m_kernel);
    MakeTexture(m_kernel, GL_RGBA16F, CScalingKernel::Size, 1, GL_RGBA, GL_HALF_FLOAT,
                halves.data());
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    // GL keeps an error until it is read, so this one query also catches a failed call further up
    // in the constructor.
    m_ok = m_yuv && m_horizontal && m_vertical && glGetError() == GL_NO_ERROR;
  }

  ~CBareVideoFrame()
  {
    if (!m_device)
      return;
    // The other path's context may be current at this point, and names must be deleted in the
    // context that made them. Names still at 0 are ignored by the glDelete calls.
    m_device->MakeCurrent();
    glDeleteTextures(3, m_planes);
    glDeleteTextures(1, &m_rgb);
    glDeleteTextures(1, &m_float);
    glDeleteTextures(1, &m_kernel);
    glDeleteFramebuffers(1, &m_rgbTarget);
    glDeleteFramebuffers(1, &m_floatTarget);
    glDeleteBuffers(1, &m_vbo);
    glDeleteVertexArrays(1, &m_vao);
    for (GLuint program : {m_yuv, m_horizontal, m_vertical})
      glDeleteProgram(program);
  }

  bool Ok() const { return m_ok; }

  void Frame()
  {
    // The benchmark alternates two devices on one thread, so each frame has to take the context
    // back before its first GL call.
    m_device->MakeCurrent();
    const unsigned int sizes[3][2] = {{SrcW, SrcH}, {SrcW / 2, SrcH / 2}, {SrcW / 2, SrcH / 2}};
    // Start of each plane in the picture: 0, 921,600 and 1,152,000. The row widths of 1280 and 640
    // are multiples of 4, so GL's default unpack alignment expects no padding between rows.
    const std::size_t offsets[3] = {0, SrcW * SrcH, SrcW * SrcH * 5 / 4};
    for (int i = 0; i < 3; ++i)
    {
      glBindTexture(GL_TEXTURE_2D, m_planes[i]);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(sizes[i][0]),
                      static_cast<GLsizei>(sizes[i][1]), GL_RED, GL_UNSIGNED_BYTE,
                      m_picture.data() + offsets[i]);
    }
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glDisable(GL_BLEND);

    // YUV to RGB, 1:1 into the intermediate target.
    const float sw = SrcW, sh = SrcH, dw = DstW, dh = DstH;
    // Each vertex is x, y, z, then the luma and the chroma texture coordinates, seven floats.
    // Positions are in pixels, with the target's size passed as g_viewPort. The corners go in
    // strip order: top left, top right, bottom left, bottom right.
    const float yuvQuad[] = {0, 0,  0, 0, 0, 0, 0, sw, 0,  0, 1, 0, 1, 0,
                             0, sh, 0, 0, 1, 0, 1, sw, sh, 0, 1, 1, 1, 1};
    glBindFramebuffer(GL_FRAMEBUFFER, m_rgbTarget);
    glViewport(0, 0, SrcW, SrcH);
    glUseProgram(m_yuv);
    Attributes(yuvQuad, sizeof(yuvQuad), 7, true);
    for (int i = 0; i < 3; ++i)
      BindTexture(m_yuv, ("g_Texture[" + std::to_string(i) + "]").c_str(), i, m_planes[i]);
    float matrix[4][4];
    CYuvRgbMatrix colours;
    // The same BT.709 flag is given to the renderer's Configure(), so both paths convert with the
    // same colour coefficients.
    colours.SetFlags(RenderFlagYuvCoefBt709);
    std::memcpy(matrix, colours.GetMatrix(), sizeof(matrix));
    glUniformMatrix4fv(glGetUniformLocation(m_yuv, "g_ColorMatrix"), 1, GL_FALSE, &matrix[0][0]);
    glUniform2f(glGetUniformLocation(m_yuv, "g_viewPort"), sw, sh);
    glUniform1f(glGetUniformLocation(m_yuv, "g_targetFlip"), -1.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Horizontal pass into the float target, vertical into the back buffer.
    const float hQuad[] = {0, 0, 0, 0, 0, dw, 0, 0, 1, 0, 0, sh, 0, 0, 1, dw, sh, 0, 1, 1};
    // Binding the next target first also detaches the drawing from m_rgb, which this pass samples;
    // reading a texture that is being drawn to is undefined in GL.
    glBindFramebuffer(GL_FRAMEBUFFER, m_floatTarget);
    glViewport(0, 0, DstW, SrcH);
    Scale(m_horizontal, hQuad, sizeof(hQuad), m_rgb, dw, sh, -1.0f);
    const float vQuad[] = {0, 0, 0, 0, 0, dw, 0, 0, 1, 0, 0, dh, 0, 0, 1, dw, dh, 0, 1, 1};
    glBindFramebuffer(GL_FRAMEBUFFER, m_device->BackBufferFramebuffer());
    glViewport(0, 0, DstW, DstH);
    Scale(m_vertical, vQuad, sizeof(vQuad), m_float, dw, dh, 1.0f);
    // Both paths end a frame with this call, so the time measured for each covers the same end
    // point.
    m_device->Finish();
  }

private:
  // Draws one scaling pass into whatever framebuffer and viewport the caller has set. Both passes
  // share it and differ in program, quad, source texture, target size and flip.
  void Scale(GLuint program, const float* quad, std::size_t bytes, GLuint source, float w, float h,
             float flip)
  {
    glUseProgram(program);
    Attributes(quad, bytes, 5, false);
    BindTexture(program, "g_Texture", 0, source);
    BindTexture(program, "g_KernelTexture", 1, m_kernel);
    // The first pair is the texel size of the 1280x720 RGB texture, the second that of the
    // 1920x720 float target. The last value is therefore 1/720 and not 1/1080.
    glUniform4f(glGetUniformLocation(program, "g_StepXY"), 1.0f / SrcW, 1.0f / SrcH, 1.0f / DstW,
                1.0f / SrcH);
    glUniform2f(glGetUniformLocation(program, "g_colorRange"), 0.0f, 1.0f);
    glUniform2f(glGetUniformLocation(program, "g_viewPort"), w, h);
    glUniform1f(glGetUniformLocation(program, "g_targetFlip"), flip);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }

  // The program must already be in use, since glUniform1i acts on the current one. Unit 0 is made
  // active again because the plane uploads in Frame() bind to whichever unit is active.
  static void BindTexture(GLuint program, const char* name, int unit, GLuint texture)
  {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(glGetUniformLocation(program, name), unit);
    glActiveTexture(GL_TEXTURE0);
  }

  // Works on the vertex array and buffer that Frame() has bound, and replaces the buffer's
  // contents for every pass.
  static void Attributes(const float* quad, std::size_t bytes, int floats, bool chroma)
  {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), quad, GL_STREAM_DRAW);
    // In bytes: 28 for the seven-float YUV vertices, 20 for the five-float scaling ones. The
    // offsets 12 and 20 below skip three and five floats.
    const GLsizei stride = floats * 4;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    // The vertex array remembers enabled attributes, so the chroma one left on by the YUV pass
    // must be switched off for the scaling quads, which have no such data.
    if (chroma)
    {
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
    }
    else
      glDisableVertexAttribArray(2);
  }

  static void MakeTexture(GLuint texture, GLenum internal, unsigned int w, unsigned int h,
                          GLenum format, GLenum type, const void* data = nullptr)
  {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), static_cast<GLsizei>(w),
                 static_cast<GLsizei>(h), 0, format, type, data);
    // GL's default minifying filter expects mipmaps. With only level 0 present the texture would
    // be incomplete and would not sample properly, so the filter has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Filter taps beyond the border repeat the edge texel; GL's default wrapping would bring in
    // the opposite side of the picture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  // Returns the framebuffer and hands the new texture back through the reference. The caller owns
  // both, and the framebuffer is left bound.
  static GLuint Target(GLuint& texture, GLenum internal, unsigned int w, unsigned int h,
                       GLenum type)
  {
    glGenTextures(1, &texture);
    MakeTexture(texture, internal, w, h, GL_RGBA, type);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return framebuffer;
  }

  static GLuint Stage(GLenum kind, const std::string& source)
  {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
  }

  // Builds both stages from one text, with a define choosing the stage. The version line has to
  // come before everything else in a GLSL ES shader, so the defines go after it. Returns 0 if
  // compiling or linking fails.
  static GLuint Program(const std::string& body, const std::string& defines)
  {
    const std::string head = "#version 300 es\n";
    const GLuint vertex = Stage(GL_VERTEX_SHADER,
                                head + "#define VERTEX_SHADER\n" + defines + body);
    const GLuint pixel = Stage(GL_FRAGMENT_SHADER,
                               head + "#define PIXEL_SHADER\n" + defines + body);
    if (!vertex || !pixel)
      return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, pixel);
    glLinkProgram(program);
    // Shaders still attached are only marked here; GL frees them when the program itself is
    // deleted.
    glDeleteShader(vertex);
    glDeleteShader(pixel);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok ? static_cast<GLuint>(program) : 0;
  }

  std::unique_ptr<CGLESDevice> m_device;
  std::vector<std::uint8_t> m_picture;
  GLuint m_planes[3] = {};
  GLuint m_rgb = 0, m_float = 0, m_kernel = 0;
  GLuint m_rgbTarget = 0, m_floatTarget = 0;
  GLuint m_vao = 0, m_vbo = 0;
  GLuint m_yuv = 0, m_horizontal = 0, m_vertical = 0;
  bool m_ok = false;
};

// The renderer path: as the render manager hands over and presents a frame.
class CRendererFrame
{
public:
  CRendererFrame() : m_picture(MakePicture())
  {
    testsupport::WireVfs();
    std::filesystem::create_directories(m_root.Root() / "system");
    // Links the shader folder the bare path reads into the special root, so both sides compile the
    // same effect files.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_SOURCE_DIR) /
                                                  "data/shaders",
                                              m_root.Root() / "system/shaders");
    CSpecialPaths::SetVrinPath(m_root.Root().string() + "/");

    m_rs.SetBackBufferSize(DstW, DstH);
    m_rs.SetWindowedDX(true);
    if (!m_rs.InitRenderSystem())
      return;
    // With vertical sync on, a frame's time could be rounded up to the display's refresh instead
    // of showing the work done.
    m_rs.SetVSync(false);
    m_rs.SetViewPort(CRect(0, 0, DstW, DstH));
    CDisplayResolution mode(0.0f, DstW, DstH, "bench");
    mode.overscan = {0, 0, static_cast<int>(DstW), static_cast<int>(DstH)};
    mode.refreshRate = 60.0f;
    CDisplaySettings::Get().SetResolutionInfo(ResWindow, mode);
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    // The video's display mode: its size is the scaler's destination.
    CDisplaySettings::Get().SetCurrentResolution(ResDesktop);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResWindow, true);
    // This is process-wide state, so the destructor switches it off again.
    CGraphicContext::GetInstance().SetCalibrating(true);
    CVideoSettings video;
    video.scalingMethod = VS_SCALINGMETHOD_LANCZOS3;
    CMediaSettings::Get().SetCurrentVideoSettings(video);

    m_renderer.PreInit();
    m_renderer.SetBufferSize(3);
    m_renderer.Configure(SrcW, SrcH, SrcW, SrcH, 25.0f, RenderFlagYuvCoefBt709, RENDER_FMT_YUV420P,
                         0, 0);
    m_renderer.RenderUpdate(true, 0, 255);
    Frame();
    // The frame must really be drawn, scaled, for the timing to mean anything.
    const auto corner = m_rs.ReadBackBuffer(DstW - 8, DstH - 8, 1, 1);
    m_ok = m_renderer.UsesHQScaler() && m_renderer.GetRenderMethod() == RENDER_PS &&
           !corner.empty() && (corner[0] & 0xFFFFFF) != 0;
  }

  ~CRendererFrame()
  {
    // The device is null if initialisation failed. Otherwise its context must be current while the
    // renderer lets go of its resources, and that has to happen before the render system is
    // destroyed.
    if (m_rs.GetD3DDevice())
      m_rs.GetD3DDevice()->MakeCurrent();
    m_renderer.UnInit();
    CGraphicContext::GetInstance().SetCalibrating(false);
    m_rs.DestroyRenderSystem();
  }

  bool Ok() const { return m_ok; }

  void Frame()
  {
    m_rs.GetD3DDevice()->MakeCurrent();
    RenderBufferImage image;
    const int index = m_renderer.GetImage(&image);
    // With no buffer to fill, the upload is skipped and the frame is still rendered.
    if (index >= 0)
    {
      // Each plane is copied as one block, which relies on the image's rows being exactly 1280 and
      // 640 bytes apart.
      std::memcpy(image.plane[0], m_picture.data(), SrcW * SrcH);
      std::memcpy(image.plane[1], m_picture.data() + SrcW * SrcH, SrcW * SrcH / 4);
      std::memcpy(image.plane[2], m_picture.data() + SrcW * SrcH * 5 / 4, SrcW * SrcH / 4);
      // The buffer is given back before it is flipped, so writing to it has ended when it is
      // queued for display.
      m_renderer.ReleaseImage(index);
      m_renderer.FlipPage(index);
    }
    m_rs.BeginRender();
    m_renderer.RenderUpdate(true, 0, 255);
    m_rs.EndRender();
    m_rs.GetD3DDevice()->Finish();
  }

private:
  testsupport::CTempFolder m_root{"pemtar-bench"};
  CRenderSystemDX m_rs;
  // Members are destroyed in reverse order: the renderer first, then this wiring, then the render
  // system it refers to, and the temporary root last.
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  CWinRenderer m_renderer;
  std::vector<std::uint8_t> m_picture;
  bool m_ok = false;
};

void BM_VideoRendererVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CRendererFrame renderer;
  CBareVideoFrame bare;
  if (!bare.Ok() || !renderer.Ok())
  {
    state.SkipWithError("a path could not be created");
    return;
  }
  using Clock = std::chrono::steady_clock;
  // Timed by hand because the framework's own timer would cover both paths together. Alternating
  // them frame by frame exposes both to much the same machine load.
  Clock::duration rendererTime{};
  Clock::duration bareTime{};
  for (auto _ : state)
  {
    auto start = Clock::now();
    renderer.Frame();
    auto middle = Clock::now();
    bare.Frame();
    auto end = Clock::now();
    rendererTime += middle - start;
    bareTime += end - middle;
  }
  // Total renderer time over total bare time, so 6 ms against 5 ms gives 1.2. Zero stands in when
  // no bare time was recorded, which avoids a division by zero.
  state.counters["ratio"] = bareTime.count()
                                ? double(rendererTime.count()) / double(bareTime.count())
                                : 0.0;
  state.counters["renderer_ms"] = std::chrono::duration<double, std::milli>(rendererTime).count() /
                                  double(state.iterations());
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() /
                              double(state.iterations());
}
// To reach two seconds the framework may call the function several times with more iterations. The
// totals are local, so each call starts from zero and builds both paths anew.
BENCHMARK(BM_VideoRendererVersusBare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
