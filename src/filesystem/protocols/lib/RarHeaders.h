/*
 * Plain records for the blocks of a RAR archive, with the type codes, flag bits and fixed sizes
 * needed to interpret them. Each block record derives from BaseBlock, whose headType names the
 * kind of block and so decides which family of flag constants applies to flags. Nothing here reads
 * or checks a file; a reader fills the records, and other code, such as the listing in
 * RarPort.cpp, takes names, sizes and flags from them.
 */
#pragma once

#include "filesystem/protocols/lib/RarTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RarPort
{

// Block types.
enum BlockType : uint8_t
{
  MARK_HEAD = 0x72,
  MAIN_HEAD = 0x73,
  FILE_HEAD = 0x74,
  COMM_HEAD = 0x75,
  AV_HEAD = 0x76,
  SUB_HEAD = 0x77,
  PROTECT_HEAD = 0x78,
  SIGN_HEAD = 0x79,
  NEWSUB_HEAD = 0x7A,
  ENDARC_HEAD = 0x7B,
};

// Archive block flags.
constexpr uint16_t MHD_VOLUME = 0x0001;
constexpr uint16_t MHD_COMMENT = 0x0002;
constexpr uint16_t MHD_LOCK = 0x0004;
constexpr uint16_t MHD_SOLID = 0x0008;
constexpr uint16_t MHD_NEWNUMBERING = 0x0010;
constexpr uint16_t MHD_AV = 0x0020;
constexpr uint16_t MHD_PROTECT = 0x0040;
constexpr uint16_t MHD_PASSWORD = 0x0080;
constexpr uint16_t MHD_FIRSTVOLUME = 0x0100;

// File and new-style sub-block flags.
constexpr uint16_t LHD_SPLIT_BEFORE = 0x0001;
constexpr uint16_t LHD_SPLIT_AFTER = 0x0002;
constexpr uint16_t LHD_PASSWORD = 0x0004;
constexpr uint16_t LHD_COMMENT = 0x0008;
constexpr uint16_t LHD_SOLID = 0x0010;
constexpr uint16_t LHD_WINDOWMASK = 0x00E0;
// Equal to the whole mask: the three bits form one value from 0 to 7, and only 7 means a
// directory, so the field must be compared, not tested for a nonzero bit.
constexpr uint16_t LHD_DIRECTORY = 0x00E0;
constexpr uint16_t LHD_LARGE = 0x0100;
constexpr uint16_t LHD_UNICODE = 0x0200;
constexpr uint16_t LHD_SALT = 0x0400;
constexpr uint16_t LHD_VERSION = 0x0800;
constexpr uint16_t LHD_EXTTIME = 0x1000;
constexpr uint16_t LONG_BLOCK = 0x8000;

// End block flags.
constexpr uint16_t EARC_NEXT_VOLUME = 0x0001;
constexpr uint16_t EARC_DATACRC = 0x0002;
constexpr uint16_t EARC_REVSPACE = 0x0004;
constexpr uint16_t EARC_VOLNUMBER = 0x0008;

// Host systems.
enum HostSystem : uint8_t
{
  HOST_MSDOS = 0,
  HOST_OS2 = 1,
  HOST_WIN32 = 2,
  HOST_UNIX = 3,
  HOST_MACOS = 4,
  HOST_BEOS = 5,
};

// Old-style sub-block types.
constexpr uint16_t EA_HEAD = 0x100;
constexpr uint16_t UO_HEAD = 0x101;
constexpr uint16_t MAC_HEAD = 0x102;
constexpr uint16_t BEEA_HEAD = 0x103;
constexpr uint16_t NTACL_HEAD = 0x104;
constexpr uint16_t STREAM_HEAD = 0x105;

constexpr int SIZEOF_MARKHEAD = 7;
// Size in the archive, not of the C++ struct: the 7 bytes of the common fields plus 2 for
// highPosAv and 4 for posAv make 13.
constexpr int SIZEOF_NEWMHD = 13;
constexpr int SIZEOF_SHORTBLOCKHEAD = 7;

struct BaseBlock
{
  uint16_t headCrc = 0;
  uint8_t headType = 0;
  // The same bit means different things by block: 0x0001 is MHD_VOLUME, LHD_SPLIT_BEFORE or
  // EARC_NEXT_VOLUME, so look at headType first.
  uint16_t flags = 0;
  uint16_t headSize = 0;
};

struct MainHeader : BaseBlock
{
  uint16_t highPosAv = 0;
  uint32_t posAv = 0;
};

// File blocks and new-style sub-blocks.
struct FileHeader : BaseBlock
{
  uint32_t packSize = 0;
  uint32_t unpSize = 0;
  uint8_t hostOS = 0;
  uint32_t fileCrc = 0;
  uint32_t fileTime = 0;
  uint8_t unpVer = 0;
  uint8_t method = 0;
  uint16_t nameSize = 0;
  uint32_t fileAttr = 0;
  // Upper 32 bits of packSize; a packed size of 5 GiB has 1 here and 0x40000000 in packSize.
  uint32_t highPackSize = 0;
  uint32_t highUnpSize = 0;
  std::string fileName;
  std::wstring fileNameW;
  uint8_t salt[8] = {};
  RarTimeValue mtime;
  RarTimeValue ctime;
  RarTimeValue atime;
  RarTimeValue arctime;
  int64_t fullPackSize = 0;
  int64_t fullUnpSize = 0;
  // New-style sub-blocks: the bytes after the name.
  std::vector<uint8_t> subData;

  bool IsDirectory() const { return (flags & LHD_WINDOWMASK) == LHD_DIRECTORY; }
  // Compares bytes with case, unlike CompareNoCase; name must not be null.
  bool CmpName(const char* name) const { return fileName == name; }
};

struct CommentHeader : BaseBlock
{
  uint16_t unpSize = 0;
  uint8_t unpVer = 0;
  uint8_t method = 0;
  uint16_t commCrc = 0;
};

struct AVHeader : BaseBlock
{
  uint8_t unpVer = 0;
  uint8_t method = 0;
  uint8_t avVer = 0;
  uint32_t avInfoCrc = 0;
};

// Old-style sub-block with the fields of every sub-type.
struct SubBlockHeader : BaseBlock
{
  uint32_t dataSize = 0;
  // Holds one of the codes from EA_HEAD to STREAM_HEAD and tells which of the other fields have a
  // meaning.
  uint16_t subType = 0;
  uint8_t level = 0;
  uint32_t unpSize = 0;
  uint8_t unpVer = 0;
  uint8_t method = 0;
  uint32_t dataCrc = 0;
  std::string ownerName;
  std::string groupName;
  uint32_t fileType = 0;
  uint32_t fileCreator = 0;
  std::string streamName;
};

struct ProtectHeader : BaseBlock
{
  uint32_t dataSize = 0;
  uint8_t version = 0;
  uint16_t recSectors = 0;
  uint32_t totalBlocks = 0;
  uint8_t mark[8] = {};
};

struct SignHeader : BaseBlock
{
  uint32_t creationTime = 0;
  uint16_t arcNameSize = 0;
  uint16_t userNameSize = 0;
};

struct EndArcHeader : BaseBlock
{
  uint32_t arcDataCrc = 0;
  uint16_t volNumber = 0;
};

} // namespace RarPort
