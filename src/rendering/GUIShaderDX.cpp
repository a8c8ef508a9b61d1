/*
 * Draws GUI geometry with OpenGL ES behind an interface shaped like Direct3D, using one GL program
 * per shader method and colour range, linked on demand. Setters for matrices and viewport only
 * store values and mark them changed; ApplyChanges later uploads them to two uniform buffers that
 * the programs share. Initialize must succeed before drawing has an effect, and the direct GL
 * calls run only where the device is current on the calling thread. Vertex attributes can be left
 * pending until just before a draw. The same matrices also serve the CPU, which projects points to
 * pixels and derives a scale and offset for clipping.
 */
#include "rendering/GUIShaderDX.h"

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "core/Log.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/GraphicContextLink.h"
#include "gui/lib/TransformMatrix.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"
#include "settings/Settings.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace
{
// Clip-space depth runs 0..w as the projections expect; GL wants -w..w.
constexpr const char* g_vertexShader = R"(#version 300 es
layout(std140) uniform cbWorld
{
  vec4 wvp[4];
  vec4 colorRange;
};
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTex0;
layout(location = 3) in vec2 inTex1;
out vec4 vColor;
out vec4 vTex;
void main()
{
  vec4 p = vec4(inPosition, 1.0);
  vec4 clip = vec4(dot(p, wvp[0]), dot(p, wvp[1]), dot(p, wvp[2]), dot(p, wvp[3]));
  gl_Position = vec4(clip.x, clip.y, 2.0 * clip.z - clip.w, clip.w);
  // Point lists draw single pixels.
  gl_PointSize = 1.0;
  vColor = inColor;
  vTex = vec4(inTex0, inTex1);
}
)";

// colorRange.x is the offset and colorRange.y the scale, the order of colorOffset and colorScale
// in MatrixBuffer. The text is a macro because FullRangeSource searches for exactly this string
// inside the finished sources.
#define LIMITED_ADJUST "vec3 adjust(vec3 c) { return c * colorRange.y + colorRange.x; }\n"
#define PIXEL_HEADER                                                                               \
  "#version 300 es\n"                                                                              \
  "precision highp float;\n"                                                                       \
  "layout(std140) uniform cbWorld { vec4 wvp[4]; vec4 colorRange; };\n"                            \
  "layout(std140) uniform cbViewPort { vec4 viewPort; };\n"                                        \
  "uniform sampler2D txDiffuse0;\n"                                                                \
  "uniform sampler2D txDiffuse1;\n"                                                                \
  "in vec4 vColor;\n"                                                                              \
  "in vec4 vTex;\n"                                                                                \
  "out vec4 fragColor;\n" LIMITED_ADJUST

// Indexed by GuiShaderMethod.
constexpr const char* g_pixelShaders[GuiShaderMethodCount] = {
    // Default
    PIXEL_HEADER R"(
void main() { fragColor = vec4(adjust(vColor.rgb), vColor.a); }
)",
    // Texture
    PIXEL_HEADER R"(
void main() { fragColor = texture(txDiffuse0, vTex.xy); }
)",
    // Font
    PIXEL_HEADER R"(
void main() { fragColor = vec4(adjust(vColor.rgb), texture(txDiffuse0, vTex.xy).r * vColor.a); }
)",
    // TextureBlend
    PIXEL_HEADER R"(
void main()
{
  vec4 p = texture(txDiffuse0, vTex.xy) * vColor;
  fragColor = vec4(adjust(p.rgb), p.a);
}
)",
    // MultiTextureBlend
    PIXEL_HEADER R"(
void main()
{
  vec4 p = texture(txDiffuse0, vTex.xy) * vColor * texture(txDiffuse1, vTex.zw);
  fragColor = vec4(adjust(p.rgb), p.a);
}
)",
    // VideoTexture (unit 0 carries the point sampler)
    PIXEL_HEADER R"(
void main()
{
  vec4 t = texture(txDiffuse0, vTex.xy);
  fragColor = vec4(adjust(t.rgb), t.a);
}
)",
    // VideoContrastBrightness
    PIXEL_HEADER R"(
void main()
{
  vec4 t = texture(txDiffuse0, vTex.xy);
  fragColor = vec4(adjust(t.rgb * (2.0 * vColor.r) + (vColor.g - 0.5)), vColor.a);
}
)",
    // InterlacedEven
    PIXEL_HEADER R"(
void main()
{
  int row = int(vTex.y * viewPort.w);
  fragColor = (row & 1) == 0 ? vec4(texture(txDiffuse0, vTex.xy).rgb, 1.0) : vec4(0.0);
}
)",
    // InterlacedOdd
    PIXEL_HEADER R"(
