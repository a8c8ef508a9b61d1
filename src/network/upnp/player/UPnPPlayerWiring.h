#pragma once

// Fills the player selection's UPnP slot: each renderer found plays
// through a UPnP player of its own.
void WireUPnPPlayer();
