/*
 * Turns the current page of the teletext cache into a pixel image and answers the navigation keys.
 * Navigation changes the page or sub-page in the cache and raises pageUpdate; RenderPage sees that
 * flag, has DecodePage fill a character and an attribute array, and has RenderRows draw them.
 * Drawing goes to the hidden one of two images in m_pixels, which PresentPage then swaps in, or
 * copies enlarged when zoomed. InitDecoder has to succeed first, because it makes the font and the
 * pixels that RenderPage needs. The cache is shared, so its fields are read and written under
 * cache->lock, and what decoding needs is copied out before the lock is dropped.
 */
#include "video/teletext/TeletextDecoder.h"

#include "video/teletext/TeletextCharsets.h"
#include "video/teletext/TeletextObjects.h"

#include "core/CriticalSection.h"
#include "core/Log.h"
#include "input/lib/Action.h"
#include "player/TeletextCache.h"
#include "player/videoplayer/DVDTeletextData.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

namespace
{

// Twelve-bit colours with red in the lowest nibble and blue in the highest, as SetColors unpacks
// them. Entries 16 to 31 can be replaced by a page, and SetColors gives some entries from 32 on
// their own alpha.
constexpr uint16_t DefaultColours[37] = {
    0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF, 0x000, 0x007, 0x070, 0x077, 0x700,
    0x707, 0x770, 0x777, 0x50F, 0x07F, 0x7F0, 0xBFF, 0xAC0, 0x005, 0x256, 0x77C, 0x333, 0x77F,
    0x7F7, 0x7FF, 0xF77, 0xF7F, 0xFF7, 0xDDD, 0x420, 0x210, 0x420, 0x000, 0x000};

// Ready ARGB values that GetColorRGB returns for colours 0 to 7 instead of the palette. They reach
// 0xFF in a channel, while a palette entry made by SetColors stops at 0xF0.
constexpr uint32_t FixedColours[8] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                      0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

// National option (3 bits) to subset: English, German, Swedish, Italian,
// French, Portuguese/Spanish, Czech/Slovak, Rumanian.
constexpr int OptionSubsets[8] = {2, 5, 12, 6, 4, 9, 1, 10};

// Page numbers keep one digit per nibble, so page 123 is 0x123. The hundreds digit is not tested:
// 0x199 is decimal, 0x1F0 is not.
bool IsDecimal(int page)
{
  return (page & 0x0F) <= 9 && ((page >> 4) & 0x0F) <= 9;
}

// The charset alone does not make a cell graphic. Codes 0x40 to 0x5F stay letters in a mosaic set,
// so callers test the code as well.
bool IsMosaic(uint8_t charset)
{
  return charset == TeletextG1Contiguous || charset == TeletextG1Separated;
}

// One page step in decimal, wrapping 899 <-> 100.
int StepPage(int page, int direction)
{
  page += direction;
  if (direction > 0)
  {
    // Carries between the nibbles: 0x199 + 1 is 0x19A, adding 6 gives 0x1A0, and adding 0x60 gives
    // 0x200. The units have to be put right first, since their carry may push the tens past 9.
    if ((page & 0x0F) > 9)
      page += 6;
    if ((page & 0xF0) >= 0xA0)
      page += 0x60;
    // 0x899 arrives here as 0x900 after both carries and starts again at 0x100.
    if (page > 0x899)
      page = 0x100;
  }
  else
  {
    // Borrows work the same way: 0x200 - 1 is 0x1FF, less 6 is 0x1F9, less 0x60 is 0x199. From
    // 0x100 the result is 0x099, which the last test turns into 0x899.
    if ((page & 0x0F) > 9)
      page -= 6;
    if ((page & 0xF0) >= 0xA0)
      page -= 0x60;
    if (page < 0x100)
      page = 0x899;
  }
  return page;
}

// Writes one to three bytes, which covers code points up to 0xFFFF. For 0xE9 the middle branch
// gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t cp)
{
  if (cp < 0x80)
    out += static_cast<char>(cp);
  else if (cp < 0x800)
  {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  else
  {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads a one bit per pixel glyph bitmap, leftmost pixel in the highest bit: x = 10 is byte 1,
// shifted right by 5. Positions outside the bitmap count as unset, so DrawGlyph can ask for each
// pixel of a cell without clipping the glyph itself.
bool BitAt(const FTC_SBit sbit, int x, int y)
{
  if (x < 0 || y < 0 || x >= sbit->width || y >= sbit->height)
    return false;
  return (sbit->buffer[y * sbit->pitch + (x >> 3)] >> (7 - (x & 7))) & 1;
}

TextCellAttr WhiteOnBlack()
{
  TextCellAttr attr;
  attr.foreground = 7;
  attr.background = 0;
  return attr;
}

} // namespace

// Owns the FreeType library and cache manager. The size and flags in type are part of the key for
// each bitmap lookup, so changing the width there selects other bitmaps.
struct CTeletextDecoder::Font
{
  FT_Library library = nullptr;
  FTC_Manager manager = nullptr;
  FTC_SBitCache sbitCache = nullptr;
  FTC_ImageTypeRec type{};
  // Belongs to the manager, as sbitCache does, so neither is released separately.
  FT_Face face = nullptr;

  // The manager goes first because the faces it holds were opened from the library. Null members
  // are skipped, which lets a half-built Font be destroyed when InitDecoder gives up early.
  ~Font()
  {
    if (manager)
      FTC_Manager_Done(manager);
    if (library)
      FT_Done_FreeType(library);
  }
};

namespace
{

// Callback through which the cache manager opens a face when it needs one, possibly again after
// having dropped it. The face id is the pointer to the path text, so that text has to stay in
// place for as long as the manager lives.
FT_Error RequestFace(FTC_FaceID faceId, FT_Library library, FT_Pointer, FT_Face* face)
{
  const char* path = static_cast<const char*>(faceId);
  const FT_Error error = FT_New_Face(library, path, 0, face);
  if (error)
    CLog::Log(LOGERROR, "Opening of Teletext font %s failed", path);
  else
    CLog::Log(LOGINFO, "Teletext font %s loaded", path);
  return error;
}

} // namespace

// Only stores the source and blanks the characters. Font, pixels and palette are set up in
// InitDecoder.
CTeletextDecoder::CTeletextDecoder(TeletextSource source) : m_source(std::move(source))
{
  std::memset(m_pageChars, ' ', sizeof(m_pageChars));
}

namespace
{

// The decoder between InitDecoder and EndDecoder; its palette is written
// under the same lock, so that other threads may read it.
CCriticalSection g_shownSection;
const CTeletextDecoder* g_shown = nullptr;

// Compares before clearing, so an older decoder that ends does not unregister a newer one that has
// taken its place. EndDecoder and the destructor both call this; the second call finds nothing to
// do.
void Unregister(const CTeletextDecoder* decoder)
{
  CScopedLock lock(g_shownSection);
  if (g_shown == decoder)
    g_shown = nullptr;
}

} // namespace

// Unregistering takes the lock that ShownPaletteEntry holds while it reads, so no reader is still
// inside m_palette when the members are destroyed.
CTeletextDecoder::~CTeletextDecoder()
{
  Unregister(this);
}

// Splits a palette entry into alpha, red, green and blue, each 0 to 255: 0xFFF07000 gives 255,
// 240, 112, 0. The array is left untouched when the result is false. Indexes 0 to 7 come from
// m_palette here, not from the fixed colours used for drawing.
bool CTeletextDecoder::ShownPaletteEntry(int index, uint16_t (&argb)[4])
{
  if (index < 0 || index >= 37)
    return false;
  CScopedLock lock(g_shownSection);
  if (g_shown == nullptr)
    return false;
  const uint32_t colour = g_shown->m_palette[index];
  for (int i = 0; i < 4; ++i)
    argb[i] = static_cast<uint16_t>((colour >> (24 - 8 * i)) & 0xFF);
  return true;
}

// The source may supply its own clock; otherwise a monotonic one is used, so a change of the
// system time disturbs neither flashing nor the page delay. The callers use just the phase within
// a second and time differences, so the starting point does not matter.
int64_t CTeletextDecoder::NowMs() const
{
  if (m_source.clockMs)
    return m_source.clockMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The font is built in a local pointer and moved to m_font only when each step has worked, so an
// early return releases whatever was made so far. The cell size has to be known before the face
// lookup, because the lookup data in type is filled from it.
bool CTeletextDecoder::InitDecoder()
{
  static const char* const Name = "CTeletextDecoder::InitDecoder";
  if (!m_source.cache || m_source.cache() == nullptr)
  {
    CLog::Log(LOGERROR, "%s: called without teletext cache", Name);
    return false;
  }
  auto font = std::make_unique<Font>();
  FT_Error error = FT_Init_FreeType(&font->library);
  if (error)
  {
    // Cleared so that ~Font does not try to release a library that was not set up. The manager is
    // treated likewise below.
    font->library = nullptr;
    CLog::Log(LOGERROR, "%s: <FT_Init_FreeType: 0x%.2X>", Name, static_cast<unsigned>(error));
    return false;
  }
  error = FTC_Manager_New(font->library, 7, 2, 0, &RequestFace, nullptr, &font->manager);
  if (error)
  {
    font->manager = nullptr;
    CLog::Log(LOGERROR, "%s: <FTC_Manager_New: 0x%.2X>", Name, static_cast<unsigned>(error));
    return false;
  }
  error = FTC_SBitCache_New(font->manager, &font->sbitCache);
  if (error)
  {
    CLog::Log(LOGERROR, "%s: <FTC_SBit_Cache_New: 0x%.2X>", Name, static_cast<unsigned>(error));
    return false;
  }

  // At least one pixel per column and row, so the cell sizes below cannot become 0. An image of
  // 720 x 576 gives cells 18 wide and 23 high, and 576 - 25 * 23 leaves a margin of one line.
  const std::pair<int, int> size = m_source.pageSize ? m_source.pageSize()
                                                     : std::pair<int, int>{0, 0};
  m_width = std::max(size.first, Columns);
  m_height = std::max(size.second, Rows);
  m_fontHeight = m_height / Rows;
  m_normalFontWidth = m_width / Columns;

  // The cache compares this pointer, not the text behind it, so later lookups reuse type.face_id
  // as set here.
  font->type.face_id = const_cast<char*>(m_source.fontPath.c_str());
  font->type.height = static_cast<FT_UInt>(m_fontHeight);
  font->type.width = static_cast<FT_UInt>(m_normalFontWidth);
  // One bit per pixel is the format BitAt reads.
  font->type.flags = FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO;
  error = FTC_Manager_LookupFace(font->manager, font->type.face_id, &font->face);
  if (error)
    error = FTC_Manager_LookupFace(font->manager, font->type.face_id, &font->face);
  if (error)
  {
    CLog::Log(LOGERROR, "%s: <FTC_Manager_Lookup_Face failed with Errorcode 0x%.2X>\n", Name,
              static_cast<unsigned>(error));
    return false;
  }
  m_font = std::move(font);
  // Zero differs from the new width, so SetFontWidth does not return early and fills m_drcsColumns
  // even if the size is the same as last time.
  m_fontWidth = 0;
  SetFontWidth(m_normalFontWidth);
  // Edges of the ten dot rows of a downloadable character. For a height of 23 the first edges are
  // 0, 2, 5 and the last is 236 / 10 = 23, so the rows fill the cell without gaps.
  for (int i = 0; i <= 10; ++i)
    m_drcsRows[i] = (i * m_fontHeight + 6) / 10;
  // Distance from the top of a cell to the base line, in pixels; DrawGlyph hangs each bitmap from
  // it. The lower limit of 1 avoids a division by zero for a face without an em size.
  m_ascender = static_cast<int>(m_font->face->ascender * m_fontHeight /
                                std::max<int>(1, m_font->face->units_per_EM));

  // m_pixels holds two images one above the other. m_shownRow is the first line of the visible
  // one, 0 or m_height, so m_height - m_shownRow is the first line of the hidden one.
  m_shownRow = 0;
  m_pixels.assign(static_cast<size_t>(m_width) * m_height * 2, 0);
  SetColors(DefaultColours, 0, 37);
  std::memset(m_pageChars, ' ', sizeof(m_pageChars));
  // Until a page is decoded the cells are see-through, so an early drawing shows no black box.
  for (TextCellAttr& attr : m_pageAttrs)
  {
    attr = TextCellAttr();
    attr.foreground = Transparent;
    attr.background = Transparent;
  }
  m_transparentMode = false;
  // Where a first digit of 0 leads while no other page has been left yet.
  m_previousPage = 0x100;
  // Registered last, when the palette is already filled. A decoder registered before is simply
  // replaced.
  CScopedLock lock(g_shownSection);
  g_shown = this;
  return true;
}

// Unregisters before giving up its data. With the font and pixels gone RenderPage returns at once,
// and InitDecoder can build them anew.
void CTeletextDecoder::EndDecoder()
{
  Unregister(this);
  m_delayedPages.clear();
  m_pixels.clear();
  m_pixels.shrink_to_fit();
  m_font.reset();
  TeletextCache* cache = m_source.cache ? m_source.cache() : nullptr;
  if (cache)
  {
    CScopedLock lock(cache->lock);
    // The drawn image is lost, so the flag makes the next session decode the current page instead
    // of waiting for it to arrive again.
    cache->pageUpdate = true;
    CLog::Log(LOGDEBUG, "Teletext: Rendering ended");
  }
  else
    CLog::Log(LOGINFO, "%s: called without cache", "CTeletextDecoder::EndDecoder");
}

// Unpacks twelve-bit values into ARGB, each nibble moved to the top of its channel: 0x07F becomes
// red 0xF0, green 0x70, blue 0, or 0xFFF07000 when opaque. The alpha follows from the entry's
// index, not from the value. Values that would go past entry 36 are dropped. The lock is needed
// because ShownPaletteEntry may read from another thread.
void CTeletextDecoder::SetColors(const uint16_t* values, int first, int count)
{
  CScopedLock lock(g_shownSection);
  for (int i = 0; i < count && first + i < 37; ++i)
  {
    const int v = values[i];
    const uint32_t red = (v & 0xF) << 4;
    const uint32_t green = v & 0xF0;
    const uint32_t blue = ((v >> 8) & 0xF) << 4;
    const int entry = first + i;
    uint32_t alpha = 0xFF;
    if (entry == 32 || entry == 33)
      alpha = 0;
    else if (entry == 34)
      alpha = 0x0A;
    else if (entry == 36)
      alpha = 0x30;
    m_palette[entry] = alpha << 24 | red << 16 | green << 8 | blue;
  }
}

// Colours 0 to 7 are fixed and a page's colour table cannot change them. Transparent and numbers
// outside the palette give 0, a fully transparent pixel.
uint32_t CTeletextDecoder::GetColorRGB(int colour) const
{
  if (colour >= 0 && colour < 8)
    return FixedColours[colour];
  if (colour == Transparent || colour < 0 || colour >= 37)
    return 0;
  return m_palette[colour];
}

int CTeletextDecoder::NationalOptionToSubset(int option)
{
  return OptionSubsets[option & 7];
}

// Finds the font character of a cell, or 0 where there is none to draw: covered cells, spaces,
// mosaics, downloadable sets and shapes. RenderCharIntern handles the graphic kinds before it
// asks, and both it and RowText take 0 as a blank. A mosaic charset with code 0x41 falls through
// to G0 and gives a letter.
char32_t CTeletextDecoder::CodePoint(uint8_t character, const TextCellAttr& attr, int subset)
{
  if (character == 255 || character < 0x20 || character > 0x7F)
    return 0;
  if (IsMosaic(attr.charset) && (character < 0x40 || character >= 0x60))
    return 0;
  if (attr.charset == TeletextG3)
    return TeletextCharsets::G3FontCodePoint(character);
  if (attr.charset >= 32)
    return 0;
  if (character == 0x20)
    return 0;
  // Tested before code 0x7F is ruled out, because G2 may hold a character there while in G0 it
  // stands for the solid block.
  if (attr.charset == TeletextG2)
    return TeletextCharsets::G2(subset, character);
  if (character == 0x7F)
    return 0;
  return TeletextCharsets::G0(subset, character);
}

// Chooses the subset by precedence: the switch to the second set wins, then a designation on the
// cell itself, then the page default. 63 marks a cell without a designation. Without one, a
// character placed by a triplet uses plain Latin, 0, and not the national set of the page.
int CTeletextDecoder::CellSubset(const TextCellAttr& attr, int defaultSubset, int secondSubset)
{
  if (attr.charset == TeletextG0Second)
    return secondSubset;
  if (attr.designation != 63)
    switch (attr.designation)
    {
      case 0x20:
        return 14;
      case 0x24:
        return 15;
      case 0x25:
        return 16;
      case 0x37:
        return TeletextCharsets::SubsetGreek;
      case 0x47:
      case 0x57:
        return TeletextCharsets::SubsetArabic;
      case 0x55:
        return TeletextCharsets::SubsetHebrew;
      default:
        return OptionSubsets[attr.designation & 7];
    }
  return attr.byTriplet ? 0 : defaultSubset;
}

// The caller holds cache.lock. The range is tested before the table is read, since the page number
// may come from a broadcast link; 0xFF marks a page of which no sub-page has arrived.
bool CTeletextDecoder::HaveCurrentPage(TeletextCache& cache) const
{
  const int page = cache.page;
  return page >= 0 && page < TeletextPages && cache.subPageTable[page] != 0xFF;
}

// ---- Navigation -----------------------------------------------------------

bool CTeletextDecoder::HandleAction(const CAction& action)
{
  TeletextCache* cache = m_source.cache ? m_source.cache() : nullptr;
  if (!cache)
  {
    CLog::Log(LOGERROR, "CTeletextDecoder::HandleAction called without teletext cache");
    return false;
  }
  const int id = action.GetID();
  // Just a snapshot; the lock is released before a key is carried out, and the methods called
  // below take it themselves.
  bool pageCached = false;
  {
    CScopedLock lock(cache->lock);
    pageCached = HaveCurrentPage(*cache);
  }
  const auto setChanged = [cache] {
    CScopedLock lock(cache->lock);
    cache->pageUpdate = true;
  };

  // Returns true when the key was used. While catching, the arrows move between the page numbers
  // on the page; otherwise up and down change the page, and left and right change the delay of a
  // boxed page or the sub-page of a normal one.
  switch (id)
  {
    case ActionMoveUp:
      if (m_catching)
        CatchNext(-1, -1);
      else
        PageStep(1);
      return true;
    case ActionMoveDown:
      if (m_catching)
        CatchNext(1, 1);
      else
        PageStep(-1);
      return true;
    case ActionMoveRight:
      if (m_catching)
        CatchNext(0, 1);
      else if (m_boxedPage)
        ChangeDelay(1);
      else
        SubPageStep(1);
      return true;
    case ActionMoveLeft:
      if (m_catching)
        CatchNext(0, -1);
      else if (m_boxedPage)
        ChangeDelay(-1);
      else
        SubPageStep(-1);
      return true;
    default:
      break;
  }
  if (id >= ActionNumber0 && id <= ActionNumber9)
  {
    Digit(id - ActionNumber0);
    return true;
  }
  if (id >= ActionTypedCharacter)
  {
    const uint16_t ch = action.GetUnicode();
    if (ch >= '0' && ch <= '9')
    {
      Digit(ch - '0');
      return true;
    }
    return false;
  }
  if (id == ActionPageUp)
  {
    if (pageCached)
    {
      // Steps through whole page, upper half and lower half, then back to the whole page.
      m_zoomMode = (m_zoomMode + 1) % 3;
      setChanged();
    }
    return true;
  }
  if (id == ActionPageDown)
  {
    ToggleTransparency();
    return true;
  }
  // The first press starts catching and the second opens the number that is marked. With no page
  // there is nothing to mark, so the key is left to the caller.
  if (id == ActionSelectItem)
  {
    if (!pageCached)
      return false;
    if (m_catching)
    {
      if (m_zoomMode == 2)
        m_zoomMode = 1;
      m_catching = false;
      JumpTo(m_caughtPage, true);
    }
    else
      StartCatching();
    return true;
  }
  // Any key that gets this far while catching just ends it and is used up, so a colour key does
  // not jump as well. Arrows, digits, zoom, transparency and select have been dealt with above.
  if (m_catching)
  {
    m_catching = false;
    setChanged();
    return true;
  }
  // Four presses make a full round: reveal on; reveal off with the enhancements switched over;
  // reveal on; reveal off with the enhancements back as they were.
  if (id == ActionShowInfo)
  {
    m_revealMode = !m_revealMode;
    if (!m_revealMode)
      m_enhancementsOn = !m_enhancementsOn;
    setChanged();
    return true;
  }
  if (id >= ActionRed && id <= ActionBlue)
  {
    ColourKey(id - ActionRed);
    return true;
  }
  return false;
}

// Makes a page current and remembers the old one for the 0 key. A page not yet received gets
// sub-page 0, and then pageUpdate is raised here only if setChanged is true; for a received page
// it is raised either way. Numbers outside the table are ignored.
void CTeletextDecoder::JumpTo(int page, bool setChanged)
{
  TeletextCache* cache = m_source.cache();
  if (!cache || page < 0 || page >= TeletextPages)
    return;
  CScopedLock lock(cache->lock);
  // A new page is shown from its top, so the lower-half zoom falls back to the upper half.
  if (m_zoomMode == 2)
    m_zoomMode = 1;
  m_previousPage = cache->page;
  cache->page = page;
  const int latest = cache->subPageTable[page];
  cache->subPage = latest == 0xFF ? 0 : latest;
  m_revealMode = false;
  if (setChanged || latest != 0xFF)
    cache->pageUpdate = true;
}

// Collects three digits into a page number. m_digitsLeft is the nibble the next digit goes to: 1,
// 2, 3 build 0x100, 0x120, 0x123 while it runs 2, 1, 0, and below 0 the number is complete. As a
// first digit, 0 returns to the previous page and 9 is ignored, since pages end at 899.
void CTeletextDecoder::Digit(int digit)
{
  m_imageChanged = true;
  if (m_digitsLeft == 2)
    m_enteredPage = 0;
  bool draw = true;
  if (m_digitsLeft == 2 && digit == 0)
  {
    m_enteredPage = m_previousPage;
    m_digitsLeft = -1;
    draw = false;
  }
  else if (m_digitsLeft == 2 && digit == 9)
    return;
  // The header is not visible in the lower-half zoom, so the upper half is brought up before the
  // digit is drawn there.
  if (m_zoomMode == 2)
  {
    m_zoomMode = 1;
    PresentPage();
  }
  if (draw)
  {
    char text[4] = {static_cast<char>('0' + digit), 0, 0, 0};
    const TextCellAttr attr = WhiteOnBlack();
    if (m_digitsLeft == 2)
    {
      // The dashes hold the places of the digits still to come, so the first key shows as "1--".
      text[1] = '-';
      text[2] = '-';
      DrawText(0, 1, text, attr, m_shownRow);
    }
    else
      DrawText(0, m_digitsLeft == 1 ? 2 : 3, text, attr, m_shownRow);
    m_enteredPage |= digit << (4 * m_digitsLeft);
    --m_digitsLeft;
  }
  if (m_digitsLeft < 0)
  {
    TeletextCache* cache = m_source.cache();
    {
      CScopedLock lock(cache->lock);
      // A newly chosen page follows its latest sub-page until the user picks one.
      cache->subPageLocked = false;
    }
    m_digitsLeft = 2;
    JumpTo(m_enteredPage, false);
  }
}

// Goes to the next received page in the given direction and stays where it is when there is none.
// Half-typed digits and a chosen sub-page are given up in either case.
void CTeletextDecoder::PageStep(int direction)
{
  TeletextCache* cache = m_source.cache();
  CScopedLock lock(cache->lock);
  cache->subPageLocked = false;
  m_digitsLeft = 2;
  const int start = cache->page;
  m_previousPage = start;
  int page = start;
  // A start outside 100..899 (a broadcast link) never comes back: stop
  // after one round of the decimal pages.
  int steps = 0;
  do
    page = StepPage(page, direction);
  while (page != start && cache->subPageTable[page] == 0xFF && ++steps < 800);
  // The loop may also end because it ran out of steps, so the table is looked at again before the
  // page is taken.
  if (page == start || cache->subPageTable[page] == 0xFF)
    return;
  if (m_zoomMode == 2)
    m_zoomMode = 1;
  cache->page = page;
  cache->subPage = cache->subPageTable[page];
  m_revealMode = false;
  cache->pageUpdate = true;
}

// Looks for another stored sub-page, going round between 0 and 0x79. The start is clamped into
// that range because the loop ends by meeting it again. A page with a single sub-page comes back
// to its start and nothing is redrawn.
void CTeletextDecoder::SubPageStep(int direction)
{
  TeletextCache* cache = m_source.cache();
  CScopedLock lock(cache->lock);
  m_digitsLeft = 2;
  const int page = cache->page;
  const int start = std::clamp(cache->subPage, 0, 0x79);
  int sub = start;
  do
  {
    sub += direction;
    if (sub < 0)
      sub = 0x79;
    else if (sub > 0x79)
      sub = 0;
  } while (sub != start && cache->Entry(page, sub) == nullptr);
  if (sub == start)
    return;
  // Makes DecodePage keep to this sub-page; otherwise it would take the latest one received.
  cache->subPageLocked = true;
  if (m_zoomMode == 2)
    m_zoomMode = 1;
  cache->subPage = sub;
  m_revealMode = false;
  cache->pageUpdate = true;
}

// Finds a target for a colour key. With page types known, type 0 is skipped, types 2 to 5 end the
// search, and 6 and 7 end it if findGroup is set. Otherwise the first page ending in 0 or 00
// serves. Without types, going up from 0x123 gives 0x130 with findGroup and 0x200 without it. If
// nothing fits, the page where the search stopped is returned.
int CTeletextDecoder::NextTopPage(int page, bool up, bool findGroup) const
{
  TeletextCache* cache = m_source.cache();
  CScopedLock lock(cache->lock);
  const bool top = cache->topDecoded;
  // StepPage counts in decimal, so a page such as 0x1F0 starts from its hundred, 0x100.
  const int stop = IsDecimal(page) ? page : (page & 0xF00);
  int group = 0;
  int block = 0;
  int current = stop;
  // A start outside 100..899 never comes back: one round of the pages.
  for (int steps = 0; steps < 800; ++steps)
  {
    current = StepPage(current, up ? 1 : -1);
    if (current == stop)
      break;
    const int type = top ? cache->topPageType[current] : -1;
    if (type == 0)
      continue;
    if (findGroup && (type == 6 || type == 7))
      return current;
    if (type >= 2 && type <= 5)
      return current;
    if (findGroup && group == 0 && (current & 0x0F) == 0)
      group = current;
    if (block == 0 && (current & 0xFF) == 0)
      block = current;
    // Without page types nothing later can change the answer.
    if (!top && (findGroup ? group : block) != 0)
      break;
  }
  if (group != 0)
    return group;
  if (block != 0)
    return block;
  return current;
}

// The targets are those RenderLinkRow worked out for the page on screen; 0 means the key has none.
// The redraw is forced, so that the display reacts even if the page has yet to arrive.
void CTeletextDecoder::ColourKey(int index)
{
  const int target = m_linkPage[index];
  if (target == 0)
    return;
  JumpTo(target, true);
  m_digitsLeft = 2;
}

// Clears the hidden image to match the new mode and asks for a redraw, because RenderCharIntern
// decides at drawing time whether cell backgrounds are left out.
void CTeletextDecoder::ToggleTransparency()
{
  m_transparentMode = !m_transparentMode;
  const int back = m_height - m_shownRow;
  FillImage(back, m_transparentMode ? 0 : GetColorRGB(m_fullScreenColour));
  TeletextCache* cache = m_source.cache();
  CScopedLock lock(cache->lock);
  cache->pageUpdate = true;
}

void CTeletextDecoder::ChangeDelay(int step)
{
  // The header shows two digits at most.
  m_displayDelay = std::clamp(m_displayDelay + step, 0, 99);
  char text[16];
  // Padded with blanks and cut to four characters, so that going from 10 to 9 wipes the old second
  // digit: "+10 " becomes "+9  ".
  std::snprintf(text, sizeof(text), "+%d    ", m_displayDelay);
  text[4] = 0;
  DrawText(0, 1, text, WhiteOnBlack(), m_shownRow);
  m_imageChanged = true;
}

// Starts a search for page numbers at the first text row. m_lastCatchRow 0 means nothing is marked
// yet, so CatchNext tests the starting cell itself instead of moving on from it. If the page holds
// no number, catching ends at once and the page is drawn again.
void CTeletextDecoder::StartCatching()
{
  m_catching = true;
  m_digitsLeft = 2;
  m_zoomMode = 0;
  m_catchRow = 1;
  m_catchColumn = 0;
  m_caughtPage = 0;
  m_lastCatchRow = 0;
  m_lastCatchColumn = 0;
  CatchNext(0, 1);
  if (m_caughtPage == 0)
  {
    m_catching = false;
    TeletextCache* cache = m_source.cache();
    CScopedLock lock(cache->lock);
    cache->pageUpdate = true;
  }
}

// Moves the mark to the next three-digit number from 100 to 899 in the given direction. A row step
// goes on at the near end of the next row, a column step beside the last number. If none is found
// after going round, the old mark stays.
void CTeletextDecoder::CatchNext(int rowStep, int columnStep)
{
  const auto qualifies = [this](int row, int column) {
    // Column 37 is the last where three digits fit into the row.
    if (column > 37)
      return false;
    const TextCellAttr& attr = PageAttr(row, column);
    // Equal colours mean text the viewer cannot see, such as concealed text.
    if (IsMosaic(attr.charset) || attr.foreground == attr.background)
      return false;
    const uint8_t* c = &m_pageChars[row * Columns + column];
    const auto digit = [](uint8_t ch) { return ch >= '0' && ch <= '9'; };
    if (c[0] < '1' || c[0] > '8' || !digit(c[1]) || !digit(c[2]))
      return false;
    // Digits on either side make it part of a longer number, so "1234" gives no match. The edge
    // tests keep c[-1] and c[3] within the row.
    if (column > 0 && digit(c[-1]))
      return false;
    if (column < 37 && digit(c[3]))
      return false;
    return true;
  };
  int row = m_catchRow;
  int column = m_catchColumn;
  bool first = m_lastCatchRow != 0;
  int wraps = 0;
  const int step = columnStep != 0 ? columnStep : 1;
  for (;;)
  {
    if (first)
    {
      // Moving on from the number caught last.
      first = false;
      if (rowStep > 0)
      {
        ++row;
        column = 0;
      }
      else if (rowStep < 0)
      {
        --row;
        column = 37;
      }
      else
        column += step;
    }
    if (column > 37)
    {
      column = 0;
      ++row;
    }
    else if (column < 0)
    {
      column = 37;
      --row;
    }
    if (row > 23 || row < 1)
    {
      // The first wrap goes on from the other end of the page. The second means that the whole
      // page has been searched.
      if (++wraps > 1)
        return;
      row = row > 23 ? 1 : 23;
      column = row == 1 ? 0 : 37;
    }
    if (qualifies(row, column))
      break;
    column += step;
  }
  const uint8_t* c = &m_pageChars[row * Columns + column];
  // Characters "456" become 0x456, the nibble form used for page numbers.
  m_caughtPage = (c[0] - '0') << 8 | (c[1] - '0') << 4 | (c[2] - '0');
  // Has to come before the position changes, because DrawCaught finds the old number by
  // m_lastCatchRow and m_lastCatchColumn.
  if (m_lastCatchRow != 0)
    DrawCaught(false);
  m_catchRow = row;
  m_catchColumn = column;
  m_lastCatchRow = row;
  m_lastCatchColumn = column;
  // When zoomed, the half that holds the number is brought up first. The mark is drawn afterwards
  // since PresentPage overwrites the shown image.
  if (m_zoomMode == 1 && row >= 12)
  {
    m_zoomMode = 2;
    PresentPage();
  }
  else if (m_zoomMode == 2 && row < 12)
  {
    m_zoomMode = 1;
    PresentPage();
  }
  DrawCaught(true);
}

void CTeletextDecoder::DrawCaught(bool highlighted)
{
  m_imageChanged = true;
  const int row = m_lastCatchRow;
  int y = row * m_fontHeight;
  if (m_zoomMode == 1)
    y = 2 * row * m_fontHeight;
  else if (m_zoomMode == 2)
    y = 2 * (row - 12) * m_fontHeight;
  m_posX = ColumnX(m_lastCatchColumn);
  m_posY = y;
  for (int i = 0; i < 3; ++i)
  {
    TextCellAttr attr = PageAttr(row, m_lastCatchColumn + i);
    if (highlighted)
      std::swap(attr.foreground, attr.background);
    attr.doubleHeight = false;
    attr.doubleWidth = false;
    RenderCharIntern(m_pageChars[row * Columns + m_lastCatchColumn + i], attr, m_zoomMode,
                     m_shownRow);
  }
}

// ---- Page decoding --------------------------------------------------------

int CTeletextDecoder::DesignationToSubset(int code)
{
  // Maps the page-wide designations of the enhancement data. The listed codes have their own
  // subsets; any other falls back to the national option in its low three bits, so 0x22 gives 3
  // and 0x21 gives OptionSubsets[1], which is 5.
  switch (code)
  {
    case 0x08:
      return 8;
    case 0x16:
    case 0x36:
      return 13;
    case 0x1D:
      return 11;
    case 0x20:
      return 14;
    case 0x22:
      return 3;
    case 0x23:
      return 7;
    case 0x24:
      return 15;
    case 0x25:
      return 16;
    case 0x37:
      return 17;
    case 0x47:
    case 0x57:
      return 19;
    case 0x55:
      return 18;
    default:
      return OptionSubsets[code & 7];
  }
}

// Decodes the current page into the arrays given, which are either the shown page or a delayed
// slot. The result is not valid, and the arrays are untouched, when the page or sub-page is not in
// the cache. Cache data is copied under the lock because entries may change as soon as it is
// released; loadPage runs after that.
CTeletextDecoder::PageRecord CTeletextDecoder::DecodePage(uint8_t* chars, TextCellAttr* attrs)
{
  PageRecord record;
  Enhancements enhancements;
  TeletextCache* cache = m_source.cache();
  uint8_t header[24];
  uint8_t row24[40];
  bool hasRow24 = false;
  char clock[8];
  {
    CScopedLock lock(cache->lock);
    const int page = cache->page;
    if (page < 0 || page >= TeletextPages)
      return record;
    const int latest = cache->subPageTable[page];
    if (latest == 0xFF)
      return record;
    const int sub = cache->subPageLocked ? cache->subPage : latest;
    // Broadcast or stale numbers outside the table are not ours to read.
    if (sub < 0 || sub >= TeletextSubPages)
      return record;
    const TeletextCachedPage* entry = cache->Entry(page, sub);
    if (!entry)
      return record;
    record.valid = true;
    record.page = page;
    record.subPage = sub;
    record.flags = entry->flags;
    std::memcpy(header, entry->header, sizeof(header));
    if (entry->rows24And25)
    {
      hasRow24 = true;
      std::memcpy(row24, entry->rows24And25.get(), sizeof(row24));
    }
    std::memcpy(clock, cache->headerTime, sizeof(clock));
    // The page's own extension comes first, and that of its magazine stands in when the page has
    // none that is valid. Magazine 8 is stored with a leading digit of 0 or 8, so 0 is mapped to 8
    // before the table is used.
    const TeletextExtension* page28 = entry->extension && entry->extension->valid
                                          ? entry->extension.get()
                                          : nullptr;
    const int magazine = (page >> 8) == 0 ? 8 : (page >> 8);
    const TeletextExtension* defaults = page28;
    if (!defaults && magazine <= 8 && cache->magazineExtension[magazine] &&
        cache->magazineExtension[magazine]->valid)
      defaults = cache->magazineExtension[magazine].get();
    if (defaults)
    {
      enhancements.haveDefaults = true;
      std::memcpy(enhancements.colours, defaults->colours, sizeof(enhancements.colours));
      enhancements.defaultCharset = defaults->defaultCharset;
      enhancements.secondCharset = defaults->secondCharset;
      // Masked to the 32 colours of the table; the remapping below is masked to index its tables
      // of eight.
      enhancements.screenColour = defaults->defaultScreenColour & 0x1F;
      enhancements.rowColour = defaults->defaultRowColour & 0x1F;
      enhancements.blackSubstitution = defaults->blackBackgroundSubstitution;
      enhancements.remapping = defaults->colourTableRemapping & 7;
    }
    enhancements.page = page;
    TeletextTriplets& triplets = enhancements.triplets;
    if (entry->rows24And25)
    {
      triplets.haveRows24And25 = true;
      std::memcpy(triplets.rows24And25, entry->rows24And25.get(), sizeof(triplets.rows24And25));
    }
    if (entry->extension)
    {
      for (int i = 0; i < 16; ++i)
        if (entry->extension->packet26[i])
        {
          triplets.packet26Present[i] = true;
          std::memcpy(triplets.packet26[i], entry->extension->packet26[i].get(), 39);
        }
      if (entry->extension->links)
        for (int i = 0; i < 4; ++i)
        {
          const TeletextLink& link = entry->extension->links[i];
          // Valid for level 2.5 or 3.5.
          if (link.page != 0 && link.page < TeletextPages && (link.type & 0x0C))
            enhancements.linkPages[i] = link.page;
        }
    }
  }
  std::memset(chars, ' ', Rows * Columns);
  m_source.loadPage(record.page, record.subPage, chars + Columns);
  // Taken before decoding, which strips the parity bit and replaces control codes in chars, while
  // the triplets need the bytes as received.
  std::memcpy(enhancements.triplets.rows, chars + Columns, TeletextPageDataSize);
  std::memcpy(chars + 8, header, sizeof(header));
  std::memcpy(chars + 32, clock, sizeof(clock));
  if (hasRow24)
    std::memcpy(chars + 24 * Columns, row24, sizeof(row24));

  const bool boxedPage = record.flags & TeletextFlagBoxed;
  const bool decimal = IsDecimal(record.page);
  if (boxedPage && decimal)
    std::memset(chars, ' ', Columns);
  else
  {
    // The first eight columns are for the page number, written here over the blanks. Page 0x123
    // with sub-page 0x12 shows as "123/12"; the '0' laid down first makes sub-page 2 read 02.
    std::memset(chars, ' ', 8);
    char number[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    WriteHexDigitsBackwards(number + 3, static_cast<unsigned>(record.page));
    if (record.subPage != 0)
    {
      number[4] = '/';
      number[5] = '0';
      WriteHexDigitsBackwards(number + 6, static_cast<unsigned>(record.subPage));
    }
    std::memcpy(chars + 1, number + 1, 6);
  }

  // Pages with hex digits usually carry data, so they are shown as a dump. If all their bytes turn
  // out to be text, done stays false and they are decoded like any other page.
  if (!decimal)
  {
    bool done = false;
    DecodeDiagnostics(chars, attrs, (record.flags >> 5) & 7, done);
    if (done)
      return record;
  }

  DecodeLevelOneRows(chars, attrs, boxedPage, m_linkRowOn && hasRow24);

  // Cleared for each page, so that colours set by the enhancements of one page do not reach the
  // next.
  m_fullScreenColour = 0;
  std::fill(std::begin(m_fullRowColour), std::end(m_fullRowColour), 0);
  if (m_enhancementsOn && decimal)
    ApplyEnhancements(enhancements, chars, attrs);

  // Colour 8 stands for the row's colour; what a boxed page leaves unboxed
  // is transparent.
  for (int row = 0; row < Rows; ++row)
  {
    const int rowColour = m_fullRowColour[row];
    for (int column = 0; column < Columns; ++column)
    {
      TextCellAttr& attr = attrs[row * Columns + column];
      for (uint8_t* colour : {&attr.background, &attr.foreground})
      {
        // The key packs four tests: 8 for colour 8, 4 for a row colour that is itself 8, 2 for a
        // boxed cell, 1 for a boxed page. Key 11, colour 8 in a boxed cell of a boxed page, takes
        // the row's colour. Key 1, an ordinary colour outside the box, becomes transparent. Keys
        // such as 0 and 3 leave the colour as it is.
        const int key = (*colour == 8 ? 8 : 0) | (rowColour == 8 ? 4 : 0) | (attr.boxed ? 2 : 0) |
                        (boxedPage ? 1 : 0);
        if (key == 8 || key == 11)
          *colour = static_cast<uint8_t>(rowColour);
        else if (key == 1 || key == 5 || key == 9 || key == 10 || key >= 12)
          *colour = Transparent;
      }
    }
  }
  return record;
}

// Lays the enhancement data over the decoded rows. The order matters: colour remapping applies to
// the basic colours, then the objects set their own, then default black gives way to the row
// colour, and concealing comes last.
void CTeletextDecoder::ApplyEnhancements(const Enhancements& data, uint8_t* chars,
                                         TextCellAttr* attrs)
{
  // A colour table lasts only for the page that carries it.
  SetColors(DefaultColours + 16, 16, 16);
  // Kept beyond decoding, because LoadDrcsCharacter looks up the pages of downloadable characters
  // here while cells are drawn.
  std::copy(std::begin(data.linkPages), std::end(data.linkPages), m_enhancementPages);
  if (data.haveDefaults)
  {
    SetColors(data.colours, 16, 16);
    std::fill(std::begin(m_fullRowColour), std::end(m_fullRowColour), data.rowColour);
    m_fullScreenColour = data.screenColour;
    // Lasts for this page; RenderPage puts the former default subset back when it is done.
    m_defaultSubset = DesignationToSubset(data.defaultCharset & 0x7F);
    m_secondSubset = DesignationToSubset(data.secondCharset & 0x7F);
    // Moves the basic colours into other parts of the table. Remapping 5 adds 16 to the foreground
    // and 8 to the background, so 3 on 1 becomes 19 on 9.
    if (data.remapping != 0)
    {
      static constexpr int Foreground[8] = {0, 0, 0, 8, 8, 16, 16, 16};
      static constexpr int Background[8] = {0, 8, 16, 8, 16, 8, 16, 24};
      for (int i = 0; i < Rows * Columns; ++i)
      {
        TextCellAttr& attr = attrs[i];
        if (attr.foreground < 8)
          attr.foreground = static_cast<uint8_t>(attr.foreground + Foreground[data.remapping]);
        // Black that the page did not ask for stays 0, so that the substitution after the objects
        // can still recognise it.
        const bool keepBlack = data.blackSubstitution && attr.background == 0 &&
                               !attr.explicitBlack;
        if (attr.background < 8 && !keepBlack)
          attr.background = static_cast<uint8_t>(attr.background + Background[data.remapping]);
      }
    }
  }
  // Runs after the remapping, so colours set by objects are not shifted.
  EvalPageObjects(data, chars, attrs);
  if (data.haveDefaults && data.blackSubstitution)
    for (int row = 0; row < Rows; ++row)
      for (int column = 0; column < Columns; ++column)
      {
        TextCellAttr& attr = attrs[row * Columns + column];
        if (attr.background == 0 && !attr.explicitBlack)
          attr.background = static_cast<uint8_t>(m_fullRowColour[row] == 8 ? m_fullScreenColour
                                                                           : m_fullRowColour[row]);
      }
  // Has to follow all changes of the background. Cells hidden during row decoding may have had
  // foreground and background moved by different amounts, which would make the text visible.
  if (!m_revealMode)
    for (int i = 0; i < Rows * Columns; ++i)
      if (attrs[i].concealed)
        attrs[i].foreground = attrs[i].background;
}

// Prepares a readable form of a data page according to its function. Functions 4 and 5 are left
// raw, since RenderRows hands them to DrawDrcsPage. Setting done tells DecodePage that no normal
// decoding should follow.
void CTeletextDecoder::DecodeDiagnostics(uint8_t* chars, TextCellAttr* attrs, int function,
                                         bool& done)
{
  const auto hex = [](int v) { return static_cast<uint8_t>(v < 10 ? '0' + v : 'A' + v - 10); };
  if (function == 4 || function == 5)
  {
    done = true;
    return;
  }
  for (int i = 0; i < Rows * Columns; ++i)
    attrs[i] = WhiteOnBlack();
  if (function == 2 || function == 3)
  {
    DumpObjectPage(chars);
    done = true;
    return;
  }
  if (function == 6)
  {
    for (int i = Columns; i < 24 * Columns; ++i)
      chars[i] = chars[i] < 16 ? hex(chars[i]) : ' ';
    done = true;
    return;
  }
  bool nonText = false;
  for (int i = Columns; i < Rows * Columns; ++i)
  {
    const uint8_t b = chars[i];
    const bool oddParity = __builtin_popcount(b) & 1;
    // Bytes count as text up to the first one with wrong parity. From there on each byte is shown
    // as the hex digit it holds in Hamming coding, or as a blank when it cannot be decoded.
    if (!nonText && (oddParity || b == ' '))
    {
      chars[i] = b & 0x7F;
      continue;
    }
    nonText = true;
    const int nibble = TeletextHamming84(b);
    chars[i] = nibble >= 0 ? hex(nibble) : ' ';
  }
  done = nonText;
  if (!done)
    for (int i = Columns; i < Rows * Columns; ++i)
      chars[i] &= 0x7F;
}

// Walks each row from left to right with the attributes starting afresh. state is what the
// following cells inherit, attr what the present cell shows. Codes that act at their own position
// therefore set both, and codes that act from the next cell set state alone. A control code takes
// up a cell of its own.
void CTeletextDecoder::DecodeLevelOneRows(uint8_t* chars, TextCellAttr* attrs, bool boxedPage,
                                          bool withLinkRow)
{
  const int lastRow = withLinkRow ? 24 : 23;
  for (int row = 0; row <= lastRow; ++row)
  {
    uint8_t* c = chars + row * Columns;
    TextCellAttr* a = attrs + row * Columns;
    bool rowHasBox = false;
    for (int column = 0; column < Columns; ++column)
      rowHasBox |= c[column] == 0x0B;

    TextCellAttr state;
    // On a boxed page, a row without a box start code shows nothing.
    if (boxedPage && !rowHasBox)
      state.foreground = state.background = Transparent;
    // The alphabet to go back to when mosaics end.
    uint8_t alphaSet = TeletextG0Primary;
    bool separated = false;
    bool flash = false;
    bool conceal = false;
    bool hold = false;
    bool afterMosaicColour = false;
    bool escapePending = false;
    uint8_t held = ' ';
    bool rowDoubleHeight = false;

    for (int column = 0; column < Columns; ++column)
    {
      TextCellAttr attr = state;
      // The last column has no neighbour to spread into.
      attr.doubleWidth = state.doubleWidth && column < 39;
      attr.flashMode = flash ? 1 : 0;
      attr.concealed = conceal;
      attr.charset = state.charset;
      const uint8_t code = c[column] & 0x7F;
      if (code >= 0x20)
      {
        // Remembered for the hold code, which repeats the last mosaic in place of control codes.
        if (IsMosaic(attr.charset) && (code < 0x40 || code >= 0x60))
          held = code;
        afterMosaicColour = false;
        c[column] = code;
      }
      else
      {
        // Hold counts from this cell on, so it is set before the cell's character is chosen; the
        // release code below is applied after it.
        if (code == 0x1E)
          hold = true;
        const bool nextToMosaicColour = afterMosaicColour;
        afterMosaicColour = false;
        // An escape placed right after a mosaic colour waits for the next control code other than
        // an escape, and switches the alphabet there. The mosaics that run in the meantime are not
        // affected.
        if (escapePending && code != 0x1B)
        {
          escapePending = false;
          alphaSet = alphaSet == TeletextG0Primary ? TeletextG0Second : TeletextG0Primary;
          if (!IsMosaic(state.charset))
            state.charset = alphaSet;
        }
        switch (code)
        {
          case 0x00:
          case 0x01:
          case 0x02:
          case 0x03:
          case 0x04:
          case 0x05:
          case 0x06:
          case 0x07:
            // A text colour ends both concealing and mosaics, and brings back the alphabet last in
            // use.
            state.foreground = code;
            conceal = false;
            if (IsMosaic(state.charset))
              state.charset = alphaSet;
            break;
          case 0x08:
            flash = true;
            break;
          case 0x09:
            flash = false;
            attr.flashMode = 0;
            break;
          case 0x0A:
            state.boxed = false;
            state.explicitBlack = false;
            break;
          case 0x0B:
            state.boxed = true;
            break;
          case 0x0C:
            state.doubleHeight = state.doubleWidth = false;
            attr.doubleHeight = attr.doubleWidth = false;
            break;
          case 0x0D:
            // Row 23 has no text row below it for the lower half, so double height is not started
            // there.
            if (row <= 22 && row >= 0)
            {
              state.doubleHeight = true;
              rowDoubleHeight = true;
            }
            state.doubleWidth = false;
            break;
          case 0x0E:
            if (column <= 38)
              state.doubleWidth = true;
            state.doubleHeight = false;
            break;
          case 0x0F:
            if (row <= 22)
            {
              state.doubleHeight = true;
              rowDoubleHeight = true;
            }
            if (column <= 38)
              state.doubleWidth = true;
            break;
          case 0x10:
          case 0x11:
          case 0x12:
          case 0x13:
          case 0x14:
          case 0x15:
          case 0x16:
          case 0x17:
            state.foreground = code - 0x10;
            conceal = false;
            if (!IsMosaic(state.charset))
              alphaSet = state.charset;
            // separated outlives text in between, so mosaics that start again keep the style
            // chosen earlier in the row.
            state.charset = separated ? TeletextG1Separated : TeletextG1Contiguous;
            afterMosaicColour = true;
            break;
          case 0x18:
            conceal = true;
            attr.concealed = true;
            break;
          case 0x19:
            separated = false;
            if (state.charset == TeletextG1Separated)
              state.charset = TeletextG1Contiguous;
            if (attr.charset == TeletextG1Separated)
              attr.charset = TeletextG1Contiguous;
            break;
          case 0x1A:
            separated = true;
            if (state.charset == TeletextG1Contiguous)
              state.charset = TeletextG1Separated;
            if (attr.charset == TeletextG1Contiguous)
              attr.charset = TeletextG1Separated;
            break;
          case 0x1B:
            if (nextToMosaicColour)
              escapePending = true;
            else if (IsMosaic(state.charset))
              alphaSet = state.charset = alphaSet == TeletextG0Primary ? TeletextG0Second
                                                                       : TeletextG0Primary;
            else
              alphaSet = state.charset = state.charset == TeletextG0Primary ? TeletextG0Second
                                                                            : TeletextG0Primary;
            break;
          case 0x1C:
            state.background = 0;
            state.explicitBlack = false;
            attr.background = 0;
            attr.explicitBlack = false;
            break;
          // The background takes over the current foreground, in this cell already. explicitBlack
          // marks black chosen in this way, which the black substitution must leave alone.
          case 0x1D:
            state.background = state.foreground;
            state.explicitBlack = state.foreground == 0;
            attr.background = state.background;
            attr.explicitBlack = state.explicitBlack;
            break;
          default:
            break;
        }
        c[column] = (hold && IsMosaic(attr.charset)) ? held : ' ';
        if (code == 0x1F)
          hold = false;
      }
      if (attr.concealed && !m_revealMode)
        attr.foreground = attr.background;
      a[column] = attr;
      // Forgotten outside mosaics, so that a later hold does not bring back a mosaic from before
      // the text.
      if (!IsMosaic(state.charset))
        held = ' ';
    }

    // The row below belongs to the double-height row and its own text is dropped. 255 marks the
    // cells covered by a tall character, which drawing skips; the others become blanks in the
    // background from above. The extra step of row keeps the loop from decoding that row.
    if (rowDoubleHeight && row <= 22)
    {
      ++row;
      uint8_t* below = chars + row * Columns;
      TextCellAttr* belowAttr = attrs + row * Columns;
      for (int column = 0; column < Columns; ++column)
      {
        const TextCellAttr& above = a[column];
        TextCellAttr attr;
        attr.background = above.background;
        attr.boxed = above.boxed;
        attr.inverted = above.inverted;
        attr.foreground = 7;
        belowAttr[column] = attr;
        below[column] = above.doubleHeight ? 255 : ' ';
      }
    }
  }
}

// ---- Drawing --------------------------------------------------------------

void CTeletextDecoder::SetFontWidth(int width)
{
  if (width == m_fontWidth)
    return;
  m_fontWidth = width;
  if (m_font)
    m_font->type.width = static_cast<FT_UInt>(width);
  // Edges of the twelve dot columns of a downloadable character. For a width of 18 they begin 0,
  // 2, 3, 5 and end at 18.
  for (int i = 0; i <= 12; ++i)
    m_drcsColumns[i] = (i * width + 6) / 12;
}

// Spreads the pixels left over by the division into 40 columns by making some columns one pixel
// wider. With a width of 730 the cells are 18 wide, 10 pixels remain and step is 66: the columns
// at 0, 18 and 36 stay 18 wide and the one at 54 gets 19. A column is not widened past the right
// edge, and without a remainder none is.
int CTeletextDecoder::NextColumnWidth(int posX) const
{
  const int rem = m_width % Columns;
  const int step = rem != 0 ? m_width / (rem + 1) : m_width + 1;
  if (posX + 1 + m_fontWidth > m_width || step - (posX % (step + 1)) + 1 > m_fontWidth + 1)
    return m_fontWidth;
  return m_fontWidth + 1;
}

// Adds up the widths because they differ: in the 730 pixel example column 4 starts at 73, not 72.
// RenderCharIntern advances by the same widths, so a cell redrawn alone lands on its old pixels.
int CTeletextDecoder::ColumnX(int column) const
{
  int x = 0;
  for (int i = 0; i < column; ++i)
    x += NextColumnWidth(x);
  return x;
}

uint32_t CTeletextDecoder::ShownPixel(int x, int y) const
{
  if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_pixels.empty())
    return 0;
  return m_pixels[static_cast<size_t>(m_shownRow + y) * m_width + x];
}

// Clips to a single image. Without that a rectangle reaching below the first image would run into
// the second, which follows it in memory.
void CTeletextDecoder::FillRect(int x, int y, int w, int h, uint32_t colour, int imageRow)
{
  const int x0 = std::max(0, x);
  const int x1 = std::min(m_width, x + w);
  const int y0 = std::max(0, y);
  const int y1 = std::min(m_height, y + h);
  for (int row = y0; row < y1; ++row)
  {
    uint32_t* p = &m_pixels[static_cast<size_t>(imageRow + row) * m_width];
    std::fill(p + x0, p + std::max(x0, x1), colour);
  }
}

void CTeletextDecoder::FillImage(int imageRow, uint32_t value)
{
  if (m_pixels.empty())
    return;
  std::fill_n(m_pixels.begin() + static_cast<size_t>(imageRow) * m_width,
              static_cast<size_t>(m_width) * m_height, value);
}

// The lines below the last text row belong to no cell. They are filled in both images, as either
// may be shown next.
void CTeletextDecoder::FillMargins(uint32_t colour)
{
  const int top = Rows * m_fontHeight;
  FillRect(0, top, m_width, m_height - top, colour, 0);
  FillRect(0, top, m_width, m_height - top, colour, m_height);
}

void CTeletextDecoder::DrawText(int row, int column, const char* text, const TextCellAttr& attr,
                                int imageRow)
{
  m_posX = ColumnX(column);
  m_posY = row * m_fontHeight;
  for (; *text; ++text)
    RenderCharIntern(static_cast<uint8_t>(*text), attr, 0, imageRow);
}

// Draws the 2 x 3 blocks of a mosaic. Bits 0 to 4 and 6 stand for the blocks from top left to
// bottom right; bit 5 is skipped, as it is set in all mosaic codes. 0x35 has bits 0, 2 and 4, so
// its left half is filled. A height of 23 splits into 8, 7 and 8 lines. Separated blocks are inset
// by one pixel on a background rectangle.
void CTeletextDecoder::DrawMosaic(uint8_t character, bool separated, uint32_t fg, uint32_t bg,
                                  int x, int y, int cellWidth, int factor, int imageRow)
{
  const int left = cellWidth / 2;
  const int bounds[4] = {0, (m_fontHeight + 1) / 3, (2 * m_fontHeight + 1) / 3, m_fontHeight};
  const int bits[6] = {0, 1, 2, 3, 4, 6};
  for (int block = 0; block < 6; ++block)
  {
    const int bx = x + (block & 1 ? left : 0);
    const int bw = block & 1 ? cellWidth - left : left;
    const int by = y + bounds[block / 2] * factor;
    const int bh = (bounds[block / 2 + 1] - bounds[block / 2]) * factor;
    const bool set = (character >> bits[block]) & 1;
    FillRect(bx, by, bw, bh, set && !separated ? fg : bg, imageRow);
    if (set && separated)
      FillRect(bx + 1, by + 1, bw - 2, bh - 2, fg, imageRow);
  }
}

void CTeletextDecoder::DrawShape(uint8_t character, uint32_t fg, uint32_t bg, int x, int y,
                                 int cellWidth, int cellHeight, int imageRow)
{
  if (character == 0x2F)
  {
    // Half-tone: 3 pixel stripes whose phase swaps every 4 font rows.
    const int factor = std::max(1, cellHeight / std::max(1, m_fontHeight));
    for (int row = 0; row < cellHeight; ++row)
      for (int column = 0; column < cellWidth; column += 3)
      {
        // The factor stretches the pattern along with the cell, so at double height the phase
        // swaps every 8 lines.
        const bool first = ((column / 3) & 1) == (((row / factor) / 4) & 1);
        FillRect(x + column, y + row, std::min(3, cellWidth - column), 1, first ? fg : bg,
                 imageRow);
      }
    return;
  }
  m_shapeMask.resize(static_cast<size_t>(cellWidth) * cellHeight);
  // A code without a shape still has to paint its cell, or the old contents of the image would
  // show through.
  if (!TeletextCharsets::DrawG3Shape(character, cellWidth, cellHeight, m_shapeMask.data()))
  {
    FillRect(x, y, cellWidth, cellHeight, bg, imageRow);
    return;
  }
  for (int row = 0; row < cellHeight; ++row)
  {
    // These pixels are written directly and not through FillRect, so the clipping is done here.
    const int py = y + row;
    if (py < 0 || py >= m_height)
      continue;
    uint32_t* p = &m_pixels[static_cast<size_t>(imageRow + py) * m_width];
    const uint8_t* mask = &m_shapeMask[static_cast<size_t>(row) * cellWidth];
    for (int column = 0; column < cellWidth; ++column)
      if (x + column >= 0 && x + column < m_width)
        p[x + column] = mask[column] ? fg : bg;
  }
}

// Fetches the 20 bytes of a downloadable character. Bit 0x10 of the charset picks one of two
// linked pages and the low four bits its sub-page. dots is filled only when the result is true.
bool CTeletextDecoder::LoadDrcsCharacter(uint8_t charset, uint8_t character, uint8_t* dots) const
{
  // Both numbers come from the broadcast.
  if (character > 47)
    return false;
  const int page = m_enhancementPages[(charset & 0x10) ? 3 : 2];
  const int subPage = charset & 0x0F;
  TeletextCache* cache = m_source.cache ? m_source.cache() : nullptr;
  if (!cache || page <= 0 || page >= TeletextPages)
    return false;
  {
    CScopedLock lock(cache->lock);
    const TeletextCachedPage* entry = cache->Entry(page, subPage);
    if (!entry)
      return false;
    // The first 46 characters take 46 * 20 = 920 bytes, which is 23 rows of 40. The last two lie
    // in row 24, which the cache keeps apart.
    if (character >= 46)
    {
      if (!entry->rows24And25)
        return false;
      std::memcpy(dots, entry->rows24And25.get() + (character - 46) * 20, 20);
      return true;
    }
  }
  uint8_t raw[TeletextPageDataSize];
  m_source.loadPage(page, subPage, raw);
  std::memcpy(dots, raw + 20 * character, 20);
  return true;
}

bool CTeletextDecoder::DrcsParityChecked(int charset) const
{
  // The cache keeps the parity bit only on pages whose number is not decimal.
  return !IsDecimal(m_enhancementPages[(charset & 0x10) ? 3 : 2]);
}

// Draws a grid of 12 x 10 dots. Each byte holds six dots and two bytes make a row, the even one on
// the left: byte 7 is the right half of row 3.
void CTeletextDecoder::DrawDrcs(uint8_t character, uint8_t charset, uint32_t fg, uint32_t bg, int x,
                                int y, int cellWidth, int imageRow)
{
  // Downloadable characters stay one text row high.
  FillRect(x, y, cellWidth, m_fontHeight, bg, imageRow);
  uint8_t dots[20];
  if (!LoadDrcsCharacter(charset, character, dots))
    return;
  int columns[13];
  std::copy(std::begin(m_drcsColumns), std::end(m_drcsColumns), columns);
  // Stretches the last dot column to the real cell edge, since NextColumnWidth may have made the
  // cell wider than the font width.
  columns[12] = cellWidth;
  const bool checked = DrcsParityChecked(charset);
  for (int i = 0; i < 20; ++i)
  {
    // A byte with a parity error ends the character.
    if (checked && !(__builtin_popcount(dots[i]) & 1))
      return;
    const int row = i / 2;
    for (int bit = 0; bit < 6; ++bit)
    {
      if (!(dots[i] & (0x20 >> bit)))
        continue;
      const int column = (i & 1) * 6 + bit;
      FillRect(x + columns[column], y + m_drcsRows[row], columns[column + 1] - columns[column],
               m_drcsRows[row + 1] - m_drcsRows[row], fg, imageRow);
    }
  }
}

// Shows the 48 characters of a raw data page as a table of 6 x 8, each dot 3 x 5 pixels. The bytes
// are read straight from m_pageChars, which DecodePage has left undecoded.
void CTeletextDecoder::DrawDrcsPage()
{
  const int back = m_height - m_shownRow;
  FillImage(back, 0);
  for (int i = 0; i < 24 * Columns; ++i)
    m_pageAttrs[i] = WhiteOnBlack();
  const uint32_t white = GetColorRGB(7);
  const uint32_t black = GetColorRGB(0);
  for (int c = 0; c < 48; ++c)
  {
    const uint8_t* dots = m_pageChars + Columns + 20 * c;
    const int x = (c % 6) * 38;
    const int y = m_fontHeight + (c / 6) * 52;
    FillRect(x, y, 36, 50, black, back);
    for (int i = 0; i < 20; ++i)
    {
      // As when such a character is drawn in text, a parity error ends it.
      if (!(__builtin_popcount(dots[i]) & 1))
        break;
      for (int bit = 0; bit < 6; ++bit)
        if (dots[i] & (0x20 >> bit))
          FillRect(x + ((i & 1) * 6 + bit) * 3, y + (i / 2) * 5, 3, 5, white, back);
    }
  }
  // Marks the rows as covered, so that RenderRows draws no cells over the table. It comes last
  // because the table is read from the same array.
  std::fill(m_pageChars + Columns, m_pageChars + Rows * Columns, 255);
}

// Merges a glyph and an optional diacritic into a cell. Each pixel of the cell within the image is
// written, background included, so no fill is needed first. A character the font lacks is logged
// and leaves a blank cell.
void CTeletextDecoder::DrawGlyph(char32_t codePoint, const TextCellAttr& attr, uint32_t fg,
                                 uint32_t bg, int x, int y, int cellWidth, int factor,
                                 bool doubleWidth, int imageRow)
{
  const int cellHeight = m_fontHeight * factor;
  FT_Face face = nullptr;
  FTC_SBit sbit = nullptr;
  FT_UInt index = 0;
  if (FTC_Manager_LookupFace(m_font->manager, m_font->type.face_id, &face) == 0)
    index = FT_Get_Char_Index(face, codePoint);
  if (index == 0)
  {
    CLog::Log(LOGERROR, "%s:  <FT_Get_Char_Index for Char %x \"%c\" failed",
              "CTeletextDecoder::RenderCharIntern", static_cast<unsigned>(codePoint),
              static_cast<int>(codePoint & 0x7F));
    FillRect(x, y, cellWidth, cellHeight, bg, imageRow);
    return;
  }
  // The nodes hold both bitmaps: a second lookup may otherwise evict the first.
  FTC_Node node = nullptr;
  if (FTC_SBitCache_Lookup(m_font->sbitCache, &m_font->type, index, &sbit, &node) != 0 ||
      sbit == nullptr)
  {
    FillRect(x, y, cellWidth, cellHeight, bg, imageRow);
    return;
  }
  FTC_Node markNode = nullptr;
  FTC_SBit mark = nullptr;
  // A mark that the font lacks is left out and the letter is drawn without it.
  if (attr.diacritic > 0 && attr.diacritic < 16)
  {
    const char32_t markCode = TeletextCharsets::DiacriticMark(m_defaultSubset, attr.diacritic);
    const FT_UInt markIndex = FT_Get_Char_Index(face, markCode);
    if (markIndex == 0 ||
        FTC_SBitCache_Lookup(m_font->sbitCache, &m_font->type, markIndex, &mark, &markNode) != 0)
      mark = nullptr;
  }
  // Pages in Arabic sit two pixels higher.
  const int raise = m_defaultSubset == 19 ? 2 : 0;
  const int fontColumns = doubleWidth ? (cellWidth + 1) / 2 : cellWidth;
  for (int fy = 0; fy < m_fontHeight; ++fy)
  {
    const int gy = fy + raise - (m_ascender - sbit->top);
    const int my = mark ? fy + raise - (m_ascender - mark->top) : 0;
    for (int rep = 0; rep < factor; ++rep)
    {
      const int py = y + fy * factor + rep;
      if (py < 0 || py >= m_height)
        continue;
      uint32_t* p = &m_pixels[static_cast<size_t>(imageRow + py) * m_width];
      for (int px = 0; px < cellWidth; ++px)
      {
        // Double width repeats each font column, so a cell of 37 pixels reads 19 columns and uses
        // the last one once.
        const int fx = doubleWidth ? px / 2 : px;
        if (fx >= fontColumns || x + px < 0 || x + px >= m_width)
          continue;
        bool set = BitAt(sbit, fx - sbit->left, gy);
        if (mark)
          set = set || BitAt(mark, fx - mark->left, my);
        if (attr.underline && fy >= m_fontHeight - 2)
          set = true;
        p[x + px] = set ? fg : bg;
      }
    }
  }
  if (markNode)
    FTC_Node_Unref(markNode, m_font->manager);
  FTC_Node_Unref(node, m_font->manager);
}

// Draws a cell at m_posX, m_posY and moves m_posX past it, so callers place the first cell and
// then go on in sequence. The kinds are tried in turn: mosaic, downloadable, shape, solid block
// and last a font character.
void CTeletextDecoder::RenderCharIntern(uint8_t character, const TextCellAttr& attr, int zoom,
                                        int imageRow)
{
  int cellWidth = NextColumnWidth(m_posX);
  // The tall character above has already painted this cell, so it is passed over without drawing.
  if (character == 255)
  {
    m_posX += cellWidth;
    return;
  }
  const bool doubleWidth = attr.doubleWidth;
  // The second half is measured at its own position, because neighbouring columns can differ by a
  // pixel.
  if (doubleWidth)
    cellWidth += NextColumnWidth(m_posX + cellWidth);
  // Double height and zoom multiply, giving up to four image lines for each font line.
  const int factor = (attr.doubleHeight ? 2 : 1) * (zoom ? 2 : 1);
  uint32_t fg = GetColorRGB(attr.foreground);
  uint32_t bg = GetColorRGB(attr.background);
  // The link row keeps its background in transparent mode. As the swap for inverted cells follows,
  // those show see-through characters on a coloured ground.
  if (m_transparentMode && m_posY < 24 * m_fontHeight)
    bg = 0;
  if (attr.inverted)
    std::swap(fg, bg);
  const int x = m_posX;
  const int y = m_posY;
  m_posX += cellWidth;

  const int subset = CellSubset(attr, m_defaultSubset, m_secondSubset);
  if (IsMosaic(attr.charset) && (character < 0x40 || character >= 0x60) && character >= 0x20)
  {
    DrawMosaic(character, attr.charset == TeletextG1Separated, fg, bg, x, y, cellWidth, factor,
               imageRow);
    return;
  }
  if (attr.charset >= 32)
  {
    DrawDrcs(character, attr.charset, fg, bg, x, y, cellWidth, imageRow);
    return;
  }
  if (attr.charset == TeletextG3 && TeletextCharsets::G3FontCodePoint(character) == 0)
  {
    DrawShape(character, fg, bg, x, y, cellWidth, m_fontHeight * factor, imageRow);
    return;
  }
  // A solid block from the cell top down to the base line. In G2 the code is an ordinary
  // character.
  if (character == 0x7F && attr.charset != TeletextG2)
  {
    FillRect(x, y, cellWidth, m_fontHeight * factor, bg, imageRow);
    FillRect(x, y, cellWidth, std::min(m_ascender, m_fontHeight) * factor, fg, imageRow);
    return;
  }
  const char32_t cp = CodePoint(character, attr, subset);
  if (cp == 0 || !m_font)
  {
    FillRect(x, y, cellWidth, m_fontHeight * factor, bg, imageRow);
    if (attr.underline)
      FillRect(x, y + (m_fontHeight - 2) * factor, cellWidth, 2 * factor, fg, imageRow);
    return;
  }
  DrawGlyph(cp, attr, fg, bg, x, y, cellWidth, factor, doubleWidth, imageRow);
}

// Draws the text rows into the hidden image and then presents it. A firstRow of 1 leaves the
// header out, for use while the current page is still awaited.
void CTeletextDecoder::RenderRows(int firstRow)
{
  SetFontWidth(m_normalFontWidth);
  // RenderPage restores the default subset after drawing, so the subsets actually drawn are kept
  // here for RowText.
  m_drawnSubset = m_defaultSubset;
  m_drawnSecondSubset = m_secondSubset;
  const int back = m_height - m_shownRow;
  if (m_boxedPage || m_transparentMode)
    FillMargins(0);
  const int function = (m_pageInfo.flags >> 5) & 7;
  if (firstRow == 0 && m_pageInfo.valid && (function == 4 || function == 5) &&
      !IsDecimal(m_pageInfo.page))
    DrawDrcsPage();
  for (int row = firstRow; row <= 23; ++row)
  {
    m_posX = 0;
    m_posY = row * m_fontHeight;
    for (int column = 0; column < Columns; ++column)
    {
      uint8_t& ch = m_pageChars[row * Columns + column];
      const TextCellAttr& attr = PageAttr(row, column);
      // Marks the cell below as covered before its row is reached. Row decoding has done this for
      // its own double-height codes, but not for cells the enhancements enlarged.
      if (attr.doubleHeight && row <= 22 && ch != 255)
        m_pageChars[(row + 1) * Columns + column] = 255;
      RenderCharIntern(ch, attr, 0, back);
      // The wide character covers the next column as well, so that one is stepped over, and the
      // cell under it is marked if it is double height.
      if (attr.doubleWidth && column <= 38 && ch != 255)
      {
        ++column;
        if (PageAttr(row, column).doubleHeight && row <= 22)
          m_pageChars[(row + 1) * Columns + column] = 255;
      }
    }
  }
  RenderFlashing(firstRow);
  PresentPage();
}

// Redraws the flashing cells in the shown image according to the phase of the current second. Mode
// 1 hides the text in the on phase, mode 2 in the off phase, and mode 3 switches between two
// colours, for example 3 and 11. In a zoom just the visible half is handled.
void CTeletextDecoder::RenderFlashing(int firstRow)
{
  const int ms = static_cast<int>(NowMs() % 1000);
  int lastRow = 23;
  if (m_zoomMode == 1)
    lastRow = 11;
  else if (m_zoomMode == 2)
    firstRow = std::max(firstRow, 12);
  for (int row = firstRow; row <= lastRow; ++row)
  {
    int counter4 = 0;
    int counter5 = 0;
    bool skipNext = false;
    for (int column = 0; column < Columns; ++column)
    {
      const uint8_t ch = m_pageChars[row * Columns + column];
      TextCellAttr attr = PageAttr(row, column);
      if (attr.flashMode == 0 || ch <= 0x20 || ch == 255)
        continue;
      // Rate 0 changes every half second; rates 1 to 3 each take a different quarter of the
      // second. Rates 4 and 5 hand these phases to successive cells as 1, 2, 3 or 1, 3, 2, which
      // makes the flash travel along the row.
      int rate = attr.flashRate;
      if (rate == 4)
        rate = counter4++ % 3 + 1;
      else if (rate == 5)
        rate = (3 - counter5++ % 3) % 3 + 1;
      bool on = false;
      switch (rate)
      {
        case 0:
          on = ms > 500;
          break;
        case 1:
          on = ms < 250;
          break;
        case 2:
          on = ms >= 250 && ms < 500;
          break;
        case 3:
          on = ms >= 500 && ms < 750;
          break;
        default:
          break;
      }
      if (attr.flashMode == 1 && on)
        attr.foreground = attr.background;
      else if (attr.flashMode == 2 && !on)
        attr.foreground = attr.background;
      else if (attr.flashMode == 3 && on)
        attr.foreground = static_cast<uint8_t>(attr.foreground < 8 ? attr.foreground + 8
                                                                   : attr.foreground - 8);
      m_posX = ColumnX(column);
      m_posY = m_zoomMode == 0   ? row * m_fontHeight
               : m_zoomMode == 1 ? 2 * row * m_fontHeight
                                 : 2 * (row - 12) * m_fontHeight;
      RenderCharIntern(ch, attr, m_zoomMode, m_shownRow);
      m_imageChanged = true;
      if (attr.doubleWidth)
        ++column;
      skipNext |= attr.doubleHeight;
    }
    if (skipNext)
      ++row;
  }
}

// Sets the targets of the colour keys and draws the bottom row. Links sent with the page win and
// its own row 24 is then shown; otherwise the targets come from NextTopPage. cache->lock is taken
// in short stretches, and the top page decoding runs between them.
void CTeletextDecoder::RenderLinkRow()
{
  TeletextCache* cache = m_source.cache();
  int page = 0x100;
  bool haveLinks = false;
  bool topDecoded = false;
  {
    CScopedLock lock(cache->lock);
    topDecoded = cache->topDecoded;
  }
  if (!topDecoded)
    DecodeBasicTop();
  DecodeAdditionalTop();
  {
    CScopedLock lock(cache->lock);
    page = std::clamp(cache->page, 0, TeletextPages - 1);
    for (int i = 0; i < 4; ++i)
      haveLinks |= cache->flofLinks[page][i] != 0;
    if (m_linkRowOn && haveLinks)
      for (int i = 0; i < 4; ++i)
        m_linkPage[i] = cache->flofLinks[page][i];
  }
  const int back = m_height - m_shownRow;
  m_posY = 24 * m_fontHeight;
  if (m_linkRowOn && haveLinks)
  {
    m_posX = 0;
    for (int column = 0; column < Columns; ++column)
      RenderCharIntern(m_pageChars[24 * Columns + column], PageAttr(24, column), 0, back);
    return;
  }
  // Previous block, next group, the group after that and the next block. Without page types, page
  // 0x123 gets 0x100, 0x130, 0x140 and 0x200.
  m_linkPage[0] = NextTopPage(page, false, false);
  m_linkPage[1] = NextTopPage(page, true, true);
  m_linkPage[2] = NextTopPage(m_linkPage[1], true, true);
  m_linkPage[3] = NextTopPage(m_linkPage[2], true, false);
  // The targets have been set by now, so the colour keys work on a boxed page even though the row
  // stays transparent.
  if (m_boxedPage)
  {
    FillRect(0, m_posY, m_width, m_fontHeight, 0, back);
    return;
  }
  static constexpr uint8_t Colours[4][2] = {{7, 1}, {0, 2}, {0, 3}, {7, 4}};
  for (int i = 0; i < 4; ++i)
  {
    TextCellAttr attr;
    attr.foreground = Colours[i][0];
    attr.background = Colours[i][1];
    const int start = i * (m_width / 4);
    const int target = m_linkPage[i];
    // One byte longer than a label, so the text ends in a zero even when all 12 characters are in
    // use.
    char name[13] = {};
    {
      CScopedLock lock(cache->lock);
      if (target > 0 && target < TeletextPages)
        std::memcpy(name, cache->linkLabels[target], 12);
    }
    const int length = static_cast<int>(std::strlen(name));
    if (length > 0)
    {
      const int boxWidth = i == 3 ? m_width - start : m_width / 4;
      FillRect(start, m_posY, boxWidth, m_fontHeight, GetColorRGB(attr.background), back);
      const int saved = m_fontWidth;
      // Narrows long labels to fit their quarter: 12 characters at a width of 18 are drawn 18 * 10
      // / 13 = 13 wide. The old width is put back below, since the following cells are drawn with
      // the same member.
      if (length > 9)
        SetFontWidth(m_fontWidth * 10 / (length + 1));
      const int rem = m_width % 40;
      const int step = rem != 0 ? m_width / (rem + 1) : m_width + 1;
      // Centres the label in its quarter, allowing for the extra pixels NextColumnWidth will add
      // along the way. Six characters of 18 in a quarter of 180 start 36 pixels in.
      m_posX = start + (m_width / 4 - length * m_fontWidth / step - length * m_fontWidth) / 2;
      for (int k = 0; k < length; ++k)
        RenderCharIntern(static_cast<uint8_t>(name[k]), attr, 0, back);
      SetFontWidth(saved);
      continue;
    }
    // Fills as far as the right edge; the boxes that follow paint over their own parts.
    FillRect(start, m_posY, m_width - start, m_fontHeight, GetColorRGB(attr.background), back);
    char text[11] = "   >???   ";
    // The arrow shows the direction: from page 0x123 a target of 0x100 reads "100<" and one of
    // 0x130 reads ">130".
    if (target < page)
    {
      WriteHexDigitsBackwards(text + 5, static_cast<unsigned>(target));
      text[6] = '<';
    }
    else
      WriteHexDigitsBackwards(text + 6, static_cast<unsigned>(target));
    text[9] = 0;
    m_posX = start;
    for (const char* t = text; *t; ++t)
      RenderCharIntern(static_cast<uint8_t>(*t), attr, 0, back);
  }
}

// Brings the hidden image to the screen. Unzoomed, the two images change places. Zoomed, one half
// of the hidden image is copied into the shown one with each line doubled, so the hidden image
// keeps the whole page and the other half can be brought up later without drawing it again.
void CTeletextDecoder::PresentPage()
{
  if (m_pixels.empty())
    return;
  if (!m_catching)
    RenderLinkRow();
  const int back = m_height - m_shownRow;
  m_imageChanged = true;
  if (m_zoomMode == 0)
  {
    m_shownRow = back;
    return;
  }
  const size_t rowWords = static_cast<size_t>(m_width);
  const auto rowPtr = [this, rowWords](int image, int y) {
    return m_pixels.data() + static_cast<size_t>(image + y) * rowWords;
  };
  // The link row is copied at normal height, so it stays in place under the enlarged rows.
  if (!m_catching)
    for (int y = 24 * m_fontHeight; y < 25 * m_fontHeight; ++y)
      std::copy_n(rowPtr(back, y), rowWords, rowPtr(m_shownRow, y));
  const int first = m_zoomMode == 1 ? 0 : 12 * m_fontHeight;
  for (int y = 0; y < 12 * m_fontHeight; ++y)
  {
    std::copy_n(rowPtr(back, first + y), rowWords, rowPtr(m_shownRow, 2 * y));
    std::copy_n(rowPtr(back, first + y), rowWords, rowPtr(m_shownRow, 2 * y + 1));
  }
  FillRect(0, 25 * m_fontHeight, m_width, m_height - 25 * m_fontHeight,
           m_transparentMode ? 0 : GetColorRGB(m_fullScreenColour), m_shownRow);
}

// Refreshes the header in the shown image. The clock is drawn on each call; while the current page
// is awaited, the header of the page being received and the wanted page number are drawn too.
void CTeletextDecoder::RenderHeader()
{
  TeletextCache* cache = m_source.cache();
  char header[24];
  char clock[8];
  bool currentReceived = false;
  bool receivingShown = false;
  bool notAnnounced = false;
  int current = 0;
  {
    CScopedLock lock(cache->lock);
    currentReceived = HaveCurrentPage(*cache);
    current = cache->page;
    // The page types say this page is not sent, so its number is shown in white on red instead of
    // the waiting colours.
    notAnnounced = cache->topDecoded && current >= 0 && current < TeletextPages &&
                   cache->topPageType[current] == 0;
    const int receiving = cache->receivingPage;
    if (receiving >= 0 && receiving < TeletextPages && IsDecimal(receiving) &&
        cache->subPageTable[receiving] != 0xFF)
    {
      const int sub = cache->subPageTable[receiving];
      if (const TeletextCachedPage* entry = cache->Entry(receiving, sub))
      {
        std::memcpy(header, entry->header, sizeof(header));
        receivingShown = true;
      }
    }
    std::memcpy(clock, cache->headerTime, sizeof(clock));
  }
  TextCellAttr clockAttr = PageAttr(0, 32);
  if (!currentReceived)
  {
    clockAttr.foreground = 6;
    clockAttr.background = 32;
    m_pageAttrs[32] = clockAttr;
    if (receivingShown)
    {
      // During number entry the digits typed so far stand here and must not be overwritten.
      if (m_digitsLeft == 2)
      {
        char number[4] = {0, 0, 0, 0};
        WriteHexDigitsBackwards(number + 2, static_cast<unsigned>(current & 0xFFF));
        TextCellAttr numberAttr;
        numberAttr.foreground = 6;
        numberAttr.background = 32;
        if (notAnnounced)
        {
          numberAttr.foreground = 7;
          numberAttr.background = 1;
        }
        char line[8] = {' ', number[0], number[1], number[2], ' ', ' ', ' ', 0};
        DrawText(0, 0, line, numberAttr, m_shownRow);
        DrawText(0, 7, " ", clockAttr, m_shownRow);
      }
      char text[25];
      for (int i = 0; i < 24; ++i)
        text[i] = header[i] >= 0x20 ? header[i] : ' ';
      text[24] = 0;
      DrawText(0, 8, text, clockAttr, m_shownRow);
      // One character serves as the test for a new header, so the image is not reported as changed
      // on each call.
      if (header[2] != m_lastHeaderChar)
      {
        m_lastHeaderChar = header[2];
        m_imageChanged = true;
      }
    }
  }
  m_posX = ColumnX(32);
  m_posY = 0;
  for (int i = 0; i < 8; ++i)
  {
    const TextCellAttr& own = PageAttr(0, 32 + i);
    // RenderFlashing draws these cells. The position still has to move on for the cells after
    // them.
    if (own.flashMode != 0)
    {
      m_posX += NextColumnWidth(m_posX);
      continue;
    }
    const uint8_t ch = clock[i] >= 0x20 ? static_cast<uint8_t>(clock[i]) : ' ';
    RenderCharIntern(ch, clockAttr, 0, m_shownRow);
  }
  if (clock[7] != m_lastClockChar)
  {
    m_lastClockChar = clock[7];
    m_imageChanged = true;
  }
}

// Each call does one thing: decode and draw a changed page, store it for later, show a stored page
// that is due, or else refresh the header and the flashing cells. Decoding may change
// m_defaultSubset for one page, so each way out after this point restores it.
void CTeletextDecoder::RenderPage()
{
  TeletextCache* cache = m_source.cache ? m_source.cache() : nullptr;
  if (!cache || !m_font || m_pixels.empty())
    return;
  const int savedSubset = m_defaultSubset;
  bool changed = false;
  bool decode = false;
  bool currentReceived = false;
  {
    CScopedLock lock(cache->lock);
    changed = cache->pageUpdate;
    currentReceived = HaveCurrentPage(*cache);
    // While the current page is still coming in, or a number is half typed, the flag stays raised
    // and a later call does the decoding.
    if (changed && cache->receivingPage != cache->page && m_digitsLeft == 2)
    {
      cache->pageUpdate = false;
      decode = true;
    }
  }
  if (changed)
    m_imageChanged = true;
  if (decode)
  {
    // A delayed boxed page is decoded into a slot along with its time, and nothing is drawn. Slots
    // are used again once shown, and at most 50 are made; with all of them waiting the update is
    // dropped.
    if (m_boxedPage && m_displayDelay != 0)
    {
      DelayedPage* slot = nullptr;
      for (auto& record : m_delayedPages)
        if (!record->inUse)
        {
          slot = record.get();
          break;
        }
      if (!slot && m_delayedPages.size() < 50)
      {
        m_delayedPages.push_back(std::make_unique<DelayedPage>());
        slot = m_delayedPages.back().get();
      }
      if (slot)
      {
        slot->inUse = true;
        slot->receivedSeconds = NowMs() / 1000;
        if (currentReceived)
        {
          const PageRecord record = DecodePage(slot->chars, slot->attrs);
          // If the page has lost its box, the next update is no longer delayed.
          if (record.valid)
            m_boxedPage = record.flags & TeletextFlagBoxed;
        }
      }
      m_delayedPending = true;
      m_defaultSubset = savedSubset;
      return;
    }
    m_delayedPending = false;
    if (currentReceived)
    {
      const PageRecord record = DecodePage(m_pageChars, m_pageAttrs);
      if (record.valid)
      {
        m_pageInfo = record;
        m_boxedPage = record.flags & TeletextFlagBoxed;
        // A default subset of another script, 14 and up, is kept. A Latin one follows the page's
        // national option when that is known.
        if (m_defaultSubset <= 13 && (record.flags & TeletextFlagNationalKnown))
          m_defaultSubset = NationalOptionToSubset((record.flags >> 2) & 7);
      }
      FillMargins(m_boxedPage || m_transparentMode ? 0 : GetColorRGB(m_fullScreenColour));
      RenderRows(0);
    }
    else
      RenderRows(1);
    m_defaultSubset = savedSubset;
    return;
  }
  if (m_delayedPending)
  {
    const int64_t now = NowMs() / 1000;
    for (auto& record : m_delayedPages)
      if (record->inUse && now - record->receivedSeconds >= m_displayDelay)
      {
        std::memcpy(m_pageChars, record->chars, sizeof(m_pageChars));
        std::copy(std::begin(record->attrs), std::end(record->attrs), m_pageAttrs);
        RenderRows(0);
        record->inUse = false;
        m_defaultSubset = savedSubset;
        return;
      }
  }
  // In the lower-half zoom the header row is not on screen, and drawing it would spoil the
  // enlarged text.
  if (m_zoomMode != 2)
    RenderHeader();
  RenderFlashing(0);
  m_defaultSubset = savedSubset;
}

// Gives a row of the page as UTF-8 with one character for each column, so positions match the
// screen. Covered cells and cells in a mosaic set become spaces, and so do cells without a font
// character. The subsets are those of the last drawing, which m_defaultSubset no longer holds.
std::string CTeletextDecoder::RowText(int row) const
{
  std::string text;
  for (int column = 0; column < Columns; ++column)
  {
    const uint8_t ch = PageChar(row, column);
    const TextCellAttr& attr = PageAttr(row, column);
    if (ch == 255 || ch < 0x20 || IsMosaic(attr.charset))
    {
      text += ' ';
      continue;
    }
    const int subset = CellSubset(attr, m_drawnSubset, m_drawnSecondSubset);
    const char32_t cp = CodePoint(ch, attr, subset);
    AppendUtf8(text, cp == 0 ? U' ' : cp);
  }
  return text;
}
