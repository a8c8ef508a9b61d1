#pragma once

// Gives the music windows their information dialogs: an item's request
// goes to the music window on screen, else to the library window.
void WireMusicInfoDialogs();
