#pragma once

// The events a DVD navigator input reports, by the navigation library's
// numbers, with the data each carries.
constexpr int DVDNAV_EVENT_STILL_FRAME = 2; // int: length in s, 255 until the user acts
constexpr int DVDNAV_EVENT_SPU_CHANGE = 3; // int: physical number, bit 0x80 hidden
constexpr int DVDNAV_EVENT_AUDIO_CHANGE = 4; // DVDNavAudioChange
constexpr int DVDNAV_EVENT_VTS_CHANGE = 5;
constexpr int DVDNAV_EVENT_CELL_CHANGE = 6;
constexpr int DVDNAV_EVENT_NAV_PACKET = 7;
constexpr int DVDNAV_EVENT_STOP = 8;
constexpr int DVDNAV_EVENT_HIGHLIGHT = 9;
constexpr int DVDNAV_EVENT_SPU_CLUT_CHANGE = 10; // 16 entries of 4 bytes
constexpr int DVDNAV_EVENT_HOP_CHANNEL = 12;

struct DVDNavAudioChange
{
  int physical = -1;
  int logical = -1;
};

// The events of a Blu-ray input.
constexpr int BD_EVENT_OVERLAY = 0; // the overlay to show
constexpr int BD_EVENT_MENU_PURGE = 1;
constexpr int BD_EVENT_AUDIO_STREAM = 2; // int
constexpr int BD_EVENT_PG_STREAM = 3; // int
constexpr int BD_EVENT_PG_SHOW = 4; // int, 0 hides
constexpr int BD_EVENT_STILL = 5; // int: still time in ms
constexpr int BD_EVENT_READ_ERROR = 6;

// What the player answers a DVD navigator.
constexpr int NAVRESULT_NOP = 1; // go on
constexpr int NAVRESULT_ERROR = 3; // stop the current read
constexpr int NAVRESULT_HOLD = 4; // no data for now

// What a disc navigator input reaches of the player that reads it.
class IDVDPlayer
{
public:
  virtual ~IDVDPlayer() = default;
  virtual int OnDVDNavResult(void* data, int message) = 0;
};
