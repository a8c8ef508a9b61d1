// Level 2.5 objects: the page's own enhancement triplets, the objects they
// invoke on the page itself and on the object pages, and the default
// objects the magazine organisation table names.

#include "video/teletext/TeletextObjects.h"

#include "core/CriticalSection.h"
#include "player/videoplayer/DVDTeletextData.h"

#include <algorithm>
#include <cstring>

namespace
{

// Turns enhancement triplets into changes to a page's character and attribute arrays.
// EvalPageObjects first reads the magazine table, which fills m_enhancementPages with the pages
// that hold objects and DRCS, then sets the triplet budget. It then runs the page's own packet 26
// triplets or, if there are none, the default objects. Both ways lead to EvalObject, which walks
// triplets in order and hands each to EvalElement; an invocation found there goes through
// InvokeObject back to EvalObject, one level deeper. LoadTriplets copies an object page out of the
// shared cache first, so evaluation reads its own copy.
constexpr int ObjectActive = 1;
constexpr int ObjectAdaptive = 2;
constexpr int ObjectPassive = 3;

// Objects invoked from objects are followed this deep, and one page decode
// evaluates at most this many triplets: broadcast objects may invoke each
// other in a ring.
constexpr int MaxObjectDepth = 3;
constexpr int TripletBudget = 1 << 17;

bool IsMosaicSet(uint8_t charset)
{
  return charset == TeletextG1Contiguous || charset == TeletextG1Separated;
}

// The object type of a pointer's position in its group of three.
int PointerType(int triplet)
{
  // The order fits the triplet numbers built as type + 3 * group: triplet 5 gives 5 % 3 = 2,
  // adaptive, and triplet 3 gives 0, passive.
  static constexpr int Types[3] = {ObjectPassive, ObjectActive, ObjectAdaptive};
  return Types[triplet % 3];
}

} // namespace

// The state of one object while its triplets are walked. Each EvalObject call has its own, so a
// nested object starts with fresh positions and attributes and leaves its invoker's untouched.
struct CTeletextDecoder::ObjectRun
{
  // Not owned: the triplets belong to a caller and must outlive the run.
  const TeletextTriplets* source = nullptr;
  int type = ObjectActive;
  // True only for the page's own packet 26 data; full row colours are taken from that level alone.
  bool pageLevel = false;
  int depth = 0;
  // Where the object is placed on the page.
  int baseRow = 0;
  int baseColumn = 0;
  // The position inside the object. The cell reached is base + active + origin, for rows and
  // columns alike.
  int activeRow = 0;
  int activeColumn = 0;
  // A shift for the single triplet that follows an origin element; EvalElement clears it after any
  // other element.
  int rowOrigin = 0;
  int columnOrigin = 0;
  // The last column an adaptive object's attributes reach (object
  // coordinates); -1 while not looked up.
  int endColumn = -1;
  // Attributes a passive object gathers as it goes. They touch the page only when a character is
  // placed, which copies them into its cell.
  TextCellAttr running;
  int drcsSubPage = 0;
  int globalDrcsSubPage = 0;
};

// One default object from the magazine table: which object page to use, and where on it the 9-bit
// pointer to the first triplet lies.
struct CTeletextDecoder::DefaultObject
{
  bool global = false;
  int type = 0;
  int packet = 1;
  int triplet = 0;
  bool highHalf = false;
};

bool TeletextTriplets::HavePacket26() const
{
  return std::any_of(std::begin(packet26Present), std::end(packet26Present),
                     [](bool present) { return present; });
}

