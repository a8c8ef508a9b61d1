#pragma once

class IDVDPlayer;

// Hands a disc event to the player; 0 without one. Apart from the disc
// streams so that the player's event names and libbluray's never meet in
// one file.
int SendToDiscPlayer(IDVDPlayer* player, void* data, int message);
