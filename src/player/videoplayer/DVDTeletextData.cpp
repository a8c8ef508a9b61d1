/*
 * Turns the teletext packets in DVB PES payloads into cached pages for a reader on another thread.
 * The worker thread runs the shared data loop, which passes payloads to DecodePES; this cuts them
 * into 42-byte packets for DecodePacket, where a header packet selects the page and sub-page that
 * later packets of the same magazine fill. Rows gather in m_pageBuffer and reach the cache at the
 * magazine's next header, or at once for the page on display. The cache's lock covers decoding,
 * loading and resetting. A purge or a close deletes the entries, so a pointer to one must not
 * outlive the lock.
 */
#include "player/videoplayer/DVDTeletextData.h"

#include "core/Log.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/videoplayer/DataStreamLoop.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace
{

constexpr int DataLimit = 0xA00000;
constexpr int CodecDvbTeletext = 0x17007;
constexpr int SubtitleLanguages[8] = {2, 5, 12, 6, 4, 9, 1, 10};

// Puts the data bits at 1, 3, 5 and 7 with parity bits between them, matching the bit order that
// Reverse produces. The leading 1 in each term makes the parity odd: data 0 becomes 0x15 and data
// 1 becomes 0x02.
uint8_t Encode84(int data)
{
  const int d1 = data & 1, d2 = (data >> 1) & 1, d3 = (data >> 2) & 1, d4 = (data >> 3) & 1;
  const int p1 = 1 ^ d1 ^ d3 ^ d4;
  const int p2 = 1 ^ d1 ^ d2 ^ d4;
  const int p3 = 1 ^ d1 ^ d2 ^ d3;
  const int p4 = 1 ^ p1 ^ d1 ^ p2 ^ d2 ^ p3 ^ d3 ^ d4;
  return static_cast<uint8_t>(p1 | d1 << 1 | p2 << 2 | d2 << 3 | p3 << 4 | d3 << 5 | p4 << 6 |
                              d4 << 7);
}

// Each byte decodes to the code word at distance 0 or 1 from it; the code's
// distance of 4 leaves the others uncorrectable.
const std::array<int8_t, 256>& Hamming84Table()
{
  static const std::array<int8_t, 256> table = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    // Sixteen words with eight one-bit neighbours each fill 144 entries without overlap; the other
    // 112 keep -1.
    for (int data = 0; data < 16; ++data)
    {
      const uint8_t word = Encode84(data);
      t[word] = static_cast<int8_t>(data);
      for (int bit = 0; bit < 8; ++bit)
        t[word ^ (1 << bit)] = static_cast<int8_t>(data);
    }
    return t;
  }();
  return table;
}

// Swaps nibbles, then bit pairs, then single bits: 0x01 becomes 0x10, 0x40 and finally 0x80.
uint8_t Reverse(uint8_t b)
{
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Characters carry odd parity in bit 7. 0xC1 has three bits set and gives 0x41, 'A'; 0x41 itself
// has two, so it counts as damaged and becomes a space.
uint8_t RemoveParity(uint8_t b)
{
  return (__builtin_popcount(b) & 1) ? static_cast<uint8_t>(b & 0x7F) : 0x20;
}

// Tests the two low hex digits and ignores the magazine: 0x199 passes, 0x1A0 does not.
// DecodePacket picks the sub-page numbering and the row decoding by it.
bool IsDecimal(int page)
{
  return (page & 0x0F) <= 9 && ((page >> 4) & 0x0F) <= 9;
}

// The function occupies bits 5 to 7; the mask 0x1F preserves the national option and the other
// flags below it.
void SetPageFunction(TeletextCachedPage& entry, int function)
{
  entry.flags = static_cast<uint8_t>((entry.flags & 0x1F) | (function & 7) << 5);
}

// The option occupies bits 2 to 4. Storing it also marks it as known, which keeps a later packet
// 28 from replacing it.
void SetNationalOption(TeletextCachedPage& entry, int option)
{
  entry.flags = static_cast<uint8_t>((entry.flags & ~0x1C) | (option & 7) << 2 |
                                     TeletextFlagNationalKnown);
}

// Filling with spaces makes rows that have not arrived read as blank. The cache slot that takes
// the entry owns it until ResetTeletextCache deletes it.
TeletextCachedPage* NewEntry()
{
  auto* entry = new TeletextCachedPage;
  std::memset(entry->header, ' ', sizeof(entry->header));
  std::memset(entry->data, ' ', sizeof(entry->data));
  return entry;
}

} // namespace

