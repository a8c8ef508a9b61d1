#pragma once

#include "rendering/D3DResource.h"

#include <array>
#include <cstddef>

// One GUI vertex: position, colour (floats 0 to 1), two texture coordinates.
struct GuiVertex
{
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  float u = 0.0f, v = 0.0f;
  float u2 = 0.0f, v2 = 0.0f;
};
static_assert(sizeof(GuiVertex) == 44, "the vertex layout is 44 bytes");

// The pixel stage a draw uses; the value indexes the pixel shaders.
enum class GuiShaderMethod : int
{
  Default = 0,
  Texture = 1,
  Font = 2,
  TextureBlend = 3,
  MultiTextureBlend = 4,
  VideoTexture = 5,
  VideoContrastBrightness = 6,
  InterlacedEven = 7,
  InterlacedOdd = 8,
  CheckerboardEven = 9,
  CheckerboardOdd = 10,
};
constexpr int GuiShaderMethodCount = 11;

// A 4 x 4 matrix for row vectors (p' = p x M), translation in row 3.
struct GuiMatrix
{
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static GuiMatrix Identity() { return GuiMatrix(); }
  static GuiMatrix Translation(float x, float y, float z);
  static GuiMatrix Scaling(float x, float y, float z);
  // Left-handed off-centre perspective projection.
  static GuiMatrix PerspectiveOffCenterLH(float left, float right, float bottom, float top,
                                          float nearZ, float farZ);
  GuiMatrix operator*(const GuiMatrix& other) const;
  GuiMatrix Transposed() const;
  bool operator==(const GuiMatrix& other) const;
};

// The one pipeline the GUI draws through: a vertex stage for GuiVertex, a
// pixel stage per GuiShaderMethod (GLSL ES 3.00, each linked with the vertex
// stage into one program), the matrix and viewport uniform blocks, a linear
// and a point sampler with clamped addressing, and a four-vertex buffer for
// single quads. Render thread only.
class alignas(16) CGUIShaderDX
{
public:
  CGUIShaderDX() = default;
  ~CGUIShaderDX();
  CGUIShaderDX(const CGUIShaderDX&) = delete;
  CGUIShaderDX& operator=(const CGUIShaderDX&) = delete;

  bool Initialize();
  void Release();
  bool IsInitialized() const { return m_bCreated; }

  void Begin(GuiShaderMethod method);
  GuiShaderMethod GetMethod() const { return m_currentShader; }
  // Draws a quad given round from the top-left corner.
  void DrawQuad(const GuiVertex& v0, const GuiVertex& v1, const GuiVertex& v2, const GuiVertex& v3);
  void ApplyStateBlock();
  void ApplyChanges();
  void RebindVertexBuffer();

  // Binding and drawing with a caller's own buffers (GL buffer names): the
  // vertex buffer goes to slot 0 with the given stride; DrawIndexed takes the
  // bound index buffer (indexSize: 2 or 4 bytes per index).
  void BindVertexBuffer(unsigned int buffer, unsigned int stride, unsigned int offset);
  void BindIndexBuffer(unsigned int buffer, unsigned int indexSize, unsigned int offset);
  void SetTopology(D3D11_PRIMITIVE_TOPOLOGY topology);
  D3D11_PRIMITIVE_TOPOLOGY GetTopology() const { return m_topology; }
  void Draw(unsigned int vertexCount, unsigned int startVertex);
  void DrawIndexed(unsigned int indexCount, unsigned int startIndex, int baseVertex);
  // Textures (GL names, 0 unbinds) for the pixel stage from slot startSlot.
  void SetShaderResources(unsigned int startSlot, unsigned int count, const unsigned int* views);

  void Project(float& x, float& y, float& z);
  void UpdateClipTransform();

  void SetWorld(const GuiMatrix& value);
  void SetView(const GuiMatrix& value);
  void SetProjection(const GuiMatrix& value);
  void SetViewPort(const D3D11_VIEWPORT& viewPort);
  const GuiMatrix& GetWorld() const { return m_cbWorldViewProj.world; }
  const GuiMatrix& GetView() const { return m_cbWorldViewProj.view; }
  const GuiMatrix& GetProjection() const { return m_cbWorldViewProj.projection; }
  const D3D11_VIEWPORT& GetViewPort() const { return m_viewPort; }

  bool HardwareClipIsPossible() const { return m_clipPossible; }
  float GetClipXFactor() const { return m_clipXFactor; }
  float GetClipXOffset() const { return m_clipXOffset; }
  float GetClipYFactor() const { return m_clipYFactor; }
  float GetClipYOffset() const { return m_clipYOffset; }

  // The colour offset and scale the next matrix upload writes.
  static void GetColorRange(float& offset, float& scale);

private:
  struct WorldViewProj
  {
    GuiMatrix world;
    GuiMatrix view;
    GuiMatrix projection;
  };

  bool CreateBuffers();
  bool CreateSamplers();
  bool CreatePrograms();
  // The method's program for the current colour range, linked on first
  // use; 0 when it cannot link.
  unsigned int Program(int method);
  void ReleasePrograms();
  void BindSamplers();
  void PointAttributes(std::size_t byteOffset);
  void PointPendingAttributes();
  const GuiMatrix& WorldViewProjection();

  D3D11_VIEWPORT m_viewPort;
  WorldViewProj m_cbWorldViewProj;
  bool m_bCreated = false;
  unsigned int m_pSampLinear = 0;
  unsigned int m_pSampPoint = 0;
  CD3DVertexShader m_vertexShader;
  // Limited-range stages first, then the full-range ones.
  std::array<CD3DPixelShader, 2 * GuiShaderMethodCount> m_pixelShader;
  std::array<unsigned int, 2 * GuiShaderMethodCount> m_programs{};
  std::array<bool, 2 * GuiShaderMethodCount> m_linkFailed{};
  GuiShaderMethod m_currentShader = GuiShaderMethod::Default;
  // The range of the last uniform upload had no offset and no scale.
  bool m_fullRange = false;
  CD3DBuffer m_pWVPBuffer;
  CD3DBuffer m_pVPBuffer;
  CD3DBuffer m_pVertexBuffer;
  bool m_bIsWVPDirty = false;
  // What the world buffer holds, so that the same values go up only once.
  std::array<float, 20> m_uploadedWVP{};
  bool m_wvpUploaded = false;
  bool m_bIsVPDirty = false;
  // world * view * projection, made again after a change of one.
  GuiMatrix m_projected;
  bool m_projectedStale = true;

  D3D11_PRIMITIVE_TOPOLOGY m_topology = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
  unsigned int m_boundBuffer = 0;
  unsigned int m_boundStride = sizeof(GuiVertex);
  unsigned int m_boundOffset = 0;
  // The bound vertex buffer is not yet where the attributes point.
  bool m_attributesPending = false;
  unsigned int m_indexSize = 2;
  unsigned int m_indexOffset = 0;

  bool m_clipPossible = false;
  float m_clipXFactor = 0.0f;
  float m_clipXOffset = 0.0f;
  float m_clipYFactor = 0.0f;
  float m_clipYOffset = 0.0f;
};
