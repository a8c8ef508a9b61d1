#pragma once

#include "filesystem/protocols/lib/RarTime.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace XFILE
{
class CFile;
}

namespace RarPort
{

// All file access of the library: archives are opened as virtual paths and
// extracted members are written through the file front object, so archives
// can live on any source the virtual file system reads.
class File
{
public:
  File();
  virtual ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // The path is the UTF-8 form of wideName when one is given, else name.
  // update opens for writing without truncating.
  bool OpenExisting(const std::string& name, const std::wstring& wideName = {},
                    bool update = false);
  // Creates the folders on the way, then the file (truncated). A failure
  // records a create error.
  bool CreateNew(const std::string& name, const std::wstring& wideName = {});

  // Reads until size bytes are in or the file ends; a read error stops the
  // read too but is remembered (ReadFailed), never taken for the end.
  int ReadBytes(void* data, int size);
  // 0 when nothing could be read.
  uint8_t ReadByte();
  // A short write records and logs a write error; false then.
  bool WriteBytes(const void* data, int size);
  // A target beyond the end moves nothing and answers the length.
  int64_t SeekTo(int64_t offset, int whence = SEEK_SET);
  int64_t Position() const;
  int64_t Length();
  // Cuts the file at size bytes.
  bool Truncate(int64_t size);
  bool CloseFile();

  bool IsOpen() const { return m_open; }
  bool ReadFailed() const { return m_readFailed; }
  int CloseCount() const { return m_closeCount; }
  bool LastWrite() const { return m_lastWrite; }
  bool IsNewFile() const { return m_newFile; }
  void SetSkipClose(bool skip) { m_skipClose = skip; }
  const std::string& Name() const { return m_name; }
  const std::wstring& WideName() const { return m_wideName; }
  // The path the file was opened under (UTF-8).
  const std::string& Path() const { return m_path; }

private:
  bool Remember(const std::string& name, const std::wstring& wideName, const std::string& path);

  std::unique_ptr<XFILE::CFile> m_file;
  bool m_open = false;
  bool m_lastWrite = false;
  bool m_skipClose = false;
  bool m_newFile = false;
  bool m_readFailed = false;
  int m_closeCount = 0;
  // Cached at open: archives do not grow while read, and asking the
  // implementation for every seek is slow on some protocols.
  int64_t m_length = -1;
  std::string m_name;
  std::wstring m_wideName;
  std::string m_path;
};

// The next volume's name, in place: name.rar, name.r00 ... name.r99,
// name.s00 (old numbering) or name.part1.rar, name.part2.rar (new).
void AdvanceVolumeName(std::string& name, bool oldNumbering);
// Where the last part of a path begins.
size_t FileNameStart(const std::string& name);
// The position of the extension's dot of the file name; an empty, "exe" or
// "sfx" extension becomes "rar", a name without one gets ".rar".
size_t EnsureExtension(std::string& name);
// The end of the last run of digits before the dot, within the file name;
// 0 when there is none.
size_t VolumeNumberEnd(const std::string& name, size_t dot);

// The path as the log may show it: without the credentials of a URL.
std::string Redacted(const std::string& path);

// The bytes free to the caller in the path's folder (statvfs); 1,457,664
// when the folder cannot be asked.
int64_t FreeDiskSpace(const std::string& path);

// Process priority (-ri): the media center keeps its own scheduling, so
// the level is only logged.
void SetProcessPriority(int level);

// Creates the folder with all its missing parents; true when it exists then.
bool CreateFolderWithParents(const std::string& path);

// What a directory look-up found.
struct FoundFile
{
  std::string name;
  int64_t size = 0;
  bool isFolder = false;
  RarTimeValue modified;
};

class FileFinder
{
public:
  // Whether the name (no wildcards) is an existing file or folder.
  static bool Exists(const std::string& name, FoundFile* found = nullptr);
};

} // namespace RarPort
