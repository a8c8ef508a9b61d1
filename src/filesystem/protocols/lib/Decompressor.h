#pragma once

#include <cstdint>
#include <memory>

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

// Turns the packed bytes of one member back into the bytes that were packed:
// pulls from and pushes to the member's data path. Decodes the LZ blocks of
// the 2.9 format; its PPMd blocks and filters, and the 1.5 and 2.0 formats,
// end the member unfinished (its checksum then fails). One thread at a time.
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
  bool ReadTables29();
  bool ReadBlockEnd();
  void WriteWindowArea(uint32_t from, uint32_t to);
  void WriteClipped(const uint8_t* data, uint32_t size);
  void FinishStream();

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
};

} // namespace RarPort
