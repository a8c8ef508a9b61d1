#pragma once

#include "player/core/DVDResource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CAction;
struct DemuxPacket;

namespace PVR
{
class CPVRChannel;
}

// A message between the player thread and its stream players. One message
// may sit in several queues at once, so it is shared by reference count and
// never copied; a queue takes over the reference it is handed.
class CDVDMsg : public IDVDResourceCounted<CDVDMsg>
{
public:
  // Compared as integers by the queues and the handlers: the values are fixed.
  enum Message
  {
    GENERAL_ANY = 1000,

    GENERAL_RESYNC,
    GENERAL_PURGE,
    GENERAL_RESET_DECODER,
    GENERAL_CODEC_CHANGE,
    GENERAL_SYNCHRONIZE,
    GENERAL_DELAY,
    GENERAL_ACTION,
    GENERAL_EOF,

    PLAYER_AUDIO_STREAM,
    PLAYER_SUBTITLE_STREAM,
    PLAYER_SUBTITLE_VISIBLE,
    PLAYER_RESTORE_STATE,
    PLAYER_RECORD,
    PLAYER_SEEK_TIME,
    PLAYER_SEEK_TO_CHAPTER,
    PLAYER_SETSPEED,
    PLAYER_CHANNEL_UP,
    PLAYER_CHANNEL_DOWN,
    PLAYER_CHANNEL_PREVIEW_UP,
    PLAYER_CHANNEL_PREVIEW_DOWN,
    PLAYER_CHANNEL_NUMBER,
    PLAYER_CHANNEL_SWITCH,
    PLAYER_STREAM_STARTED,
    PLAYER_STATE_STAMP,

    DEMUXER_DATA,
    DEMUXER_RESTART,

    VIDEO_KEEP_FRAMES,
    VIDEO_SET_ASPECT,

    AUDIO_SILENCE,

    SUBTITLE_PALETTE,
    SUBTITLE_OPEN_FILE,
  };

  explicit CDVDMsg(Message id) : m_message(id) {}
  ~CDVDMsg() override = default;

  bool IsType(Message id) const { return m_message == id; }
  Message GetMessageType() const { return m_message; }

private:
  const Message m_message;
};

// One value of type T after the base fields.
template<typename T>
class CDVDMsgType : public CDVDMsg
{
public:
  CDVDMsgType(Message type, const T& value) : CDVDMsg(type), m_value(value) {}
  operator T() const { return m_value; }

  T m_value;
};

using CDVDMsgBool = CDVDMsgType<bool>;
using CDVDMsgInt = CDVDMsgType<int>;
using CDVDMsgDouble = CDVDMsgType<double>;
using CDVDMsgString = CDVDMsgType<std::string>;
using CDVDMsgAction = CDVDMsgType<CAction>;
// PLAYER_CHANNEL_SWITCH: the message holds one share of the channel.
using CDVDMsgChannel = CDVDMsgType<std::shared_ptr<PVR::CPVRChannel>>;

// Source bits of a synchronize. 0x4 belongs to SYNC_BY_ALL though no party
// waits with it, so a synchronize built with the default never completes by
// names alone: it completes when every remaining holder has arrived.
constexpr uint32_t SYNC_BY_OWNER = 0x80000000;
constexpr uint32_t SYNC_BY_AUDIO = 0x1;
constexpr uint32_t SYNC_BY_VIDEO = 0x2;
constexpr uint32_t SYNC_BY_ALL = 0x80000007;

// Lets the sender wait until the stream players it was put to have reached
// it in their queues. Completion counts holders, not names: a holder that
// releases the message without waiting no longer holds the others up.
class CDVDMsgGeneralSynchronize : public CDVDMsg
{
public:
  // sources 0: SYNC_BY_ALL. The global time-out starts now.
  CDVDMsgGeneralSynchronize(unsigned int timeout, uint32_t sources);
  ~CDVDMsgGeneralSynchronize() override;

  int Release() override;

