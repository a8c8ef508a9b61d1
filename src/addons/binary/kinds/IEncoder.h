#pragma once

#include <cstdint>
#include <string>

struct AUDIOENC_CALLBACKS;

// An audio encoder as the CD ripper drives it: the track's tags and PCM
// format set first, then Init with the write/seek record, blocks of PCM,
// Close. One job thread per track.
class IEncoder
{
public:
  virtual ~IEncoder() = default;
  virtual bool Init(AUDIOENC_CALLBACKS* callbacks) = 0;
  // The encoder's answer for this block of bytes; 0 when it did not run.
  virtual int Encode(int bytes, uint8_t* data) = 0;
  virtual bool Close() = 0;

  std::string m_strComment;
  std::string m_strArtist;
  std::string m_strAlbumArtist;
  std::string m_strTitle;
  std::string m_strAlbum;
  std::string m_strGenre;
  std::string m_strTrack;
  std::string m_strYear;
  std::string m_strFile;
  int m_iTrackLength = 0;
  int m_iInChannels = 0;
  int m_iInSampleRate = 0;
  int m_iInBitsPerSample = 0;
};
