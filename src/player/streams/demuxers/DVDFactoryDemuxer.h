#pragma once

class CDVDDemux;
class CDVDInputStream;

// Picks and opens the demuxer for an opened input stream; the caller owns
// the result. A demuxer that fails to open is destroyed here.
class CDVDFactoryDemuxer
{
public:
  // fileinfo: only the stream information is wanted (thumbnails, details).
  static CDVDDemux* CreateDemuxer(CDVDInputStream* pInputStream, bool fileinfo = false);
};
