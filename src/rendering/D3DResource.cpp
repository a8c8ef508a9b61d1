/*
 * Backs Direct3D 11 style textures, buffers, shaders and effects with OpenGL ES objects. Public
 * calls check their arguments on the calling thread, then hand the GL work to OnDeviceThread,
 * which runs it where the context is current. Objects that were created successfully register with
 * the render system. When the device goes, textures and buffers save their contents while shaders
 * and effects keep their source, and OnCreateDevice rebuilds them from that. Texels kept on the
 * CPU stay in the DXGI format's own channel order; red and blue are exchanged only on the way to
 * or from GL.
 */
#include "rendering/D3DResource.h"

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "core/Log.h"
#include "gui/lib/Geometry.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/RenderThreadWork.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Runs work in place when the caller is already on the device's thread, otherwise passes it to the
// render thread. False means there was no device or the work was not run, and release code then
// treats its GL names as gone. Callers capture locals by reference and read them straight
// afterwards, so the work has to be finished by the time this returns.
bool OnDeviceThread(const std::function<void()>& work)
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  if (!renderSystem || !renderSystem->GetD3DDevice())
    return false;
  // The GL context is current on the device's thread.
  if (renderSystem->GetD3DDevice()->IsCurrentThread())
  {
    work();
    return true;
  }
  return renderSystem->RunOnRenderThread(work);
}

// Has no thread hop of its own, so it must be called where the GL context is current, as
// CD3DBuffer::CreateBuffer does. Returns 0 on failure. With null data the storage is allocated but
// its contents are undefined.
unsigned int CreateGLBuffer(std::size_t size, const void* data, unsigned int usage)
{
  // Errors left by earlier calls are drained first, so that the check after glBufferData speaks
  // for this allocation alone.
  while (glGetError() != GL_NO_ERROR)
  {}
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  if (!buffer)
    return 0;
  // The copy target is used because binding there leaves the vertex and index buffer bindings of
  // the current vertex array alone.
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size), data, usage);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  if (glGetError() != GL_NO_ERROR)
  {
    glDeleteBuffers(1, &buffer);
    return 0;
  }
  return buffer;
}

namespace
{
bool HasDevice()
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  return renderSystem && renderSystem->GetD3DDevice();
}

// Ties a DXGI format to the GL upload parameters and to the flags that choose a path: whether rows
// need converting, whether a CPU shadow must be kept, and whether the texels can be fetched back
// from the device.
struct GLTextureFormat
{
  DXGI_FORMAT format;
  // For block formats this also serves as the format argument of the compressed upload calls.
  GLint internalFormat;
  GLenum dataFormat;
  GLenum dataType;
  bool compressed;
  bool swapRedBlue; // BGRA texels stored as RGBA
  bool opaque; // X8: alpha forced to 1
  bool alphaOnly; // A8: stored as red, sampled as alpha
  bool readable; // read back through a framebuffer as RGBA bytes
};

// A format without a row here is refused by CD3DTexture::Create. A row alone is not enough either,
// since the 16-bit normalised and S3TC formats depend on GL extensions; Create also asks the
// render system. Block formats carry 0 as data format and type because compressed uploads take
// neither.
constexpr GLTextureFormat g_textureFormats[] = {
    {DXGI_FORMAT_B8G8R8A8_UNORM, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, true, false, false,
     true},
    {DXGI_FORMAT_B8G8R8X8_UNORM, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, true, true, false,
     true},
    {DXGI_FORMAT_R8G8B8A8_UNORM, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false, false, false,
     true},
    {DXGI_FORMAT_R8G8_UNORM, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false, false, false, false, true},
    {DXGI_FORMAT_R8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, false, false, true},
    {DXGI_FORMAT_A8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, false, true, false},
    {DXGI_FORMAT_R10G10B10A2_UNORM, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, false,
     false, false, false, false},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, false, false, false,
     false},
    {DXGI_FORMAT_R16_FLOAT, GL_R16F, GL_RED, GL_HALF_FLOAT, false, false, false, false, false},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false, false, false,
     false},
    {DXGI_FORMAT_R32_FLOAT, GL_R32F, GL_RED, GL_FLOAT, false, false, false, false, false},
    {DXGI_FORMAT_R16_UNORM, GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT, false, false, false, false,
     false},
    {DXGI_FORMAT_R16G16_UNORM, GL_RG16_EXT, GL_RG, GL_UNSIGNED_SHORT, false, false, false, false,
     false},
    {DXGI_FORMAT_BC1_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, false, false, false,
     false},
    {DXGI_FORMAT_BC2_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, false, false, false,
     false},
    {DXGI_FORMAT_BC3_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, false, false, false,
     false},
};

// The result points into the static table, so it stays valid inside work run on another thread. It
// is null for an unlisted format, which callers must check.
const GLTextureFormat* FindTextureFormat(DXGI_FORMAT format)
{
  for (const GLTextureFormat& entry : g_textureFormats)
    if (entry.format == format)
      return &entry;
  return nullptr;
}

// Has to agree with the compressed flag in the table: the row arithmetic below goes by this test,
// while the choice of GL upload call goes by the flag.
bool IsBlockCompressed(DXGI_FORMAT format)
{
  return format == DXGI_FORMAT_BC1_UNORM || format == DXGI_FORMAT_BC2_UNORM ||
         format == DXGI_FORMAT_BC3_UNORM;
}

// Bytes of one row of texels, or of one row of 4 x 4 blocks.
unsigned int RowBytes(DXGI_FORMAT format, unsigned int width)
{
  // Widths round up to whole blocks. A BC1 row 5 texels wide needs (5 + 3) / 4 = 2 blocks of 8
  // bytes, so 16 bytes; BC2 and BC3 use 16-byte blocks and need 32. An uncompressed 32-bit row of
  // 5 texels takes 20 bytes.
  if (format == DXGI_FORMAT_BC1_UNORM)
    return ((width + 3) / 4) * 8;
  if (IsBlockCompressed(format))
    return ((width + 3) / 4) * 16;
  return (D3DBitsPerPixel(format) * width) / 8;
}

// Counts rows of blocks for BC formats, so a height of 5 gives 2; otherwise it is the height
// itself.
unsigned int RowCount(DXGI_FORMAT format, unsigned int height)
{
  return IsBlockCompressed(format) ? (height + 3) / 4 : height;
}

// The count is in 4-byte texels, not bytes. The exchange is its own inverse, so uploads and
// ReadTexels share it.
void SwapRedBlue(unsigned char* texels, std::size_t count)
{
  for (std::size_t i = 0; i < count; ++i)
    std::swap(texels[i * 4], texels[i * 4 + 2]);
}

