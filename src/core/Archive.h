#pragma once

#include "core/IArchivable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class CVariant;
struct SystemTime;

// The stream an archive reads or writes. The file front object of the virtual
// file system implements it; core sits below that layer and cannot name it.
class IArchiveFile
{
public:
  virtual ~IArchiveFile() = default;
  // Up to `size` bytes; 0 at the end, negative on error.
  virtual ssize_t Read(void* buffer, size_t size) = 0;
  // A count below `size`, or a negative one, means not everything was taken.
  virtual ssize_t Write(const void* buffer, size_t size) = 0;
};

// A buffered binary stream over an open file through which records store and
// load themselves. Every value is little-endian without padding or tags, so
// the encodings are a file format.
//
// A value that cannot be read completely (a short or damaged file), or a
// write the file refuses, puts the archive in a failed state: from then on
// every value read is its default (0, empty, null) and every store is
// dropped. Callers test HasFailed() after loading or storing a record.
class CArchive
{
public:
  enum Mode
  {
    load = 0,
    store = 1
  };

  static constexpr size_t BufferSize = 4096;

  // The file is opened and closed by the caller, and must outlive the archive.
  CArchive(IArchiveFile* file, int mode);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsStoring() const { return m_iMode == store; }
  bool HasFailed() const { return m_failed; }

  CArchive& operator<<(bool b);
  CArchive& operator<<(char c);
  CArchive& operator<<(int i);
  CArchive& operator<<(unsigned int i);
  CArchive& operator<<(float f);
  CArchive& operator<<(int64_t i64);
  CArchive& operator<<(uint64_t ui64);
  CArchive& operator<<(double d);
  CArchive& operator<<(const std::string& str);
  CArchive& operator<<(const std::wstring& wstr);
  CArchive& operator<<(const std::vector<std::string>& strArray);
  CArchive& operator<<(const CVariant& variant);
  CArchive& operator<<(const SystemTime& time);
  CArchive& operator<<(const IArchivable& obj);
  // A literal would silently become a bool.
  CArchive& operator<<(const char* str) = delete;
  CArchive& operator<<(const wchar_t* str) = delete;

  CArchive& operator>>(bool& b);
  CArchive& operator>>(char& c);
  CArchive& operator>>(int& i);
  CArchive& operator>>(unsigned int& i);
  CArchive& operator>>(float& f);
  CArchive& operator>>(int64_t& i64);
  CArchive& operator>>(uint64_t& ui64);
  CArchive& operator>>(double& d);
  CArchive& operator>>(std::string& str);
  CArchive& operator>>(std::wstring& wstr);
  CArchive& operator>>(std::vector<std::string>& strArray);
  CArchive& operator>>(CVariant& variant);
  CArchive& operator>>(SystemTime& time);
  CArchive& operator>>(IArchivable& obj);

  // A raw block, its bytes unchanged.
  void streamout(const void* data, size_t size);
  // False, with the block zero-filled, when it could not be read whole.
  bool streamin(void* data, size_t size);

  void FlushBuffer();

protected:
  void streamout_bufferwrap(const void* data, size_t size);
  bool streamin_bufferwrap(void* data, size_t size);

private:
  bool WriteBuffer();
  void Fail(const char* reason);
  bool ReadCount(int32_t& count);
  bool ReadString(std::string& str, size_t length);
  void WriteVariant(const CVariant& variant, int depth);
  bool ReadVariant(CVariant& variant, int depth);

  IArchiveFile* m_pFile;
  int m_iMode;
  std::unique_ptr<uint8_t[]> m_pBuffer;
  size_t m_BufferPos = 0;
  size_t m_BufferRemain;
  bool m_failed = false;
};
