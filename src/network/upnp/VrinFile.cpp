/*
 * Serves the kit's file interface from XFILE::IFile. Open makes a file through the factory, and
 * the stream getters wrap it in small stream objects that hold the same shared pointer. The
 * streams of one file therefore share one position, and a Close drops only this object's
 * reference. Results are translated on the way: negative returns and errno values become the kit's
 * codes.
 */
#include "network/upnp/VrinFile.h"

#include "filesystem/File.h"
#include "filesystem/FileFactory.h"
#include "filesystem/IFile.h"
#include "paths/URL.h"

#include <cerrno>
#include <sys/stat.h>

namespace
{
// What both streams have in common. The kit's input and output interfaces each declare Seek and
// Tell, so each stream overrides them and forwards here. The pointer is used unchecked; the stream
// getters make a stream only while a file is open.
class NPT_VrinFileStream
{
protected:
  explicit NPT_VrinFileStream(std::shared_ptr<XFILE::IFile> file) : m_FileReference(std::move(file))
  {}
  int SeekTo(uint64_t offset)
  {
    return m_FileReference->Seek(static_cast<int64_t>(offset), SEEK_SET) < 0 ? NPT_FAILURE
                                                                             : NPT_SUCCESS;
  }
  int TellAt(uint64_t& offset)
  {
    const int64_t position = m_FileReference->GetPosition();
    if (position < 0)
      return NPT_FAILURE;
    offset = static_cast<uint64_t>(position);
    return NPT_SUCCESS;
  }
  std::shared_ptr<XFILE::IFile> m_FileReference;
};

class NPT_VrinFileInputStream : public NPT_InputStream, private NPT_VrinFileStream
{
public:
  explicit NPT_VrinFileInputStream(std::shared_ptr<XFILE::IFile> file)
      : NPT_VrinFileStream(std::move(file))
  {}
  int Read(void* buffer, size_t count, size_t* bytesRead) override
  {
    if (!buffer)
      return NPT_ERROR_INVALID_PARAMETERS;
    const ssize_t read = m_FileReference->Read(buffer, count);
    if (read > 0)
    {
      // A short read is a success; the caller learns the real count through bytesRead, which may
      // be null.
      if (bytesRead)
        *bytesRead = static_cast<size_t>(read);
      return NPT_SUCCESS;
    }
    if (bytesRead)
      *bytesRead = 0;
    // A failed read is no end: a reader must not take the file for whole.
    return read < 0 ? NPT_FAILURE : NPT_ERROR_EOS;
  }
  int Seek(uint64_t offset) override { return SeekTo(offset); }
  int Tell(uint64_t& offset) override { return TellAt(offset); }
  int GetSize(uint64_t& size) override
  {
    // A negative length becomes size 0 with success; GetAvailable then fails as soon as the
    // position is past 0.
    const int64_t length = m_FileReference->GetLength();
    size = length < 0 ? 0 : static_cast<uint64_t>(length);
    return NPT_SUCCESS;
  }
  // Size 1000 at position 400 gives 600, and at position 1000 gives 0 with success. A position
  // beyond the size fails, since the unsigned subtraction would wrap.
  int GetAvailable(uint64_t& available) override
  {
    const int64_t position = m_FileReference->GetPosition();
    uint64_t size = 0;
    if (GetSize(size) == NPT_SUCCESS && position >= 0 && size >= static_cast<uint64_t>(position))
    {
      available = size - static_cast<uint64_t>(position);
      return NPT_SUCCESS;
    }
    available = 0;
    return NPT_FAILURE;
  }
};

class NPT_VrinFileOutputStream : public NPT_OutputStream, private NPT_VrinFileStream
{
public:
  explicit NPT_VrinFileOutputStream(std::shared_ptr<XFILE::IFile> file)
      : NPT_VrinFileStream(std::move(file))
  {}
  int Write(const void* buffer, size_t count, size_t* bytesWritten) override
  {
    // Zero bytes written count as a failure too, so a loop that writes until all is out ends
    // instead of spinning.
    const ssize_t written = m_FileReference->Write(buffer, count);
    if (written <= 0)
    {
      if (bytesWritten)
        *bytesWritten = 0;
      return NPT_ERROR_WRITE_FAILED;
    }
    if (bytesWritten)
      *bytesWritten = static_cast<size_t>(written);
    return NPT_SUCCESS;
  }
  int Seek(uint64_t offset) override { return SeekTo(offset); }
  int Tell(uint64_t& offset) override { return TellAt(offset); }
  int Flush() override
  {
    m_FileReference->Flush();
    return NPT_SUCCESS;
  }
};

int ResultOfErrno(int error)
{
  switch (error)
  {
    case EPERM:
    case EACCES:
      return NPT_ERROR_PERMISSION_DENIED;
    case ENOENT:
      return NPT_ERROR_NO_SUCH_FILE;
    case EBUSY:
      return NPT_ERROR_FILE_BUSY;
    case EEXIST:
      return NPT_ERROR_FILE_ALREADY_EXISTS;
    case ENOTDIR:
      return NPT_ERROR_FILE_NOT_DIRECTORY;
    case ENOSPC:
      return NPT_ERROR_FILE_NOT_ENOUGH_SPACE;
    case EROFS:
      return NPT_ERROR_FILE_NOT_WRITABLE;
    case ENOSYS:
      return NPT_ERROR_INVALID_PARAMETERS;
    case ENOTEMPTY:
      return NPT_ERROR_DIRECTORY_NOT_EMPTY;
    default:
      // Other values keep their number inside the code: error 5 gives -22005. A Stat that failed
      // without setting errno arrives as 0 and gives -22000.
      return -(22000 + error);
  }
}
} // namespace