// Rows of 32-bit texels (or of any size when nothing is swapped) packed
// tightly for GL in one pass: red and blue exchanged, alpha forced to 1 for
// X8 formats; a row shorter than the tight pitch ends in zeros.
std::vector<unsigned char> PackForUpload(const unsigned char* source, std::size_t sourcePitch,
                                         std::size_t tightPitch, std::size_t rows, bool swap,
                                         bool opaque)
{
  std::vector<unsigned char> out;
  // Reserved, then grown row by row: no pass that only zeroes.
  out.reserve(tightPitch * rows);
  // The smaller pitch bounds the copy: padding at the end of a wide source row is skipped, and a
  // narrow source row is not read past its end.
  const std::size_t copy = std::min(sourcePitch, tightPitch);
  for (std::size_t row = 0; row < rows; ++row)
  {
    const unsigned char* in = source + row * sourcePitch;
    const std::size_t start = out.size();
    out.insert(out.end(), in, in + copy);
    out.resize(start + tightPitch, 0);
    if (!swap && !opaque)
      continue;
    unsigned char* texel = out.data() + start;
    for (std::size_t i = 0; i + 4 <= tightPitch; i += 4)
    {
      // Goes through memcpy because the bytes need not be aligned for a 32-bit access. On a
      // little-endian machine the BGRA bytes 10 20 30 FF load as 0xFF302010; the masks keep FF and
      // 20 and exchange the others, giving 0xFF102030, which is stored as 30 20 10 FF.
      std::uint32_t value = 0;
      std::memcpy(&value, texel + i, 4);
      if (swap)
        value = (value & 0xFF00FF00u) | ((value >> 16) & 0xFFu) | ((value & 0xFFu) << 16);
      if (opaque)
        value |= 0xFF000000u;
      std::memcpy(texel + i, &value, 4);
    }
  }
  return out;
}

// X8 formats: every texel fully opaque.
void ForceOpaque(std::vector<unsigned char>& texels)
{
  // Alpha is the last byte of each 4-byte texel, hence the start at 3. It stays there whether or
  // not red and blue have been exchanged.
  for (std::size_t i = 3; i < texels.size(); i += 4)
    texels[i] = 255;
}

// Default and immutable usage get no CPU access, and CD3DBuffer::Map then refuses them for reading
// and writing alike.
unsigned int CpuAccessFlags(D3D11_USAGE usage)
{
  if (usage == D3D11_USAGE_DYNAMIC)
    return D3D11_CPU_ACCESS_WRITE;
  if (usage == D3D11_USAGE_STAGING)
    return D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
  return 0;
}

// A new framebuffer bound to target with texture as its colour; previous
// holds the binding (queried through binding) to put back.
GLuint BindTextureFramebuffer(GLenum target, GLenum binding, GLuint texture, GLint& previous)
{
  // The old binding must be read before the bind below replaces it. Needs the current GL context.
  // The caller restores the binding and owns the framebuffer: GetRenderTarget keeps it, while the
  // copy and read paths delete it when they finish.
  glGetIntegerv(binding, &previous);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(target, framebuffer);
  glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  return framebuffer;
}

// Tightly packed texels, in the format's own order, into a region of texture.
bool UploadRegion(GLuint texture, const GLTextureFormat& glFormat, unsigned int x, unsigned int y,
                  unsigned int width, unsigned int height, const unsigned char* texels,
                  std::size_t size)
{
  // Stays false if the work never runs, so a missing device is reported as a failed upload.
  bool done = false;
  OnDeviceThread([&] {
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL assumes rows aligned to 4 bytes by default. A tight one-byte-per-texel row 5 wide holds 5
    // bytes, and GL would step 8 to reach the next one, skewing the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (glFormat.compressed)
      glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y),
                                static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                                static_cast<GLenum>(glFormat.internalFormat),
                                static_cast<GLsizei>(size), texels);
    else
      glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y),
                      static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                      glFormat.dataFormat, glFormat.dataType, texels);
    glBindTexture(GL_TEXTURE_2D, 0);
    done = true;
  });
  return done;
}

bool UploadRegion(GLuint texture, const GLTextureFormat& glFormat, unsigned int x, unsigned int y,
                  unsigned int width, unsigned int height, const std::vector<unsigned char>& texels)
{
  return UploadRegion(texture, glFormat, x, y, width, height, texels.data(), texels.size());
}

// Without a render system nothing counts as supported, so texture creation fails early.
bool IsSupported(DXGI_FORMAT format, unsigned int usage)
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  return renderSystem && renderSystem->IsFormatSupported(format, usage);
}

// Takes the member by reference and zeroes it, so a second call does nothing. This and the two
// helpers below need the GL context to be current.
void DeleteTexture(unsigned int& texture)
{
  if (texture)
    glDeleteTextures(1, &texture);
  texture = 0;
}

void DeleteFramebuffer(unsigned int& framebuffer)
{
  if (framebuffer)
    glDeleteFramebuffers(1, &framebuffer);
  framebuffer = 0;
}

void DeleteBuffer(unsigned int& buffer)
{
  if (buffer)
    glDeleteBuffers(1, &buffer);
  buffer = 0;
}

// A shader object's stage from its source; on failure the compiler's text
// is logged and the source dropped.
bool CreateStage(GLenum stage, std::string& source, unsigned int& shader, const char* creating,
                 const char* failed)
{
  CLog::Log(LOGDEBUG, "%s", creating);
  std::string errors;
  // If the work cannot run, shader keeps the 0 it had on entry and the case is handled like a
  // failed compile.
  OnDeviceThread([&] { shader = CGLESDevice::CompileStage(stage, source, errors); });
  if (shader)
    return true;
  CLog::Log(LOGERROR, "%s", failed);
  if (!errors.empty())
    CLog::Log(LOGERROR, "%s", errors.c_str());
  // An empty source is what stops OnCreateDevice from trying the same failing code again on the
  // next device.
  source.clear();
  return false;
}

// The first three fields are the matching arguments of glVertexAttribPointer; bytes is the
// element's size, used to place the next element and to check the stride.
struct AttributeFormat
{
  GLint components;
  GLenum type;
  GLboolean normalized;
  unsigned int bytes;
};

// Returns false and leaves out untouched for a format that cannot be a vertex element here.
// CD3DVertexShader::CreateInternal uses that to reject a layout before anything is bound.
bool FindAttributeFormat(DXGI_FORMAT format, AttributeFormat& out)
{
  switch (format)
  {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
      out = {4, GL_FLOAT, GL_FALSE, 16};
      return true;
    case DXGI_FORMAT_R32G32B32_FLOAT:
      out = {3, GL_FLOAT, GL_FALSE, 12};
      return true;
    case DXGI_FORMAT_R32G32_FLOAT:
      out = {2, GL_FLOAT, GL_FALSE, 8};
      return true;
    case DXGI_FORMAT_R32_FLOAT:
      out = {1, GL_FLOAT, GL_FALSE, 4};
      return true;
    // The one normalised entry: a byte of 255 reaches the shader as 1.0, which suits packed
    // colours.
    case DXGI_FORMAT_R8G8B8A8_UNORM:
      out = {4, GL_UNSIGNED_BYTE, GL_TRUE, 4};
      return true;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
      out = {4, GL_HALF_FLOAT, GL_FALSE, 8};
      return true;
    default:
      return false;
  }
}
} // namespace

// For block formats this is the average: a BC1 block of 8 bytes covers 16 texels, so 4 bits each.
// Dividing by 8 is therefore only meaningful for uncompressed formats. Unknown formats give 0,
// which in CD3DBuffer::Create leads to a zero width and a refusal.
unsigned int D3DBitsPerPixel(DXGI_FORMAT format)
{
  switch (format)
  {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
      return 128;
    case DXGI_FORMAT_R32G32B32_FLOAT:
      return 96;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R32G32_FLOAT:
      return 64;
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R16G16_UNORM:
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
      return 32;
    case DXGI_FORMAT_R8G8_UNORM:
    case DXGI_FORMAT_R16_FLOAT:
    case DXGI_FORMAT_D16_UNORM:
    case DXGI_FORMAT_R16_UNORM:
      return 16;
    case DXGI_FORMAT_R8_UNORM:
    case DXGI_FORMAT_A8_UNORM:
    case DXGI_FORMAT_BC2_UNORM:
    case DXGI_FORMAT_BC3_UNORM:
      return 8;
    case DXGI_FORMAT_BC1_UNORM:
      return 4;
    default:
      return 0;
  }
}