void main()
{
  int row = int(vTex.y * viewPort.w);
  fragColor = (row & 1) == 1 ? vec4(texture(txDiffuse0, vTex.xy).rgb, 1.0) : vec4(0.0);
}
)",
    // CheckerboardEven
    PIXEL_HEADER R"(
void main()
{
  int cell = int(vTex.x * viewPort.z) + int(vTex.y * viewPort.w);
  fragColor = (cell & 1) == 0 ? vec4(texture(txDiffuse0, vTex.xy).rgb, 1.0) : vec4(0.0);
}
)",
    // CheckerboardOdd
    PIXEL_HEADER R"(
void main()
{
  int cell = int(vTex.x * viewPort.z) + int(vTex.y * viewPort.w);
  fragColor = (cell & 1) == 1 ? vec4(texture(txDiffuse0, vTex.xy).rgb, 1.0) : vec4(0.0);
}
)",
};

#undef PIXEL_HEADER

// The same method for full-range output, where adjust changes nothing: the
// software renderer draws a stage that only passes colours on through its
// fast 8-bit paths.
std::string FullRangeSource(int index)
{
  // Works on a copy, so the limited-range source in the table stays usable. Without a match the
  // source goes out unchanged, which still draws correctly since the uniforms then carry offset 0
  // and scale 1.
  std::string source = g_pixelShaders[index];
  const std::string_view limited = LIMITED_ADJUST;
  const std::size_t at = source.find(limited);
  if (at != std::string::npos)
    source.replace(at, limited.size(), "vec3 adjust(vec3 c) { return c; }\n");
  return source;
}
#undef LIMITED_ADJUST

// Byte offsets add up the floats before each element: position 3 × 4 = 12, colour 16 more = 28,
// first texture pair 8 more = 36, ending at 44. GuiVertex has to keep this order and packing,
// because its objects are copied raw into the vertex buffer.
const D3D11_INPUT_ELEMENT_DESC g_layout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 28, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 0, 36, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// Uniform buffer binding points, used both when a program's blocks are assigned in Program and
// when the buffers are attached in ApplyStateBlock.
constexpr unsigned int WorldBinding = 0;
constexpr unsigned int ViewPortBinding = 1;

// CPU image of the cbWorld block in std140 layout: four vec4 rows take 64 bytes and colorRange 16
// more, 80 in all. The two unused floats fill up that last vec4.
struct MatrixBuffer
{
  float rows[4][4];
  float colorOffset;
  float colorScale;
  float unused[2];
};
static_assert(sizeof(MatrixBuffer) == 80);

// GL calls act on the context current on the calling thread, so an existing device is not enough:
// on another thread this is false and callers skip their GL work.
bool DeviceReady()
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  return renderSystem && renderSystem->GetD3DDevice() &&
         renderSystem->GetD3DDevice()->IsCurrentThread();
}

GLenum GLTopology(D3D11_PRIMITIVE_TOPOLOGY topology)
{
  switch (topology)
  {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST:
      return GL_POINTS;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST:
      return GL_LINES;
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP:
      return GL_LINE_STRIP;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST:
      return GL_TRIANGLES;
    // Triangle strips and every topology not listed above end up here.
    default:
      return GL_TRIANGLE_STRIP;
  }
}

// Tells BindSamplers which methods read texture unit 0 unfiltered.
bool IsVideoMethod(GuiShaderMethod method)
{
  return method == GuiShaderMethod::VideoTexture ||
         method == GuiShaderMethod::VideoContrastBrightness;
}
} // namespace

// ------------------------------------------------------------------ GuiMatrix

GuiMatrix GuiMatrix::Translation(float x, float y, float z)
{
  // Points are row vectors multiplied from the left, so the translation sits in the last row, not
  // the last column.
  GuiMatrix out;
  out.m[3][0] = x;
  out.m[3][1] = y;
  out.m[3][2] = z;
  return out;
}

GuiMatrix GuiMatrix::Scaling(float x, float y, float z)
{
  GuiMatrix out;
  out.m[0][0] = x;
  out.m[1][1] = y;
  out.m[2][2] = z;
  return out;
}

