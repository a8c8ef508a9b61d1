/*
 * Joins a protocol's file implementation to a stream buffer so that a URL reads as a standard
 * stream.
 */
#include "filesystem/FileStream.h"

#include "filesystem/FileFactory.h"
#include "filesystem/IFile.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

namespace XFILE
{

CFileStream::CFileStream() : std::istream(nullptr), m_buffer(0)
{
  // The base is constructed before m_buffer, so the buffer is set here; this also clears the
  // badbit left by the null one.
  rdbuf(&m_buffer);
}

CFileStream::~CFileStream()
{
  Close();
}

bool CFileStream::Open(const CURL& url)
{
  Close();

  const CURL real = PathUtils::SubstitutePath(url);
  m_file.reset(CFileFactory::CreateLoader(real));
  if (m_file && m_file->Open(real))
  {
    m_buffer.Attach(m_file.get());
    clear();
    return true;
  }
  setstate(std::ios_base::failbit);
  return false;
}

void CFileStream::Close()
{
  if (!m_file)
    return;
  // The buffer holds a bare pointer to the file, so it must let go first.
  m_buffer.Detach();
  m_file.reset();
}

} // namespace XFILE
