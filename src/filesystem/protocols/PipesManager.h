#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/RingBuffer.h"

#include <map>
#include <string>
#include <vector>

namespace XFILE
{

// Told when a pipe's reader finds it empty or its writer finds it full;
// called on that side's thread without the pipe's lock.
class IPipeListener
{
public:
  virtual ~IPipeListener() = default;
  virtual void OnOverflow() = 0;
  virtual void OnUnderflow() = 0;
};

// One named in-memory byte stream from a writer to its readers, through a
// 6 MiB ring. Lives while a reference holds it (PipesManager).
class Pipe
{
public:
  static constexpr int BufferSize = 6291456;
  static constexpr int DefaultOpenThreshold = 3145728;

  explicit Pipe(const std::string& name);
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe();

  // Bytes read; 0 at the end of data or when nothing came for five minutes;
  // -1 when the pipe is or becomes closed.
  int Read(char* buffer, int maxSize);
  // True when all bytes went in and the pipe is still open. Waits for room
  // while a reader may still make some: it fails once the last reader has
  // gone, and at once for more than the ring holds.
  bool Write(const char* data, int size);
  // Discards what is buffered.
  void Flush();
  // Wakes every waiter; reads and writes fail from now on.
  void Close();
  void SetEndOfData();
  bool IsEndOfData();
  void AddListener(IPipeListener* listener);
  void RemoveListener(IPipeListener* listener);
  int AvailableToRead();
  void AddRef();
  void Release();
  int RefCount();
  const std::string& GetName() const { return name; }
  void SetOpenThreshold(int threshold);

  // A reading end opened or closed; a writer waiting for room must not wait
  // for a reader that is gone.
  void AddReader();
  void RemoveReader();

private:
  void UpdateEvents();
  std::vector<IPipeListener*> CopyListeners();
  bool NoReaderLeft() const { return hadReader && readers == 0; }

  bool open = true;
  bool readyForRead = true;
  bool endOfData = false;
  CRingBuffer buffer;
  const std::string name;
  int refCount = 1;
  int openThreshold = DefaultOpenThreshold;
  CEvent readEvent;
  CEvent writeEvent{false, true};
  std::vector<IPipeListener*> listeners;
  CCriticalSection lock;
  int readers = 0;
  bool hadReader = false;
};

// The table of live pipes, one per process.
class PipesManager
{
public:
  PipesManager() = default;
  virtual ~PipesManager();
  PipesManager(const PipesManager&) = delete;
  PipesManager& operator=(const PipesManager&) = delete;

  static PipesManager& GetInstance();

  // "pipe://N/", N counting from 1.
  std::string MakeUniqueName();
  // A new pipe (one reference, the creator's) under the name, or under a
  // unique one for an empty name; null when the name is in use.
  Pipe* CreatePipe(const std::string& name);
  // The pipe with one more reference; null for an unknown name.
  Pipe* OpenPipe(const std::string& name);
  // Gives a reference back; the last closes, unlists and deletes the pipe.
  void ClosePipe(Pipe* pipe);
  bool Exists(const std::string& name);

private:
  int m_nGenIdHelper = 1;
  std::map<std::string, Pipe*> m_pipes;
  CCriticalSection m_lock;
};

} // namespace XFILE
