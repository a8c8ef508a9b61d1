#pragma once

#include <cstdint>

// The RAR library's entry points: extract members of an archive to a folder,
// list an archive with its following volumes, and free a listing. Archives
// and destinations are paths of the virtual file system. Any thread may
// call; each call has an error record of its own (ErrorState).

// Progress: the percentage of the member written so far (no text), or -1
// with the archive's name when reading moves to another volume. false stops
// the extraction.
using RarProgressCallback = bool (*)(void* context, int percent, const char* text);

// One member of a listing; made with malloc, chained through next.
struct RarListEntry
{
  // UTF-8 (names of DOS and Windows archives converted from code page 437).
  char* name;
  // The Unicode name of the header, or "" when it has none.
  wchar_t* wideName;
  uint16_t nameLength;
  uint32_t packedSize;
  uint32_t unpackedSize;
  uint32_t highUnpackedSize;
  int32_t hostSystem;
  uint32_t fileCrc;
  // MS-DOS date and time.
  uint32_t fileTime;
  uint8_t unpackVersion;
  // 0x30 stored .. 0x35.
  uint8_t method;
  uint32_t attributes;
  // The file offset of the member's block in its volume.
  int64_t headerOffset;
  RarListEntry* next;
};

// Extracts member (every member without one, nothing for "") into the
// folder destination. reserved is not used. headerOffset, when given, is
// in: a block position to jump to, out: the position of member's block.
// password (null or "" for none) opens encrypted headers and members; only
// its first 127 characters count.
// 0: the archive could not be opened, is no RAR archive, or a member failed
// (missing volume, CRC error, encrypted without a password); 2: the progress
// callback stopped it; 1: done, also when no member had the name.
int RarPortExtract(const char* archive, const char* destination, const char* member,
                   const char* reserved, int64_t* headerOffset, RarProgressCallback progress,
                   void* context, const char* password = nullptr);

// The members of the archive and its following volumes; the count (0 on a
// failure), and the chain in *list. password as for RarPortExtract: the
// names of an archive with encrypted headers need it. *whole, when given,
// tells an archive read to its end without an error, which may hold no
// member, from a failure.
int RarPortList(const char* archive, RarListEntry** list, const char* password = nullptr,
                bool* whole = nullptr);

// Frees a chain from RarPortList; null is a no-op.
void RarPortFreeList(RarListEntry* list);
