#pragma once

#include "filesystem/FileStreamBuffer.h"

#include <istream>
#include <memory>

class CURL;

namespace XFILE
{

// A std::istream over any URL, for parsers written against standard streams.
// Opens the implementation directly: no file cache, no redirects, no exception guard.
class CFileStream : public std::istream
{
public:
  CFileStream();
  ~CFileStream() override;

  // False sets the fail state.
  bool Open(const CURL& url);
  void Close();

private:
  CFileStreamBuffer m_buffer;
  std::unique_ptr<IFile> m_file;
};

} // namespace XFILE
