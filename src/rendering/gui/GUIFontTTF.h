#pragma once

#include "core/AutoBuffer.h"
#include "gui/lib/Geometry.h"
#include "rendering/gui/GUIFont.h"
#include "rendering/gui/GUIFontCache.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CBaseTexture;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_StrokerRec_* FT_Stroker;
typedef struct FT_GlyphSlotRec_* FT_GlyphSlot;
typedef struct FT_BitmapGlyphRec_* FT_BitmapGlyph;

// A font file's whole contents. A local file is mapped read-only, so only
// the pages its faces read are resident (a face reads a small part of a
// file that holds thousands of glyphs); any other is read into memory.
class CFontFileBytes
{
public:
  // Null when the file cannot be read or is empty.
  static std::shared_ptr<const CFontFileBytes> Read(const std::string& path);
  ~CFontFileBytes();
  CFontFileBytes(const CFontFileBytes&) = delete;
  CFontFileBytes& operator=(const CFontFileBytes&) = delete;

  const unsigned char* data() const;
  size_t size() const;
  bool IsMapped() const { return m_mapped != nullptr; }

private:
  CFontFileBytes() = default;

  CAutoBuffer m_read;
  void* m_mapped = nullptr;
  size_t m_mappedSize = 0;
};

// The process's FreeType library; every face and stroker is made through it.
class CFreeTypeLibrary
{
public:
  static CFreeTypeLibrary& GetInstance();
  virtual ~CFreeTypeLibrary();
  CFreeTypeLibrary(const CFreeTypeLibrary&) = delete;
  CFreeTypeLibrary& operator=(const CFreeTypeLibrary&) = delete;

  // The face at size pixels; fileBytes is set to the whole file, which must
  // live as long as the face. Faces of one file share its bytes (a skin asks
  // for the same file at many sizes). Null on any failure.
  FT_Face OpenFace(const std::string& path, float size, float aspect,
                   std::shared_ptr<const CFontFileBytes>& fileBytes, int faceIndex = 0);
  void CloseFace(FT_Face face);
  FT_Stroker NewStroker();
  void FreeStroker(FT_Stroker stroker);

private:
  CFreeTypeLibrary() = default;
  std::shared_ptr<const CFontFileBytes> FileBytes(const std::string& path);

  FT_Library m_library = nullptr;
  std::mutex m_filesLock;
  // By real path; an entry lives while a face holds its bytes.
  std::map<std::string, std::weak_ptr<const CFontFileBytes>> m_files;
};

// A glyph as cached in the glyph texture.
struct CCachedGlyph
{
  std::int16_t offsetX; // pen position to the bitmap's left edge
  std::int16_t offsetY; // cell top to the bitmap's top edge
  float left, top, right, bottom; // in glyph-texture pixels; all 0 without pixels
  float advance;
  std::uint32_t key; // style << 16 | UTF-16 unit; 0 marks an empty record
};

// A cached run queued for drawing with a translation from where it was built.
struct CTranslatedBatch
{
  float translateX;
  float translateY;
  float translateZ;
  const CFontVertexBuffer* vertexBuffer;
  CRect clip;
};

// One TrueType face at one pixel size and aspect, optionally stroked with a
// border. Glyphs are rasterised on demand into one single-channel texture
// that grows by a row at a time; text runs become glyph quads that are
// queued on the open batch and drawn when the outermost batch closes. The
// device side is left to the derived class. GUI thread only.
class CGUIFontTTFBase
{
public:
  explicit CGUIFontTTFBase(const std::string& key);
  virtual ~CGUIFontTTFBase();
  CGUIFontTTFBase(const CGUIFontTTFBase&) = delete;
  CGUIFontTTFBase& operator=(const CGUIFontTTFBase&) = delete;

  bool Load(const std::string& path, float height, float aspect, bool border);

  // Valid until the next glyph is cached.
  const CCachedGlyph* GetCharacter(StyledChar ch);
  // The font file a character's glyph is drawn from: this font's own, an
  // installed font that has what this one lacks, or empty when none has it.
  std::string GlyphSource(StyledChar ch);
  // Pixels of the font; the last glyph counts with its full bitmap width.
  float MeasureText(StyledText::const_iterator begin, StyledText::const_iterator end);
  float MeasureText(const StyledText& text) { return MeasureText(text.begin(), text.end()); }
  // Queues one line at (x, y); a maximum width of 0 or less is unlimited.
  void QueueText(float x, float y, const ColorTable& colors, const StyledText& text,
                 std::uint32_t alignment, float maxPixelWidth, bool scrolling);
  void Begin();
  void End();

