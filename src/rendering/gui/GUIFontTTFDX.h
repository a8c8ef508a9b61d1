#pragma once

#include "rendering/D3DResource.h"
#include "rendering/gui/GUIFontTTF.h"

#include <list>
#include <memory>
#include <vector>

// The font file the program creates: glyph texture, vertex buffers and the
// draw on the render device. Loose vertices of a batch stream through one
// dynamic buffer that only grows; cached runs of the relative-position
// cache get an immutable buffer each; every draw uses one index buffer of
// 2000 quads shared by all font files.
class CGUIFontTTFDX : public CGUIFontTTFBase, public ID3DResource
{
public:
  explicit CGUIFontTTFDX(const std::string& key);
  ~CGUIFontTTFDX() override;

  CFontVertexBuffer CreateVertexBuffer(const std::vector<SVertex>& vertices) override;
  void FreeVertexBuffer(CFontVertexBuffer& buffer) override;

  void OnDestroyDevice() override;

  // Quads a single indexed draw covers.
  static constexpr unsigned int kQuadsPerDraw = 2000;

  // What tests read.
  unsigned int GetDynamicBufferWidth() const { return m_vertexWidth; }
  std::size_t GetCachedRunBuffers() const { return m_buffers.size(); }
  CD3DTexture* GetDeviceGlyphTexture() const { return m_speedupTexture.get(); }
  static bool HasQuadIndexBuffer();

protected:
  CBaseTexture* GrowGlyphTexture(unsigned int& newHeight) override;
  bool UploadGlyph(FT_BitmapGlyph bitmapGlyph, int x1, int y1, int x2, int y2) override;
  void DropDeviceTexture() override {}
  bool BeginBatch() override;
  void FlushBatch() override;

  bool UpdateDynamicVertexBuffer(const SVertex* vertices, unsigned int count);
  // Draws glyphCount quads of the bound vertex buffer in groups of at most
  // kQuadsPerDraw, each through DrawQuadGroup.
  void DrawGlyphs(unsigned int glyphCount);
  virtual void DrawQuadGroup(unsigned int indexCount, int baseVertex);
  static bool EnsureQuadIndexBuffer();
  static void ReleaseQuadIndexBuffer();

private:
  std::unique_ptr<CD3DTexture> m_speedupTexture;
  std::unique_ptr<CD3DBuffer> m_vertexBuffer;
  unsigned int m_vertexWidth = 0;
  std::list<CD3DBuffer*> m_buffers;
  std::vector<SVertex> m_joined; // runs drawn together, moved into place

  // Runs drawn together lately, moved into place in a buffer of their own:
  // a label that stays where it is draws its shadow and text each frame
  // without copying them again.
  struct CJoinedRun
  {
    struct Part
    {
      std::shared_ptr<const std::vector<SVertex>> vertices;
      float x, y, z;
      bool operator==(const Part&) const = default;
    };
    std::vector<Part> parts;
    std::unique_ptr<CD3DBuffer> buffer;
    unsigned int glyphs = 0;
    unsigned int lastUse = 0;
  };
  static constexpr std::size_t kJoinedRuns = 8;
  // The buffer of the runs [first, end), made when none is kept; nullptr
  // when the device has none.
  const CJoinedRun* JoinedRun(std::size_t first, std::size_t end);
  std::vector<CJoinedRun> m_joinedRuns;
  std::vector<CJoinedRun::Part> m_joinKey;
  unsigned int m_joinUses = 0;
};
