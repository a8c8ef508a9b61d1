#pragma once

#include "core/Thread.h"
#include "player/TeletextCache.h"
#include "player/core/DVDMessageQueue.h"
#include "player/dvdplayer/DVDStreamPlayer.h"

#include <cstdint>

// The stream player of a DVB teletext stream: decodes the teletext packets of
// its PES data on a thread of its own into the page cache that the teletext
// window reads.
class CDVDTeletextData : public CThread, public IDVDStreamPlayerTeletext
{
public:
  CDVDTeletextData();
  ~CDVDTeletextData() override;

  bool OpenStream(const DemuxStreamHints& hints) override;
  void CloseStream(bool waitForBuffers) override;
  void SendMessage(CDVDMsg* message, int priority) override;
  void FlushMessages() override { m_messageQueue.Flush(CDVDMsg::DEMUXER_DATA); }
  bool IsInited() const override { return true; }
  bool AcceptsData() const override { return m_messageQueue.FillLevel() < 100; }
  bool IsStalled() const override { return true; }

  // Drops the queued packets and queues a flush.
  void Flush() override;
  TeletextCache* GetTeletextCache() override { return &m_TXTCache; }
  // Rows 1-23 of a cached page into a 920-byte buffer.
  void LoadPage(int page, int subPage, uint8_t* buffer) override;

  // One PES payload, as the thread decodes each packet.
  void DecodePES(const uint8_t* data, int size);
  void ResetTeletextCache();

protected:
  void OnExit() override;
  void Process() override;

private:
  void DecodePacket(const uint8_t* b);
  void SavePage(int page, int subPage, const uint8_t* buffer);
  void DecodeFormat1(const uint8_t* b, TeletextExtension& extension);
  void ReadFlofLabels(int page, const TeletextCachedPage& entry);

  CDVDMessageQueue m_messageQueue;
  int m_speed = 1000;
  TeletextCache m_TXTCache;
  // Rows 1-23 of the page being received, per magazine 1-8.
  uint8_t m_pageBuffer[9][TeletextPageDataSize] = {};
};

// Hamming 8/4 of a byte in its transmitted bit order reversed (bit 0 first
// sent): the four data bits, single errors corrected; -1 when uncorrectable.
int TeletextHamming84(uint8_t byte);
// Hamming 24/18 of three bytes (bit 0 of the first sent first): the 18 data
// bits, single errors corrected; -1 when uncorrectable.
int TeletextHamming2418(const uint8_t* bytes);
