#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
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

// The table of a texture bundle, keyed by the stored path. Safe on every
// thread.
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
  mutable std::mutex m_lock;
  std::map<std::string, CTPKFFile> m_files;
};

// How loading a frame's pixels ended.
enum class TPKFLoadResult
{
  Ok,
  // The frame's bytes lie outside the file, or it claims an unpacked size
  // that its packed bytes cannot reach.
  Invalid,
  NoMemory,
  ReadFailed,
  // The packed bytes do not unpack to exactly the unpacked size.
  Corrupt,
};

// Reads the table of a ".tpk" bundle ("TPKF", version '2', little-endian) and
// the bytes of its frames. Logs nothing: the callers report. One reader may
// be shared by threads: every operation is whole, also against Close.
class CTPKFReader : public CTPKFBase
{
public:
  CTPKFReader() = default;
  ~CTPKFReader() override;
  CTPKFReader(const CTPKFReader&) = delete;
  CTPKFReader& operator=(const CTPKFReader&) = delete;

  // path is opened as it is: special paths are translated by the caller. A
  // file that is no bundle leaves the reader closed.
  bool Open(const std::string& path);
  bool IsOpen() const;
  void Close();
  // Reads the frame's packed bytes; buffer holds at least packedSize bytes.
  bool Load(const CTPKFFrame& frame, void* buffer);
  // The frame's bytes as a texture takes them: unpacked when packed, in a new
  // buffer of at least unpackedSize bytes (one byte for an empty frame).
  TPKFLoadResult LoadUnpacked(const CTPKFFrame& frame, std::unique_ptr<uint8_t[]>& pixels);

  std::string GetPath() const;
  // Size of the open file when it was opened; a frame's bytes must lie inside it.
  uint64_t GetFileSize() const;

private:
  bool ReadTable();
  bool ReadBytes(void* buffer, size_t size);
  bool ReadU32(uint32_t& value);
  bool ReadU64(uint64_t& value);
  bool LoadLocked(const CTPKFFrame& frame, void* buffer);
  void CloseLocked();

  std::string m_path;
  FILE* m_file = nullptr;
  uint64_t m_fileSize = 0;
};
