/*
 * Serves the C library's file, search and console calls to run-time libraries from XFILE classes
 * and the log. dll_open puts a CFile into a slot of g_files and returns FirstDescriptor plus the
 * slot's index; dll_fopen returns the address of the slot's record as a FILE pointer. File calls
 * look for an open slot first and leave the rest to OtherDescriptor, OtherStream or tests of their
 * own, which choose between refusing and the C library. A slot stays taken until dll_close or
 * dll_fclose. TableLock covers taking, releasing and counting slots.
 */
#include "platform/win32/EmulatedCRuntime.h"

#include "core/CriticalSection.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <type_traits>
#include <unistd.h>

namespace
{

// The record whose address a library holds as its FILE pointer. It is
// never read as the C library's stream record.
struct StreamRecord
{
  // The slot's descriptor while it is in use, -1 while it is free. Stream calls get from a FILE
  // pointer to the descriptor calls through it.
  int descriptor = -1;
};

struct EmulatedFile
{
  // A free slot keeps its address, so a FILE pointer that was closed earlier is still recognised
  // and kept away from the C library.
  bool used = false;
  StreamRecord stream;
  XFILE::CFile* file = nullptr;
  // The flags given to dll_open. dll_write looks for O_APPEND in them, and dll_fdopen compares its
  // mode with them.
  int flags = 0;
  // A character pushed back that differs from the file's: the next read delivers it.
  int pushedBack = -1;
};

constexpr int kLastDescriptor = EmulatedCRuntime::FirstDescriptor + EmulatedCRuntime::MaxFiles - 1;
constexpr size_t kOutputBufferSize = 2048;

EmulatedFile g_files[EmulatedCRuntime::MaxFiles];

CCriticalSection& TableLock()
{
  static CCriticalSection lock;
  return lock;
}

void Refuse(const char* function)
{
  CLog::Log(LOGERROR, "%s emulated function failed", function);
}

// Tells only whether the number belongs to the table, open or not. A closed emulated descriptor
// must not reach the C library, where the number could be another file.
bool InEmulatedRange(int fd)
{
  return fd >= EmulatedCRuntime::FirstDescriptor && fd <= kLastDescriptor;
}

EmulatedFile* EntryOfDescriptor(int fd)
{
  if (!InEmulatedRange(fd))
    return nullptr;
  EmulatedFile& entry = g_files[fd - EmulatedCRuntime::FirstDescriptor];
  return entry.used ? &entry : nullptr;
}

// The table slot the pointer is the record of, used or not; null for any
// other pointer, which is never looked into.
EmulatedFile* SlotOfStream(const FILE* stream)
{
  for (EmulatedFile& entry : g_files)
  {
    if (reinterpret_cast<const FILE*>(&entry.stream) == stream)
      return &entry;
  }
  return nullptr;
}

EmulatedFile* EntryOfStream(const FILE* stream)
{
  EmulatedFile* slot = SlotOfStream(stream);
  return slot && slot->used ? slot : nullptr;
}

bool IsStandardDescriptor(int fd)
{
  return fd >= 0 && fd <= 2;
}

bool IsStandard(FILE* stream, FILE* standard, int fd)
{
  // Table pointers are sorted out before fileno, which would read the record as a real stream.
  if (!stream || SlotOfStream(stream))
    return false;
  if (stream == standard)
    return true;
  const int own = fileno(stream);
  // A different FILE on the same descriptor counts too: a stream made by fdopen on 1 is treated as
  // stdout.
  return own == fd || own == fileno(standard);
}

bool IsStdIn(FILE* stream)
{
  return IsStandard(stream, stdin, 0);
}

bool IsStdOut(FILE* stream)
{
  return IsStandard(stream, stdout, 1) || IsStandard(stream, stderr, 2);
}

bool IsStandardStream(FILE* stream)
{
  return IsStdIn(stream) || IsStdOut(stream);
}

// Takes the first free slot and returns its record as a FILE pointer. Null means all MaxFiles
// slots are taken, and then the caller still has to close and delete the file.
FILE* RegisterFile(XFILE::CFile* file, int flags)
{
  CScopedLock lock(TableLock());
  for (int i = 0; i < EmulatedCRuntime::MaxFiles; ++i)
  {
    EmulatedFile& entry = g_files[i];
    if (entry.used)
      continue;
    entry.used = true;
    entry.file = file;
    entry.flags = flags;
    entry.pushedBack = -1;
    entry.stream.descriptor = EmulatedCRuntime::FirstDescriptor + i;
    return reinterpret_cast<FILE*>(&entry.stream);
  }
  return nullptr;
}

// Only empties the slot. Closing and deleting the CFile is left to the caller, which must have
// copied the pointer before.
void UnregisterFile(int fd)
{
  CScopedLock lock(TableLock());
  EmulatedFile* entry = EntryOfDescriptor(fd);
  if (!entry)
    return;
  entry->used = false;
  entry->file = nullptr;
  entry->flags = 0;
  entry->pushedBack = -1;
  entry->stream.descriptor = -1;
}

// C library open flags for an fopen mode.
int FlagsOfMode(const char* mode)
{
  const std::string text = mode ? mode : "";
  const bool update = text.find('+') != std::string::npos;
  int flags = 0;
  // A null or empty mode counts as "r", as does an unknown first letter. "+" is found at any
  // place, so "rb+" and "r+b" both give O_RDWR; "b" and "t" have no effect.
  switch (text.empty() ? 'r' : text[0])
  {
    case 'w':
      flags = O_CREAT | O_TRUNC | (update ? O_RDWR : O_WRONLY);
      break;
    case 'a':
      flags = O_CREAT | O_APPEND | (update ? O_RDWR : O_WRONLY);
      break;
    default:
      flags = update ? O_RDWR : O_RDONLY;
      break;
  }
  return flags;
}

// The bytes of one read: a pushed-back character first.
ssize_t ReadEntry(EmulatedFile& entry, void* buffer, size_t count)
{
  if (count == 0)
    return 0;
  if (entry.pushedBack < 0)
    return entry.file->Read(buffer, count);

  // With "abc" in the file and "X" pushed back in place of "b", a read of two bytes gives "Xc":
  // the "X" from here, then a step over "b", then "c" from the file.
  auto* bytes = static_cast<unsigned char*>(buffer);
  bytes[0] = static_cast<unsigned char>(entry.pushedBack);
  entry.pushedBack = -1;
  // The file's own byte at that place is the one replaced.
  entry.file->Seek(1, SEEK_CUR);
  if (count == 1)
    return 1;
  const ssize_t rest = entry.file->Read(bytes + 1, count - 1);
  // One byte has been delivered already, so an end or error in the second part still reports 1.
  // The next read meets the error itself.
  return rest > 0 ? rest + 1 : 1;
}

// True as soon as the position reaches the length, before any read has come back empty. A waiting
// pushed-back character still counts as data.
bool AtEnd(EmulatedFile& entry)
{
  return entry.pushedBack < 0 && entry.file->GetPosition() >= entry.file->GetLength();
}

bool KeptReadError(int error)
{
  switch (error)
  {
    case EINTR:
    case EIO:
    case ENXIO:
    case EAGAIN:
    case ENOMEM:
    case ECONNRESET:
    case ENOBUFS:
    case ENOTCONN:
    case EOVERFLOW:
    case ETIMEDOUT:
      return true;
    default:
      return false;
  }
}

// Not the same list as for reads: EACCES, EFBIG, ENOSPC, EPIPE and the two network-down codes are
// kept only here, while ENOMEM, ENOTCONN, EOVERFLOW and ETIMEDOUT are kept only for reads.
bool KeptWriteError(int error)
{
  switch (error)
  {
    case EINTR:
    case EIO:
    case ENXIO:
    case EAGAIN:
    case EACCES:
    case EFBIG:
    case ENOSPC:
    case EPIPE:
    case ECONNRESET:
    case ENETDOWN:
    case ENETUNREACH:
    case ENOBUFS:
      return true;
    default:
      return false;
  }
}

// An emulated file's byte count, or -1 with errno kept where the caller may
// act on it and EIO otherwise.
int CountOrError(ssize_t result, bool (*kept)(int))
{
  if (result >= 0)
    return static_cast<int>(result);
  // Callers set errno to 0 before the transfer, so a failure that sets no code arrives as 0, is
  // not in the list and turns into EIO instead of an older call's code.
  if (!kept(errno))
    errno = EIO;
  return -1;
}

// A descriptor that is no open emulated file: the standard ones are refused
// (with refusedError in errno when given), the rest of the emulated range
// fails, any other goes to the C library.
template<class Native>
auto OtherDescriptor(int fd, const char* function, Native native, int refusedError = 0)
    -> decltype(native())
{
  if (IsStandardDescriptor(fd))
  {
    Refuse(function);
    if (refusedError != 0)
      errno = refusedError;
    return -1;
  }
  // Callers look for an open entry first, so a number in this range is a closed descriptor by now.
  if (InEmulatedRange(fd))
    return -1;
  return native();
}

// A stream that is no open emulated file: the table's free records and the
// standard streams are refused, a null stream fails (with nullError in
// errno when given), any other goes to the C library.
template<class Result, class Native>
Result OtherStream(FILE* stream, const char* function, Result failure, Native native,
                   int nullError = 0)
{
  // Callers that send output for stdout and stderr to the log must do so before they come here,
  // because this test refuses both.
  if (SlotOfStream(stream) || IsStandardStream(stream))
  {
    Refuse(function);
    return failure;
  }
  // A null stream passes the test above, since neither lookup matches null.
  if (!stream)
  {
    if (nullError != 0)
      errno = nullError;
    return failure;
  }
  return native();
}

// The whole elements of size bytes that partial transfers move, until one
// moves nothing; transfer takes the bytes done and the bytes left.
template<class Transfer>
size_t TransferElements(size_t size, size_t count, Transfer transfer)
{
  if (size == 0 || count == 0)
    return 0;
  const size_t wanted = size * count;
  size_t total = 0;
  while (total < wanted)
  {
    const auto moved = transfer(total, wanted - total);
    // An error after some progress only ends the loop; the caller sees a short count.
    if (moved <= 0)
      break;
    total += static_cast<size_t>(moved);
  }
  // Only whole elements count: with size 4 and count 3, 10 bytes moved give 2, although the last 2
  // bytes were transferred as well.
  return total / size;
}

// A native offset as the 32-bit calls give it: -1 beyond their range.
int32_t Offset32(off_t offset)
{
  // 2147483647 still fits and 2147483648 gives -1. A native failure is -1 already and passes
  // through unchanged.
  return offset > INT32_MAX ? -1 : static_cast<int32_t>(offset);
}

void LogConsole(const char* text)
{
  CLog::Log(LOGDEBUG, "  msg: %s", text);
}

// Keeps the low 32 bits, so 0x100000005 becomes 5. -1 stays -1, which lets a failed 64-bit seek
// still read as a failure after narrowing.
int32_t Low32(int64_t value)
{
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

template<class Time>
void ToStat(const struct stat& from, EmulatedStatRecord<Time>& to)
{
  to.dev = static_cast<uint32_t>(from.st_dev);
  to.ino = static_cast<uint32_t>(from.st_ino);
  to.mode = from.st_mode;
  to.nlink = static_cast<uint32_t>(from.st_nlink);
  to.uid = from.st_uid;
  to.gid = from.st_gid;
  to.rdev = static_cast<uint32_t>(from.st_rdev);
  // 2^31 is the first size that a signed 32-bit field cannot hold; 2147483647 is still stored as
  // it is.
  if (from.st_size >= (int64_t(1) << 31))
  {
    CLog::Log(LOGWARNING, "WARNING: File is larger than 32bit stat can handle, file size will be "
                          "reported as 0 bytes");
    to.size = 0;
  }
  else
  {
    to.size = static_cast<int32_t>(from.st_size);
  }
  // The record's time type decides: four-byte fields take the low 32 bits, wider ones the whole
  // value.
  if constexpr (sizeof(Time) == sizeof(int32_t))
  {
    to.accessTime = Low32(from.st_atim.tv_sec);
    to.modifyTime = Low32(from.st_mtim.tv_sec);
    to.changeTime = Low32(from.st_ctim.tv_sec);
  }
  else
  {
    to.accessTime = from.st_atim.tv_sec;
    to.modifyTime = from.st_mtim.tv_sec;
    to.changeTime = from.st_ctim.tv_sec;
  }
}

// Lets StatInto fill a plain struct stat with the same code as the emulated records.
void ToStat(const struct stat& from, struct stat& to)
{
  to = from;
}

// Status of a path into any of the records; the record is left as it was
// on failure.
template<class Record>
int StatInto(const char* path, Record* buffer)
{
  if (!buffer)
    return -1;
  struct stat status = {};
  if (dll_stat64(path, &status) != 0)
    return -1;
  ToStat(status, *buffer);
  return 0;
}

template<class Char>
uint32_t CopyFullPath(const std::basic_string<Char>& path, uint32_t length, Char* buffer,
                      Char** filePart)
{
  // Follows the win32 convention of two meanings for the result. For "/a/b" a length of 4 writes
  // nothing and returns 5, the size needed with the terminator; a length of 5 copies the path and
  // returns 4, the size without it.
  if (!buffer || length < path.size() + 1)
    return static_cast<uint32_t>(path.size() + 1);
  std::copy(path.begin(), path.end(), buffer);
  buffer[path.size()] = Char(0);
  if (filePart)
  {
    // Either separator counts. In "/a/b.txt" the last one is at 2, so filePart becomes buffer + 3;
    // without a separator it is the start of the buffer.
    const size_t separator = path.find_last_of(std::basic_string<Char>{Char('/'), Char('\\')});
    *filePart = buffer + (separator == std::basic_string<Char>::npos ? 0 : separator + 1);
  }
  return static_cast<uint32_t>(path.size());
}

template<class Char>
uint32_t FullPathName(const Char* name, uint32_t length, Char* buffer, Char** filePart)
{
  if (!name)
    return 0;
  std::basic_string<Char> path(name);
  const std::basic_string<Char> scheme{Char(':'), Char('/'), Char('/')};
  // A URL stays as it is: made absolute it would get the working directory in front, and
  // normalising would fold its double slash.
  if (path.find(scheme) == std::basic_string<Char>::npos)
  {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path),
                                                                     error);
    if (error)
      return 0;
    if constexpr (std::is_same_v<Char, char>)
      path = absolute.lexically_normal().string();
    else
      path = absolute.lexically_normal().wstring();
  }
  return CopyFullPath(path, length, buffer, filePart);
}

