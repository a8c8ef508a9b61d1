#pragma once

#include "core/ServiceStore.h"
#include "player/audioonly/ICodec.h"

#include <cstdint>
#include <memory>
#include <string>

class CFileItem;

// What an item's music tag tells the audio-only player.
struct PlayerMusicTag
{
  std::string url; // empty: the item's path
  std::string album;
  int trackNumber = 0; // disc * 65536 + track
  int64_t durationSeconds = 0;
  bool hasReplayGain = false;
  float albumGain = -1000.0f, albumPeak = -1.0f;
  float trackGain = -1000.0f, trackPeak = -1.0f;
};

// What the audio-only player and its decoder need of libraries above them or
// not built yet.
struct AudioOnlyServices
{
  // Filled by: music/tags (WireMusicTags).
  // The tag loader: reads the file's ReplayGain record into gain (typeHint:
  // the type of a file whose name has none); false when the file's tags
  // cannot be read. Called on the thread that opens the file. Empty: false,
  // gain left invalid.
  CServiceSlot<bool(const std::string& path, const std::string& typeHint, ReplayGainInfo& gain)>
      readTag{[](const std::string&, const std::string&, ReplayGainInfo&) { return false; }};
  // Filled by: music (WireMusic).
  // The item's music tag; false when it has none. Called on the queueing
  // thread. Empty: false (the item has no tag).
  CServiceSlot<bool(const CFileItem& item, PlayerMusicTag& tag)> musicTag{
      [](const CFileItem&, PlayerMusicTag&) { return false; }};
  // Filled by: addons/binary/kinds (WireBinaryAddonKinds).
  // An enabled audio-decoder add-on whose "@mimetype" list (or, with
  // byExtension, "@extension" list) holds the key, created. Called on the
  // opening thread. Empty: none.
  CServiceSlot<std::unique_ptr<ICodec>(const std::string& key, bool byExtension)> addonCodec{
      [](const std::string&, bool) { return std::unique_ptr<ICodec>(); }};
  // Filled by: dialogs (WireDialogs).
  // A notification toast with a caption and a text. Called on the player's
  // thread. Empty: nothing shows.
  CServiceSlot<void(const std::string& caption, const std::string& text)> queueToast;
};
