#pragma once

#include "audio/engine/IAESound.h"
#include "audio/streams/AESampleBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace XFILE
{
class CFile;
}

namespace ActiveAE
{

class CActiveAE;

// The engine's sound: the decoded samples and a copy in the mixing format.
// The packets belong to the engine thread once the sound is announced.
class CActiveAESound : public IAESound
{
public:
  CActiveAESound(const std::string& filename, CActiveAE* ae);
  ~CActiveAESound() override;

  void Play() override;
  void Stop() override;
  bool IsPlaying() override { return false; }
  void SetChannel(int channel) override { m_channel = channel; }
  int GetChannel() override { return m_channel; }
  void SetVolume(float volume) override;
  float GetVolume() override { return m_volume; }

  bool OpenFile();
  void CloseFile();
  bool IsSeekable() const { return m_isSeekable; }
  int64_t GetFileSize() const { return m_fileSize; }
  const std::string& GetFileName() const { return m_filename; }
  XFILE::CFile* GetFile() { return m_file.get(); }

  uint8_t** MakePacket(bool decoded, const AESampleConfig& config, int frames);
  // Appends to the decoded packet; false, storing nothing, beyond its capacity.
  bool StoreSound(bool decoded, uint8_t** planes, int frames, int lineSize);
  // Grows the decoded packet to hold at least frames, keeping what it holds.
  bool GrowDecoded(int frames);
  AEPacket* GetDecoded() { return m_decoded.get(); }
  AEPacket* GetConverted() { return m_converted.get(); }
  bool IsConverted() const { return m_isConverted; }
  void SetConverted(bool converted) { m_isConverted = converted; }

  static int ReadCallback(void* opaque, uint8_t* buf, int size);
  static int64_t SeekCallback(void* opaque, int64_t offset, int whence);

private:
  std::string m_filename;
  CActiveAE* m_activeAE;
  std::unique_ptr<XFILE::CFile> m_file;
  bool m_isSeekable = false;
  int64_t m_fileSize = 0;
  float m_volume = 1.0f;
  int m_channel = -1;
  std::unique_ptr<AEPacket> m_decoded;
  std::unique_ptr<AEPacket> m_converted;
  bool m_isConverted = false;
};

} // namespace ActiveAE