bool IsStreamUrl(const char* path)
{
  for (const char* prefix : {"shout://", "http://", "https://", "mms://"})
  {
    // Compared without case. dll_stat64 fails for these at once, so a stream is not contacted just
    // for its status.
    if (TextUtils::StartsWithNoCase(path, prefix))
      return true;
  }
  return false;
}

struct SearchSlot
{
  CFileItemList items;
  // Index of the item returned last; -1 while the slot is free.
  int position = -1;
};

SearchSlot* SearchSlots()
{
  static SearchSlot slots[EmulatedCRuntime::MaxSearches];
  return slots;
}

SearchSlot* SlotOfHandle(intptr_t handle)
{
  SearchSlot* slots = SearchSlots();
  for (int i = 0; i < EmulatedCRuntime::MaxSearches; ++i)
  {
    // The handle is the address of a slot's item list. It is only compared, so an unknown or
    // closed handle gives null without being followed.
    if (reinterpret_cast<intptr_t>(&slots[i].items) == handle && slots[i].position != -1)
      return &slots[i];
  }
  return nullptr;
}

void FillFound(const CFileItem& item, EmulatedFindData& data)
{
  // A label longer than the field is cut, and strncpy leaves such a copy without a terminator,
  // which the next line supplies.
  strncpy(data.name, item.GetLabel().c_str(), sizeof(data.name) - 1);
  data.name[sizeof(data.name) - 1] = '\0';
  data.size = static_cast<uint32_t>(static_cast<uint64_t>(item.m_dwSize));
}

