/*
 * Offers extraction and listing of RAR archives as plain functions over C strings. Both fill a
 * RarCommandLine in place of typed arguments, keep an ErrorState for the length of the call, open
 * the archive through OpenArchive and then walk its blocks until an end block, a failure or the
 * end of the data. Extraction hands each member to CmdExtract, while listing changes volumes
 * itself and collects a linked list that the caller frees with RarPortFreeList.
 */
#include "filesystem/protocols/lib/RarPort.h"

#include "core/Log.h"
#include "filesystem/File.h"
#include "filesystem/protocols/lib/Archive.h"
#include "filesystem/protocols/lib/CmdExtract.h"
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/RarCommandLine.h"
#include "filesystem/protocols/lib/RarNames.h"
#include "filesystem/protocols/lib/VolumeChange.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

using namespace RarPort;

namespace
{

// Applied before the trailing separator is added, so the separator is never cut off.
constexpr size_t MAX_EXTRACTION_PATH = 1038;
constexpr size_t MAX_PASSWORD = 127;
// A bound on the volumes looked for; real sets stay far below it.
constexpr int MAX_VOLUMES = 100000;

// Encrypted headers open only with a password in the archive's command.
bool OpenArchive(Archive& archive, const std::string& name)
{
  if (!archive.OpenExisting(name))
  {
    CLog::Log(LOGERROR, "RarPort: cannot open %s", Redacted(name).c_str());
    return false;
  }
  if (!archive.Identify(true))
  {
    // A RAR 5 archive is refused too, but this message would be untrue for it.
    if (!archive.rar5)
      CLog::Log(LOGERROR, "RarPort: %s is not a RAR archive", Redacted(name).c_str());
    return false;
  }
  if (archive.encrypted && archive.Command().password.empty())
  {
    CLog::Log(LOGERROR, "RarPort: %s: the headers are encrypted and no password was given",
              Redacted(name).c_str());
    return false;
  }
  return true;
}

// Uses malloc because RarPortFreeList releases with free. Gives null when any allocation fails,
// with nothing left behind.
RarListEntry* NewEntry(const std::string& name, const FileHeader& header, int64_t offset)
{
  auto* entry = static_cast<RarListEntry*>(std::calloc(1, sizeof(RarListEntry)));
  if (entry == nullptr)
    return nullptr;
  entry->name = static_cast<char*>(std::malloc(name.size() + 1));
  entry->wideName = static_cast<wchar_t*>(
      std::malloc((header.fileNameW.size() + 1) * sizeof(wchar_t)));
  if (entry->name == nullptr || entry->wideName == nullptr)
  {
    std::free(entry->name);
    std::free(entry->wideName);
    std::free(entry);
    return nullptr;
  }
  std::memcpy(entry->name, name.c_str(), name.size() + 1);
  std::wmemcpy(entry->wideName, header.fileNameW.c_str(), header.fileNameW.size() + 1);
  entry->nameLength = static_cast<uint16_t>(std::min<size_t>(name.size(), 0xFFFF));
  entry->packedSize = header.packSize;
  entry->unpackedSize = header.unpSize;
  entry->highUnpackedSize = header.highUnpSize;
  entry->hostSystem = header.hostOS;
  entry->fileCrc = header.fileCrc;
  entry->fileTime = header.fileTime;
  entry->unpackVersion = header.unpVer;
  entry->method = header.method;
  entry->attributes = header.fileAttr;
  entry->headerOffset = offset;
  entry->next = nullptr;
  return entry;
}

// Whether the last volume of the set holds a block of the member; its
// checksum then goes to the entry.
bool LastVolumeHolds(Archive& first, RarListEntry& entry)
{
  // Already converted by OemToAnsi, so the names read below go through the same conversion before
  // they are compared.
  const std::string memberName = entry.name;
  const bool oldNumbering = !first.newNumbering || first.oldFormat;
  std::string last = first.Name();
  std::string probe = last;
  for (int i = 0; i < MAX_VOLUMES; ++i)
  {
    AdvanceVolumeName(probe, oldNumbering);
    // Stops at the first gap, which leaves last at the final volume of an unbroken series.
    if (!XFILE::CFile::Exists(probe, true))
      break;
    last = probe;
  }
  if (last == first.Name())
    return false;
  // Opened without a command and so without a password, which is why encrypted headers end the
  // attempt.
  Archive archive;
  if (!archive.OpenExisting(last) || !archive.Identify(true) || archive.encrypted)
    return false;
  while (archive.ReadBlock() != 0)
  {
    if (archive.GetHeaderType() == FILE_HEAD &&
        CompareNoCase(OemToAnsi(archive.fileHead.fileName, archive.fileHead.hostOS), memberName) ==
            0)
    {
      entry.fileCrc = archive.fileHead.fileCrc;
      return true;
    }
    if (archive.GetHeaderType() == ENDARC_HEAD || archive.NextBlockPos() > archive.Length())
      break;
    archive.SkipToNextBlock();
  }
  return false;
}

} // namespace

