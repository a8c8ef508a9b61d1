/*
 * Turns styled text into textured glyph quads using FreeType. Load opens a face and sizes the
 * glyph cell; GetCharacter then renders a glyph on first use into one shared texture that grows
 * row by row. QueueText looks a run up in a vertex cache and, on a miss, lays it out and stores
 * the result. Quads collect between Begin and End, and the outermost End draws them. Caching a new
 * glyph can flush the batch, move the glyph records and replace the texture, so layout caches what
 * it needs before making quads.
 */
#include "rendering/gui/GUIFontTTF.h"

#include "core/Log.h"
#include "core/SystemClock.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "paths/URL.h"
#include "rendering/D3DResource.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/Texture.h"
#include "rendering/gui/GUIFontManager.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sys/mman.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace
{

// The glyph table grows by this many records at a time.
constexpr unsigned int kCharChunk = 64;
// Stands in for the device's limit while there is no render system.
constexpr unsigned int kDefaultMaxTextureSize = 2048;

// Nearest whole number, halves upward.
int RoundHalfUp(float value)
{
  // 2.5 gives 3 and -2.5 gives -2; a bare cast would cut both towards zero.
  return static_cast<int>(std::floor(value + 0.5f));
}

// A power of two comes back unchanged, 0 and 1 give 1, and 576 gives 1024. The value must not
// exceed the highest power of two an unsigned int holds, or the shift would run out of bits.
unsigned int NextPowerOfTwo(unsigned int value)
{
  unsigned int result = 1;
  while (result < value)
    result <<= 1;
  return result;
}

// Installed fonts that have a character, as fontconfig ranks them for a
// family and weight. Each answer is kept for the process: a list asks for
// the same few characters every frame, and fontconfig's sort reads every
// installed font's character set.
class CFallbackFonts
{
public:
  static CFallbackFonts& Get()
  {
    static CFallbackFonts fonts;
    return fonts;
  }

  // False when no installed font has the character.
  bool Find(const std::string& family, bool bold, std::uint32_t code, std::string& path, int& index)
  {
    // The lock is held through Ask as well, so it guards the configuration and the map, and two
    // threads cannot run the same slow query.
    std::lock_guard<std::mutex> lock(m_lock);
    const auto key = std::make_tuple(family, bold, code);
    auto found = m_found.find(key);
    if (found == m_found.end())
      found = m_found.emplace(key, Ask(family, bold, code)).first;
    // An empty path is a kept answer too, so a character no font has is not searched for again.
    path = found->second.first;
    index = found->second.second;
    return !path.empty();
  }

  ~CFallbackFonts()
  {
    if (m_config != nullptr)
      FcConfigDestroy(m_config);
  }

private:
  CFallbackFonts() = default;

  // Runs with m_lock held. An empty path in the answer means that no font was found.
  std::pair<std::string, int> Ask(const std::string& family, bool bold, std::uint32_t code)
  {
    if (!m_asked)
    {
      // Set before the attempt, so a failed start is neither repeated nor logged again.
      m_asked = true;
      m_config = FcInitLoadConfigAndFonts();
      if (m_config == nullptr)
        CLog::Log(LOGWARNING, "Fonts: fontconfig has no configuration, so no font stands in "
                              "for characters a skin's font lacks");
    }
    std::pair<std::string, int> answer{std::string(), 0};
    if (m_config == nullptr)
      return answer;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, code);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // The pattern keeps its own reference to the character set, which is why both are released
    // separately below.
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's rules and the defaults have to be applied before sorting, as fontconfig
    // expects a completed pattern.
    FcConfigSubstitute(m_config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse leaves the list untrimmed. Trimming would drop fonts that add no new characters to
    // those ranked before them.
    FcFontSet* sorted = FcFontSort(m_config, pattern, FcFalse, nullptr, &result);
    // The sort ranks fonts without the character too: the first that has it.
    for (int i = 0; sorted != nullptr && i < sorted->nfont; ++i)
    {
      FcCharSet* has = nullptr;
      FcChar8* file = nullptr;
      int faceIndex = 0;
      FcBool scalable = FcFalse;
      const FcPattern* font = sorted->fonts[i];
      // A font is passed over if it lacks the character, names no file or says it is not scalable.
      // One that says nothing about scaling is accepted.
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch ||
          !FcCharSetHasChar(has, code) ||
          FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
          (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable))
        continue;
      if (FcPatternGetInteger(font, FC_INDEX, 0, &faceIndex) != FcResultMatch)
        faceIndex = 0;
      // The name is copied here because file points into the sorted set, which is destroyed below.
      answer = {reinterpret_cast<const char*>(file), faceIndex};
      break;
    }
    if (sorted != nullptr)
      FcFontSetDestroy(sorted);
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    if (answer.first.empty())
      CLog::Log(LOGINFO, "Fonts: no installed font has a glyph for U+%04X",
                static_cast<unsigned int>(code));
    return answer;
  }

  std::mutex m_lock;
  bool m_asked = false;
  FcConfig* m_config = nullptr;
  std::map<std::tuple<std::string, bool, std::uint32_t>, std::pair<std::string, int>> m_found;
};

} // namespace

// ---------------------------------------------------------------- CFontFileBytes

std::shared_ptr<const CFontFileBytes> CFontFileBytes::Read(const std::string& path)
{
  // A path without a protocol is mapped into memory; other paths, and files that could not be
  // mapped, are read through the virtual file system. Null means neither way gave any bytes.
  std::shared_ptr<CFontFileBytes> bytes(new CFontFileBytes());
  const CURL url(path);
  if (url.GetProtocol().empty())
  {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info
    {};
    // The size test matters because mapping zero bytes fails, and the type test keeps out
    // directories and devices.
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    {
      void* mapped = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd,
                          0);
      if (mapped != MAP_FAILED)
      {
        bytes->m_mapped = mapped;
        bytes->m_mappedSize = static_cast<size_t>(info.st_size);
      }
    }
    // A mapping stays valid after its descriptor is closed, so the descriptor is closed whether or
    // not mapping worked.
    if (fd >= 0)
      close(fd);
    if (bytes->m_mapped)
      return bytes;
  }
  XFILE::CFile file;
  if (file.LoadFile(url, bytes->m_read) <= 0)
    return nullptr;
  return bytes;
}

