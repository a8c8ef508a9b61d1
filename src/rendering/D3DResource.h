#pragma once

#include "compat/render/D3DTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CPoint;
class CRect;
enum class GuiShaderMethod : int;

// Size in bits of one texel (or element) of a format; block formats give the
// average per texel (BC1: 4, BC2/BC3: 8). 0 for formats not in the table.
unsigned int D3DBitsPerPixel(DXGI_FORMAT format);

// An object owning device objects that must live through a change of
// device. It registers with the render system after a successful creation
// and unregisters on release and destruction.
class ID3DResource
{
public:
  virtual ~ID3DResource() = default;
  // The device is about to go: release device objects, keep what is needed
  // to make them again.
  virtual void OnDestroyDevice() {}
  // A new device exists: make the objects again.
  virtual void OnCreateDevice() {}
  virtual void OnLostDevice() {}
  virtual void OnResetDevice() {}

protected:
  void Register();
  void Unregister();
  bool IsRegistered() const { return m_registered; }

private:
  bool m_registered = false;
};

// A 2D texture. Its shader resource view is the GL texture, its render
// target view a framebuffer with the texture attached; both are made on
// first use. BGRA formats are stored as RGBA with the channels swapped on
// the way in and out, so that drawing into a texture and sampling it agree.
class CD3DTexture : public ID3DResource
{
public:
  CD3DTexture() = default;
  ~CD3DTexture() override;
  CD3DTexture(const CD3DTexture&) = delete;
  CD3DTexture& operator=(const CD3DTexture&) = delete;

  bool Create(unsigned int width, unsigned int height, unsigned int mipLevels, D3D11_USAGE usage,
              DXGI_FORMAT format, const void* pixels = nullptr, unsigned int srcPitch = 0);
  void Release();

  // Maps the texels for CPU access (DYNAMIC: writes only; STAGING: reads
  // and writes). Render thread only.
  bool Lock(unsigned int level, D3D11_MAPPED_SUBRESOURCE* mapped, D3D11_MAP mapType);
  void Unlock(unsigned int level);

  // Writes texels into a region (null: the whole texture) of a DEFAULT
  // texture, rows `rowPitch` bytes apart. Not for block formats.
  bool UpdateSubresource(const D3D11_BOX* box, const void* data, unsigned int rowPitch);
  // Copies a region (null: the whole source) of a texture of the same
  // format to (dstX, dstY). Not for block formats.
  bool CopySubresourceRegion(unsigned int dstX, unsigned int dstY, CD3DTexture& source,
                             const D3D11_BOX* box);

  unsigned int GetShaderResource();
  unsigned int GetRenderTarget();

  unsigned int Get() const { return m_texture; }
  unsigned int GetWidth() const { return m_width; }
  unsigned int GetHeight() const { return m_height; }
  unsigned int GetMipLevels() const { return m_mipLevels; }
  DXGI_FORMAT GetFormat() const { return m_format; }
  D3D11_USAGE GetUsage() const { return m_usage; }
  unsigned int GetBindFlags() const { return m_bindFlags; }
  unsigned int GetCPUAccessFlags() const { return m_cpuFlags; }
  // Row pitch of the texels as the texture keeps them.
  unsigned int GetPitch() const;

  void SaveTexture();
  void RestoreTexture();
  // The copy kept while the device is gone.
  bool HasSavedData() const { return !m_savedData.empty(); }
  std::size_t GetSavedSize() const { return m_savedData.size(); }
  unsigned int GetSavedPitch() const { return m_pitch; }

  void OnDestroyDevice() override;
  void OnCreateDevice() override;

protected:
  bool CreateInternal(const void* pixels, unsigned int srcPitch);
  void ReleaseObjects();
  bool Upload(const unsigned char* pixels, unsigned int pitch);
  bool ReadTexels(std::vector<unsigned char>& texels, unsigned int& pitch);

  unsigned int m_width = 0;
  unsigned int m_height = 0;
  unsigned int m_mipLevels = 1;
  D3D11_USAGE m_usage = D3D11_USAGE_DEFAULT;
  DXGI_FORMAT m_format = DXGI_FORMAT_B8G8R8A8_UNORM;
  unsigned int m_pitch = 0;
  unsigned int m_bindFlags = 0;
  unsigned int m_cpuFlags = 0;

  unsigned int m_texture = 0;
  bool m_viewMade = false;
  unsigned int m_renderTarget = 0;

  // CPU copy of the texels for mapping (DYNAMIC and STAGING) and for formats
  // the device cannot read back; m_shadowPitch per row.
  std::vector<unsigned char> m_shadow;
  unsigned int m_shadowPitch = 0;
  D3D11_MAP m_mapped = static_cast<D3D11_MAP>(0);

  std::vector<unsigned char> m_savedData;
};

// An effect: one GLSL ES program made from a source text holding both
// stages. The vertex stage is compiled with VERTEX_SHADER defined, the pixel
// stage with PIXEL_SHADER defined; the effect's defines follow the #version
// line in map order. Texture variables are sampler uniforms.
class CD3DEffect : public ID3DResource
{
public:
  using DefinesMap = std::map<std::string, std::string>;

  CD3DEffect() = default;
  ~CD3DEffect() override;
  CD3DEffect(const CD3DEffect&) = delete;
  CD3DEffect& operator=(const CD3DEffect&) = delete;

