#pragma once

#include "player/streams/demuxers/DVDDemux.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDecoderCC708;

// The caption bytes of one picture, with the pts of the packet that carried
// them.
class CCaptionBlock
{
public:
  CCaptionBlock(int size, double pts);
  virtual ~CCaptionBlock();
  CCaptionBlock(const CCaptionBlock&) = delete;
  CCaptionBlock& operator=(const CCaptionBlock&) = delete;

  double m_pts;
  uint8_t* m_data;
  int m_len;
};

// Finds the closed captions inside MPEG-2 and H.264 video packets, puts them
// in display order, decodes them and hands their text out as packets of
// caption subtitle streams. The demux player's thread only.
class CDVDDemuxCC : public CDVDDemux
{
public:
  // codec: the FFmpeg id of the video (MPEG-2 or H.264; others carry no
  // captions here).
  explicit CDVDDemuxCC(int codec);
  ~CDVDDemuxCC() override;

  // With a video packet: scans it and may return a caption packet; without:
  // the next waiting caption packet. Null when none. The caller frees the
  // packet with CDVDDemuxUtils::FreeDemuxPacket.
  DemuxPacket* Read(DemuxPacket* packet);

  void Reset() override {}
  void Abort() override {}
  void Flush() override {}
  DemuxPacket* Read() override { return nullptr; }
  bool SeekTime(int, bool = false, double* = nullptr) override { return false; }
  void SetSpeed(int) override {}
  int GetStreamLength() override { return 0; }
  CDemuxStream* GetStream(int index) override;
  int GetNrOfStreams() override;
  std::string GetFileName() override { return ""; }

  // The decoders' output callback; user data is the demuxer.
  static void Handler(int service, void* userData);

private:
  struct CCaptionService
  {
    int streamIndex;
    int service;
    bool hasText;
    double pts;
    // A removed service keeps its slot, so that positions stay the stream
    // ids of the records.
    bool removed;
  };

  DemuxPacket* Decode();
  void MoveHeldToReady();

  int m_codec;
  std::vector<std::unique_ptr<CDemuxStreamSubtitle>> m_streams;
  std::vector<CCaptionService> m_services;
  std::vector<CCaptionBlock*> m_ccReorderBuffer; // ready
  std::vector<CCaptionBlock*> m_ccTempBuffer; // held
  bool m_hasData = false;
  double m_curPts = 0.0;
  std::unique_ptr<CDecoderCC708> m_ccDecoder;
};
