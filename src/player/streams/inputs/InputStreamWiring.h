#pragma once

// Fills what the layers below ask of the player's input streams: the
// Blu-ray folder's file, folder and log handlers for libbluray.
void WirePlayerInputs();
