#pragma once

#include <string>

class CDVDInputStream;
class IDVDPlayer;

// Picks the input stream for a path; the caller owns the result and opens
// it with the same path, content and flag. The factory never opens.
class CDVDInputStreamFactory
{
public:
  static CDVDInputStream* CreateInputStream(IDVDPlayer* player, const std::string& file,
                                            const std::string& content, bool contentLookup = true);
};
