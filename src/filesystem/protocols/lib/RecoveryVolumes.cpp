/*
 * Rebuilds missing or damaged volumes of a multi-volume archive from its .rev parity files, by
 * Reed-Solomon erasure decoding over GF(256). Restore finds the set, puts the data volumes and
 * then the parity volumes into m_slots, and decodes one word per byte offset, with one byte from
 * each slot. Results go to .tmp files, which take the real names only after ValidVolume accepts
 * them. ReedSolomon needs Init before Decode, and keeps the erasure locator between calls, so the
 * erasures and the length must stay the same until the next Init.
 */
#include "filesystem/protocols/lib/RecoveryVolumes.h"

#include "core/Log.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/lib/Archive.h"
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/RarCrc.h"
#include "filesystem/protocols/lib/RarNames.h"
#include "filesystem/protocols/lib/VolumeChange.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace RarPort
{

namespace
{

// Logarithms turn a product into a sum: exp[i] is alpha^i with alpha = 2, and log is its inverse
// for nonzero values.
struct GaloisTables
{
  std::array<uint8_t, 512> exp{};
  std::array<int, 256> log{};
};

constexpr GaloisTables BuildGalois()
{
  GaloisTables t;
  uint32_t x = 1;
  for (int i = 0; i < 255; ++i)
  {
    t.exp[static_cast<size_t>(i)] = static_cast<uint8_t>(x);
    t.log[x] = i;
    x <<= 1;
    // Reduces by the field polynomial when bit 8 appears: alpha^8 is 0x100 ^ 0x11D = 0x1D.
    if ((x & 0x100) != 0)
      x ^= 0x11D;
  }
  // Doubled, so sums of two logarithms need no reduction.
  for (int i = 255; i < 512; ++i)
    t.exp[static_cast<size_t>(i)] = t.exp[static_cast<size_t>(i - 255)];
  // Zero has no logarithm; this entry is a filler, and Mul and Div test for zero before they look
  // anything up.
  t.log[0] = 0;
  return t;
}

constexpr GaloisTables gf = BuildGalois();

uint8_t Mul(uint8_t a, uint8_t b)
{
  if (a == 0 || b == 0)
    return 0;
  // The sum is at most 254 + 254 = 508, inside the doubled table. 0x80 times 2 looks up 7 + 1 = 8
  // and gives 0x1D.
  return gf.exp[static_cast<size_t>(gf.log[a] + gf.log[b])];
}

uint8_t Div(uint8_t a, uint8_t b)
{
  if (a == 0 || b == 0)
    return 0;
  // Adding 255, a full cycle of alpha, keeps the index positive when b has the larger logarithm.
  return gf.exp[static_cast<size_t>(gf.log[a] + 255 - gf.log[b])];
}

// Takes negative exponents too, which Decode uses for inverses: -3 becomes 252.
uint8_t Power(int exponent)
{
  return gf.exp[static_cast<size_t>(((exponent % 255) + 255) % 255)];
}

// The polynomial (coefficient i for x^i) at x.
uint8_t Evaluate(const std::vector<uint8_t>& poly, uint8_t x)
{
  // Horner's rule, from the highest coefficient down.
  uint8_t value = 0;
  for (size_t i = poly.size(); i > 0; --i)
    value = static_cast<uint8_t>(Mul(value, x) ^ poly[i - 1]);
  return value;
}

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
  const size_t n = std::strlen(suffix);
  return text.size() >= n && CompareNoCase(text.substr(text.size() - n), suffix) == 0;
}

bool IsDigit(char c)
{
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// "name3_2_1.rev": D, R and k before ".rev"; false unless there are three
// digit groups joined by '_'.
bool OldStyleNumbers(const std::string& name, int& d, int& r, int& k)
{
  if (!EndsWithNoCase(name, ".rev"))
    return false;
  size_t end = name.size() - 4;
  int numbers[3] = {};
  for (int n = 2; n >= 0; --n)
  {
    size_t begin = end;
    while (begin > 0 && IsDigit(name[begin - 1]))
      --begin;
    // At most three digits a group, which also keeps std::stoi in range; a name such as
    // "vol2024_2_1.rev" is therefore refused.
    if (begin == end || end - begin > 3)
      return false;
    numbers[n] = std::stoi(name.substr(begin, end - begin));
    if (n > 0)
    {
      if (begin == 0 || name[begin - 1] != '_')
        return false;
      end = begin - 1;
    }
  }
  d = numbers[0];
  r = numbers[1];
  k = numbers[2];
  return true;
}

// Where the trailing digit groups (and the '_' between them) begin.
size_t DigitsStart(const std::string& stem)
{
  // "name3_2_1" gives 4, so Restore can search for "name*.*".
  size_t begin = stem.size();
  while (begin > 0 && (IsDigit(stem[begin - 1]) || stem[begin - 1] == '_'))
    --begin;
  return begin;
}

std::vector<std::string> Matching(const std::string& pattern)
{
  std::vector<std::string> names;
  CFileItemList items;
  // The volumes as files: opening them as archive folders would come back here.
  if (!XFILE::CDirectory::GetDirectory(PathUtils::GetDirectory(pattern), items, "",
                                       XFILE::LIST_NO_FILE_FOLDERS))
    return names;
  const std::string mask = PathLastComponent(pattern);
  for (int i = 0; i < items.Size(); ++i)
  {
    const std::string path = items[i]->GetPath();
    if (!items[i]->m_bIsFolder && MatchWildcard(mask, PathLastComponent(path)))
      names.push_back(path);
  }
  // Sorted, so that the first match does not depend on the order of the directory listing.
  std::sort(names.begin(), names.end());
  return names;
}

// The CRC-32 of the file's first size bytes.
uint32_t StretchCrc(File& file, int64_t size)
{
  // The position is put back at the end, because ValidVolume calls this in the middle of its walk
  // over the blocks.
  const int64_t position = file.Position();
  file.SeekTo(0);
  std::vector<uint8_t> buffer(0x10000);
  uint32_t crc = 0xFFFFFFFF;
  int64_t left = size;
  while (left > 0)
  {
    const int got = file.ReadBytes(buffer.data(),
                                   static_cast<int>(std::min<int64_t>(left, buffer.size())));
    // A file that ends early gives the CRC of the bytes it had, which then fails to match the
    // stored one.
    if (got <= 0)
      break;
    crc = RarCrc32(crc, buffer.data(), static_cast<size_t>(got));
    left -= got;
  }
  file.SeekTo(position);
  return ~crc;
}

// A volume reads whole: its headers reach an end block whose data CRC is
// right, or (before any 2.9 member) a member that goes on in the next one.
bool ValidVolume(const std::string& name, int64_t* endOfEndBlock = nullptr)
{
  Archive archive;
  if (!archive.OpenExisting(name) || !archive.Identify(true) || archive.encrypted)
    return false;
  bool seen29 = false;
  while (archive.ReadBlock() != 0)
  {
    const int type = archive.GetHeaderType();
    if (type == ENDARC_HEAD)
    {
      // Set before the CRC is checked, so the caller learns where the end block stops even when
      // the result is false.
      if (endOfEndBlock != nullptr)
        *endOfEndBlock = archive.CurBlockPos() + archive.endArcHead.headSize;
      if ((archive.endArcHead.flags & EARC_DATACRC) == 0)
        return true;
      // The stored CRC covers everything in front of the end block.
      return StretchCrc(archive, archive.CurBlockPos()) == archive.endArcHead.arcDataCrc;
    }
    if (type == FILE_HEAD)
    {
      if (archive.fileHead.unpVer >= 29)
        seen29 = true;
      // Once a member with unpVer 29 or more was seen, a split member no longer proves the volume
      // whole; only an end block does.
      if (!seen29 && (archive.fileHead.flags & LHD_SPLIT_AFTER) != 0)
        return true;
    }
    // A block that reaches past the end of the file means the volume was cut short.
    if (archive.NextBlockPos() > archive.Length())
      return false;
    archive.SkipToNextBlock();
  }
  return false;
}

} // namespace

// Must run before Decode. It also drops the cached locator, so a new set of erasures needs another
// Init.
void ReedSolomon::Init(int parityCount)
{
  m_parity = parityCount;
  // The product of (x + alpha^i) for i = 1..R, lowest coefficient first.
  m_generator.assign(1, 1);
  for (int i = 1; i <= parityCount; ++i)
  {
    // Multiplies the product so far by (x + root). With one parity volume the result is {2, 1},
    // that is x + 2.
    std::vector<uint8_t> next(m_generator.size() + 1, 0);
    const uint8_t root = Power(i);
    for (size_t j = 0; j < m_generator.size(); ++j)
    {
      next[j] ^= Mul(m_generator[j], root);
      next[j + 1] ^= m_generator[j];
    }
    m_generator = next;
  }
  m_locatorReady = false;
  m_locator.clear();
  m_rootPositions.clear();
}

// codeword[0] is the highest coefficient, so position p belongs to alpha^(length - 1 - p). The
// word is repaired in place. erasures are the positions known to be bad, and their bytes may hold
// anything.
bool ReedSolomon::Decode(uint8_t* codeword, int length, const int* erasures, int count)
{
  // The word evaluated at alpha^1..alpha^R. These are the roots of the generator, so an intact
  // word gives zeros everywhere and needs no repair.
  std::vector<uint8_t> syndromes(static_cast<size_t>(m_parity), 0);
  bool clean = true;
  for (int j = 1; j <= m_parity; ++j)
  {
    const uint8_t x = Power(j);
    uint8_t value = 0;
    for (int p = 0; p < length; ++p)
      value = static_cast<uint8_t>(Mul(value, x) ^ codeword[p]);
    syndromes[static_cast<size_t>(j - 1)] = value;
    clean = clean && value == 0;
  }
  if (clean)
    return true;

  // Built at the first word that needs repair and then reused, since finding the roots for every
  // byte offset would be costly.
  if (!m_locatorReady)
  {
    m_locator.assign(1, 1);
    for (int e = 0; e < count; ++e)
    {
      // Each erasure contributes the factor (1 + X x), where X = alpha^(length - 1 - e) for its
      // position e.
      const uint8_t x = Power(length - 1 - erasures[e]);
      std::vector<uint8_t> next(m_locator.size() + 1, 0);
      for (size_t i = 0; i < m_locator.size(); ++i)
      {
        next[i] ^= m_locator[i];
        next[i + 1] ^= Mul(m_locator[i], x);
      }
      m_locator = next;
    }
    m_rootPositions.clear();
    for (int i = 0; i < 255; ++i)
    {
      if (Evaluate(m_locator, Power(i)) != 0)
        continue;
      // The root is the inverse of alpha^(length - 1 - p).
      const int p = length - 1 - ((255 - i) % 255);
      m_rootPositions.push_back(p);
    }
    m_locatorReady = true;
  }

  // The evaluator: syndromes times locator, modulo x^R.
  std::vector<uint8_t> evaluator(static_cast<size_t>(m_parity), 0);
  for (size_t i = 0; i < evaluator.size(); ++i)
    for (size_t j = 0; j <= i && j < m_locator.size(); ++j)
      evaluator[i] ^= Mul(syndromes[i - j], m_locator[j]);
  // In a field of characteristic 2 the even terms vanish from the derivative, and the odd ones
  // keep their coefficient.
  std::vector<uint8_t> derivative;
  for (size_t i = 1; i < m_locator.size(); ++i)
    derivative.push_back((i & 1) != 0 ? m_locator[i] : 0);
  for (const int p : m_rootPositions)
  {
    if (p < 0 || p >= length)
      continue;
    // Forney's formula: the error is evaluator over derivative at the inverse of X. Take one data
    // byte 5 with parity 10 and the data byte zeroed: the syndrome is 10, the locator {1, 2}, the
    // evaluator {10} and the derivative {2}, so 10 / 2 restores 5.
    const uint8_t inverse = Power(-(length - 1 - p));
    const uint8_t value = Div(Evaluate(evaluator, inverse), Evaluate(derivative, inverse));
    codeword[p] ^= value;
  }
  return static_cast<int>(m_rootPositions.size()) <= m_parity;
}

// One strip of CHUNK bytes for each slot; slot s starts at s * CHUNK.
RecoveryVolumes::RecoveryVolumes() : m_buffer(static_cast<size_t>(SLOTS) * CHUNK) {}

RecoveryVolumes::~RecoveryVolumes() = default;

// archiveName may be a data volume or a .rev file, and archiveNameW wins when it is not empty.
// True means that every missing or damaged volume was rebuilt and renamed into place; a set with
// nothing to rebuild gives false.
bool RecoveryVolumes::Restore(RarCommandLine&, const std::string& archiveName,
                              const std::wstring& archiveNameW)
{
  std::string name = archiveNameW.empty() ? archiveName : WideToUtf8(archiveNameW);
  const bool fromRev = EndsWithNoCase(name, ".rev");
  bool oldStyle = false;
  if (fromRev)
  {
    int d = 0;
    int r = 0;
    int k = 0;
    oldStyle = OldStyleNumbers(name, d, r, k);
    const std::string stem = name.substr(0, name.size() - 4);
    // A .rev name does not tell the data volumes' extension, so files with the same stem are
    // probed until one identifies as an archive.
    const std::string pattern = stem.substr(0, DigitsStart(stem)) + "*.*";
    std::string found;
    for (const std::string& candidate : Matching(pattern))
    {
      if (EndsWithNoCase(candidate, ".rev"))
        continue;
      Archive probe;
      if (probe.OpenExisting(candidate) && probe.Identify(true))
      {
        found = candidate;
        break;
      }
    }
    if (found.empty())
      return false;
    name = found;
  }

  Archive archive;
  if (!archive.OpenExisting(name) || !archive.Identify(true) || !archive.volume)
    return false;
  // Decides how volume names are counted, both for the search pattern here and for
  // AdvanceVolumeName below.
  const bool newNumbering = archive.newNumbering && !archive.oldFormat;
  archive.CloseFile();
  const std::string first = FirstVolumeName(name, newNumbering);
  std::string base = first;
  const size_t dot = EnsureExtension(base);
  if (newNumbering)
  {
    // Strips the digits that end at the volume number, so that the pattern also matches .rev files
    // with other numbers.
    const size_t end = VolumeNumberEnd(base, dot);
    size_t begin = end;
    while (begin > FileNameStart(base) && IsDigit(base[begin - 1]))
      --begin;
    base = base.substr(0, begin);
  }
  else
  {
    base = base.substr(0, dot);
  }

  int dataCount = 0;
  int recoveryCount = 0;
  int accepted = 0;
  // A .rev name passed in has already settled the style. Otherwise the first match does:
  // "name3_2_1.rev" has two underscores in its last dotted part and is old style, "name.part1.rev"
  // has none and is new style.
  bool styleDecided = fromRev;
  for (const std::string& rev : Matching(base + "*.rev"))
  {
    if (!styleDecided)
    {
      const std::string last = PathLastComponent(rev);
      const std::string stem = last.substr(0, last.size() - 4);
      const size_t previousDot = stem.rfind('.');
      const std::string component = previousDot == std::string::npos ? stem
                                                                     : stem.substr(previousDot + 1);
      oldStyle = std::count(component.begin(), component.end(), '_') == 2;
      styleDecided = true;
    }
    auto file = std::make_unique<File>();
    if (!file->OpenExisting(rev))
      continue;
    int d = 0;
    int r = 0;
    int k = 0;
    if (oldStyle)
    {
      if (!OldStyleNumbers(PathLastComponent(rev), d, r, k))
        continue;
    }
    else
    {
      const int64_t length = file->Length();
      uint8_t tail[7];
      if (length < 7)
        continue;
      // The new style ends in seven bytes: data count, recovery count and own number, each less
      // one, then a little-endian CRC-32 of all that precedes it. 02 01 00 means three data
      // volumes, two recovery volumes, number 1.
      file->SeekTo(length - 7);
      if (file->ReadBytes(tail, 7) != 7)
        continue;
      const uint32_t stored = tail[3] | (tail[4] << 8) | (tail[5] << 16) |
                              (static_cast<uint32_t>(tail[6]) << 24);
      if (StretchCrc(*file, length - 4) != stored)
        continue;
      d = tail[0] + 1;
      r = tail[1] + 1;
      k = tail[2] + 1;
    }
    // alpha has only 255 distinct powers, so a longer word would give two positions the same
    // locator value.
    if (d < 1 || d > 255 || r < 1 || r > 255 || k < 1 || k > r || d + r > 255)
      continue;
    if (accepted == 0)
    {
      dataCount = d;
      recoveryCount = r;
    }
    else if (d != dataCount || r != recoveryCount)
    {
      // Files of different sets cannot be decoded together, so a disagreement ends the whole
      // attempt.
      return false;
    }
    // Data volumes take slots 0..d-1 and parity volumes follow: with d = 3, parity volume 1 is
    // slot 3. A second file for the same slot is ignored and not counted.
    std::unique_ptr<File>& slot = m_slots[d + k - 1];
    if (slot)
      continue;
    // Reading the tail moved the position; decoding starts at byte 0.
    file->SeekTo(0);
    slot = std::move(file);
    ++accepted;
  }
  if (accepted == 0)
    return false;

  // Which data volumes are missing or damaged; nothing is touched on disk
  // unless there are parity volumes enough to rebuild them all.
  std::vector<std::string> names(static_cast<size_t>(dataCount));
  // marked volumes get rebuilt; damaged ones among them exist on disk and are later kept aside as
  // .bad.
  std::vector<bool> marked(static_cast<size_t>(dataCount), false);
  std::vector<bool> damaged(static_cast<size_t>(dataCount), false);
  int markedCount = 0;
  std::string volume = first;
  for (int i = 0; i < dataCount; ++i)
  {
    names[static_cast<size_t>(i)] = volume;
    const bool exists = FileExists(volume);
    if (!exists || !ValidVolume(volume))
    {
      marked[static_cast<size_t>(i)] = true;
      damaged[static_cast<size_t>(i)] = exists;
      ++markedCount;
    }
    AdvanceVolumeName(volume, !newNumbering);
  }
  // The erasures are the marked volumes plus the absent parity volumes, markedCount + (R -
  // accepted), which stays within R exactly when accepted >= markedCount.
  if (markedCount == 0 || accepted < markedCount)
    return false;

  std::vector<int64_t> written(static_cast<size_t>(dataCount), 0);
  // Closes the marked slots before deleting their .tmp files, and returns false so that a failing
  // step can return its result directly.
  const auto discard = [&]() {
    for (int i = 0; i < dataCount; ++i)
    {
      if (!marked[static_cast<size_t>(i)])
        continue;
      m_slots[i].reset();
      XFILE::CFile::Delete(names[static_cast<size_t>(i)] + ".tmp");
    }
    return false;
  };
  // The length of the longest file read, data or parity; it places the seven trailing bytes of the
  // new style.
  int64_t longest = 0;
  for (int i = 0; i < dataCount; ++i)
  {
    const std::string& target = names[static_cast<size_t>(i)];
    if (!marked[static_cast<size_t>(i)])
    {
      m_slots[i] = std::make_unique<File>();
      if (!m_slots[i]->OpenExisting(target))
        return discard();
      longest = std::max(longest, m_slots[i]->Length());
      continue;
    }
    m_slots[i] = std::make_unique<File>();
    if (!m_slots[i]->CreateNew(target + ".tmp"))
    {
      CLog::Log(LOGERROR, "RarPort: cannot create %s", Redacted(target + ".tmp").c_str());
      return discard();
    }
  }
  for (int s = dataCount; s < dataCount + recoveryCount; ++s)
    if (m_slots[s])
      longest = std::max(longest, m_slots[s]->Length());

  const int total = dataCount + recoveryCount;
  // Fixed for the whole run, as the locator cached in rs requires.
  std::vector<int> erasures;
  for (int s = 0; s < total; ++s)
    if (!m_slots[s] || (s < dataCount && marked[static_cast<size_t>(s)]))
      erasures.push_back(s);
  ReedSolomon rs;
  rs.Init(recoveryCount);

  int64_t offset = 0;
  std::vector<uint8_t> codeword(static_cast<size_t>(total));
  while (true)
  {
    int n = 0;
    for (int s = 0; s < total; ++s)
    {
      uint8_t* part = m_buffer.data() + static_cast<size_t>(s) * CHUNK;
      // Zeros stand in for erased slots and pad the files that are shorter than the longest one.
      std::memset(part, 0, CHUNK);
      if (!m_slots[s] || (s < dataCount && marked[static_cast<size_t>(s)]))
        continue;
      // The longest read sets how many offsets this round decodes; the loop ends when no source
      // has bytes left.
      n = std::max(n, std::max(0, m_slots[s]->ReadBytes(part, CHUNK)));
    }
    if (n == 0)
      break;
    for (int o = 0; o < n; ++o)
    {
      // Gathers the bytes at one offset across all slots, in slot order, which is the order the
      // erasure indexes refer to.
      for (int s = 0; s < total; ++s)
        codeword[static_cast<size_t>(s)] = m_buffer[static_cast<size_t>(s) * CHUNK + o];
      rs.Decode(codeword.data(), total, erasures.data(), static_cast<int>(erasures.size()));
      for (int s = 0; s < dataCount; ++s)
      {
        if (!marked[static_cast<size_t>(s)])
          continue;
        // With longest = 1000 in the new style, offsets 993 to 999 are written as zeros.
        uint8_t byte = codeword[static_cast<size_t>(s)];
        // The new style's last seven bytes are the parity volumes' own
        // numbers; in a data volume they are zeros.
        if (!oldStyle && offset + o >= longest - 7)
          byte = 0;
        m_buffer[static_cast<size_t>(s) * CHUNK + o] = byte;
      }
    }
    for (int s = 0; s < dataCount; ++s)
    {
      if (!marked[static_cast<size_t>(s)])
        continue;
      // Each rebuilt file gets n bytes a round, so all of them end up as long as the longest
      // source; the last volume is trimmed later.
      if (!m_slots[s]->WriteBytes(m_buffer.data() + static_cast<size_t>(s) * CHUNK, n))
        return discard();
      written[static_cast<size_t>(s)] += n;
    }
    offset += n;
  }
  // The files must be closed before they are opened again by name and renamed.
  for (int s = 0; s < total; ++s)
    m_slots[s].reset();

  // One failed volume makes the result false, but the others are still put in place.
  bool all = true;
  for (int i = 0; i < dataCount; ++i)
  {
    if (!marked[static_cast<size_t>(i)])
      continue;
    const std::string& target = names[static_cast<size_t>(i)];
    const std::string temporary = target + ".tmp";
    if (i == dataCount - 1)
    {
      // The last volume is shorter than the others: zeros after its end
      // block are padding.
      int64_t end = 0;
      // Called only for the end position; its verdict does not matter until the padding is gone.
      ValidVolume(temporary, &end);
      File tail;
      std::vector<uint8_t> after(8192);
      // Stays -1 when no end block was found or the file could not be opened, and then nothing is
      // cut.
      int got = -1;
      if (end > 0 && tail.OpenExisting(temporary))
      {
        tail.SeekTo(end);
        got = std::max(0, tail.ReadBytes(after.data(), static_cast<int>(after.size())));
        tail.CloseFile();
      }
      File cut;
      if (got >= 0 &&
          std::all_of(after.begin(), after.begin() + got, [](uint8_t b) { return b == 0; }) &&
          cut.OpenExisting(temporary, {}, true))
        cut.Truncate(end);
    }
    // Checked before the damaged original is moved, so a bad rebuild leaves that original under
    // its own name.
    if (!ValidVolume(temporary))
    {
      CLog::Log(LOGERROR, "RarPort: the rebuilt %s does not read as a volume",
                Redacted(target).c_str());
      XFILE::CFile::Delete(temporary);
      all = false;
      continue;
    }
    // The damaged file has to give up its name first, so that the rebuilt one can take it.
    if (damaged[static_cast<size_t>(i)] && !XFILE::CFile::Rename(target, target + ".bad"))
    {
      CLog::Log(LOGERROR, "RarPort: cannot keep the damaged %s aside", Redacted(target).c_str());
      XFILE::CFile::Delete(temporary);
      all = false;
      continue;
    }
    if (!XFILE::CFile::Rename(temporary, target))
    {
      XFILE::CFile::Delete(temporary);
      all = false;
      continue;
    }
    CLog::Log(LOGINFO, "RarPort: rebuilt %s from its recovery volumes", Redacted(target).c_str());
  }
  return all;
}

} // namespace RarPort
