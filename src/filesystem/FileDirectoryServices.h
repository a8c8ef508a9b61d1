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
  // Nobody yet (the audio-decoder add-ons will): when an enabled decoder
  // whose files hold tracks lists extension (with its dot, lower-case), sets
  // result to a started copy that contains files at url (or null) and
  // answers true. False when none matched; empty: no such file is offered as
  // a folder.
  CServiceSlot<bool(const CURL& url, const std::string& extension, XFILE::IFileDirectory*& result)>
      audioDecoderDirectory;
  // Nobody yet (the smart playlists will): the name stored in the playlist
  // file at path; "" when it does not load or has no name, and while empty,
  // so the item keeps its own label.
  CServiceSlot<std::string(const std::string& path)> smartPlaylistName;
};
