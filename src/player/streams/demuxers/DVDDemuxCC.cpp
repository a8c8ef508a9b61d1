#include "player/streams/demuxers/DVDDemuxCC.h"

#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DecoderCC708.h"

#include <algorithm>
#include <cstring>

namespace
{

// FFmpeg's ids, kept here so that no header needs FFmpeg's.
constexpr int CodecMpeg2Video = 2;
constexpr int CodecH264 = 27;
constexpr int CodecText = 0x17002;

enum PictureType
{
  PictureNone = 0,
  PictureI = 1,
  PictureP = 2,
  PictureB = 3,
};

// An unsigned Exp-Golomb reader over the bytes of a slice header.
class CBitReader
{
public:
  CBitReader(const uint8_t* data, int size) : m_data(data), m_bits(size * 8) {}

  // Counts the zeros before the first 1 bit, then reads as many bits after it. The bits 00110 give
  // two zeros, then 1 followed by 10, which is 6, and the result is 5. More than 31 zeros would
  // overflow the value, so they return the largest unsigned number, which matches no slice type.
  unsigned ReadUE()
  {
    int zeros = 0;
    while (m_pos < m_bits && ReadBit() == 0)
      ++zeros;
    if (zeros > 31)
      return 0xFFFFFFFF;
    unsigned value = 1;
    for (int i = 0; i < zeros; ++i)
      value = (value << 1) | ReadBit();
    return value - 1;
  }

private:
  unsigned ReadBit()
  {
    // Past the end zeros are returned, so a truncated slice header ends the read without touching
    // memory beyond the packet.
    if (m_pos >= m_bits)
      return 0;
    const unsigned bit = (m_data[m_pos / 8] >> (7 - m_pos % 8)) & 1;
    ++m_pos;
    return bit;
  }

  const uint8_t* m_data;
  int m_bits;
  int m_pos = 0;
};

} // namespace

CCaptionBlock::CCaptionBlock(int size, double pts)
    : m_pts(pts), m_data(new uint8_t[size]), m_len(size)
{}

CCaptionBlock::~CCaptionBlock()
{
  delete[] m_data;
}

CDVDDemuxCC::CDVDDemuxCC(int codec) : m_codec(codec) {}

CDVDDemuxCC::~CDVDDemuxCC()
{
  // The lists hold plain owning pointers, so blocks that were never decoded are freed here.
  for (CCaptionBlock* block : m_ccReorderBuffer)
    delete block;
  for (CCaptionBlock* block : m_ccTempBuffer)
    delete block;
}

CDemuxStream* CDVDDemuxCC::GetStream(int index)
{
  if (index < 0 || index >= static_cast<int>(m_streams.size()))
    return nullptr;
  return m_streams[index].get();
}

int CDVDDemuxCC::GetNrOfStreams()
{
  return static_cast<int>(m_streams.size());
}

void CDVDDemuxCC::MoveHeldToReady()
{
  while (!m_ccTempBuffer.empty())
  {
    m_ccReorderBuffer.push_back(m_ccTempBuffer.back());
    m_ccTempBuffer.pop_back();
  }
}

