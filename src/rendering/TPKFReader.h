#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// One frame of a texture bundle entry: where its pixels lie and how they are stored.
class CTPKFFrame
{
public:
  bool IsPacked() const { return packedSize != unpackedSize; }
  bool HasAlpha() const;
  unsigned int GetFormat() const;

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
  uint64_t packedSize = 0;
  uint64_t unpackedSize = 0;
  uint64_t offset = 0;
  uint32_t duration = 0;
};

// A named picture or animation of a texture bundle.
class CTPKFFile
{
public:
  uint64_t GetUnpackedSize() const;

  std::string path;
  uint32_t loop = 0;
  std::vector<CTPKFFrame> frames;
};

// The table of a texture bundle, keyed by the stored path.
class CTPKFBase
{
public:
  virtual ~CTPKFBase() = default;

  bool Exists(const std::string& path) const;
  bool Get(const std::string& path, CTPKFFile& file) const;
  std::vector<CTPKFFile> GetFiles() const;
  // The first record of a path wins.
  void AddFile(const CTPKFFile& file);
  uint64_t GetHeaderSize() const;

protected:
  std::map<std::string, CTPKFFile> m_files;
};

// Reads the table of a ".tpk" bundle ("TPKF", version '2', little-endian) and
// the raw bytes of its frames. Logs nothing: the callers report.
class CTPKFReader : public CTPKFBase
{
public:
  CTPKFReader() = default;
  ~CTPKFReader() override;
  CTPKFReader(const CTPKFReader&) = delete;
  CTPKFReader& operator=(const CTPKFReader&) = delete;

  bool Open(const std::string& path);
  bool IsOpen() const { return m_file != nullptr; }
  void Close();
  // Reads the frame's packed bytes; buffer holds at least packedSize bytes.
  bool Load(const CTPKFFrame& frame, void* buffer);

  const std::string& GetPath() const { return m_path; }
  // Size of the open file when it was opened; a frame's bytes must lie inside it.
  uint64_t GetFileSize() const { return m_fileSize; }

private:
  bool ReadBytes(void* buffer, size_t size);
  bool ReadU32(uint32_t& value);
  bool ReadU64(uint64_t& value);

  std::string m_path;
  FILE* m_file = nullptr;
  uint64_t m_fileSize = 0;
};