// Repeated calls are harmless thanks to the flag. If there is no render system yet the object
// stays unregistered, and a later call can try again.
void ID3DResource::Register()
{
  if (m_registered)
    return;
  if (CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem())
  {
    renderSystem->RegisterResource(this);
    m_registered = true;
  }
}

void ID3DResource::Unregister()
{
  if (!m_registered)
    return;
  // Cleared even when the render system has already gone, as there is then no list left to be
  // removed from. Destructors depend on this call so that the render system does not keep a
  // pointer to a dead object.
  m_registered = false;
  if (CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem())
    renderSystem->UnregisterResource(this);
}

// ---------------------------------------------------------------- CD3DTexture

CD3DTexture::~CD3DTexture()
{
  Release();
}

bool CD3DTexture::Create(unsigned int width, unsigned int height, unsigned int mipLevels,
                         D3D11_USAGE usage, DXGI_FORMAT format, const void* pixels,
                         unsigned int srcPitch)
{
  (void)mipLevels;
  m_width = width;
  m_height = height;
  // The number of levels asked for is ignored and a single level is stored; CreateInternal limits
  // GL to level 0 to match.
  m_mipLevels = 1;
  Release();
  // Contents saved from an earlier texture must not come back through RestoreTexture once this
  // object describes a new one.
  m_savedData.clear();

  m_usage = usage;
  // An unspecified format becomes 32-bit BGRA.
  m_format = format == DXGI_FORMAT_UNKNOWN ? DXGI_FORMAT_B8G8R8A8_UNORM : format;
  if (!IsSupported(m_format, D3D11_FORMAT_SUPPORT_TEXTURE2D) || !FindTextureFormat(m_format))
  {
    CLog::Log(LOGERROR, "CD3DTexture::Create - unsupported texture format %d",
              static_cast<int>(m_format));
    return false;
  }

  m_cpuFlags = CpuAccessFlags(m_usage);

  // The flags decide which views can be had later. A default BGRA texture can be sampled and, if
  // the device supports it, drawn into; a dynamic one can only be sampled; a staging one gets
  // neither flag, so both view getters return 0 for it.
  m_bindFlags = 0;
  if (m_usage == D3D11_USAGE_DEFAULT && IsSupported(m_format, D3D11_FORMAT_SUPPORT_RENDER_TARGET))
    m_bindFlags |= D3D11_BIND_RENDER_TARGET;
  if (m_usage != D3D11_USAGE_STAGING && (IsSupported(m_format, D3D11_FORMAT_SUPPORT_SHADER_LOAD) ||
                                         IsSupported(m_format, D3D11_FORMAT_SUPPORT_SHADER_SAMPLE)))
    m_bindFlags |= D3D11_BIND_SHADER_RESOURCE;

  if (!CreateInternal(pixels, srcPitch))
  {
    CLog::Log(LOGERROR, "%s - failed to create texture.", "CD3DTexture::Create");
    return false;
  }
  // Registered only after success, so a texture that failed to create gets no device callbacks.
  Register();
  return true;
}

// Bytes in a tightly packed row, whatever pitch the caller's data had: 1920 texels of BGRA give
// 7680. Shadows and uploads are laid out with this value.
unsigned int CD3DTexture::GetPitch() const
{
  return RowBytes(m_format, m_width);
}

// Shared by Create and RestoreTexture, and so leaves registration and the saved copy alone. The
// texture name and the shadow are stored only once GL has accepted the texture, so a failure
// leaves both as they were.
bool CD3DTexture::CreateInternal(const void* pixels, unsigned int srcPitch)
{
  const GLTextureFormat* glFormat = FindTextureFormat(m_format);
  if (!glFormat || m_width == 0 || m_height == 0)
    return false;
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  if (!renderSystem || !renderSystem->GetD3DDevice())
    return false;
  // A limit of zero or less is taken as unknown and skips the check.
  const int maxSize = renderSystem->GetD3DDevice()->MaxTextureSize();
  if (maxSize > 0 && (m_width > static_cast<unsigned int>(maxSize) ||
                      m_height > static_cast<unsigned int>(maxSize)))
    return false;
  if (IsBlockCompressed(m_format) && !pixels && m_usage == D3D11_USAGE_IMMUTABLE)
    return false;
  // Immutable textures need their pixels now, because Lock and UpdateSubresource both refuse them
  // later.
  if (m_usage == D3D11_USAGE_IMMUTABLE && !pixels)
    return false;

  // Texels tightly packed in the format's own channel order.
  const unsigned int tightPitch = GetPitch();
  const unsigned int rows = RowCount(m_format, m_height);
  const unsigned int pitch = srcPitch ? srcPitch : (D3DBitsPerPixel(m_format) * m_width) / 8;
  const auto* source = static_cast<const unsigned char*>(pixels);

  // Mapping needs a CPU copy; so does saving a format the device cannot
  // read back.
  const bool keepShadow = m_usage == D3D11_USAGE_DYNAMIC || m_usage == D3D11_USAGE_STAGING ||
                          !glFormat->readable;
  // Without a copy to keep, the caller's rows go to GL in one pass, already
  // in GL's channel order: a full-screen picture is 8 MB a pass.
  const bool direct = source && !keepShadow && !glFormat->compressed &&
                      ((!glFormat->swapRedBlue && !glFormat->opaque) ||
                       D3DBitsPerPixel(m_format) == 32);
  // Tight rows GL reads as they are need no copy at all.
  const bool asGiven = direct && !glFormat->swapRedBlue && !glFormat->opaque && pitch == tightPitch;
  // Three routes follow. Tight R8 rows in a default texture are handed to GL from the caller's
  // memory; a default BGRA texture of 1920 x 1080 is converted in one pass over 8,294,400 bytes;
  // dynamic, staging, unreadable or block formats get a packed copy in their own channel order.
  std::vector<unsigned char> texels;
  if (asGiven)
  {}
  else if (direct)
    texels = PackForUpload(source, pitch, tightPitch, rows, glFormat->swapRedBlue,
                           glFormat->opaque);
  else
  {
    // Starting from zeros gives defined contents when no pixels were passed or when the source
    // rows are shorter than the tight ones.
    texels.assign(static_cast<std::size_t>(tightPitch) * rows, 0);
    if (source)
    {
      const unsigned int copy = std::min(pitch, tightPitch);
      for (unsigned int row = 0; row < rows; ++row)
        std::memcpy(texels.data() + static_cast<std::size_t>(row) * tightPitch,
                    source + static_cast<std::size_t>(row) * pitch, copy);
    }
    if (glFormat->opaque)
      ForceOpaque(texels);
  }
  bool made = false;
  OnDeviceThread([&] {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (!texture)
      return;
    // Earlier errors are dropped so that the check at the end judges only this texture.
    while (glGetError() != GL_NO_ERROR)
    {}
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL's default minification filter expects mipmaps, and with a single level the texture would
    // otherwise be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (glFormat->alphaOnly)
    {
      // The value is stored in red, so the swizzle routes it to alpha and makes the colour
      // channels read 0.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }
    if (glFormat->compressed)
    {
      glCompressedTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLenum>(glFormat->internalFormat),
                             static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), 0,
                             static_cast<GLsizei>(texels.size()), texels.data());
    }
    else
    {
      std::vector<unsigned char> upload;
      const unsigned char* data = asGiven ? source : texels.data();
      if (glFormat->swapRedBlue && !direct)
      {
        // The exchange is done on a second copy, because texels may become the shadow below and
        // has to keep the format's own order.
        upload = texels;
        SwapRedBlue(upload.data(), upload.size() / 4);
        data = upload.data();
      }
      glTexImage2D(GL_TEXTURE_2D, 0, glFormat->internalFormat, static_cast<GLsizei>(m_width),
                   static_cast<GLsizei>(m_height), 0, glFormat->dataFormat, glFormat->dataType,
                   data);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // Covers running out of memory and rejected formats alike. The name is deleted and m_texture
    // is not set, so the caller sees a plain failure.
    if (glGetError() != GL_NO_ERROR)
    {
      glDeleteTextures(1, &texture);
      return;
    }
    m_texture = texture;
    made = true;
  });
  if (!made)
    return false;

  // texels is moved only here, after the upload has read from it on the device thread.
  if (keepShadow)
  {
    m_shadow = std::move(texels);
    m_shadowPitch = tightPitch;
  }
  return true;
}

