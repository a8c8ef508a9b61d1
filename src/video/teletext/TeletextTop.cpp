// The TOP navigation tables: the basic TOP table on page 1F0 gives every
// page's type and lists the additional information tables, which name the
// pages the colour keys lead to.

#include "video/teletext/TeletextDecoder.h"

#include "core/CriticalSection.h"
#include "core/Log.h"
#include "player/TeletextCache.h"
#include "player/videoplayer/DVDTeletextData.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr int BasicTopPage = 0x1F0;

// TOP bytes are Hamming 8/4 coded; a byte never received is a space.
int TopNibble(uint8_t byte)
{
  return byte == ' ' ? 0 : TeletextHamming84(byte);
}

} // namespace

bool CTeletextDecoder::LoadLatest(int page, uint8_t* rows) const
{
  TeletextCache* cache = m_source.cache();
  int sub = 0;
  {
    CScopedLock lock(cache->lock);
    if (page < 0 || page >= TeletextPages)
      return false;
    sub = cache->subPageTable[page];
    if (sub >= TeletextSubPages || !cache->Entry(page, sub))
      return false;
  }
  m_source.loadPage(page, sub, rows);
  return true;
}

void CTeletextDecoder::DecodeBasicTop()
{
  uint8_t rows[TeletextPageDataSize];
  if (!LoadLatest(BasicTopPage, rows))
    return;
  // The last byte of the page types still a space: not all of it arrived.
  if (rows[799] == ' ')
    return;
  uint8_t types[800];
  for (int i = 0; i < 800; ++i)
  {
    const int type = TopNibble(rows[i]);
    if (type < 0)
      return;
    types[i] = static_cast<uint8_t>(type);
  }
  int ait[10] = {};
  int last = -1;
  for (int entry = 0; entry < 10; ++entry)
  {
    const uint8_t* b = rows + 800 + 8 * entry;
    const int first = TopNibble(b[0]);
    if (first == 14)
      continue;
    if (first == 15)
      break;
    if (TopNibble(b[7]) != 2)
      continue;
    const int tens = TopNibble(b[1]);
    const int units = TopNibble(b[2]);
    if (first < 0 || tens < 0 || units < 0)
    {
      CLog::Log(LOGERROR, "CTeletextDecoder::Decode_BTT <Biterror in btt/plt index %d>", entry);
      return;
    }
    const int page = first << 8 | tens << 4 | units;
    if (page < TeletextPages)
      ait[++last] = page;
  }
  TeletextCache* cache = m_source.cache();
  CScopedLock lock(cache->lock);
  for (int i = 0; i < 800; ++i)
    cache->topPageType[(i / 100 + 1) << 8 | (i % 100 / 10) << 4 | i % 10] = types[i];
  std::memcpy(cache->aitPages, ait, sizeof(ait));
  cache->aitLast = last;
  cache->topDecoded = true;
}

void CTeletextDecoder::DecodeAdditionalTop()
{
  TeletextCache* cache = m_source.cache();
  int ait[10] = {};
  int last = -1;
  {
    CScopedLock lock(cache->lock);
    last = std::min(cache->aitLast, 9);
    std::memcpy(ait, cache->aitPages, sizeof(ait));
  }
  // One pass: a table not received yet, or with a bit error, stays listed
  // for the next link row.
  for (int index = 0; index <= last; ++index)
  {
    uint8_t rows[TeletextPageDataSize];
    if (ait[index] == 0 || !LoadLatest(ait[index], rows))
      continue;
    char names[44][13] = {};
    int targets[44] = {};
    bool complete = true;
    for (int entry = 0; entry < 44; ++entry)
    {
      const uint8_t* b = rows + 20 * entry;
      const int d0 = TopNibble(b[0]);
      if (d0 == 14)
        continue;
      if (d0 == 15)
        break;
      const int d1 = TopNibble(b[1]);
      const int d2 = TopNibble(b[2]);
      if (d0 < 0 || d1 < 0 || d2 < 0)
      {
        CLog::Log(LOGERROR,
                  "CTeletextDecoder::Decode_BTT <Biterror in ait %03x %d %02x %02x %02x %02x "
                  "%02x %02x>",
                  ait[index], entry, b[0], b[1], b[2], d0 & 0xFF, d1 & 0xFF, d2 & 0xFF);
        complete = false;
        break;
      }
      if (d0 > 8 || d1 > 9 || d2 > 9)
        continue;
      targets[entry] = d0 << 8 | d1 << 4 | d2;
      // Trailing spaces and control characters end the name; inner ones
      // become spaces.
      char* name = names[entry];
      bool trailing = true;
      for (int k = 11; k >= 0; --k)
      {
        const char c = static_cast<char>(b[8 + k] & 0x7F);
        if (c <= ' ')
          name[k] = trailing ? 0 : ' ';
        else
        {
          trailing = false;
          name[k] = c;
        }
      }
    }
    if (!complete)
      continue;
    CScopedLock lock(cache->lock);
    for (int entry = 0; entry < 44; ++entry)
      if (targets[entry] != 0)
        std::memcpy(cache->linkLabels[targets[entry]], names[entry], 13);
    cache->aitPages[index] = 0;
  }
  CScopedLock lock(cache->lock);
  while (cache->aitLast >= 0 && cache->aitPages[cache->aitLast] == 0)
    --cache->aitLast;
}