// The folder to list and the mask of a search pattern's file part.
void SplitPattern(std::string& filePart, std::string& mask)
{
  if (filePart.find("*.*") != std::string::npos)
  {
    TextUtils::Replace(filePart, "*.*", "");
    return;
  }
  const size_t star = filePart.find("*.");
  if (star != std::string::npos)
  {
    mask = filePart.substr(filePart.rfind('.'));
    filePart.erase(star);
    return;
  }
  TextUtils::Replace(filePart, "*", "");
}

void CopyFound32(const EmulatedFindData& from, EmulatedFindData32& to)
{
  // Copies as many bytes as the target holds, so the source's name field must not be the shorter
  // one.
  memcpy(to.name, from.name, sizeof(to.name));
  to.size = from.size;
  to.writeTime = Low32(from.writeTime);
  to.accessTime = Low32(from.accessTime);
}

} // namespace

int EmulatedCRuntime::OpenFileCount()
{
  CScopedLock lock(TableLock());
  int count = 0;
  for (const EmulatedFile& entry : g_files)
    count += entry.used ? 1 : 0;
  return count;
}

// Returns the emulated descriptor, or -1. The CFile belongs to this function until RegisterFile
// has taken it, so each earlier failure deletes it here.
int dll_open(const char* path, int flags)
{
  if (!path)
    return -1;
  // Kept as the fixed-size buffer of the emulated call kept it.
  const std::string name = std::string(path).substr(0, 1023);
  auto* file = new XFILE::CFile();
  const CURL url(CUtil::ValidatePath(name, false));

  // The access mode is a value under O_ACCMODE and not a single flag, so it is masked and
  // compared. O_RDWR counts as writing.
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  // Opening for writing creates a missing file; only a mode that asks for that may.
  if (writing && !(flags & O_CREAT) && !XFILE::CFile::Exists(url, false))
  {
    delete file;
    return -1;
  }
  const bool opened = writing ? file->OpenForWrite(url, (flags & O_TRUNC) != 0)
                              : file->Open(url, XFILE::FILE_OPEN_SINGLE_READ);
  if (!opened)
  {
    delete file;
    return -1;
  }
  // Sets the starting position only; dll_write goes to the end again before each write.
  if (flags & O_APPEND)
    file->Seek(0, SEEK_END);

  FILE* stream = RegisterFile(file, flags);
  if (!stream)
  {
    file->Close();
    delete file;
    return -1;
  }
  return reinterpret_cast<StreamRecord*>(stream)->descriptor;
}