int TeletextHamming84(uint8_t byte)
{
  return Hamming84Table()[byte];
}

// A failed check adds its weight to the syndrome, so after a single error the syndrome is the
// position of the flipped bit. With position 5 flipped, checks 0 and 2 fail, 1 + 4 = 5, and bit 4
// is flipped back.
int TeletextHamming2418(const uint8_t* bytes)
{
  const uint32_t word = bytes[0] | bytes[1] << 8 | static_cast<uint32_t>(bytes[2]) << 16;
  // Position p (1-24) is bit p - 1. P1-P5 check the positions whose index
  // has that bit set; P6 checks all 24. All checks are odd.
  int syndrome = 0;
  for (int check = 0; check < 5; ++check)
  {
    int parity = 0;
    for (int p = 1; p <= 23; ++p)
      if (p & (1 << check))
        parity ^= (word >> (p - 1)) & 1;
    if (!parity)
      syndrome |= 1 << check;
  }
  const bool overall = (__builtin_popcount(word) & 1) != 0;
  uint32_t corrected = word;
  if (!overall)
  {
    // Even overall parity means an odd number of errors, taken as one. Syndrome 0 then blames P6
    // itself and leaves the data intact; above 23 there is no position it could name.
    if (syndrome > 23)
      return -1;
    if (syndrome != 0)
      corrected ^= 1u << (syndrome - 1);
  }
  else if (syndrome != 0)
  {
    // Correct overall parity with a failed check means an even number of flipped bits, which
    // cannot be located.
    return -1;
  }
  // Positions 3, 5-7, 9-15 and 17-23 hold 1 + 3 + 7 + 7 = 18 data bits, packed lowest first.
  int data = 0;
  int bit = 0;
  for (int p = 3; p <= 23; ++p)
  {
    if ((p & (p - 1)) == 0) // parity positions 4, 8, 16
      continue;
    data |= static_cast<int>((corrected >> (p - 1)) & 1) << bit++;
  }
  return data;
}

CDVDTeletextData::CDVDTeletextData() : CThread("DVDTeletextData"), m_messageQueue("teletext")
{
  m_messageQueue.SetDataLimit(DataLimit);
  ResetTeletextCache();
}

CDVDTeletextData::~CDVDTeletextData()
{
  // The thread must have ended before the queue and cache it works on are destroyed.
  CloseStream(false);
  ResetTeletextCache();
}

bool CDVDTeletextData::OpenStream(const DemuxStreamHints& hints)
{
  // Stops an earlier thread, after its queue has drained, before the queue is initialised again.
  CloseStream(true);
  m_messageQueue.Init();
  if (hints.codec != CodecDvbTeletext)
    return false;
  CLog::Log(LOGINFO, "Creating teletext data thread");
  Create();
  return true;
}

void CDVDTeletextData::CloseStream(bool waitForBuffers)
{
  if (waitForBuffers && m_messageQueue.GetDataSize() > 0)
    m_messageQueue.WaitUntilEmpty();
  // Abort makes the loop's pending Get return, so the thread ends without sitting out the 2000
  // timeout. The queue is ended and the cache emptied after the thread has stopped, because it
  // uses both.
  m_messageQueue.Abort();
  CLog::Log(LOGINFO, "waiting for teletext data thread to exit");
  StopThread(true);
  m_messageQueue.End();
  ResetTeletextCache();
}

void CDVDTeletextData::SendMessage(CDVDMsg* message, int priority)
{
  // The message is this player's to dispose of, so one that cannot be queued is released here.
  if (m_messageQueue.IsInited())
    m_messageQueue.Put(message, priority);
  else
    message->Release();
}

void CDVDTeletextData::Flush()
{
  if (!m_messageQueue.IsInited())
    return;
  // The cache is not cleared on the calling thread. The purge message makes the worker do it
  // between two packets, once the stale packets are gone.
  m_messageQueue.Flush(CDVDMsg::DEMUXER_DATA);
  m_messageQueue.Put(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 0);
}

