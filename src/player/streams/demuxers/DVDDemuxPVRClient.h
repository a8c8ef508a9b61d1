#pragma once

#include "player/streams/demuxers/DVDDemux.h"

#include <array>
#include <memory>
#include <string>

class CDVDInputStream;
class CDVDDemuxPVRClient;
struct AVBSFContext;
struct AVCodecContext;
struct AVCodecParserContext;

// What is learnt from the first packets of a stream whose add-on did not
// tell: its extra data, profile, level, size and audio format.
class CDemuxStreamPVRInternal
{
public:
  explicit CDemuxStreamPVRInternal(CDVDDemuxPVRClient* parent);
  virtual ~CDemuxStreamPVRInternal();
  CDemuxStreamPVRInternal(const CDemuxStreamPVRInternal&) = delete;
  CDemuxStreamPVRInternal& operator=(const CDemuxStreamPVRInternal&) = delete;

  void DisposeParser();

  CDVDDemuxPVRClient* m_parent;
  AVCodecParserContext* m_parser = nullptr;
  AVCodecContext* m_context = nullptr;
  // Measures the extra data at the start of a packet.
  AVBSFContext* m_extraData = nullptr;
  bool m_parserSplit = false;
};

class CDemuxStreamVideoPVRClient : public CDemuxStreamVideo, public CDemuxStreamPVRInternal
{
public:
  explicit CDemuxStreamVideoPVRClient(CDVDDemuxPVRClient* parent) : CDemuxStreamPVRInternal(parent)
  {}
  void GetStreamInfo(std::string& info) override;
};

class CDemuxStreamAudioPVRClient : public CDemuxStreamAudio, public CDemuxStreamPVRInternal
{
public:
  explicit CDemuxStreamAudioPVRClient(CDVDDemuxPVRClient* parent) : CDemuxStreamPVRInternal(parent)
  {}
  void GetStreamInfo(std::string& info) override;
};

class CDemuxStreamSubtitlePVRClient : public CDemuxStreamSubtitle, public CDemuxStreamPVRInternal
{
public:
  explicit CDemuxStreamSubtitlePVRClient(CDVDDemuxPVRClient* parent)
      : CDemuxStreamPVRInternal(parent)
  {}
};

// Live TV and recordings whose PVR add-on hands out ready-made packets:
// the add-on's stream list becomes the streams, its packets are passed on.
class CDVDDemuxPVRClient : public CDVDDemux
{
public:
  static constexpr int MaxStreams = 100;

  CDVDDemuxPVRClient();
  ~CDVDDemuxPVRClient() override;

  bool Open(CDVDInputStream* input);
  void Dispose();
  void Reset() override;
  void Abort() override;
  void Flush() override;
  DemuxPacket* Read() override;
  bool SeekTime(int time, bool backwords = false, double* startpts = nullptr) override;
  void SetSpeed(int speed) override;
  int GetStreamLength() override { return 0; }
  CDemuxStream* GetStream(int streamId) override;
  int GetNrOfStreams() override;
  std::string GetFileName() override;
  void GetStreamCodecName(int streamId, std::string& name) override;

private:
  void RequestStreams();
  void ParsePacket(DemuxPacket* packet);

  CDVDInputStream* m_input = nullptr;
  std::array<std::unique_ptr<CDemuxStream>, MaxStreams> m_streams;
};
