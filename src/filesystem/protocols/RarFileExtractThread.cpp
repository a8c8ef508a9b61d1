#include "filesystem/protocols/RarFileExtractThread.h"

#include "core/Log.h"
#include "filesystem/protocols/lib/Archive.h"
#include "filesystem/protocols/lib/CmdExtract.h"
#include "filesystem/protocols/lib/RarCommandLine.h"

#include <exception>

namespace XFILE
{

CRarFileExtractThread::CRarFileExtractThread() : CThread("RarFileExtract") {}

CRarFileExtractThread::~CRarFileExtractThread()
{
  Quit();
  StopThread(true);
}

void CRarFileExtractThread::Start(RarPort::Archive* archive, RarPort::RarCommandLine* command,
                                  RarPort::CmdExtract* extract, int headerSize, uint8_t* buffer,
                                  int size)
{
  m_archive = archive;
  m_command = command;
  m_extract = extract;
  m_headerSize = headerSize;
  RarPort::ArchiveDataIO& io = extract->dataIO;
  io.bufferFilled = &bufferFilled;
  io.bufferEmptied = &bufferEmptied;
  io.seekRequested = &seekRequested;
  io.seekDone = &seekDone;
  io.quit = &quit;
  // With the events attached the sink hands its buffers over.
  io.SetUnpackToMemory(buffer, size);
  m_started = true;
  Create();
}

void CRarFileExtractThread::Quit()
{
  if (!m_started)
    return;
  quit.Set();
  m_ended.Wait();
}

void CRarFileExtractThread::Process()
{
  RarPort::CScopedErrorState errors(m_errors);
  bool finished = false;
  try
  {
    bool repeat = false;
    m_extract->ExtractCurrentFile(m_command, m_archive, m_headerSize, &repeat);
    finished = true;
  }
  catch (const std::exception&)
  {
    CLog::Log(LOGERROR, "filerar CFileRarExtractThread::Process failed. "
                        "CmdExtract::ExtractCurrentFile threw an Unknown exception");
  }
  // A stored member's copy loop serves the reader until it quits: an end
  // before that is a failure, and the reader waiting for a buffer must hear
  // of it.
  if (!quit.Signaled())
  {
    if (finished)
      CLog::Log(LOGERROR,
                "filerar CFileRarExtractThread::Process failed. CmdExtract::ExtractCurrentFile "
                "threw a RarPort error code of %d",
                m_errors.Code());
    m_failed = true;
    bufferFilled.Set();
  }
  m_ended.Set();
}

} // namespace XFILE
