/*
 * Turns the selected subtitle source into overlays in a container shared with the video side.
 * OpenStream picks one of three routes: a parser that reads a file, an overlay codec, or the
 * sub-picture demuxer m_spu. The last two are fed with packets through SendMessage, while the
 * parser is pulled along by Process at the playback time. m_section guards the parser, the codec
 * and m_spu, and is taken again when OpenStream calls CloseStream, so it has to be re-entrant.
 */
#include "player/videoplayer/DVDPlayerSubtitle.h"

#include "core/Log.h"
#include "player/PlayerTime.h"
#include "player/core/DVDMsg.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlayCodec.h"
#include "player/subtitles/DVDOverlayContainer.h"
#include "player/subtitles/DVDOverlaySpu.h"
#include "player/subtitles/DVDSubtitleParser.h"
#include "player/subtitles/DVDSubtitleParserFactory.h"
#include "player/videoplayer/DVDFactoryCodec.h"

namespace
{

constexpr int CodecDvdSubtitle = 0x17000;
// Overlays waiting to be shown before the parser stops reading ahead.
constexpr size_t MaxWaiting = 5;
// A jump back further than this re-reads the file from its start.
constexpr double BackwardSeekLimit = 1000000.0;

} // namespace

CDVDPlayerSubtitle::CDVDPlayerSubtitle(CDVDOverlayContainer* overlays)
    : m_overlays(overlays), m_lastPts(NOPTS_VALUE)
{}

CDVDPlayerSubtitle::~CDVDPlayerSubtitle()
{
  CloseStream(true);
}

bool CDVDPlayerSubtitle::OpenStream(const DemuxStreamHints& demuxHints)
{
  CDVDStreamHints hints;
  demuxHints.FillCommon(hints);
  hints.fpsScale = demuxHints.fpsScale;
  hints.fpsRate = demuxHints.fpsRate;
  hints.width = demuxHints.width;
  hints.height = demuxHints.height;
  return OpenStream(hints, hints.filename);
}

// A name other than "dvd" selects the parser. The name "dvd" with the DVD codec id needs neither
// parser nor codec, because SendMessage then feeds m_spu. Anything else, an empty name included,
// goes to an overlay codec. After a false return no parser and no codec is left.
bool CDVDPlayerSubtitle::OpenStream(const CDVDStreamHints& hints, const std::string& fileName)
{
  CScopedLock lock(m_section);
  CloseStream(true);
  m_hints = hints;

  if (!fileName.empty() && fileName != "dvd")
  {
    m_parser.reset(CDVDSubtitleParserFactory::CreateParser(fileName));
    if (!m_parser)
    {
      CLog::Log(LOGERROR, "%s - Unable to create subtitle parser",
                "CDVDPlayerSubtitle::OpenStream");
      CloseStream(true);
      return false;
    }
    if (!m_parser->Open(m_hints))
    {
      CLog::Log(LOGERROR, "%s - Unable to init subtitle parser", "CDVDPlayerSubtitle::OpenStream");
      CloseStream(true);
      return false;
    }
    m_parser->Reset();
    return true;
  }

  if (m_hints.codec == CodecDvdSubtitle && fileName == "dvd")
    return true;

  m_codec.reset(CDVDFactoryCodec::CreateOverlayCodec(m_hints));
  if (!m_codec)
  {
    CLog::Log(LOGERROR, "%s - Unable to init overlay codec", "CDVDPlayerSubtitle::OpenStream");
    return false;
  }
  return true;
}

void CDVDPlayerSubtitle::CloseStream(bool keepOverlays)
{
  CScopedLock lock(m_section);
  m_parser.reset();
  m_codec.reset();
  m_spu.Reset();
  if (!keepOverlays && m_overlays != nullptr)
    m_overlays->Clear();
}