CFontFileBytes::~CFontFileBytes()
{
  // Any face opened on these bytes must be closed by now, since FreeType reads from them for as
  // long as the face lives. Bytes that were read instead of mapped are freed by m_read itself.
  if (m_mapped)
    munmap(m_mapped, m_mappedSize);
}

const unsigned char* CFontFileBytes::data() const
{
  return m_mapped ? static_cast<const unsigned char*>(m_mapped)
                  : reinterpret_cast<const unsigned char*>(m_read.get());
}

size_t CFontFileBytes::size() const
{
  return m_mapped ? m_mappedSize : m_read.size();
}

// ---------------------------------------------------------------- CFreeTypeLibrary

CFreeTypeLibrary& CFreeTypeLibrary::GetInstance()
{
  static CFreeTypeLibrary library;
  return library;
}

CFreeTypeLibrary::~CFreeTypeLibrary()
{
  // FT_Done_FreeType destroys faces still open as well, so closing one after this would touch
  // freed memory. The library has to outlive the fonts.
  if (m_library)
    FT_Done_FreeType(m_library);
}

// The map holds weak references: the bytes live as long as a face's owner keeps them, and one file
// open at several sizes is held in memory once.
std::shared_ptr<const CFontFileBytes> CFreeTypeLibrary::FileBytes(const std::string& path)
{
  std::lock_guard<std::mutex> lock(m_filesLock);
  // Entries whose bytes are gone are swept out on each call, so the map does not collect dead
  // paths.
  for (auto it = m_files.begin(); it != m_files.end();)
    it = it->second.expired() ? m_files.erase(it) : std::next(it);
  if (const auto found = m_files.find(path); found != m_files.end())
    return found->second.lock();

  // The face is read from memory: FreeType never opens the path itself, so
  // every protocol of the virtual file system works.
  std::shared_ptr<const CFontFileBytes> bytes = CFontFileBytes::Read(path);
  // A failed read is not recorded, so the next request tries the file again.
  if (bytes)
    m_files[path] = bytes;
  return bytes;
}

// FreeType does not copy the memory it is given, so the caller must keep fileBytes until after the
// face is closed. It is filled on success and empty on failure.
FT_Face CFreeTypeLibrary::OpenFace(const std::string& path, float size, float aspect,
                                   std::shared_ptr<const CFontFileBytes>& fileBytes, int faceIndex)
{
  // This may free the caller's previous bytes, so a face that used them must already be closed, as
  // Load sees to.
  fileBytes.reset();
  // The library starts on the first face. If that fails the pointer stays null and the next call
  // tries again.
  if (!m_library && FT_Init_FreeType(&m_library) != 0)
    m_library = nullptr;
  if (!m_library)
  {
    CLog::Log(LOGERROR, "Unable to initialize freetype library");
    return nullptr;
  }

  const CURL realFile(CSpecialPaths::TranslatePath(path));
  if (realFile.GetFileName().empty())
    return nullptr;

  std::shared_ptr<const CFontFileBytes> bytes = FileBytes(realFile.Get());
  if (!bytes)
    return nullptr;

  FT_Face face = nullptr;
  if (FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(bytes->data()),
                         static_cast<FT_Long>(bytes->size()), faceIndex, &face) != 0)
    return nullptr;

  // Sizes come from skin files: values no face can have are refused before
  // they are converted to FreeType's integers.
  const unsigned int ydpi = 72;
  // At 72 dpi a point is one pixel, and the aspect is expressed through the horizontal resolution:
  // 0.75 gives 54 dpi. Heights are in 64ths, so 20 becomes 1280.
  const double xdpiValue = std::floor(ydpi * static_cast<double>(aspect) + 0.5);
  const double height = std::floor(static_cast<double>(size) * 64 + 0.5);
  // The ranges are tested in negated form so that a NaN, which fails every comparison, is refused
  // too.
  if (!(xdpiValue >= 0.0 && xdpiValue <= 65535.0) || !(height >= 0.0 && height <= 1.0e7) ||
      FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(height), static_cast<FT_UInt>(xdpiValue),
                       ydpi) != 0)
  {
    FT_Done_Face(face);
    return nullptr;
  }
  fileBytes = std::move(bytes);
  return face;
}

void CFreeTypeLibrary::CloseFace(FT_Face face)
{
  if (face)
    FT_Done_Face(face);
}

// The library is started by OpenFace, so a stroker can be had only after a face was requested.
// Null means glyphs are drawn without a border.
FT_Stroker CFreeTypeLibrary::NewStroker()
{
  if (!m_library)
    return nullptr;
  FT_Stroker stroker = nullptr;
  if (FT_Stroker_New(m_library, &stroker) != 0)
    return nullptr;
  return stroker;
}

void CFreeTypeLibrary::FreeStroker(FT_Stroker stroker)
{
  if (stroker)
    FT_Stroker_Done(stroker);
}

// ---------------------------------------------------------------- CGUIFontTTFBase

CGUIFontTTFBase::CGUIFontTTFBase(const std::string& key)
    : m_fontKey(key), m_staticCache(this), m_dynamicCache(this)
{
  // Room for 1024 quads of four corners, so batches up to that size are queued without
  // reallocating.
  m_vertex.reserve(4 * 1024);
}

CGUIFontTTFBase::~CGUIFontTTFBase()
{
  ReleaseFace();
}

// The quick table holds pointers into m_char, so the two are emptied together. The pen position
// and texture height are left for the caller to set.
void CGUIFontTTFBase::ClearGlyphs()
{
  delete m_texture;
  m_texture = nullptr;
  m_char.clear();
  std::memset(m_charquick, 0, sizeof(m_charquick));
  m_maxChars = 0;
  m_numChars = 0;
}

