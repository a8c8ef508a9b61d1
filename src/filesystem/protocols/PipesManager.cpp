#include "filesystem/protocols/PipesManager.h"

#include <algorithm>
#include <cstdio>

namespace XFILE
{

namespace
{
constexpr int ReadWaitMs = 300000;
constexpr unsigned ReadSliceMs = 200;
constexpr unsigned ReadyWaitMs = 100;
// How often a waiting writer looks whether its readers are still there.
constexpr unsigned WriteSliceMs = 100;
} // namespace

Pipe::Pipe(const std::string& pipeName) : name(pipeName)
{
  buffer.Create(BufferSize);
}

Pipe::~Pipe() = default;

void Pipe::SetOpenThreshold(int threshold)
{
  CScopedLock guard(lock);
  openThreshold = threshold;
}

void Pipe::AddRef()
{
  CScopedLock guard(lock);
  ++refCount;
}

void Pipe::Release()
{
  CScopedLock guard(lock);
  --refCount;
}

int Pipe::RefCount()
{
  CScopedLock guard(lock);
  return refCount;
}

void Pipe::AddReader()
{
  CScopedLock guard(lock);
  ++readers;
  hadReader = true;
}

void Pipe::RemoveReader()
{
  CScopedLock guard(lock);
  --readers;
  writeEvent.Set();
}

void Pipe::SetEndOfData()
{
  CScopedLock guard(lock);
  endOfData = true;
  UpdateEvents();
}

bool Pipe::IsEndOfData()
{
  CScopedLock guard(lock);
  return endOfData;
}

void Pipe::AddListener(IPipeListener* listener)
{
  CScopedLock guard(lock);
  if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
    listeners.push_back(listener);
}

void Pipe::RemoveListener(IPipeListener* listener)
{
  CScopedLock guard(lock);
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

std::vector<IPipeListener*> Pipe::CopyListeners()
{
  CScopedLock guard(lock);
  return listeners;
}

int Pipe::AvailableToRead()
{
  CScopedLock guard(lock);
  return static_cast<int>(buffer.GetMaxReadSize());
}

void Pipe::Flush()
{
  CScopedLock guard(lock);
  if (!open || !readyForRead || endOfData)
    return;
  buffer.Clear();
  UpdateEvents();
}

void Pipe::Close()
{
  CScopedLock guard(lock);
  open = false;
  readEvent.Set();
  writeEvent.Set();
}

void Pipe::UpdateEvents()
{
  if (endOfData)
  {
    writeEvent.Set();
    readEvent.Set();
    return;
  }
  if (buffer.GetMaxWriteSize() == 0)
    writeEvent.Reset();
  else
    writeEvent.Set();

  const unsigned held = buffer.GetMaxReadSize();
  if (held == 0)
  {
    readEvent.Reset();
    return;
  }
  if (!readyForRead && held >= static_cast<unsigned>(openThreshold))
    readyForRead = true;
  readEvent.Set();
}

int Pipe::Read(char* out, int maxSize)
{
  CScopedLock guard(lock);
  if (!open)
    return -1;

  // The writer must be able to take the lock to make the pipe ready.
  while (!readyForRead && !endOfData && open)
  {
    CScopedExit unlocked(lock);
    readEvent.WaitMSec(ReadyWaitMs);
  }
  if (!open)
    return -1;

  const auto take = [&] {
    const int n = std::min(static_cast<int>(buffer.GetMaxReadSize()), maxSize);
    if (n > 0)
      buffer.ReadData(out, static_cast<unsigned>(n));
    UpdateEvents();
    return n;
  };

  if (buffer.GetMaxReadSize() > 0)
    return take();
  if (endOfData)
  {
    UpdateEvents();
    return 0;
  }

  ++refCount;
  bool signalled = false;
  {
    CScopedExit unlocked(lock);
    int remaining = ReadWaitMs;
    while (true)
    {
      for (IPipeListener* listener : CopyListeners())
        listener->OnUnderflow();
      const unsigned slice = std::min(static_cast<unsigned>(remaining), ReadSliceMs);
      signalled = readEvent.WaitMSec(slice);
      if (signalled || remaining <= static_cast<int>(ReadSliceMs) || IsEndOfData())
        break;
      remaining -= static_cast<int>(ReadSliceMs);
    }
  }
  --refCount;

  if (!open)
    return -1;
  if (!signalled)
  {
    UpdateEvents();
    return 0;
  }
  return take();
}

bool Pipe::Write(const char* data, int size)
{
  CScopedLock guard(lock);
  if (!open)
    return false;
  // More than the ring holds never fits; waiting for it would hang the writer.
  if (size < 0 || size > BufferSize)
    return false;

  bool written = false;
  if (buffer.GetMaxWriteSize() >= static_cast<unsigned>(size))
  {
    written = buffer.WriteData(data, static_cast<unsigned>(size));
  }
  else
  {
    while (buffer.GetMaxWriteSize() < static_cast<unsigned>(size) && open && !NoReaderLeft())
    {
      {
        CScopedExit unlocked(lock);
        for (IPipeListener* listener : CopyListeners())
          listener->OnOverflow();
        writeEvent.WaitMSec(WriteSliceMs);
      }
      if (open && buffer.GetMaxWriteSize() >= static_cast<unsigned>(size))
      {
        written = buffer.WriteData(data, static_cast<unsigned>(size));
        break;
      }
    }
  }

  UpdateEvents();
  return written && open;
}

PipesManager::~PipesManager()
{
  for (auto& [name, pipe] : m_pipes)
    delete pipe;
}

PipesManager& PipesManager::GetInstance()
{
  static PipesManager instance;
  return instance;
}

std::string PipesManager::MakeUniqueName()
{
  CScopedLock guard(m_lock);
  char name[32];
  std::snprintf(name, sizeof(name), "pipe://%d/", m_nGenIdHelper++);
  return name;
}

Pipe* PipesManager::CreatePipe(const std::string& name)
{
  CScopedLock guard(m_lock);
  const std::string pipeName = name.empty() ? MakeUniqueName() : name;
  if (m_pipes.count(pipeName) != 0)
    return nullptr;
  Pipe* pipe = new Pipe(pipeName);
  m_pipes[pipeName] = pipe;
  return pipe;
}

Pipe* PipesManager::OpenPipe(const std::string& name)
{
  CScopedLock guard(m_lock);
  const auto it = m_pipes.find(name);
  if (it == m_pipes.end())
    return nullptr;
  it->second->AddRef();
  return it->second;
}

void PipesManager::ClosePipe(Pipe* pipe)
{
  if (!pipe)
    return;
  CScopedLock guard(m_lock);
  pipe->Release();
  if (pipe->RefCount() > 0)
    return;
  pipe->Close();
  m_pipes.erase(pipe->GetName());
  delete pipe;
}

bool PipesManager::Exists(const std::string& name)
{
  CScopedLock guard(m_lock);
  return m_pipes.count(name) != 0;
}

} // namespace XFILE