// Triplets are numbered in one sequence: 0 to 272 in rows 3 to 23, 273 to 298 in rows 24 and 25,
// and from 299 in packets 26, 13 to a row or packet. Returns -1 for a number out of range or a row
// or packet that is absent.
int TeletextTriplets::Read(int number) const
{
  if (number < 0 || number > Last)
    return -1;
  const uint8_t* bytes = nullptr;
  // The buffer starts at row 1, so + 2 skips the pointer rows 1 and 2. Number 15 is in row 4
  // (index 3), third triplet, at byte 1 + 2 * 3 = 7; byte 0 of a row is not part of a triplet.
  if (number < 273)
    bytes = rows + (number / 13 + 2) * TeletextRowSize + 1 + (number % 13) * 3;
  else if (number < 299)
  {
    if (!haveRows24And25)
      return -1;
    const int index = number - 273;
    bytes = rows24And25 + (index / 13) * TeletextRowSize + 1 + (index % 13) * 3;
  }
  else
  {
    const int index = number - 299;
    if (!packet26Present[index / 13])
      return -1;
    bytes = packet26[index / 13] + (index % 13) * 3;
  }
  return TeletextHamming2418(bytes);
}

// Pointers lie in rows 1 to 4, 13 triplets each. A triplet holds two 9-bit pointers, and the
// callers pick the half.
int TeletextTriplets::ReadPointer(int packet, int triplet) const
{
  if (packet < 1 || packet > 4 || triplet < 0 || triplet > 12)
    return -1;
  return TeletextHamming2418(rows + (packet - 1) * TeletextRowSize + 1 + triplet * 3);
}

bool CTeletextDecoder::LoadTriplets(int page, int subPage, TeletextTriplets& out) const
{
  TeletextCache* cache = m_source.cache();
  if (!cache || page < 0 || page >= TeletextPages || subPage < 0 || subPage >= TeletextSubPages)
    return false;
  {
    // The lock covers the entry and the packets it owns while they are copied. It is released
    // before loadPage, which does its own locking.
    CScopedLock lock(cache->lock);
    const TeletextCachedPage* entry = cache->Entry(page, subPage);
    if (!entry)
      return false;
    out.haveRows24And25 = entry->rows24And25 != nullptr;
    if (out.haveRows24And25)
      std::memcpy(out.rows24And25, entry->rows24And25.get(), sizeof(out.rows24And25));
    for (int i = 0; i < 16; ++i)
    {
      out.packet26Present[i] = entry->extension && entry->extension->packet26[i];
      // 39 bytes are 13 triplets of 3 bytes.
      if (out.packet26Present[i])
        std::memcpy(out.packet26[i], entry->extension->packet26[i].get(), 39);
    }
  }
  m_source.loadPage(page, subPage, out.rows);
  return true;
}

