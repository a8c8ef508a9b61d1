#pragma once

#include <cstddef>
#include <cstdint>

namespace RarPort
{

class Decompressor;

// The carry-less range decoder of the PPM blocks; bytes come from the
// decompressor's input.
struct RangeDecoder
{
  static constexpr uint32_t TOP = 1u << 24;
  static constexpr uint32_t BOTTOM = 1u << 15;

  void Init(Decompressor& source);
  // 0 when the range cannot be divided (a damaged stream); the caller then
  // fails the symbol.
  uint32_t GetCurrentCount();
  uint32_t GetCurrentShiftCount(uint32_t shift);
  void Decode() { low += range * lowCount, range *= highCount - lowCount; }
  void Normalize();

  uint32_t low = 0;
  uint32_t code = 0;
  uint32_t range = 0;
  uint32_t lowCount = 0;
  uint32_t highCount = 0;
  uint32_t scale = 0;
  Decompressor* source = nullptr;
};

// The model's sub-allocator: one heap of 12-byte units with size classes,
// free lists and the gluing of free blocks.
class PpmMemory
{
public:
  static constexpr uint32_t UNIT_SIZE = 12;
  static constexpr int N_INDEXES = 38;

  PpmMemory();
  ~PpmMemory();
  PpmMemory(const PpmMemory&) = delete;
  PpmMemory& operator=(const PpmMemory&) = delete;

  // size bytes of model; keeps the heap when the size is the one in use.
  bool Start(size_t size);
  void Stop();
  void Init();
  bool HasHeap() const { return m_base != nullptr; }
  size_t HeapSize() const { return m_heapSize; }

  uint8_t* AllocContext();
  uint8_t* AllocUnits(int units);
  uint8_t* ExpandUnits(uint8_t* old, int oldUnits);
  uint8_t* ShrinkUnits(uint8_t* old, int oldUnits, int newUnits);
  void FreeUnits(uint8_t* block, int units);

  uint32_t Offset(const void* p) const
  {
    return p == nullptr ? 0 : static_cast<uint32_t>(static_cast<const uint8_t*>(p) - m_base);
  }
  uint8_t* Pointer(uint32_t offset) const { return offset == 0 ? nullptr : m_base + offset; }

  uint8_t* text = nullptr;
  uint8_t* unitsStart = nullptr;
  uint8_t* heapEnd = nullptr;

private:
  int UnitsToIndex(int units) const { return m_unitsToIndex[units - 1]; }
  void InsertNode(uint8_t* node, int index);
  uint8_t* RemoveNode(int index);
  void SplitBlock(uint8_t* block, int oldIndex, int newIndex);
  void GlueFreeBlocks();
  uint8_t* AllocUnitsRare(int index);

  uint8_t* m_base = nullptr;
  size_t m_heapSize = 0;
  uint8_t* m_loUnit = nullptr;
  uint8_t* m_hiUnit = nullptr;
  uint32_t m_freeList[N_INDEXES] = {};
  int m_glueCount = 0;
  uint8_t m_indexToUnits[N_INDEXES] = {};
  uint8_t m_unitsToIndex[128] = {};
};

struct PpmContext;
struct PpmState;

// The PPMd (variant H) model of the 2.9 format's text blocks.
class PpmModel
{
public:
  PpmModel();
  ~PpmModel();
  PpmModel(const PpmModel&) = delete;
  PpmModel& operator=(const PpmModel&) = delete;

  // Reads a block header at the decompressor's byte position and (re)starts
  // the model when it says so. memoryCap bounds the heap (0: none): a heap
  // larger than the data can fill decodes alike in less memory.
  bool ReadBlockHeader(Decompressor& source, int& escape, size_t memoryCap);
  // 0..255, or -1 for a damaged model or stream.
  int DecodeByte();
  // Frees the model's memory.
  void Stop();
  size_t HeapSize() const { return m_memory.HeapSize(); }

private:
  struct See2Context
  {
    uint16_t summ;
    uint8_t shift;
    uint8_t count;
    uint32_t GetMean()
    {
      const uint32_t value = summ >> shift;
      summ = static_cast<uint16_t>(summ - value);
      return value + (value == 0);
    }
    void Update();
  };

  void StartModel(int maxOrder);
  void RestartModel();
  void ClearMask();
  bool ValidContext(const PpmContext* context) const;
  PpmContext* Context(uint32_t offset) const;
  PpmState* Stats(const PpmContext* context) const;
  PpmContext* Suffix(const PpmContext* context) const;
  bool DecodeSymbol1();
  bool DecodeBinSymbol();
  bool DecodeSymbol2();
  See2Context* MakeEscFreq2(int diff);
  void Update1(PpmState* state);
  void Update2(PpmState* state);
  void Rescale();
  PpmContext* CreateSuccessors(bool skip, PpmState* first);
  void UpdateModel();

  PpmMemory m_memory;
  RangeDecoder m_coder;
  PpmContext* m_minContext = nullptr;
  PpmContext* m_maxContext = nullptr;
  PpmState* m_foundState = nullptr;
  int m_numMasked = 0;
  int m_initEsc = 0;
  int m_orderFall = 0;
  int m_maxOrder = 0;
  int m_runLength = 0;
  int m_initRL = 0;
  uint8_t m_charMask[256] = {};
  uint8_t m_ns2Index[256] = {};
  uint8_t m_ns2BSIndex[256] = {};
  uint8_t m_hb2Flag[256] = {};
  uint8_t m_escCount = 0;
  uint8_t m_prevSuccess = 0;
  uint8_t m_hiBitsFlag = 0;
  uint16_t m_binSumm[128][64] = {};
  See2Context m_see2[25][16] = {};
  See2Context m_dummySee2 = {};
};

} // namespace RarPort
