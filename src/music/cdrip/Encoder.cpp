/*
 * Stands between an encoder and its output file. Init opens the file and hands the encoder
 * callbacks that lead back to this object; what the encoder writes then passes through Write into
 * a 131072-byte buffer and on to the file. Seek and Close empty that buffer first, so the file
 * sees the bytes in the order they were written.
 */
#include "music/cdrip/Encoder.h"

#include "addons/binary/AddonInterface.h"
#include "core/Log.h"
#include "filesystem/File.h"

#include <cstring>

namespace MUSIC_CDRIP
{

CEncoder::CEncoder(std::shared_ptr<IEncoder> encoder)
    : m_encoder(std::move(encoder)), m_buffer(BufferSize)
{}

CEncoder::~CEncoder()
{
  // No flush: a front dropped without Close wrote an unfinished file.
  if (m_file)
    m_file->Close();
}

bool CEncoder::Init(const std::string& file, int channels, int sampleRate, int bitsPerSample)
{
  if (file.empty() || !m_encoder)
    return false;
  m_bufferUsed = 0;
  m_encoder->m_strFile = file;
  m_encoder->m_iInChannels = channels;
  m_encoder->m_iInSampleRate = sampleRate;
  m_encoder->m_iInBitsPerSample = bitsPerSample;

  if (m_file)
    m_file->Close();
  m_file = std::make_unique<XFILE::CFile>();
  // The file must be open before the encoder starts, since an encoder may write its header during
  // Init, as CEncoderFFmpeg does.
  if (!m_file->OpenForWrite(file, true))
  {
    CLog::Log(LOGERROR, "Error: Cannot open file: %s", file.c_str());
    m_file.reset();
    return false;
  }
  // This record lives on the stack, so an encoder has to copy it during its Init.
  AUDIOENC_CALLBACKS callbacks{};
  callbacks.opaque = this;
  callbacks.write = &CEncoder::WriteCallback;
  callbacks.seek = &CEncoder::SeekCallback;
  return m_encoder->Init(&callbacks);
}

int CEncoder::Encode(int bytes, uint8_t* data)
{
  const int result = m_encoder->Encode(bytes, data);
  if (result < 0)
  {
    CLog::Log(LOGERROR, "Internal encoder error: %i", result);
    return 0;
  }
  return 1;
}

bool CEncoder::Close()
{
  // The encoder closes first because its last bytes still arrive through the write callback;
  // flushing earlier would miss them.
  if (!m_encoder->Close())
    return false;
  const bool flushed = FlushBuffer();
  if (m_file)
  {
    m_file->Close();
    m_file.reset();
  }
  // A file whose last bytes did not reach the disk is no finished file.
  return flushed;
}

int CEncoder::WriteCallback(void* opaque, uint8_t* data, int length)
{
  if (opaque == nullptr)
    return -1;
  return static_cast<CEncoder*>(opaque)->Write(data, length);
}

int64_t CEncoder::SeekCallback(void* opaque, int64_t position, int whence)
{
  if (opaque == nullptr)
    return -1;
  return static_cast<CEncoder*>(opaque)->Seek(position, whence);
}

ssize_t CEncoder::WriteFile(const uint8_t* data, size_t length)
{
  if (!m_file)
    return -1;
  return m_file->Write(data, length);
}

int CEncoder::Write(const uint8_t* data, int length)
{
  if (length < 0 || (length > 0 && data == nullptr))
    return -1;
  const int free = BufferSize - m_bufferUsed;
  // Strictly less: a write that fills the buffer exactly is passed on at once.
  if (length < free)
  {
    std::memcpy(m_buffer.data() + m_bufferUsed, data, static_cast<size_t>(length));
    m_bufferUsed += length;
    return length;
  }
  // Nothing is waiting and the data is at least a buffer long, so it goes out without a copy.
  if (m_bufferUsed == 0)
  {
    const ssize_t written = WriteFile(data, static_cast<size_t>(length));
    return written < 1 ? -1 : static_cast<int>(written);
  }
  // Fill the buffer, write it whole, then the rest: at most two writes.
  std::memcpy(m_buffer.data() + m_bufferUsed, data, static_cast<size_t>(free));
  const ssize_t full = WriteFile(m_buffer.data(), BufferSize);
  m_bufferUsed = 0;
  if (full != BufferSize)
    return -1;
  // With 131000 bytes held and 200 arriving, 72 complete the buffer and 128 start the next one.
  const int rest = length - free;
  if (rest > BufferSize)
    return WriteFile(data + free, static_cast<size_t>(rest)) > 0 ? length : -1;
  std::memcpy(m_buffer.data(), data + free, static_cast<size_t>(rest));
  m_bufferUsed = rest;
  return length;
}

bool CEncoder::FlushBuffer()
{
  if (m_bufferUsed == 0)
    return true;
  const ssize_t written = WriteFile(m_buffer.data(), static_cast<size_t>(m_bufferUsed));
  const bool complete = written == m_bufferUsed;
  // Reset even after a failed or short write: the bytes are dropped, not tried again.
  m_bufferUsed = 0;
  return complete;
}

int64_t CEncoder::Seek(int64_t position, int whence)
{
  if (!m_file)
    return -1;
  // Buffered bytes belong at the old position and would land at the new one if the seek came
  // first.
  if (!FlushBuffer())
    return -1;
  return m_file->Seek(position, whence);
}

} // namespace MUSIC_CDRIP
