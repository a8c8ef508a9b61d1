#include "player/videoplayer/VideoPlayerWiring.h"

#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/dvdplayer/DVDStreamPlayer.h"
#include "player/subtitles/DVDOverlayContainer.h"
#include "player/videoplayer/DVDPlayerAudio.h"
#include "player/videoplayer/DVDPlayerSubtitle.h"
#include "player/videoplayer/DVDPlayerVideo.h"
#include "player/videoplayer/DVDRadioRDSData.h"
#include "player/videoplayer/DVDTeletextData.h"

#include <memory>

void WireVideoPlayer()
{
  CServiceStore<DVDPlayerServices>::Update([](DVDPlayerServices& player) {
    player.createStreamPlayers = [](StreamPlayerSet& set, CDVDClock& clock,
                                    CDVDMessageQueue& playerQueue) {
      set.overlays = std::make_shared<CDVDOverlayContainer>();
      set.video = std::make_unique<CDVDPlayerVideo>(&clock, set.overlays.get(), playerQueue);
      set.audio = std::make_unique<CDVDPlayerAudio>(&clock, playerQueue);
      set.subtitle = std::make_unique<CDVDPlayerSubtitle>(set.overlays.get());
      set.teletext = std::make_unique<CDVDTeletextData>();
      set.radioData = std::make_unique<CDVDRadioRDSData>();
    };
  });
}
