#pragma once

#include "player/subtitles/DVDOverlayCodec.h"

#include <memory>

struct AVCodecContext;

// Bitmap subtitles (DVB, PGS, DVD and the others FFmpeg decodes): each
// decoded subtitle gives one image overlay per rectangle.
class CDVDOverlayCodecFFmpeg : public CDVDOverlayCodec
{
public:
  CDVDOverlayCodecFFmpeg();
  ~CDVDOverlayCodecFFmpeg() override;

  bool Open(CDVDStreamHints& hints, CDVDDecoderOptions& options) override;
  void Dispose() override;
  int Decode(DemuxPacket* packet) override;
  void Reset() override { Flush(); }
  void Flush() override;
  CDVDOverlay* GetOverlay() override;

private:
  struct Subtitle;
  void FreeSubtitle();

  AVCodecContext* m_context = nullptr;
  std::unique_ptr<Subtitle> m_subtitle;
  int m_subtitleIndex = -1;
  double m_startTime = 0.0;
  double m_stopTime = 0.0;
  int m_width = 0;
  int m_height = 0;
};
