#pragma once

#include "filesystem/protocols/lib/FilterMachine.h"
#include "filesystem/protocols/lib/PpmModel.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace RarPort
{

class ArchiveDataIO;

// A canonical Huffman code of up to 299 symbols.
struct HuffmanTable
{
  static constexpr int QUICK_BITS = 10;

  uint32_t maxSymbols = 0;
  // Left-aligned 16-bit code limits per length; entry 0 is 0.
  uint32_t decodeLen[16] = {};
  // Index in decodeSymbols of the first symbol of each length.
  uint32_t decodePos[16] = {};
  uint32_t decodeSymbols[299] = {};
  // Codes of up to QUICK_BITS bits looked up at once: length and symbol.
  uint8_t quickLen[1 << QUICK_BITS] = {};
  uint16_t quickSymbol[1 << QUICK_BITS] = {};
};

// A filter waiting for its stretch of the window.
struct FilterRecord
{
  uint32_t blockStart = 0;
  uint32_t blockLength = 0;
  uint32_t execCount = 0;
  bool nextWindow = false;
  // The cache entry whose commands the record runs.
  size_t filter = 0;
  uint32_t initRegisters[7] = {};
  std::vector<uint8_t> globalData;
  std::vector<uint8_t> staticData;
};

// Turns the packed bytes of one member back into the bytes that were packed:
// pulls from and pushes to the member's data path. Decodes the 1.5, 2.0 and
// 2.9 formats: LZ and PPMd blocks, with filters. One thread at a time.
class Decompressor
{
public:
  static constexpr uint32_t WINDOW_SIZE = 0x400000;
  static constexpr uint32_t WINDOW_MASK = WINDOW_SIZE - 1;

  explicit Decompressor(ArchiveDataIO& io);
  ~Decompressor();
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  // Allocates the window; false (and a memory error) when it cannot.
  bool Init();
  // Decodes one member; solid continues the previous member's stream.
  void DoUnpack(int version, bool solid);

  // The bytes the current member must produce; set before each DoUnpack.
  int64_t destSize = 0;
  // Set by a caller whose member no solid member continues: the PPMd model
  // then takes no more memory than that member's bytes can fill.
  bool memberEndsStream = false;

  // The bytes the PPMd model's heap takes, 0 without one.
  size_t PpmHeapSize() const { return m_ppm.HeapSize(); }

  // The next byte of the PPM stream; zeros past the data.
  int ReadPpmByte()
  {
    if (m_inPos > PPM_REFILL && !ReadInput())
      return 0;
    if (m_inPos >= m_readTop)
    {
      // The position runs on a little so the refill test sees the end.
      if (m_inPos < m_readTop + 8)
        ++m_inPos;
      return 0;
    }
    return m_in[m_inPos++];
  }

  bool ReadInput();
  uint32_t PeekBits16() const
  {
    const uint32_t bits = (static_cast<uint32_t>(m_in[m_inPos]) << 16) |
                          (static_cast<uint32_t>(m_in[m_inPos + 1]) << 8) | m_in[m_inPos + 2];
    return (bits >> (8 - m_inBit)) & 0xFFFF;
  }
  void SkipBits(int bits)
  {
    bits += m_inBit;
    m_inPos += bits >> 3;
    m_inBit = bits & 7;
  }
  uint32_t GetBits(int bits)
  {
    const uint32_t value = PeekBits16() >> (16 - bits);
    SkipBits(bits);
    return value;
  }
  static void BuildHuffmanTable(const uint8_t* lengths, HuffmanTable& table, int count);
  uint32_t DecodeSymbol(const HuffmanTable& table);
  void CopyMatch(uint32_t length, uint32_t distance);
  void FlushWindow();

private:
  static constexpr int PPM_REFILL = 0x8000 - 30;

  enum BlockType
  {
    BLOCK_LZ,
    BLOCK_PPM,
  };
  enum class End
  {
    Flush, // the member's data ended: write what is left
    Done, // everything up to the member's size is written
    Stop, // the caller asked to stop
  };

  void ResetState(bool solid);
  void DecodeV29(bool solid);
  End DecodeV29Blocks(bool solid);
  bool DecodePpm(bool& leave);
  size_t PpmMemoryCap() const;
  bool ReadTables29();
  bool ReadBlockEnd();
  void WriteWindowArea(uint32_t from, uint32_t to);
  void WriteClipped(const uint8_t* data, uint32_t size);
  void FinishStream();

  // Filters.
  bool ReadFilterRecord();
  bool ReadFilterRecordPpm();
  bool AddFilter(uint32_t firstByte, const uint8_t* bytes, size_t length);
  void RunFilter(FilterRecord& record);
  void DropFilters();

  // The 1.5 format.
  void DecodeV15(bool solid);
  void ResetState15(bool solid);
  void InitAdaptiveTables15();
  uint32_t DecodeNum15(uint32_t bits, int table);
  void ReadFlags15();
  void ShortMatch15();
  void LongMatch15();
  void HuffLiteral15();
  void CopyMatch15(uint32_t distance, uint32_t length);
  void FlushProduced();
  int TakeFlagBit15();

  // The 2.0 format.
  void DecodeV20(bool solid);
  bool ReadTables20();
  void ReadTrailingTables20();
  uint8_t DecodeAudio20(int delta);
  void CopyMatch20(uint32_t length, uint32_t distance);

  ArchiveDataIO& m_io;
  std::unique_ptr<uint8_t[]> m_in;
  int m_inPos = 0;
  int m_inBit = 0;
  int m_readTop = 0;
  int m_readBorder = 0;
  struct FreeWindow
  {
    void operator()(uint8_t* window) const;
  };
  std::unique_ptr<uint8_t, FreeWindow> m_window;
  // Whether the window holds bytes of a member: a fresh one is zeros
  // already, and most members of a stored archive never touch it.
  bool m_windowDirty = false;
  uint32_t m_unpackPos = 0;
  uint32_t m_flushedPos = 0;
  int64_t m_writtenSize = 0;

  HuffmanTable m_mainTable;
  HuffmanTable m_distTable;
  HuffmanTable m_lowDistTable;
  HuffmanTable m_repTable;
  HuffmanTable m_bitLengthTable;
  uint8_t m_previousLengths[404] = {};
  bool m_tablesRead = false;
  BlockType m_blockType = BLOCK_LZ;
  int m_ppmEscape = 2;
  bool m_ppmError = false;
  uint32_t m_oldDistances[4] = {};
  uint32_t m_lastDistance = 0;
  uint32_t m_lastLength = 0;
  uint32_t m_prevLowDistance = 0;
  uint32_t m_lowDistanceRepeat = 0;

  PpmModel m_ppm;

  FilterMachine m_machine;
  std::vector<std::unique_ptr<FilterProgram>> m_filters;
  std::vector<uint32_t> m_filterLengths;
  std::vector<uint32_t> m_filterExecCounts;
  std::vector<std::unique_ptr<FilterRecord>> m_pending;
  size_t m_lastFilter = 0;

  // Shared by the old decoders.
  uint32_t m_oldDistancePtr = 0;
  // What the member must produce; the old decoders count destSize down.
  int64_t m_memberSize = 0;

  // 1.5 state.
  uint16_t m_byteSet[256] = {};
  uint16_t m_distSetB[256] = {};
  uint16_t m_flagSet[256] = {};
  uint16_t m_distSetA[256] = {};
  uint16_t m_distPlaceA[256] = {};
  uint32_t m_byteCounts[256] = {};
  uint32_t m_distCountsB[256] = {};
  uint32_t m_flagCounts[256] = {};
  uint32_t m_flagBits = 0;
  int m_flagCount = 0;
  uint32_t m_avgPlaceByte = 0;
  uint32_t m_avgPlaceDistB = 0;
  uint32_t m_avgLen1 = 0;
  uint32_t m_avgLen2 = 0;
  uint32_t m_avgLen3 = 0;
  uint32_t m_shortLenBoost = 0;
  uint32_t m_literalRun = 0;
  bool m_literalMode = false;
  uint32_t m_repeatCount = 0;
  uint32_t m_literalWeight = 0;
  uint32_t m_matchWeight = 0;
  uint32_t m_distLimit = 0;

  // 2.0 state.
  struct AudioState
  {
    int k1, k2, k3, k4, k5;
    int d1, d2, d3, d4;
    int lastDelta;
    uint32_t dif[11];
    uint32_t byteCount;
    int lastByte;
  };
  HuffmanTable m_audioTables[4];
  uint8_t m_previousLengths20[1028] = {};
  bool m_audioBlock = false;
  int m_channels = 1;
  int m_currentChannel = 0;
  int m_channelDelta = 0;
  AudioState m_audioState[4] = {};
};

} // namespace RarPort