int dll_close(int fd)
{
  if (EmulatedFile* entry = EntryOfDescriptor(fd))
  {
    // Taken out first because UnregisterFile sets the entry's pointer to null.
    XFILE::CFile* file = entry->file;
    UnregisterFile(fd);
    file->Close();
    delete file;
    return 0;
  }
  return OtherDescriptor(fd, "dll_close", [&] { return close(fd); });
}

int dll_read(int fd, void* buffer, unsigned int count)
{
  if (EmulatedFile* entry = EntryOfDescriptor(fd))
  {
    errno = 0;
    return CountOrError(ReadEntry(*entry, buffer, count), KeptReadError);
  }
  return OtherDescriptor(
      fd, "dll_read", [&] { return static_cast<int>(read(fd, buffer, count)); }, EBADF);
}

int dll_write(int fd, const void* buffer, unsigned int count)
{
  if (EmulatedFile* entry = EntryOfDescriptor(fd))
  {
    errno = 0;
    // Sought at each write, so that appended data lands at the end even after the caller has moved
    // the position.
    if (entry->flags & O_APPEND)
      entry->file->Seek(0, SEEK_END);
    return CountOrError(entry->file->Write(buffer, count), KeptWriteError);
  }
  return OtherDescriptor(
      fd, "dll_write", [&] { return static_cast<int>(write(fd, buffer, count)); }, EBADF);
}

int64_t dll_lseeki64(int fd, int64_t offset, int origin)
{
  if (EmulatedFile* entry = EntryOfDescriptor(fd))
  {
    // A seek discards the pushed-back character. dll_ungetc depends on this order and stores its
    // character after its last seek.
    entry->pushedBack = -1;
    return entry->file->Seek(offset, origin);
  }
  return OtherDescriptor(fd, "dll_lseeki64", [&] {
    return static_cast<int64_t>(lseek(fd, static_cast<off_t>(offset), origin));
  });
}

int32_t dll_lseek(int fd, int32_t offset, int origin)
{
  // Tested here as well, so that the log names this function and not the 64-bit one.
  if (IsStandardDescriptor(fd))
  {
    Refuse("dll_lseek");
    return -1;
  }
  if (InEmulatedRange(fd))
    return Low32(dll_lseeki64(fd, offset, origin));
  return Offset32(lseek(fd, offset, origin));
}

int64_t dll_telli64(int fd)
{
  // dll_ungetc has already moved the file back by one byte, so the position needs no correction
  // while a character is waiting.
  if (EmulatedFile* entry = EntryOfDescriptor(fd))
    return entry->file->GetPosition();
  return OtherDescriptor(fd, "dll_telli64",
                         [&] { return static_cast<int64_t>(lseek(fd, 0, SEEK_CUR)); });
}

int32_t dll_tell(int fd)
{
  if (EmulatedFile* entry = EntryOfDescriptor(fd))
    return Low32(entry->file->GetPosition());
  return OtherDescriptor(fd, "dll_tell", [&] { return Offset32(lseek(fd, 0, SEEK_CUR)); });
}

FILE* dll_fopen(const char* path, const char* mode)
{
  const int fd = dll_open(path, FlagsOfMode(mode));
  // The -1 of a failed open finds no entry and so turns into null.
  EmulatedFile* entry = EntryOfDescriptor(fd);
  return entry ? reinterpret_cast<FILE*>(&entry->stream) : nullptr;
}

