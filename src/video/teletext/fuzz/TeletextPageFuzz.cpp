// Arbitrary bytes as a cached teletext page: its flags, header, rows,
// extension rows and enhancement packets, shown at a page number the bytes
// choose, then stepped through with the navigation keys.

#include "input/lib/Action.h"
#include "player/TeletextCache.h"
#include "video/teletext/TeletextDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{

// A cursor over the input. Past the end it yields zero, so a short input still builds a whole page
// and no read leaves the buffer.
class CBytes
{
public:
  CBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t Next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  void Fill(uint8_t* out, size_t count)
  {
    for (size_t i = 0; i < count; ++i)
      out[i] = Next();
  }
  bool More() const { return m_pos < m_size; }

private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  CBytes bytes(data, size);
  auto cache = std::make_unique<TeletextCache>();
  // 0xFF stands for a page with no subpage yet; zero would name subpage 0 as the latest one.
  std::memset(cache->subPageTable, 0xFF, sizeof(cache->subPageTable));
  std::memset(cache->flofLinks, 0, sizeof(cache->flofLinks));
  std::memset(cache->headerTime, ' ', sizeof(cache->headerTime));
  // The cache slots take plain pointers, so this vector keeps the records alive. Locals are
  // destroyed in reverse order, so the decoder goes before the records it reads.
  std::vector<std::unique_ptr<TeletextCachedPage>> owned;

  const int page = (bytes.Next() << 8 | bytes.Next()) % TeletextPages;
  const int subPage = bytes.Next() % TeletextSubPages;
  auto entry = std::make_unique<TeletextCachedPage>();
  entry->flags = bytes.Next();
  bytes.Fill(entry->header, sizeof(entry->header));
  bytes.Fill(entry->data, sizeof(entry->data));
  // The low bit of one byte decides whether an optional part exists. The 80 bytes are two rows of
  // 40.
  if (bytes.Next() & 1)
  {
    entry->rows24And25 = std::make_unique<uint8_t[]>(80);
    bytes.Fill(entry->rows24And25.get(), 80);
  }
  if (bytes.Next() & 1)
  {
    entry->extension = std::make_unique<TeletextExtension>();
    // Each slot spends a flag byte even when it stays empty; a present one takes 39 more, which is
    // 13 triplets of three bytes.
    for (auto& packet : entry->extension->packet26)
      if (bytes.Next() & 1)
      {
        packet = std::make_unique<uint8_t[]>(39);
        bytes.Fill(packet.get(), 39);
      }
  }
  // The flag byte is read only when an extension exists, so the meaning of later bytes depends on
  // earlier choices.
  if (entry->extension && (bytes.Next() & 1))
  {
    entry->extension->links = std::make_unique<TeletextLink[]>(4);
    for (int i = 0; i < 4; ++i)
    {
      TeletextLink& link = entry->extension->links[i];
      link.page = static_cast<uint16_t>((bytes.Next() << 8 | bytes.Next()) % TeletextPages);
      link.type = bytes.Next() & 0x0F;
    }
  }
  // Both writes are needed: LoadLatest takes the subpage from the table and then looks for a
  // record in that slot.
  cache->Entry(page, subPage) = entry.get();
  cache->subPageTable[page] = static_cast<uint8_t>(subPage);
  owned.push_back(std::move(entry));

  // A second record the first reaches: an object or DRCS page behind its
  // links or its magazine's organisation table.
  if (bytes.Next() & 1)
  {
    const uint8_t choice = bytes.Next();
    // With bit 0 set, page 0x123 leads to 0x1FE; otherwise two more input bytes give the number.
    int objectPage = (choice & 1) ? ((page & 0xF00) | 0xFE) : (bytes.Next() << 8 | bytes.Next());
    // Or the basic TOP table, whose lists name further pages.
    if (choice & 0x40)
      objectPage = 0x1F0;
    objectPage %= TeletextPages;
    // Bits 1 to 4 give subpage 0 to 15. A choice of 0x46 selects page 0x1F0 with subpage 3.
    const int objectSub = (choice >> 1) & 0x0F;
    auto objects = std::make_unique<TeletextCachedPage>();
    objects->flags = bytes.Next();
    bytes.Fill(objects->data, sizeof(objects->data));
    // DRCS pages keep characters 46 and 47 in their extension row.
    if (choice & 0x40)
    {
      objects->rows24And25 = std::make_unique<uint8_t[]>(80);
      bytes.Fill(objects->rows24And25.get(), 80);
    }
    if (choice & 0x20)
    {
      objects->extension = std::make_unique<TeletextExtension>();
      // One of the sixteen slots is allocated, and the loop below finds it by its non-null
      // pointer.
      objects->extension->packet26[bytes.Next() & 0x0F] = std::make_unique<uint8_t[]>(39);
      for (auto& packet : objects->extension->packet26)
        if (packet)
          bytes.Fill(packet.get(), 39);
    }
    // Make it the target of the first page's object links.
    TeletextCachedPage* first = owned.front().get();
    // Links 0 and 1 are the global object and object pages; the two DRCS links keep their own
    // targets.
    if ((choice & 0x80) && first->extension && first->extension->links)
      for (int i = 0; i < 2; ++i)
        first->extension->links[i].page = static_cast<uint16_t>(objectPage);
    // Both records can choose the same page and subpage. The first then keeps its slot, and the
    // second is freed at the end of this block.
    if (!cache->Entry(objectPage, objectSub))
    {
      cache->Entry(objectPage, objectSub) = objects.get();
      cache->subPageTable[objectPage] = static_cast<uint8_t>(objectSub);
      owned.push_back(std::move(objects));
    }
  }
  for (int i = 0; i < 4; ++i)
    cache->flofLinks[page][i] = static_cast<uint16_t>(bytes.Next() << 8 | bytes.Next());
  cache->page = page;
  cache->subPage = subPage;
  cache->pageUpdate = true;

  TeletextSource source;
  TeletextCache* raw = cache.get();
  source.cache = [raw] { return raw; };
  // The buffer stays untouched when there is no such record.
  source.loadPage = [raw](int p, int s, uint8_t* buffer) {
    if (p >= 0 && p < TeletextPages && s >= 0 && s < TeletextSubPages && raw->Entry(p, s))
      std::memcpy(buffer, raw->Entry(p, s)->data, TeletextPageDataSize);
  };
  source.pageSize = [] { return std::pair<int, int>{160, 100}; };
  // The clock is captured by reference, so the key loop below moves the decoder's time forward.
  int64_t now = 0;
  source.clockMs = [&now] { return now; };
  source.fontPath = PEMTAR_TELETEXT_FONT;
  CTeletextDecoder decoder(std::move(source));
  if (!decoder.InitDecoder())
    return 0;
  decoder.RenderPage();
  static constexpr int Keys[] = {ActionMoveUp, ActionMoveDown, ActionMoveLeft,   ActionMoveRight,
                                 ActionPageUp, ActionPageDown, ActionSelectItem, ActionShowInfo,
                                 ActionRed,    ActionBlue,     ActionNumber1,    ActionNumber0};
  while (bytes.More())
  {
    // One byte picks the key, the time step and the redraw. For 0x85, which is 133, 133 % 12 is 1,
    // so the key is ActionMoveDown, the clock gains 1330 and the top bit asks for an update.
    const uint8_t key = bytes.Next();
    decoder.HandleAction(CAction(Keys[key % std::size(Keys)]));
    now += key * 10;
    // The OR keeps an update that the key itself has already requested.
    raw->pageUpdate = raw->pageUpdate || (key & 0x80);
    decoder.RenderPage();
  }
  decoder.EndDecoder();
  return 0;
}