void CDVDTeletextData::OnExit()
{
  CLog::Log(LOGINFO, "thread end: data_thread");
}

void CDVDTeletextData::Process()
{
  CLog::Log(LOGINFO, "running thread: CDVDTeletextData");
  RunDataStreamLoop(
      m_messageQueue, m_bStop, m_speed, [this] { ResetTeletextCache(); },
      [this](const uint8_t* data, int size) { DecodePES(data, size); });
}

void CDVDTeletextData::ResetTeletextCache()
{
  // One lock over the whole reset lets a reader see either the old cache or the empty one, not a
  // mixture.
  CScopedLock lock(m_TXTCache.lock);
  for (TeletextCachedPage*& entry : m_TXTCache.pages)
  {
    delete entry;
    entry = nullptr;
  }
  for (auto& extension : m_TXTCache.magazineExtension)
    extension.reset();
  // Slots 1 to 8 are the magazines. With -1 in them, DecodePacket drops rows until a header names
  // a page.
  for (int m = 0; m < 9; ++m)
  {
    m_TXTCache.currentPage[m] = -1;
    m_TXTCache.currentSubPage[m] = -1;
  }
  // 0xFF marks a page of which no sub-page has been received.
  std::memset(m_TXTCache.subPageTable, 0xFF, sizeof(m_TXTCache.subPageTable));
  std::memset(m_TXTCache.flofLinks, 0, sizeof(m_TXTCache.flofLinks));
  std::memset(m_TXTCache.linkLabels, 0, sizeof(m_TXTCache.linkLabels));
  for (TeletextSubtitlePage& subtitle : m_TXTCache.subtitlePages)
    subtitle = {};
  std::memset(m_TXTCache.headerTime, ' ', sizeof(m_TXTCache.headerTime));
  m_TXTCache.status.clear();
  std::memset(m_TXTCache.topPageType, 0, sizeof(m_TXTCache.topPageType));
  std::memset(m_TXTCache.aitPages, 0, sizeof(m_TXTCache.aitPages));
  m_TXTCache.aitLast = -1;
  m_TXTCache.topDecoded = false;
  m_TXTCache.receivingPage = -1;
  m_TXTCache.cachedPages = 0;
  m_TXTCache.page = 0x100;
  m_TXTCache.subPage = m_TXTCache.subPageTable[0x100] == 0xFF ? 0 : m_TXTCache.subPageTable[0x100];
  m_TXTCache.pageUpdate = false;
  m_TXTCache.subPageLocked = false;
}

// During decoding DecodePES already holds the lock, so it must let the same thread enter again.
// Entries are created by header handling, not here.
void CDVDTeletextData::SavePage(int page, int subPage, const uint8_t* buffer)
{
  CScopedLock lock(m_TXTCache.lock);
  TeletextCachedPage* entry = m_TXTCache.Entry(page, subPage);
  if (!entry)
  {
    CLog::Log(LOGERROR, "CDVDTeletextData: trying to save a not allocated page!!");
    return;
  }
  std::memcpy(entry->data, buffer, TeletextPageDataSize);
}

// The range is checked before the slot lookup because the numbers come from the caller. If the
// page is not cached, the buffer is left as it was.
void CDVDTeletextData::LoadPage(int page, int subPage, uint8_t* buffer)
{
  CScopedLock lock(m_TXTCache.lock);
  TeletextCachedPage* entry = nullptr;
  if (page >= 0 && page < TeletextPages && subPage >= 0 && subPage < TeletextSubPages)
    entry = m_TXTCache.Entry(page, subPage);
  if (!entry)
  {
    CLog::Log(LOGERROR, "CDVDTeletextData: trying to load a not allocated page!!");
    return;
  }
  std::memcpy(buffer, entry->data, TeletextPageDataSize);
}

void CDVDTeletextData::DecodePES(const uint8_t* data, int size)
{
  if (size < 1 || data[0] < 0x10 || data[0] > 0x1F)
    return;
  CScopedLock lock(m_TXTCache.lock);
  // One identifier byte is followed by units of 46 bytes: id, length 0x2C (44), two bytes skipped
  // here and 42 bytes of packet. A payload of 185 bytes has (185 - 1) / 46 = 4 units; an
  // incomplete last one is ignored.
  const int units = (size - 1) / 46;
  for (int n = 0; n < units; ++n)
  {
    const uint8_t* unit = data + 1 + 46 * n;
    if ((unit[0] != 0x02 && unit[0] != 0x03) || unit[1] != 0x2C)
      continue;
    uint8_t b[42];
    for (int i = 0; i < 42; ++i)
      b[i] = Reverse(unit[4 + i]);
    DecodePacket(b);
  }
}