  // True when done (everybody arrived, or the global time-out passed); false
  // when this call's own wait ran out and the caller should look at its
  // abort state and call again. Source 0 is SYNC_BY_OWNER.
  bool Wait(unsigned int milliseconds, uint32_t source);
  // Wait for a stream player that puts the message back and looks again
  // when it runs out: a look that runs out is no time-out and is not logged.
  bool Look(unsigned int milliseconds, uint32_t source)
  {
    return Wait(milliseconds, source, false);
  }
  // Repeats Wait(100, source) until done or, after a false, *abort is set.
  // Without a flag it never aborts. The flag is read from this thread while
  // others set it, hence atomic. Its waits of 100 ms only look at the flag:
  // one that runs out is no time-out of the message and is not logged.
  void WaitWithAbort(const std::atomic<bool>* abort, uint32_t source);

private:
  bool Wait(unsigned int milliseconds, uint32_t source, bool logTimeout);

  struct SyncState;
  std::unique_ptr<SyncState> m_state;
};

class CDVDMsgGeneralResync : public CDVDMsg
{
public:
  CDVDMsgGeneralResync(double timestamp, bool clock, bool standIn = false)
      : CDVDMsg(GENERAL_RESYNC), m_timestamp(timestamp), m_clock(clock), m_standIn(standIn)
  {}
  double m_timestamp; // µs
  bool m_clock; // also set the player clock
  bool m_standIn; // only until the clock's master stream sets it
};

class CDVDMsgPlayerSetAudioStream : public CDVDMsg
{
public:
  explicit CDVDMsgPlayerSetAudioStream(int streamId)
      : CDVDMsg(PLAYER_AUDIO_STREAM), m_streamId(streamId)
  {}
  int GetStreamId() const { return m_streamId; }

private:
  int m_streamId;
};

class CDVDMsgPlayerSetSubtitleStream : public CDVDMsg
{
public:
  explicit CDVDMsgPlayerSetSubtitleStream(int streamId)
      : CDVDMsg(PLAYER_SUBTITLE_STREAM), m_streamId(streamId)
  {}
  int GetStreamId() const { return m_streamId; }

private:
  int m_streamId;
};

class CDVDMsgPlayerSetState : public CDVDMsg
{
public:
  explicit CDVDMsgPlayerSetState(const std::string& state)
      : CDVDMsg(PLAYER_RESTORE_STATE), m_state(state)
  {}
  const std::string& GetState() const { return m_state; }

private:
  std::string m_state;
};

class CDVDMsgPlayerSeek : public CDVDMsg
{
public:
  struct CMode
  {
    int time = 0; // ms
    bool backward = false;
    bool flush = true;
    bool accurate = true;
    bool restore = true; // map the time through the edit list first
    bool trickplay = false;
    bool sync = true;
  };

  explicit CDVDMsgPlayerSeek(const CMode& mode) : CDVDMsg(PLAYER_SEEK_TIME), m_mode(mode) {}
  int GetTime() const { return m_mode.time; }
  bool GetBackward() const { return m_mode.backward; }
  bool GetFlush() const { return m_mode.flush; }
  bool GetAccurate() const { return m_mode.accurate; }
  bool GetRestore() const { return m_mode.restore; }
  bool GetTrickPlay() const { return m_mode.trickplay; }
  bool GetSync() const { return m_mode.sync; }

private:
  CMode m_mode;
};

class CDVDMsgPlayerSeekChapter : public CDVDMsg
{
public:
  explicit CDVDMsgPlayerSeekChapter(int chapter)
      : CDVDMsg(PLAYER_SEEK_TO_CHAPTER), m_chapter(chapter)
  {}
  int GetChapter() const { return m_chapter; }

private:
  int m_chapter;
};

// Owns its packet: the last release frees it.
class CDVDMsgDemuxerPacket : public CDVDMsg
{
public:
  CDVDMsgDemuxerPacket(DemuxPacket* packet, bool drop = false);
  ~CDVDMsgDemuxerPacket() override;
  DemuxPacket* GetPacket() const { return m_packet; }
  int GetPacketSize() const;
  bool GetPacketDrop() const { return m_drop; }

private:
  DemuxPacket* m_packet;
  bool m_drop;
};

// SUBTITLE_PALETTE: 16 entries of 4 bytes, copied in.
class CDVDMsgSubtitleClutChange : public CDVDMsg
{
public:
  explicit CDVDMsgSubtitleClutChange(const uint8_t* data);
  uint8_t m_data[16][4];
};
