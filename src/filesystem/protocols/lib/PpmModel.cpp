/*
 * Decodes a byte stream with an adaptive context model and a range decoder. ReadBlockHeader
 * prepares coder, heap and model; each DecodeByte then tries the current context, falls back to
 * shorter suffix contexts on an escape, and lets the model learn the symbol. Contexts, state
 * arrays and the text of recent symbols share one heap, in which offset 0 means none. When that
 * heap is full, the model restarts in it and decoding goes on.
 */
#include "filesystem/protocols/lib/PpmModel.h"

#include "core/Log.h"
#include "filesystem/protocols/lib/Decompressor.h"
#include "filesystem/protocols/lib/ErrorState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace RarPort
{

// A unit holds a context, two states (6 bytes each) or a free block; a
// context with one state keeps it inline where the frequency sum and the
// state pointer would be. Offsets from the heap start stand for pointers.
struct PpmState
{
  uint8_t symbol;
  uint8_t freq;
  uint16_t successorLow;
  uint16_t successorHigh;

  // The offset is split into halves so that the struct needs only 2-byte alignment; a single
  // 32-bit field would pad it to 8 bytes and break the 6-byte layout.
  uint32_t Successor() const { return successorLow | (static_cast<uint32_t>(successorHigh) << 16); }
  void SetSuccessor(uint32_t offset)
  {
    successorLow = static_cast<uint16_t>(offset & 0xFFFF);
    successorHigh = static_cast<uint16_t>(offset >> 16);
  }
};

struct PpmContext
{
  uint16_t numStats;
  uint16_t summFreq;
  uint32_t stats;
  uint32_t suffix;

  // The state covers summFreq and stats but leaves suffix alone. It is meaningful only while
  // numStats is 1, and writing either view destroys the other.
  PpmState& OneState() { return *reinterpret_cast<PpmState*>(&summFreq); }
};

static_assert(sizeof(PpmState) == 6 && sizeof(PpmContext) == 12, "the unit layout");

namespace
{

constexpr int MAX_O = 64;
constexpr int INT_BITS = 7;
constexpr int PERIOD_BITS = 7;
constexpr int TOT_BITS = INT_BITS + PERIOD_BITS;
constexpr int INTERVAL = 1 << INT_BITS;
constexpr int BIN_SCALE = 1 << TOT_BITS;
constexpr int MAX_FREQ = 124;
constexpr uint16_t FREE_STAMP = 0xFFFF;

constexpr uint8_t EXP_ESCAPE[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr uint16_t INIT_BIN_ESC[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                      0x64A1, 0x5ABC, 0x6632, 0x6051};

// Free blocks while they are glued: stamp, units, then the list links.
struct FreeBlock
{
  uint16_t stamp;
  uint16_t units;
  uint32_t next;
  uint32_t prev;
};

FreeBlock* Block(uint8_t* p)
{
  return reinterpret_cast<FreeBlock*>(p);
}

// Adds 32 before dividing by 128, so 95 gives 0 and 96 already gives 1.
uint32_t GetMean(uint32_t summ)
{
  return (summ + (1u << (PERIOD_BITS - 2))) >> PERIOD_BITS;
}

} // namespace

void RangeDecoder::Init(Decompressor& decompressor)
{
  source = &decompressor;
  low = code = 0;
  range = 0xFFFFFFFF;
  for (int i = 0; i < 4; ++i)
    code = (code << 8) | source->ReadPpmByte();
}

// The divided range is stored, so a second call for the same symbol would divide it again. Damaged
// input can yield a count at or above scale, which the callers test for.
uint32_t RangeDecoder::GetCurrentCount()
{
  range /= scale;
  return range == 0 ? 0 : (code - low) / range;
}

uint32_t RangeDecoder::GetCurrentShiftCount(uint32_t shift)
{
  range >>= shift;
  return range == 0 ? 0 : (code - low) / range;
}

// Shifts in input bytes while low and low + range agree from TOP upward, since those leading bits
// can no longer change.
void RangeDecoder::Normalize()
{
  while (true)
  {
    if ((low ^ (low + range)) >= TOP)
    {
      if (range >= BOTTOM)
        return;
      // The range has become too small while its ends still differ, so it is cut to end at the
      // next multiple of BOTTOM, which lets the shifting go on.
      range = (0u - low) & (BOTTOM - 1);
    }
    code = (code << 8) | source->ReadPpmByte();
    range <<= 8;
    low <<= 8;
  }
}

// Block sizes run 1, 2, 3, 4, then 6 to 12 by 2, 15 to 24 by 3, and from 28 by 4. The reverse
// table names the smallest class that fits: 5 units map to index 4, a 6-unit block.
PpmMemory::PpmMemory()
{
  int i = 0;
  int k = 1;
  for (; i < 4; ++i, k += 1)
    m_indexToUnits[i] = static_cast<uint8_t>(k);
  for (++k; i < 8; ++i, k += 2)
    m_indexToUnits[i] = static_cast<uint8_t>(k);
  for (++k; i < 12; ++i, k += 3)
    m_indexToUnits[i] = static_cast<uint8_t>(k);
  for (++k; i < N_INDEXES; ++i, k += 4)
    m_indexToUnits[i] = static_cast<uint8_t>(k);
  for (k = 0, i = 0; k < 128; ++k)
  {
    i += m_indexToUnits[i] < k + 1;
    m_unitsToIndex[k] = static_cast<uint8_t>(i);
  }
}

PpmMemory::~PpmMemory()
{
  Stop();
}

// Keeps a heap of the same size as it is, contents included; otherwise the old one is freed first.
// If malloc refuses, the request is halved until it succeeds or reaches zero.
bool PpmMemory::Start(size_t size)
{
  if (m_base != nullptr && size == m_heapSize)
    return true;
  Stop();
  // The heap, one spare unit past the units as the gluing's end mark, and
  // room for the 32-bit reads of a state at the top.
  size_t request = (size / UNIT_SIZE + 1) * UNIT_SIZE;
  while (request > 0)
  {
    m_base = static_cast<uint8_t*>(std::malloc(request + 2 * UNIT_SIZE));
    if (m_base != nullptr)
      break;
    request /= 2;
  }
  if (m_base == nullptr)
  {
    ErrorState::Current().Record(RAR_MEMORY_ERROR);
    return false;
  }
  if (request < (size / UNIT_SIZE + 1) * UNIT_SIZE)
  {
    CLog::Log(LOGDEBUG,
              "ERROR - had to allocate smaller data than required, extract can very well fail");
    // The spare unit must stay outside the heap size, because GlueFreeBlocks writes its list head
    // there.
    size = request - UNIT_SIZE;
  }
  m_heapSize = size;
  heapEnd = m_base + request - UNIT_SIZE;
  return true;
}

void PpmMemory::Stop()
{
  std::free(m_base);
  m_base = nullptr;
  m_heapSize = 0;
  text = unitsStart = heapEnd = m_loUnit = m_hiUnit = nullptr;
}

// Lays out the heap: text grows up from the base, and about seven eighths above it are for units.
// A heap of 1048576 bytes gets 917448 for units and 131128 for text. The gap between m_loUnit and
// m_hiUnit is used from both ends.
void PpmMemory::Init()
{
  std::memset(m_freeList, 0, sizeof(m_freeList));
  text = m_base;
  m_hiUnit = m_base + m_heapSize;
  const size_t diff = UNIT_SIZE * (m_heapSize / 8 / UNIT_SIZE * 7);
  m_loUnit = unitsStart = m_hiUnit - diff;
  m_glueCount = 0;
}

// The link goes into bytes 4 to 7 of the freed block, so whatever the caller still needs from it
// must be copied out beforehand.
void PpmMemory::InsertNode(uint8_t* node, int index)
{
  std::memcpy(node + 4, &m_freeList[index], 4);
  m_freeList[index] = Offset(node);
}

// The list must not be empty; the callers test its head against 0 first.
uint8_t* PpmMemory::RemoveNode(int index)
{
  uint8_t* node = Pointer(m_freeList[index]);
  std::memcpy(&m_freeList[index], node + 4, 4);
  return node;
}

// Keeps the front of the block and frees the tail, in two pieces if no class fits exactly. Cutting
// 12 units down to 1 leaves 11, which go back as 10 and 1.
void PpmMemory::SplitBlock(uint8_t* block, int oldIndex, int newIndex)
{
  int diff = m_indexToUnits[oldIndex] - m_indexToUnits[newIndex];
  uint8_t* p = block + m_indexToUnits[newIndex] * UNIT_SIZE;
  int i = UnitsToIndex(diff);
  if (m_indexToUnits[i] != diff)
  {
    InsertNode(p, --i);
    p += m_indexToUnits[i] * UNIT_SIZE;
    diff -= m_indexToUnits[i];
  }
  InsertNode(p, UnitsToIndex(diff));
}

// Joins neighbouring free blocks so that larger requests can be met again: the class lists are
// drained into one doubly linked list, neighbours are merged there, and the results are cut back
// into class sizes.
void PpmMemory::GlueFreeBlocks()
{
  // The spare unit past the heap heads the list of free blocks and, by its
  // stamp, ends every run of neighbours.
  uint8_t* head = m_base + m_heapSize;
  const uint32_t headRef = Offset(head);
  Block(head)->stamp = 0;
  Block(head)->next = Block(head)->prev = headRef;
  // The unused gap is on no list, so its first unit is stamped as not free; a stale stamp there
  // could otherwise be merged into the block below it.
  if (m_loUnit != m_hiUnit)
    Block(m_loUnit)->stamp = 0;

  for (int i = 0; i < N_INDEXES; ++i)
  {
    while (m_freeList[i] != 0)
    {
      FreeBlock* block = Block(RemoveNode(i));
      const uint32_t ref = Offset(block);
      block->next = Block(head)->next;
      block->prev = headRef;
      Block(Pointer(Block(head)->next))->prev = ref;
      Block(head)->next = ref;
      block->stamp = FREE_STAMP;
      block->units = m_indexToUnits[i];
    }
  }
  for (uint32_t ref = Block(head)->next; ref != headRef; ref = Block(Pointer(ref))->next)
  {
    FreeBlock* block = Block(Pointer(ref));
    while (true)
    {
      FreeBlock* neighbour = Block(Pointer(ref) + block->units * UNIT_SIZE);
      // The sum has to fit the 16-bit units field.
      if (neighbour->stamp != FREE_STAMP || block->units + neighbour->units >= 0x10000)
        break;
      Block(Pointer(neighbour->prev))->next = neighbour->next;
      Block(Pointer(neighbour->next))->prev = neighbour->prev;
      block->units = static_cast<uint16_t>(block->units + neighbour->units);
    }
  }
  while (Block(head)->next != headRef)
  {
    uint8_t* p = Pointer(Block(head)->next);
    FreeBlock* block = Block(p);
    Block(head)->next = block->next;
    Block(Pointer(block->next))->prev = headRef;
    int units = block->units;
    for (; units > 128; units -= 128, p += 128 * UNIT_SIZE)
      InsertNode(p, N_INDEXES - 1);
    // A size between classes is split in two: 5 units become a block of 4 and one of 1. The
    // leftover k is at most 3, and for such sizes the class index is simply k - 1.
    int i = UnitsToIndex(units);
    if (m_indexToUnits[i] != units)
    {
      const int k = units - m_indexToUnits[--i];
      InsertNode(p + (units - k) * UNIT_SIZE, k - 1);
    }
    InsertNode(p, i);
  }
}

// Slow path once the exact list and the gap have failed: glue if due, then split a larger block,
// and last take space from below unitsStart. The glue counter drops only when no larger block
// exists, so gluing runs once in a while rather than on every miss. Null means the heap is full.
uint8_t* PpmMemory::AllocUnitsRare(int index)
{
  if (m_glueCount == 0)
  {
    m_glueCount = 255;
    GlueFreeBlocks();
    if (m_freeList[index] != 0)
      return RemoveNode(index);
  }
  int i = index;
  do
  {
    if (++i == N_INDEXES)
    {
      --m_glueCount;
      const size_t bytes = m_indexToUnits[index] * UNIT_SIZE;
      // The strict comparison keeps at least one byte between text and the units.
      if (static_cast<size_t>(unitsStart - text) > bytes)
      {
        unitsStart -= bytes;
        return unitsStart;
      }
      return nullptr;
    }
  } while (m_freeList[i] == 0);
  uint8_t* block = RemoveNode(i);
  SplitBlock(block, i, index);
  return block;
}

// Contexts come off the top of the gap while AllocUnits takes from its bottom. Both move by whole
// units, so testing for equality is enough to see that the gap is used up.
uint8_t* PpmMemory::AllocContext()
{
  if (m_hiUnit != m_loUnit)
    return m_hiUnit -= UNIT_SIZE;
  if (m_freeList[0] != 0)
    return RemoveNode(0);
  return AllocUnitsRare(0);
}

uint8_t* PpmMemory::AllocUnits(int units)
{
  const int index = UnitsToIndex(units);
  if (m_freeList[index] != 0)
    return RemoveNode(index);
  const size_t bytes = m_indexToUnits[index] * UNIT_SIZE;
  if (bytes <= static_cast<size_t>(m_hiUnit - m_loUnit))
  {
    uint8_t* block = m_loUnit;
    m_loUnit += bytes;
    return block;
  }
  return AllocUnitsRare(index);
}

// Growing from 5 to 6 units stays within one class and returns the same block; 4 to 5 moves it. On
// null the old block is untouched.
uint8_t* PpmMemory::ExpandUnits(uint8_t* old, int oldUnits)
{
  const int i0 = UnitsToIndex(oldUnits);
  const int i1 = UnitsToIndex(oldUnits + 1);
  if (i0 == i1)
    return old;
  uint8_t* block = AllocUnits(oldUnits + 1);
  if (block != nullptr)
  {
    std::memcpy(block, old, oldUnits * UNIT_SIZE);
    InsertNode(old, i0);
  }
  return block;
}

// Prefers a ready block of the smaller class, which returns the old one whole; otherwise the old
// block is split in place. The block may move, so the caller must store the result.
uint8_t* PpmMemory::ShrinkUnits(uint8_t* old, int oldUnits, int newUnits)
{
  const int i0 = UnitsToIndex(oldUnits);
  const int i1 = UnitsToIndex(newUnits);
  if (i0 == i1)
    return old;
  if (m_freeList[i1] != 0)
  {
    uint8_t* block = RemoveNode(i1);
    std::memcpy(block, old, newUnits * UNIT_SIZE);
    InsertNode(old, i0);
    return block;
  }
  SplitBlock(old, i0, i1);
  return old;
}

void PpmMemory::FreeUnits(uint8_t* block, int units)
{
  InsertNode(block, UnitsToIndex(units));
}

// Doubling summ along with shift keeps the estimate level but makes it adapt more slowly. From
// shift 3, the next period is 24 updates. Once shift reaches PERIOD_BITS nothing changes, which is
// how m_dummySee2 stays fixed.
void PpmModel::See2Context::Update()
{
  if (shift < PERIOD_BITS && --count == 0)
  {
    summ = static_cast<uint16_t>(summ + summ);
    count = static_cast<uint8_t>(3 << shift++);
  }
}

PpmModel::PpmModel() = default;

PpmModel::~PpmModel() = default;

void PpmModel::Stop()
{
  m_memory.Stop();
  m_minContext = m_maxContext = nullptr;
  m_foundState = nullptr;
}

PpmContext* PpmModel::Context(uint32_t offset) const
{
  return reinterpret_cast<PpmContext*>(m_memory.Pointer(offset));
}

PpmState* PpmModel::Stats(const PpmContext* context) const
{
  return reinterpret_cast<PpmState*>(m_memory.Pointer(context->stats));
}

PpmContext* PpmModel::Suffix(const PpmContext* context) const
{
  return Context(context->suffix);
}

// Contexts lie above the text, so a successor that still points into the text fails here, and so
// does a suffix of 0.
bool PpmModel::ValidContext(const PpmContext* context) const
{
  const auto* p = reinterpret_cast<const uint8_t*>(context);
  return p != nullptr && p > m_memory.text && p <= m_memory.heapEnd;
}

void PpmModel::RestartModel()
{
  std::memset(m_charMask, 0, sizeof(m_charMask));
  m_memory.Init();
  // Order 6 gives -7, and any order from 12 up gives -13. While m_runLength is negative,
  // DecodeBinSymbol uses the upper half of its table columns.
  m_initRL = -(m_maxOrder < 12 ? m_maxOrder : 12) - 1;
  m_minContext = m_maxContext = reinterpret_cast<PpmContext*>(m_memory.AllocContext());
  m_minContext->suffix = 0;
  m_orderFall = m_maxOrder;
  m_minContext->numStats = 256;
  // Each of the 256 symbols counts 1, and the one left over is the share of the escape.
  m_minContext->summFreq = 257;
  auto* stats = reinterpret_cast<PpmState*>(m_memory.AllocUnits(256 / 2));
  m_foundState = stats;
  m_minContext->stats = m_memory.Offset(stats);
  m_runLength = m_initRL;
  m_prevSuccess = 0;
  for (int i = 0; i < 256; ++i)
  {
    stats[i].symbol = static_cast<uint8_t>(i);
    stats[i].freq = 1;
    stats[i].SetSuccessor(0);
  }
  // Starting probabilities out of 16384, closer to certain for higher frequencies: with k = 0, i =
  // 0 gives 16384 - 15581 / 2 = 8594 and i = 127 gives 16264.
  for (int i = 0; i < 128; ++i)
    for (int k = 0; k < 8; ++k)
      for (int m = 0; m < 64; m += 8)
        m_binSumm[i][k + m] = static_cast<uint16_t>(BIN_SCALE - INIT_BIN_ESC[k] / (i + 2));
  for (int i = 0; i < 25; ++i)
    for (int k = 0; k < 16; ++k)
    {
      m_see2[i][k].shift = PERIOD_BITS - 4;
      m_see2[i][k].summ = static_cast<uint16_t>((5 * i + 10) << m_see2[i][k].shift);
      m_see2[i][k].count = 4;
    }
}

// Fills the fixed lookup tables as well as the model. A restart for lack of memory needs only
// RestartModel, since those tables do not change while decoding.
void PpmModel::StartModel(int maxOrder)
{
  m_escCount = 1;
  m_maxOrder = maxOrder;
  RestartModel();
  m_ns2BSIndex[0] = 2 * 0;
  m_ns2BSIndex[1] = 2 * 1;
  std::memset(m_ns2BSIndex + 2, 2 * 2, 9);
  std::memset(m_ns2BSIndex + 11, 2 * 3, 256 - 11);
  int i = 0;
  for (; i < 3; ++i)
    m_ns2Index[i] = static_cast<uint8_t>(i);
  // Each value covers one entry more than the one before: 3 once, 4 twice, 5 three times. The last
  // is 24, which matches the 25 rows of m_see2.
  for (int m = i, k = 1, step = 1; i < 256; ++i)
  {
    m_ns2Index[i] = static_cast<uint8_t>(m);
    if (--k == 0)
    {
      k = ++step;
      ++m;
    }
  }
  std::memset(m_hb2Flag, 0, 0x40);
  std::memset(m_hb2Flag + 0x40, 0x08, 0x100 - 0x40);
  m_dummySee2.shift = PERIOD_BITS;
  m_dummySee2.summ = 0;
  m_dummySee2.count = 64;
}

// A symbol is masked when its mark equals m_escCount, so changing the counter unmasks everything
// at once. When the counter comes back to 0, old marks could match again and have to be wiped.
void PpmModel::ClearMask()
{
  m_escCount = 1;
  std::memset(m_charMask, 0, sizeof(m_charMask));
}

// The input order is fixed: flags, memory size if 0x20 is set, escape byte if 0x40 is set, then
// the bytes the coder loads. Without 0x20 the block continues the existing model, so it fails if
// there is none.
bool PpmModel::ReadBlockHeader(Decompressor& source, int& escape, size_t memoryCap)
{
  const int flags = source.ReadPpmByte();
  const bool reset = (flags & 0x20) != 0;
  int maxMB = 0;
  if (reset)
    maxMB = source.ReadPpmByte();
  else if (!m_memory.HasHeap() || m_minContext == nullptr)
    return false;
  if ((flags & 0x40) != 0)
    escape = source.ReadPpmByte();
  m_coder.Init(source);
  if (reset)
  {
    // Orders above 16 go in steps of 3: flag bits 0x13 give 20 and thus 28, and 0x1F gives 32 and
    // thus 64, which is MAX_O. Order 1 is refused.
    int maxOrder = (flags & 0x1F) + 1;
    if (maxOrder > 16)
      maxOrder = 16 + (maxOrder - 16) * 3;
    if (maxOrder == 1)
    {
      Stop();
      return false;
    }
    size_t size = static_cast<size_t>(maxMB + 1) << 20;
    if (memoryCap != 0 && size > memoryCap)
      size = memoryCap;
    if (!m_memory.Start(size))
    {
      Stop();
      return false;
    }
    StartModel(maxOrder);
  }
  return m_minContext != nullptr;
}

// Halves the frequencies of the current context, keeps its states sorted and drops those that
// reach 0. The array may shrink or move, so m_foundState is set anew on each way out.
void PpmModel::Rescale()
{
  PpmContext* context = m_minContext;
  const int oldNumStats = context->numStats;
  int i = context->numStats - 1;
  PpmState* stats = Stats(context);
  PpmState* p = m_foundState;
  // Brings the found state to the front, leaving p equal to stats for the loop below.
  for (; p != stats; --p)
    std::swap(p[0], p[-1]);
  stats->freq = static_cast<uint8_t>(stats->freq + 4);
  context->summFreq = static_cast<uint16_t>(context->summFreq + 4);
  int escFreq = context->summFreq - p->freq;
  // At full order, frequencies round down and a count of 1 dies out; after an escape the adder
  // rounds them up, so 1 stays 1.
  const int adder = m_orderFall != 0;
  p->freq = static_cast<uint8_t>((p->freq + adder) >> 1);
  context->summFreq = p->freq;
  do
  {
    escFreq -= (++p)->freq;
    p->freq = static_cast<uint8_t>((p->freq + adder) >> 1);
    context->summFreq = static_cast<uint16_t>(context->summFreq + p->freq);
    if (p[0].freq > p[-1].freq)
    {
      PpmState* p1 = p;
      const PpmState tmp = *p1;
      do
        p1[0] = p1[-1];
      while (--p1 != stats && tmp.freq > p1[-1].freq);
      *p1 = tmp;
    }
  } while (--i);
  // The states are sorted, so the zeros sit at the end. Each one removed adds 1 to the escape
  // share.
  if (p->freq == 0)
  {
    do
      ++i;
    while ((--p)->freq == 0);
    escFreq += i;
    context->numStats = static_cast<uint16_t>(context->numStats - i);
    if (context->numStats == 1)
    {
      // The survivor is copied first, because freeing the array writes a link into it and the
      // inline state overwrites context->stats.
      PpmState tmp = *stats;
      do
      {
        tmp.freq = static_cast<uint8_t>(tmp.freq - (tmp.freq >> 1));
        escFreq >>= 1;
      } while (escFreq > 1);
      m_memory.FreeUnits(reinterpret_cast<uint8_t*>(stats), (oldNumStats + 1) >> 1);
      m_foundState = &context->OneState();
      *m_foundState = tmp;
      return;
    }
  }
  // Keeps half of the escape share, rounded up: 5 becomes 3.
  escFreq -= escFreq >> 1;
  context->summFreq = static_cast<uint16_t>(context->summFreq + escFreq);
  const int n0 = (oldNumStats + 1) >> 1;
  const int n1 = (context->numStats + 1) >> 1;
  if (n0 != n1)
    context->stats = m_memory.Offset(
        m_memory.ShrinkUnits(reinterpret_cast<uint8_t*>(stats), n0, n1));
  m_foundState = Stats(context);
}

// Gives the found symbol real child contexts along the suffix chain. It collects states whose
// successor is still the same text position, stops at the first with another successor, then
// builds one child for each. With skip, the caller links m_foundState itself; first saves
// searching the nearest suffix. Null makes UpdateModel restart the model.
PpmContext* PpmModel::CreateSuccessors(bool skip, PpmState* first)
{
  PpmContext* context = m_minContext;
  const uint32_t upBranch = m_foundState->Successor();
  PpmState* states[MAX_O];
  int count = 0;
  PpmState* p = nullptr;
  if (!skip)
  {
    states[count++] = m_foundState;
    if (context->suffix == 0)
      goto noLoop;
  }
  if (first != nullptr)
  {
    p = first;
    context = Suffix(context);
    goto loopEntry;
  }
  do
  {
    context = Suffix(context);
    if (context->numStats != 1)
    {
      p = Stats(context);
      while (p->symbol != m_foundState->symbol)
        ++p;
    }
    else
    {
      p = &context->OneState();
    }
  loopEntry:
    if (p->Successor() != upBranch)
    {
      context = Context(p->Successor());
      break;
    }
    if (count >= MAX_O)
      return nullptr;
    states[count++] = p;
  } while (context->suffix != 0);
noLoop:
  if (count == 0)
    return context;

  if (!ValidContext(context) || upBranch == 0)
    return nullptr;
  PpmState upState;
  // The text position holds the symbol that came next last time, so each child predicts that
  // symbol and points to the text after it.
  upState.symbol = *m_memory.Pointer(upBranch);
  upState.SetSuccessor(upBranch + 1);
  if (context->numStats != 1)
  {
    p = Stats(context);
    while (p->symbol != upState.symbol)
      ++p;
    // Estimates the child's frequency from how the symbol fares in the parent. With s0 = 10, a cf
    // of 1 gives 1, 3 gives 2 and 10 gives 3.
    const uint32_t cf = p->freq - 1u;
    const uint32_t s0 = context->summFreq - context->numStats - cf;
    upState.freq = static_cast<uint8_t>(
        1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((2 * cf + 3 * s0 - 1) / (2 * s0))));
  }
  else
  {
    upState.freq = context->OneState().freq;
  }
  // Works from the shortest context to the longest, because each new child is the suffix of the
  // next.
  do
  {
    auto* child = reinterpret_cast<PpmContext*>(m_memory.AllocContext());
    if (child == nullptr)
      return nullptr;
    child->numStats = 1;
    child->OneState() = upState;
    child->suffix = m_memory.Offset(context);
    states[--count]->SetSuccessor(m_memory.Offset(child));
    context = child;
  } while (count != 0);
  return context;
}

// Learns the decoded symbol: raises its count in the next shorter context, settles its successor,
// then adds it to every context from m_maxContext down to, but not including, m_minContext. If an
// allocation fails or the text area fills up, the model restarts and the symbol already decoded
// stays valid.
void PpmModel::UpdateModel()
{
  const PpmState fs = *m_foundState;
  PpmState* p = nullptr;
  PpmContext* context = nullptr;
  uint32_t successor = 0;
  uint32_t fsSuccessor = fs.Successor();
  int ns = 0;
  uint32_t s0 = 0;

  if (fs.freq < MAX_FREQ / 4 && m_minContext->suffix != 0)
  {
    context = Suffix(m_minContext);
    if (context->numStats != 1)
    {
      p = Stats(context);
      if (p->symbol != fs.symbol)
      {
        do
          ++p;
        while (p->symbol != fs.symbol);
        // Moving up one place keeps the more frequent state in front; p has to follow, since
        // CreateSuccessors receives it.
        if (p[0].freq >= p[-1].freq)
        {
          std::swap(p[0], p[-1]);
          --p;
        }
      }
      if (p->freq < MAX_FREQ - 9)
      {
        p->freq = static_cast<uint8_t>(p->freq + 2);
        context->summFreq = static_cast<uint16_t>(context->summFreq + 2);
      }
    }
    else
    {
      p = &context->OneState();
      p->freq = static_cast<uint8_t>(p->freq + (p->freq < 32));
    }
  }
  if (m_orderFall == 0)
  {
    m_minContext = m_maxContext = CreateSuccessors(true, p);
    if (m_minContext == nullptr)
      goto restartModel;
    m_foundState->SetSuccessor(m_memory.Offset(m_minContext));
    return;
  }
  *m_memory.text++ = fs.symbol;
  successor = m_memory.Offset(m_memory.text);
  if (m_memory.text >= m_memory.unitsStart)
    goto restartModel;
  if (fsSuccessor != 0)
  {
    // Offsets up to the end of the text are raw text positions; real contexts lie higher. Such a
    // successor is turned into contexts now.
    if (fsSuccessor <= successor)
    {
      PpmContext* created = CreateSuccessors(false, p);
      if (created == nullptr)
        goto restartModel;
      fsSuccessor = m_memory.Offset(created);
    }
    if (--m_orderFall == 0)
    {
      // Back at full order, the new states can point straight to the context instead of the text,
      // so the byte just appended is given back if the loop below has contexts to extend.
      successor = fsSuccessor;
      m_memory.text -= (m_maxContext != m_minContext);
    }
  }
  else
  {
    m_foundState->SetSuccessor(successor);
    fsSuccessor = m_memory.Offset(m_minContext);
  }

  ns = m_minContext->numStats;
  s0 = m_minContext->summFreq - ns - (fs.freq - 1u);
  for (context = m_maxContext; context != m_minContext; context = Suffix(context))
  {
    int ns1 = context->numStats;
    if (ns1 != 1)
    {
      // Two states fill a unit, so an even count means a full array: 4 states occupy 2 units and a
      // fifth needs a third.
      if ((ns1 & 1) == 0)
      {
        uint8_t* stats = m_memory.ExpandUnits(m_memory.Pointer(context->stats), ns1 >> 1);
        if (stats == nullptr)
          goto restartModel;
        context->stats = m_memory.Offset(stats);
      }
      context->summFreq = static_cast<uint16_t>(
          context->summFreq + (2 * ns1 < ns) +
          2 * ((4 * ns1 <= ns) & (context->summFreq <= 8 * ns1)));
    }
    else
    {
      auto* stats = reinterpret_cast<PpmState*>(m_memory.AllocUnits(1));
      if (stats == nullptr)
        goto restartModel;
      *stats = context->OneState();
      // The inline state overlaps this field, so it must already have been copied to the new
      // array.
      context->stats = m_memory.Offset(stats);
      if (stats->freq < MAX_FREQ / 4 - 1)
        stats->freq = static_cast<uint8_t>(stats->freq + stats->freq);
      else
        stats->freq = MAX_FREQ - 4;
      context->summFreq = static_cast<uint16_t>(stats->freq + m_initEsc + (ns > 3));
    }
    // Picks a starting frequency from 1 to 7 by comparing the symbol's share in the shorter
    // context with this one. With fs.freq = 2, summFreq = 10 and s0 = 6, cf is 64 and sf is 16,
    // which gives 3.
    uint32_t cf = 2 * fs.freq * (context->summFreq + 6u);
    const uint32_t sf = s0 + context->summFreq;
    if (cf < 6 * sf)
    {
      cf = 1 + (cf > sf) + (cf >= 4 * sf);
      context->summFreq = static_cast<uint16_t>(context->summFreq + 3);
    }
    else
    {
      cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
      context->summFreq = static_cast<uint16_t>(context->summFreq + cf);
    }
    PpmState* added = Stats(context) + ns1;
    added->SetSuccessor(successor);
    added->symbol = fs.symbol;
    added->freq = static_cast<uint8_t>(cf);
    context->numStats = static_cast<uint16_t>(++ns1);
  }
  m_maxContext = m_minContext = Context(fsSuccessor);
  return;

restartModel:
  // Out of model memory: start over in the same heap.
  RestartModel();
  // Zero makes DecodeByte call ClearMask, since the old marks no longer apply.
  m_escCount = 0;
}

// Looks at p[-1], so p must not be the first state; DecodeSymbol1 handles that one itself.
void PpmModel::Update1(PpmState* p)
{
  m_foundState = p;
  p->freq = static_cast<uint8_t>(p->freq + 4);
  m_minContext->summFreq = static_cast<uint16_t>(m_minContext->summFreq + 4);
  if (p[0].freq > p[-1].freq)
  {
    std::swap(p[0], p[-1]);
    m_foundState = --p;
    if (p->freq > MAX_FREQ)
      Rescale();
  }
}

// Used after an escape. Raising m_escCount lifts all masks for the next symbol.
void PpmModel::Update2(PpmState* p)
{
  m_foundState = p;
  p->freq = static_cast<uint8_t>(p->freq + 4);
  m_minContext->summFreq = static_cast<uint16_t>(m_minContext->summFreq + 4);
  if (p->freq > MAX_FREQ)
    Rescale();
  ++m_escCount;
  m_runLength = m_initRL;
}

// Decodes in a context with several states by walking their cumulative frequencies. Success sets
// m_foundState; an escape leaves it null and masks all symbols seen here. False means the data
// cannot be decoded.
bool PpmModel::DecodeSymbol1()
{
  PpmContext* context = m_minContext;
  PpmState* p = Stats(context);
  m_coder.scale = context->summFreq;
  if (m_coder.scale == 0)
    return false;
  const uint32_t count = m_coder.GetCurrentCount();
  if (count >= m_coder.scale)
    return false;
  uint32_t hiCnt = p->freq;
  if (count < hiCnt)
  {
    m_coder.highCount = hiCnt;
    m_prevSuccess = 2 * hiCnt > m_coder.scale;
    m_runLength += m_prevSuccess;
    m_foundState = p;
    hiCnt += 4;
    p->freq = static_cast<uint8_t>(hiCnt);
    context->summFreq = static_cast<uint16_t>(context->summFreq + 4);
    if (hiCnt > MAX_FREQ)
      Rescale();
    m_coder.lowCount = 0;
    return true;
  }
  if (m_foundState == nullptr)
    return false;
  m_prevSuccess = 0;
  int i = context->numStats - 1;
  while ((hiCnt += (++p)->freq) <= count)
  {
    if (--i == 0)
    {
      // The flag comes from the previously found symbol, so it has to be read before m_foundState
      // is cleared.
      m_hiBitsFlag = m_hb2Flag[m_foundState->symbol];
      m_coder.lowCount = hiCnt;
      m_charMask[p->symbol] = m_escCount;
      i = (m_numMasked = context->numStats) - 1;
      m_foundState = nullptr;
      do
        m_charMask[(--p)->symbol] = m_escCount;
      while (--i);
      m_coder.highCount = m_coder.scale;
      return true;
    }
  }
  m_coder.highCount = hiCnt;
  m_coder.lowCount = hiCnt - p->freq;
  Update1(p);
  return true;
}

// Decodes in a context with one state, where a table entry holds the probability of that state out
// of 16384. The entry is adjusted after each use.
bool PpmModel::DecodeBinSymbol()
{
  PpmContext* context = m_minContext;
  PpmState& rs = context->OneState();
  const PpmContext* suffix = Suffix(context);
  if (m_foundState == nullptr || !ValidContext(suffix) || rs.freq == 0 || rs.freq > 128)
    return false;
  m_hiBitsFlag = m_hb2Flag[m_foundState->symbol];
  uint16_t& bs = m_binSumm[rs.freq - 1][m_prevSuccess +
                                        m_ns2BSIndex[(suffix->numStats - 1) & 0xFF] + m_hiBitsFlag +
                                        2 * m_hb2Flag[rs.symbol] + ((m_runLength >> 26) & 0x20)];
  if (m_coder.GetCurrentShiftCount(TOT_BITS) < bs)
  {
    m_foundState = &rs;
    rs.freq = static_cast<uint8_t>(rs.freq + (rs.freq < 128));
    m_coder.lowCount = 0;
    m_coder.highCount = bs;
    // Moves the entry towards the outcome, after the coder has taken the old value: 8594 rises to
    // 8655 on a hit and falls to 8527 on an escape.
    bs = static_cast<uint16_t>(bs + INTERVAL - GetMean(bs));
    m_prevSuccess = 1;
    ++m_runLength;
    return true;
  }
  m_coder.lowCount = bs;
  bs = static_cast<uint16_t>(bs - GetMean(bs));
  m_coder.highCount = BIN_SCALE;
  m_initEsc = EXP_ESCAPE[bs >> 10];
  m_numMasked = 1;
  m_charMask[rs.symbol] = m_escCount;
  m_prevSuccess = 0;
  m_foundState = nullptr;
  return true;
}

// Chooses the adaptive escape estimate for the number of unmasked symbols and puts it in scale.
// The 256-symbol context has nothing shorter to escape to and uses the fixed dummy.
PpmModel::See2Context* PpmModel::MakeEscFreq2(int diff)
{
  PpmContext* context = m_minContext;
  if (context->numStats == 256)
  {
    m_coder.scale = 1;
    return &m_dummySee2;
  }
  const PpmContext* suffix = Suffix(context);
  See2Context* see = m_see2[m_ns2Index[(diff - 1) & 0xFF]] +
                     (diff < suffix->numStats - context->numStats) +
                     2 * (context->summFreq < 11 * context->numStats) + 4 * (m_numMasked > diff) +
                     m_hiBitsFlag;
  m_coder.scale = see->GetMean();
  return see;
}

// Decodes after an escape, counting only symbols not already ruled out by longer contexts. The
// escape estimate sits above their summed frequencies, so a target from hiCnt up is another
// escape.
bool PpmModel::DecodeSymbol2()
{
  PpmContext* context = m_minContext;
  int i = context->numStats - m_numMasked;
  if (i <= 0 || (context->numStats != 256 && !ValidContext(Suffix(context))))
    return false;
  See2Context* see = MakeEscFreq2(i);
  PpmState* states[256];
  int count = 0;
  PpmState* p = Stats(context) - 1;
  PpmState* const end = Stats(context) + context->numStats;
  uint32_t hiCnt = 0;
  do
  {
    do
      ++p;
    while (p < end && m_charMask[p->symbol] == m_escCount);
    if (p >= end)
      return false;
    hiCnt += p->freq;
    states[count++] = p;
  } while (--i);
  m_coder.scale += hiCnt;
  const uint32_t target = m_coder.GetCurrentCount();
  if (target >= m_coder.scale)
    return false;
  int k = 0;
  p = states[0];
  if (target < hiCnt)
  {
    hiCnt = 0;
    while ((hiCnt += p->freq) <= target)
      p = states[++k];
    m_coder.highCount = hiCnt;
    m_coder.lowCount = hiCnt - p->freq;
    see->Update();
    Update2(p);
    return true;
  }
  m_coder.lowCount = hiCnt;
  m_coder.highCount = m_coder.scale;
  for (int j = 0; j < count; ++j)
    m_charMask[states[j]->symbol] = m_escCount;
  // A further escape raises the estimate by the whole scale, making escapes likelier in similar
  // contexts.
  see->summ = static_cast<uint16_t>(see->summ + m_coder.scale);
  m_numMasked = context->numStats;
  return true;
}

// Returns the next symbol, 0 to 255, or -1 when the model is absent or the data is damaged.
int PpmModel::DecodeByte()
{
  if (!m_memory.HasHeap() || !ValidContext(m_minContext))
    return -1;
  if (m_minContext->numStats != 1)
  {
    const auto* stats = reinterpret_cast<const uint8_t*>(Stats(m_minContext));
    if (stats <= m_memory.text || stats > m_memory.heapEnd || !DecodeSymbol1())
      return -1;
  }
  else if (!DecodeBinSymbol())
  {
    return -1;
  }
  m_coder.Decode();
  while (m_foundState == nullptr)
  {
    m_coder.Normalize();
    // A suffix with just as many symbols as are masked can offer nothing new, so it is passed
    // over. Each step down is counted in m_orderFall.
    do
    {
      ++m_orderFall;
      m_minContext = Suffix(m_minContext);
      if (!ValidContext(m_minContext))
        return -1;
    } while (m_minContext->numStats == m_numMasked);
    if (!DecodeSymbol2())
      return -1;
    m_coder.Decode();
  }
  // Read before UpdateModel, which may move states or restart the model.
  const int symbol = m_foundState->symbol;
  // At full order with a real context as successor, the model just follows the link and skips the
  // update.
  if (m_orderFall == 0 && m_foundState->Successor() > m_memory.Offset(m_memory.text))
  {
    m_minContext = m_maxContext = Context(m_foundState->Successor());
  }
  else
  {
    UpdateModel();
    if (m_escCount == 0)
      ClearMask();
  }
  m_coder.Normalize();
  return symbol;
}

} // namespace RarPort