void CDVDTeletextData::DecodePacket(const uint8_t* b)
{
  TeletextCache& cache = m_TXTCache;
  const int h0 = TeletextHamming84(b[0]);
  const int h1 = TeletextHamming84(b[1]);
  if (h0 < 0 || h1 < 0)
    return;
  // The magazine is the low three bits of the first nibble; its high bit is the lowest bit of the
  // packet number. h0 = 9 with h1 = 0 is magazine 1, packet 1; h0 = 0 with h1 = 12 is magazine 8,
  // packet 24.
  const int packet = (h1 << 1) | (h0 >> 3);
  int magazine = h0 & 7;
  if (magazine == 0)
    magazine = 8;
  // These are references into the cache: what a header assigns here is what currentEntry and the
  // magazine's later packets use. Magazines may interleave, so each needs its own state and
  // buffer.
  int& currentPage = cache.currentPage[magazine];
  int& currentSubPage = cache.currentSubPage[magazine];
  uint8_t* buffer = m_pageBuffer[magazine];
  auto currentEntry = [&]() -> TeletextCachedPage* {
    if (currentPage < 0 || currentSubPage < 0)
      return nullptr;
    return cache.Entry(currentPage, currentSubPage);
  };

  if (packet == 0)
  {
    // The page received so far must be stored before the buffer is reloaded for the new one. A
    // pair of non-negative numbers has an entry, because the header that set them created it.
    if (currentPage >= 0 && currentSubPage >= 0)
      SavePage(currentPage, currentSubPage, buffer);
    const int pageUnits = TeletextHamming84(b[2]);
    const int pageTens = TeletextHamming84(b[3]);
    if (pageUnits < 0 || pageTens < 0)
    {
      // Without a page number rows cannot be placed, so this magazine's rows are dropped until a
      // readable header comes.
      currentPage = -1;
      cache.receivingPage = -1;
    }
    else
    {
      const int page = magazine * 0x100 + pageTens * 0x10 + pageUnits;
      currentPage = page;
      cache.receivingPage = page;
      if ((page & 0xFF) == 0xFF)
      {
        // Time filling: nothing is stored, so no buffer is saved for it.
        currentSubPage = -1;
      }
      else
      {
        const int s1 = TeletextHamming84(b[4]);
        const int s2 = TeletextHamming84(b[5]);
        const int s3 = TeletextHamming84(b[6]);
        const int s4 = TeletextHamming84(b[7]);
        if (s1 < 0 || s2 < 0 || s3 < 0 || s4 < 0)
        {
          currentSubPage = -1;
        }
        else
        {
          const bool decimal = IsDecimal(page);
          // Decimal pages combine two digits, so s2 = 1 and s1 = 2 give 0x12, with 0x7F as the
          // maximum; other pages use s1 alone, 0 to 15. Bit 3 of s2 is masked off because it is
          // the erase flag.
          const int subPage = decimal ? ((s2 & 7) << 4) | s1 : s1;
          currentSubPage = subPage;
          cache.subPageTable[page] = static_cast<uint8_t>(subPage);
          TeletextCachedPage*& entry = cache.Entry(page, subPage);
          if (!entry)
          {
            entry = NewEntry();
            ++cache.cachedPages;
          }
          // Starting from the cached rows keeps those that this transmission does not repeat.
          std::memcpy(buffer, entry->data, TeletextPageDataSize);
          if ((page & 0xFF) == 0xFE)
            SetPageFunction(*entry, 6);
          if (s2 & 0x08) // C4, erase page
          {
            // Both copies are blanked: a reader may look at the entry before the buffer is saved
            // over it.
            std::memset(entry->data, ' ', TeletextPageDataSize);
            std::memset(buffer, ' ', TeletextPageDataSize);
          }
          if (s4 & 0x0C) // C5 newsflash, C6 subtitle
            entry->flags |= TeletextFlagBoxed;
          else
            entry->flags &= static_cast<uint8_t>(~TeletextFlagBoxed);
          const int control = TeletextHamming84(b[9]);
          if (control >= 0)
          {
            // C12-C14, the national option, sent lowest first.
            const int option = ((control >> 1) & 1) << 2 | ((control >> 2) & 1) << 1 |
                               ((control >> 3) & 1);
            // The nibble's bit order is turned round: control 2 gives option 4 and control 8 gives
            // option 1. If the byte is uncorrectable, the entry keeps its earlier option.
            SetNationalOption(*entry, option);
          }
          if (s4 & 0x08)
          {
            // Reads the option from the flags, so it has to follow the update above.
            const int language = SubtitleLanguages[(entry->flags >> 2) & 7];
            TeletextSubtitlePage* slot = nullptr;
            for (TeletextSubtitlePage& subtitle : cache.subtitlePages)
            {
              if (subtitle.page == page)
              {
                slot = &subtitle;
                break;
              }
            }
            if (!slot)
            {
              // Page 0 marks a free slot. When the table is full, a further subtitle page is not
              // recorded.
              for (TeletextSubtitlePage& subtitle : cache.subtitlePages)
              {
                if (subtitle.page == 0)
                {
                  slot = &subtitle;
                  slot->page = page;
                  break;
                }
              }
            }
            if (slot)
              slot->language = language;
          }
          for (int i = 0; i < 24; ++i)
            entry->header[i] = RemoveParity(b[10 + i]);
          if (decimal)
            for (int i = 0; i < 8; ++i)
              cache.headerTime[i] = static_cast<char>(RemoveParity(b[34 + i]));
        }
      }
    }
  }
  else if (packet <= 25)
  {
    TeletextCachedPage* entry = currentEntry();
    if (entry)
    {
      uint8_t row[TeletextRowSize];
      for (int i = 0; i < TeletextRowSize; ++i)
      {
        // Decimal pages lose the parity bit without a parity check. Pages ending in FE store
        // decoded nibbles, where an uncorrectable byte becomes 0xFF through the cast of -1. Others
        // are kept raw.
        const uint8_t byte = b[2 + i];
        if (IsDecimal(currentPage))
          row[i] = byte & 0x7F;
        else if ((currentPage & 0xFF) == 0xFE)
          row[i] = static_cast<uint8_t>(TeletextHamming84(byte));
        else
          row[i] = byte;
      }
      if (packet <= 23)
      {
        std::memcpy(buffer + (packet - 1) * TeletextRowSize, row, TeletextRowSize);
      }
      else
      {
        // Rows 24 and 25 bypass the page buffer and go straight into the entry. Their shared block
        // is allocated on first use and zeroed, so the row that has not come yet reads as zeros.
        if (!entry->rows24And25)
        {
          entry->rows24And25 = std::make_unique<uint8_t[]>(2 * TeletextRowSize);
          std::memset(entry->rows24And25.get(), 0, 2 * TeletextRowSize);
        }
        std::memcpy(entry->rows24And25.get() + (packet - 24) * TeletextRowSize, row,
                    TeletextRowSize);
      }
    }
  }
  else if (packet == 26)
  {
    TeletextCachedPage* entry = currentEntry();
    const int designation = TeletextHamming84(b[2]);
    if (entry && designation >= 0)
    {
      if (!entry->extension)
        entry->extension = std::make_unique<TeletextExtension>();
      // One copy is kept per designation, 0 to 15, and overwritten when it is sent again. The 39
      // bytes after the designation stay in their coded form.
      auto& copy = entry->extension->packet26[designation];
      if (!copy)
        copy = std::make_unique<uint8_t[]>(39);
      std::memcpy(copy.get(), b + 3, 39);
    }
  }
  else if (packet == 27)
  {
    TeletextCachedPage* entry = currentEntry();
    const int designation = TeletextHamming84(b[2]);
    if (entry && designation == 0)
    {
      for (int i = 0; i < 4; ++i)
      {
        const uint8_t* link = b + 3 + 6 * i;
        const int units = TeletextHamming84(link[0]);
        const int tens = TeletextHamming84(link[1]);
        const int m1 = TeletextHamming84(link[3]);
        const int m2 = TeletextHamming84(link[5]);
        // A damaged or non-decimal link is skipped, which leaves the earlier link in that
        // position.
        if (units < 0 || tens < 0 || units > 9 || tens > 9 || m1 < 0 || m2 < 0)
          continue;
        int linkMagazine = magazine ^ (((m1 >> 3) & 1) | ((m2 >> 2) & 3) << 1);
        if (linkMagazine == 0)
          linkMagazine = 8;
        cache.flofLinks[currentPage][i] = static_cast<uint16_t>(linkMagazine * 0x100 + tens * 0x10 +
                                                                units);
      }
      // The block exists once row 24 or 25 of this sub-page has come; until then the labels wait
      // for a later packet 27.
      if (entry->rows24And25)
        ReadFlofLabels(currentPage, *entry);
    }
    else if (entry && designation == 4)
    {
      if (!entry->extension)
        entry->extension = std::make_unique<TeletextExtension>();
      if (!entry->extension->links)
        entry->extension->links = std::make_unique<TeletextLink[]>(4);
      for (int i = 0; i < 4; ++i)
      {
        const int t1 = TeletextHamming2418(b + 3 + 6 * i);
        const int t2 = TeletextHamming2418(b + 6 + 6 * i);
        if (t1 < 0 || t2 < 0)
          continue;
        TeletextLink& link = entry->extension->links[i];
        const int type = t1 & 3;
        const int units = (t1 >> 4) & 0x0F;
        const int tens = (t1 >> 8) & 0x0F;
        const int magazineBits = ((t1 >> 17) & 1) | ((t2 >> 16) & 3) << 1;
        // The magazine bits are relative to the sending magazine. Masking with 7 makes magazine 8
        // count as 0, and adding 0x800 restores it: from magazine 8, bits 0 lead to 0x8xx and bits
        // 1 to 0x1xx.
        int linkPage = ((magazine ^ magazineBits) & 7) * 0x100 + tens * 0x10 + units;
        if (linkPage < 0x100)
          linkPage += 0x800;
        // A number ending in FF means no link, so the slot is cleared instead of keeping its old
        // target.
        if ((linkPage & 0xFF) == 0xFF)
        {
          link = {};
          continue;
        }
        link.page = static_cast<uint16_t>(linkPage);
        link.type = static_cast<uint8_t>(t1 & 0x0F);
        link.subPageMask = static_cast<uint16_t>(((t1 >> 12) & 0x1F) | (t2 & 0x7FFF) << 5);
        // Link types 0 to 3 become page functions 2 to 5. The target gets its function if it has
        // been received already; otherwise that has to wait for a repeat of this packet.
        if (linkPage <= 0x899 && cache.subPageTable[linkPage] != 0xFF)
        {
          if (TeletextCachedPage* target = cache.Entry(linkPage, cache.subPageTable[linkPage]))
            SetPageFunction(*target, type + 2);
        }
      }
    }
  }
  else if (packet == 28)
  {
    TeletextCachedPage* entry = currentEntry();
    const int designation = TeletextHamming84(b[2]);
    if (entry && designation >= 0 && designation != 2)
    {
      const int triplet = TeletextHamming2418(b + 3);
      if (triplet >= 0)
      {
        SetPageFunction(*entry, triplet & 7);
        // The option from a page header has precedence. This one fills in while none is known, and
        // a later header still replaces it.
        if (!(entry->flags & TeletextFlagNationalKnown))
          SetNationalOption(*entry, (triplet >> 4) & 7);
      }
      if (designation == 0)
      {
        if (!entry->extension)
          entry->extension = std::make_unique<TeletextExtension>();
        DecodeFormat1(b, *entry->extension);
      }
    }
  }
  else if (packet == 29)
  {
    if (TeletextHamming84(b[2]) == 0)
    {
      // Packet 29 has the layout of packet 28 but applies to the whole magazine, so it needs no
      // current page.
      auto& extension = cache.magazineExtension[magazine];
      if (!extension)
        extension = std::make_unique<TeletextExtension>();
      DecodeFormat1(b, *extension);
    }
  }
  else if (packet == 30)
  {
    if (currentEntry())
    {
      cache.status.clear();
      for (int i = 22; i < 42; ++i)
        cache.status += static_cast<char>(RemoveParity(b[i]));
    }
  }

  // The page on display is stored after each of its packets instead of at the next header, so the
  // reader sees rows as they arrive. The shown sub-page follows the received one unless it is
  // locked.
  if (currentPage == cache.page && currentSubPage >= 0)
  {
    SavePage(currentPage, currentSubPage, buffer);
    cache.pageUpdate = true;
    if (!cache.subPageLocked)
      cache.subPage = currentSubPage;
  }
}