// GL has no separate view object, so the view is the texture name itself. m_viewMade only
// remembers that the bind flag was checked, and ReleaseObjects resets it. A result of 0 means no
// texture, or one not meant for sampling.
unsigned int CD3DTexture::GetShaderResource()
{
  if (!m_texture)
    return 0;
  if (!m_viewMade)
  {
    if (!(m_bindFlags & D3D11_BIND_SHADER_RESOURCE))
    {
      CLog::Log(LOGWARNING, "CD3DTexture::GetShaderResource - cannot create texture view.");
      return 0;
    }
    m_viewMade = true;
  }
  return m_texture;
}

// The framebuffer is made on first use and kept until ReleaseObjects, so later calls return the
// same name. The texture owns it and callers must not delete it.
unsigned int CD3DTexture::GetRenderTarget()
{
  if (!m_texture)
    return 0;
  if (m_renderTarget)
    return m_renderTarget;
  bool made = false;
  if (m_bindFlags & D3D11_BIND_RENDER_TARGET)
  {
    OnDeviceThread([&] {
      GLint previous = 0;
      const GLuint framebuffer = BindTextureFramebuffer(GL_FRAMEBUFFER, GL_FRAMEBUFFER_BINDING,
                                                        m_texture, previous);
      const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      // The caller's binding is put back before the result is examined, so the failing path
      // restores it too.
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
      if (!complete)
      {
        glDeleteFramebuffers(1, &framebuffer);
        return;
      }
      m_renderTarget = framebuffer;
      made = true;
    });
  }
  if (!made)
    CLog::Log(LOGWARNING, "CD3DTexture::GetRenderTarget - cannot create texture view.");
  return m_renderTarget;
}

// Hands out the shadow copy, not device memory, so no GL call is needed and reads do not wait for
// the GPU. The pointer holds until Unlock or a release; nothing written through it reaches the
// texture before Unlock.
bool CD3DTexture::Lock(unsigned int level, D3D11_MAPPED_SUBRESOURCE* mapped, D3D11_MAP mapType)
{
  (void)level;
  // m_mapped doubles as the locked flag: D3D11_MAP values start at 1, so 0 means unlocked and a
  // second Lock is refused.
  if (!m_texture || !mapped || m_usage == D3D11_USAGE_DEFAULT || m_mapped != 0)
    return false;
  const bool reads = mapType == D3D11_MAP_READ || mapType == D3D11_MAP_READ_WRITE;
  // Dynamic textures are write-only and take only the discard and no-overwrite modes; staging
  // textures take only the plain read and write modes.
  if (m_usage == D3D11_USAGE_DYNAMIC && reads)
    return false;
  if (m_usage == D3D11_USAGE_DYNAMIC && mapType == D3D11_MAP_WRITE)
    return false;
  if (m_usage == D3D11_USAGE_STAGING &&
      (mapType == D3D11_MAP_WRITE_DISCARD || mapType == D3D11_MAP_WRITE_NO_OVERWRITE))
    return false;
  if (m_usage == D3D11_USAGE_IMMUTABLE || m_shadow.empty())
    return false;
  mapped->pData = m_shadow.data();
  // Callers must step by this pitch. For block formats one step is a row of 4 x 4 blocks.
  mapped->RowPitch = m_shadowPitch;
  mapped->DepthPitch = static_cast<unsigned int>(m_shadow.size());
  m_mapped = mapType;
  return true;
}

void CD3DTexture::Unlock(unsigned int level)
{
  (void)level;
  if (m_mapped == 0)
    return;
  // Read before the mode is reset on the next line. After a write the whole shadow goes up again,
  // so texels the caller left alone keep their earlier values, even in discard mode.
  const bool writes = m_mapped != D3D11_MAP_READ;
  m_mapped = static_cast<D3D11_MAP>(0);
  if (writes && m_texture)
    Upload(m_shadow.data(), m_shadowPitch);
}

// Expects rows for the full texture in the format's own order. Unlock passes the shadow here.
bool CD3DTexture::Upload(const unsigned char* pixels, unsigned int pitch)
{
  const GLTextureFormat* glFormat = FindTextureFormat(m_format);
  if (!glFormat || !pixels)
    return false;
  const unsigned int tightPitch = GetPitch();
  const unsigned int rows = RowCount(m_format, m_height);
  // Tight rows the device takes as they are (video planes, each picture)
  // go up without a copy of their own.
  if (pitch == tightPitch && !glFormat->opaque && !glFormat->swapRedBlue)
    return UploadRegion(m_texture, *glFormat, 0, 0, m_width, m_height, pixels,
                        static_cast<std::size_t>(tightPitch) * rows);
  // The conversions below work on a copy, since pixels is normally the shadow and must stay
  // unconverted for the next Lock.
  std::vector<unsigned char> texels(static_cast<std::size_t>(tightPitch) * rows);
  for (unsigned int row = 0; row < rows; ++row)
    std::memcpy(texels.data() + static_cast<std::size_t>(row) * tightPitch,
                pixels + static_cast<std::size_t>(row) * pitch, std::min(pitch, tightPitch));
  if (glFormat->opaque)
    ForceOpaque(texels);
  if (glFormat->swapRedBlue)
    SwapRedBlue(texels.data(), texels.size() / 4);
  return UploadRegion(m_texture, *glFormat, 0, 0, m_width, m_height, texels);
}

