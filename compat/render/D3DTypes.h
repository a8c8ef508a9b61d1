#pragma once

#include <cstdint>

// The handful of Direct3D / DXGI values the render code speaks in, kept as
// plain numbers so that format tables, usage flags and status codes mean the
// same on the GLES stand-in as the callers expect.

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DXGI_STATUS_OCCLUDED = 0x087A0001;
constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001u);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002u);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004u);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = static_cast<HRESULT>(0x887A0005u);
constexpr HRESULT DXGI_ERROR_DEVICE_RESET = static_cast<HRESULT>(0x887A0007u);

constexpr bool SUCCEEDED(HRESULT hr)
{
  return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
  return hr < 0;
}

// Present flags.
constexpr unsigned int DXGI_PRESENT_TEST = 0x1;
constexpr unsigned int DXGI_PRESENT_RESTART = 0x4;

// A rectangle of pixels from the top-left corner, right and bottom excluded.
struct RECT
{
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
};

// What a frame changed, for Present1: no dirty rectangles means the whole
// back buffer. The rest of the back buffer holds what the last frame did.
struct DXGI_PRESENT_PARAMETERS
{
  unsigned int DirtyRectsCount = 0;
  const RECT* pDirtyRects = nullptr;
};

enum DXGI_FORMAT : unsigned int
{
  DXGI_FORMAT_UNKNOWN = 0,
  DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
  DXGI_FORMAT_R32G32B32_FLOAT = 6,
  DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
  DXGI_FORMAT_R32G32_FLOAT = 16,
  DXGI_FORMAT_R10G10B10A2_UNORM = 24,
  DXGI_FORMAT_R8G8B8A8_UNORM = 28,
  DXGI_FORMAT_R16G16_UNORM = 35,
  DXGI_FORMAT_D32_FLOAT = 40,
  DXGI_FORMAT_R32_FLOAT = 41,
  DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
  DXGI_FORMAT_R8G8_UNORM = 49,
  DXGI_FORMAT_R16_FLOAT = 54,
  DXGI_FORMAT_D16_UNORM = 55,
  DXGI_FORMAT_R16_UNORM = 56,
  DXGI_FORMAT_R8_UNORM = 61,
  DXGI_FORMAT_A8_UNORM = 65,
  DXGI_FORMAT_BC1_UNORM = 71,
  DXGI_FORMAT_BC2_UNORM = 74,
  DXGI_FORMAT_BC3_UNORM = 77,
  DXGI_FORMAT_B8G8R8A8_UNORM = 87,
  DXGI_FORMAT_B8G8R8X8_UNORM = 88,
};

// D3D11_FORMAT_SUPPORT bits.
enum D3D11_FORMAT_SUPPORT : unsigned int
{
  D3D11_FORMAT_SUPPORT_BUFFER = 0x1,
  D3D11_FORMAT_SUPPORT_IA_VERTEX_BUFFER = 0x2,
  D3D11_FORMAT_SUPPORT_IA_INDEX_BUFFER = 0x4,
  D3D11_FORMAT_SUPPORT_TEXTURE2D = 0x20,
  D3D11_FORMAT_SUPPORT_SHADER_LOAD = 0x100,
  D3D11_FORMAT_SUPPORT_SHADER_SAMPLE = 0x200,
  D3D11_FORMAT_SUPPORT_MIP = 0x1000,
  D3D11_FORMAT_SUPPORT_RENDER_TARGET = 0x4000,
  D3D11_FORMAT_SUPPORT_BLENDABLE = 0x8000,
  D3D11_FORMAT_SUPPORT_DEPTH_STENCIL = 0x10000,
};

enum D3D11_USAGE : unsigned int
{
  D3D11_USAGE_DEFAULT = 0,
  D3D11_USAGE_IMMUTABLE = 1,
  D3D11_USAGE_DYNAMIC = 2,
  D3D11_USAGE_STAGING = 3,
};