void CTeletextDecoder::ReadMagazineTable(const Enhancements& data,
                                         std::vector<DefaultObject>& defaults)
{
  TeletextCache* cache = m_source.cache();
  const int magazine = data.page >> 8;
  // Magazine 0 stands for 8, so page 0x123 has its table at 0x1FE and page 0x023 at 0x8FE.
  const int tablePage = (magazine == 0 ? 0x800 : magazine << 8) | 0xFE;
  {
    CScopedLock lock(cache->lock);
    if (!cache->Entry(tablePage, 0))
      return;
  }
  // The table's rows are stored Hamming 8/4 decoded, 0xFF where that failed.
  uint8_t rows[TeletextPageDataSize];
  // Bytes that loadPage might leave unwritten then count as failed nibbles, not as zeros.
  std::memset(rows, 0xFF, sizeof(rows));
  m_source.loadPage(tablePage, 0, rows);
  const auto nibble = [&rows](int row, int column) {
    const uint8_t value = rows[(row - 1) * TeletextRowSize + column];
    return value <= 0x0F ? int{value} : -1;
  };

  // Rows 1 to 8: two nibbles for each of the pages xx00 to xx9F.
  const int index = ((data.page >> 4) & 0x0F) * 16 + (data.page & 0x0F);
  // Page 0x123 has index 2 * 16 + 3 = 35, so its nibbles are in row 2 at columns 30 (objects) and
  // 31 (DRCS).
  const int objectByte = nibble(1 + index / 20, (index % 20) * 2);
  const int drcsByte = nibble(1 + index / 20, (index % 20) * 2 + 1);

  // A link is 10 nibbles for objects (rows 19 and 20) and 4 for DRCS
  // (row 21): page number in nibbles 0 to 2, for objects the default object
  // types in nibble 7 and their pointer positions in nibbles 8 and 9.
  const auto linkPage = [&](int row, int column) {
    const int m = nibble(row, column);
    const int tens = nibble(row, column + 1);
    const int units = nibble(row, column + 2);
    if (m < 0 || tens < 0 || units < 0)
      return std::pair<int, bool>{0, false};
    // The mask drops bit 3 of the first nibble, which is returned as the flag instead. Nibbles 9,
    // 2, 0 give page 0x120 with the flag set. Units and tens of 0xFF mean no page.
    int page = ((m << 8) | (tens << 4) | units) & 0x7FF;
    if ((page & 0xFF) == 0xFF)
      return std::pair<int, bool>{0, false};
    if (page < 0x100)
      page += 0x800;
    return std::pair<int, bool>{page, (m & 0x08) != 0};
  };
  // A flagged link only fills an empty slot; one without the flag replaces a page that is already
  // there.
  const auto setPage = [this](int which, std::pair<int, bool> link) {
    if (link.first != 0 && (m_enhancementPages[which] == 0 || !link.second))
      m_enhancementPages[which] = link.first;
  };
  const auto addDefaults = [&](int row, int column, bool global) {
    const int types = nibble(row, column + 7);
    // Covers both a failed nibble (-1) and no default objects (0).
    if (types <= 0)
      return;
    for (int k = 0; k < 2; ++k)
    {
      const int type = (types >> (2 * k)) & 3;
      const int position = nibble(row, column + 8 + k);
      if (type == 0 || position < 0)
        continue;
      DefaultObject object;
      object.global = global;
      object.type = type;
      object.highHalf = position & 1;
      // Type 2 at position 0xB (binary 1011) gives the high half, triplet 2 + 3 * 1 = 5 and packet
      // 2. Types 1 to 3 keep the triplet within 1 to 12.
      object.triplet = type + 3 * ((position >> 1) & 3);
      object.packet = 1 + ((position >> 3) & 1);
      defaults.push_back(object);
    }
  };
  // Default objects apply only to a page without packets 26, the same test EvalPageObjects makes.
  // The page links are read either way, since the page's own triplets may invoke objects from
  // them.
  const bool withDefaults = !data.triplets.HavePacket26();
  if (objectByte >= 0)
  {
    if (objectByte & 0x08)
    {
      setPage(0, linkPage(19, 0));
      if (withDefaults)
        addDefaults(19, 0, true);
    }
    const int link = objectByte & 0x07;
    if (link != 0)
    {
      // Link 5 is in row 20 at column 10. Link 0 is the global one, chosen by bit 3 above.
      const int row = 19 + link / 4;
      const int column = (link % 4) * 10;
      setPage(1, linkPage(row, column));
      if (withDefaults)
        addDefaults(row, column, false);
    }
  }
  if (drcsByte >= 0)
  {
    if (drcsByte & 0x08)
      setPage(2, linkPage(21, 0));
    const int link = drcsByte & 0x07;
    if (link != 0)
      setPage(3, linkPage(21, link * 4));
  }

  // The pages found serve objects and DRCS: mark them so they show as such.
  CScopedLock lock(cache->lock);
  for (int which = 0; which < 4; ++which)
  {
    const int page = m_enhancementPages[which];
    if (page <= 0 || page >= TeletextPages)
      continue;
    // The low five flag bits are kept and the top three become which + 2, from 2 for global
    // objects to 5 for DRCS.
    for (int sub = 0; sub < TeletextSubPages; ++sub)
      if (TeletextCachedPage* entry = cache->Entry(page, sub))
        entry->flags = static_cast<uint8_t>((entry->flags & 0x1F) | (which + 2) << 5);
  }
}