// Replaces a rectangle of a default-usage texture; a null box means all of it. Right and bottom
// are exclusive, so left 10 and right 30 cover 20 texels. Empty boxes and boxes reaching outside
// the texture are refused. A rowPitch of 0 stands for tight rows.
bool CD3DTexture::UpdateSubresource(const D3D11_BOX* box, const void* data, unsigned int rowPitch)
{
  const GLTextureFormat* glFormat = FindTextureFormat(m_format);
  if (!m_texture || !data || !glFormat || glFormat->compressed || m_usage != D3D11_USAGE_DEFAULT)
    return false;
  const D3D11_BOX whole{0, 0, 0, m_width, m_height, 1};
  const D3D11_BOX& region = box ? *box : whole;
  if (region.left >= region.right || region.top >= region.bottom || region.right > m_width ||
      region.bottom > m_height)
    return false;
  const unsigned int bytes = D3DBitsPerPixel(m_format) / 8;
  const unsigned int width = region.right - region.left;
  const unsigned int height = region.bottom - region.top;
  const unsigned int tight = width * bytes;
  const unsigned int pitch = rowPitch ? rowPitch : tight;
  // A pitch below one row's bytes would make the rows overlap, so it is refused.
  if (pitch < tight)
    return false;
  const auto* source = static_cast<const unsigned char*>(data);
  // Tight rows the device takes as they are go up without a copy.
  if (pitch == tight && !glFormat->opaque && !glFormat->swapRedBlue && m_shadow.empty())
    return UploadRegion(m_texture, *glFormat, region.left, region.top, width, height, source,
                        static_cast<std::size_t>(tight) * height);
  std::vector<unsigned char> texels(static_cast<std::size_t>(tight) * height);
  for (unsigned int row = 0; row < height; ++row)
    std::memcpy(texels.data() + static_cast<std::size_t>(row) * tight,
                source + static_cast<std::size_t>(row) * pitch, tight);
  if (glFormat->opaque)
    ForceOpaque(texels);
  // The shadow must follow the texture, or a later ReadTexels would return old texels. This comes
  // before the red and blue exchange to keep the format's order. With 4-byte texels, a shadow
  // pitch of 64, left 2 and top 3, the first byte lands at 3 * 64 + 2 * 4 = 200.
  if (!m_shadow.empty())
    for (unsigned int row = 0; row < height; ++row)
      std::memcpy(m_shadow.data() + static_cast<std::size_t>(region.top + row) * m_shadowPitch +
                      static_cast<std::size_t>(region.left) * bytes,
                  texels.data() + static_cast<std::size_t>(row) * tight, tight);
  if (glFormat->swapRedBlue)
    SwapRedBlue(texels.data(), texels.size() / 4);
  return UploadRegion(m_texture, *glFormat, region.left, region.top, width, height, texels);
}

bool CD3DTexture::CopySubresourceRegion(unsigned int dstX, unsigned int dstY, CD3DTexture& source,
                                        const D3D11_BOX* box)
{
  const GLTextureFormat* glFormat = FindTextureFormat(m_format);
  // There is no format conversion, so both sides must match, and a texture cannot be copied onto
  // itself. The source may have any usage, but the destination must be default because the CPU
  // route ends in UpdateSubresource.
  if (!m_texture || !source.m_texture || &source == this || source.m_format != m_format ||
      !glFormat || glFormat->compressed || m_usage != D3D11_USAGE_DEFAULT)
    return false;
  const D3D11_BOX whole{0, 0, 0, source.m_width, source.m_height, 1};
  const D3D11_BOX& region = box ? *box : whole;
  if (region.left >= region.right || region.top >= region.bottom || region.right > source.m_width ||
      region.bottom > source.m_height)
    return false;
  const unsigned int width = region.right - region.left;
  const unsigned int height = region.bottom - region.top;
  // The region is not clipped: it has to fit the destination completely.
  if (dstX + width > m_width || dstY + height > m_height)
    return false;

  // Through the CPU where either side keeps its texels there.
  if (!glFormat->readable || !m_shadow.empty() || !source.m_shadow.empty())
  {
    std::vector<unsigned char> texels;
    unsigned int pitch = 0;
    if (!source.ReadTexels(texels, pitch))
      return false;
    const unsigned int bytes = D3DBitsPerPixel(m_format) / 8;
    const D3D11_BOX target{dstX, dstY, 0, dstX + width, dstY + height, 1};
    // Drops everything before the region's first texel while keeping the source pitch for
    // stepping. For a 32-bit source 100 texels wide, left 4 and top 2 start at 2 * 400 + 4 * 4 =
    // 816.
    std::vector<unsigned char> rows(
        texels.begin() + static_cast<std::ptrdiff_t>(region.top * pitch + region.left * bytes),
        texels.end());
    return UpdateSubresource(&target, rows.data(), pitch);
  }

  bool done = false;
  OnDeviceThread([&] {
    GLint previous = 0;
    // Only the read framebuffer is borrowed, so the target being drawn to stays bound during the
    // copy.
    const GLuint framebuffer = BindTextureFramebuffer(
        GL_READ_FRAMEBUFFER, GL_READ_FRAMEBUFFER_BINDING, source.m_texture, previous);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
      while (glGetError() != GL_NO_ERROR)
      {}
      glBindTexture(GL_TEXTURE_2D, m_texture);
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(dstX), static_cast<GLint>(dstY),
                          static_cast<GLint>(region.left), static_cast<GLint>(region.top),
                          static_cast<GLsizei>(width), static_cast<GLsizei>(height));
      glBindTexture(GL_TEXTURE_2D, 0);
      done = glGetError() == GL_NO_ERROR;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
  });
  return done;
}

// Yields the whole texture in the format's own channel order, with pitch set to the row size. The
// shadow is preferred, which saves a trip to the device and is the only source for formats that
// cannot be read back.
bool CD3DTexture::ReadTexels(std::vector<unsigned char>& texels, unsigned int& pitch)
{
  if (!m_shadow.empty())
  {
    texels = m_shadow;
    pitch = m_shadowPitch;
    return true;
  }
  const GLTextureFormat* glFormat = FindTextureFormat(m_format);
  if (!glFormat || !glFormat->readable || !m_texture)
    return false;
  bool read = false;
  OnDeviceThread([&] {
    GLint previous = 0;
    const GLuint framebuffer = BindTextureFramebuffer(GL_FRAMEBUFFER, GL_FRAMEBUFFER_BINDING,
                                                      m_texture, previous);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
      // Read as RGBA bytes whatever the format, because GLES guarantees that combination for
      // normalised colour buffers; the loop below then narrows it.
      std::vector<unsigned char> rgba(static_cast<std::size_t>(m_width) * m_height * 4);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), GL_RGBA,
                   GL_UNSIGNED_BYTE, rgba.data());
      if (glGetError() == GL_NO_ERROR)
      {
        const unsigned int bytes = D3DBitsPerPixel(m_format) / 8;
        pitch = m_width * bytes;
        texels.assign(static_cast<std::size_t>(pitch) * m_height, 0);
        // Keeps the first channels of each RGBA texel. For R8G8 that is 2 bytes of 4, so 100
        // texels make a pitch of 200.
        for (std::size_t i = 0, count = static_cast<std::size_t>(m_width) * m_height; i < count;
             ++i)
          std::memcpy(texels.data() + i * bytes, rgba.data() + i * 4, bytes);
        // Undoes the exchange made at upload, so the result can go back through CreateInternal or
        // UpdateSubresource.
        if (glFormat->swapRedBlue)
          SwapRedBlue(texels.data(), texels.size() / 4);
        read = true;
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
  });
  return read;
}

void CD3DTexture::ReleaseObjects()
{
  // A texture that never reached the device (a picture decoded on a worker)
  // has nothing to free there, and must not wait for a render thread that
  // may be idle or waiting for this very worker.
  if ((m_renderTarget != 0 || m_texture != 0) && !OnDeviceThread([this] {
        DeleteFramebuffer(m_renderTarget);
        DeleteTexture(m_texture);
      }))
  {
    // The context went with its device and took the names along.
    m_renderTarget = 0;
    m_texture = 0;
  }
  // The CPU side is reset whether or not the device was there. Registration and m_savedData are
  // left alone, because OnDestroyDevice calls this between saving and restoring.
  m_viewMade = false;
  m_shadow.clear();
  m_shadowPitch = 0;
  m_mapped = static_cast<D3D11_MAP>(0);
}

void CD3DTexture::Release()
{
  Unregister();
  ReleaseObjects();
}