void CGUIFontTTFBase::ReleaseFace()
{
  // Order matters below: the faces are closed first, and the bytes they read from are let go at
  // the end.
  ClearGlyphs();
  m_posX = 0;
  m_posY = 0;
  m_nestedBeginCount = 0;

  CFreeTypeLibrary::GetInstance().CloseFace(m_face);
  m_face = nullptr;
  ReleaseFallbackFaces();
  CFreeTypeLibrary::GetInstance().FreeStroker(m_stroker);
  m_stroker = nullptr;

  m_vertexTrans.clear();
  m_vertex.clear();
  m_fontKey.clear();
  m_fontFileInMemory.reset();
}

unsigned int CGUIFontTTFBase::MaxTextureSize()
{
  const CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  if (!renderSystem)
    return kDefaultMaxTextureSize;
  // A negative answer from the device becomes 0 before the conversion, as it would otherwise turn
  // into a huge unsigned size.
  return static_cast<unsigned int>(std::max(0, renderSystem->GetMaxTextureSize()));
}

// Chooses between two ways of drawing. If true, QueueText keeps runs in device buffers and moves
// them by a translation; if false, EmitGlyphQuad cuts quads to the clip region and runs are cached
// by exact position.
bool CGUIFontTTFBase::ScissorsCanClip()
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  return renderSystem && renderSystem->ScissorsCanEffectClipping();
}

