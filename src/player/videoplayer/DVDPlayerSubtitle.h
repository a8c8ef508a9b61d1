#pragma once

#include "core/CriticalSection.h"
#include "player/core/DVDStreamHints.h"
#include "player/dvdplayer/DVDStreamPlayer.h"
#include "player/subtitles/DVDDemuxSPU.h"

#include <memory>

class CDVDMsg;
class CDVDOverlayCodec;
class CDVDOverlayContainer;
class CDVDSubtitleParser;

// The selected subtitle stream: a subtitle file, a decoded stream of the file
// or a DVD's sub-pictures. No thread of its own: the demux player's thread
// hands it messages and calls Process on every pass; what comes out goes to
// the overlay container the video side shows from.
class CDVDPlayerSubtitle : public IDVDStreamPlayerSubtitle
{
public:
  explicit CDVDPlayerSubtitle(CDVDOverlayContainer* overlays);
  ~CDVDPlayerSubtitle() override;

  bool OpenStream(const DemuxStreamHints& hints) override;
  bool OpenStream(const CDVDStreamHints& hints, const std::string& fileName);
  void CloseStream(bool keepOverlays) override;
  void SendMessage(CDVDMsg* message, int priority) override;
  void FlushMessages() override {}
  bool IsInited() const override { return true; }
  bool AcceptsData() const override;
  bool IsStalled() const override;

  void Flush();
  void Process(double pts, double offset) override;
  void UpdateOverlayInfo(CDVDInputStreamNavigator* navigator, int state) override;

private:
  CDVDOverlayContainer* m_overlays;
  std::unique_ptr<CDVDSubtitleParser> m_parser;
  std::unique_ptr<CDVDOverlayCodec> m_codec;
  CDVDDemuxSPU m_spu;
  CDVDStreamHints m_hints;
  CCriticalSection m_section;
  double m_lastPts;
};