  bool Create(const std::string& effectString, const DefinesMap* defines);
  void Release();
  // Binds the texture's view to the sampler variable of that name.
  bool SetTexture(const std::string& name, CD3DTexture& texture);
  bool CreateEffect();
  // The linked program (0 none); it is made current by Apply.
  unsigned int Get() const { return m_effect; }
  void Apply();
  const DefinesMap& GetDefines() const { return m_defines; }

  void OnDestroyDevice() override;
  void OnCreateDevice() override;

private:
  void ReleaseEffect();

  std::string m_effectString;
  unsigned int m_effect = 0;
  DefinesMap m_defines;
  std::map<std::string, int> m_textureUnits;
};

// A vertex, index or constant buffer (a GL buffer; constant buffers are
// uniform blocks laid out std140).
class CD3DBuffer : public ID3DResource
{
public:
  CD3DBuffer() = default;
  ~CD3DBuffer() override;
  CD3DBuffer(const CD3DBuffer&) = delete;
  CD3DBuffer& operator=(const CD3DBuffer&) = delete;

  bool Create(unsigned int bindFlags, unsigned int count, unsigned int elementSize,
              DXGI_FORMAT format, D3D11_USAGE usage, const void* data = nullptr);
  void Release();
  bool CreateBuffer(const void* data);

  // CPU access as the usage allows (DYNAMIC: writes; STAGING: reads and
  // writes). Render thread only.
  bool Map(D3D11_MAP mapType, D3D11_MAPPED_SUBRESOURCE* mapped);
  void Unmap();

  unsigned int Get() const { return m_buffer; }
  unsigned int GetStride() const { return m_stride; }
  unsigned int GetByteWidth() const { return m_byteWidth; }
  DXGI_FORMAT GetFormat() const { return m_format; }
  D3D11_USAGE GetUsage() const { return m_usage; }
  unsigned int GetBindFlags() const { return m_bindFlags; }
  bool HasSavedData() const { return !m_data.empty(); }

  void OnDestroyDevice() override;
  void OnCreateDevice() override;

private:
  unsigned int m_bindFlags = 0;
  unsigned int m_byteWidth = 0;
  unsigned int m_stride = 0;
  DXGI_FORMAT m_format = DXGI_FORMAT_UNKNOWN;
  D3D11_USAGE m_usage = D3D11_USAGE_DEFAULT;
  unsigned int m_buffer = 0;
  unsigned int m_cpuFlags = 0;
  bool m_mapped = false;
  std::vector<unsigned char> m_data;
};

// A vertex stage from GLSL ES 3.00 source (the "bytecode") and its input
// layout (a vertex array object with the element descriptions).
class CD3DVertexShader : public ID3DResource
{
public:
  CD3DVertexShader() = default;
  ~CD3DVertexShader() override;
  CD3DVertexShader(const CD3DVertexShader&) = delete;
  CD3DVertexShader& operator=(const CD3DVertexShader&) = delete;

  bool Create(const void* code, std::size_t codeSize, const D3D11_INPUT_ELEMENT_DESC* elements,
              unsigned int elementCount);
  void Release();
  bool IsInited() const { return m_inited; }

  unsigned int Get() const { return m_VS; }
  unsigned int GetInputLayout() const { return m_inputLayout; }
  const std::vector<D3D11_INPUT_ELEMENT_DESC>& GetElements() const { return m_elements; }
  // Points the layout's attributes at the buffer bound as GL_ARRAY_BUFFER,
  // `stride` bytes per vertex from `offset`. Elements that do not fit in
  // the stride read as zero.
  void BindVertexBuffer(unsigned int buffer, unsigned int stride, std::size_t offset) const;

  void OnDestroyDevice() override;
  void OnCreateDevice() override;

private:
  bool CreateInternal();
  void ReleaseObjects();

  std::string m_VSBuffer;
  std::vector<D3D11_INPUT_ELEMENT_DESC> m_elements;
  std::vector<std::string> m_semanticNames;
  unsigned int m_VS = 0;
  unsigned int m_inputLayout = 0;
  bool m_inited = false;
};

// A pixel stage from GLSL ES 3.00 source.
class CD3DPixelShader : public ID3DResource
{
public:
  CD3DPixelShader() = default;
  ~CD3DPixelShader() override;
  CD3DPixelShader(const CD3DPixelShader&) = delete;
  CD3DPixelShader& operator=(const CD3DPixelShader&) = delete;

  bool Create(const void* code, std::size_t codeSize);
  void Release();
  bool IsInited() const { return m_inited; }
  unsigned int Get() const { return m_PS; }

  void OnDestroyDevice() override;
  void OnCreateDevice() override;

private:
  bool CreateInternal();
  void ReleaseObjects();

  std::string m_PSBuffer;
  unsigned int m_PS = 0;
  bool m_inited = false;
};

namespace CD3DHelper
{
// Draws one quad through the GUI shader. points go round it from the
// top-left; views are GL texture names; coords (u1, v1, u2, v2) default to
// the whole texture. Without views the quad is plain colour whatever the
// method.
void DrawQuad(const CPoint points[4], std::uint32_t color, unsigned int numViews,
              const unsigned int* views, const CRect* coords, GuiShaderMethod method);
// The axis-aligned form: corners of rect.
void DrawQuad(const CRect& rect, std::uint32_t color, unsigned int numViews,
              const unsigned int* views, const CRect* coords, GuiShaderMethod method);
} // namespace CD3DHelper
