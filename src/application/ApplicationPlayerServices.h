#pragma once

#include "core/ServiceStore.h"

#include <memory>

class IPlayer;
class IPlayerCallback;

// What the player wrapper needs from the player core and the application.
struct ApplicationPlayerServices
{
  // Filled by: application (WireApplication).
  // Player-core factory: a new player of a 1-based core id, or none. Called
  // with the wrapper's player lock held. Empty: none.
  CServiceSlot<std::shared_ptr<IPlayer>(int coreId, IPlayerCallback& callback)> createPlayer;
  // Filled by: application (WireApplication).
  // A slot of the wrapper's own library, so that its tests play without the
  // application object.
  // Application: its volume level, 0..1, for players that control their
  // volume. Called on the thread that changes the play speed. Empty: full
  // volume.
  CServiceSlot<float()> volumeLevel{[] { return 1.0f; }};
};
