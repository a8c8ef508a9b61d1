/*
 * Keeps the file of one sound and its samples in two packets, one decoded and one converted.
 * FFmpeg reads the file through the static callbacks, whose opaque pointer is the sound itself.
 * MakePacket has to create the decoded packet before GrowDecoded or StoreSound can succeed;
 * decoded frames are then appended to it block by block. Play and Stop only hand the sound to the
 * engine, and do nothing without one.
 */
#include "audio/engine/ActiveAESound.h"

#include "audio/engine/ActiveAE.h"
#include "core/Log.h"
#include "filesystem/File.h"
#include "filesystem/IFile.h"
#include "paths/URL.h"

#include <algorithm>
#include <cstring>

extern "C"
{
#include <libavutil/error.h>
}

namespace
{
// FFmpeg's AVSEEK_SIZE and AVSEEK_FORCE.
constexpr int SeekSize = 0x10000;
constexpr int SeekForce = 0x20000;
} // namespace

namespace ActiveAE
{

CActiveAESound::CActiveAESound(const std::string& filename, CActiveAE* ae)
    : m_filename(filename), m_activeAE(ae)
{}

CActiveAESound::~CActiveAESound()
{
  CloseFile();
}

void CActiveAESound::Play()
{
  if (m_activeAE)
    m_activeAE->PlaySound(this);
}

void CActiveAESound::Stop()
{
  if (m_activeAE)
    m_activeAE->StopSound(this);
}

void CActiveAESound::SetVolume(float volume)
{
  m_volume = std::clamp(volume, 0.0f, 1.0f);
}

bool CActiveAESound::OpenFile()
{
  m_file = std::make_unique<XFILE::CFile>();
  if (!m_file->Open(CURL(m_filename), XFILE::FILE_OPEN_SINGLE_READ | XFILE::FILE_OPEN_NO_BUFFER))
  {
    m_file.reset();
    return false;
  }
  // An answer of -1 is taken as no answer; only then do a known length and a trial seek to the
  // start decide.
  const int seekable = m_file->IoControl(XFILE::IoSeekPossible, nullptr);
  if (seekable != -1)
    m_isSeekable = seekable != 0;
  else
    m_isSeekable = m_file->GetLength() >= 0 && m_file->Seek(0, SEEK_SET) >= 0;
  m_fileSize = m_file->GetLength();
  return true;
}

void CActiveAESound::CloseFile()
{
  if (!m_file)
    return;
  m_file->Close();
  m_file.reset();
}

uint8_t** CActiveAESound::MakePacket(bool decoded, const AESampleConfig& config, int frames)
{
  auto packet = std::make_unique<AEPacket>(config, frames);
  // A new packet in either slot outdates the earlier conversion, so the flag drops even when the
  // allocation fails.
  m_isConverted = false;
  if (!packet->Valid())
  {
    (decoded ? m_decoded : m_converted).reset();
    return nullptr;
  }
  // Read before the move empties the pointer; the planes stay valid because the AEPacket itself
  // does not move.
  uint8_t** planes = packet->data;
  (decoded ? m_decoded : m_converted) = std::move(packet);
  return planes;
}

bool CActiveAESound::GrowDecoded(int frames)
{
  if (!m_decoded || frames <= m_decoded->maxNbSamples)
    return m_decoded != nullptr;
  auto packet = std::make_unique<AEPacket>(m_decoded->config, frames);
  if (!packet->Valid())
    return false;
  // Bytes per plane: 100 stereo frames of 4-byte samples take 400 bytes in each of two planes, or
  // 800 in one interleaved plane.
  const int bytes = m_decoded->nbSamples * m_decoded->bytesPerSample * m_decoded->config.channels /
                    m_decoded->planes;
  for (int p = 0; p < m_decoded->planes; ++p)
    std::memcpy(packet->data[p], m_decoded->data[p], bytes);
  packet->nbSamples = m_decoded->nbSamples;
  m_decoded = std::move(packet);
  return true;
}

bool CActiveAESound::StoreSound(bool /*decoded*/, uint8_t** planes, int frames, int /*lineSize*/)
{
  AEPacket* packet = m_decoded.get();
  if (!packet || packet->nbSamples + frames > packet->maxNbSamples)
  {
    CLog::Log(LOGERROR, "CActiveAESound::StoreSound - exceeded max samples");
    return false;
  }
  const int perFrame = packet->bytesPerSample * packet->config.channels / packet->planes;
  for (int p = 0; p < packet->planes; ++p)
    std::memcpy(packet->data[p] + packet->nbSamples * perFrame, planes[p], frames * perFrame);
  packet->nbSamples += frames;
  return true;
}

int CActiveAESound::ReadCallback(void* opaque, uint8_t* buf, int size)
{
  auto* sound = static_cast<CActiveAESound*>(opaque);
  if (!sound || !sound->m_file)
    return -1;
  const ssize_t read = sound->m_file->Read(buf, size);
  // FFmpeg wants its end-of-file code rather than 0.
  if (read == 0)
    return AVERROR_EOF;
  return static_cast<int>(read);
}

int64_t CActiveAESound::SeekCallback(void* opaque, int64_t offset, int whence)
{
  auto* sound = static_cast<CActiveAESound*>(opaque);
  if (!sound || !sound->m_file)
    return -1;
  // A size query must return the length without moving the read position.
  if (whence == SeekSize)
    return sound->m_file->GetLength();
  // The file knows only the standard origins, so the force bit is masked off first: 0x20000 |
  // SEEK_END becomes SEEK_END.
  return sound->m_file->Seek(offset, whence & ~SeekForce);
}

} // namespace ActiveAE