DemuxPacket* CDVDDemuxCC::Read(DemuxPacket* pSrcPacket)
{
  // Without a packet nothing is scanned: the call goes on with blocks that are already in the
  // ready list.
  if (!pSrcPacket)
    return Decode();
  if (pSrcPacket->pts == NOPTS_VALUE)
    return nullptr;

  // What the previous packet held belongs to an earlier picture in decoding order, so it becomes
  // ready before this packet adds its own blocks.
  MoveHeldToReady();

  const int len = pSrcPacket->iSize;
  if (len <= 3 || !pSrcPacket->pData)
    return nullptr;
  const uint8_t* src = pSrcPacket->pData;
  const double pts = pSrcPacket->pts;

  int picType = PictureNone;
  // Starting with all bits set keeps a start code from matching before the four bytes 00 00 01 xx
  // have really gone by.
  uint32_t startcode = 0xFFFFFFFF;
  for (int i = 0; i < len; ++i)
  {
    startcode = (startcode << 8) | src[i];
    if ((startcode & 0xFFFFFF00) != 0x100)
      continue;
    const int p = i + 1;
    const int left = len - p;
    if (left < 4)
      continue;
    const uint8_t code = src[i];
    if (m_codec == CodecMpeg2Video)
    {
      if (code == 0x00)
      {
        // The picture type sits in three bits of the second byte after the start code: 0x10 there
        // gives 2, a P picture.
        if (left >= 5)
          picType = (src[p + 1] >> 3) & 7;
      }
      else if (code == 0xB2)
      {
        if (left >= 6 && std::memcmp(src + p, "GA94", 4) == 0 && src[p + 4] == 0x03 &&
            (src[p + 5] & 0x40))
        {
          const int count = src[p + 5] & 0x1F;
          // The triplets begin seven bytes in, hence the 7 on top of three bytes each; a count
          // larger than the packet holds is dropped whole.
          if (count > 0 && left >= count * 3 + 7)
          {
            auto* block = new CCaptionBlock(count * 3, pts);
            std::memcpy(block->m_data, src + p + 7, count * 3);
            if (picType == PictureI || picType == PictureP)
              m_ccTempBuffer.push_back(block);
            else
              m_ccReorderBuffer.push_back(block);
          }
        }
        else if (src[p] == 0x43 && src[p + 1] == 0x43 && src[p + 2] == 0x01 && left >= 5)
        {
          // Bit 0 marks an incomplete last pair, bits 1 to 5 count the full pairs and bit 7 tells
          // which field comes first. 0x85 gives 2 full pairs plus 1 incomplete one, so 3, with
          // field 1 first.
          const uint8_t h = src[p + 4];
          const bool incomplete = (h & 1) != 0;
          const int count = ((h >> 1) & 0x1F) + (incomplete ? 1 : 0);
          if (count > 0 && left >= count * 6 + 5)
          {
            const bool field1First = (h & 0x80) != 0;
            std::vector<uint8_t> triplets;
            for (int pair = 0; pair < count; ++pair)
            {
              // An incomplete last pair has just its first half. When field 1 comes second, that
              // half is the other field, so the pair is skipped.
              const bool lastIncomplete = incomplete && pair == count - 1;
              if (lastIncomplete && !field1First)
                continue;
              const uint8_t* entry = src + p + 5 + pair * 6 + (field1First ? 0 : 3);
              if (entry[0] == 0xFF)
                triplets.insert(triplets.end(), {0x04, entry[1], entry[2]});
            }
            if (!triplets.empty())
            {
              auto* block = new CCaptionBlock(static_cast<int>(triplets.size()), pts);
              std::memcpy(block->m_data, triplets.data(), triplets.size());
              m_ccReorderBuffer.push_back(block);
            }
            picType = PictureI;
          }
        }
      }
    }
    else if (m_codec == CodecH264)
    {
      // The mask keeps the top bit as well, so a code with that bit set falls outside the types
      // tested below.
      const int nalType = code & 0x9F;
      if (nalType >= 1 && nalType <= 5)
      {
        CBitReader reader(src + p, left);
        reader.ReadUE(); // first macroblock
        const unsigned sliceType = reader.ReadUE();
        if (sliceType == 2 || sliceType == 7)
          picType = PictureI;
        else if (sliceType == 0 || sliceType == 5)
          picType = PictureP;
        else if (picType == PictureNone)
          MoveHeldToReady();
      }
      else if (nalType == 6 && left >= 12)
      {
        if (src[p + 3] == 0x00 && src[p + 4] == 0x31 && std::memcmp(src + p + 5, "GA94", 4) == 0 &&
            src[p + 9] == 0x03)
        {
          const int count = src[p + 10] & 0x1F;
          // The triplets start 12 bytes in, so that is the room they need.
          if (count > 0 && left >= count * 3 + 12)
          {
            auto* block = new CCaptionBlock(count * 3, pts);
            std::memcpy(block->m_data, src + p + 12, count * 3);
            m_ccTempBuffer.push_back(block);
          }
        }
      }
    }
  }

  if ((picType != PictureI && picType != PictureP) || m_ccReorderBuffer.empty())
    return nullptr;
  // Created on first need, so a video without captions never has a decoder. Handler dereferences
  // m_ccDecoder, so the pointer must be set before data is decoded.
  if (!m_ccDecoder)
    m_ccDecoder = std::make_unique<CDecoderCC708>(&CDVDDemuxCC::Handler, this);
  std::stable_sort(
      m_ccReorderBuffer.begin(), m_ccReorderBuffer.end(),
      [](const CCaptionBlock* a, const CCaptionBlock* b) { return a->m_pts < b->m_pts; });
  return Decode();
}

