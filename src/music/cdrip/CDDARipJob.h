#pragma once

#include "jobs/Job.h"
#include "music/MusicInfoTag.h"

#include <memory>
#include <string>

namespace XFILE
{
class CFile;
}

namespace MUSIC_CDRIP
{
class CEncoder;

// Rips one track: its PCM read from the "cdda://" path, encoded by the
// encoder of "audiocds.encoder" and written to the output file. A job that
// does not finish leaves no file behind.
class CCDDARipJob : public CJob
{
public:
  static constexpr unsigned int SampleRate = 44100;
  static constexpr unsigned int Channels = 2;
  static constexpr unsigned int BitsPerSample = 16;
  static constexpr size_t ChunkBytes = 1024;

  // output is made legal for Windows file systems here.
  CCDDARipJob(const std::string& input, const std::string& output,
              const MUSIC_INFO::CMusicInfoTag& tag, bool eject);
  ~CCDDARipJob() override;

  const char* GetType() const override { return "cdrip"; }
  bool operator==(const CJob* job) const override;
  bool DoWork() override;

  const std::string& GetInput() const { return m_input; }
  const std::string& GetOutput() const { return m_output; }
  bool GetEject() const { return m_eject; }
  int GetTrackNumber() const;

private:
  // 0 to go on, 1 a read failure, 2 the end, -1 an encoding failure.
  int RipChunk(XFILE::CFile& reader, CEncoder& encoder, int& percent);
  std::unique_ptr<CEncoder> SetupEncoder(XFILE::CFile& reader, const std::string& file);
  // A new file of our own in special://temp with the output's extension.
  std::string MakeTempFile() const;

  MUSIC_INFO::CMusicInfoTag m_tag;
  std::string m_input;
  std::string m_output;
  bool m_eject;
};

} // namespace MUSIC_CDRIP