int dll_fopen_s(FILE** stream, const char* path, const char* mode)
{
  if (!stream || !path || !mode)
    return EINVAL;
  *stream = dll_fopen(path, mode);
  return *stream ? 0 : errno;
}

FILE* dll_fdopen(int fd, const char* mode)
{
  if (EmulatedFile* entry = EntryOfDescriptor(fd))
  {
    const int modeFlags = FlagsOfMode(mode);
    // Picks out the bits the mode asks for and the descriptor lacks. Mode "w" on a descriptor
    // opened with O_WRONLY alone is logged because O_CREAT and O_TRUNC are missing; the stream is
    // returned all the same.
    if ((modeFlags & ~entry->flags) != 0)
      CLog::Log(LOGWARNING, "dll_fdopen - mode 0x%x differs from fd mode 0x%x", modeFlags,
                entry->flags);
    // The slot's own record, not a second stream: descriptor and FILE pointer share one position,
    // and closing either closes both.
    return reinterpret_cast<FILE*>(&entry->stream);
  }
  if (IsStandardDescriptor(fd))
  {
    CLog::Log(LOGDEBUG, "%s", "msvcrt.dll incomplete function _fdopen(...) called\n");
    return nullptr;
  }
  if (InEmulatedRange(fd))
    return nullptr;
  return fdopen(fd, mode);
}

FILE* dll_freopen(const char* path, const char* mode, FILE* stream)
{
  // Free slots count too, so a stream closed earlier can be reopened. The new file goes into the
  // first free slot, which may be another one, so callers must go on with the returned pointer.
  if (SlotOfStream(stream))
  {
    dll_fclose(stream);
    return dll_fopen(path, mode);
  }
  if (IsStandardStream(stream))
  {
    dll_fclose(stream);
    return nullptr;
  }
  if (!stream || !path)
  {
    errno = EINVAL;
    return nullptr;
  }
  return freopen(CSpecialPaths::TranslatePath(path).c_str(), mode, stream);
}

int dll_fclose(FILE* stream)
{
  if (EmulatedFile* entry = EntryOfStream(stream))
    return dll_close(entry->stream.descriptor) == 0 ? 0 : -1;
  return OtherStream(
      stream, "dll_fclose", EOF, [&] { return fclose(stream); }, EINVAL);
}

int dll_feof(FILE* stream)
{
  if (EmulatedFile* entry = EntryOfStream(stream))
    return AtEnd(*entry) ? 1 : 0;
  // A refused or null stream reports its end, so a loop that reads until the end stops.
  return OtherStream(stream, "dll_feof", 1, [&] { return feof(stream); });
}

char* dll_fgets(char* buffer, int size, FILE* stream)
{
  if (EmulatedFile* entry = EntryOfStream(stream))
  {
    if (AtEnd(*entry))
      return nullptr;
    if (!buffer || size <= 0)
      return nullptr;
    // There is room for the terminator only, so the result is an empty string and nothing is read.
    if (size == 1)
    {
      buffer[0] = '\0';
      return buffer;
    }
    if (entry->pushedBack >= 0)
    {
      // The pushed-back character opens the line.
      ReadEntry(*entry, buffer, 1);
      buffer[1] = '\0';
      // The rest of the line is added unless the character was itself the line feed or the file
      // ends here. With size 80, 79 bytes are left from buffer + 1. The terminator is set again
      // after a failed read, which may have changed the buffer.
      if (buffer[0] != '\n' && !AtEnd(*entry) && !entry->file->ReadString(buffer + 1, size - 1))
        buffer[1] = '\0';
      return buffer;
    }
    if (!entry->file->ReadString(buffer, size))
    {
      Refuse("dll_fgets");
      return nullptr;
    }
    return buffer;
  }
  return OtherStream(
      stream, "dll_fgets", static_cast<char*>(nullptr), [&] { return fgets(buffer, size, stream); },
      EINVAL);
}

size_t dll_fread(void* buffer, size_t size, size_t count, FILE* stream)
{
  if (EmulatedFile* entry = EntryOfStream(stream))
  {
    // Goes through ReadEntry in each round, but only the first can deliver a pushed-back
    // character, since that call uses it up.
    return TransferElements(size, count, [&](size_t done, size_t left) {
      return ReadEntry(*entry, static_cast<char*>(buffer) + done, left);
    });
  }
  return OtherStream(stream, "dll_fread", size_t{0},
                     [&] { return fread(buffer, size, count, stream); });
}

int dll_getc(FILE* stream)
{
  if (EntryOfStream(stream))
  {
    unsigned char byte = 0;
    // The byte is unsigned, so 0xFF returns 255 and cannot be mistaken for EOF.
    return dll_fread(&byte, 1, 1, stream) == 1 ? byte : EOF;
  }
  return OtherStream(stream, "dll_getc", EOF, [&] { return getc(stream); });
}

size_t dll_fwrite(const void* buffer, size_t size, size_t count, FILE* stream)
{
  if (EmulatedFile* entry = EntryOfStream(stream))
  {
    return TransferElements(size, count, [&](size_t done, size_t left) {
      // dll_write adds the append handling, and its -1 ends the loop in TransferElements.
      return dll_write(entry->stream.descriptor, static_cast<const char*>(buffer) + done,
                       static_cast<unsigned int>(left));
    });
  }
  if (IsStdOut(stream))
  {
    // The caller's bytes need no terminator, so the string is built by length. All elements are
    // reported as written.
    const std::string text(static_cast<const char*>(buffer), size * count);
    CLog::Log(LOGDEBUG, "%s", text.c_str());
    return count;
  }
  return OtherStream(stream, "dll_fwrite", size_t{0},
                     [&] { return fwrite(buffer, size, count, stream); });
}

