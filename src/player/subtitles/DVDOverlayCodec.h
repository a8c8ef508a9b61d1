#pragma once

#include <string>

class CDVDOverlay;
class CDVDStreamHints;
struct CDVDDecoderOptions;
struct DemuxPacket;

// Result bits of Decode; the subtitle player acts only on an overlay.
enum OverlayDecodeResult : int
{
  OverlayDecodeError = 1,
  OverlayDecodeBuffer = 2,
  OverlayDecodeOverlay = 4,
};

// Turns one subtitle stream's packets into overlays. One thread at a time,
// under the subtitle player's lock.
class CDVDOverlayCodec
{
public:
  explicit CDVDOverlayCodec(const char* name) : m_codecName(name) {}
  CDVDOverlayCodec(const CDVDOverlayCodec&) = delete;
  CDVDOverlayCodec& operator=(const CDVDOverlayCodec&) = delete;
  virtual ~CDVDOverlayCodec() = default;

  // No overlay decoder reads the options.
  virtual bool Open(CDVDStreamHints& hints, CDVDDecoderOptions& options) = 0;
  virtual void Dispose() = 0;
  virtual int Decode(DemuxPacket* packet) = 0;
  virtual void Reset() = 0;
  virtual void Flush() = 0;
  // The next ready overlay with one reference for the caller, or null.
  virtual CDVDOverlay* GetOverlay() = 0;
  virtual const char* GetName() { return m_codecName.c_str(); }

  // Places start and stop in player time from the packet; a relative start
  // only gives the duration's origin, or the base when the packet has no time.
  static void MakeTimesAbsolute(double& start, double& stop, const DemuxPacket* packet,
                                bool& replace, double offset = 0.0);

private:
  std::string m_codecName;
};