bool CGUIFontTTFBase::Load(const std::string& path, float height, float aspect, bool border)
{
  // A second load must not leave the first face behind.
  CFreeTypeLibrary& library = CFreeTypeLibrary::GetInstance();
  library.CloseFace(m_face);
  m_face = nullptr;
  ReleaseFallbackFaces();
  library.FreeStroker(m_stroker);
  m_stroker = nullptr;

  m_face = library.OpenFace(path, height, aspect, m_fontFileInMemory);
  m_aspect = aspect;
  if (!m_face)
    return false;

  // The larger of the two extents is used on each side, so glyphs that pass the nominal ascender
  // or descender still fit the cell.
  FT_Pos descender = std::min<FT_Pos>(m_face->bbox.yMin, m_face->descender);
  FT_Pos ascender = std::max<FT_Pos>(m_face->bbox.yMax, m_face->ascender);

  if (border)
  {
    // The border is a twelfth of the em in 64ths of a pixel: 48 pixels give 3072 / 12 = 256, which
    // is 4 pixels. At 24 pixels and below the minimum of 128, or 2 pixels, applies.
    FT_Pos strength = FT_MulFix(m_face->units_per_EM, m_face->size->metrics.y_scale) / 12;
    if (strength < 128)
      strength = 128;
    descender -= strength;
    ascender += strength;

    m_stroker = library.NewStroker();
    if (m_stroker)
      FT_Stroker_Set(m_stroker, strength, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
  }

  const float scaler = height / m_face->units_per_EM;
  // The two halves push the rounding outwards: -4.3 becomes -5 and 18.2 becomes 19, giving a cell
  // 24 high with its baseline at 19.
  const int cellDescender = RoundHalfUp(descender * scaler - 0.5f);
  const int cellAscender = RoundHalfUp(ascender * scaler + 0.5f);
  m_cellBaseLine = cellAscender;
  m_cellHeight = cellAscender - cellDescender;
  m_height = height;

  ClearGlyphs();
  m_strFileName = path;
  m_textureHeight = 0;

  // The row holds about twenty cell heights, taken to a multiple of 64 and then to a power of two.
  // A cell of 24 gives 480, then 448 + 64 = 512; a cell of 26 gives 520, then 576, then 1024. The
  // device's limit caps the result.
  const unsigned int rowSpace = ((static_cast<unsigned int>(m_cellHeight) * 20) & ~63u) + 64;
  m_textureWidth = std::min(NextPowerOfTwo(rowSpace), MaxTextureSize());
  m_textureScaleX = 1.0f / m_textureWidth;

  // The first glyph with pixels then opens a row and makes the texture.
  m_posX = static_cast<int>(m_textureWidth);
  // One row above the texture: with a cell of 24 this is -25, and the first step of 25 lands on 0.
  m_posY = -(m_cellHeight + 1);

  // This must come last, because caching the period uses the cell, texture width and pen set
  // above. The value is the advance of one period; QueueText multiplies it by three.
  if (const CCachedGlyph* ellipse = GetCharacter(L'.'))
    m_ellipsesWidth = ellipse->advance;
  return true;
}

const unsigned char* CGUIFontTTFBase::GlyphBitmap(FT_BitmapGlyph glyph, int& pitch)
{
  // The pixels belong to the glyph and are gone after FT_Done_Glyph. The pitch is the distance in
  // bytes between rows, which can differ from the width.
  pitch = glyph->bitmap.pitch;
  return glyph->bitmap.buffer;
}

// Maps style and code straight to a record for codes below 255. The pointers go into m_char, so
// this has to run again whenever records have moved.
void CGUIFontTTFBase::RebuildQuickTable()
{
  std::memset(m_charquick, 0, sizeof(m_charquick));
  for (int i = 0; i < m_numChars; ++i)
  {
    const CCachedGlyph& glyph = m_char[i];
    if ((glyph.key & 0xFFFF) < 255)
      m_charquick[(glyph.key >> 16) & 7][glyph.key & 0xFF] = &glyph;
  }
}

// The low 16 bits are the character and bits 24 to 26 the style; the colour bits between them are
// ignored. The returned pointer holds until another glyph is cached, since that can move the
// records, so callers copy what they keep. Null means a carriage return or a glyph that could not
// be cached.
const CCachedGlyph* CGUIFontTTFBase::GetCharacter(StyledChar ch)
{
  const std::uint16_t unit = static_cast<std::uint16_t>(ch & 0xFFFF);
  const std::uint32_t style = (ch >> 24) & 7;
  if (unit == '\r')
    return nullptr;

  if (unit < 255 && m_charquick[style][unit])
    return m_charquick[style][unit];

  // The style sits above the character, so bold 'A' (style 1) is 0x10041 and the table is sorted
  // by style first. When the search fails, low is the place where the new record belongs.
  const std::uint32_t key = (style << 16) | unit;
  int low = 0;
  int high = m_numChars - 1;
  while (low <= high)
  {
    const int mid = (low + high) / 2;
    if (key > m_char[mid].key)
      low = mid + 1;
    else if (key < m_char[mid].key)
      high = mid - 1;
    else
      return &m_char[mid];
  }

  if (m_numChars >= m_maxChars)
  {
    // The larger table is filled with a gap at low. With 64 records and low at 10, records 0 to 9
    // keep their places, 10 to 63 move to 11 to 64, and slot 10 is free.
    std::vector<CCachedGlyph> grown(static_cast<std::size_t>(m_maxChars) + kCharChunk,
                                    CCachedGlyph{});
    std::copy(m_char.begin(), m_char.begin() + low, grown.begin());
    std::copy(m_char.begin() + low, m_char.begin() + m_numChars, grown.begin() + low + 1);
    m_char.swap(grown);
    m_maxChars += static_cast<int>(kCharChunk);
  }
  else
  {
    // Copying from the back is needed because source and target overlap. There is a spare record
    // at the end, as the full table was handled above.
    std::copy_backward(m_char.begin() + low, m_char.begin() + m_numChars,
                       m_char.begin() + m_numChars + 1);
  }
  // The moved records invalidate the quick table until it is rebuilt.
  std::memset(m_charquick, 0, sizeof(m_charquick));

  // Caching may replace the texture, so whatever is queued is drawn first.
  const int nestedBeginCount = m_nestedBeginCount;
  // A depth of 1 makes End draw at once, however deeply the calls are nested. A depth of 3 goes to
  // 1, End flushes at 0, Begin opens a new batch, and 3 is put back afterwards.
  m_nestedBeginCount = 1;
  if (nestedBeginCount)
    End();

  if (!CacheCharacter(unit, style, &m_char[low]))
  {
    CLog::Log(LOGDEBUG, "%s: Unable to cache character.  Clearing character cache of %i characters",
              "CGUIFontTTFBase::GetCharacter", m_numChars);
    // The usual cause is a texture that has reached its limit, so the glyphs are dropped and this
    // one is tried again as the first in an empty texture. A second failure gives up, with the
    // batch reopened and the depth restored.
    ResetGlyphCache();
    low = 0;
    if (!CacheCharacter(unit, style, &m_char[0]))
    {
      CLog::Log(LOGERROR, "%s: Unable to cache character (out of memory?)",
                "CGUIFontTTFBase::GetCharacter");
      if (nestedBeginCount)
        Begin();
      m_nestedBeginCount = nestedBeginCount;
      return nullptr;
    }
  }

  if (nestedBeginCount)
    Begin();
  m_nestedBeginCount = nestedBeginCount;

  RebuildQuickTable();
  return &m_char[low];
}

// Unlike ClearGlyphs this leaves a chunk of blank records, because GetCharacter writes straight
// into the first one. The pen returns to where Load puts it, so the next glyph with pixels opens a
// row and makes a texture.
void CGUIFontTTFBase::ResetGlyphCache()
{
  delete m_texture;
  m_texture = nullptr;
  DropDeviceTexture();
  m_char.assign(kCharChunk, CCachedGlyph{});
  std::memset(m_charquick, 0, sizeof(m_charquick));
  m_numChars = 0;
  m_maxChars = static_cast<int>(kCharChunk);
  m_posX = static_cast<int>(m_textureWidth);
  m_posY = -(m_cellHeight + 1);
  m_textureHeight = 0;
}

// Thickens the outline by the em divided by divisor: with an em of 24 pixels, 24 adds one pixel
// and -48 takes away half a pixel. Bitmap glyphs have no outline and are left alone.
void CGUIFontTTFBase::EmboldenGlyph(FT_Face face, int divisor)
{
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
    return;

  const FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / divisor;
  FT_BBox before;
  FT_Outline_Get_CBox(&slot->outline, &before);
  FT_Outline_Embolden(&slot->outline, strength);
  FT_BBox after;
  FT_Outline_Get_CBox(&slot->outline, &after);

  // The growth is measured on the outline's box and added to the metrics, so that spacing follows
  // the new shape.
  const FT_Pos dx = after.xMax - before.xMax;
  const FT_Pos dy = after.yMax - before.yMax;
  // A zero advance stays zero, so marks that do not move the pen still do not.
  if (slot->advance.x)
    slot->advance.x += dx;
  if (slot->advance.y)
    slot->advance.y += dy;
  slot->metrics.width += dx;
  slot->metrics.height += dy;
  slot->metrics.horiBearingY += dy;
  slot->metrics.horiAdvance += dx;
  slot->metrics.vertBearingX -= dx / 2;
  slot->metrics.vertBearingY += dy;
  slot->metrics.vertAdvance += dy;
}

// The faces close before the entries are cleared, since the entries own the bytes the faces read.
void CGUIFontTTFBase::ReleaseFallbackFaces()
{
  for (FallbackFace& fallback : m_fallbackFaces)
    CFreeTypeLibrary::GetInstance().CloseFace(fallback.face);
  m_fallbackFaces.clear();
}

FT_Face CGUIFontTTFBase::FaceFor(std::uint16_t unit, unsigned int& glyphIndex)
{
  glyphIndex = FT_Get_Char_Index(m_face, unit);
  // Control characters and halves of surrogate pairs are no glyphs to look
  // for elsewhere.
  if (glyphIndex != 0 || unit < 0x20 || (unit >= 0xD800 && unit <= 0xDFFF))
    return m_face;
  std::string path;
  int index = 0;
  const std::string family = m_face->family_name != nullptr ? m_face->family_name : "";
  const bool bold = (m_face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  if (!CFallbackFonts::Get().Find(family, bold, unit, path, index))
    return m_face;
  auto found = std::find_if(
      m_fallbackFaces.begin(), m_fallbackFaces.end(),
      [&](const FallbackFace& face) { return face.path == path && face.index == index; });
  if (found == m_fallbackFaces.end())
  {
    FallbackFace fallback;
    fallback.path = path;
    fallback.index = index;
    fallback.face = CFreeTypeLibrary::GetInstance().OpenFace(path, m_height, m_aspect,
                                                             fallback.bytes, index);
    const std::string name = std::filesystem::path(m_strFileName).filename().string();
    if (fallback.face == nullptr)
      CLog::Log(LOGWARNING, "Fonts: cannot open %s to stand in for %s", path.c_str(), name.c_str());
    else
      CLog::Log(LOGDEBUG, "Fonts: %s stands in for %s at %.0f pixels", path.c_str(), name.c_str(),
                static_cast<double>(m_height));
    // An entry is kept even if the face did not open. Its null face then answers later characters
    // without trying the file again.
    found = m_fallbackFaces.insert(m_fallbackFaces.end(), std::move(fallback));
  }
  if (found->face == nullptr)
    return m_face;
  // FreeType's own character map is asked too, as fontconfig's answer alone does not give the
  // glyph index.
  const FT_UInt fallbackIndex = FT_Get_Char_Index(found->face, unit);
  if (fallbackIndex == 0)
    return m_face;
  glyphIndex = fallbackIndex;
  return found->face;
}

std::string CGUIFontTTFBase::GlyphSource(StyledChar ch)
{
  if (!m_face)
    return std::string();
  unsigned int glyphIndex = 0;
  const FT_Face face = FaceFor(static_cast<std::uint16_t>(ch & 0xFFFF), glyphIndex);
  if (glyphIndex == 0)
    return std::string();
  if (face == m_face)
    return m_strFileName;
  for (const FallbackFace& fallback : m_fallbackFaces)
    if (fallback.face == face)
      return fallback.path;
  return std::string();
}

void CGUIFontTTFBase::SlantGlyph(FT_GlyphSlot slot)
{
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
    return;
  FT_Matrix shear;
  shear.xx = 0x10000L;
  // In 16.16 fixed point this is 0.375: a point 16 pixels above the baseline moves 6 to the right.
  // The advance is not changed, so slanted glyphs can reach past it.
  shear.xy = 0x6000L;
  shear.yx = 0;
  shear.yy = 0x10000L;
  FT_Outline_Transform(&slot->outline, &shear);
}

// Renders one glyph, finds it room in the texture and fills in the record. The record and the
// count are touched after the last step that can fail, so on false GetCharacter can simply clear
// and retry. The caller has already made room for the record.
bool CGUIFontTTFBase::CacheCharacter(std::uint16_t unit, std::uint32_t style, CCachedGlyph* ch)
{
  static const char* const kFunction = "CGUIFontTTFBase::CacheCharacter";
  if (!m_face)
    return false;

  unsigned int glyphIndex = 0;
  const FT_Face face = FaceFor(unit, glyphIndex);
  // No rendering is requested here, so a scalable glyph arrives as an outline that the styles
  // below can still reshape.
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_TARGET_LIGHT) != 0)
  {
    CLog::Log(LOGDEBUG, "%s Failed to load glyph %x", kFunction, static_cast<unsigned int>(unit));
    return false;
  }
  if (style & STYLE_BOLD)
    EmboldenGlyph(face, 24);
  if (style & STYLE_ITALICS)
    SlantGlyph(face->glyph);
  if (style & STYLE_LIGHT)
    EmboldenGlyph(face, -48);

  FT_Glyph glyph = nullptr;
  // This copies the glyph out of the face's slot, so from here on each way out has to free it.
  if (FT_Get_Glyph(face->glyph, &glyph) != 0)
  {
    CLog::Log(LOGDEBUG, "%s Failed to get glyph %x", kFunction, static_cast<unsigned int>(unit));
    return false;
  }
  // Takes the outer border and replaces the original glyph. Filled, it gives a fatter copy of the
  // shape.
  if (m_stroker)
    FT_Glyph_StrokeBorder(&glyph, m_stroker, 0, 1);
  if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0)
  {
    CLog::Log(LOGDEBUG, "%s Failed to render glyph %x to a bitmap", kFunction,
              static_cast<unsigned int>(unit));
    FT_Done_Glyph(glyph);
    return false;
  }

  const FT_BitmapGlyph bitGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
  const FT_Bitmap& bitmap = bitGlyph->bitmap;
  const bool isEmpty = bitmap.width == 0 || bitmap.rows == 0;
  // The extra pixel keeps neighbouring rows apart.
  const int lineHeight = m_cellHeight + 1;

  if (!isEmpty)
  {
    // A glyph that starts left of the pen would overlap its neighbour or fall outside the texture,
    // so the pen first moves right by that much.
    if (bitGlyph->left < 0)
      m_posX += -bitGlyph->left;

    // If the glyph would pass the right edge, it starts a new row. Load and ResetGlyphCache park
    // the pen at the edge so that the first glyph takes this path.
    if (m_posX + bitGlyph->left + static_cast<int>(bitmap.width) > static_cast<int>(m_textureWidth))
    {
      m_posX = bitGlyph->left < 0 ? -bitGlyph->left : 0;
      m_posY += lineHeight;
    }

    // Only a row that does not fit makes the texture taller; the last row
    // of the texture already has room.
    if (m_posY + lineHeight > static_cast<int>(m_textureHeight))
    {
      unsigned int newHeight = static_cast<unsigned int>(m_posY + lineHeight);
      const unsigned int maxSize = MaxTextureSize();
      if (newHeight > maxSize)
      {
        CLog::Log(LOGDEBUG, "%s: New cache texture is too large (%u > %u pixels long)", kFunction,
                  newHeight, maxSize);
        FT_Done_Glyph(glyph);
        return false;
      }
      // With a cell of 24 the first row asks for a height of 25. On failure the glyph is freed and
      // the old texture stays in place.
      CBaseTexture* newTexture = GrowGlyphTexture(newHeight);
      if (!newTexture)
      {
        CLog::Log(LOGDEBUG, "%s: Failed to allocate new texture of height %u", kFunction,
                  newHeight);
        FT_Done_Glyph(glyph);
        return false;
      }
      m_texture = newTexture;
    }

    if (!m_texture)
    {
      CLog::Log(LOGDEBUG, "%s: no texture to cache character to", kFunction);
      FT_Done_Glyph(glyph);
      return false;
    }
  }

  ch->key = (style << 16) | unit;
  ch->offsetX = static_cast<std::int16_t>(bitGlyph->left);
  // The distance from the top of the cell down to the bitmap: a baseline at 19 and a bitmap
  // reaching 14 above it give 5.
  ch->offsetY = static_cast<std::int16_t>(m_cellBaseLine - bitGlyph->top);
  // An empty glyph such as a space gets no place in the texture. Its zero width or height makes
  // EmitGlyphQuad skip it, while its advance still counts.
  ch->left = isEmpty ? 0.0f : static_cast<float>(m_posX + ch->offsetX);
  ch->top = isEmpty ? 0.0f : static_cast<float>(m_posY + ch->offsetY);
  ch->right = ch->left + bitmap.width;
  ch->bottom = ch->top + bitmap.rows;
  // The advance is in 64ths and is rounded to whole pixels: 608 is 9.5 and becomes 10.
  ch->advance = static_cast<float>(RoundHalfUp(face->glyph->advance.x / 64.0f));

  if (!isEmpty)
  {
    const int x1 = std::max(m_posX + ch->offsetX, 0);
    const int y1 = std::max(m_posY + ch->offsetY, 0);
    const int x2 = std::min(x1 + static_cast<int>(bitmap.width), static_cast<int>(m_textureWidth));
    const int y2 = std::min(y1 + static_cast<int>(bitmap.rows), static_cast<int>(m_textureHeight));
    UploadGlyph(bitGlyph, x1, y1, x2, y2);

    // The pen passes whichever is wider, the pixels or the advance, plus one column as a gap. A
    // bitmap 10 wide at offset 2 with an advance of 11 moves it by 13.
    const float used = std::max(ch->right - ch->left + ch->offsetX, ch->advance);
    m_posX += 1 + static_cast<std::uint16_t>(used);
  }
  ++m_numChars;

  FT_Done_Glyph(glyph);
  return true;
}