void CTeletextDecoder::EvalPageObjects(const Enhancements& data, uint8_t* chars,
                                       TextCellAttr* attrs)
{
  std::vector<DefaultObject> defaults;
  // Must come before any evaluation, because InvokeObject looks up its object pages in
  // m_enhancementPages.
  ReadMagazineTable(data, defaults);
  m_tripletBudget = TripletBudget;
  if (data.triplets.HavePacket26())
    EvalObject(data.triplets, 299, ObjectActive, true, 0, 0, 0, chars, attrs);
  else
    InvokeDefaultObjects(defaults, chars, attrs);
}

void CTeletextDecoder::InvokeDefaultObjects(const std::vector<DefaultObject>& defaults,
                                            uint8_t* chars, TextCellAttr* attrs)
{
  TeletextTriplets pages[2];
  bool loaded[2] = {};
  bool present[2] = {};
  // The order decides what wins: active objects go first, then adaptive, then passive, with global
  // ones first within each type, and a later object writes over an earlier one.
  for (int type : {ObjectActive, ObjectAdaptive, ObjectPassive})
    for (bool global : {true, false})
      for (const DefaultObject& object : defaults)
      {
        if (object.type != type || object.global != global)
          continue;
        const int which = global ? 0 : 1;
        // Each object page is loaded at most once, when first needed; a failed load is remembered
        // too and its objects are skipped.
        if (!loaded[which])
        {
          loaded[which] = true;
          present[which] = LoadTriplets(m_enhancementPages[which], 0, pages[which]);
        }
        if (!present[which])
          continue;
        const int pointer = pages[which].ReadPointer(object.packet, object.triplet);
        if (pointer < 0)
          continue;
        const int first = object.highHalf ? pointer >> 9 : pointer & 0x1FF;
        if (first > TeletextTriplets::Last)
          continue;
        // Depth 1, as if invoked by the page, with its origin at the top left.
        EvalObject(pages[which], first, type, false, 0, 0, 1, chars, attrs);
      }
}

// Runs triplets from first until an end mark, a triplet that can't be read, the last number or an
// empty budget. Changes made before a stop stay on the page.
void CTeletextDecoder::EvalObject(const TeletextTriplets& source, int first, int type,
                                  bool pageLevel, int row, int column, int depth, uint8_t* chars,
                                  TextCellAttr* attrs)
{
  if (depth > MaxObjectDepth || first < 0 || first > TeletextTriplets::Last)
    return;
  ObjectRun run;
  run.source = &source;
  run.type = type;
  run.pageLevel = pageLevel;
  run.depth = depth;
  run.baseRow = row;
  run.baseColumn = column;
  for (int number = first; number <= TeletextTriplets::Last; ++number)
  {
    if (--m_tripletBudget < 0)
      return;
    const int triplet = source.Read(number);
    if (triplet < 0)
      return;
    bool ended = false;
    EvalElement(run, number, triplet, chars, attrs, ended);
    // An object starts with its own definition triplet, which may report an end just as the next
    // object's does. Without this exception such an object would stop before drawing anything.
    if (ended && number != first)
      return;
  }
}