GuiMatrix GuiMatrix::PerspectiveOffCenterLH(float left, float right, float bottom, float top,
                                            float nearZ, float farZ)
{
  GuiMatrix out;
  // Maps depth to 0..1 after the divide by w. With nearZ 1 and farZ 101 the range is 1.01: z = 1
  // gives 1.01 - 1.01 = 0, and z = 101 gives (102.01 - 1.01) / 101 = 1.
  const float range = farZ / (farZ - nearZ);
  out.m[0][0] = 2.0f * nearZ / (right - left);
  out.m[1][1] = 2.0f * nearZ / (top - bottom);
  out.m[2][0] = (left + right) / (left - right);
  out.m[2][1] = (top + bottom) / (bottom - top);
  out.m[2][2] = range;
  // Together with the 0 in m[3][3] this makes w equal to the view-space z, which is what shrinks
  // distant points.
  out.m[2][3] = 1.0f;
  out.m[3][2] = -range * nearZ;
  out.m[3][3] = 0.0f;
  return out;
}

// With row vectors, a * b applies a first and b second; swapping the operands changes the result.
GuiMatrix GuiMatrix::operator*(const GuiMatrix& other) const
{
  GuiMatrix out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
    {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k)
        sum += m[r][k] * other.m[k][c];
      out.m[r][c] = sum;
    }
  return out;
}

GuiMatrix GuiMatrix::Transposed() const
{
  GuiMatrix out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.m[r][c] = m[c][r];
  return out;
}

bool GuiMatrix::operator==(const GuiMatrix& other) const
{
  // Compares bits, not numbers: 0.0 and -0.0 count as different here.
  return std::memcmp(m, other.m, sizeof(m)) == 0;
}

// --------------------------------------------------------------- CGUIShaderDX

CGUIShaderDX::~CGUIShaderDX()
{
  // Release leaves the linked programs alone, so they need their own call.
  Release();
  ReleasePrograms();
}

// May be called again: what an earlier call built is dropped first. On failure everything made so
// far is released and the object stays unusable for drawing until a later call succeeds.
bool CGUIShaderDX::Initialize()
{
  Release();
  ReleasePrograms();
  // The pixel stages compile with their programs, on first use (Program),
  // for the range the first upload will carry.
  float offset = 0.0f;
  float scale = 1.0f;
  GetColorRange(offset, scale);
  // Has to be settled before CreatePrograms, since Program picks the source and the cache slot by
  // it.
  m_fullRange = offset == 0.0f && scale == 1.0f;
  bool ok = m_vertexShader.Create(g_vertexShader, std::strlen(g_vertexShader), g_layout,
                                  static_cast<unsigned int>(std::size(g_layout)));
  // The && chain stops at the first failure. The vertex shader comes first because every program
  // links against it.
  ok = ok && CreatePrograms() && CreateBuffers() && CreateSamplers();
  if (!ok)
  {
    Release();
    ReleasePrograms();
    m_vertexShader.Release();
    for (CD3DPixelShader& shader : m_pixelShader)
      shader.Release();
    return false;
  }
  // Set before ApplyStateBlock, which returns at once while this is false.
  m_bCreated = true;
  ApplyStateBlock();
  return true;
}

bool CGUIShaderDX::CreatePrograms()
{
  if (!DeviceReady())
    return false;
  // The other methods compile and link on their first use: a screen draws
  // with few of them (the splash with one), and every linked program keeps
  // its compiled code.
  return Program(static_cast<int>(GuiShaderMethod::Default)) != 0;
}

// Returns the GL program of a method for the present colour range, compiling and linking it on the
// first request, or 0 when that failed. The caller must have the device current, as nothing here
// checks it.
unsigned int CGUIShaderDX::Program(int method)
{
  // The arrays hold two halves, limited range first. Method 2 uses slot 2 for limited output and
  // slot GuiShaderMethodCount + 2 for full range, so switching the range back and forth links
  // nothing twice.
  const int index = method + (m_fullRange ? GuiShaderMethodCount : 0);
  if (m_programs[index] != 0 || m_linkFailed[index])
    return m_programs[index];
  const std::string source = m_fullRange ? FullRangeSource(method) : g_pixelShaders[method];
  if (!m_pixelShader[index].IsInited() &&
      !m_pixelShader[index].Create(source.c_str(), source.size()))
  {
    // Remembering the failure keeps a broken method from being compiled and logged again at every
    // request; ReleasePrograms clears the mark.
    m_linkFailed[index] = true;
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, m_vertexShader.Get());
  glAttachShader(program, m_pixelShader[index].Get());
  glLinkProgram(program);
  // A linked program keeps its own executable, so the shader objects need not stay attached, and
  // the vertex shader is free to be attached to the next program.
  glDetachShader(program, m_vertexShader.Get());
  glDetachShader(program, m_pixelShader[index].Get());
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE)
  {
    char text[1024] = {};
    glGetProgramInfoLog(program, sizeof(text), nullptr, text);
    CLog::Log(LOGERROR, "CGUIShaderDX::CreatePrograms - cannot link method %d: %s", method, text);
    glDeleteProgram(program);
    m_linkFailed[index] = true;
    return 0;
  }
  m_programs[index] = program;
  // Block indices differ from program to program, while the binding points are fixed; mapping one
  // to the other here lets a single pair of buffers feed all programs.
  const GLuint world = glGetUniformBlockIndex(program, "cbWorld");
  if (world != GL_INVALID_INDEX)
    glUniformBlockBinding(program, world, WorldBinding);
  const GLuint viewPort = glGetUniformBlockIndex(program, "cbViewPort");
  if (viewPort != GL_INVALID_INDEX)
    glUniformBlockBinding(program, viewPort, ViewPortBinding);
  // glUniform1i writes to the program in use, so the new one is made current for the two sampler
  // units and the previous one put back. A sampler the method does not use has location -1, which
  // GL ignores.
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "txDiffuse0"), 0);
  glUniform1i(glGetUniformLocation(program, "txDiffuse1"), 1);
  glUseProgram(static_cast<GLuint>(current));
  return program;
}