int dll_fputc(int character, FILE* stream)
{
  if (EmulatedFile* entry = EntryOfStream(stream))
  {
    const unsigned char byte = static_cast<unsigned char>(character);
    if (dll_write(entry->stream.descriptor, &byte, 1) == 1)
      return byte;
    Refuse("dll_fputc");
    return EOF;
  }
  if (IsStdOut(stream))
  {
    // dll_puts takes a terminated string, so the character gets one of its own. A zero character
    // makes it empty, and nothing is logged.
    const char text[2] = {static_cast<char>(character), '\0'};
    dll_puts(text);
    return character;
  }
  return OtherStream(stream, "dll_fputc", EOF, [&] { return fputc(character, stream); });
}

int dll_fputs(const char* text, FILE* stream)
{
  if (!text)
    return EOF;
  if (EntryOfStream(stream))
    return static_cast<int>(dll_fwrite(text, 1, strlen(text), stream));
  if (IsStdOut(stream))
  {
    dll_puts(text);
    return 0;
  }
  return OtherStream(stream, "dll_fputs", EOF, [&] { return fputs(text, stream); });
}

int dll_fseek(FILE* stream, int32_t offset, int origin)
{
  if (EmulatedFile* slot = SlotOfStream(stream))
  {
    if (!slot->used)
      return -1;
    // Turns the new position into fseek's result: 500 becomes 0, and only -1 stays a failure.
    return dll_lseeki64(slot->stream.descriptor, offset, origin) == -1 ? -1 : 0;
  }
  return OtherStream(stream, "dll_fseek64", -1, [&] { return fseeko(stream, offset, origin); });
}

int64_t dll_ftell64(FILE* stream)
{
  if (EmulatedFile* entry = EntryOfStream(stream))
    return entry->file->GetPosition();
  return OtherStream(stream, "dll_ftell64", int64_t{-1},
                     [&] { return static_cast<int64_t>(ftello(stream)); });
}

void dll_rewind(FILE* stream)
{
  if (EntryOfStream(stream))
  {
    dll_fseek(stream, 0, SEEK_SET);
    return;
  }
  // Repeats the tests of OtherStream, which needs a failure value to return and so does not suit a
  // void function.
  if (SlotOfStream(stream) || IsStandardStream(stream))
  {
    Refuse("dll_rewind");
    return;
  }
  if (stream)
    rewind(stream);
}

// The position is a plain byte offset that dll_fsetpos can seek to. Failure is an error number as
// the result and not -1.
int dll_fgetpos(FILE* stream, int64_t* position)
{
  if (EmulatedFile* entry = EntryOfStream(stream))
  {
    if (!position)
      return EINVAL;
    *position = entry->file->GetPosition();
    return 0;
  }
  return OtherStream(stream, "dll_fgetpos64", EINVAL, [&] {
    if (!position)
      return EINVAL;
    const off_t here = ftello(stream);
    if (here < 0)
      return errno;
    *position = here;
    return 0;
  });
}

int dll_fsetpos(FILE* stream, const int64_t* position)
{
  if (EmulatedFile* entry = EntryOfStream(stream))
  {
    if (!position)
      return EINVAL;
    return dll_lseeki64(entry->stream.descriptor, *position, SEEK_SET) < 0 ? EINVAL : 0;
  }
  return OtherStream(stream, "dll_fsetpos", EINVAL, [&] {
    if (!position)
      return EINVAL;
    return fseeko(stream, *position, SEEK_SET) == 0 ? 0 : errno;
  });
}

int dll_fflush(FILE* stream)
{
  if (EmulatedFile* entry = EntryOfStream(stream))
  {
    entry->file->Flush();
    return 0;
  }
  // Closed slots and standard streams count as flushed, without a log entry.
  if (SlotOfStream(stream) || IsStandardStream(stream))
    return 0;
  // A null stream gets this far and makes the C library flush all its open output streams.
  return fflush(stream);
}

int dll_ferror(FILE* stream)
{
  // Emulated files keep no error state, so there is nothing to report for them, nor for
  // dll_clearerr to reset.
  if (SlotOfStream(stream) || IsStandardStream(stream) || !stream)
    return 0;
  return ferror(stream);
}

void dll_clearerr(FILE* stream)
{
  if (SlotOfStream(stream) || IsStandardStream(stream) || !stream)
    return;
  clearerr(stream);
}

int dll_fileno(FILE* stream)
{
  // A closed slot gives -1, because UnregisterFile reset its record.
  if (EmulatedFile* slot = SlotOfStream(stream))
    return slot->stream.descriptor;
  if (IsStdIn(stream))
    return 0;
  if (IsStandard(stream, stdout, 1))
    return 1;
  if (IsStandard(stream, stderr, 2))
    return 2;
  if (!stream)
    return -1;
  return fileno(stream);
}

int dll_putc(int character, FILE* stream)
{
  return dll_fputc(character, stream);
}

int dll_putchar(int character)
{
  return dll_putc(character, stdout);
}