void CDVDTeletextData::DecodeFormat1(const uint8_t* b, TeletextExtension& extension)
{
  // Cleared first, so that one uncorrectable triplet leaves the whole extension marked invalid,
  // even if an earlier packet had filled it.
  extension.valid = false;
  int triplets[13];
  for (int i = 0; i < 13; ++i)
  {
    triplets[i] = TeletextHamming2418(b + 3 + 3 * i);
    if (triplets[i] < 0)
      return;
  }
  extension.defaultCharset = static_cast<uint8_t>((triplets[0] >> 7) & 0x7F);
  // Seven bits split over two triplets: the low four from bits 14 to 17 of the first, the high
  // three from the second.
  extension.secondCharset = static_cast<uint8_t>(((triplets[0] >> 14) & 0x0F) | (triplets[1] & 7)
                                                                                    << 4);
  extension.leftSidePanel = (triplets[1] >> 3) & 1;
  extension.rightSidePanel = (triplets[1] >> 4) & 1;
  extension.sidePanelStatus = (triplets[1] >> 5) & 1;
  extension.sidePanelColumns = static_cast<uint8_t>((triplets[1] >> 6) & 0x0F);

  // The rest as one bit string, lowest bit first.
  int bitPos = 0;
  // Each call continues where the last one stopped, so the calls below must stay in transmission
  // order. Values may straddle triplets: the first colour takes bits 10 to 17 of triplets[1] and
  // bits 0 to 3 of triplets[2].
  auto bits = [&](int count) {
    int value = 0;
    for (int i = 0; i < count; ++i, ++bitPos)
    {
      const int absolute = 10 + bitPos; // from bit 10 of triplet 2
      const int triplet = 1 + absolute / 18;
      value |= ((triplets[triplet] >> (absolute % 18)) & 1) << i;
    }
    return value;
  };
  for (uint16_t& colour : extension.colours)
    colour = static_cast<uint16_t>(bits(12));
  extension.defaultScreenColour = static_cast<uint8_t>(bits(5));
  extension.defaultRowColour = static_cast<uint8_t>(bits(5));
  extension.blackBackgroundSubstitution = bits(1) != 0;
  extension.colourTableRemapping = static_cast<uint8_t>(bits(3));
  extension.valid = true;
}