void CD3DTexture::SaveTexture()
{
  // Returns before the saved copy is cleared, so a second device loss ahead of a restore keeps
  // what the first one saved.
  if (!m_texture)
    return;
  m_savedData.clear();
  m_pitch = 0;
  std::vector<unsigned char> texels;
  unsigned int pitch = 0;
  if (!ReadTexels(texels, pitch))
  {
    CLog::Log(LOGERROR, "%s - Failed to store resource.", "CD3DTexture::SaveTexture");
    return;
  }
  // Block formats keep one row of 4 x 4 blocks per pitch.
  const std::size_t size = static_cast<std::size_t>(pitch) * RowCount(m_format, m_height);
  texels.resize(size);
  m_savedData = std::move(texels);
  m_pitch = pitch;
  CLog::Log(LOGDEBUG, "CD3DTexture::SaveTexture - kept %ux%u for the next device", m_width,
            m_height);
}

// Does nothing if a texture has been made in the meantime. The saved copy is dropped in every
// case, so a restore that fails is not tried again.
void CD3DTexture::RestoreTexture()
{
  if (!m_texture && !m_savedData.empty())
  {
    if (!CreateInternal(m_savedData.data(), m_pitch))
      CLog::Log(LOGERROR, "%s: failed restore texture", "CD3DTexture::RestoreTexture");
  }
  m_savedData.clear();
  m_pitch = 0;
}

void CD3DTexture::OnDestroyDevice()
{
  // Must come before the release, which deletes the texture and empties the shadow that saving
  // reads from.
  SaveTexture();
  ReleaseObjects();
}

void CD3DTexture::OnCreateDevice()
{
  RestoreTexture();
}

// ----------------------------------------------------------------- CD3DEffect

CD3DEffect::~CD3DEffect()
{
  Release();
}

// The source and defines are kept because OnCreateDevice compiles them again for a new device.
// Null defines mean none.
bool CD3DEffect::Create(const std::string& effectString, const DefinesMap* defines)
{
  Release();
  m_effectString = effectString;
  m_defines = defines ? *defines : DefinesMap();
  if (!CreateEffect())
    return false;
  Register();
  return true;
}

void CD3DEffect::Release()
{
  Unregister();
  ReleaseEffect();
}

// Leaves the source, the defines and the registration in place so that CreateEffect can rebuild.
// The unit assignments go too, since sampler uniforms belong to the program.
void CD3DEffect::ReleaseEffect()
{
  if (!OnDeviceThread([this] {
        if (m_effect)
          glDeleteProgram(m_effect);
      }))
  {
    // Nothing to free: the names died with the context.
  }
  m_effect = 0;
  m_textureUnits.clear();
}

// Compiles one source twice, with VERTEX_SHADER and then PIXEL_SHADER defined, so the effect's
// text chooses its stage by preprocessor tests.
bool CD3DEffect::CreateEffect()
{
  ReleaseEffect();
  // The version line has to stay first; the stage and the defines follow it.
  std::string version = "#version 300 es\n";
  std::string body = m_effectString;
  // A version line in the source replaces the default and is cut from the body. It is always made
  // to end in a line break, or the first define would run into it.
  if (body.rfind("#version", 0) == 0)
  {
    const std::size_t end = body.find('\n');
    version = body.substr(0, end == std::string::npos ? body.size() : end + 1);
    if (version.back() != '\n')
      version += '\n';
    body = end == std::string::npos ? std::string() : body.substr(end + 1);
  }
  std::string defines;
  // A pair A and 2 becomes "#define A 2"; a name with an empty value becomes a bare define.
  for (const auto& [name, value] : m_defines)
    defines += value.empty() ? "#define " + name + "\n" : "#define " + name + " " + value + "\n";

  std::string errors;
  bool compiled = false;
  const bool ran = OnDeviceThread([&] {
    const GLuint vertex = CGLESDevice::CompileStage(
        GL_VERTEX_SHADER, version + "#define VERTEX_SHADER\n" + defines + body, errors);
    if (!vertex)
      return;
    const GLuint pixel = CGLESDevice::CompileStage(
        GL_FRAGMENT_SHADER, version + "#define PIXEL_SHADER\n" + defines + body, errors);
    if (!pixel)
    {
      glDeleteShader(vertex);
      return;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, pixel);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here; GL frees them together with the program.
    glDeleteShader(vertex);
    glDeleteShader(pixel);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
      GLint length = 0;
      glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
      // At least one byte is kept so that a log length of 0 still leaves a terminated buffer; the
      // resize below trims the text at its terminator.
      errors.assign(static_cast<std::size_t>(std::max(length, 1)), '\0');
      glGetProgramInfoLog(program, length, nullptr, errors.data());
      errors.resize(std::strlen(errors.c_str()));
      glDeleteProgram(program);
      return;
    }
    m_effect = program;
    compiled = true;
  });
  if (compiled)
    return true;
  if (ran && !errors.empty())
    CLog::Log(LOGERROR, "CD3DEffect::CreateEffect(): %s", errors.c_str());
  else
    CLog::Log(LOGERROR, "CD3DEffect::CreateEffect(): call to D3DXCreateEffect() failed with %ld",
              static_cast<long>(E_FAIL));
  return false;
}

// Gives each sampler name a texture unit on first use and keeps it: the first name gets 0, the
// second 1. Returns false without a program, without a usable view, or when the linked program has
// no such active uniform.
bool CD3DEffect::SetTexture(const std::string& name, CD3DTexture& texture)
{
  if (!m_effect)
    return false;
  const unsigned int view = texture.GetShaderResource();
  bool set = false;
  OnDeviceThread([&] {
    const GLint location = glGetUniformLocation(m_effect, name.c_str());
    if (location < 0 || !view)
      return;
    auto it = m_textureUnits.find(name);
    const int unit = it != m_textureUnits.end() ? it->second
                                                : static_cast<int>(m_textureUnits.size());
    m_textureUnits[name] = unit;
    GLint current = 0;
    // glUniform1i acts on the current program, so the effect is made current for that call and the
    // previous program is put back.
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    glUseProgram(m_effect);
    glUniform1i(location, unit);
    glUseProgram(static_cast<GLuint>(current));
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, view);
    // Unit 0 is made active again because the other bind calls here do not select a unit and work
    // on whichever is active.
    glActiveTexture(GL_TEXTURE0);
    set = true;
  });
  return set;
}

// The program stays current afterwards; nothing here restores the one before.
void CD3DEffect::Apply()
{
  if (!m_effect)
    return;
  OnDeviceThread([this] { glUseProgram(m_effect); });
}

void CD3DEffect::OnDestroyDevice()
{
  ReleaseEffect();
}

void CD3DEffect::OnCreateDevice()
{
  CreateEffect();
}

// ----------------------------------------------------------------- CD3DBuffer

CD3DBuffer::~CD3DBuffer()
{
  Release();
}

bool CD3DBuffer::Create(unsigned int bindFlags, unsigned int count, unsigned int elementSize,
                        DXGI_FORMAT format, D3D11_USAGE usage, const void* data)
{
  m_bindFlags = bindFlags;
  m_format = format;
  m_usage = usage;
  // An explicit element size wins over the format. With a size of 0 and R16_UNORM the stride is 16
  // / 8 = 2, so 6 elements take 12 bytes.
  m_stride = elementSize ? elementSize : D3DBitsPerPixel(format) / 8;
  m_byteWidth = m_stride * count;
  m_cpuFlags = CpuAccessFlags(m_usage);

  Release();
  if (!CreateBuffer(data))
    return false;
  Register();
  return true;
}

