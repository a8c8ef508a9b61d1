/*
 * Draws a list of coloured, textured quads with direct GLES calls, one buffer upload and one draw
 * call per quad. The free helpers act on the current context and on whatever is bound, so a device
 * must exist before they are called. The CBareQuadFrames constructor makes the device, program,
 * projection, texture and vertex array in that order and reports success through Ok(). Frame() may
 * be called once Ok() is true; it sets up its state, draws every quad, then presents and finishes.
 * The GL objects belong to the class, and its destructor deletes them with the context current.
 */
#pragma once

// The bare GLES side of the GUI drawing benchmarks: the GUI shader's
// programs written again, its blend state and vertex layout; and a frame of
// one program for a textured, coloured quad, one four-vertex buffer
// rewritten per quad, one texture, into the same kind of back buffer the
// render system draws into.

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "gui/lib/Geometry.h"
#include "rendering/GUIShaderDX.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bench
{

struct Quad
{
  CRect rect; // screen pixels
  // Alpha in the top byte, then red, green and blue, as Frame() unpacks it: 0x80FF0000 is pure red
  // at alpha 128/255, about 0.5.
  std::uint32_t colour;
};

// Square texels of a checker pattern, as the render-system side uploads them.
inline std::vector<std::uint32_t> MakeTexels(unsigned int size)
{
  std::vector<std::uint32_t> texels(size * size);
  // Cells are 8 texels wide. At x = 8, y = 0 the sum is 1 and the texel is opaque white; at x = 8,
  // y = 8 it is 2 and the texel is grey with alpha 0xC0, about 0.75. Red, green and blue are equal
  // in both values, so swapping red and blue on upload would change nothing.
  for (unsigned int y = 0; y < size; ++y)
    for (unsigned int x = 0; x < size; ++x)
      texels[y * size + x] = ((x / 8 + y / 8) & 1) ? 0xFFFFFFFFu : 0xC0808080u;
  return texels;
}

// The GUI shader's vertex stage for GuiVertex, positions in screen pixels.
inline const char* const kBareVertexShader =
    "#version 300 es\n"
    "layout(location = 0) in vec3 pos;\n"
    "layout(location = 1) in vec4 col;\n"
    "layout(location = 2) in vec2 tex;\n"
    "layout(location = 3) in vec2 tex2;\n"
    "uniform mat4 wvp;\n"
    "out vec4 vColour;\n"
    "out vec4 vTex;\n"
    "void main() { gl_Position = wvp * vec4(pos, 1.0); vColour = col; vTex = vec4(tex, tex2); }\n";

// The fragment programs of the GUI shader's methods, written again here.
#define BARE_FRAGMENT_HEAD                                                                         \
  "#version 300 es\n"                                                                              \
  "precision highp float;\n"                                                                       \
  "uniform vec4 colorRange;\n"                                                                     \
  "uniform sampler2D img;\n"                                                                       \
  "uniform sampler2D img2;\n"                                                                      \
  "in vec4 vColour;\n"                                                                             \
  "in vec4 vTex;\n"                                                                                \
  "out vec4 result;\n"                                                                             \
  "vec3 adjust(vec3 c) { return c * colorRange.y + colorRange.x; }\n"
// Vertex colour alone, with no texture read. The colour range applies to red, green and blue and
// leaves alpha as it is.
inline const char* const kBareColourShader = BARE_FRAGMENT_HEAD
    "void main() { result = vec4(adjust(vColour.rgb), vColour.a); }\n";
// The texel goes out unchanged: neither the vertex colour nor the colour range has an effect.
inline const char* const kBareTextureShader = BARE_FRAGMENT_HEAD
    "void main() { result = texture(img, vTex.xy); }\n";
// The texture's red channel serves as coverage. It scales the vertex alpha, while the colour comes
// from the vertex.
inline const char* const kBareFontShader = BARE_FRAGMENT_HEAD
    "void main()\n"
    "{\n"
    "  result = vec4(adjust(vColour.rgb), texture(img, vTex.xy).r * vColour.a);\n"
    "}\n";
// Texel times vertex colour, the program CBareQuadFrames draws with.
inline const char* const kBareTextureBlendShader = BARE_FRAGMENT_HEAD
    "void main()\n"
    "{\n"
    "  vec4 p = texture(img, vTex.xy) * vColour;\n"
    "  result = vec4(adjust(p.rgb), p.a);\n"
    "}\n";
// As above, times a second texture read at the second coordinate pair, which the vertex stage
// packs into vTex.zw.
inline const char* const kBareMultiTextureBlendShader = BARE_FRAGMENT_HEAD
    "void main()\n"
    "{\n"
    "  vec4 p = texture(img, vTex.xy) * vColour * texture(img2, vTex.zw);\n"
    "  result = vec4(adjust(p.rgb), p.a);\n"
    "}\n";
#undef BARE_FRAGMENT_HEAD

// 0 when the program does not link.
inline GLuint BuildProgram(const char* vertexShader, const char* fragmentShader)
{
  GLuint program = glCreateProgram();
  for (auto [type, text] :
       {std::pair{GL_VERTEX_SHADER, vertexShader}, std::pair{GL_FRAGMENT_SHADER, fragmentShader}})
  {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    // The compile status is not read here: a shader that failed to compile makes the link fail,
    // and the link status is checked below.
    glCompileShader(shader);
    glAttachShader(program, shader);
    // An attached shader is just marked for deletion and lives until its program is deleted, so no
    // shader handle has to be kept.
    glDeleteShader(shader);
  }
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked)
    return program;
  glDeleteProgram(program);
  return 0;
}