// Takes over the caller's reference and releases it at the end, also for message types it ignores.
void CDVDPlayerSubtitle::SendMessage(CDVDMsg* message, int)
{
  CScopedLock lock(m_section);
  if (message->IsType(CDVDMsg::DEMUXER_DATA))
  {
    DemuxPacket* packet = static_cast<CDVDMsgDemuxerPacket*>(message)->GetPacket();
    if (m_codec)
    {
      if (m_codec->Decode(packet) == OverlayDecodeOverlay)
      {
        // One packet can yield several overlays, so the codec is emptied until it returns null.
        // Each overlay is released here even without a container.
        while (CDVDOverlay* overlay = m_codec->GetOverlay())
        {
          if (m_overlays != nullptr)
            m_overlays->Add(overlay);
          overlay->Release();
        }
      }
    }
    else if (m_hints.codec == CodecDvdSubtitle && packet != nullptr)
    {
      if (CDVDOverlaySpu* overlay = m_spu.AppendPacketData(packet->pData, packet->iSize,
                                                           packet->pts))
      {
        CLog::Log(LOGDEBUG, "CDVDPlayer::ProcessSubData: Got complete SPU packet");
        if (m_overlays != nullptr)
          m_overlays->Add(overlay);
        overlay->Release();
      }
    }
  }
  else if (message->IsType(CDVDMsg::SUBTITLE_PALETTE))
  {
    const auto* clut = static_cast<CDVDMsgSubtitleClutChange*>(message);
    for (int i = 0; i < 16; ++i)
    {
      // The colour bytes are reordered: an entry (10, 20, 30) is stored as (30, 10, 20).
      m_spu.m_clut[i][0] = clut->m_data[i][2];
      m_spu.m_clut[i][1] = clut->m_data[i][0];
      m_spu.m_clut[i][2] = clut->m_data[i][1];
    }
    m_spu.m_bHasClut = true;
  }
  else if (message->IsType(CDVDMsg::GENERAL_PURGE) ||
           message->IsType(CDVDMsg::GENERAL_RESET_DECODER))
  {
    m_spu.Reset();
    if (m_parser)
      m_parser->Reset();
    if (m_codec)
      m_codec->Flush();
    // A decoder reset clears the overlays only for a parser, which has just been reset and would
    // add the same ones again.
    if ((message->IsType(CDVDMsg::GENERAL_PURGE) || m_parser) && m_overlays != nullptr)
      m_overlays->Clear();
    m_lastPts = NOPTS_VALUE;
  }
  message->Release();
}

bool CDVDPlayerSubtitle::AcceptsData() const
{
  return m_overlays == nullptr || m_overlays->GetSize() < MaxWaiting;
}

bool CDVDPlayerSubtitle::IsStalled() const
{
  return m_overlays == nullptr || m_overlays->GetSize() == 0;
}

void CDVDPlayerSubtitle::Flush()
{
  // There is no queue here, so the purge is complete when this returns.
  SendMessage(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 0);
}

void CDVDPlayerSubtitle::Process(double pts, double offset)
{
  CScopedLock lock(m_section);
  if (!m_parser || pts == NOPTS_VALUE || m_overlays == nullptr)
    return;

  // With a last time of 9,000,000 and a pts of 7,500,000 the jump of 1,500,000 exceeds the limit,
  // so the file is read again from its start.
  if (m_lastPts - pts > BackwardSeekLimit)
  {
    m_overlays->Clear();
    m_parser->Reset();
  }
  if (m_overlays->GetSize() >= MaxWaiting)
    return;

  while (CDVDOverlay* overlay = m_parser->Parse(pts))
  {
    overlay->startTime -= offset;
    // A stop time of 0 means no end. Shifting it would turn it into a real time.
    if (overlay->stopTime != 0.0)
      overlay->stopTime -= offset;
    m_overlays->Add(overlay);
    overlay->Release();
  }
  m_lastPts = pts;
}

void CDVDPlayerSubtitle::UpdateOverlayInfo(CDVDInputStreamNavigator* navigator, int state)
{
  CScopedLock lock(m_section);
  if (m_overlays != nullptr)
    m_overlays->UpdateOverlayInfo(navigator, &m_spu, state);
}
