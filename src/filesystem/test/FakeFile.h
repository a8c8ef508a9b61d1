/*
 * Lets a test dictate how a file behaves and then see how it was used. One shared script holds
 * both the answers and the observations; file objects read their answers from it on each call and
 * keep only their own position. The scoped guard resets the script and registers the fake on
 * construction, then puts the earlier creator back and resets again on destruction. So a test sets
 * its answers after creating the guard and checks the counters before the guard goes.
 */
#pragma once

// A scripted file implementation, served under "pipe://" while a
// ScopedFakeFile lives, for the front objects' tests.

#include "filesystem/FileFactory.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/Win32File.h"
#include "paths/URL.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vfstest
{

struct FakeScript
{
  enum class OpenAnswer
  {
    Accept,
    Refuse,
    RedirectToLocal, // CWin32File on redirectPath
    RedirectWithoutImplementation,
    Throw,
  };

  std::string data;
  // Bytes served beyond data, as zeros (a long stream without storing it).
  int64_t virtualLength = -1;
  // The cast of -1 gives the largest size_t, so by default a read is not capped.
  size_t perRead = static_cast<size_t>(-1);
  int chunkSize = 0;
  int ioControlAnswer = -1;
  // Changes only what GetLength reports; reads, seeks and Stat keep using the real or virtual
  // length.
  int64_t length = -2; // -2: the data's length
  OpenAnswer open = OpenAnswer::Accept;
  std::string redirectPath;
  bool throwOnRead = false;
  // The default -1 matches no read, as indexes start at 0.
  int failReadAt = -1; // this read (counting from 0) answers -1
  int readDelayMs = 0;

  // Observations.
  int opens = 0;
  int reads = 0;
  int seeks = 0;
  bool sawNullBuffer = false;
  std::vector<size_t> readSizes;
  std::string written;
};

// Being a static local of an inline function, this is one object for all source files that include
// the header.
inline FakeScript& Script()
{
  static FakeScript script;
  return script;
}

class CFakeFile : public XFILE::IFile
{
public:
  bool Open(const CURL& /*url*/) override
  {
    FakeScript& s = Script();
    // Counted before the answer is chosen, so refused and throwing opens count too.
    ++s.opens;
    switch (s.open)
    {
      case FakeScript::OpenAnswer::Accept:
        m_position = 0;
        return true;
      case FakeScript::OpenAnswer::Refuse:
        return false;
      case FakeScript::OpenAnswer::RedirectToLocal:
        throw XFILE::CRedirectException(std::make_unique<XFILE::CWin32File>(),
                                        std::make_unique<CURL>(s.redirectPath));
      case FakeScript::OpenAnswer::RedirectWithoutImplementation:
        throw XFILE::CRedirectException();
      case FakeScript::OpenAnswer::Throw:
        throw std::runtime_error("scripted failure");
    }
    return false;
  }
  bool OpenForWrite(const CURL& /*url*/, bool /*overwrite*/) override
  {
    m_position = 0;
    return true;
  }
  bool Exists(const CURL& /*url*/) override { return true; }
  int Stat(const CURL& /*url*/, struct stat* buffer) override
  {
    *buffer = {};
    buffer->st_size = Length();
    return 0;
  }
  ssize_t Read(void* buffer, size_t size) override
  {
    FakeScript& s = Script();
    // Count and size are recorded before any scripted failure, so failed reads show up as well.
    const int index = s.reads++;
    s.readSizes.push_back(size);
    if (!buffer)
      s.sawNullBuffer = true;
    if (s.throwOnRead)
      throw std::runtime_error("scripted read failure");
    if (index == s.failReadAt)
      return -1;
    if (s.readDelayMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(s.readDelayMs));
    // Negative after a seek past the end; clamping it to 0 makes such a read return 0. With 10
    // bytes of data, position 8, size 4 and perRead 3, left is 2 and so is n.
    const int64_t left = Length() - m_position;
    const size_t n = std::min<size_t>(
        {size, s.perRead, static_cast<size_t>(std::max<int64_t>(left, 0))});
    for (size_t i = 0; i < n; ++i)
    {
      const int64_t at = m_position + static_cast<int64_t>(i);
      static_cast<char*>(buffer)[i] = at < static_cast<int64_t>(s.data.size())
                                          ? s.data[static_cast<size_t>(at)]
                                          : '\0';
    }
    m_position += static_cast<int64_t>(n);
    return static_cast<ssize_t>(n);
  }
  ssize_t Write(const void* buffer, size_t size) override
  {
    // Appends whatever the position is, and leaves both the position and the data served by Read
    // unchanged.
    Script().written.append(static_cast<const char*>(buffer), size);
    return static_cast<ssize_t>(size);
  }
  int64_t Seek(int64_t position, int whence) override
  {
    ++Script().seeks;
    // Any other whence counts from the end: with length 10, position -3 lands on 7. A target below
    // 0 returns -1 and keeps the old position.
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m_position : Length();
    if (base + position < 0)
      return -1;
    m_position = base + position;
    return m_position;
  }
  void Close() override {}
  int64_t GetPosition() override { return m_position; }
  int64_t GetLength() override
  {
    const FakeScript& s = Script();
    return s.length == -2 ? Length() : s.length;
  }
  int GetChunkSize() override { return Script().chunkSize; }
  int IoControl(int /*request*/, void* /*param*/) override { return Script().ioControlAnswer; }

private:
  static int64_t Length()
  {
    const FakeScript& s = Script();
    // This is the total length, not an addition: 3 bytes of data with virtualLength 10 give 7
    // zeros after them.
    return s.virtualLength >= 0 ? s.virtualLength : static_cast<int64_t>(s.data.size());
  }

  int64_t m_position = 0;
};

// Serves "pipe://" with CFakeFile and a fresh script while it lives.
class ScopedFakeFile
{
public:
  ScopedFakeFile()
  {
    Script() = FakeScript();
    m_previous = XFILE::CFileFactory::Register(XFILE::FileImplementation::Pipe,
                                               []() -> XFILE::IFile* { return new CFakeFile(); });
  }
  ~ScopedFakeFile()
  {
    XFILE::CFileFactory::Register(XFILE::FileImplementation::Pipe, m_previous);
    Script() = FakeScript();
  }
  ScopedFakeFile(const ScopedFakeFile&) = delete;
  ScopedFakeFile& operator=(const ScopedFakeFile&) = delete;

  FakeScript& operator*() const { return Script(); }
  FakeScript* operator->() const { return &Script(); }

private:
  XFILE::FileCreator m_previous = nullptr;
};

} // namespace vfstest
