/*
 * Holds the state for reading a file as PCM piece by piece: a demuxer packet with an offset into
 * it, and decoded output counted down as it is handed out. An optional resampler stands beside the
 * decoder, with the source format kept for the conversion.
 */
#pragma once

#include "player/audioonly/ICodec.h"

#include <memory>
#include <string>

class CDVDDemux;
class CDVDInputStream;
struct DemuxPacket;
namespace ActiveAE
{
class IAEResample;
}

// Decodes one audio stream of a file through the demux player's input
// streams and demuxers.
class DVDPlayerCodec : public ICodec
{
public:
  DVDPlayerCodec();
  // Defined out of line because the unique_ptr members point to types that are incomplete here; an
  // inline destructor would not compile in files that only include this header.
  ~DVDPlayerCodec() override;

  bool Init(const std::string& file, unsigned int cacheSize) override;
  void DeInit() override;
  bool CanSeek() override { return m_bCanSeek; }
  int64_t Seek(int64_t timeMs) override;
  int ReadPCM(uint8_t* buffer, int size, int* actualSize) override;
  bool CanInit() override { return true; }
  CAEChannelInfo GetChannelInfo() override { return m_ChannelInfo; }
  bool SourceFailed() const override;

  void SetContentType(const std::string& content);
  const std::string& GetContentType() const { return m_strContentType; }
  // The path handed to the input stream by the last Init.
  const std::string& GetOpenedPath() const { return m_openedPath; }

  class CAudioDecoderFFmpeg;

private:
  void FreePacket();
  int HandOut(uint8_t* buffer, int size);

  std::string m_strContentType;
  std::string m_strFileName;
  std::string m_openedPath;
  std::unique_ptr<CDVDInputStream> m_pInputStream;
  std::unique_ptr<CDVDDemux> m_pDemuxer;
  std::unique_ptr<CAudioDecoderFFmpeg> m_pAudioCodec;
  // Stays -1, which is no valid index, until a stream is chosen.
  int m_nAudioStream = -1;
  DemuxPacket* m_pPacket = nullptr;
  int m_nPacketOffset = 0;
  int m_decoded = 0; // output bytes still to hand out
  uint8_t* m_planes[16] = {};
  CAEChannelInfo m_ChannelInfo;
  bool m_bInited = false;
  bool m_bCanSeek = false;

  std::unique_ptr<ActiveAE::IAEResample> m_pResampler;
  bool m_needConvert = false;
  int m_srcFormat = -1;
  int m_srcFrameSize = 0;
  int m_srcBytesPerSample = 0;
  int m_planeCount = 1;
};
