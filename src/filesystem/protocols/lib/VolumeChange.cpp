/*
 * Carries an open archive from one volume of a set to the next, and finds the first volume when a
 * set is entered elsewhere. MoveToNextVolume remembers name and position, closes the file, tries
 * both numberings and then the recovery volumes, and finds the block to go on from; the data
 * reader is then told how much packed data this volume holds. A failure leads through one restore
 * step that reopens the old volume. FirstVolumeName works on names first and opens files of the
 * folder only when the computed name does not exist. The remaining functions do the file work of
 * extraction: existence, times, creation and skipped NTFS data.
 */
#include "filesystem/protocols/lib/VolumeChange.h"

#include "core/Log.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/lib/Archive.h"
#include "filesystem/protocols/lib/ArchiveDataIO.h"
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/RarCommandLine.h"
#include "filesystem/protocols/lib/RarNames.h"
#include "filesystem/protocols/lib/RarTime.h"
#include "filesystem/protocols/lib/RecoveryVolumes.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"

#include <cctype>
#include <fcntl.h>
#include <sys/stat.h>

namespace RarPort
{

namespace
{

bool IsDigit(char c)
{
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool OpenVolume(Archive& archive, const std::string& name)
{
  return !name.empty() && archive.OpenExisting(name);
}

} // namespace

// The result is not proof that a file exists: when the folder cannot be listed or no candidate
// fits, the computed name is returned as it is, so the caller's open has to cope with a missing
// file.
std::string FirstVolumeName(const std::string& volumeName, bool newNumbering)
{
  std::string first = volumeName;
  const size_t dot = EnsureExtension(first);
  if (newNumbering)
  {
    const size_t end = VolumeNumberEnd(first, dot);
    size_t begin = end;
    // Walks back over the digits that end at the volume number's end, stopping at the start of the
    // file name so that digits in a folder name stay untouched. Digits "012" become "001": the
    // width is kept and only the last one is set to 1. An end of 0 leaves the name alone.
    while (begin > FileNameStart(first) && IsDigit(first[begin - 1]))
      --begin;
    if (end != 0)
      for (size_t k = begin; k < end; ++k)
        first[k] = k + 1 == end ? '1' : '0';
  }
  else
  {
    first.replace(dot + 1, std::string::npos, "rar");
  }
  if (FileExists(first))
    return first;

  // Look for a first volume of another extension (a self-extractor).
  const std::string mask = ReplaceExtension(PathLastComponent(first), "*");
  CFileItemList items;
  // The volumes as files: opening them as archive folders would come back here.
  if (!XFILE::CDirectory::GetDirectory(PathUtils::GetDirectory(first), items, "",
                                       XFILE::LIST_NO_FILE_FOLDERS))
    return first;
  for (int i = 0; i < items.Size(); ++i)
  {
    const std::string path = items[i]->GetPath();
    if (items[i]->m_bIsFolder || !MatchWildcard(mask, PathLastComponent(path)))
      continue;
    // A fresh Archive for each candidate, so that flags read from one file cannot decide about the
    // next.
    Archive archive;
    if (archive.OpenExisting(path) && archive.Identify(true) && !archive.notFirstVolume)
      return path;
  }
  return first;
}

// The steps depend on their order: position and sizes must be read before the file is closed and
// before the next header overwrites the current one. The last parameter is ignored.
bool MoveToNextVolume(Archive& archive, ArchiveDataIO* dataIO, bool)
{
  const int type = archive.GetHeaderType();
  FileHeader& header = type == NEWSUB_HEAD ? archive.subHead : archive.fileHead;
  const bool split = (type == FILE_HEAD || type == NEWSUB_HEAD) &&
                     (header.flags & LHD_SPLIT_AFTER) != 0;
  const int64_t savedPosition = archive.Position();
  const int64_t savedUnpSize = header.fullUnpSize;
  const std::string current = archive.Name();
  const bool ownNumberingIsOld = !archive.newNumbering || archive.oldFormat;
  archive.CloseFile();

  // The set's own numbering first, then the other one: sets get renamed.
  std::string next = current;
  AdvanceVolumeName(next, ownNumberingIsOld);
  bool opened = OpenVolume(archive, next);
  if (!opened)
  {
    std::string other = current;
    AdvanceVolumeName(other, !ownNumberingIsOld);
    // When both numberings lead to the same name, a second open would only repeat the failure.
    opened = other != next && OpenVolume(archive, other);
    if (opened)
      next = other;
  }
  // Returns false in every case, so a failing path can end with "return restore()". The position
  // is set only if the reopened file is still long enough to contain it.
  const auto restore = [&]() {
    if (archive.OpenExisting(current) && archive.Length() >= savedPosition)
      archive.SeekTo(savedPosition);
    return false;
  };
  if (!opened)
  {
    // Rebuilt from the set's recovery volumes, when it has enough of them.
    RecoveryVolumes recovery;
    // Here next still holds the name by the set's own numbering, because the other name is taken
    // over only after it has opened.
    opened = recovery.Restore(archive.Command(), current, {}) && OpenVolume(archive, next);
  }
  if (!opened)
  {
    CLog::Log(LOGERROR, "RarPort: the volume after %s is missing", Redacted(current).c_str());
    return restore();
  }
  const int expectedType = type;
  if (!archive.Identify(true))
  {
    CLog::Log(LOGERROR, "RarPort: %s is not a RAR volume", Redacted(next).c_str());
    ErrorState::Current().RaiseTo(RAR_FATAL_ERROR);
    archive.CloseFile();
    return restore();
  }
  // A split member must go on in a block of the same type, so other blocks before it are passed
  // over. Without a split the next block is simply read, and finding none is no error.
  const int found = split ? archive.FindBlock(expectedType) : archive.ReadBlock();
  if (found == 0)
  {
    if (split)
    {
      CLog::Log(LOGERROR, "RarPort: %s does not continue the member", Redacted(next).c_str());
      archive.CloseFile();
      return restore();
    }
  }
  else if (archive.GetHeaderType() == FILE_HEAD)
  {
    archive.SeekTo(archive.DataStart());
  }
  FileHeader& continued = archive.GetHeaderType() == NEWSUB_HEAD ? archive.subHead
                                                                 : archive.fileHead;
  // A continuation header may carry no unpacked size; the one from the previous part then stays in
  // force.
  if (continued.fullUnpSize == 0)
    continued.fullUnpSize = savedUnpSize;
  if (dataIO != nullptr)
  {
    if (archive.GetHeaderType() == ENDARC_HEAD || found == 0)
    {
      dataIO->SetPackVolume(false);
    }
    else
    {
      dataIO->SetPackVolume((continued.flags & LHD_SPLIT_AFTER) != 0);
      // This is the size of the part in this volume, not of the whole member.
      dataIO->SetPackedSizeToRead(continued.fullPackSize);
    }
  }
  return true;
}

void ApplyOldSubBlock(RarCommandLine&, Archive& archive, const std::string& name)
{
  if (archive.subBlockHead.subType == NTACL_HEAD || archive.subBlockHead.subType == STREAM_HEAD)
    CLog::Log(LOGDEBUG, "RarPort: NTFS data of %s skipped", Redacted(name).c_str());
}

void ApplyNewSubHeader(RarCommandLine&, Archive& archive, const std::string& name)
{
  if (archive.subHead.CmpName("ACL") || archive.subHead.CmpName("STM"))
    CLog::Log(LOGDEBUG, "RarPort: NTFS data of %s skipped", Redacted(name).c_str());
}

bool FileExists(const std::string& name)
{
  struct stat info = {};
  return XFILE::CFile::Stat(name, &info) == 0;
}

bool SetFileAttributesByName(const std::string& name, unsigned)
{
  return FileExists(name);
}

void SetFileTimesByName(const std::string& name, const RarTimeValue* modified,
                        const RarTimeValue* accessed)
{
  struct timespec times[2];
  // UTIME_OMIT makes utimensat leave that time as it is and ignore its seconds, so a time that is
  // null or not set is not changed. Index 0 is the access time, index 1 the modification time.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  times[0].tv_sec = times[1].tv_sec = 0;
  if (accessed != nullptr && accessed->IsSet())
  {
    times[0].tv_sec = accessed->GetUnix();
    // The remainder counts 100 ns units: 1234567 becomes 123456700 ns.
    times[0].tv_nsec = static_cast<long>(accessed->remainder) * 100;
  }
  if (modified != nullptr && modified->IsSet())
  {
    times[1].tv_sec = modified->GetUnix();
    times[1].tv_nsec = static_cast<long>(modified->remainder) * 100;
  }
  // Only local folders and files carry times the library can set.
  if (name.find("://") == std::string::npos)
    utimensat(AT_FDCWD, name.c_str(), times, 0);
}

// Through rejected a caller can tell a file kept on purpose from a creation that failed, as both
// return false. The pointer may be null.
bool CreateForOverwrite(File& file, const std::string& name, int overwriteMode, bool* rejected)
{
  if (rejected != nullptr)
    *rejected = false;
  if (overwriteMode == 2 && FileExists(name))
  {
    if (rejected != nullptr)
      *rejected = true;
    return false;
  }
  return file.CreateNew(name);
}

} // namespace RarPort