bool CD3DBuffer::CreateBuffer(const void* data)
{
  // Zero width covers both a count of 0 and a format of unknown size. Immutable buffers need their
  // data now, as Map will refuse them.
  if (m_byteWidth == 0 || (m_usage == D3D11_USAGE_IMMUTABLE && !data))
    return false;
  GLenum hint = GL_STATIC_DRAW;
  if (m_usage == D3D11_USAGE_DYNAMIC)
    hint = GL_DYNAMIC_DRAW;
  else if (m_usage == D3D11_USAGE_STAGING)
    hint = GL_STREAM_READ;
  bool made = false;
  OnDeviceThread([&] {
    const GLuint buffer = CreateGLBuffer(m_byteWidth, data, hint);
    if (!buffer)
      return;
    m_buffer = buffer;
    made = true;
  });
  return made;
}

void CD3DBuffer::Release()
{
  Unregister();
  // The mapping is ended while the buffer still exists; any pointer from Map is dead from here on.
  Unmap();
  if (!OnDeviceThread([this] { DeleteBuffer(m_buffer); }))
    m_buffer = 0;
}

// Unlike CD3DTexture::Lock this maps the GL buffer itself, so the pointer is valid only until
// Unmap. One mapping at a time is allowed, and the whole buffer is always mapped.
bool CD3DBuffer::Map(D3D11_MAP mapType, D3D11_MAPPED_SUBRESOURCE* mapped)
{
  if (!m_buffer || !mapped || m_mapped)
    return false;
  const bool reads = mapType == D3D11_MAP_READ || mapType == D3D11_MAP_READ_WRITE;
  const bool writes = mapType != D3D11_MAP_READ;
  if ((reads && !(m_cpuFlags & D3D11_CPU_ACCESS_READ)) ||
      (writes && !(m_cpuFlags & D3D11_CPU_ACCESS_WRITE)))
    return false;
  // Dynamic buffers must say how they write: discard or no-overwrite.
  if (m_usage == D3D11_USAGE_DYNAMIC && mapType == D3D11_MAP_WRITE)
    return false;
  GLbitfield access = 0;
  switch (mapType)
  {
    case D3D11_MAP_READ:
      access = GL_MAP_READ_BIT;
      break;
    case D3D11_MAP_WRITE:
      access = GL_MAP_WRITE_BIT;
      break;
    case D3D11_MAP_READ_WRITE:
      access = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
      break;
    // The old contents become undefined, so the driver can hand out fresh storage rather than wait
    // for the GPU; the caller must rewrite whatever it still needs.
    case D3D11_MAP_WRITE_DISCARD:
      access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
      break;
    // GL does not wait for pending draws here, so the caller must write only to ranges the GPU is
    // not using.
    case D3D11_MAP_WRITE_NO_OVERWRITE:
      access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
      break;
    default:
      return false;
  }
  void* pointer = nullptr;
  OnDeviceThread([&] {
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_buffer);
    pointer = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(m_byteWidth),
                               access);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  });
  if (!pointer)
    return false;
  mapped->pData = pointer;
  mapped->RowPitch = m_byteWidth;
  mapped->DepthPitch = m_byteWidth;
  m_mapped = true;
  return true;
}

// Does nothing unless a Map succeeded, so Release and OnDestroyDevice can call it freely.
void CD3DBuffer::Unmap()
{
  if (!m_mapped)
    return;
  m_mapped = false;
  OnDeviceThread([this] {
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_buffer);
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  });
}

void CD3DBuffer::OnDestroyDevice()
{
  if (!m_buffer)
    return;
  // GL refuses to map a buffer that is already mapped, so an open mapping has to end before the
  // contents are read below.
  Unmap();
  m_data.clear();
  OnDeviceThread([this] {
    glBindBuffer(GL_COPY_READ_BUFFER, m_buffer);
    const void* pointer = glMapBufferRange(GL_COPY_READ_BUFFER, 0,
                                           static_cast<GLsizeiptr>(m_byteWidth), GL_MAP_READ_BIT);
    if (pointer)
    {
      const auto* bytes = static_cast<const unsigned char*>(pointer);
      m_data.assign(bytes, bytes + m_byteWidth);
      glUnmapBuffer(GL_COPY_READ_BUFFER);
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    DeleteBuffer(m_buffer);
  });
  // Covers the case where the work could not run; the name is meaningless to the next device.
  m_buffer = 0;
}

void CD3DBuffer::OnCreateDevice()
{
  // The size and usage are still in the members, so the saved bytes are enough. If nothing could
  // be read at device loss, the buffer stays empty until Create.
  if (!m_buffer && !m_data.empty())
  {
    CreateBuffer(m_data.data());
    m_data.clear();
  }
}

// ----------------------------------------------------------- CD3DVertexShader

CD3DVertexShader::~CD3DVertexShader()
{
  // Release does not unregister, because OnDestroyDevice also uses it and the object must still
  // hear about the next device. The destructor therefore does so itself.
  Unregister();
  Release();
  m_VSBuffer.clear();
  m_elements.clear();
  m_semanticNames.clear();
}

// Takes GLSL source text and a description of one vertex buffer's elements. Both are copied, so
// that OnCreateDevice can rebuild without the caller.
bool CD3DVertexShader::Create(const void* code, std::size_t codeSize,
                              const D3D11_INPUT_ELEMENT_DESC* elements, unsigned int elementCount)
{
  Release();
  if (!HasDevice())
    return false;
  if (!code || codeSize == 0 || (elementCount && !elements))
  {
    CLog::Log(LOGERROR, "CD3DVertexShader::Create - Failed to load the vertex shader.");
    return false;
  }
  m_VSBuffer.assign(static_cast<const char*>(code), codeSize);
  // Cuts the text at its first zero byte, so a size that counts the terminator does no harm.
  m_VSBuffer.resize(std::strlen(m_VSBuffer.c_str()));

  m_elements.assign(elements, elements + elementCount);
  // The names must outlive the caller's array.
  m_semanticNames.clear();
  for (const D3D11_INPUT_ELEMENT_DESC& element : m_elements)
    m_semanticNames.emplace_back(element.SemanticName ? element.SemanticName : "");
  // Done in a second loop, after the name list has stopped growing: a reallocation would move the
  // strings and leave earlier pointers dangling.
  for (std::size_t i = 0; i < m_elements.size(); ++i)
    m_elements[i].SemanticName = m_semanticNames[i].c_str();

  m_inited = CreateInternal();
  if (m_inited)
    Register();
  return m_inited;
}

bool CD3DVertexShader::CreateInternal()
{
  if (!CreateStage(GL_VERTEX_SHADER, m_VSBuffer, m_VS,
                   "CD3DVertexShader::CreateInternal - Create the vertex shader.",
                   "CD3DVertexShader::CreateInternal - Failed to Create the vertex shader."))
    return false;

  CLog::Log(LOGDEBUG, "CD3DVertexShader::CreateInternal - create the input layout.");
  bool made = false;
  AttributeFormat format{};
  bool valid = true;
  // Every element must come from slot 0 and have a known format. The converted format is discarded
  // here and looked up again when a buffer is bound.
  for (const D3D11_INPUT_ELEMENT_DESC& element : m_elements)
    valid = valid && element.InputSlot == 0 && FindAttributeFormat(element.Format, format);
  if (valid)
    OnDeviceThread([&] {
      // Only the vertex array name is made now; its attributes need a buffer, stride and offset,
      // which BindVertexBuffer supplies.
      GLuint layout = 0;
      glGenVertexArrays(1, &layout);
      m_inputLayout = layout;
      made = layout != 0;
    });
  if (!made)
  {
    CLog::Log(LOGERROR, "CD3DVertexShader::CreateInternal - Failed to create the input layout.");
    return false;
  }
  return true;
}

// Fills the vertex array for one buffer and leaves it bound for drawing. offset is the byte
// position of the first vertex.
void CD3DVertexShader::BindVertexBuffer(unsigned int buffer, unsigned int stride,
                                        std::size_t offset) const
{
  if (!m_inputLayout)
    return;
  OnDeviceThread([&] {
    glBindVertexArray(m_inputLayout);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    unsigned int running = 0;
    for (std::size_t i = 0; i < m_elements.size(); ++i)
    {
      const D3D11_INPUT_ELEMENT_DESC& element = m_elements[i];
      AttributeFormat format{};
      FindAttributeFormat(element.Format, format);
      // An offset of all ones places the element right after the previous one. Three floats, four
      // bytes and two floats then start at 0, 12 and 16 and need a stride of 24.
      const unsigned int at = element.AlignedByteOffset == 0xFFFFFFFFu ? running
                                                                       : element.AlignedByteOffset;
      running = at + format.bytes;
      // Attributes are numbered by position in the element list, not by semantic name, so the
      // shader's input locations must follow the same order.
      const auto location = static_cast<GLuint>(i);
      // An element that does not fit within the stride would read into the next vertex, so it gets
      // a constant zero vector instead. With a stride of 20, an element at 16 taking 8 bytes is
      // such a case.
      if (!buffer || at + format.bytes > stride)
      {
        glDisableVertexAttribArray(location);
        glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 0.0f);
        continue;
      }
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, format.components, format.type, format.normalized,
                            static_cast<GLsizei>(stride),
                            reinterpret_cast<const void*>(offset + at));
    }
  });
}

