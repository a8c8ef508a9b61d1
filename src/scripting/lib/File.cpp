#include "scripting/lib/File.h"

#include "filesystem/File.h"
#include "filesystem/IFile.h"
#include "scripting/lib/LanguageHook.h"

#include <algorithm>

namespace VRINAddon::vrinvfs
{
namespace
{
// Storage grows in steps of at most this while a read finds bytes, so a
// large count on a short (or sparse and seeked) file costs what is read.
constexpr size_t FirstReadStep = 16u << 20;

// The object's hook on the thread for the call, and the interpreter lock
// let go meanwhile.
class CGuarded
{
public:
  explicit CGuarded(CLanguageHook* hook) : m_scoped(hook) {}

private:
  CScopedThreadHook m_scoped;
  CBlockingCallGuard m_guard;
};
} // namespace

File::File(const std::string& filepath, const char* mode)
    : m_file(std::make_unique<XFILE::CFile>()), m_hook(ThreadHook())
{
  CGuarded guard(m_hook);
  if (mode && mode[0] == 'w')
    m_file->OpenForWrite(filepath, true);
  else
    m_file->Open(filepath, XFILE::FILE_OPEN_NO_CACHE);
}

File::~File()
{
  m_file->Close();
}

uint64_t File::readCount(unsigned long numBytes)
{
  CGuarded guard(m_hook);
  // 64-bit on both sides: a length above 4 GiB is never cut to 32 bits.
  const uint64_t count = numBytes;
  const int64_t length = m_file->GetLength();
  if (length >= 0 && (count == 0 || static_cast<uint64_t>(length) < count))
    return static_cast<uint64_t>(length);
  return count;
}

size_t File::readInto(char* destination, size_t size)
{
  CGuarded guard(m_hook);
  size_t done = 0;
  while (done < size)
  {
    const ssize_t got = m_file->Read(destination + done, size - done);
    if (got < 1)
      break;
    done += static_cast<size_t>(got);
  }
  return done;
}

VrinCommons::Buffer File::readBytes(unsigned long numBytes)
{
  const size_t wanted = static_cast<size_t>(readCount(numBytes));
  VrinCommons::Buffer buffer(std::min(wanted, FirstReadStep));
  while (buffer.position() < wanted)
  {
    if (buffer.remaining() == 0)
      buffer.grow(buffer.capacity() > wanted / 2 ? wanted : buffer.capacity() * 2);
    const size_t room = buffer.remaining();
    const size_t got = readInto(buffer.curPosition(), room);
    buffer.advance(got);
    if (got < room)
      break;
  }
  buffer.flip();
  return buffer;
}

bool File::write(VrinCommons::Buffer& buffer)
{
  if (buffer.remaining() == 0)
    return true;
  CGuarded guard(m_hook);
  while (buffer.remaining() > 0)
  {
    const ssize_t written = m_file->Write(buffer.curPosition(), buffer.remaining());
    if (written <= 0)
      return false;
    buffer.advance(static_cast<size_t>(written));
  }
  return true;
}

int64_t File::size()
{
  CGuarded guard(m_hook);
  return m_file->GetLength();
}

int64_t File::seek(int64_t seekBytes, int iWhence)
{
  CGuarded guard(m_hook);
  return m_file->Seek(seekBytes, iWhence);
}

void File::close()
{
  CGuarded guard(m_hook);
  m_file->Close();
}

} // namespace VRINAddon::vrinvfs