// Adds up advances, but the last glyph counts to its right edge if that is further: 12 wide at
// offset 1 with an advance of 10 counts 13. Measuring caches missing glyphs, so it can flush an
// open batch.
float CGUIFontTTFBase::MeasureText(StyledText::const_iterator begin, StyledText::const_iterator end)
{
  float width = 0.0f;
  for (auto it = begin; it != end; ++it)
  {
    const CCachedGlyph* glyph = GetCharacter(*it);
    if (!glyph)
      continue;
    // A slanted last glyph reaches past its advance.
    if (it + 1 == end)
      width += std::max(glyph->right - glyph->left + glyph->offsetX, glyph->advance);
    else
      width += glyph->advance;
  }
  return width;
}

float CGUIFontTTFBase::GetCharWidth(StyledChar ch)
{
  const CCachedGlyph* glyph = GetCharacter(ch);
  return glyph ? glyph->advance : 0.0f;
}

// FreeType gives the height in 64ths of a pixel. Before a face is loaded the result is 0.
float CGUIFontTTFBase::GetLineHeight(float lineSpacing) const
{
  if (!m_face)
    return 0.0f;
  return lineSpacing * m_face->size->metrics.height / 64.0f;
}

float CGUIFontTTFBase::GetTextHeight(float lineSpacing, int numLines) const
{
  // The last line counts its full cell, not its spacing: three lines at 26 with a cell of 24 make
  // 76.
  return static_cast<float>(numLines - 1) * GetLineHeight(lineSpacing) + m_cellHeight;
}

