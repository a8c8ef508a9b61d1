#pragma once

#include <cstdint>
#include <vector>

class CAEStreamInfo;

// IEC 61937 burst writers. Each writes a whole burst into out (at least the
// burst size) and returns its size, 0 when the frame cannot be sent. A null
// frame means it already lies in out at byte 8 and is swapped in place.
constexpr int BurstPreambleBytes = 8;
constexpr int Ac3BurstBytes = 6144;
constexpr int Eac3BurstBytes = 24576;
constexpr int TrueHdBurstBytes = 61440;
constexpr int MatFrameBytes = 61424;
constexpr int MaxBurstBytes = 61440;

using AEBurstWriter = int (*)(const uint8_t* frame, unsigned size, uint8_t* out);

int WriteAc3Burst(const uint8_t* frame, unsigned size, uint8_t* out);
int WriteEac3Burst(const uint8_t* frame, unsigned size, uint8_t* out);
int WriteTrueHdBurst(const uint8_t* mat, unsigned size, uint8_t* out);
int WriteDtsHdBurst(const uint8_t* payload, unsigned size, uint8_t* out, unsigned periodFrames);
int WriteDtsBurst(const uint8_t* frame, unsigned size, uint8_t* out, bool littleEndian,
                  int burstSize, int dataType);

// Turns the whole frames of a CAEStreamInfo into bursts: gathers E-AC-3
// frames, assembles TrueHD access units into MAT frames and prefixes DTS-HD
// frames with their substream header.
class CAEBurstPacker
{
public:
  CAEBurstPacker();

  void PackFrame(const CAEStreamInfo& info, const uint8_t* frame, unsigned size);

  // 0 while no burst waits; the owner clears it when it takes the burst.
  int GetBurstSize() const { return m_burstSize; }
  const uint8_t* GetBurst() const { return m_burst.data(); }
  void ClearBurst() { m_burstSize = 0; }

private:
  void PackTrueHd(const uint8_t* unit, unsigned size);
  void PackDtsHd(const uint8_t* frame, unsigned size, unsigned periodFrames);
  void PackEac3(const uint8_t* frame, unsigned size, unsigned framesPerBurst);

  std::vector<uint8_t> m_mat;
  unsigned m_matUnits = 0;
  std::vector<uint8_t> m_dtsHd;
  std::vector<uint8_t> m_eac3;
  unsigned m_eac3Bytes = 0;
  unsigned m_eac3Frames = 0;
  unsigned m_eac3FramesPerBurst = 0;
  int m_burstSize = 0;
  std::vector<uint8_t> m_burst;
};
