#pragma once

// Registers the music view states with the view-state factory: the
// database, search, smart-playlist and playlist listings and the library,
// files and now-playing windows.
void WireMusicViewStates();
