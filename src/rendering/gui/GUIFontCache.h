#pragma once

#include "rendering/gui/GUIFont.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGUIFontTTFBase;

// One corner of a glyph quad in final screen coordinates, with its colour
// and glyph-texture coordinates.
struct SVertex
{
  float x, y, z;
  float r, g, b, a;
  float u, v;
};
static_assert(sizeof(SVertex) == 36, "glyph vertices are 36 bytes");

// A device vertex buffer holding the quads of one cached text run.
struct CFontVertexBuffer
{
  void* bufferHandle = nullptr; // the device's buffer object, or none
  int glyphCount = 0;
  CGUIFontTTFBase* font = nullptr; // the font file that made it and frees it
  // The same quads, for a draw that joins runs (a label's shadow and text).
  std::shared_ptr<const std::vector<SVertex>> vertices;
};

// Where a run was built: its exact position (absolute kind, drawn from a
// stored vertex list) or its final screen position (relative kind, drawn
// from a device buffer with a translation).
struct CTextCacheAbsolutePosition
{
  float x = 0.0f;
  float y = 0.0f;
};

struct CTextCacheRelativePosition
{
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

using CTextVertexList = std::shared_ptr<std::vector<SVertex>>;

// The laid-out quads of the text runs a font file drew lately, keyed by
// everything that shapes them. Entries unused for more than a second are
// recycled by later misses; the cache only shrinks when flushed.
template<class Position, class Value>
class CTextVertexCache
{
public:
  explicit CTextVertexCache(CGUIFontTTFBase* font);
  ~CTextVertexCache();
  CTextVertexCache(const CTextVertexCache&) = delete;
  CTextVertexCache& operator=(const CTextVertexCache&) = delete;

  // The value for the run; rebuild tells whether it must be (re)built. On a
  // hit of the relative kind, position becomes the offset from where the
  // entry was built. The reference lives until the next look-up or flush.
  Value& Lookup(Position& position, const ColorTable& colors, const StyledText& text,
                std::uint32_t alignment, float maxPixelWidth, bool scrolling, std::uint32_t now,
                bool& rebuild);
  void Flush();
  std::size_t Size() const;

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

using CTextAbsoluteCache = CTextVertexCache<CTextCacheAbsolutePosition, CTextVertexList>;
using CTextRelativeCache = CTextVertexCache<CTextCacheRelativePosition, CFontVertexBuffer>;