int dll_vfprintf(FILE* stream, const char* format, va_list args)
{
  va_list forRuntime;
  // vsnprintf uses args up, so the vfprintf for native streams below needs a list of its own. Each
  // way out has to end the copy.
  va_copy(forRuntime, args);
  char text[kOutputBufferSize];
  const int formatted = vsnprintf(text, sizeof(text), format, args);
  // vsnprintf returns the length the whole text would have had. From 2048 on the buffer holds just
  // the first 2047 characters.
  if (formatted < 0 || static_cast<size_t>(formatted) >= sizeof(text))
    CLog::Log(LOGWARNING, "dll_vfprintf: Data lost due to undersized buffer");
  const int length = static_cast<int>(strlen(text));

  if (IsStdOut(stream))
  {
    va_end(forRuntime);
    CLog::Log(LOGINFO, "  msg: %s", text);
    return length;
  }

  if (EmulatedFile* entry = EntryOfStream(stream))
  {
    va_end(forRuntime);
    char converted[kOutputBufferSize];
    size_t out = 0;
    size_t in = 0;
    for (; text[in] != '\0' && out < kOutputBufferSize - 1; ++in)
    {
      // Libraries expect text-mode line ends: "a\nb" is written as "a\r\nb", while an existing
      // "\r\n" stays as it is.
      const bool loneLineFeed = text[in] == '\n' && (in == 0 || text[in - 1] != '\r');
      // Up to index 2044 both characters and the terminator fit. Closer to the end the line feed
      // goes in without its carriage return.
      if (loneLineFeed && out <= kOutputBufferSize - 4)
        converted[out++] = '\r';
      converted[out++] = text[in];
    }
    converted[out] = '\0';
    if (text[in] != '\0')
      CLog::Log(LOGWARNING, "dll_fprintf: Data lost due to undersized buffer");
    dll_write(entry->stream.descriptor, converted, static_cast<unsigned int>(out));
    // Counts the added carriage returns too: "a\n" returns 3.
    return static_cast<int>(out);
  }

  if (stream && !SlotOfStream(stream) && !IsStdIn(stream))
  {
    const int result = vfprintf(stream, format, forRuntime);
    va_end(forRuntime);
    return result;
  }
  va_end(forRuntime);
  Refuse("dll_vfprintf");
  // A refused stream still returns the formatted length, as though the text had been written.
  return length;
}

int dll_fprintf(FILE* stream, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const int result = dll_vfprintf(stream, format, args);
  va_end(args);
  return result;
}

int dll_fscanf(FILE* /*stream*/, const char* /*format*/, ...)
{
  CLog::Log(LOGERROR, "%s is not implemented", "dll_fscanf");
  return -1;
}

int dll_ungetc(int character, FILE* stream)
{
  if (EmulatedFile* entry = EntryOfStream(stream))
  {
    if (character == EOF)
      return EOF;
    // Steps back, reads the byte there and steps back again, to learn whether the file already
    // holds the character. At the start of the file the first step is expected to fail, so there
    // is nothing to put back. Each seek also drops an earlier pushed-back character, so one at
    // most is held.
    if (dll_fseek(stream, -1, SEEK_CUR) != 0)
      return EOF;
    unsigned char byte = 0;
    if (entry->file->Read(&byte, 1) != 1)
      return EOF;
    if (dll_fseek(stream, -1, SEEK_CUR) != 0)
      return EOF;
    // The moved position is enough here, as the next read delivers the same byte from the file.
    if (byte == static_cast<unsigned char>(character))
      return character;
    CLog::Log(LOGWARNING, "%s: c != d", "dll_ungetc");
    // Kept beside the file: the file itself is never written.
    entry->pushedBack = static_cast<unsigned char>(character);
    return static_cast<unsigned char>(character);
  }
  return OtherStream(stream, "dll_ungetc", EOF, [&] { return ungetc(character, stream); });
}

int dll_puts(const char* text)
{
  // Empty text counts as a failure and leaves no line in the log.
  if (!text || *text == '\0')
    return -1;
  LogConsole(text);
  return 0;
}