void CGUIShaderDX::ReleasePrograms()
{
  // Without a current device the ids are only forgotten, because no GL call can be made to delete
  // them.
  const bool device = DeviceReady();
  for (unsigned int& program : m_programs)
  {
    if (program && device)
      glDeleteProgram(program);
    program = 0;
  }
  m_linkFailed.fill(false);
}

bool CGUIShaderDX::CreateBuffers()
{
  // Six vertices are the two triangles DrawQuad writes; the buffer is dynamic as each quad
  // replaces its contents.
  if (!m_pVertexBuffer.Create(D3D11_BIND_VERTEX_BUFFER, 6, sizeof(GuiVertex), DXGI_FORMAT_UNKNOWN,
                              D3D11_USAGE_DYNAMIC))
  {
    CLog::Log(LOGERROR, "CGUIShaderDX::CreateBuffers - Failed to create GUI vertex buffer.");
    return false;
  }
  if (!m_pWVPBuffer.Create(D3D11_BIND_CONSTANT_BUFFER, 1, sizeof(MatrixBuffer), DXGI_FORMAT_UNKNOWN,
                           D3D11_USAGE_DYNAMIC))
  {
    CLog::Log(LOGERROR, "CGUIShaderDX::CreateBuffers - Failed to create the constant buffer.");
    return false;
  }
  // The new buffer holds no matrices yet. Clearing m_wvpUploaded also stops ApplyChanges from
  // skipping the upload because the values equal those sent to an earlier buffer.
  m_bIsWVPDirty = true;
  m_wvpUploaded = false;

  CRect viewPort;
  if (CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem())
    renderSystem->GetViewPort(viewPort);
  m_viewPort.TopLeftX = viewPort.x1;
  m_viewPort.TopLeftY = viewPort.y1;
  m_viewPort.Width = viewPort.x2 - viewPort.x1;
  m_viewPort.Height = viewPort.y2 - viewPort.y1;
  // Same order as the viewPort vec4 of the shaders: z is the width and w the height, which the
  // interlaced and checkerboard methods multiply with texture coordinates to find a pixel's row
  // and column.
  const float data[4] = {m_viewPort.TopLeftX, m_viewPort.TopLeftY, m_viewPort.Width,
                         m_viewPort.Height};
  return m_pVPBuffer.Create(D3D11_BIND_CONSTANT_BUFFER, 1, sizeof(data), DXGI_FORMAT_UNKNOWN,
                            D3D11_USAGE_DYNAMIC, data);
}

bool CGUIShaderDX::CreateSamplers()
{
  if (!DeviceReady())
    return false;
  // Builds a clamped sampler with one filter for both shrinking and enlarging, or returns 0 when
  // GL hands out no name.
  auto make = [](GLenum filter) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    if (!sampler)
      return 0u;
    // Textures here have one level, so the mip filter has nothing to choose.
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, GL_NEVER);
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, 0.0f);
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, std::numeric_limits<float>::max());
    return static_cast<unsigned int>(sampler);
  };
  m_pSampLinear = make(GL_LINEAR);
  if (!m_pSampLinear)
    return false;
  m_pSampPoint = make(GL_NEAREST);
  if (!m_pSampPoint)
    return false;
  BindSamplers();
  return true;
}

