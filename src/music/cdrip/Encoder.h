#pragma once

#include "addons/binary/kinds/IEncoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XFILE
{
class CFile;
}

namespace MUSIC_CDRIP
{

// The front every ripped file is written through: it owns the output file
// and collects the encoder's small writes into a large buffer, so that a
// remote file gets few, large writes. The encoder reaches the file only
// through the write and seek callbacks handed to its Init.
class CEncoder
{
public:
  static constexpr int BufferSize = 131072;

  explicit CEncoder(std::shared_ptr<IEncoder> encoder);
  virtual ~CEncoder();
  CEncoder(const CEncoder&) = delete;
  CEncoder& operator=(const CEncoder&) = delete;

  // Creates the file (replacing one of that name) and starts the encoder.
  virtual bool Init(const std::string& file, int channels, int sampleRate, int bitsPerSample);
  // 1 when the encoder took the PCM bytes, 0 when it failed.
  virtual int Encode(int bytes, uint8_t* data);
  // False when the encoder could not finish; the file then stays open.
  virtual bool Close();

  // The fields the caller fills before Init (tags, track length).
  IEncoder& Fields() { return *m_encoder; }
  int BufferedBytes() const { return m_bufferUsed; }

  // The callbacks of the record handed to the encoder; opaque is the front.
  static int WriteCallback(void* opaque, uint8_t* data, int length);
  static int64_t SeekCallback(void* opaque, int64_t position, int whence);

private:
  int Write(const uint8_t* data, int length);
  int64_t Seek(int64_t position, int whence);
  bool FlushBuffer();
  ssize_t WriteFile(const uint8_t* data, size_t length);

  std::shared_ptr<IEncoder> m_encoder;
  std::unique_ptr<XFILE::CFile> m_file;
  std::vector<uint8_t> m_buffer;
  int m_bufferUsed = 0;
};

} // namespace MUSIC_CDRIP
