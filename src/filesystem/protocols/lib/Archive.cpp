/*
 * Walks a RAR archive header by header and keeps the fields of the last one of each kind. Identify
 * finds the marker, at the start or behind a program stub, reads the archive block and peeks at
 * what follows; after that, callers alternate ReadBlock with SkipToNextBlock, or use FindBlock,
 * which does both. These methods share the file position, m_curBlockPos, m_nextBlockPos and the
 * header records, so a block's results must be used before the next one is read. ReadSubBlockData
 * depends on this: it works out where its data lies from the latest block.
 */
#include "filesystem/protocols/lib/Archive.h"

#include "core/Log.h"
#include "filesystem/protocols/lib/ArchiveDataIO.h"
#include "filesystem/protocols/lib/CipherState.h"
#include "filesystem/protocols/lib/Decompressor.h"
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/HeaderReader.h"
#include "filesystem/protocols/lib/RarCommandLine.h"
#include "filesystem/protocols/lib/RarNames.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace RarPort
{

namespace
{

// Limits how far into a program stub the marker is looked for; a marker beyond roughly this many
// bytes is not found.
constexpr size_t SFX_SEARCH_BUFFER = 0x80000;
// Bounds the bytes kept from a name field, while the reader still steps over the whole declared
// length.
constexpr size_t MAX_NAME_FIELD = 4095;
constexpr size_t MAX_NAME = 1023;

// The first six bytes equal those of MARK_RAR5 and the seventh differs, so a 5.0 archive fails
// this comparison and is recognised separately in Identify.
const uint8_t MARK_NEW[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
const uint8_t MARK_OLD[] = {0x52, 0x45, 0x7E, 0x5E};
const uint8_t MARK_RAR5[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};

// The full 64-bit size, or -1 when it does not fit a file offset.
int64_t FullSize(uint32_t high, uint32_t low)
{
  // A high half with its top bit set would come out negative after the cast. Otherwise the halves
  // are joined: high 1 and low 5 give 4294967301.
  if (high > 0x7FFFFFFF)
    return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// Adds a size taken from a header to a file position. The limit is tested by subtraction, so the
// sum is not formed when it would overflow, and on failure the position stays as it was. The
// position must not be negative.
bool AddSize(int64_t& position, int64_t size)
{
  if (size < 0 || position > INT64_MAX - size)
    return false;
  position += size;
  return true;
}

} // namespace

// A record passed in is only pointed to, so it must outlive the archive; m_ownCommand owns the
// default one.
Archive::Archive(RarCommandLine* command)
{
  if (command == nullptr)
  {
    m_ownCommand = std::make_unique<RarCommandLine>();
    command = m_ownCommand.get();
  }
  m_command = command;
}

// Defined here because the unique_ptr members hold types that the header only declares, and
// deleting them needs the full definitions.
Archive::~Archive() = default;

bool Archive::IsSignature(const uint8_t* data, size_t size) const
{
  if (size >= sizeof(MARK_NEW) && std::memcmp(data, MARK_NEW, sizeof(MARK_NEW)) == 0)
    return true;
  return size >= sizeof(MARK_OLD) && std::memcmp(data, MARK_OLD, sizeof(MARK_OLD)) == 0;
}

// State from an earlier archive is cleared first. ReadBlock depends on that: a leftover encrypted
// flag would make it decrypt the archive block, and a leftover oldFormat would send it to the
// wrong parser.
bool Archive::Identify(bool acceptBadChecksum)
{
  oldFormat = volume = solid = mainComment = locked = signedArchive = false;
  isProtected = encrypted = notFirstVolume = brokenFileHeader = newNumbering = rar5 = false;
  sfxSize = 0;
  m_currentHeaderType = 0;
  m_curBlockPos = m_nextBlockPos = 0;
  if (!IsOpen())
    return false;

  SeekTo(0);
  if (ReadBytes(m_marker, SIZEOF_MARKHEAD) != SIZEOF_MARKHEAD)
    return false;
  const auto isRar5 = [](const uint8_t* data, size_t size) {
    return size >= sizeof(MARK_RAR5) && std::memcmp(data, MARK_RAR5, sizeof(MARK_RAR5)) == 0;
  };
  if (IsSignature(m_marker, SIZEOF_MARKHEAD))
  {
    // The old format has no separate marker block: its archive header begins with the marker
    // bytes. The file goes back to 0 so that ReadOldBlock reads them as part of that header.
    oldFormat = std::memcmp(m_marker, MARK_OLD, sizeof(MARK_OLD)) == 0;
    if (oldFormat)
      SeekTo(0);
  }
  else
  {
    // A self-extractor: the archive follows the program stub. The buffer is
    // never larger than what the file holds.
    const int64_t length = Length();
    const size_t wanted = static_cast<size_t>(
        std::clamp<int64_t>(length - SIZEOF_MARKHEAD, 0, SFX_SEARCH_BUFFER - 16));
    std::vector<uint8_t> buffer(wanted + SIZEOF_MARKHEAD);
    std::memcpy(buffer.data(), m_marker, SIZEOF_MARKHEAD);
    // A failed read returns a negative count, which is taken as no bytes; the marker bytes already
    // copied in still count.
    const size_t got = SIZEOF_MARKHEAD +
                       static_cast<size_t>(std::max(0, ReadBytes(buffer.data() + SIZEOF_MARKHEAD,
                                                                 static_cast<int>(wanted))));
    bool found = false;
    rar5 = isRar5(buffer.data(), got);
    // Offset 0 has already been ruled out, by IsSignature for the supported markers and by the
    // line above for 5.0. Passing got - i keeps the comparisons inside what was really read.
    for (size_t i = 1; i < got && !found && !rar5; ++i)
    {
      if (buffer[i] != 0x52)
        continue;
      if (isRar5(buffer.data() + i, got - i))
      {
        rar5 = true;
        break;
      }
      if (!IsSignature(buffer.data() + i, got - i))
        continue;
      const bool old = std::memcmp(buffer.data() + i, MARK_OLD, sizeof(MARK_OLD)) == 0;
      // An old-format marker inside a program only counts in a RAR stub.
      if (old && (got <= 28 + 4 || std::memcmp(buffer.data() + 28, "RSFX", 4) != 0))
        continue;
      oldFormat = old;
      sfxSize = static_cast<int64_t>(i);
      found = true;
    }
    if (rar5)
    {
      CLog::Log(LOGERROR, "RarPort: %s: RAR 5 is not supported", Redacted(Path()).c_str());
      return false;
    }
    if (!found)
      return false;
    if (sfxSize < Length())
      SeekTo(sfxSize);
    // The marker is read again to leave the file just behind it, where the first block starts. An
    // old-format archive stays at its marker, since that belongs to the header.
    if (!oldFormat && ReadBytes(m_marker, SIZEOF_MARKHEAD) != SIZEOF_MARKHEAD)
      return false;
  }

  // The first block must be the archive block. encrypted is still false here, so it is read as
  // plain bytes.
  if (ReadBlock() == 0 || m_currentHeaderType != MAIN_HEAD)
    return false;
  if (m_nextBlockPos <= Length())
    SeekTo(m_nextBlockPos);

  if (oldFormat)
  {
    // Keeps the low six bits, so a flag tested below whose bit lies higher reads as unset: 0xC1
    // becomes 0x01.
    mainHead.flags &= 0x3F;
  }
  else if (headerCrc != mainHead.headCrc && !acceptBadChecksum)
  {
    return false;
  }

  volume = (mainHead.flags & MHD_VOLUME) != 0;
  mainComment = (mainHead.flags & MHD_COMMENT) != 0;
  locked = (mainHead.flags & MHD_LOCK) != 0;
  solid = (mainHead.flags & MHD_SOLID) != 0;
  isProtected = (mainHead.flags & MHD_PROTECT) != 0;
  encrypted = (mainHead.flags & MHD_PASSWORD) != 0;
  newNumbering = (mainHead.flags & MHD_NEWNUMBERING) != 0;
  signedArchive = mainHead.posAv != 0;

  // Encrypted headers cannot be read without decryption, so nothing after
  // the archive block is looked at.
  if (encrypted || oldFormat)
    return true;

  // Looking ahead moves the file and overwrites the block positions and type, so they are saved
  // and put back below. fileHead, subHead and headerCrc are not restored and hold what the
  // look-ahead read.
  const int64_t savedCur = m_curBlockPos;
  const int64_t savedNext = m_nextBlockPos;
  const int closeCount = CloseCount();
  const int64_t scanStart = Position();
  // A volume without the first-volume flag is a later one. For file blocks this counts only from
  // unpVer 29 on; older ones need LHD_SPLIT_BEFORE as evidence.
  const bool laterVolume = volume && (mainHead.flags & MHD_FIRSTVOLUME) == 0;
  while (ReadBlock() != 0)
  {
    if (m_currentHeaderType == NEWSUB_HEAD)
    {
      if (subHead.CmpName("CMT"))
        mainComment = true;
      if ((subHead.flags & LHD_SPLIT_BEFORE) != 0 || laterVolume)
        notFirstVolume = true;
      // Sub-blocks may stand before the first file, so the scan steps over them and ends at the
      // first block of another type.
      SkipToNextBlock();
      continue;
    }
    if (m_currentHeaderType == FILE_HEAD &&
        ((fileHead.flags & LHD_SPLIT_BEFORE) != 0 || (laterVolume && fileHead.unpVer >= 29)))
      notFirstVolume = true;
    break;
  }
  m_curBlockPos = savedCur;
  m_nextBlockPos = savedNext;
  m_currentHeaderType = MAIN_HEAD;
  // If the file was closed during the scan, scanStart no longer applies and no seek is made.
  if (CloseCount() == closeCount)
    SeekTo(scanStart);
  return true;
}

bool Archive::PaddedEnd(const BaseBlock& base)
{
  // An end block may be followed by zeros the checksum does not cover.
  if (base.headType != ENDARC_HEAD || (base.flags & EARC_REVSPACE) == 0)
    return false;
  const int64_t length = Length();
  if (length < 7)
    return false;
  // The caller's file position is put back after the tail is read, so this check has no effect on
  // where reading goes on.
  const int64_t position = Position();
  uint8_t tail[7];
  SeekTo(length - 7);
  const bool zeros = ReadBytes(tail, 7) == 7 &&
                     std::all_of(tail, tail + 7, [](uint8_t b) { return b == 0; });
  SeekTo(position);
  return zeros;
}

bool Archive::BrokenHeader()
{
  brokenFileHeader = true;
  ErrorState::Current().Record(RAR_CRC_ERROR);
  return false;
}

// Reads the header at the current file position in two steps: the fixed short head, which gives
// type and size, then the rest. The type's record is filled, m_nextBlockPos is set past header and
// data, and the checksum goes to headerCrc. The file is not moved past the data; SkipToNextBlock
// does that. A wrong checksum on a plain header does not make the result 0, so callers who care
// compare headerCrc or look at brokenFileHeader.
int Archive::ReadBlock()
{
  if (!IsOpen())
    return 0;
  m_curBlockPos = Position();
  if (m_curBlockPos < 0)
    return 0;
  if (oldFormat)
    return ReadOldBlock();

  HeaderReader reader(*this);
  // The archive block stays plain even when headers are encrypted; decryption begins with the
  // first position after marker and archive block.
  const bool decrypt = encrypted && m_curBlockPos >= sfxSize + SIZEOF_MARKHEAD + SIZEOF_NEWMHD;
  if (decrypt)
  {
    if (m_command->password.empty())
    {
      CLog::Log(LOGERROR, "RarPort: %s: the headers are encrypted and no password was given",
                Redacted(Path()).c_str());
      // With the file closed, later calls stop at the IsOpen test and return 0.
      CloseFile();
      ErrorState::Current().RecordIfNone(RAR_USER_BREAK);
      return 0;
    }
    // An encrypted header is preceded by its own 8-byte salt, so the keys are set anew for each
    // one. At most 127 characters of the password are used.
    uint8_t salt[8];
    if (ReadBytes(salt, sizeof(salt)) != sizeof(salt))
      return 0;
    if (!m_headerCipher)
      m_headerCipher = std::make_unique<CipherState>();
    m_headerCipher->SetKeys(m_command->password.substr(0, 127), salt, 29);
    reader.SetDecryption(m_headerCipher.get());
  }
  const int64_t length = Length();
  if (reader.Read(SIZEOF_SHORTBLOCKHEAD) < SIZEOF_SHORTBLOCKHEAD)
  {
    // Ending exactly between blocks is the normal end and is not recorded. A few stray bytes, or
    // an earlier block whose data reaches past the end of the file, mean a truncated archive.
    if (reader.DataSize() > 0 || m_curBlockPos > length || m_nextBlockPos > length)
      ErrorState::Current().RecordIfNone(RAR_WARNING);
    return 0;
  }
  BaseBlock base;
  base.headCrc = reader.Get16();
  base.headType = reader.Get8();
  base.flags = reader.Get16();
  base.headSize = reader.Get16();
  // Decrypted with a wrong key, a header is noise: nothing of it is used.
  const auto wrongKey = [this]() {
    CLog::Log(LOGERROR, "RarPort: %s: wrong password or damaged data (header checksum)",
              Redacted(Path()).c_str());
    CloseFile();
    BrokenHeader();
    return 0;
  };
  if (decrypt && base.headSize < SIZEOF_SHORTBLOCKHEAD)
    return wrongKey();
  // headSize includes the short head itself. A smaller value would make the remaining length below
  // negative.
  if (base.headSize < SIZEOF_SHORTBLOCKHEAD)
  {
    BrokenHeader();
    return 0;
  }
  const bool embeddedComment = base.headType == COMM_HEAD ||
                               (base.headType == MAIN_HEAD && (base.flags & MHD_COMMENT) != 0);
  // With an embedded comment, headSize also covers the comment, so only the fixed fields are read:
  // 2 + 4 bytes for the archive block, 2 + 1 + 1 + 2 for a comment block. The checksum then covers
  // just these, while m_nextBlockPos still uses the full size.
  const int rest = embeddedComment ? 6 : base.headSize - SIZEOF_SHORTBLOCKHEAD;
  if (reader.Read(rest) < rest)
  {
    if (decrypt)
      return wrongKey();
    // The archive ends inside the header.
    ErrorState::Current().RecordIfNone(RAR_WARNING);
    return 0;
  }
  m_nextBlockPos = m_curBlockPos + base.headSize;
  // On disk the header takes the salt plus its size rounded up to 16: a headSize of 45 gives 8 +
  // 48 = 56 bytes.
  if (decrypt)
    m_nextBlockPos = m_curBlockPos + 8 + ((base.headSize + 15) & ~15);
  bool sizesFit = true;

  switch (base.headType)
  {
    case MAIN_HEAD:
      // Assigning through the base replaces only the shared fields. The type's own fields are then
      // read in file order, here and in the cases below, so these reads must not be reordered.
      static_cast<BaseBlock&>(mainHead) = base;
      mainHead.highPosAv = reader.Get16();
      mainHead.posAv = reader.Get32();
      break;
    case FILE_HEAD:
    case NEWSUB_HEAD:
    {
      const bool fileBlock = base.headType == FILE_HEAD;
      FileHeader& header = fileBlock ? fileHead : subHead;
      // Starts from an empty record, so that optional fields such as salt, times or wide name do
      // not remain from the previous member.
      header = FileHeader();
      static_cast<BaseBlock&>(header) = base;
      ReadFileFields(reader, header, fileBlock);
      // FullSize gives -1 for a size that does not fit. The failure is only noted here, so that
      // the name and checksum are still handled before the block is refused at the end.
      sizesFit = header.fullPackSize >= 0 && header.fullUnpSize >= 0 &&
                 AddSize(m_nextBlockPos, header.fullPackSize);
      const bool processedOnly = (header.flags & LHD_COMMENT) != 0;
      // The stored checksum is the low half of the inverted value: 0x12345678 becomes 0xA987. It
      // is taken after ReadFileFields because, with LHD_COMMENT, it depends on how far the reader
      // has got.
      const uint16_t computed = static_cast<uint16_t>(~reader.HeaderCrc(processedOnly) & 0xFFFF);
      headerCrc = computed;
      if (computed != header.headCrc)
      {
        if (!fileBlock)
          header.fileName += "- ???";
        brokenFileHeader = true;
        ErrorState::Current().Record(RAR_CRC_ERROR);
        CLog::Log(LOGWARNING, "RarPort: %s: header checksum error at %lld",
                  Redacted(Path()).c_str(), static_cast<long long>(m_curBlockPos));
      }
      if (fileBlock)
        ConvertFileHeader(header);
      break;
    }
    case COMM_HEAD:
      static_cast<BaseBlock&>(commHead) = base;
      commHead.unpSize = reader.Get16();
      commHead.unpVer = reader.Get8();
      commHead.method = reader.Get8();
      commHead.commCrc = reader.Get16();
      break;
    case AV_HEAD:
      static_cast<BaseBlock&>(avHead) = base;
      avHead.unpVer = reader.Get8();
      avHead.method = reader.Get8();
      avHead.avVer = reader.Get8();
      avHead.avInfoCrc = reader.Get32();
      break;
    case SUB_HEAD:
    {
      subBlockHead = SubBlockHeader();
      static_cast<BaseBlock&>(subBlockHead) = base;
      subBlockHead.dataSize = reader.Get32();
      sizesFit = AddSize(m_nextBlockPos, subBlockHead.dataSize);
      subBlockHead.subType = reader.Get16();
      subBlockHead.level = reader.Get8();
      // Takes the whole declared field but keeps at most MAX_NAME bytes. An owner name of 2000
      // bytes is cut to 1023, yet the group name after it is still read from its proper place.
      const auto readName = [&reader](std::string& name, size_t size) {
        std::vector<char> bytes(size);
        reader.GetBytes(bytes.data(), size);
        name.assign(bytes.data(), std::min(size, MAX_NAME));
      };
      switch (subBlockHead.subType)
      {
        case EA_HEAD:
        case BEEA_HEAD:
        case NTACL_HEAD:
        case STREAM_HEAD:
          subBlockHead.unpSize = reader.Get32();
          subBlockHead.unpVer = reader.Get8();
          subBlockHead.method = reader.Get8();
          subBlockHead.dataCrc = reader.Get32();
          if (subBlockHead.subType == STREAM_HEAD)
            readName(subBlockHead.streamName, reader.Get16());
          break;
        case UO_HEAD:
        {
          // Both lengths stand before both names, so they are read before either name.
          const size_t ownerSize = reader.Get16();
          const size_t groupSize = reader.Get16();
          readName(subBlockHead.ownerName, ownerSize);
          readName(subBlockHead.groupName, groupSize);
          break;
        }
        case MAC_HEAD:
          subBlockHead.fileType = reader.Get32();
          subBlockHead.fileCreator = reader.Get32();
          break;
        default:
          break;
      }
      break;
    }
    case PROTECT_HEAD:
      static_cast<BaseBlock&>(protectHead) = base;
      protectHead.dataSize = reader.Get32();
      sizesFit = AddSize(m_nextBlockPos, protectHead.dataSize);
      protectHead.version = reader.Get8();
      protectHead.recSectors = reader.Get16();
      recoverySectors = protectHead.recSectors;
      protectHead.totalBlocks = reader.Get32();
      reader.GetBytes(protectHead.mark, sizeof(protectHead.mark));
      break;
    case SIGN_HEAD:
      static_cast<BaseBlock&>(signHead) = base;
      signHead.creationTime = reader.Get32();
      signHead.arcNameSize = reader.Get16();
      signHead.userNameSize = reader.Get16();
      break;
    case ENDARC_HEAD:
      static_cast<BaseBlock&>(endArcHead) = base;
      // These fields exist in the file only when their flags are set; otherwise nothing may be
      // consumed for them.
      endArcHead.arcDataCrc = (base.flags & EARC_DATACRC) != 0 ? reader.Get32() : 0;
      endArcHead.volNumber = (base.flags & EARC_VOLNUMBER) != 0 ? reader.Get16() : 0;
      break;
    default:
      // A block of an unknown type can still be stepped over: LONG_BLOCK says that its first field
      // is the size of the data behind it.
      if ((base.flags & LONG_BLOCK) != 0)
        sizesFit = AddSize(m_nextBlockPos, reader.Get32());
      break;
  }
  // File and sub-blocks set headerCrc in their own case, where a comment may limit the range.
  if (base.headType != FILE_HEAD && base.headType != NEWSUB_HEAD)
    headerCrc = static_cast<uint16_t>(~reader.HeaderCrc(false) & 0xFFFF);
  if (decrypt && headerCrc != base.headCrc && !PaddedEnd(base))
    return wrongKey();

  m_currentHeaderType = base.headType;
  // Refusing a block that does not lead forward keeps loops of ReadBlock and SkipToNextBlock from
  // standing still on the same header.
  if (!sizesFit || m_nextBlockPos <= m_curBlockPos)
  {
    BrokenHeader();
    return 0;
  }
  return base.headSize;
}

// Reads the fields shared by file blocks and new-style sub-blocks, in file order. After the name
// and salt the two part: a sub-block's remaining header bytes become subData, a file block may go
// on with extended times.
void Archive::ReadFileFields(HeaderReader& reader, FileHeader& header, bool fileBlock)
{
  header.packSize = reader.Get32();
  header.unpSize = reader.Get32();
  header.hostOS = reader.Get8();
  header.fileCrc = reader.Get32();
  header.fileTime = reader.Get32();
  header.unpVer = reader.Get8();
  header.method = reader.Get8();
  header.nameSize = reader.Get16();
  header.fileAttr = reader.Get32();
  if ((header.flags & LHD_LARGE) != 0)
  {
    header.highPackSize = reader.Get32();
    header.highUnpSize = reader.Get32();
  }
  else
  {
    header.highPackSize = header.highUnpSize = 0;
    if (header.unpSize == 0xFFFFFFFF)
    {
      // Unknown size: the largest positive high half.
      header.unpSize = 0;
      header.highUnpSize = 0x7FFFFFFF;
    }
  }
  header.fullPackSize = FullSize(header.highPackSize, header.packSize);
  header.fullUnpSize = FullSize(header.highUnpSize, header.unpSize);

  const size_t nameStart = reader.Position();
  std::vector<uint8_t> field(std::min<size_t>(header.nameSize, MAX_NAME_FIELD));
  reader.GetBytes(field.data(), field.size());
  // Moves past the full declared name even when less was kept, so that salt and times are read
  // from the right place: for a nameSize of 5000, 4095 bytes are kept and the position advances by
  // 5000.
  reader.SetPosition(nameStart + header.nameSize);
  const auto zero = std::find(field.begin(), field.end(), 0);
  std::string name8(field.begin(), zero);
  if (name8.size() > MAX_NAME)
    name8.resize(MAX_NAME);
  header.fileName = name8;
  header.fileNameW.clear();
  // The field then holds the 8-bit name, a zero and the encoded wide name: with a.txt the zero is
  // at 5 and the encoded part starts at 6. If no wide name results, the flag is cleared, so for a
  // file block the flag implies a non-empty fileNameW.
  if (fileBlock && (header.flags & LHD_UNICODE) != 0)
  {
    if (zero != field.end())
    {
      const size_t encodedAt = static_cast<size_t>(zero - field.begin()) + 1;
      header.fileNameW = DecodeUnicodeName(name8, field.data() + encodedAt,
                                           field.size() - encodedAt);
    }
    if (header.fileNameW.empty())
      header.flags &= static_cast<uint16_t>(~LHD_UNICODE);
  }
  if ((header.flags & LHD_SALT) != 0)
    reader.GetBytes(header.salt, sizeof(header.salt));
  header.mtime.SetDos(header.fileTime);

  if (!fileBlock)
  {
    // Limited both by the declared header size and by the bytes really read.
    const size_t end = std::min<size_t>(header.headSize, reader.DataSize());
    if (reader.Position() < end)
      header.subData.assign(reader.Data() + reader.Position(), reader.Data() + end);
    // The sector count is little-endian at bytes 8 to 11: 2C 01 00 00 gives 300. The cast keeps
    // the top byte from being shifted into a sign bit.
    if (header.CmpName("RR") && header.subData.size() >= 12)
      recoverySectors = static_cast<int>(header.subData[8] | (header.subData[9] << 8) |
                                         (header.subData[10] << 16) |
                                         (static_cast<uint32_t>(header.subData[11]) << 24));
    return;
  }

  if ((header.flags & LHD_EXTTIME) != 0)
  {
    const uint16_t mask = reader.Get16();
    RarTimeValue* times[] = {&header.mtime, &header.ctime, &header.atime, &header.arctime};
    for (int k = 0; k < 4; ++k)
    {
      // Each time has four bits, the modification time in the highest: 8 means present, 4 adds a
      // second that the two-second DOS time cannot hold, and the low two bits count the extra
      // bytes.
      const unsigned mode = (mask >> ((3 - k) * 4)) & 0x0F;
      if ((mode & 8) == 0)
        continue;
      RarTimeValue& time = *times[k];
      // The modification time already has its DOS value from the fixed fields; the other three
      // bring their own.
      if (k != 0)
        time.SetDos(reader.Get32());
      if ((mode & 4) != 0)
        ++time.second;
      const unsigned count = mode & 3;
      uint32_t remainder = 0;
      for (unsigned j = 0; j < count; ++j)
        remainder |= static_cast<uint32_t>(reader.Get8()) << ((j + 3 - count) * 8);
      time.remainder = remainder;
    }
  }
}

void Archive::ConvertFileHeader(FileHeader& header)
{
  // 0 leaves names alone, 1 makes them upper case and other values lower case.
  if (m_command->convertNames != 0)
  {
    const bool upper = m_command->convertNames == 1;
    const auto convert = [upper](auto& text) {
      for (auto& c : text)
        if (c < 128)
          c = static_cast<std::remove_reference_t<decltype(c)>>(upper ? std::toupper(c)
                                                                      : std::tolower(c));
    };
    convert(header.fileName);
    convert(header.fileNameW);
  }
  // Before version 20 a directory is known by this attribute bit. The flag must be set before the
  // IsDirectory call below, which may replace the attributes.
  if (header.unpVer < 20 && (header.fileAttr & 0x10) != 0)
    header.flags |= LHD_DIRECTORY;
  if (header.hostOS > HOST_BEOS)
    header.fileAttr = header.IsDirectory() ? 0x10 : 0x20;
  for (char& c : header.fileName)
    if (IsPathSeparator(c))
      c = PATH_SEPARATOR;
  for (wchar_t& c : header.fileNameW)
    if (IsPathSeparator(c))
      c = PATH_SEPARATOR;
}

int Archive::ReadOldBlock()
{
  HeaderReader reader(*this);
  // Old blocks carry no type: the one at the archive's start is the archive header, later ones are
  // file headers.
  if (m_curBlockPos <= sfxSize)
  {
    if (reader.Read(7) < 7)
      return 0;
    reader.SetPosition(4);
    mainHead = MainHeader();
    mainHead.headType = MAIN_HEAD;
    mainHead.headSize = reader.Get16();
    mainHead.flags = reader.Get8();
    m_nextBlockPos = m_curBlockPos + mainHead.headSize;
    m_currentHeaderType = MAIN_HEAD;
    if (m_nextBlockPos <= m_curBlockPos)
      return 0;
    // There is no checksum to verify, so the two values are simply made equal.
    headerCrc = mainHead.headCrc;
    return mainHead.headSize;
  }
  // The fixed fields add up to 21 bytes; the name follows and is read once its length is known.
  if (reader.Read(21) < 21)
    return 0;
  FileHeader& header = fileHead;
  header = FileHeader();
  header.headType = FILE_HEAD;
  header.packSize = reader.Get32();
  header.unpSize = reader.Get32();
  header.fileCrc = reader.Get16();
  header.headSize = reader.Get16();
  header.fileTime = reader.Get32();
  header.fileAttr = reader.Get8();
  header.flags = static_cast<uint16_t>(reader.Get8() | LONG_BLOCK);
  const uint8_t version = reader.Get8();
  // Version and method are mapped to the newer format's numbering, so a method byte of 0 becomes
  // 0x30, the stored method.
  header.unpVer = version == 2 ? 13 : 10;
  header.nameSize = reader.Get8();
  header.method = static_cast<uint8_t>(reader.Get8() + 0x30);
  reader.Read(header.nameSize);
  std::vector<char> name(header.nameSize);
  reader.GetBytes(name.data(), name.size());
  header.fileName.assign(name.data(), std::find(name.begin(), name.end(), 0) - name.begin());
  header.fullPackSize = header.packSize;
  header.fullUnpSize = header.unpSize;
  header.mtime.SetDos(header.fileTime);
  ConvertFileHeader(header);
  // The sum cannot overflow for real file positions, as the sizes added have only 16 and 32 bits.
  m_nextBlockPos = m_curBlockPos + header.headSize + header.fullPackSize;
  m_currentHeaderType = FILE_HEAD;
  if (m_nextBlockPos <= m_curBlockPos)
    return 0;
  return header.headSize;
}

void Archive::SkipToNextBlock()
{
  SeekTo(m_nextBlockPos);
}

int Archive::FindBlock(int type)
{
  while (true)
  {
    const int size = ReadBlock();
    if (size == 0)
      return 0;
    // Tested before the end block, so that a search for ENDARC_HEAD itself succeeds. The found
    // block is not skipped, and its data can still be read.
    if (m_currentHeaderType == type)
      return size;
    if (m_currentHeaderType == ENDARC_HEAD)
      return 0;
    SkipToNextBlock();
  }
}

// Works on subHead and m_nextBlockPos, so the sub-block must be the last block read. Data goes to
// target when one is given, otherwise into buffer.
bool Archive::ReadSubBlockData(std::vector<uint8_t>* buffer, File* target)
{
  if (headerCrc != subHead.headCrc)
  {
    ErrorState::Current().Record(RAR_CRC_ERROR);
    return false;
  }
  if (subHead.method < 0x30 || subHead.method > 0x35 || subHead.unpVer > 29)
    return false;
  if (buffer != nullptr)
    buffer->clear();
  // An empty sub-block that does not continue in another volume succeeds, with the buffer left
  // empty.
  if (subHead.fullPackSize == 0 && (subHead.flags & LHD_SPLIT_AFTER) == 0)
    return true;
  // Nothing is sized from the header before the data is known to be there.
  const int64_t dataStart = m_nextBlockPos - subHead.fullPackSize;
  if (dataStart < 0 || m_nextBlockPos > Length())
    return false;
  if ((subHead.flags & LHD_PASSWORD) != 0 &&
      (m_command->password.empty() || !CipherState::Supported(subHead.unpVer)))
    return false;
  const bool toMemory = buffer != nullptr && target == nullptr;
  if (toMemory && subHead.fullUnpSize > MAX_SUBDATA_IN_MEMORY)
    return false;

  if (!m_subDataIO)
    m_subDataIO = std::make_unique<ArchiveDataIO>();
  ArchiveDataIO& io = *m_subDataIO;
  // The same object serves successive sub-blocks, so it is reset before the new sizes, checksum
  // and keys are set.
  io.Reset();
  io.SetFiles(this, target);
  io.subHead = &subHead;
  io.SetPackedSizeToRead(subHead.fullPackSize);
  io.SetTestMode(target == nullptr);
  io.SetSkipUnpCrc(false);
  io.SetExpected(subHead.fileCrc, subHead.fullUnpSize, false);
  if ((subHead.flags & LHD_PASSWORD) != 0)
    io.SetDecryption(subHead.unpVer, m_command->password.substr(0, 127),
                     (subHead.flags & LHD_SALT) != 0 ? subHead.salt : nullptr);
  if (toMemory)
    io.SetUnpackToVector(buffer, subHead.fullUnpSize);
  SeekTo(dataStart);
  if (subHead.method == 0x30)
  {
    io.CopyStored(subHead.fullUnpSize);
  }
  else
  {
    Decompressor decompressor(io);
    if (!decompressor.Init())
      return false;
    decompressor.destSize = subHead.fullUnpSize;
    decompressor.memberEndsStream = true;
    if (subHead.unpVer >= 15)
      decompressor.DoUnpack(subHead.unpVer, false);
  }
  // On failure the buffer is emptied, so no partial data reaches the caller; what was already
  // written to a target stays there.
  if (!io.MemberIsGood())
  {
    ErrorState::Current().Record(RAR_CRC_ERROR);
    if (buffer != nullptr)
      buffer->clear();
    return false;
  }
  return true;
}

} // namespace RarPort