// Gives 1 when done, 2 when a stop was requested and 0 on failure. A null member asks for
// everything; a named one ends the walk once it is reached. headerOffset is read as a place to
// jump to and, for a named member, receives the position of its header.
int RarPortExtract(const char* archive, const char* destination, const char* member, const char*,
                   int64_t* headerOffset, RarProgressCallback progress, void* context,
                   const char* password)
{
  if (archive == nullptr || destination == nullptr)
    return 0;
  ErrorState errors;
  CScopedErrorState scopedErrors(errors);

  RarCommandLine command;
  command.command = 'X';
  command.AddArchiveName(archive);
  command.extrPath = std::string(destination).substr(0, MAX_EXTRACTION_PATH);
  // An empty destination stays empty instead of becoming the root folder.
  EnsureTrailingSeparator(command.extrPath);
  command.ApplySwitch("va");
  if (password != nullptr)
    command.password = std::string(password).substr(0, MAX_PASSWORD);
  const bool named = member != nullptr && *member != 0;
  if (member == nullptr)
  {
    command.fileMasks.emplace_back("*");
  }
  else if (named)
  {
    command.fileMasks.emplace_back(member);
    // In the RAR tools 'E' drops the archived folders, which 'X' keeps.
    command.command = 'E';
  }

  std::string archiveName = archive;
  // A run that met a later volume first starts once more from the first.
  for (int run = 0; run < 2; ++run)
  {
    Archive arc(&command);
    if (!OpenArchive(arc, archiveName))
      return 0;
    CmdExtract extract;
    extract.dataIO.SetCommand(command.command[0]);
    extract.BeginArchive(&command, &arc);
    extract.dataIO.SetProgress(progress, context);

    int result = 1;
    bool repeat = false;
    bool jumped = false;
    // The old format has no end block; a newer archive that ends without one
    // was cut, and members after the cut are missing.
    bool ended = arc.oldFormat;
    // Holds the start of the block about to be read, so a match below can report where its header
    // begins.
    int64_t position = arc.Position();
    while (true)
    {
      const int size = arc.ReadBlock();
      if (size == 0)
        break;
      const int type = arc.GetHeaderType();
      if (type == ENDARC_HEAD)
      {
        // Members that begin in a later volume are reached too.
        if ((arc.endArcHead.flags & EARC_NEXT_VOLUME) == 0)
        {
          ended = true;
          break;
        }
        if (!extract.ExtractCurrentFile(&command, &arc, size, &repeat))
        {
          result = 0;
          break;
        }
      }
      else if (type == FILE_HEAD)
      {
        if (!extract.ExtractCurrentFile(&command, &arc, size, &repeat))
        {
          result = 0;
          break;
        }
        if (extract.dataIO.stopRequested)
        {
          result = 2;
          break;
        }
        if (named && command.MatchesMember(arc.fileHead, nullptr) > 0)
        {
          if (headerOffset != nullptr)
            *headerOffset = position;
          // The rest of the archive is left unread on purpose, so the end block not seen is no
          // error.
          ended = true;
          break;
        }
        // Jumps once, after the first member that is not the wanted one; repeating it could read
        // the same blocks forever. Solid archives are excluded because their members need the data
        // unpacked before them, and a negative offset turns the jump off.
        if (!jumped && headerOffset != nullptr && !arc.solid && *headerOffset >= 0)
        {
          jumped = true;
          arc.SeekTo(*headerOffset);
        }
      }
      else
      {
        arc.SkipToNextBlock();
      }
      position = arc.Position();
    }
    if (!repeat)
    {
      // Leaving the loop normally is not enough: an error recorded on the way or a missing end
      // turns the result into 0. A requested stop keeps its 2.
      if (result == 1 && (!ended || errors.Code() != RAR_SUCCESS))
      {
        CLog::Log(LOGERROR, "RarPort: %s: %s", Redacted(archiveName).c_str(),
                  ended ? "errors while extracting" : "the archive ends before its end block");
        return 0;
      }
      return result;
    }
    // Taken before extract goes out of scope; a second request to repeat falls out of the loop and
    // counts as failure.
    archiveName = extract.FirstVolume();
  }
  return 0;
}

