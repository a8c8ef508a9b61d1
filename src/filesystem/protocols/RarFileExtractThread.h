#pragma once

#include "core/Event.h"
#include "core/Thread.h"
#include "filesystem/protocols/lib/ErrorState.h"

#include <atomic>
#include <cstdint>

namespace RarPort
{
class Archive;
class CmdExtract;
struct RarCommandLine;
} // namespace RarPort

namespace XFILE
{

// Runs the RAR library's extraction of one stored member into the memory
// sink of a CRarFile, which takes the buffers through the five hand-over
// events held here. The library objects belong to the file and must outlive
// the extraction.
class CRarFileExtractThread : public CThread
{
public:
  CRarFileExtractThread();
  // Ends the extraction first.
  ~CRarFileExtractThread() override;

  // Attaches the hand-over events and the buffer of size bytes to extract's
  // data path and starts extracting the member whose header the archive
  // read last.
  void Start(RarPort::Archive* archive, RarPort::RarCommandLine* command,
             RarPort::CmdExtract* extract, int headerSize, uint8_t* buffer, int size);
  // Asks the library to stop and waits until the extraction has ended.
  void Quit();
  // The extraction ended without being asked to: the member failed. The
  // reader was woken through bufferFilled.
  bool Failed() const { return m_failed.load(); }

  CEvent bufferFilled;
  CEvent bufferEmptied;
  CEvent seekRequested{true};
  CEvent seekDone;
  CEvent quit{true};

protected:
  void Process() override;

private:
  RarPort::Archive* m_archive = nullptr;
  RarPort::RarCommandLine* m_command = nullptr;
  RarPort::CmdExtract* m_extract = nullptr;
  int m_headerSize = 0;
  bool m_started = false;
  RarPort::ErrorState m_errors;
  std::atomic<bool> m_failed{false};
  CEvent m_ended{true};
};

} // namespace XFILE