void CGUIFontTTFBase::Release()
{
  if (m_referenceCount <= 0)
    return;
  // Reaching zero deletes this object through the manager, so nothing may use it after this call.
  if (--m_referenceCount == 0)
    GUIFontManager::GetInstance().ReleaseFontFile(this);
}

// Without a device there is no buffer, so the handle stays null and the matching free has nothing
// to do.
CFontVertexBuffer CGUIFontTTFBase::CreateVertexBuffer(const std::vector<SVertex>&)
{
  return CFontVertexBuffer();
}

void CGUIFontTTFBase::FreeVertexBuffer(CFontVertexBuffer&) {}

// The outermost call alone opens a batch. The depth goes up even when there is no texture yet or
// the device refuses, so that each End still has its Begin.
void CGUIFontTTFBase::Begin()
{
  if (m_nestedBeginCount == 0 && m_texture && BeginBatch())
  {
    m_vertexTrans.clear();
    m_vertex.clear();
  }
  ++m_nestedBeginCount;
}

// Inner calls just lower the depth and the outermost one draws. An End without a Begin is ignored.
void CGUIFontTTFBase::End()
{
  if (m_nestedBeginCount == 0)
    return;
  if (--m_nestedBeginCount > 0)
    return;
  FlushBatch();
  // What was drawn must not be drawn again by a batch whose device side
  // could not open (the translated batches point into cache entries).
  m_vertexTrans.clear();
  m_vertex.clear();
}

