#include "filesystem/protocols/PipeFile.h"

#include "paths/URL.h"

#include <algorithm>

namespace XFILE
{

namespace
{
constexpr size_t MaxTransfer = 0x7FFFFFFF;
}

CPipeFile::CPipeFile() = default;

CPipeFile::~CPipeFile()
{
  Close();
}

bool CPipeFile::Open(const CURL& url)
{
  Close();
  m_pipe = PipesManager::GetInstance().OpenPipe(url.Get());
  if (!m_pipe)
    return false;
  m_reading = true;
  m_pipe->AddReader();
  m_pipe->AddListener(this);
  return true;
}

bool CPipeFile::OpenForWrite(const CURL& url, bool /*bOverWrite*/)
{
  Close();
  m_pipe = PipesManager::GetInstance().CreatePipe(url.Get());
  if (!m_pipe)
    return false;
  m_reading = false;
  m_pipe->AddListener(this);
  return true;
}

bool CPipeFile::Exists(const CURL& url)
{
  return PipesManager::GetInstance().Exists(url.Get());
}

int CPipeFile::Stat(struct stat* buffer)
{
  if (!buffer)
    return -1;
  *buffer = {};
  buffer->st_size = m_length;
  return 0;
}

int CPipeFile::Stat(const CURL& /*url*/, struct stat* /*buffer*/)
{
  return -1;
}

ssize_t CPipeFile::Read(void* lpBuf, size_t uiBufSize)
{
  if (!m_pipe)
    return -1;
  return m_pipe->Read(static_cast<char*>(lpBuf),
                      static_cast<int>(std::min(uiBufSize, MaxTransfer)));
}

ssize_t CPipeFile::Write(const void* lpBuf, size_t uiBufSize)
{
  if (!m_pipe || uiBufSize > MaxTransfer)
    return -1;
  if (!m_pipe->Write(static_cast<const char*>(lpBuf), static_cast<int>(uiBufSize)))
    return -1;
  return static_cast<ssize_t>(uiBufSize);
}

int64_t CPipeFile::Seek(int64_t /*iFilePosition*/, int /*iWhence*/)
{
  return -1;
}

void CPipeFile::Close()
{
  if (!m_pipe)
    return;
  m_pipe->RemoveListener(this);
  if (m_reading)
    m_pipe->RemoveReader();
  PipesManager::GetInstance().ClosePipe(m_pipe);
  m_pipe = nullptr;
  m_reading = false;
}

int64_t CPipeFile::GetPosition()
{
  return m_pos;
}

int64_t CPipeFile::GetLength()
{
  return m_length;
}

void CPipeFile::Flush()
{
  if (m_pipe)
    m_pipe->Flush();
}

int CPipeFile::Truncate(int64_t /*size*/)
{
  return -1;
}

bool CPipeFile::Delete(const CURL& /*url*/)
{
  return false;
}

bool CPipeFile::Rename(const CURL& /*url*/, const CURL& /*urlnew*/)
{
  return false;
}

bool CPipeFile::SetHidden(const CURL& /*url*/, bool /*hidden*/)
{
  return false;
}

int CPipeFile::IoControl(int /*request*/, void* /*param*/)
{
  return -1;
}

std::string CPipeFile::GetContentCharset()
{
  return "";
}

void CPipeFile::SetLength(int64_t len)
{
  m_length = len;
}

int64_t CPipeFile::AvailableToRead()
{
  return m_pipe ? m_pipe->AvailableToRead() : 0;
}

void CPipeFile::SetEndOfData()
{
  if (m_pipe)
    m_pipe->SetEndOfData();
}

void CPipeFile::SetOpenThreshold(int threshold)
{
  if (m_pipe)
    m_pipe->SetOpenThreshold(threshold);
}

std::string CPipeFile::GetName()
{
  return m_pipe ? m_pipe->GetName() : std::string();
}

void CPipeFile::AddListener(IPipeListener* listener)
{
  CScopedLock guard(m_lock);
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CPipeFile::RemoveListener(IPipeListener* listener)
{
  CScopedLock guard(m_lock);
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                    m_listeners.end());
}

void CPipeFile::OnOverflow()
{
  CScopedLock guard(m_lock);
  for (IPipeListener* listener : m_listeners)
    listener->OnOverflow();
}

void CPipeFile::OnUnderflow()
{
  CScopedLock guard(m_lock);
  for (IPipeListener* listener : m_listeners)
    listener->OnUnderflow();
}

} // namespace XFILE