DemuxPacket* CDVDDemuxCC::Decode()
{
  if (!m_ccDecoder)
    return nullptr;
  // One block may complete no text, so blocks are fed until Handler sets m_hasData or the list
  // runs out.
  while (!m_hasData)
  {
    if (m_ccReorderBuffer.empty())
      return nullptr;
    auto next = std::min_element(
        m_ccReorderBuffer.begin(), m_ccReorderBuffer.end(),
        [](const CCaptionBlock* a, const CCaptionBlock* b) { return a->m_pts < b->m_pts; });
    CCaptionBlock* block = *next;
    m_ccReorderBuffer.erase(next);
    // Handler stamps the text with m_curPts, so it has to be set before the block is decoded.
    m_curPts = block->m_pts;
    m_ccDecoder->DecodeCCData(block->m_data, block->m_len);
    delete block;
  }

  m_hasData = false;
  for (size_t i = 0; i < m_services.size(); ++i)
  {
    CCaptionService& entry = m_services[i];
    if (entry.removed || !entry.hasText)
      continue;
    int length = 0;
    const char* text = m_ccDecoder->GetText(entry.service, length);
    DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(length);
    if (!packet)
      return nullptr;
    if (length > 0)
      std::memcpy(packet->pData, text, length);
    packet->iSize = length;
    packet->iStreamId = static_cast<int>(i);
    packet->pts = entry.pts;
    packet->dts = NOPTS_VALUE;
    packet->duration = 0;
    entry.hasText = false;
    return packet;
  }
  return nullptr;
}

void CDVDDemuxCC::Handler(int service, void* userData)
{
  auto* self = static_cast<CDVDDemuxCC*>(userData);
  CDecoderCC708& decoder = *self->m_ccDecoder;
  if (decoder.has608Stream && decoder.has708Stream)
  {
    // Service 0 is the 608 captions. Once 708 captions exist beside them, the 608 service is
    // retired and its waiting text dropped, so the same words are not offered twice.
    for (CCaptionService& entry : self->m_services)
    {
      if (entry.service == 0 && !entry.removed)
      {
        entry.removed = true;
        entry.hasText = false;
      }
    }
    decoder.has608Stream = false;
    if (service == 0)
      return;
  }

  CCaptionService* found = nullptr;
  for (CCaptionService& entry : self->m_services)
  {
    if (entry.service == service && !entry.removed)
    {
      found = &entry;
      break;
    }
  }
  if (!found)
  {
    auto stream = std::make_unique<CDemuxStreamSubtitle>();
    stream->codec = CodecText;
    std::memcpy(stream->language, "cc", 3);
    stream->physicalId = service;
    // Both vectors grow together, so the count of services before the push is the position of the
    // new stream and of its service.
    stream->id = static_cast<int>(self->m_services.size());
    self->m_streams.push_back(std::move(stream));
    self->m_services.push_back(
        {static_cast<int>(self->m_streams.size()) - 1, service, false, 0.0, false});
    // The pointer is taken after push_back, which may have moved the elements.
    found = &self->m_services.back();
    if (service == 0)
      decoder.has608Stream = true;
    else
      decoder.has708Stream = true;
  }
  found->hasText = true;
  found->pts = self->m_curPts;
  self->m_hasData = true;
}
