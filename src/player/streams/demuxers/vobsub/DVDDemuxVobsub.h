#pragma once

#include "player/streams/demuxers/DVDDemux.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDVDDemuxFFmpeg;
class CDVDInputStream;

// A VobSub pair: the .idx lists each picture's track, time and byte position
// in the .sub program stream; Read seeks there and hands out the picture in
// index order, with the index's track and time.
class CDVDDemuxVobsub : public CDVDDemux
{
public:
  CDVDDemuxVobsub();
  ~CDVDDemuxVobsub() override;

  // An empty subFile: the index's name ending in ".sub".
  bool Open(const std::string& indexFile, int source, const std::string& subFile);

  void Reset() override { Flush(); }
  void Abort() override {}
  void Flush() override;
  DemuxPacket* Read() override;
  bool SeekTime(int time, bool backwords = false, double* startpts = nullptr) override;
  void SetSpeed(int) override {}
  int GetStreamLength() override { return 0; }
  CDemuxStream* GetStream(int index) override { return m_streams[index].get(); }
  int GetNrOfStreams() override { return static_cast<int>(m_streams.size()); }
  std::string GetFileName() override { return m_filename; }

  class CStream : public CDemuxStreamSubtitle
  {
  public:
    explicit CStream(CDVDDemuxVobsub* parent) : m_parent(parent) {}
    void SetDiscard(int discard) override { m_discard = discard; }
    int GetDiscard() override { return m_discard; }

    int m_discard = DiscardNone;
    CDVDDemuxVobsub* m_parent;
  };

private:
  struct STimestamp
  {
    int64_t pos;
    double pts;
    int id;
  };

  void ParseLine(const std::string& line, double& delay, std::string& extra);

  std::string m_filename;
  std::unique_ptr<CDVDInputStream> m_input;
  std::unique_ptr<CDVDDemuxFFmpeg> m_demuxer;
  std::vector<STimestamp> m_timestamps;
  size_t m_position = 0;
  std::vector<std::unique_ptr<CStream>> m_streams;
  int m_source = 0;
};
