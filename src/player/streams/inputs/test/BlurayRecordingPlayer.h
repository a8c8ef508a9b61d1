#pragma once

#include "player/streams/inputs/DVDInputStreamBluray.h"

#include <memory>
#include <vector>

class IDVDPlayer;

// What a Blu-ray input told the player: the message, the int it carried,
// and the images of an overlay group.
struct BlurayMessage
{
  int message = 0;
  int value = 0;
  std::vector<std::shared_ptr<const BlurayOverlayImage>> images;
};

// A player that records a Blu-ray input's messages. Apart from the tests
// because its event names and libbluray's clash.
std::shared_ptr<IDVDPlayer> MakeBlurayRecordingPlayer(std::vector<BlurayMessage>& messages);
