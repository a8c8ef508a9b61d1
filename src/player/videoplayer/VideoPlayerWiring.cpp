#include "player/videoplayer/VideoPlayerWiring.h"

#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/dvdplayer/DVDStreamPlayer.h"
#include "player/subtitles/DVDOverlayContainer.h"
#include "player/videoplayer/DVDPlayerSubtitle.h"
#include "player/videoplayer/DVDPlayerVideo.h"

#include <memory>

void WireVideoPlayer()
{
  CServiceStore<DVDPlayerServices>::Update([](DVDPlayerServices& player) {
    // Audio and the other stream kinds stay without a player until theirs
    // exist: their streams are not opened.
    player.createStreamPlayers = [](StreamPlayerSet& set, CDVDClock& clock,
                                    CDVDMessageQueue& playerQueue) {
      set.overlays = std::make_shared<CDVDOverlayContainer>();
      set.video = std::make_unique<CDVDPlayerVideo>(&clock, set.overlays.get(), playerQueue);
      set.subtitle = std::make_unique<CDVDPlayerSubtitle>(set.overlays.get());
    };
  });
}
