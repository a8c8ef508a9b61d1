#pragma once

#include "player/subtitles/DVDOverlayCodec.h"

class CDVDOverlayText;

// Plain text cues, SubRip with its HTML-like tags and SSA event text; the
// SSA override blocks are not drawn.
class CDVDOverlayCodecText : public CDVDOverlayCodec
{
public:
  CDVDOverlayCodecText() : CDVDOverlayCodec("Text Subtitle Decoder") {}
  ~CDVDOverlayCodecText() override;

  bool Open(CDVDStreamHints& hints, CDVDDecoderOptions& options) override;
  void Dispose() override;
  int Decode(DemuxPacket* packet) override;
  void Reset() override { Dispose(); }
  void Flush() override { Dispose(); }
  CDVDOverlay* GetOverlay() override;

private:
  bool m_isSsa = false;
  CDVDOverlayText* m_overlay = nullptr;
};
