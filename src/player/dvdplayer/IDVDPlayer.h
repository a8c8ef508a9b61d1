#pragma once

// The callback lives with the player interface, where the disc input streams
// below the demux player reach it.
#include "player/IDVDPlayer.h"