// Applies one 18-bit triplet: 6 bits of address, 5 of mode and 7 of value. Addresses below 40 are
// columns and act on a cell; the rest address rows and move the position, set wide colours or
// invoke objects. The same mode number means different things in the two groups.
void CTeletextDecoder::EvalElement(ObjectRun& run, int number, int triplet, uint8_t* chars,
                                   TextCellAttr* attrs, bool& ended)
{
  const int address = triplet & 0x3F;
  const int mode = (triplet >> 6) & 0x1F;
  const int value = (triplet >> 11) & 0x7F;
  bool keepOrigin = false;
  if (address < 40)
  {
    // Mode 0x06 does not move the column; the look-ahead below leaves it out too.
    if (mode != 0x06)
      run.activeColumn = address;
    const int row = run.baseRow + run.activeRow + run.rowOrigin;
    const int column = run.baseColumn + run.activeColumn + run.columnOrigin;
    // Broadcast positions are bounded to the page grid.
    if (row >= 0 && row < Rows && column >= 0 && column < Columns)
    {
      TextCellAttr* line = attrs + row * Columns;
      TextCellAttr& cell = line[column];
      uint8_t& ch = chars[row * Columns + column];
      const bool passive = run.type == ObjectPassive;
      // The last column an attribute reaches: the row's end for the page
      // and active objects, the adaptive object's extent otherwise.
      int last = Columns - 1;
      if (run.type == ObjectAdaptive)
      {
        if (run.endColumn < 0)
        {
          // The extent is the last column addressed before the row changes or the object ends.
          // With triplets at columns 5, 12 and 20 it is 20, and a base column of 10 makes last 30.
          // It is kept until a row element resets it to -1.
          run.endColumn = run.activeColumn;
          // The look-ahead counts against the budget too: row moves between
          // column triplets would otherwise repeat it for every one.
          for (int n = number; n <= TeletextTriplets::Last && --m_tripletBudget >= 0; ++n)
          {
            const int t = run.source->Read(n);
            if (t < 0)
              break;
            const int a = t & 0x3F;
            const int m = (t >> 6) & 0x1F;
            if (a < 40)
            {
              if (m != 0x06)
                run.endColumn = a;
            }
            else if (m == 0x01 || m == 0x04 || (m >= 0x15 && m <= 0x17) || m == 0x1F)
              break;
          }
        }
        // The clamp keeps the fill loops inside the row when the object is placed far to the
        // right.
        last = std::clamp(run.baseColumn + run.endColumn + run.columnOrigin, 0, Columns - 1);
      }
      // A character placed by a passive object takes the object's attributes.
      const auto place = [&](uint8_t character) {
        ch = character;
        // This overwrites the whole cell, so the cases below set the character set and diacritic
        // after calling place.
        if (passive)
          cell = run.running;
      };
      switch (mode)
      {
        case 0x00:
        case 0x03:
          if (value < 32)
          {
            const bool fg = mode == 0x00;
            if (passive)
            {
              (fg ? run.running.foreground : run.running.background) = static_cast<uint8_t>(value);
              if (!fg && value == 0)
                run.running.explicitBlack = true;
              break;
            }
            // Copied before the loop changes the cell. An active object recolours only the stretch
            // that shares this colour: foregrounds 7 7 7 2 become new for the first three cells.
            // An adaptive one paints up to last regardless.
            const uint8_t original = fg ? cell.foreground : cell.background;
            for (int c = column; c <= last; ++c)
            {
              uint8_t& colour = fg ? line[c].foreground : line[c].background;
              if (run.type == ObjectActive && colour != original)
                break;
              colour = static_cast<uint8_t>(value);
              if (!fg && value == 0)
                line[c].explicitBlack = true;
            }
          }
          break;
        case 0x01:
          if (value >= 0x20)
          {
            // Set before place so that the copied attributes already say mosaic, which also holds
            // for later mode 0x0C triplets of this object.
            if (passive)
              run.running.charset = TeletextG1Contiguous;
            place(static_cast<uint8_t>(value));
            // A cell already set to separated mosaics stays separated.
            if (!passive && cell.charset != TeletextG1Separated)
              cell.charset = TeletextG1Contiguous;
          }
          break;
        case 0x02:
        case 0x0B:
          if (value >= 0x20)
          {
            place(static_cast<uint8_t>(value));
            cell.charset = TeletextG3;
          }
          break;
        case 0x07:
          if ((value & 0x60) == 0)
          {
            TextCellAttr& target = passive ? run.running : cell;
            // Value 0x0D gives mode 1 and rate 3. Flash changes one cell only and does not spread
            // to last as colours do.
            target.flashMode = value & 3;
            target.flashRate = (value >> 2) & 7;
          }
          break;
        case 0x08:
          (passive ? run.running : cell).designation = static_cast<uint8_t>(value & 0x7F);
          break;
        case 0x09:
          if (value >= 0x20)
          {
            place(static_cast<uint8_t>(value));
            cell.charset = TeletextG0Primary;
            cell.byTriplet = true;
            cell.diacritic = 0;
          }
          break;
        case 0x0C:
        {
          // Height, box and width follow their bits both ways, while conceal is only ever switched
          // on and invert toggles what the cell had. Bit 0x20 means separated for mosaics and
          // underline for other sets. Double width is refused in column 39, which has no cell to
          // its right.
          const auto apply = [value](TextCellAttr& a, bool lastColumn) {
            a.doubleHeight = value & 0x01;
            a.boxed = value & 0x02;
            if (value & 0x04)
              a.concealed = true;
            if (value & 0x10)
              a.inverted = !a.inverted;
            if (IsMosaicSet(a.charset))
              a.charset = (value & 0x20) ? TeletextG1Separated : TeletextG1Contiguous;
            else
              a.underline = value & 0x20;
            a.doubleWidth = (value & 0x40) && !lastColumn;
          };
          if (passive)
            apply(run.running, false);
          else
            for (int c = column; c <= last; ++c)
              apply(line[c], c >= Columns - 1);
          break;
        }
        case 0x0D:
          place(static_cast<uint8_t>(value & 0x3F));
          // Sets 32 to 47 are global DRCS sub-pages 0 to 15 and 48 to 63 the normal ones. Value
          // 0x45 with drcsSubPage 2 is character 5 of set 50.
          cell.charset = static_cast<uint8_t>(
              32 + ((value & 0x40) ? 16 + run.drcsSubPage : run.globalDrcsSubPage));
          break;
        case 0x0F:
          if (value >= 0x20)
          {
            place(static_cast<uint8_t>(value));
            cell.charset = TeletextG2;
          }
          break;
        default:
          if (mode >= 0x10 && value >= 0x20)
          {
            // Modes 0x10 to 0x1F carry a G0 character with its diacritic in the low four bits.
            // With mode 0x10, 0x2A is placed as 0x40.
            place(static_cast<uint8_t>(mode == 0x10 && value == 0x2A ? 0x40 : value));
            cell.charset = TeletextG0Primary;
            cell.diacritic = static_cast<uint8_t>(mode & 0x0F);
            cell.byTriplet = true;
          }
          break;
      }
    }
  }
  else
  {
    // Address 40 is row 24, and 41 to 63 are rows 1 to 23. Row 0 is reached only through mode 0x07
    // with address 63.
    const int row = address == 40 ? 24 : address - 40;
    switch (mode)
    {
      case 0x00:
        if ((value & 0x60) == 0)
          m_fullScreenColour = value;
        break;
      case 0x01:
      case 0x07:
      {
        if (mode == 0x07 && address != 63)
          break;
        if (mode == 0x07)
        {
          run.activeRow = 0;
          run.activeColumn = 0;
        }
        else
          run.activeRow = row;
        // A new row has its own extent, so the adaptive look-ahead has to run again.
        run.endColumn = -1;
        if (!run.pageLevel)
          break;
        const int fullRow = std::clamp(run.baseRow + run.activeRow, 0, Rows - 1);
        if ((value & 0x60) == 0)
          m_fullRowColour[fullRow] = value & 0x1F;
        else if ((value & 0x60) == 0x60)
          for (int r = fullRow; r < Rows; ++r)
            m_fullRowColour[r] = value & 0x1F;
        break;
      }
      case 0x04:
        run.activeRow = row;
        if (value < 40)
          run.activeColumn = value;
        run.endColumn = -1;
        break;
      case 0x10:
        // Here address 40 means a shift of 0 rows, not row 24.
        run.rowOrigin = address - 40;
        run.columnOrigin = value;
        keepOrigin = true;
        break;
      case 0x11:
      case 0x12:
      case 0x13:
        InvokeObject(run, address, mode, value, chars, attrs);
        break;
      case 0x15:
      case 0x16:
      case 0x17:
        // A definition with this address bit marks the start of another object and so the end of
        // the current one.
        if (address & 0x08)
          ended = true;
        break;
      case 0x18:
        // Picks the sub-page that later 0x0D characters take their DRCS set from; values without
        // bit 0x10 are ignored.
        if (value & 0x10)
        {
          if (value & 0x40)
            run.drcsSubPage = value & 0x0F;
          else
            run.globalDrcsSubPage = value & 0x0F;
        }
        break;
      case 0x1F:
        ended = true;
        break;
      default:
        break;
    }
  }
  if (!keepOrigin)
    run.rowOrigin = run.columnOrigin = 0;
}

