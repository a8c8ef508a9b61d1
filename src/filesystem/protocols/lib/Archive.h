#pragma once

#include "filesystem/protocols/lib/File.h"
#include "filesystem/protocols/lib/RarHeaders.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace RarPort
{

class ArchiveDataIO;
class CipherState;
class HeaderReader;
struct RarCommandLine;

// Reads RAR archives of the 1.5 to 4.x formats and the 1.4 format, also
// after a self-extractor stub, one block at a time, and keeps the fields of
// the blocks last read. The 5.0 format is refused.
class Archive : public File
{
public:
  // Without a command record the archive uses a default one of its own.
  explicit Archive(RarCommandLine* command = nullptr);
  ~Archive() override;

  // Positions the open file at the first block after the archive block and
  // fills the archive state.
  bool Identify(bool acceptBadChecksum = true);
  // The header size read; 0 at the end or on an error.
  int ReadBlock();
  void SkipToNextBlock();
  // Reads blocks until one of the type (its header size) or the end block
  // (0, unless the end block was asked for).
  int FindBlock(int type);
  // Unpacks the last new-style sub-block's data into buffer (or target).
  bool ReadSubBlockData(std::vector<uint8_t>* buffer, File* target = nullptr);

  int GetHeaderType() const { return m_currentHeaderType; }
  int64_t CurBlockPos() const { return m_curBlockPos; }
  int64_t NextBlockPos() const { return m_nextBlockPos; }
  RarCommandLine& Command() { return *m_command; }
  // The start of the current member's packed data.
  int64_t DataStart() const { return m_nextBlockPos - fileHead.fullPackSize; }

  // Sub-blocks larger than this are not unpacked into memory.
  static constexpr int64_t MAX_SUBDATA_IN_MEMORY = 64 << 20;

  MainHeader mainHead;
  FileHeader fileHead;
  FileHeader subHead;
  CommentHeader commHead;
  AVHeader avHead;
  SubBlockHeader subBlockHead;
  ProtectHeader protectHead;
  SignHeader signHead;
  EndArcHeader endArcHead;

  int64_t sfxSize = 0;
  uint32_t headerCrc = 0;
  bool oldFormat = false;
  bool volume = false;
  bool solid = false;
  bool mainComment = false;
  bool locked = false;
  bool signedArchive = false;
  bool isProtected = false;
  bool encrypted = false;
  bool notFirstVolume = false;
  bool brokenFileHeader = false;
  bool newNumbering = false;
  // Set when Identify met a 5.0 archive.
  bool rar5 = false;
  int recoverySectors = -1;

private:
  bool IsSignature(const uint8_t* data, size_t size) const;
  int ReadOldBlock();
  void ReadFileFields(HeaderReader& reader, FileHeader& header, bool fileBlock);
  void ConvertFileHeader(FileHeader& header);
  bool BrokenHeader();
  bool PaddedEnd(const BaseBlock& base);

  std::unique_ptr<RarCommandLine> m_ownCommand;
  RarCommandLine* m_command;
  uint8_t m_marker[SIZEOF_MARKHEAD] = {};
  int m_currentHeaderType = 0;
  int64_t m_curBlockPos = 0;
  int64_t m_nextBlockPos = 0;
  std::unique_ptr<ArchiveDataIO> m_subDataIO;
  std::unique_ptr<CipherState> m_headerCipher;
};

} // namespace RarPort