// Pixels to clip space, y down; the program's samplers on units 0 and 1.
inline void SetPixelProjection(GLuint program, unsigned int width, unsigned int height)
{
  // glUniform calls act on the program in use, so this comes first. The values are stored in the
  // program, so Frame() needs no more than glUseProgram to have them back.
  glUseProgram(program);
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // Column by column, with the offsets in the last four values. For 1920 x 1080, x = 480 maps to
  // 480 * 2 / 1920 - 1 = -0.5 and y = 270 to 1 - 270 * 2 / 1080 = 0.5, so the pixel origin is the
  // top left corner. Width and height must not be zero.
  const float wvp[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
  glUniformMatrix4fv(glGetUniformLocation(program, "wvp"), 1, GL_FALSE, wvp);
  // A program that doesn't use a uniform reports location -1, which glUniform calls ignore, so
  // this function also serves programs without img2.
  glUniform1i(glGetUniformLocation(program, "img"), 0);
  glUniform1i(glGetUniformLocation(program, "img2"), 1);
  // Offset 0 and scale 1: adjust() returns the colour unchanged.
  glUniform4f(glGetUniformLocation(program, "colorRange"), 0.0f, 1.0f, 0.0f, 0.0f);
}

// The bound vertex array reads GuiVertex from the bound array buffer.
inline void PointGuiVertexAttributes()
{
  // Locations 0 to 3 are position, colour and the two texture coordinates, as the vertex shader
  // declares them. The byte offsets below follow from 3, 4 and 2 floats before each field: 12, 28
  // and 36. A change to GuiVertex's layout must be repeated here.
  for (GLuint location = 0; location < 4; ++location)
    glEnableVertexAttribArray(location);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), nullptr);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(12));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(28));
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(36));
}

// The GUI's blend state.
inline void SetGuiBlending()
{
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: source alpha 0.5 over 1 gives
  // 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

class CBareQuadFrames
{
public:
  // Each failure returns early with m_ok still false and the later handles still 0, a state the
  // destructor can handle. The GL calls here count on the context being current once the device is
  // made and sized.
  CBareQuadFrames(std::vector<Quad> quads, unsigned int width, unsigned int height,
                  unsigned int textureSize)
      : m_quads(std::move(quads)), m_width(width), m_height(height)
  {
    std::string error;
    m_device = CGLESDevice::Create(nullptr, error);
    if (!m_device || !m_device->ResizeBuffers(width, height))
      return;
    m_program = BuildProgram(kBareVertexShader, kBareTextureBlendShader);
    if (!m_program)
      return;
    SetPixelProjection(m_program, width, height);

    const auto texels = MakeTexels(textureSize);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, textureSize, textureSize);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, textureSize, textureSize, GL_RGBA, GL_UNSIGNED_BYTE,
                    texels.data());
    // The texture has a single level, so the minifying filter must be one without mipmaps. With
    // the default filter it would be incomplete if its storage were not immutable, and would
    // sample between levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // Storage for four vertices, left unfilled; Frame() writes it anew for every quad.
    glBufferData(GL_ARRAY_BUFFER, sizeof(GuiVertex) * 4, nullptr, GL_DYNAMIC_DRAW);
    PointGuiVertexAttributes();
    m_ok = true;
  }
  // The body runs before m_device is destroyed, so the context still exists for the deletes. After
  // a partial construction some names are 0, which the GL delete calls ignore.
  ~CBareQuadFrames()
  {
    if (!m_device || !m_device->MakeCurrent())
      return;
    glDeleteBuffers(1, &m_buffer);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteTextures(1, &m_texture);
    glDeleteProgram(m_program);
  }
  // A copy would own the same GL names and delete them a second time.
  CBareQuadFrames(const CBareQuadFrames&) = delete;
  CBareQuadFrames& operator=(const CBareQuadFrames&) = delete;

  bool Ok() const { return m_ok; }

  // Needs Ok() to be true, since the device is used without a check. The state the draw depends on
  // is set here instead of being carried over from the frame before.
  void Frame()
  {
    m_device->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, m_device->BackBufferFramebuffer());
    glViewport(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height));
    // The scissor test and the colour mask also limit glClear, so both are reset before it.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SetGuiBlending();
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
      // Replacing the whole store, not updating it in place, lets the driver hand out fresh memory
      // while an earlier draw still reads the old contents.
      glBufferData(GL_ARRAY_BUFFER, sizeof(v), v, GL_DYNAMIC_DRAW);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    m_device->Present(0, 0);
    m_device->Finish();
  }

private:
  std::unique_ptr<CGLESDevice> m_device;
  std::vector<Quad> m_quads;
  unsigned int m_width;
  unsigned int m_height;
  // The zeros matter: the destructor passes these names to GL even when the constructor stopped
  // before creating them.
  GLuint m_program = 0;
  GLuint m_texture = 0;
  GLuint m_vao = 0;
  GLuint m_buffer = 0;
  bool m_ok = false;
};

} // namespace bench