// Finds the first triplet of the invoked object and runs it at the current position, origin shift
// included. Address bit 0x10 selects an object page, bit 0x08 alone a local object in the same
// source; with neither, nothing happens.
void CTeletextDecoder::InvokeObject(ObjectRun& run, int address, int mode, int data, uint8_t* chars,
                                    TextCellAttr* attrs)
{
  const int row = run.baseRow + run.activeRow + run.rowOrigin;
  const int column = run.baseColumn + run.activeColumn + run.columnOrigin;
  if (column >= Columns || row >= Rows)
    return;
  if (address & 0x10)
  {
    const int page = m_enhancementPages[(address & 0x08) ? 0 : 1];
    TeletextTriplets objects;
    if (page == 0 || !LoadTriplets(page, data & 0x0F, objects))
      return;
    // Mode 0x12 with data 0x35 means sub-page 5, triplet 2 + 3 * 1 = 5, so an adaptive object, and
    // the high half of the pointer.
    const int pointerTriplet = (mode & 3) + 3 * ((data >> 5) & 3);
    const int pointer = objects.ReadPointer((address & 3) + 1, pointerTriplet);
    if (pointer < 0)
      return;
    const int first = (data & 0x10) ? pointer >> 9 : pointer & 0x1FF;
    // A pointer past the page's triplets points at nothing.
    if (first > TeletextTriplets::Last)
      return;
    EvalObject(objects, first, PointerType(pointerTriplet), false, row, column, run.depth + 1,
               chars, attrs);
  }
  else if (address & 0x08)
  {
    // Local objects lie in packets 26; address bit 0 adds eight packets of 13 triplets. Address 41
    // with data 0x25 gives 299 + 104 + 26 + 5 = 434.
    const int first = 299 + (address & 1) * 104 + ((data >> 4) & 7) * 13 + (data & 0x0F);
    if (first > TeletextTriplets::Last)
      return;
    EvalObject(*run.source, first, PointerType(data & 0x0F), false, row, column, run.depth + 1,
               chars, attrs);
  }
}

void CTeletextDecoder::DumpObjectPage(uint8_t* chars)
{
  const auto digit = [](int v) { return static_cast<uint8_t>(v < 10 ? '0' + v : 'A' + v - 10); };
  for (int row = 1; row <= 11; ++row)
  {
    uint8_t* line = chars + row * Columns;
    uint8_t raw[Columns];
    // The output overwrites the row it is decoded from, so the raw bytes are copied first.
    std::memcpy(raw, line, sizeof(raw));
    line[0] = digit(row);
    for (int i = 0; i < 13; ++i)
    {
      uint8_t* out = line + 1 + 3 * i;
      const int triplet = TeletextHamming2418(raw + 1 + 3 * i);
      if (triplet < 0)
      {
        std::memset(out, '?', 3);
        continue;
      }
      out[0] = digit((triplet >> 6) & 0x1F);
      out[1] = digit(triplet & 0x3F);
      out[2] = digit((triplet >> 11) & 0x7F);
    }
  }
}
