#pragma once

#include "core/ServiceStore.h"

#include <string>

class CURL;

namespace XFILE
{
class IFileDirectory;
}

// What the file-as-folder factory asks of subsystems built later. Any thread,
// no lock held.
struct FileDirectoryServices
{
  // Filled by: addons/binary/kinds (WireBinaryAddonKinds).
  // True when a track-holding decoder lists extension (".sid"), with its folder
  // for url (or null) in result.
  CServiceSlot<bool(const CURL& url, const std::string& extension, XFILE::IFileDirectory*& result)>
      audioDecoderDirectory;
  // Filled by: playlists/smart (WireSmartPlaylists).
  // The name stored in the playlist; "" (the item keeps its label) when it has
  // none.
  CServiceSlot<std::string(const std::string& path)> smartPlaylistName;
};
