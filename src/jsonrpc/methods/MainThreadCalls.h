#pragma once

// What the Player and Playlist handlers send to the main thread: the
// playlist player's message ids and the calls that must not run on the
// request's thread (the playlist player has no lock, the slideshow's slide
// list is the GUI thread's).

#include "application/lib/ApplicationMessenger.h"
#include "core/Variant.h"

#include <cstdint>
#include <functional>

class CGUIWindowSlideShow;

namespace JSONRPC
{

constexpr uint32_t MsgPlaylistPlay = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x00;
constexpr uint32_t MsgPlaylistAdd = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x03;
constexpr uint32_t MsgPlaylistClear = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x04;
constexpr uint32_t MsgPlaylistShuffle = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x05;
constexpr uint32_t MsgPlaylistGetItems = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x06;
constexpr uint32_t MsgPlaylistInsert = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x08;
constexpr uint32_t MsgPlaylistRemove = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x09;
constexpr uint32_t MsgPlaylistSwap = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x0A;
constexpr uint32_t MsgPlaylistRepeat = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x0B;
constexpr uint32_t MsgMediaPlay = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x0C;
constexpr uint32_t MsgMediaStop = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x0D;
constexpr uint32_t MsgMediaTogglePause = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x0E;

// The playlist player's state as one main-thread read gives it.
struct QueueState
{
  int currentPlaylist = -1;
  int currentSong = -1;
  int repeat[2] = {0, 0};
  bool shuffled[2] = {false, false};
  bool partyMode = false;
  bool partyModeVideo = false;
};

inline bool IsObject(const CVariant& value)
{
  return value.type() == CVariant::VariantTypeObject;
}
inline bool IsBoolean(const CVariant& value)
{
  return value.type() == CVariant::VariantTypeBoolean;
}
inline bool IsInteger(const CVariant& value)
{
  return value.type() == CVariant::VariantTypeInteger ||
         value.type() == CVariant::VariantTypeUnsignedInteger;
}

// Runs the call on the main thread and waits for it; a call from the main
// thread runs at once. Nothing runs while the program stops.
void OnMainThread(const std::function<void()>& call);
QueueState ReadQueue();
// The call with the slideshow window, on the main thread; false, and nothing
// called, without the window.
bool WithSlideshow(const std::function<void(CGUIWindowSlideShow& slideshow)>& call);
// An action for a window (9999: the application's own handling), waiting.
void SendAction(int windowId, int actionId, float amount = 1.0f);

} // namespace JSONRPC