void CD3DVertexShader::ReleaseObjects()
{
  if (!OnDeviceThread([this] {
        GLint bound = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
        if (m_inputLayout && static_cast<unsigned int>(bound) == m_inputLayout)
          glBindVertexArray(0);
        if (m_inputLayout)
          glDeleteVertexArrays(1, &m_inputLayout);
        if (m_VS)
          glDeleteShader(m_VS);
      }))
  {
    // The context went with its device and took the names along.
  }
  m_inputLayout = 0;
  m_VS = 0;
}

void CD3DVertexShader::Release()
{
  // Tests the names as well as the flag, because a compiled stage whose input layout was refused
  // leaves m_VS set with m_inited false.
  if (m_inited || m_VS || m_inputLayout)
    ReleaseObjects();
  m_inited = false;
}

void CD3DVertexShader::OnDestroyDevice()
{
  Release();
}

void CD3DVertexShader::OnCreateDevice()
{
  // The source survives device loss, but CreateStage empties it after a failed compile, so broken
  // code is not retried.
  if (!m_VSBuffer.empty() && !m_VS)
    m_inited = CreateInternal();
}

// ------------------------------------------------------------ CD3DPixelShader

CD3DPixelShader::~CD3DPixelShader()
{
  // As with the vertex shader, Release leaves the registration in place, so it has to be ended
  // here.
  Unregister();
  Release();
  m_PSBuffer.clear();
}

bool CD3DPixelShader::Create(const void* code, std::size_t codeSize)
{
  Release();
  m_inited = false;
  if (!HasDevice())
    return false;
  if (!code || codeSize == 0)
  {
    CLog::Log(LOGERROR, "CD3DPixelShader::Create - Failed to load the pixel shader.");
    return false;
  }
  m_PSBuffer.assign(static_cast<const char*>(code), codeSize);
  // Trims at the first zero byte, so that a terminator counted in the size is not passed on.
  m_PSBuffer.resize(std::strlen(m_PSBuffer.c_str()));
  m_inited = CreateInternal();
  if (m_inited)
    Register();
  return m_inited;
}

bool CD3DPixelShader::CreateInternal()
{
  return CreateStage(GL_FRAGMENT_SHADER, m_PSBuffer, m_PS,
                     "CD3DPixelShader::CreateInternal - Create the pixel shader.",
                     "CD3DPixelShader::CreateInternal - Failed to Create the pixel shader.");
}

void CD3DPixelShader::ReleaseObjects()
{
  if (!OnDeviceThread([this] {
        if (m_PS)
          glDeleteShader(m_PS);
      }))
  {
    // The context went with its device and took the names along.
  }
  m_PS = 0;
}

void CD3DPixelShader::Release()
{
  if (m_PS)
    ReleaseObjects();
  m_inited = false;
}

void CD3DPixelShader::OnDestroyDevice()
{
  // The source is kept for OnCreateDevice, and the object stays registered to receive that call.
  Release();
}

void CD3DPixelShader::OnCreateDevice()
{
  if (!m_PSBuffer.empty() && !m_PS)
    m_inited = CreateInternal();
}

// ----------------------------------------------------------------- CD3DHelper

void CD3DHelper::DrawQuad(const CPoint points[4], std::uint32_t color, unsigned int numViews,
                          const unsigned int* views, const CRect* coords, GuiShaderMethod method)
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  CGUIShaderDX* shader = renderSystem ? renderSystem->GetGUIShader() : nullptr;
  if (!shader)
    return;

  // The colour is packed as 0xAARRGGBB: 0x80FF0000 gives an alpha of 128 / 255, about 0.5, with
  // red at 1.0.
  const float a = static_cast<float>((color >> 24) & 0xFF) / 255.0f;
  const float r = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
  const float g = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
  const float b = static_cast<float>(color & 0xFF) / 255.0f;
  // Null coordinates stand for the whole texture.
  const CRect uv = coords ? *coords : CRect(0.0f, 0.0f, 1.0f, 1.0f);

  auto vertex = [&](const CPoint& point, float u, float v) {
    GuiVertex out;
    out.x = point.x;
    out.y = point.y;
    out.z = 0.0f;
    out.r = r;
    out.g = g;
    out.b = b;
    out.a = a;
    out.u = u;
    out.v = v;
    return out;
  };
  // Texture corners go by index, so points must run around the quad starting at the one that takes
  // (x1, y1); another order would mirror or twist the picture.
  const GuiVertex v0 = vertex(points[0], uv.x1, uv.y1);
  const GuiVertex v1 = vertex(points[1], uv.x2, uv.y1);
  const GuiVertex v2 = vertex(points[2], uv.x2, uv.y2);
  const GuiVertex v3 = vertex(points[3], uv.x1, uv.y2);

  const bool textured = numViews != 0 && views != nullptr;
  // Without views the requested method is ignored and Default is used, as there is nothing to
  // sample.
  shader->Begin(textured ? method : GuiShaderMethod::Default);
  if (textured && shader->IsInitialized())
    shader->SetShaderResources(0, numViews, views);
  shader->DrawQuad(v0, v1, v2, v3);
}

void CD3DHelper::DrawQuad(const CRect& rect, std::uint32_t color, unsigned int numViews,
                          const unsigned int* views, const CRect* coords, GuiShaderMethod method)
{
  // Corners run from (x1, y1) along the top edge and back along the bottom, the order the overload
  // above pairs with texture coordinates.
  const CPoint points[4] = {CPoint(rect.x1, rect.y1), CPoint(rect.x2, rect.y1),
                            CPoint(rect.x2, rect.y2), CPoint(rect.x1, rect.y2)};
  DrawQuad(points, color, numViews, views, coords, method);
}
