#pragma once

#include "core/CriticalSection.h"
#include "core/DateTime.h"
#include "core/Thread.h"
#include "player/core/DVDMessageQueue.h"
#include "player/dvdplayer/DVDStreamPlayer.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class IRadioRDSInfoTag;

// The stream player of a radio data stream: UECP frames carrying RDS, decoded
// on a thread of its own into the playing item's radio-data and music tags,
// announcements and toasts.
class CDVDRadioRDSData : public CThread, public IDVDStreamPlayerRadioRDS
{
public:
  CDVDRadioRDSData();
  ~CDVDRadioRDSData() override;

  bool OpenStream(const DemuxStreamHints& hints) override;
  void CloseStream(bool waitForBuffers) override;
  void SendMessage(CDVDMsg* message, int priority) override;
  void FlushMessages() override { m_messageQueue.Flush(CDVDMsg::DEMUXER_DATA); }
  bool IsInited() const override { return true; }
  bool AcceptsData() const override { return m_messageQueue.FillLevel() < 100; }
  bool IsStalled() const override { return true; }

  // Drops the queued packets and queues a reset.
  void Flush() override;
  // Line 0 is the newest radio text; the programme service names when no
  // radio text came.
  std::string GetRadioText(unsigned int line) override;

  // The bytes of one demux packet; what the thread does with each packet.
  void ProcessUECP(const uint8_t* data, int length);
  void ResetRDSCache();

  static constexpr int MaxFrameSize = 264;
  static constexpr int MaxRadioTextLines = 7;

protected:
  void OnExit() override;
  void Process() override;

private:
  unsigned int DecodePI(const uint8_t* element);
  unsigned int DecodePS(const uint8_t* element);
  unsigned int DecodeTA_TP(const uint8_t* element);
  unsigned int DecodeDI(const uint8_t* element);
  unsigned int DecodeMS(const uint8_t* element);
  unsigned int DecodePTY(const uint8_t* element);
  unsigned int DecodePTYN(const uint8_t* element);
  unsigned int DecodeRT(const uint8_t* element, unsigned int remaining);
  unsigned int DecodeRTC(const uint8_t* element);
  unsigned int DecodeSlowLabelingCodes(const uint8_t* element);
  unsigned int DecodeEPPTransmitterInfo(const uint8_t* element);
  unsigned int DecodeTMC(const uint8_t* element, unsigned int remaining);
  unsigned int DecodeODA(const uint8_t* element, unsigned int remaining);
  unsigned int DecodeRTPlus(const uint8_t* element, unsigned int remaining);
  unsigned int DecodeElement(const uint8_t* element, unsigned int remaining);
  // The country code for an extended country code, null (logged) when none.
  const char* CountryFor(const char* function, uint8_t ecc, int maxColumn);
  void DecodeFrame(int stopIndex);

  void SetRadioStyle(const std::string& genre);
  void SendTMCSignal(unsigned int flags, const uint8_t* data);
  void SetVolume(float percent);

  CDVDMessageQueue m_messageQueue;
  bool m_threadStarted = false;
  int m_speed = 1000;
  CCriticalSection m_critSection;

  std::shared_ptr<IRadioRDSInfoTag> m_currentInfoTag;
  bool m_currentFileUpdate = false;

  uint8_t m_UECPData[MaxFrameSize + 16] = {};
  int m_UECPDataIndex = 0;
  bool m_UECPDataStart = false;
  bool m_UECPDatabStuff = false;
  bool m_parseError = false;

  bool m_RDS_IsRBDS = false;
  bool m_RDS_SlowLabelingCodesPresent = false;
  uint16_t m_PI_Current = 0;
  unsigned int m_PI_CountryCode = 0;
  unsigned int m_PI_ProgramType = 0;
  unsigned int m_PI_ProgramReferenceNumber = 0;

  char m_PS_Text[12][9] = {};
  int m_PS_Index = 0;
  bool m_PS_Present = false;

  bool m_DI_IsStereo = true;
  bool m_DI_ArtificialHead = false;
  bool m_DI_Compressed = false;
  bool m_DI_DynamicPTY = false;

  bool m_TA_TP_TrafficAdvisory = false;
  float m_TA_TP_TrafficVolume = 0.0f;

  bool m_MS_SpeechActive = false;

  int m_PTY = 0;
  char m_PTYN[9] = {};
  bool m_PTYN_Present = false;

  bool m_RT_Present = false;
  std::list<std::string> m_RT;
  unsigned int m_RT_MaxSize = 4;
  unsigned int m_RT_Index = 0;
  // One slot per kept line, for the repetition test; the limit grows to 7.
  uint8_t m_RT_Text[MaxRadioTextLines][65] = {};
  uint8_t m_RT_NewestText[65] = {};

  bool m_RTPlus_Present = false;
  int m_RTPlus_Pending = 0; // bit 0: a title may be taken, bit 1: an artist
  uint8_t m_RTPlus_WorkText[65] = {};
  uint8_t m_RTPlus_Title[65] = {};
  uint8_t m_RTPlus_Artist[65] = {};
  int m_RTPlus_iToggle = 1;
  bool m_RTPlus_ItemToggle = false; // pairing a title with an artist
  bool m_RTPlus_Show = false; // an item runs
  bool m_RTPlus_iDiffs = false; // title or artist changed
  bool m_RTPlus_GenreSet = false;

  CDateTime m_RTC_DateTime;
  uint8_t m_TMC_LastData[5] = {};
};

// Replaces the entity names of a 65-byte radio text in place; the text keeps
// its length, padded with spaces.
void ReplaceHtmlEntities(uint8_t* text);
// The CRC of a UECP frame (CCITT, initial 0xFFFF, inverted).
uint16_t UECPCrc(const uint8_t* data, int length);
