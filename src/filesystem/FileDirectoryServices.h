#pragma once

#include "core/ServiceStore.h"

#include <string>

class CURL;

namespace XFILE
{
class IFileDirectory;
}

// What the file-as-folder factory asks of subsystems built later; nobody
// fills them yet. Any thread, no lock held.
struct FileDirectoryServices
{
  // Nobody yet (the audio-decoder add-ons will): true when a track-holding
  // decoder lists extension (".sid"), with its folder for url (or null) in result.
  CServiceSlot<bool(const CURL& url, const std::string& extension, XFILE::IFileDirectory*& result)>
      audioDecoderDirectory;
  // Nobody yet (the smart playlists will): the name stored in the playlist;
  // "" (the item keeps its label) when it has none.
  CServiceSlot<std::string(const std::string& path)> smartPlaylistName;
};