// Appends four corners, clockwise from the top left, for one glyph. Positions are relative to
// m_originX and m_originY, which QueueText sets first.
void CGUIFontTTFBase::EmitGlyphQuad(float posX, float posY, const CCachedGlyph& ch,
                                    std::uint32_t color, bool roundX,
                                    std::vector<SVertex>& vertices)
{
  const float width = ch.right - ch.left;
  const float height = ch.bottom - ch.top;
  if (width == 0.0f || height == 0.0f)
    return;

  const CGraphicContext& context = CGraphicContext::GetInstance();
  const float scaleX = context.GetGUIScaleX();
  const float scaleY = context.GetGUIScaleY();
  CRect vertex(m_originX + (posX + ch.offsetX) * scaleX, m_originY + (posY + ch.offsetY) * scaleY,
               m_originX + (posX + ch.offsetX + width) * scaleX,
               m_originY + (posY + ch.offsetY + height) * scaleY);
  CRect texture(ch.left, ch.top, ch.right, ch.bottom);
  // The texture rectangle is cut along with the quad, so a glyph at the edge loses its hidden part
  // and is not squeezed.
  if (!ScissorsCanClip())
    context.ClipRect(vertex, texture);

  const TransformMatrix& m = context.GetGUIMatrix();
  const float cx[4] = {vertex.x1, vertex.x2, vertex.x2, vertex.x1};
  const float cy[4] = {vertex.y1, vertex.y1, vertex.y2, vertex.y2};
  float x[4];
  float y[4];
  float z[4];
  for (int i = 0; i < 4; ++i)
  {
    // The corners lie at z = 0, so the matrix's third column is left out. Here x keeps its
    // fraction, while y and z are rounded to whole pixels.
    x[i] = m.m[0][0] * cx[i] + m.m[0][1] * cy[i] + m.m[0][3];
    y[i] = static_cast<float>(RoundHalfUp(m.m[1][0] * cx[i] + m.m[1][1] * cy[i] + m.m[1][3]));
    z[i] = static_cast<float>(RoundHalfUp(m.m[2][0] * cx[i] + m.m[2][1] * cy[i] + m.m[2][3]));
  }

  // A glyph from 10.6 to 20.6 lands on 11 to 21, and one from 10.4 to 20.4 on 10 to 20, so both
  // stay 10 wide. Scrolling text skips this and moves by fractions of a pixel.
  if (roundX)
  {
    // The left corners round to the nearest pixel; the right ones are
    // truncated and follow the way their partner went, so that a glyph
    // keeps its width wherever it lands.
    const float rx0 = static_cast<float>(RoundHalfUp(x[0]));
    const float rx3 = static_cast<float>(RoundHalfUp(x[3]));
    x[1] = std::trunc(x[1]);
    x[2] = std::trunc(x[2]);
    if (x[0] > 0.0f && rx0 > x[0])
      x[1] += 1.0f;
    else if (x[0] < 0.0f && rx0 < x[0])
      x[1] -= 1.0f;
    if (x[3] > 0.0f && rx3 > x[3])
      x[2] += 1.0f;
    else if (x[3] < 0.0f && rx3 < x[3])
      x[2] -= 1.0f;
    x[0] = rx0;
    x[3] = rx3;
  }

  // Texture pixels become fractions of the texture. These depend on its current size, so quads
  // made before it grew would point at the wrong place.
  const float tl = texture.x1 * m_textureScaleX;
  const float tr = texture.x2 * m_textureScaleX;
  const float tt = texture.y1 * m_textureScaleY;
  const float tb = texture.y2 * m_textureScaleY;
  const float u[4] = {tl, tr, tr, tl};
  const float v[4] = {tt, tt, tb, tb};

  // The colour is packed as alpha, red, green, blue from the top byte: 0x80FF0000 is red at about
  // half opacity.
  const float a = ((color >> 24) & 0xFF) / 255.0f;
  const float r = ((color >> 16) & 0xFF) / 255.0f;
  const float g = ((color >> 8) & 0xFF) / 255.0f;
  const float b = (color & 0xFF) / 255.0f;
  for (int i = 0; i < 4; ++i)
    vertices.push_back(SVertex{x[i], y[i], z[i], r, g, b, a, u[i], v[i]});
  m_color = color;
}

