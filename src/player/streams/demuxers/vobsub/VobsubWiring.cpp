/*
 * Puts into the player's services the function that opens a VobSub pair: it returns null when Open
 * fails and otherwise passes ownership of the new demuxer to the caller.
 */
#include "player/streams/demuxers/vobsub/VobsubWiring.h"

#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/demuxers/vobsub/DVDDemuxVobsub.h"

#include <memory>

void WireVobsub()
{
  CServiceStore<DVDPlayerServices>::Update([](DVDPlayerServices& player) {
    player.openVobsub = [](const std::string& indexFile, int source,
                           const std::string& subFile) -> CDVDDemux* {
      auto demuxer = std::make_unique<CDVDDemuxVobsub>();
      if (!demuxer->Open(indexFile, source, subFile))
        return nullptr;
      return demuxer.release();
    };
  });
}
