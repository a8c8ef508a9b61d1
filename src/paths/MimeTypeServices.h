#pragma once

#include "core/ServiceStore.h"

#include <string>

class CURL;

// What the MIME type look-up asks of the HTTP client, built in the file
// system above it. Any thread, no lock held.
struct MimeTypeServices
{
  // The HTTP client: the server's MIME type of a URL ("" as user agent: its
  // default); false for none, "application/octet-stream", with unanswered
  // set when the server sent nothing within the client time-out. Empty:
  // false.
  // Filled by: filesystem (WireFileSystem).
  CServiceSlot<bool(const CURL& url, std::string& mimeType, const std::string& userAgent,
                    bool& unanswered)>
      queryServerMimeType;
};