int dll_printf(const char* format, ...)
{
  char text[kOutputBufferSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  LogConsole(text);
  // The length of the text as logged, at most 2047, and not the full length that printf would
  // return.
  return static_cast<int>(strlen(text));
}

int dll_vprintf(const char* format, va_list args)
{
  const std::string text = TextUtils::FormatV(format, args);
  LogConsole(text.c_str());
  return static_cast<int>(text.size());
}

void dll_perror(const char* text)
{
  if (text)
    CLog::Log(LOGERROR, "perror: %s", text);
}

int dll_stat64(const char* path, struct stat* buffer)
{
  if (!path || !buffer || IsStreamUrl(path))
    return -1;
  return XFILE::CFile::Stat(std::string(path), buffer) == 0 ? 0 : -1;
}

int dll_stat(const char* path, EmulatedStat32* buffer)
{
  return StatInto(path, buffer);
}

namespace
{
template<class Time>
int FStatInto(int fd, EmulatedStatRecord<Time>* buffer)
{
  struct stat status = {};
  if (EmulatedFile* entry = EntryOfDescriptor(fd))
  {
    if (!buffer || entry->file->Stat(&status) != 0)
    {
      errno = ENOENT;
      return -1;
    }
    ToStat(status, *buffer);
    return 0;
  }
  // The order matters: fstat runs only for a native descriptor and with a buffer to fill.
  if (IsStandardDescriptor(fd) || InEmulatedRange(fd) || !buffer || fstat(fd, &status) != 0)
    return -1;
  ToStat(status, *buffer);
  return 0;
}
} // namespace

int dll_fstat(int fd, EmulatedStat32* buffer)
{
  return FStatInto(fd, buffer);
}

int dll_fstat64(int fd, struct stat* buffer)
{
  if (EmulatedFile* entry = EntryOfDescriptor(fd))
  {
    if (!buffer)
      return -1;
    if (entry->file->Stat(buffer) != 0)
    {
      *buffer = {};
      errno = ENOENT;
      return -1;
    }
    return 0;
  }
  // The standard descriptors get their real status here, while FStatInto and dll_fstati64 fail for
  // them.
  if (IsStandardDescriptor(fd))
    return buffer ? fstat(fd, buffer) : -1;
  if (!InEmulatedRange(fd))
    Refuse("dll_fstat64");
  return -1;
}

intptr_t dll_findfirst64i32(const char* pattern, EmulatedFindData* data)
{
  if (!pattern || !data)
    return -1;
  CURL url(CSpecialPaths::TranslatePath(pattern));
  std::string filePart = url.GetFileName();
  std::string mask;
  SplitPattern(filePart, mask);
  url.SetFileName(filePart);

  SearchSlot* slot = nullptr;
  SearchSlot* slots = SearchSlots();
  for (int i = 0; i < EmulatedCRuntime::MaxSearches && !slot; ++i)
  {
    // -1 marks a free slot; a running search holds the index of its last item, 0 or more.
    if (slots[i].position == -1)
      slot = &slots[i];
  }
  if (!slot)
    return -1;

  // The file name of a filereader URL is the address it wraps, so the listing is made from that.
  if (url.GetProtocol() == "filereader")
    url = CURL(url.GetFileName());
  slot->items.Clear();
  XFILE::CDirectory::GetDirectory(url.Get(), slot->items, mask, XFILE::LIST_NO_FILE_FOLDERS);
  if (slot->items.Size() == 0)
  {
    slot->position = -1;
    return -1;
  }
  FillFound(*slot->items[0], *data);
  data->accessTime = 0;
  data->writeTime = 0;
  // This takes the slot: from here on SlotOfHandle accepts the handle, until dll_findclose sets -1
  // again.
  slot->position = 0;
  return reinterpret_cast<intptr_t>(&slot->items);
}

int dll_findnext64i32(intptr_t handle, EmulatedFindData* data)
{
  SearchSlot* slot = SlotOfHandle(handle);
  if (!slot || !data)
    return -1;
  // With 3 items the call at position 2 fails, as 3 >= 3. The emptied list makes later calls fail
  // here as well.
  if (slot->position + 1 >= slot->items.Size())
  {
    // Stays taken until dll_findclose.
    slot->items.Clear();
    return -1;
  }
  FillFound(*slot->items[++slot->position], *data);
  return 0;
}

intptr_t dll_findfirst(const char* pattern, EmulatedFindData32* data)
{
  if (!data)
    return -1;
  // Searched into a local record, so the caller's data stays untouched when nothing is found.
  EmulatedFindData found;
  const intptr_t handle = dll_findfirst64i32(pattern, &found);
  if (handle != -1)
    CopyFound32(found, *data);
  return handle;
}

int dll_findnext(intptr_t handle, EmulatedFindData32* data)
{
  if (!data)
    return -1;
  EmulatedFindData found;
  const int result = dll_findnext64i32(handle, &found);
  if (result == 0)
    CopyFound32(found, *data);
  return result;
}

int dll_findclose(intptr_t handle)
{
  SearchSlot* slot = SlotOfHandle(handle);
  if (!slot)
    return -1;
  slot->items.Clear();
  // Frees the slot, so closing the same handle again returns -1 unless a new search has taken the
  // slot meanwhile.
  slot->position = -1;
  return 0;
}

int dll_stati64(const char* path, struct stat* buffer)
{
  return StatInto(path, buffer);
}

int dll_stat64i32(const char* path, EmulatedStat64i32* buffer)
{
  return StatInto(path, buffer);
}

int dll_fstati64(int fd, struct stat* buffer)
{
  if (EmulatedFile* entry = EntryOfDescriptor(fd))
  {
    if (!buffer)
      return -1;
    CLog::Log(LOGINFO, "Stating open file");
    // Only the size and the mode are filled in; the other fields keep what the caller had in them.
    buffer->st_size = entry->file->GetLength();
    buffer->st_mode = S_IFREG;
    return 0;
  }
  if (IsStandardDescriptor(fd) || InEmulatedRange(fd) || !buffer)
    return -1;
  return fstat(fd, buffer);
}

int dll_fstat64i32(int fd, EmulatedStat64i32* buffer)
{
  return FStatInto(fd, buffer);
}

uint32_t dll_GetFullPathNameA(const char* name, uint32_t length, char* buffer, char** filePart)
{
  return FullPathName(name, length, buffer, filePart);
}

uint32_t dll_GetFullPathNameW(const wchar_t* name, uint32_t length, wchar_t* buffer,
                              wchar_t** filePart)
{
  return FullPathName(name, length, buffer, filePart);
}

int dll_mkdir(const char* path)
{
  if (!path)
    return -1;
  // mkdir is the system's own call, so the path must be a real one by then. The process umask
  // narrows the 0777.
  const std::string real = CUtil::ValidatePath(CSpecialPaths::TranslatePath(path), false);
  return mkdir(real.c_str(), 0777);
}

dll_signal_handler dll_signal(int signalNumber, dll_signal_handler handler)
{
  // The listed numbers get SIG_ERR without reaching the C library. For others the handler is
  // installed for the whole process, not just for the calling library.
  switch (signalNumber)
  {
    case 5:
    case 7:
    case 9:
    case 10:
    case 12:
    case 14:
    case 18:
    case 19:
    case 20:
      return SIG_ERR;
    default:
      return signal(signalNumber, handler);
  }
}
