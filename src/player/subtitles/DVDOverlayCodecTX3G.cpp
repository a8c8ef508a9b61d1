/*
 * Turns one MP4 timed-text sample into a text overlay whose styling is written as inline markup.
 * Decode reads the length-prefixed text, walks the boxes behind it to collect bold, italic and
 * colour changes by character position, then merges text and changes in a single pass. The result
 * waits in m_overlay until GetOverlay hands it out; the next Decode, Reset or Flush releases one
 * that was not fetched.
 */
#include "player/subtitles/DVDOverlayCodecTX3G.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/subtitles/DVDOverlay.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr int CodecMovText = 94213;
constexpr uint32_t SubtitleColors[] = {0xFFFFFF00, 0xFFFFFFFF, 0xFF0099FF, 0xFF00FF00,
                                       0xFFCCFF00, 0xFF00FFFF, 0xFFE5E5E5, 0xFFC0C0C0};
constexpr int StyleRecordSize = 12;
constexpr uint8_t FaceBold = 1;
constexpr uint8_t FaceItalic = 2;

uint16_t Read16(const uint8_t* at)
{
  return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

// The bytes are widened before the shift: as plain int, a first byte of 0x80 or more shifted by 24
// would not fit.
uint32_t Read32(const uint8_t* at)
{
  return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
         (static_cast<uint32_t>(at[2]) << 8) | at[3];
}

} // namespace

CDVDOverlayCodecTX3G::CDVDOverlayCodecTX3G() : CDVDOverlayCodec("TX3G Subtitle Decoder")
{
  // Read once here, so a changed setting reaches only codecs built afterwards.
  const int index = CSettings::Get().GetInt(CSettings::SETTING_SUBTITLES_COLOR);
  // A stored index outside the table reads no colour past it.
  m_textColor = index >= 0 && index < static_cast<int>(std::size(SubtitleColors))
                    ? SubtitleColors[index]
                    : SubtitleColors[1];
}

CDVDOverlayCodecTX3G::~CDVDOverlayCodecTX3G()
{
  Dispose();
}

bool CDVDOverlayCodecTX3G::Open(CDVDStreamHints& hints, CDVDDecoderOptions&)
{
  return hints.codec == CodecMovText;
}

void CDVDOverlayCodecTX3G::Dispose()
{
  if (m_overlay != nullptr)
    m_overlay->Release();
  m_overlay = nullptr;
}

int CDVDOverlayCodecTX3G::Decode(DemuxPacket* packet)
{
  Dispose();
  if (packet == nullptr)
    return OverlayDecodeError;
  m_overlay = new CDVDOverlayText();
  CDVDOverlayCodec::MakeTimesAbsolute(m_overlay->startTime, m_overlay->stopTime, packet,
                                      m_overlay->replace);

  const uint8_t* data = packet->pData;
  const size_t size = data != nullptr && packet->iSize > 0 ? static_cast<size_t>(packet->iSize) : 0;
  if (size < 2)
    return OverlayDecodeError;
  const size_t textLength = Read16(data);
  // size is at least 2 here, so the subtraction cannot wrap: a 7-byte packet may hold at most 5
  // bytes of text.
  if (textLength > size - 2)
    return OverlayDecodeError;
  const uint8_t* text = data + 2;

  // One slot for each character position plus one for the end, where a style reaching the last
  // character is closed. Characters never outnumber bytes, so the byte length is enough.
  std::vector<uint8_t> beginStyles(textLength + 1, 0);
  std::vector<uint8_t> endStyles(textLength + 1, 0);
  size_t beginColorIndex = 0;
  size_t endColorIndex = 0;
  uint32_t color = m_textColor;

  size_t pos = 2 + textLength;
  bool styleSeen = false;
  while (pos < size)
  {
    if (size - pos < 8)
      return OverlayDecodeError;
    const size_t boxStart = pos;
    uint64_t boxSize = Read32(data + pos);
    const uint8_t* type = data + pos + 4;
    pos += 8;
    // Size 0 stretches the box to the end of the packet, which ends the walk.
    if (boxSize == 0)
      boxSize = size - boxStart;
    if (boxSize == 1)
    {
      CLog::Log(LOGDEBUG, "CDVDOverlayCodecTX3G: TextSampleModifierBox has unsupported large size");
      break;
    }
    if (std::memcmp(type, "uuid", 4) == 0)
    {
      CLog::Log(LOGDEBUG,
                "CDVDOverlayCodecTX3G: TextSampleModifierBox has unsupported extended type");
      break;
    }
    if (std::memcmp(type, "styl", 4) == 0 && !styleSeen)
    {
      styleSeen = true;
      if (size - pos < 2)
        return OverlayDecodeError;
      const int records = Read16(data + pos);
      pos += 2;
      for (int r = 0; r < records; ++r)
      {
        if (size - pos < StyleRecordSize)
          return OverlayDecodeError;
        // Offsets count characters and are cut to textLength to stay inside the tables. Bold from
        // 0 to 2 in Hello sets beginStyles[0] and endStyles[2], so the tag opens before the H and
        // closes before the first l.
        const size_t start = std::min<size_t>(Read16(data + pos), textLength);
        const size_t end = std::min<size_t>(Read16(data + pos + 2), textLength);
        const uint8_t face = data[pos + 6];
        beginStyles[start] |= face;
        endStyles[end] |= face;
        // Faces add up over the records, but the colour and its range are those of the last one.
        beginColorIndex = start;
        endColorIndex = end;
        color = Read32(data + pos + 8);
        pos += StyleRecordSize;
      }
      continue;
    }
    if (std::memcmp(type, "styl", 4) == 0)
      CLog::Log(LOGDEBUG,
                "CDVDOverlayCodecTX3G: found additional StyleBoxes on subtitle; skipping");
    if (boxSize < 8 || boxSize > size - boxStart)
      return OverlayDecodeError;
    pos = boxStart + static_cast<size_t>(boxSize);
  }

  std::string markup;
  size_t index = 0;
  for (size_t at = 0; at <= textLength; ++at)
  {
    // A UTF-8 continuation byte belongs to the character before it, so it is copied without moving
    // index: the bytes C3 A9 count as one character.
    if (at < textLength && (text[at] & 0xC0) == 0x80)
    {
      markup += static_cast<char>(text[at]);
      continue;
    }
    // Closing tags come before opening ones and in reverse order of opening, so a style ending
    // where another starts does not overlap it.
    if (endStyles[index] & FaceBold)
      markup += "[/B]";
    if (endStyles[index] & FaceItalic)
      markup += "[/I]";
    if (index == endColorIndex && color != m_textColor)
      markup += "[/COLOR]";
    if (index == beginColorIndex && color != m_textColor)
      markup += TextUtils::Format("[COLOR %8x]", color);
    if (beginStyles[index] & FaceItalic)
      markup += "[I]";
    if (beginStyles[index] & FaceBold)
      markup += "[B]";
    if (at < textLength)
      markup += static_cast<char>(text[at]);
    ++index;
  }

  if (markup.empty())
    return OverlayDecodeBuffer;
  if (markup.back() == '\n')
    markup.pop_back();
  m_overlay->AddElement(new CDVDOverlayText::CElementText(markup));
  return OverlayDecodeOverlay;
}

CDVDOverlay* CDVDOverlayCodecTX3G::GetOverlay()
{
  // The reference goes to the caller; clearing the member keeps Dispose from releasing it too.
  CDVDOverlay* overlay = m_overlay;
  m_overlay = nullptr;
  return overlay;
}
