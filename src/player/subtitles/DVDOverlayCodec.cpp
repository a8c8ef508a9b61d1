/*
 * Rebases a subtitle's start and stop onto its packet's time, keeping the span between them.
 */
#include "player/subtitles/DVDOverlayCodec.h"

#include "player/PlayerTime.h"
#include "player/streams/demuxers/DemuxPacket.h"

void CDVDOverlayCodec::MakeTimesAbsolute(double& start, double& stop, const DemuxPacket* packet,
                                         bool& replace, double offset)
{
  if (packet == nullptr)
    return;
  double duration = 0.0;
  if (stop > start)
    duration = stop - start;
  else if (packet->duration != NOPTS_VALUE)
    duration = packet->duration;

  double base = packet->pts;
  if (base == NOPTS_VALUE)
    base = packet->dts;
  if (base == NOPTS_VALUE)
    base = start;

  // With no offset, start 2,000,000 and stop 5,000,000 in a packet at 10,000,000 become 10,000,000
  // and 13,000,000.
  start = base + offset;
  if (duration != 0.0)
    stop = base + duration + offset;
  else
  {
    stop = 0.0;
    replace = true;
  }
}