void CGUIShaderDX::BindSamplers()
{
  // Texture 0 of the video methods is read through the point sampler.
  glBindSampler(0, IsVideoMethod(m_currentShader) ? m_pSampPoint : m_pSampLinear);
  // Unit 1 is filtered linearly for every method, the video ones included.
  glBindSampler(1, m_pSampLinear);
}

// Binds the program, uniform buffers, samplers and vertex source of the current method in one go.
// The samplers depend on m_currentShader as the program does, so both are set from the same value.
void CGUIShaderDX::ApplyStateBlock()
{
  if (!m_bCreated || !DeviceReady())
    return;
  glUseProgram(Program(static_cast<int>(m_currentShader)));
  glBindBufferBase(GL_UNIFORM_BUFFER, WorldBinding, m_pWVPBuffer.Get());
  glBindBufferBase(GL_UNIFORM_BUFFER, ViewPortBinding, m_pVPBuffer.Get());
  BindSamplers();
  RebindVertexBuffer();
  PointPendingAttributes();
}

void CGUIShaderDX::RebindVertexBuffer()
{
  if (!m_bCreated)
    return;
  // The attributes follow at the next draw: a font binds its own buffer
  // again before that at every batch but the last of a frame.
  m_boundBuffer = m_pVertexBuffer.Get();
  m_boundStride = sizeof(GuiVertex);
  m_boundOffset = 0;
  // Only the wish is recorded; PointPendingAttributes carries it out, so a BindVertexBuffer coming
  // before the next draw saves the pointer setup.
  m_attributesPending = true;
  // Rebinding also resets the topology, so a caller wanting anything but a strip calls SetTopology
  // afterwards.
  m_topology = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
}

void CGUIShaderDX::BindVertexBuffer(unsigned int buffer, unsigned int stride, unsigned int offset)
{
  m_boundBuffer = buffer;
  m_boundStride = stride;
  m_boundOffset = offset;
  // The attributes are pointed right here, so the next draw has nothing left to do for them.
  m_attributesPending = false;
  m_vertexShader.BindVertexBuffer(buffer, stride, offset);
}

void CGUIShaderDX::PointPendingAttributes()
{
  if (!m_attributesPending)
    return;
  m_attributesPending = false;
  m_vertexShader.BindVertexBuffer(m_boundBuffer, m_boundStride, m_boundOffset);
}

// Moves the pointers without touching m_boundOffset, so DrawIndexed can shift them for one draw
// and then return to the recorded offset.
void CGUIShaderDX::PointAttributes(std::size_t byteOffset)
{
  m_vertexShader.BindVertexBuffer(m_boundBuffer, m_boundStride, byteOffset);
}

