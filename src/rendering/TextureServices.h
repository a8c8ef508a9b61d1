#pragma once

#include "core/ServiceStore.h"

#include <string>

class CURL;

// What a texture asks of the virtual file system beyond reading files.
// Called on the thread that loads the texture, with no lock of its own.
struct TextureServices
{
  // Filled by: filesystem/protocols (WireProtocols).
  // Resource add-ons: the real file behind a "resource://" URL; false when the
  // add-on or the file is unknown, and the URL is read as it is.
  CServiceSlot<bool(const CURL& url, std::string& realPath)> translateResource;
};