int RarPortList(const char* archive, RarListEntry** list, const char* password, bool* whole)
{
  if (whole != nullptr)
    *whole = false;
  if (list == nullptr)
    return 0;
  *list = nullptr;
  if (archive == nullptr)
    return 0;
  ErrorState errors;
  CScopedErrorState scopedErrors(errors);

  RarCommandLine command;
  command.command = 'L';
  command.AddArchiveName(archive);
  command.fileMasks.emplace_back("*");
  command.ApplySwitch("va");
  if (password != nullptr)
    command.password = std::string(password).substr(0, MAX_PASSWORD);

  Archive arc(&command);
  if (!OpenArchive(arc, archive))
    return 0;

  RarListEntry* head = nullptr;
  RarListEntry* tail = nullptr;
  int count = 0;
  // Frees the partial list; *list is still null, because it is set only at the end.
  const auto fail = [&]() {
    RarPortFreeList(head);
    return 0;
  };
  bool firstVolume = true;
  // Lives across volumes, unlike lastContinues, since a member's next part is found in the
  // following volume.
  bool tailContinues = false;
  do
  {
    // OpenArchive checked only the first volume; this covers the later ones.
    if (arc.encrypted && command.password.empty())
      return fail();
    bool lastContinues = false;
    bool nextVolume = false;
    while (true)
    {
      const int64_t position = arc.Position();
      if (arc.ReadBlock() == 0)
        break;
      const int type = arc.GetHeaderType();
      if (type == FILE_HEAD)
      {
        const FileHeader& header = arc.fileHead;
        const std::string name = OemToAnsi(header.fileName, header.hostOS);
        // A part continues the member before it only when both say so:
        // "A.txt" and "a.txt" whole are two members.
        const bool continues = tailContinues && (header.flags & LHD_SPLIT_BEFORE) != 0;
        lastContinues = (header.flags & LHD_SPLIT_AFTER) != 0;
        tailContinues = lastContinues;
        if (tail != nullptr && continues && CompareNoCase(name, tail->name) == 0)
        {
          // Only the last part's header holds the checksum of the member.
          if ((header.flags & LHD_SPLIT_BEFORE) != 0)
            tail->fileCrc = header.fileCrc;
        }
        else
        {
          RarListEntry* entry = NewEntry(name, header, position);
          if (entry == nullptr)
          {
            ErrorState::Current().Record(RAR_MEMORY_ERROR);
            return fail();
          }
          (tail == nullptr ? head : tail->next) = entry;
          tail = entry;
          ++count;
        }
      }
      if (arc.NextBlockPos() > arc.Length())
      {
        CLog::Log(LOGERROR, "RarPort: %s ends inside a block", Redacted(arc.Path()).c_str());
        return fail();
      }
      if (type == ENDARC_HEAD)
      {
        nextVolume = (arc.endArcHead.flags & EARC_NEXT_VOLUME) != 0;
        break;
      }
      arc.SkipToNextBlock();
    }
    // Either sign is enough to go on: a split member or the flag in the end block.
    if (!lastContinues && !nextVolume)
      break;
    // With one member in the first volume, finding it in the last one too spares the walk through
    // the volumes between.
    if (count == 1 && firstVolume && LastVolumeHolds(arc, *head))
      break;
    firstVolume = false;
    // Without the next volume the entries so far are still returned; whole then depends on the
    // recorded errors.
    if (!MoveToNextVolume(arc, nullptr, false))
      break;
  } while (arc.Identify(true));

  *list = head;
  if (whole != nullptr)
    *whole = errors.Code() == RAR_SUCCESS;
  return count;
}

void RarPortFreeList(RarListEntry* list)
{
  while (list != nullptr)
  {
    // Read before the node is freed.
    RarListEntry* next = list->next;
    std::free(list->name);
    std::free(list->wideName);
    std::free(list);
    list = next;
  }
}