int NPT_VrinFile::Open(unsigned int mode)
{
  if (m_File)
    return NPT_ERROR_FILE_ALREADY_OPEN;
  // Kept even if the open fails below; the stream getters test m_File first, so it has no effect
  // then.
  m_Mode = mode;
  const std::string& name = m_Delegator.GetPath();
  if (name == "@STDIN")
    return NPT_ERROR_FILE_NOT_READABLE;
  if (name == "@STDOUT" || name == "@STDERR")
    return NPT_ERROR_FILE_NOT_WRITABLE;
  std::shared_ptr<XFILE::IFile> file(XFILE::CFileFactory::CreateLoader(name));
  if (!file)
    return NPT_ERROR_NO_SUCH_FILE;
  const CURL url(name);
  // The write bit decides: a file asked for reading and writing goes through OpenForWrite, and its
  // old content is kept unless the truncate bit is set.
  const bool opened = (mode & NPT_FILE_OPEN_MODE_WRITE)
                          ? file->OpenForWrite(url, (mode & NPT_FILE_OPEN_MODE_TRUNCATE) != 0)
                          : file->Open(url);
  // The file says only yes or no, so a failed open is reported as a missing file whatever the
  // cause.
  if (!opened)
    return NPT_ERROR_NO_SUCH_FILE;
  m_File = std::move(file);
  return NPT_SUCCESS;
}

int NPT_VrinFile::Close()
{
  m_File.reset();
  m_Mode = 0;
  return NPT_SUCCESS;
}

int NPT_VrinFile::GetInputStream(NPT_InputStreamReference& stream)
{
  // Emptied first, so that a failed call leaves no earlier stream in the caller's reference.
  stream.reset();
  if (!m_File)
    return NPT_ERROR_FILE_NOT_OPEN;
  if (!(m_Mode & NPT_FILE_OPEN_MODE_READ))
    return NPT_ERROR_FILE_NOT_READABLE;
  stream = std::make_shared<NPT_VrinFileInputStream>(m_File);
  return NPT_SUCCESS;
}

int NPT_VrinFile::GetOutputStream(NPT_OutputStreamReference& stream)
{
  stream.reset();
  if (!m_File)
    return NPT_ERROR_FILE_NOT_OPEN;
  if (!(m_Mode & NPT_FILE_OPEN_MODE_WRITE))
    return NPT_ERROR_FILE_NOT_WRITABLE;
  stream = std::make_shared<NPT_VrinFileOutputStream>(m_File);
  return NPT_SUCCESS;
}

int NPT_VrinFile::GetInfo(const std::string& path, NPT_FileInfo* info)
{
  if (!info)
    return NPT_FAILURE;
  *info = NPT_FileInfo();
  struct stat status = {};
  // Cleared so that a value left by an earlier call is not taken for the reason of this failure.
  errno = 0;
  if (XFILE::CFile::Stat(path, &status) != 0)
    return ResultOfErrno(errno);
  if (status.st_mode & S_IFREG)
    info->m_Type = NPT_FileInfo::FILE_TYPE_REGULAR;
  else if (status.st_mode & S_IFDIR)
    info->m_Type = NPT_FileInfo::FILE_TYPE_DIRECTORY;
  else
    info->m_Type = NPT_FileInfo::FILE_TYPE_OTHER;
  info->m_Size = static_cast<uint64_t>(status.st_size);
  // Seconds to nanoseconds, multiplied in 64 bits: 2 seconds become 2000000000.
  info->m_ModificationTime = static_cast<uint64_t>(status.st_mtime) * 1000000000ULL;
  return NPT_SUCCESS;
}

void NPT_VrinFile::Install()
{
  NPT_FileBridge bridge;
  bridge.createInterface = [](NPT_File& delegator) -> std::unique_ptr<NPT_FileInterface> {
    return std::make_unique<NPT_VrinFile>(delegator);
  };
  // The casts here and below hold because createInterface of the same bridge makes NPT_VrinFile
  // objects; the callbacks have to be changed together.
  bridge.getInputStream = [](NPT_FileInterface& file, NPT_InputStreamReference& stream) {
    return static_cast<NPT_VrinFile&>(file).GetInputStream(stream);
  };
  bridge.getOutputStream = [](NPT_FileInterface& file, NPT_OutputStreamReference& stream) {
    return static_cast<NPT_VrinFile&>(file).GetOutputStream(stream);
  };
  bridge.getInfo = &NPT_VrinFile::GetInfo;
  NPT_SetFileBridge(std::move(bridge));
}