void CDVDTeletextData::ReadFlofLabels(int page, const TeletextCachedPage& entry)
{
  // Row 24 names the links in colour order; labels are read from its right
  // end, each a run of printable characters ending in a letter or digit.
  uint8_t row[TeletextRowSize];
  for (int i = 0; i < TeletextRowSize; ++i)
    row[i] = entry.rows24And25[i] & 0x7F;
  int pos = TeletextRowSize - 1;
  for (int link = 3; link >= 0 && pos >= 0; --link)
  {
    while (pos >= 0 && !std::isalnum(row[pos]))
      --pos;
    if (pos < 0)
      break;
    const int end = pos;
    // A run ends at a control code or at two spaces in a row, so single spaces stay inside a
    // label. "Sport  News" yields "News" for the last link and "Sport" for the one before.
    while (pos >= 0 && row[pos] >= 0x20 && row[pos] < 0x7F &&
           !(row[pos] == ' ' && pos > 0 && row[pos - 1] == ' '))
      --pos;
    int start = pos + 1;
    // Stops at end at the latest, since that is a letter or digit.
    while (row[start] == ' ')
      ++start;
    const int length = std::min(end - start + 1, 12);
    // Labels are filed under the target page, not the link's position. A link without a target
    // still uses up its label, which keeps the remaining ones in step.
    const int target = m_TXTCache.flofLinks[page][link];
    if (target > 0 && target < TeletextPages)
    {
      std::memcpy(m_TXTCache.linkLabels[target], row + start, length);
      m_TXTCache.linkLabels[target][length] = 0;
    }
  }
}
