#pragma once

#include "player/core/DVDStreamHints.h"
#include "player/subtitles/DVDOverlayCodec.h"

class CDVDOverlaySSA;
class CDVDSubtitlesLibass;

// Styled SSA/ASS events, kept in a libass track that the overlays share: an
// overlay only says from when to when the track is drawn.
class CDVDOverlayCodecSSA : public CDVDOverlayCodec
{
public:
  CDVDOverlayCodecSSA() : CDVDOverlayCodec("SSA Subtitle Decoder") {}
  ~CDVDOverlayCodecSSA() override;

  bool Open(CDVDStreamHints& hints, CDVDDecoderOptions& options) override;
  void Dispose() override;
  int Decode(DemuxPacket* packet) override;
  void Reset() override;
  void Flush() override { Reset(); }
  CDVDOverlay* GetOverlay() override;

private:
  CDVDSubtitlesLibass* m_libass = nullptr;
  CDVDOverlaySSA* m_overlay = nullptr;
  bool m_output = false;
  CDVDStreamHints m_hints;
  int m_readOrder = 0;
};