enum D3D_FEATURE_LEVEL : unsigned int
{
  D3D_FEATURE_LEVEL_9_1 = 0x9100,
  D3D_FEATURE_LEVEL_9_2 = 0x9200,
  D3D_FEATURE_LEVEL_9_3 = 0x9300,
  D3D_FEATURE_LEVEL_10_0 = 0xa000,
  D3D_FEATURE_LEVEL_10_1 = 0xa100,
  D3D_FEATURE_LEVEL_11_0 = 0xb000,
  D3D_FEATURE_LEVEL_11_1 = 0xb100,
};

// Pixels from the top-left corner of the target, y downwards.
struct D3D11_VIEWPORT
{
  float TopLeftX = 0.0f;
  float TopLeftY = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;
  float MinDepth = 0.0f;
  float MaxDepth = 1.0f;
};

// Colour write mask bits.
enum D3D11_COLOR_WRITE_ENABLE : unsigned int
{
  D3D11_COLOR_WRITE_ENABLE_RED = 1,
  D3D11_COLOR_WRITE_ENABLE_GREEN = 2,
  D3D11_COLOR_WRITE_ENABLE_BLUE = 4,
  D3D11_COLOR_WRITE_ENABLE_ALPHA = 8,
  D3D11_COLOR_WRITE_ENABLE_ALL = 15,
};

// A display mode of an output; a refresh of 0/0 means "any rate".
struct DXGI_MODE_DESC
{
  unsigned int Width = 0;
  unsigned int Height = 0;
  unsigned int RefreshNumerator = 0;
  unsigned int RefreshDenominator = 0;
  DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
  bool Interlaced = false; // scan-line order upper field first, else progressive
};

// Device-object vocabulary of the resources. GL names (textures, buffers, shaders, programs,
// framebuffers) stand where the device interfaces would be: 0 is "none".

enum D3D11_BIND_FLAG : unsigned int
{
  D3D11_BIND_VERTEX_BUFFER = 0x1,
  D3D11_BIND_INDEX_BUFFER = 0x2,
  D3D11_BIND_CONSTANT_BUFFER = 0x4,
  D3D11_BIND_SHADER_RESOURCE = 0x8,
  D3D11_BIND_RENDER_TARGET = 0x20,
};

enum D3D11_CPU_ACCESS_FLAG : unsigned int
{
  D3D11_CPU_ACCESS_WRITE = 0x10000,
  D3D11_CPU_ACCESS_READ = 0x20000,
};

enum D3D11_MAP : unsigned int
{
  D3D11_MAP_READ = 1,
  D3D11_MAP_WRITE = 2,
  D3D11_MAP_READ_WRITE = 3,
  D3D11_MAP_WRITE_DISCARD = 4,
  D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

struct D3D11_MAPPED_SUBRESOURCE
{
  void* pData = nullptr;
  unsigned int RowPitch = 0;
  unsigned int DepthPitch = 0;
};

// A region of a texture: [left, right) x [top, bottom), depth [front, back).
struct D3D11_BOX
{
  unsigned int left = 0;
  unsigned int top = 0;
  unsigned int front = 0;
  unsigned int right = 0;
  unsigned int bottom = 0;
  unsigned int back = 1;
};

enum D3D11_INPUT_CLASSIFICATION : unsigned int
{
  D3D11_INPUT_PER_VERTEX_DATA = 0,
  D3D11_INPUT_PER_INSTANCE_DATA = 1,
};

// One vertex attribute. Element i of a layout feeds the vertex shader's
// input at location i.
struct D3D11_INPUT_ELEMENT_DESC
{
  const char* SemanticName = nullptr;
  unsigned int SemanticIndex = 0;
  DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
  unsigned int InputSlot = 0;
  unsigned int AlignedByteOffset = 0;
  D3D11_INPUT_CLASSIFICATION InputSlotClass = D3D11_INPUT_PER_VERTEX_DATA;
  unsigned int InstanceDataStepRate = 0;
};

enum D3D11_PRIMITIVE_TOPOLOGY : unsigned int
{
  D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
  D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
  D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
  D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
  D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
  D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};