void CGUIShaderDX::BindIndexBuffer(unsigned int buffer, unsigned int indexSize, unsigned int offset)
{
  if (!m_bCreated || !DeviceReady())
    return;
  // Any size other than 4 bytes is treated as 16-bit indices.
  m_indexSize = indexSize == 4 ? 4 : 2;
  m_indexOffset = offset;
  // The element buffer binding belongs to the vertex array object. The array must be bound first,
  // or the index buffer would be attached to whichever array was current.
  glBindVertexArray(m_vertexShader.GetInputLayout());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

void CGUIShaderDX::SetTopology(D3D11_PRIMITIVE_TOPOLOGY topology)
{
  m_topology = topology;
}

void CGUIShaderDX::Draw(unsigned int vertexCount, unsigned int startVertex)
{
  if (!m_bCreated || !DeviceReady())
    return;
  PointPendingAttributes();
  glBindVertexArray(m_vertexShader.GetInputLayout());
  glDrawArrays(GLTopology(m_topology), static_cast<GLint>(startVertex),
               static_cast<GLsizei>(vertexCount));
}

void CGUIShaderDX::DrawIndexed(unsigned int indexCount, unsigned int startIndex, int baseVertex)
{
  if (!m_bCreated || !DeviceReady())
    return;
  // Uploads changed uniforms before the draw, and may switch the program if the colour range
  // changed.
  ApplyChanges();
  PointPendingAttributes();
  glBindVertexArray(m_vertexShader.GetInputLayout());
  // No base-vertex draws in GLES 3.0: move the attribute pointers instead.
  if (baseVertex != 0)
    PointAttributes(m_boundOffset + static_cast<std::size_t>(baseVertex) * m_boundStride);
  // With an index buffer bound, glDrawElements takes a byte offset in place of a pointer.
  // startIndex 6 with 2-byte indices and m_indexOffset 0 starts at byte 12; a baseVertex of 4 with
  // a stride of 44 moved the attributes by 176 bytes just above.
  const std::size_t at = m_indexOffset + static_cast<std::size_t>(startIndex) * m_indexSize;
  glDrawElements(GLTopology(m_topology), static_cast<GLsizei>(indexCount),
                 m_indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(at));
  // The shifted pointers stay in the vertex array, so they must go back or later draws would read
  // from the wrong vertex.
  if (baseVertex != 0)
    PointAttributes(m_boundOffset);
}

// Binds count textures to consecutive units from startSlot; a null views unbinds those units
// instead.
void CGUIShaderDX::SetShaderResources(unsigned int startSlot, unsigned int count,
                                      const unsigned int* views)
{
  if (!DeviceReady())
    return;
  for (unsigned int i = 0; i < count; ++i)
  {
    glActiveTexture(GL_TEXTURE0 + startSlot + i);
    glBindTexture(GL_TEXTURE_2D, views ? views[i] : 0);
  }
  // Leaves unit 0 active, so a later glBindTexture that selects no unit does not land on the last
  // one used here.
  glActiveTexture(GL_TEXTURE0);
}

void CGUIShaderDX::Begin(GuiShaderMethod method)
{
  if (!m_bCreated)
    return;
  if (m_currentShader != method)
  {
    m_currentShader = method;
    const int index = static_cast<int>(method);
    if (index >= 0 && index < GuiShaderMethodCount && DeviceReady())
    {
      if (const unsigned int program = Program(index))
      {
        glUseProgram(program);
        // The filter on unit 0 depends on the method, so it is chosen again whenever the method
        // changes.
        BindSamplers();
      }
    }
  }
  // Runs even when the method stays the same, since the transform, camera or viewport may have
  // changed since the last Begin.
  UpdateClipTransform();
}

// The corners must run around the quad in order, as v0 and v2 become the shared diagonal. Uploads
// pending uniforms, then replaces the whole vertex buffer and draws at once.
void CGUIShaderDX::DrawQuad(const GuiVertex& v0, const GuiVertex& v1, const GuiVertex& v2,
                            const GuiVertex& v3)
{
  if (!m_bCreated)
    return;
  ApplyChanges();
  D3D11_MAPPED_SUBRESOURCE mapped;
  // Discarding gives up the old contents, so the write need not wait for draws still reading them;
  // all six vertices therefore have to be written each time.
  if (!m_pVertexBuffer.Map(D3D11_MAP_WRITE_DISCARD, &mapped))
    return;
  // The triangles (v0, v1, v2) and (v0, v2, v3) as a list, not a strip:
  // the software renderer fills an upright rectangle given so as one, at
  // about half the cost of two triangles.
  auto* vertices = static_cast<GuiVertex*>(mapped.pData);
  vertices[0] = v0;
  vertices[1] = v1;
  vertices[2] = v2;
  vertices[3] = v0;
  vertices[4] = v2;
  vertices[5] = v3;
  m_pVertexBuffer.Unmap();
  if (!DeviceReady())
    return;
  // Draws from the buffer bound last. After BindVertexBuffer with another buffer,
  // RebindVertexBuffer must come before the next quad, or the vertices just written are not the
  // ones drawn.
  PointPendingAttributes();
  glBindVertexArray(m_vertexShader.GetInputLayout());
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

void CGUIShaderDX::GetColorRange(float& offset, float& scale)
{
  const bool limited = CSettings::Get().GetBool(CSettings::SETTING_VIDEOSCREEN_LIMITEDRANGE);
  // Limited range squeezes 0..1 into 16/255..235/255: black becomes 0 + 16/255, white 219/255 +
  // 16/255 = 235/255.
  offset = limited ? 16.0f / 255.0f : 0.0f;
  scale = limited ? 219.0f / 255.0f : 1.0f;
}

void CGUIShaderDX::ApplyChanges()
{
  if (!m_bCreated)
    return;
  D3D11_MAPPED_SUBRESOURCE mapped;
  if (m_bIsWVPDirty)
  {
    // Zeroed with its unused floats, because the whole struct is compared byte by byte below and
    // stray padding would look like a change.
    MatrixBuffer buffer{};
    // The shader takes the dot product of the position with each vec4, so each must hold a column
    // of the matrix; transposing turns the columns into rows.
    const GuiMatrix wvp = WorldViewProjection().Transposed();
    std::memcpy(buffer.rows, wvp.m, sizeof(buffer.rows));
    // The range is read only while the matrices are marked dirty, so a changed setting takes
    // effect with the first upload after a matrix is set again.
    GetColorRange(buffer.colorOffset, buffer.colorScale);
    // The camera is set again every frame, mostly to where it was: the
    // same values again would only make the device check its state anew.
    static_assert(sizeof(buffer) == sizeof(m_uploadedWVP));
    bool held = m_wvpUploaded && std::memcmp(m_uploadedWVP.data(), &buffer, sizeof(buffer)) == 0;
    if (!held && m_pWVPBuffer.Map(D3D11_MAP_WRITE_DISCARD, &mapped))
    {
      std::memcpy(mapped.pData, &buffer, sizeof(buffer));
      m_pWVPBuffer.Unmap();
      // Recorded only after the mapped write, so the copy describes what the buffer really holds.
      std::memcpy(m_uploadedWVP.data(), &buffer, sizeof(buffer));
      m_wvpUploaded = true;
      held = true;
    }
    // True when the buffer already had these values or has just received them. If mapping failed,
    // the dirty flag stays set and the next call tries again.
    if (held)
    {
      m_bIsWVPDirty = false;
      // The program follows the range the uniforms now carry.
      const bool fullRange = buffer.colorOffset == 0.0f && buffer.colorScale == 1.0f;
      // The full-range program ignores colorRange, so keeping it after a switch to limited output
      // would leave colours unadjusted.
      if (fullRange != m_fullRange)
      {
        m_fullRange = fullRange;
        if (DeviceReady())
          if (const unsigned int program = Program(static_cast<int>(m_currentShader)))
            glUseProgram(program);
      }
    }
  }
  // As with the matrices, a failed map keeps the flag set for another attempt.
  if (m_bIsVPDirty && m_pVPBuffer.Map(D3D11_MAP_WRITE_DISCARD, &mapped))
  {
    const float data[4] = {m_viewPort.TopLeftX, m_viewPort.TopLeftY, m_viewPort.Width,
                           m_viewPort.Height};
    std::memcpy(mapped.pData, data, sizeof(data));
    m_pVPBuffer.Unmap();
    m_bIsVPDirty = false;
  }
}

// Frees buffers and samplers but keeps shaders and programs, and turns drawing off until
// Initialize runs again.
void CGUIShaderDX::Release()
{
  m_pVertexBuffer.Release();
  m_pWVPBuffer.Release();
  m_wvpUploaded = false;
  m_pVPBuffer.Release();
  if (DeviceReady())
  {
    if (m_pSampLinear)
      glDeleteSamplers(1, &m_pSampLinear);
    if (m_pSampPoint)
      glDeleteSamplers(1, &m_pSampPoint);
  }
  // Cleared even when nothing could be deleted, so a stale name is not bound or deleted later.
  m_pSampLinear = 0;
  m_pSampPoint = 0;
  m_bCreated = false;
}

void CGUIShaderDX::SetWorld(const GuiMatrix& value)
{
  m_cbWorldViewProj.world = value;
  m_bIsWVPDirty = true;
  // Two flags, because they clear at different times: Project may refresh the cached product while
  // the upload is still due.
  m_projectedStale = true;
}

void CGUIShaderDX::SetView(const GuiMatrix& value)
{
  m_cbWorldViewProj.view = value;
  m_bIsWVPDirty = true;
  m_projectedStale = true;
}

void CGUIShaderDX::SetProjection(const GuiMatrix& value)
{
  m_cbWorldViewProj.projection = value;
  m_bIsWVPDirty = true;
  m_projectedStale = true;
}

void CGUIShaderDX::SetViewPort(const D3D11_VIEWPORT& viewPort)
{
  // Set again each frame, mostly to what it was.
  if (viewPort.TopLeftX == m_viewPort.TopLeftX && viewPort.TopLeftY == m_viewPort.TopLeftY &&
      viewPort.Width == m_viewPort.Width && viewPort.Height == m_viewPort.Height &&
      viewPort.MinDepth == m_viewPort.MinDepth && viewPort.MaxDepth == m_viewPort.MaxDepth)
    return;
  m_viewPort = viewPort;
  // The cached matrix product stays valid, as the viewport is no part of it; Project reads
  // m_viewPort directly.
  m_bIsVPDirty = true;
}

// Returns a reference to the cached product, so its contents change at the first call after a new
// world, view or projection matrix.
const GuiMatrix& CGUIShaderDX::WorldViewProjection()
{
  // Every control's region is projected each frame, far more often than
  // the transforms change.
  if (m_projectedStale)
  {
    // Row-vector order: world is applied first, projection last.
    m_projected = m_cbWorldViewProj.world * m_cbWorldViewProj.view * m_cbWorldViewProj.projection;
    m_projectedStale = false;
  }
  return m_projected;
}

// Turns a point into screen pixels in place, doing on the CPU what the vertex shader and viewport
// do for drawn vertices.
void CGUIShaderDX::Project(float& x, float& y, float& z)
{
  // Four corners of every control each frame: written out, without the
  // depth nothing reads.
  const float(&m)[4][4] = WorldViewProjection().m;
  float outX = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
  float outY = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
  const float outW = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
  // A w of 0 lies in the plane of the eye and has no projection; the undivided values are used
  // rather than dividing by zero.
  if (outW != 0.0f)
  {
    outX /= outW;
    outY /= outW;
  }
  // Maps -1..1 to the viewport, with y flipped since screen rows grow downwards. For 1920 × 1080
  // at the origin, (0, 0) becomes (960, 540) and (1, 1) becomes (1920, 0).
  x = outX * (m_viewPort.Width * 0.5f) + m_viewPort.TopLeftX + m_viewPort.Width * 0.5f;
  y = -outY * (m_viewPort.Height * 0.5f) + m_viewPort.TopLeftY + m_viewPort.Height * 0.5f;
  z = 0.0f;
}

// Reduces the transform chain to screen = coordinate * factor + offset for each axis, so that clip
// rectangles need no matrix work. Relies on the view and projection being set before Begin calls
// it.
void CGUIShaderDX::UpdateClipTransform()
{
  CRect viewPort;
  if (CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem())
    renderSystem->GetViewPort(viewPort);
  const TransformMatrix& m = *GetServices<GraphicContextLink>()->getFinalTransform();
  const GuiMatrix& view = m_cbWorldViewProj.view;
  const GuiMatrix& projection = m_cbWorldViewProj.projection;

  // A factor per axis works only if x and y do not mix and depth does not vary across the control.
  // A rotation breaks this, so any of these terms being non-zero rules it out. TransformMatrix
  // keeps its translation in the last column, the view in its last row.
  m_clipPossible = m.m[0][1] == 0.0f && m.m[1][0] == 0.0f && m.m[2][0] == 0.0f &&
                   m.m[2][1] == 0.0f && view.m[0][1] == 0.0f && view.m[0][2] == 0.0f &&
                   view.m[1][0] == 0.0f && view.m[1][2] == 0.0f && view.m[2][0] == 0.0f &&
                   view.m[2][1] == 0.0f && projection.m[0][1] == 0.0f &&
                   projection.m[0][2] == 0.0f && projection.m[0][3] == 0.0f &&
                   projection.m[1][0] == 0.0f && projection.m[1][2] == 0.0f &&
                   projection.m[1][3] == 0.0f && projection.m[3][0] == 0.0f &&
                   projection.m[3][1] == 0.0f && projection.m[3][3] == 0.0f;
  m_clipXFactor = 0.0f;
  m_clipXOffset = 0.0f;
  m_clipYFactor = 0.0f;
  m_clipYOffset = 0.0f;
  if (!m_clipPossible)
    return;

  // Twice the clip-space w of a point at z = 0 before the final transform. The 2 turns the
  // viewport's full size into the half size that -1..1 is scaled by.
  const float d = 2.0f * (m.m[2][3] * view.m[2][2] + view.m[3][2]) * projection.m[2][3];
  // The control would lie in the plane of the eye, where the divisions below have no result.
  if (d == 0.0f)
  {
    m_clipPossible = false;
    return;
  }
  const float width = viewPort.x2 - viewPort.x1;
  // Negative on purpose: y1 - y2 of a 1080-pixel viewport is -1080, which flips the upward
  // clip-space y to downward screen rows.
  const float height = viewPort.y1 - viewPort.y2;
  // With matrix scales 1, 1 and 2, a width of 1920 and w = 2, d is 4 and the factor 2 * 1920 / 4 =
  // 960 pixels per unit.
  m_clipXFactor = m.m[0][0] * view.m[0][0] * projection.m[0][0] * width / d;
  // The viewport's centre plus the projected translation, which is the screen x of the control's
  // own origin.
  m_clipXOffset = (viewPort.x1 + viewPort.x2) / 2.0f +
                  (m.m[0][3] * view.m[0][0] + view.m[3][0]) * projection.m[0][0] * width / d;
  m_clipYFactor = m.m[1][1] * view.m[1][1] * projection.m[1][1] * height / d;
  m_clipYOffset = (viewPort.y1 + viewPort.y2) / 2.0f +
                  (m.m[1][3] * view.m[1][1] + view.m[3][1]) * projection.m[1][1] * height / d;
}
