/*
 * Connects the DVD player's service table to the concrete stream players and to the overlay
 * container. WireVideoPlayer installs three callbacks and creates nothing itself; the players come
 * into being when the player calls createStreamPlayers. Blu-ray overlay groups arrive through
 * addOverlay, which copies each picture before handing the group to the container.
 */
#include "player/videoplayer/VideoPlayerWiring.h"

#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/dvdplayer/DVDStreamPlayer.h"
#include "player/streams/inputs/DVDInputStreamBluray.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlayContainer.h"
#include "player/videoplayer/DVDPlayerAudio.h"
#include "player/videoplayer/DVDPlayerSubtitle.h"
#include "player/videoplayer/DVDPlayerVideo.h"
#include "player/videoplayer/DVDRadioRDSData.h"
#include "player/videoplayer/DVDTeletextData.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

// A copy the overlay owns: the input reuses its planes' images.
CDVDOverlayImage* CopyBlurayImage(const BlurayOverlayImage& image)
{
  // A negative size would wrap to a huge number here, but the checks below refuse it before the
  // product is compared or allocated.
  const size_t bytes = static_cast<size_t>(image.linesize) * image.height;
  // A row needs at least one byte per pixel, and the data must cover all rows, or the memcpy below
  // would read past its end: 720 bytes by 100 rows needs 72000.
  if (image.width <= 0 || image.height <= 0 || image.linesize < image.width ||
      image.data.size() < bytes || image.palette.empty())
    return nullptr;
  auto* overlay = new CDVDOverlayImage();
  overlay->data = static_cast<uint8_t*>(malloc(bytes));
  overlay->palette = static_cast<uint32_t*>(malloc(image.palette.size() * sizeof(uint32_t)));
  // One check serves both allocations, since either may have failed alone.
  if (overlay->data == nullptr || overlay->palette == nullptr)
  {
    overlay->Release();
    return nullptr;
  }
  memcpy(overlay->data, image.data.data(), bytes);
  memcpy(overlay->palette, image.palette.data(), image.palette.size() * sizeof(uint32_t));
  // Counts entries, not bytes: 256 colours are 1024 bytes in the copy above.
  overlay->paletteColors = static_cast<int>(image.palette.size());
  overlay->linesize = image.linesize;
  overlay->x = image.x;
  overlay->y = image.y;
  overlay->width = image.width;
  overlay->height = image.height;
  overlay->sourceWidth = image.sourceWidth;
  overlay->sourceHeight = image.sourceHeight;
  return overlay;
}

} // namespace

void WireVideoPlayer()
{
  CServiceStore<DVDPlayerServices>::Update([](DVDPlayerServices& player) {
    player.createStreamPlayers = [](StreamPlayerSet& set, CDVDClock& clock,
                                    CDVDMessageQueue& playerQueue) {
      // Made first because the video and subtitle players below take a bare pointer to it, which
      // doesn't keep it alive; the set has to hold the container as long as they use it.
      set.overlays = std::make_shared<CDVDOverlayContainer>();
      set.video = std::make_unique<CDVDPlayerVideo>(&clock, set.overlays.get(), playerQueue);
      set.audio = std::make_unique<CDVDPlayerAudio>(&clock, playerQueue);
      set.subtitle = std::make_unique<CDVDPlayerSubtitle>(set.overlays.get());
      set.teletext = std::make_unique<CDVDTeletextData>();
      set.radioData = std::make_unique<CDVDRadioRDSData>();
    };
    player.addOverlay = [](CDVDOverlayContainer& overlays, const BlurayOverlayGroup& group) {
      auto* overlay = new CDVDOverlayGroup();
      overlay->forced = group.forced;
      overlay->startTime = group.startTime;
      overlay->stopTime = group.stopTime;
      // Null images and those CopyBlurayImage refuses are left out, so one bad picture doesn't
      // lose the others. The group is added even if none remain.
      for (const auto& image : group.images)
        if (image)
          if (CDVDOverlayImage* copy = CopyBlurayImage(*image))
            overlay->overlays.push_back(copy);
      overlays.Add(overlay);
      // Gives up this function's own reference, so it must come after Add and the group can't be
      // touched afterwards.
      overlay->Release();
    };
    player.clearOverlays = [](CDVDOverlayContainer& overlays) { overlays.Clear(); };
  });
}
