#pragma once

#include <cstdint>

class CDVDOverlaySpu;

// Joins the demuxed pieces of DVD subpicture units and parses each complete
// unit into an overlay. Used by the subtitle stream player's thread only.
class CDVDDemuxSPU
{
public:
  CDVDDemuxSPU() = default;
  CDVDDemuxSPU(const CDVDDemuxSPU&) = delete;
  CDVDDemuxSPU& operator=(const CDVDDemuxSPU&) = delete;
  virtual ~CDVDDemuxSPU();

  // A new overlay (one reference for the caller) when this piece completes a
  // unit that parses, else none.
  CDVDOverlaySpu* AppendPacketData(const uint8_t* data, int size, double pts);
  // Back to idle, as after a purge or a decoder reset.
  void Reset();

  // Y, Cb, Cr; from the stream's palette messages.
  uint8_t m_clut[16][3] = {};
  bool m_bHasClut = false;

private:
  CDVDOverlaySpu* ParseControl(const uint8_t* unit, int size);
  CDVDOverlaySpu* ParseRLE(CDVDOverlaySpu* overlay, const uint8_t* rle, int rleSize);
  static void GuessColours(int lastColoured, const int usage[4], CDVDOverlaySpu* overlay);

  uint8_t* m_data = nullptr;
  int m_size = 0;
  int m_needed = 0;
  int m_allocated = 0;
  double m_pts = 0.0;
};
