#pragma once

// TagLib's stream interface over the file layer; included by the TagLib
// loader's sources only.

#include "filesystem/File.h"

#include <cstdint>
#include <string>

#include <taglib/tiostream.h>

namespace MUSIC_INFO
{

// Tag reading never changes a file: the file is opened for reading whatever
// TagLib asks, and every operation that would change it does nothing.
class TagLibVFSStream : public TagLib::IOStream
{
public:
  TagLibVFSStream(const std::string& fileName, bool readOnly);
  ~TagLibVFSStream() override;

  TagLib::FileName name() const override;
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector& data) override;
  void insert(const TagLib::ByteVector& data, unsigned long start = 0,
              unsigned long replace = 0) override;
  void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
  bool readOnly() const override { return m_bIsReadOnly; }
  bool isOpen() const override { return m_bIsOpen; }
  void seek(long offset, Position p = Beginning) override;
  void clear() override {}
  long tell() const override;
  long length() override;
  void truncate(long length) override;

private:
  std::string m_strFileName;
  XFILE::CFile m_file;
  bool m_bIsReadOnly = true;
  bool m_bIsOpen = false;
  // Taken once at open: the stream never writes, and TagLib asks for it at
  // almost every read and seek.
  int64_t m_length = 0;
};

} // namespace MUSIC_INFO