// On a cache hit the stored quads are queued and the work ends there. On a miss the text is
// measured, its glyphs are cached, the quads are laid out, and the result is both stored and
// queued.
void CGUIFontTTFBase::QueueText(float x, float y, const ColorTable& colors, const StyledText& text,
                                std::uint32_t alignment, float maxPixelWidth, bool scrolling)
{
  Begin();

  CGraphicContext& context = CGraphicContext::GetInstance();
  const bool relative = ScissorsCanClip();
  const std::uint32_t now = VrinThreads::SystemClockMillis();
  bool rebuild = false;

  CTextCacheRelativePosition relativePosition;
  CTextCacheAbsolutePosition absolutePosition{x, y};
  CFontVertexBuffer* relativeValue = nullptr;
  CTextVertexList* absoluteValue = nullptr;
  if (relative)
  {
    float fx = x;
    float fy = y;
    float fz = 0.0f;
    context.ScaleFinalCoords(fx, fy, fz);
    relativePosition = {fx, fy, fz};
    // Lookup may turn the position into an offset. The saved copy restores it on a miss, so the
    // second look-up below asks for the same place.
    const CTextCacheRelativePosition built = relativePosition;
    relativeValue = &m_dynamicCache.Lookup(relativePosition, colors, text, alignment, maxPixelWidth,
                                           scrolling, now, rebuild);
    if (rebuild)
      relativePosition = built;
  }
  else
  {
    absoluteValue = &m_staticCache.Lookup(absolutePosition, colors, text, alignment, maxPixelWidth,
                                          scrolling, now, rebuild);
  }

  if (!rebuild)
  {
    if (relative)
    {
      m_vertexTrans.push_back(CTranslatedBatch{relativePosition.x, relativePosition.y,
                                               relativePosition.z, relativeValue,
                                               context.GetClipRegion()});
    }
    else if (*absoluteValue)
    {
      m_vertex.insert(m_vertex.end(), (*absoluteValue)->begin(), (*absoluteValue)->end());
    }
    End();
    return;
  }

  m_originX = x;
  m_originY = y;

  // Flags are removed from alignment below, but the entry was requested with the original ones.
  // The second look-up needs them to find the same entry.
  const std::uint32_t given = alignment;
  // Plain left-aligned text does not need its width, so it is not measured.
  const bool needsWidth = (alignment &
                           (TEXT_ALIGN_TRUNCATED | TEXT_ALIGN_RIGHT | TEXT_ALIGN_CENTER_X)) != 0;
  const float textWidth = needsWidth ? MeasureText(text) : 0.0f;
  // Text that fits, or has no limit, is laid out without periods.
  if ((alignment & TEXT_ALIGN_TRUNCATED) && (maxPixelWidth <= 0.0f || textWidth <= maxPixelWidth))
    alignment &= ~TEXT_ALIGN_TRUNCATED;
  // Justifying to an unlimited width would pull the words together.
  if ((alignment & TEXT_ALIGN_JUSTIFIED) && maxPixelWidth <= 0.0f)
    alignment &= ~TEXT_ALIGN_JUSTIFIED;

  const float startY = (alignment & TEXT_ALIGN_CENTER_Y) ? -0.5f * m_cellHeight : 0.0f;
  float startX = 0.0f;
  // The start moves left of the given point: a width of 100 starts at -100 if right-aligned and at
  // -50 if centred. Text that will be cut counts as the maximum width.
  if (alignment & (TEXT_ALIGN_RIGHT | TEXT_ALIGN_CENTER_X))
  {
    float w = textWidth;
    if ((alignment & TEXT_ALIGN_TRUNCATED) && w > maxPixelWidth + 0.5f)
      w = maxPixelWidth;
    if (alignment & TEXT_ALIGN_CENTER_X)
      w *= 0.5f;
    startX -= w;
  }

  float spacePerSpace = 0.0f;
  if (alignment & TEXT_ALIGN_JUSTIFIED)
  {
    float width = 0.0f;
    unsigned int spaces = 0;
    for (const StyledChar c : text)
    {
      const CCachedGlyph* glyph = GetCharacter(c);
      if (!glyph)
        continue;
      if ((c & 0xFFFF) == L' ')
        ++spaces;
      width += glyph->advance;
    }
    // The space left over is shared among the spaces: a limit of 200, a width of 180 and 4 spaces
    // add 5 to each. Text without spaces stays as it is.
    if (spaces > 0)
      spacePerSpace = (maxPixelWidth - width) / spaces;
  }

  const bool truncated = (alignment & TEXT_ALIGN_TRUNCATED) != 0;
  // Every glyph is cached before the first quad is made: caching can replace
  // the texture and with it the texture coordinates.
  if (truncated)
    GetCharacter(L'.');
  // Records are copied, because a pointer from GetCharacter may be stale after the next call.
  std::deque<CCachedGlyph> glyphs;
  float cursorX = 0.0f;
  for (const StyledChar c : text)
  {
    const CCachedGlyph* glyph = GetCharacter(c);
    if (!glyph)
    {
      // A blank record keeps this list in step with the text; the layout loop knows it by its zero
      // key.
      glyphs.push_back(CCachedGlyph{});
      continue;
    }
    glyphs.push_back(*glyph);
    // The glyph that crosses the limit is still added, so the layout loop meets the same limit.
    // Characters after it will not be drawn and are not cached.
    if (maxPixelWidth > 0.0f &&
        cursorX + (truncated ? glyph->advance + 3 * m_ellipsesWidth : 0.0f) > maxPixelWidth)
      break;
    cursorX += glyph->advance;
  }

  std::vector<SVertex> vertices;
  vertices.reserve(glyphs.size() * 4);
  cursorX = 0.0f;
  for (const StyledChar c : text)
  {
    if (glyphs.empty())
      break;
    const std::size_t colorIndex = (c >> 16) & 0xFF;
    // An index beyond the table uses the first colour, and an empty table gives 0, which is fully
    // transparent.
    const std::uint32_t color = colorIndex < colors.size() ? colors[colorIndex]
                                                           : (colors.empty() ? 0u : colors[0]);

    const CCachedGlyph ch = glyphs.front();
    if (ch.key == 0)
    {
      glyphs.pop_front();
      continue;
    }
    if (!truncated)
    {
      // The test is on where a glyph starts, so the last one drawn may reach past the limit.
      if (maxPixelWidth > 0.0f && cursorX > maxPixelWidth)
        break;
    }
    else if (cursorX + ch.advance + 3 * m_ellipsesWidth > maxPixelWidth)
    {
      // Periods start where the next glyph would leave no room for them. With a limit of 100,
      // periods of 4, the pen at 80 and an advance of 10, the sum is 102, so they go to 80, 84 and
      // 88.
      const CCachedGlyph* period = GetCharacter(L'.');
      if (!period)
        break;
      const CCachedGlyph dot = *period;
      for (int i = 0; i < 3; ++i)
      {
        EmitGlyphQuad(startX + cursorX, startY, dot, color, !scrolling, vertices);
        cursorX += dot.advance;
      }
      break;
    }

    EmitGlyphQuad(startX + cursorX, startY, ch, color, !scrolling, vertices);
    if ((alignment & TEXT_ALIGN_JUSTIFIED) && (c & 0xFFFF) == L' ')
      cursorX += ch.advance + spacePerSpace;
    else
      cursorX += ch.advance;
    glyphs.pop_front();
  }

  // Caching glyphs may have flushed the caches: look the entry up again.
  if (relative)
  {
    CTextCacheRelativePosition position = relativePosition;
    CFontVertexBuffer& value = m_dynamicCache.Lookup(position, colors, text, given, maxPixelWidth,
                                                     scrolling, now, rebuild);
    // An entry that is reused still owns its old device buffer, which must be freed before it is
    // overwritten.
    if (value.bufferHandle)
      FreeVertexBuffer(value);
    value = CreateVertexBuffer(vertices);
    // The offset is zero because the quads were built at this very position. Later hits supply the
    // distance from it.
    m_vertexTrans.push_back(CTranslatedBatch{0.0f, 0.0f, 0.0f, &value, context.GetClipRegion()});
  }
  else
  {
    CTextCacheAbsolutePosition position{x, y};
    CTextVertexList& value = m_staticCache.Lookup(position, colors, text, given, maxPixelWidth,
                                                  scrolling, now, rebuild);
    if (!value)
      value = std::make_shared<std::vector<SVertex>>();
    // The list is refilled in place, and the same quads go into the current batch as well, since
    // storing them does not draw them.
    value->assign(vertices.begin(), vertices.end());
    m_vertex.insert(m_vertex.end(), vertices.begin(), vertices.end());
  }

  // Pairs with the Begin at the top; if no outer batch is open, the text is drawn now.
  End();
}