  float GetLineHeight(float lineSpacing) const;
  float GetTextHeight(float lineSpacing, int numLines) const;
  float GetTextBaseLine() const { return static_cast<float>(m_cellBaseLine); }
  float GetCharWidth(StyledChar ch);
  float GetFontHeight() const { return m_height; }
  int GetCellHeight() const { return m_cellHeight; }
  const std::string& GetFileName() const { return m_strFileName; }
  const std::string& GetFontKey() const { return m_fontKey; }

  void AddRef() { ++m_referenceCount; }
  // The release that reaches 0 hands the file to the font manager, which
  // deletes it.
  void Release();

  // Device operations.
  virtual CFontVertexBuffer CreateVertexBuffer(const std::vector<SVertex>& vertices);
  virtual void FreeVertexBuffer(CFontVertexBuffer& buffer);

  // What tests and the device side read.
  unsigned int GetTextureWidth() const { return m_textureWidth; }
  unsigned int GetTextureHeight() const { return m_textureHeight; }
  int GetGlyphCount() const { return m_numChars; }
  const CBaseTexture* GetGlyphTexture() const { return m_texture; }
  CTextAbsoluteCache& GetAbsoluteCache() { return m_staticCache; }
  CTextRelativeCache& GetRelativeCache() { return m_dynamicCache; }

protected:
  virtual CBaseTexture* GrowGlyphTexture(unsigned int& newHeight) = 0;
  virtual bool UploadGlyph(FT_BitmapGlyph bitmapGlyph, int x1, int y1, int x2, int y2) = 0;
  virtual void DropDeviceTexture() = 0;
  virtual bool BeginBatch() = 0;
  virtual void FlushBatch() = 0;

  void ResetGlyphCache();
  // Drops every cached glyph and the glyph texture.
  void ClearGlyphs();
  void ReleaseFace();
  void ReleaseFallbackFaces();
  bool CacheCharacter(std::uint16_t unit, std::uint32_t style, CCachedGlyph* glyph);
  // The face that draws the character and its glyph there: this font's
  // face, else an installed font's that has the glyph (its .notdef box when
  // none has).
  FT_Face FaceFor(std::uint16_t unit, unsigned int& glyphIndex);
  static void EmboldenGlyph(FT_Face face, int divisor);
  static void SlantGlyph(FT_GlyphSlot slot);
  void EmitGlyphQuad(float posX, float posY, const CCachedGlyph& glyph, std::uint32_t color,
                     bool roundX, std::vector<SVertex>& vertices);
  void RebuildQuickTable();
  // The coverage bytes of a rendered glyph, rows pitch bytes apart.
  static const unsigned char* GlyphBitmap(FT_BitmapGlyph glyph, int& pitch);
  static unsigned int MaxTextureSize();
  static bool ScissorsCanClip();

  float m_height = 0.0f;
  std::string m_strFileName;
  CBaseTexture* m_texture = nullptr;
  unsigned int m_textureWidth = 0;
  unsigned int m_textureHeight = 0;
  int m_posX = 0;
  int m_posY = 0;
  std::uint32_t m_color = 0;
  std::vector<CCachedGlyph> m_char; // sorted by key; m_numChars used of its size
  const CCachedGlyph* m_charquick[8][256] = {};
  int m_maxChars = 0;
  int m_numChars = 0;
  float m_ellipsesWidth = 0.0f;
  int m_cellBaseLine = 0;
  int m_cellHeight = 0;
  int m_nestedBeginCount = 0;
  FT_Face m_face = nullptr;
  float m_aspect = 1.0f;
  // Installed fonts opened at this font's size for glyphs its face lacks; a
  // file that failed to open keeps a null face so it is not tried again.
  struct FallbackFace
  {
    std::string path;
    int index = 0;
    FT_Face face = nullptr;
    std::shared_ptr<const CFontFileBytes> bytes;
  };
  std::vector<FallbackFace> m_fallbackFaces;
  FT_Stroker m_stroker = nullptr;
  float m_originX = 0.0f;
  float m_originY = 0.0f;
  std::vector<CTranslatedBatch> m_vertexTrans;
  std::vector<SVertex> m_vertex;
  float m_textureScaleX = 0.0f;
  float m_textureScaleY = 0.0f;
  std::string m_fontKey;
  std::shared_ptr<const CFontFileBytes> m_fontFileInMemory;
  CTextAbsoluteCache m_staticCache;
  CTextRelativeCache m_dynamicCache;
  int m_referenceCount = 0;
};
