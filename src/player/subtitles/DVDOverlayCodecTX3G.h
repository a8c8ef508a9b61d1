#pragma once

#include "player/subtitles/DVDOverlayCodec.h"

#include <cstdint>

class CDVDOverlayText;

// 3GPP timed text, the text samples of MP4 files: UTF-8 text followed by
// modifier boxes, of which the first style box is drawn.
class CDVDOverlayCodecTX3G : public CDVDOverlayCodec
{
public:
  CDVDOverlayCodecTX3G();
  ~CDVDOverlayCodecTX3G() override;

  bool Open(CDVDStreamHints& hints, CDVDDecoderOptions& options) override;
  void Dispose() override;
  int Decode(DemuxPacket* packet) override;
  void Reset() override { Dispose(); }
  void Flush() override { Dispose(); }
  CDVDOverlay* GetOverlay() override;

private:
  CDVDOverlayText* m_overlay = nullptr;
  // 0xAARRGGBB; a style of this colour adds no colour markup.
  uint32_t m_textColor;
};
