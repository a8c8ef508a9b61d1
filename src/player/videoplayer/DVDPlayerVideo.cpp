/*
 * Decodes video on its own thread and times each picture out to the render manager. Process takes
 * messages from a queue and gives them to HandleMessage; packets go on through DecodePacket and
 * HandlePicture to OutputPicture, which compares each picture with the player clock.
 * CalcDropRequirement and CalcFrameRate feed lateness and the measured rate back into decoding.
 * The decoder belongs to the thread while it runs, so other threads send messages to change it,
 * and raise m_outputAbort to cut short an output in progress. Times are in microseconds unless
 * noted, and speed 1000 is normal playback.
 */
#include "player/videoplayer/DVDPlayerVideo.h"

#include "core/Log.h"
#include "core/SystemClock.h"
#include "gui/GraphicContext.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/core/VideoReferenceClock.h"
#include "player/dvdplayer/DVDPlayer.h"
#include "player/streams/codecs/DVDCodecUtils.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/subtitles/DVDOverlayContainer.h"
#include "player/video/BaseRenderer.h"
#include "player/video/RenderFlags.h"
#include "player/video/RenderManager.h"
#include "player/videoplayer/DVDFactoryCodec.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace
{

constexpr int PlayerVideo = 2;
constexpr int ScalingMethodVideoProcessor = 13;

bool HasValue(double time)
{
  return time != NOPTS_VALUE;
}

// A kept packet goes back into the queue as a message of its own.
DemuxPacket* ClonePacket(const DemuxPacket* source)
{
  DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(source->iSize);
  if (packet == nullptr)
    return nullptr;
  if (source->iSize > 0)
    std::memcpy(packet->pData, source->pData, static_cast<std::size_t>(source->iSize));
  packet->iSize = source->iSize;
  packet->iStreamId = source->iStreamId;
  packet->iGroupId = source->iGroupId;
  packet->pts = source->pts;
  packet->dts = source->dts;
  packet->duration = source->duration;
  return packet;
}

} // namespace

// The message owns the decoder until HandleMessage takes it and sets m_codec to null, so a change
// that is never handled still frees its decoder.
CDVDMsgVideoCodecChange::~CDVDMsgVideoCodecChange()
{
  if (m_codec != nullptr)
  {
    m_codec->Dispose();
    delete m_codec;
  }
}

// Without a render manager of its own the player uses the process-wide one.
CDVDPlayerVideo::CDVDPlayerVideo(CDVDClock* clock, CDVDOverlayContainer* overlays,
                                 CDVDMessageQueue& parent, CVRINRenderManager* renderManager)
    : CThread("DVDPlayerVideo"), m_clock(clock), m_overlays(overlays), m_parent(parent),
      m_renderManager(renderManager != nullptr ? renderManager : &CVRINRenderManager::Get())
{
  // The queue is bounded twice, by 40 × 1024 × 1024 bytes of data and by time.
  m_messageQueue.SetDataLimit(41943040);
  m_messageQueue.SetTimeLimit(8.0);
  m_hints.Clear();
}

CDVDPlayerVideo::~CDVDPlayerVideo()
{
  // The thread goes first, because it uses the decoder and the kept packets released below.
  StopThread();
  // GetCreated is used so that a reference clock nobody started is not created merely to be
  // stopped.
  if (CVideoReferenceClock* reference = CVideoReferenceClock::GetCreated())
    reference->StopClock();
  ClearKeptPackets();
  if (m_codec != nullptr)
  {
    m_codec->Dispose();
    delete m_codec;
  }
}

bool CDVDPlayerVideo::OpenStream(const DemuxStreamHints& demuxHints)
{
  CDVDStreamHints hints;
  demuxHints.FillCommon(hints);
  hints.fpsScale = demuxHints.fpsScale;
  hints.fpsRate = demuxHints.fpsRate;
  hints.width = demuxHints.width;
  hints.height = demuxHints.height;
  hints.aspect = demuxHints.aspect;
  hints.forcedAspect = demuxHints.forcedAspect;
  hints.software = demuxHints.software;
  hints.stills = demuxHints.stillFrames;
  hints.stereoMode = demuxHints.stereoMode;
  hints.orientation = demuxHints.orientation;
  return OpenStream(hints);
}

// The decoder is created on the caller's thread in both cases, so an unsupported stream is refused
// here while a decoder already running stays untouched.
bool CDVDPlayerVideo::OpenStream(const CDVDStreamHints& source)
{
  CDVDStreamHints hints(source);
  // The demux player knows no render manager: a new file starts it here.
  if (!m_messageQueue.IsInited())
    Renderer().PreInit();
  const CRendererCaps caps = Renderer().GetRenderInfo();
  m_pullup.ResetCounters();

  if (hints.flags & StreamFlagAttachedPicture)
    return false;

  CLog::Log(LOGNOTICE, "Creating video codec with codec id: %i", hints.codec);
  CDVDVideoCodec* codec = CDVDFactoryCodec::CreateVideoCodec(hints, caps);
  if (codec == nullptr)
  {
    CLog::Log(LOGERROR, "Unsupported video codec");
    return false;
  }

  if (CSettings::Get().GetBool("videoplayer.usedisplayasclock"))
    CVideoReferenceClock::Get().StartClock();

  if (m_messageQueue.IsInited())
  {
    // The thread is running and may be inside the old decoder, so the swap has to happen there,
    // between two packets.
    m_messageQueue.Put(new CDVDMsgVideoCodecChange(hints, codec), 0);
  }
  else
  {
    OpenStreamInternal(hints, codec);
    CLog::Log(LOGNOTICE, "Creating video thread");
    // The stream state and the queue must be ready before Create, as Process computes its frame
    // time from m_frameRate and then waits on the queue at once.
    m_messageQueue.Init();
    Create();
  }
  return true;
}

// Runs on the opener's thread before the video thread exists, or on the video thread for a codec
// change. It takes ownership of the decoder and replaces the previous one.
void CDVDPlayerVideo::OpenStreamInternal(const CDVDStreamHints& hints, CDVDVideoCodec* codec)
{
  if (hints.fpsRate != 0 && hints.fpsScale != 0)
  {
    // A scale of 1001 and a rate of 24000 give 41,708.3 µs before snapping, about 23.976 frames a
    // second.
    const double duration = CDVDCodecUtils::SnapFrameDuration(static_cast<double>(hints.fpsScale) *
                                                              TIME_BASE / hints.fpsRate);
    m_frameRate = TIME_BASE / duration;
    m_frameRateMissing = false;
  }
  else
  {
    // The 25 is an assumption that keeps the divisions by m_frameRate valid. m_frameRateMissing
    // makes OutputPicture report a rate of 0 to the renderer and lets CalcFrameRate accept its
    // first average, however close to 25 it is.
    m_frameRate = 25.0;
    m_frameRateMissing = true;
  }

  m_pullup.ResetCounters();
  m_calculateFrameRate = CSettings::Get().GetBool("videoplayer.usedisplayasclock") ||
                         CSettings::Get().GetInt("videoplayer.adjustrefreshrate") != 0;
  // Has to follow the assignment of m_calculateFrameRate, which decides there whether dropping is
  // allowed.
  ResetFrameRateCalc();

  // Rates of exactly 5 and 120 pass. A scale of 1 with a rate of 1000 would mean 1000 frames a
  // second and is replaced by 25.
  if (m_frameRate > 120.0 || m_frameRate < 5.0)
  {
    CLog::Log(LOGERROR,
              "CDVDPlayerVideo::OpenStream - Invalid framerate %d, using forced 25fps and just "
              "trust timestamps",
              static_cast<int>(m_frameRate));
    m_frameRate = 25.0;
  }

  // Zero stands for no forced aspect; HandlePicture tests for it.
  m_forcedAspect = hints.forcedAspect ? hints.aspect : 0.0f;

  // Being handed the decoder already in use must not delete it.
  if (m_codec != nullptr && m_codec != codec)
  {
    m_codec->Dispose();
    delete m_codec;
  }
  m_codec = codec;
  m_hints.Assign(hints);

  m_started = false;
  m_eos = false;
  // With no packet waiting the stream starts as stalled, which shortens the waits in Process until
  // the first packet arrives.
  m_stalled = m_messageQueue.CountOfType(CDVDMsg::DEMUXER_DATA) == 0;
  m_codecName = m_codec->GetName();
  ClearKeptPackets();
}

// The order matters: Abort wakes the thread from its wait on the queue, StopThread lets it finish,
// and only then are the queue ended and the decoder deleted, since the thread uses both to its
// last pass.
void CDVDPlayerVideo::CloseStream(bool waitForBuffers)
{
  // Paused, the thread takes no ordinary packets, so waiting for an empty queue might not end.
  if (waitForBuffers && m_speed > 0)
    m_messageQueue.WaitUntilEmpty();
  m_messageQueue.Abort();
  CLog::Log(LOGNOTICE, "waiting for video thread to exit");
  StopThread();
  m_messageQueue.End();
  CLog::Log(LOGNOTICE, "deleting video codec");
  ClearKeptPackets();
  if (m_codec != nullptr)
  {
    m_codec->Dispose();
    delete m_codec;
    m_codec = nullptr;
  }
}

void CDVDPlayerVideo::SendMessage(CDVDMsg* message, int priority)
{
  m_messageQueue.Put(message, priority);
}

void CDVDPlayerVideo::StopThread(bool wait)
{
  // Raised before the base class stops the thread, so that an OutputPicture waiting for a render
  // buffer gives up at once.
  m_outputAbort = true;
  CThread::StopThread(wait);
}

void CDVDPlayerVideo::FlushMessages()
{
  // The flag drops the picture in progress, and Process lowers it with the next message it takes.
  // Only packets leave the queue; control messages stay.
  m_outputAbort = true;
  m_messageQueue.Flush(CDVDMsg::DEMUXER_DATA);
  // A picture waiting for a buffer is dropped now, not when one frees.
  Renderer().WakeBufferWait();
}

void CDVDPlayerVideo::Flush()
{
  m_outputAbort = true;
  m_messageQueue.Flush(CDVDMsg::DEMUXER_DATA);
  // Priority 1 gets the purge through even while paused, when Process asks the queue for that
  // priority.
  m_messageQueue.Put(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 1);
}

// With the queue running the change goes through the thread, which also has to tell the decoder
// and forget the old lateness. Priority 1 lets a paused thread receive the order to resume. Before
// that no thread reads m_speed and it is set directly.
void CDVDPlayerVideo::SetSpeed(int speed)
{
  if (m_messageQueue.IsInited())
    m_messageQueue.Put(new CDVDMsgInt(CDVDMsg::PLAYER_SETSPEED, speed), 1);
  else
    m_speed = speed;
}

// Estimates the playing time of the queued packets, counting each as one frame: 50 packets at 25
// frames a second are 2,000,000 µs, and half of that at speed 2000. While paused the time is left
// unscaled.
double CDVDPlayerVideo::GetOutputDelay() const
{
  const int packets = m_messageQueue.CountOfType(CDVDMsg::DEMUXER_DATA);
  const double rate = m_frameRate;
  double time = rate != 0.0 ? packets * TIME_BASE / rate : 0.0;
  const int speed = m_speed;
  if (speed != 0)
    time = time * 1000.0 / std::abs(speed);
  return time;
}

// The renderer's sleep is in seconds until its picture is due. With a pts of 10,000,000 and a
// sleep of 0.02 the current time is 9,980,000. A late picture, with a negative sleep, gives its
// own pts. Stalled, there is no time to report, and callers need another source.
double CDVDPlayerVideo::GetCurrentPts() const
{
  double sleep = 0.0, pts = 0.0;
  int queued = 0, discarded = 0;
  m_renderManager->GetStats(sleep, pts, queued, discarded);
  if (!HasValue(pts) || m_stalled)
    return NOPTS_VALUE;
  if (m_speed != 1000)
    return pts;
  const double current = pts - std::max(0.0, sleep * TIME_BASE);
  return current < 0.0 ? 0.0 : current;
}

float CDVDPlayerVideo::GetAspectRatio() const
{
  return Renderer().GetAspectRatio();
}

void CDVDPlayerVideo::GetVideoRect(CRect& source, CRect& dest, CRect& view) const
{
  Renderer().GetVideoRect(source, dest, view);
}

// A user setting of 1 or 2 overrides the stream's own mode, which OutputPicture refreshes from the
// pictures. Inversion comes last and so applies to either.
std::string CDVDPlayerVideo::GetStereoMode() const
{
  const CVideoSettings video = CMediaSettings::Get().GetCurrentVideoSettings();
  std::string mode;
  if (video.stereoMode == 1)
    mode = "top_bottom";
  else if (video.stereoMode == 2)
    mode = "left_right";
  else
    mode = m_hints.stereoMode;
  if (video.stereoInvert)
    mode = InvertedStereoMode(mode);
  return mode;
}

std::string CDVDPlayerVideo::GetPlayerInfo() const
{
  char text[256];
  std::string info;
  std::snprintf(text, sizeof(text), "fr:%.3f, vq:%2i%%, dc:%s, Mb/s:%.2f, drop:%d, skip:%d",
                static_cast<double>(m_frameRate), std::min(99, GetLevel()), m_codecName.c_str(),
                m_bitrate / (1024.0 * 1024.0), static_cast<int>(m_droppedPictures),
                Renderer().GetSkippedFrames());
  info = text;
  const int length = m_pullup.GetPatternLength();
  if (length > 0)
    info += ", pc:" + std::to_string(length);
  else
    info += ", pc:none";
  return info;
}

void CDVDPlayerVideo::OnStartup()
{
  m_droppedPictures = 0;
  // This time and the pts below form the pair from which OutputPicture paces the first picture
  // when it does not go by the clock.
  m_lastPresentationClock = CDVDClock::AbsoluteTime(true);
  m_currentPts = 0.0;
}

void CDVDPlayerVideo::OnExit()
{
  // What was not shown, so that a cheap playback can be told from one that
  // drops its pictures.
  CLog::Log(LOGINFO, "CDVDPlayerVideo - pictures dropped: %d by the decoder, %d by the renderer",
            static_cast<int>(m_droppedPictures), Renderer().GetSkippedFrames());
  CLog::Log(LOGNOTICE, "thread end: video_thread");
}

// DecodePacket took a reference for each kept message; these are given back here.
void CDVDPlayerVideo::ClearKeptPackets()
{
  for (CDVDMsg* message : m_keptPackets)
    message->Release();
  m_keptPackets.clear();
}

// m_totalGain is the sum of the entries in m_dropGains, so both are cleared together. A last
// decoder pts of 0 keeps the next call from measuring a gap across the reset.
void CDVDPlayerVideo::ResetDropInfo()
{
  m_droppedUpTo = NOPTS_VALUE;
  m_dropGains.clear();
  m_totalGain = 0.0;
  m_lastDecoderPts = 0.0;
  m_lastRenderPts = 0.0;
  m_lastInputPts = 0.0;
  m_lateFrames = 0;
  m_dropRequests = 0;
}

// A dropped picture wins back one frame, 0.04 seconds at 25 frames a second. It is stored with its
// pts, so that CalcDropRequirement can remove it once the renderer has passed that time.
void CDVDPlayerVideo::AddDropGain(double pts)
{
  const double gain = 1.0 / m_frameRate;
  m_dropGains.emplace_back(gain, pts);
  m_totalGain += gain;
}

// The local pts is the time expected for the next picture. It is carried from message to message
// and used where a picture or a resync has no time of its own.
void CDVDPlayerVideo::Process()
{
  CLog::Log(LOGNOTICE, "running thread: video_thread");
  std::memset(&m_picture, 0, sizeof(m_picture));
  double pts = 0.0;
  double frametime = TIME_BASE / m_frameRate;
  int droppedInRow = 0;
  m_bitstreamStats.Begin();
  ResetDropInfo();

  while (!m_bStop)
  {
    // At 25 frames a second the frame time is 40,000 µs, so the wait is 400 ms in normal running
    // and 10 ms when stalled, where the last picture is repeated on each timeout.
    const double factor = m_stalled ? 0.25 : 10.0;
    const unsigned timeout = static_cast<unsigned>(static_cast<long long>(frametime * factor) /
                                                   1000);
    // Paused with a picture shown, the thread asks for priority 1 and leaves the packets queued.
    // Until m_started is set it still takes packets, so a seek during a pause gets its new
    // picture.
    int priority = (m_speed == 0 && m_started) ? 1 : 0;
    CDVDMsg* message = nullptr;
    const int result = m_messageQueue.Get(&message, timeout, priority);
    if (result == MSGQ_ABORT)
    {
      // The close of the stream, the normal way out.
      CLog::Log(LOGDEBUG, "CDVDPlayerVideo - abort requested, leaving");
      break;
    }
    if (MSGQ_IS_ERROR(result) || result < 0)
    {
      CLog::Log(LOGERROR, "CDVDPlayerVideo - message queue failed (%d)", result);
      break;
    }
    if (result == 0)
    {
      // A timeout is normal during a pause and must not be mistaken for a still picture.
      if (priority == 1)
        continue;
      if (!m_stalled)
      {
        if (m_started)
          CLog::Log(LOGINFO, "CDVDPlayerVideo - Stillframe detected, switching to forced %f fps",
                    static_cast<double>(m_frameRate));
        m_stalled = true;
        // Done once on entering the still state; after that each repeated picture moves pts by one
        // frame.
        pts += frametime * 4;
      }
      if (m_picture.flags & PICTURE_ALLOCATED)
      {
        // A repeated still has no field order to keep, so OutputPicture gets it as a progressive
        // picture that must not be skipped.
        m_picture.flags &= ~PICTURE_INTERLACED;
        m_picture.flags |= PICTURE_NO_SKIP;
        OutputPicture(&m_picture, pts);
        pts += frametime;
      }
      continue;
    }

    // A flush has served its purpose once a new message is taken, so its abort ends here, while a
    // stop keeps the flag raised.
    m_outputAbort = m_bStop.load();
    bool keepRunning = true;
    HandleMessage(message, priority, pts, frametime, droppedInRow, keepRunning);
    message->Release();
    if (!keepRunning)
      break;
  }
}

// Process releases its reference after this returns. Whatever is put back into the queue or passed
// to the parent therefore needs an AddRef first.
void CDVDPlayerVideo::HandleMessage(CDVDMsg* message, int priority, double& pts, double& frametime,
                                    int& droppedInRow, bool& keepRunning)
{
  (void)keepRunning;
  switch (message->GetMessageType())
  {
    case CDVDMsg::GENERAL_SYNCHRONIZE:
      if (static_cast<CDVDMsgGeneralSynchronize*>(message)->Look(100, SYNC_BY_VIDEO))
      {
        CLog::Log(LOGDEBUG, "CDVDPlayerVideo - CDVDMsg::GENERAL_SYNCHRONIZE");
        m_picturesNotToSkip = 5;
      }
      else
      {
        // Until Look succeeds the message goes round through the queue again, so the thread does
        // not block here and can still be aborted.
        m_messageQueue.Put(message->AddRef(), 1);
      }
      break;
    case CDVDMsg::GENERAL_RESYNC:
    {
      auto* resync = static_cast<CDVDMsgGeneralResync*>(message);
      if (HasValue(resync->m_timestamp))
        pts = resync->m_timestamp;
      // The clock is set one frame before the picture: for a pts of 1,000,000 and a frame time of
      // 40,000 it starts at 960,000, which makes the picture due one frame later.
      m_currentPts = pts - frametime;
      const double absolute = CDVDClock::AbsoluteTime(true);
      if (resync->m_clock)
      {
        CLog::Log(LOGDEBUG, "CDVDPlayerVideo - CDVDMsg::GENERAL_RESYNC(%f, 1)", pts);
        if (m_clock != nullptr && resync->m_standIn)
          m_clock->StandInDiscontinuity(m_currentPts, absolute);
        else if (m_clock != nullptr)
          m_clock->Discontinuity(m_currentPts, absolute);
      }
      else
      {
        CLog::Log(LOGDEBUG, "CDVDPlayerVideo - CDVDMsg::GENERAL_RESYNC(%f, 0)", pts);
      }
      break;
    }
    case CDVDMsg::GENERAL_DELAY:
      // While paused the delay is skipped, which also avoids dividing by a speed of 0.
      if (m_speed != 0)
      {
        const double delay = *static_cast<CDVDMsgDouble*>(message);
        CLog::Log(LOGDEBUG, "CDVDPlayerVideo - CDVDMsg::GENERAL_DELAY(%f)", delay);
        // The delay shrinks with speed: 2,000,000 µs last one second at speed 2000. It is waited
        // out in steps of 1 ms so that a stop is noticed.
        const double until = CDVDClock::AbsoluteTime(true) + delay * 1000.0 / std::abs(m_speed);
        while (!m_bStop && CDVDClock::AbsoluteTime(true) < until)
          Sleep(1);
      }
      break;
    case CDVDMsg::VIDEO_SET_ASPECT:
      CLog::Log(LOGDEBUG, "CDVDPlayerVideo - CDVDMsg::VIDEO_SET_ASPECT");
      m_forcedAspect = static_cast<float>(
          static_cast<double>(*static_cast<CDVDMsgDouble*>(message)));
      break;
    case CDVDMsg::GENERAL_RESET_DECODER:
      if (m_codec != nullptr)
        m_codec->Reset();
      // The picture came from the decoder's state before the reset. Without the flag Process will
      // not repeat it on a timeout.
      m_picture.flags &= ~PICTURE_ALLOCATED;
      ClearKeptPackets();
      m_started = false;
      ResetDropInfo();
      break;
    // Goes further than a decoder reset: the timestamp pattern, the rate measurement and the
    // renderer's waiting pictures belong to the old position as well. Clearing m_started makes the
    // next picture go out without waiting for the clock.
    case CDVDMsg::GENERAL_PURGE:
      if (m_codec != nullptr)
        m_codec->Reset();
      m_picture.flags &= ~PICTURE_ALLOCATED;
      ClearKeptPackets();
      m_pullup.Flush();
      ResetFrameRateCalc();
      ResetDropInfo();
      m_stalled = true;
      m_started = false;
      m_eos = false;
      Renderer().DiscardBuffer();
      break;
    case CDVDMsg::VIDEO_KEEP_FRAMES:
      m_picturesNotToSkip = 5;
      break;
    case CDVDMsg::PLAYER_SETSPEED:
      m_speed = *static_cast<CDVDMsgInt*>(message);
      if (m_speed == 0)
        m_picturesNotToSkip = 0;
      if (m_codec != nullptr)
        m_codec->SetSpeed(m_speed);
      // Lateness gathered at the old speed says nothing about the new one.
      ResetDropInfo();
      break;
    case CDVDMsg::PLAYER_STREAM_STARTED:
      // Not started yet, no answer is sent; HandlePicture reports the start itself with the first
      // picture not marked as dropped.
      if (m_started)
        m_parent.Put(new CDVDMsgInt(CDVDMsg::PLAYER_STREAM_STARTED, PlayerVideo), 0);
      break;
    case CDVDMsg::PLAYER_STATE_STAMP:
    {
      auto& state = static_cast<CDVDMsgType<CDVDPlayer::SPlayerState>*>(message)->m_value;
      double current = GetCurrentPts();
      // When the renderer has no current time, as in a stall, the player clock stands in.
      if (!HasValue(current) && m_clock != nullptr)
        current = m_clock->PlayingTime(true);
      // Converts to whole milliseconds, cutting the fraction: 12,345,678 µs become 12,345.
      state.playTime = state.displayTime = static_cast<double>(
          static_cast<int>((state.timeOffset + current) * 1000.0 / TIME_BASE));
      state.refreshedAt = CDVDClock::AbsoluteTime(true);
      state.reportingPlayer = PlayerVideo;
      m_parent.Put(message->AddRef(), 0);
      break;
    }
    case CDVDMsg::GENERAL_CODEC_CHANGE:
    {
      auto* change = static_cast<CDVDMsgVideoCodecChange*>(message);
      CDVDVideoCodec* codec = change->m_codec;
      // Ownership moves to the player. Left set, the message would delete the decoder on its
      // release.
      change->m_codec = nullptr;
      OpenStreamInternal(change->m_hints, codec);
      m_picture.flags &= ~PICTURE_ALLOCATED;
      frametime = TIME_BASE / m_frameRate;
      break;
    }
    case CDVDMsg::GENERAL_EOF:
      Drain(pts, droppedInRow);
      m_eos = true;
      break;
    case CDVDMsg::DEMUXER_DATA:
      m_eos = false;
      DecodePacket(static_cast<CDVDMsgDemuxerPacket*>(message), priority, pts, frametime,
                   droppedInRow);
      // CalcFrameRate may have changed m_frameRate while the packet's pictures were put out.
      frametime = TIME_BASE / m_frameRate;
      break;
    default:
      break;
  }
}

void CDVDPlayerVideo::Drain(double& pts, int& droppedInRow)
{
  // The pictures the decoder still holds back for reordering.
  if (m_codec == nullptr)
    return;
  m_draining = true;
  // Ends at the first call that gives no picture. The limit of 64 keeps a decoder that goes on
  // giving pictures from holding the thread.
  for (int guard = 0; guard < 64 && !m_bStop; ++guard)
  {
    const int state = m_codec->Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE);
    if (!(state & DECODE_PICTURE))
      break;
    bool abort = false;
    HandlePicture(false, pts, droppedInRow, abort);
    if (abort)
      break;
  }
  m_draining = false;
}

// Feeds one packet and then keeps calling the decoder without data until it wants more, since one
// packet may release several pictures. The drop settings are worked out first because they have to
// be in place before Decode.
void CDVDPlayerVideo::DecodePacket(CDVDMsgDemuxerPacket* message, int priority, double& pts,
                                   double frametime, int& droppedInRow)
{
  DemuxPacket* packet = message->GetPacket();
  bool drop = message->GetPacketDrop();
  if (m_codec == nullptr || packet == nullptr)
    return;

  if (m_stalled)
  {
    CLog::Log(LOGINFO, "CDVDPlayerVideo - Stillframe left, switching to normal playback");
    m_stalled = false;
    // The first pictures after a stall are shielded from skipping.
    m_picturesNotToSkip = 5;
  }
  else if (droppedInRow * frametime > 100000.0 && m_picturesNotToSkip == 0)
  {
    // At 25 frames a second three drops in a row make 120,000 µs, over the limit of 100,000, so
    // the next picture is protected. This comes before CalcDropRequirement, which asks for no
    // drops while a picture is protected.
    m_picturesNotToSkip = 1;
  }

  const int requirement = CalcDropRequirement(pts, false);
  bool requestDrop = false;
  if ((requirement & 4) && m_allowDrop)
  {
    // Pictures are about to go missing, and the gaps would spoil the pattern of timestamps
    // collected so far.
    m_pullup.Flush();
    requestDrop = true;
  }
  int control = 0;
  if (requirement & 8)
    control |= CONTROL_DRAIN;
  if (m_speed > 1000)
    control |= CONTROL_NO_POSTPROCESSING;
  m_codec->SetCodecControl(control);
  if (requirement & 2)
  {
    ++m_droppedPictures;
    ++droppedInRow;
  }
  // With no further packet waiting, or when rewinding, a late picture is still better than none,
  // so lateness does not lead to a drop.
  if (!HasData() || m_speed < 0)
    requestDrop = false;
  m_codec->SetDropState(drop || requestDrop);
  if (drop)
  {
    // Keeps the highest time, as packets arrive in decoding order: dropped packets at 400,000 and
    // then 360,000 leave 400,000. Only drops ordered by the sender count here, not those asked for
    // because of lateness.
    const double time = HasValue(packet->pts) ? packet->pts : packet->dts;
    if (HasValue(time) && (!HasValue(m_droppedUpTo) || time > m_droppedUpTo))
      m_droppedUpTo = time;
  }

  const CVideoSettings video = CMediaSettings::Get().GetCurrentVideoSettings();
  unsigned filters = 0;
  if (video.deinterlaceMode != 0)
  {
    const int method = Renderer().AutoInterlaceMethod(video.interlaceMethod);
    if (method == 7)
      filters = 15;
    else if (method == 16)
      filters = 47;
    // With no filter chosen the restriction to flagged pictures is left out too, as there is
    // nothing to restrict.
    if (video.deinterlaceMode == 1 && filters != 0)
      filters |= FILTER_FLAGGED_ONLY;
  }
  // The decoder side has to turn the picture when the renderer cannot.
  if (!Renderer().Supports(RENDERFEATURE_ROTATION))
    filters |= FILTER_ROTATE;
  m_codec->SetFilters(filters);

  int state = m_codec->Decode(packet->pData, packet->iSize, packet->dts, packet->pts);

  // The decoder says how many of its latest packets it may need again after a flush or reopening.
  // They are held by reference, the oldest first.
  const unsigned replay = m_codec->GetReplayPacketCount();
  if (replay > 0)
  {
    m_keptPackets.push_back(message->AddRef());
    // Trimmed to the requested count and to ten seconds by frame time, at most 250 packets of
    // 40,000 µs.
    while (m_keptPackets.size() > replay ||
           static_cast<double>(m_keptPackets.size()) * frametime > 10000000.0)
    {
      m_keptPackets.front()->Release();
      m_keptPackets.pop_front();
    }
  }
  m_bitstreamStats.AddBytes(static_cast<unsigned int>(packet->iSize));
  m_bitstreamStats.UpdateRate();
  m_bitrate = m_bitstreamStats.CurrentRate();

  while (!m_bStop)
  {
    // Checked before errors and pictures, since a decoder in this state has to be fed again before
    // its output can be used.
    if (state & (DECODE_FLUSHED | DECODE_REOPEN))
    {
      const bool flushed = state & DECODE_FLUSHED;
      if (flushed)
        CLog::Log(LOGDEBUG, "CDVDPlayerVideo - video decoder was flushed");
      for (auto it = m_keptPackets.begin(); it != m_keptPackets.end(); ++it)
      {
        auto* kept = static_cast<CDVDMsgDemuxerPacket*>(*it);
        const bool last = std::next(it) == m_keptPackets.end();
        // After a flush the earlier packets only rebuild the decoder's state, and just the last
        // may show its picture. After a reopening none is dropped.
        bool dropKept = !flushed ? false : (!last || (priority > 0 && drop));
        // The raised priority puts the replay ahead of ordinary packets. Clones are queued because
        // their drop flag can differ from the original's.
        m_messageQueue.Put(new CDVDMsgDemuxerPacket(ClonePacket(kept->GetPacket()), dropKept),
                           priority + 10);
      }
      if (flushed)
        m_codec->Reset();
      else
        m_codec->Reopen();
      // The clones are kept anew as they pass through DecodePacket, so the originals would be
      // duplicates.
      ClearKeptPackets();
      m_picture.flags &= ~PICTURE_ALLOCATED;
      Renderer().DiscardBuffer();
      break;
    }
    if (state & DECODE_ERROR)
    {
      CLog::Log(LOGDEBUG, "CDVDPlayerVideo - video decoder returned error");
      break;
    }
    if (state & DECODE_PICTURE)
    {
      bool abort = false;
      HandlePicture(drop, pts, droppedInRow, abort);
      if (abort)
        break;
    }
    if (state & DECODE_WANTS_DATA)
      break;
    // Records what the decoder dropped so far, before it moves on to another picture.
    CalcDropRequirement(pts, true);
    state = m_codec->Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE);
  }
}

// Completes the picture's missing values, sends it out and moves pts on to the next one. abort is
// set when the renderer cannot be used; a failed GetPicture only resets the decoder and lets the
// caller go on.
void CDVDPlayerVideo::HandlePicture(bool drop, double& pts, int& droppedInRow, bool& abort)
{
  m_codec->ClearPicture(&m_picture);
  if (!m_codec->GetPicture(&m_picture))
  {
    CLog::Log(LOGWARNING, "Decoder Error getting videoPicture.");
    m_codec->Reset();
    return;
  }
  const double frametime = TIME_BASE / m_frameRate;
  if (m_picture.duration == 0.0)
    m_picture.duration = frametime;
  // A picture of a packet sent to be dropped stays dropped, whichever packet
  // is going in as it comes out.
  if (!drop && HasValue(m_droppedUpTo) && HasValue(m_picture.pts))
  {
    // With a mark at 400,000 the picture at 360,000 is dropped, and the one at 440,000 passes and
    // clears the mark.
    if (m_picture.pts <= m_droppedUpTo)
      drop = true;
    else
      m_droppedUpTo = NOPTS_VALUE;
  }
  if (drop)
    m_picture.flags |= PICTURE_DROPPED;
  if (m_picturesNotToSkip > 0)
  {
    m_picture.flags |= PICTURE_NO_SKIP;
    --m_picturesNotToSkip;
  }
  // Falls back to the dts and then to the time predicted from the previous picture.
  if (!HasValue(m_picture.pts))
    m_picture.pts = HasValue(m_picture.dts) ? m_picture.dts : pts;
  // The height stays and the width follows: 480 lines with an aspect of 1.5 are shown 720 wide.
  if (m_forcedAspect != 0.0f)
    m_picture.displayWidth = static_cast<unsigned>(
        static_cast<int>(m_picture.displayHeight * m_forcedAspect));
  // Waits for: software post-processing of the decoder (the pictures go
  // through unprocessed).

  if (HasValue(m_picture.pts))
    pts = m_picture.pts;
  // A repeat value of 0.5 lengthens 40,000 µs to 60,000, which also moves the prediction for the
  // next picture.
  if (m_picture.repeatPicture != 0.0)
    m_picture.duration *= 1.0 + m_picture.repeatPicture;

  const int result = OutputPicture(&m_picture, pts);

  // Set after the first OutputPicture call, so that picture is given no waiting time there. What
  // counts is the picture's own drop flag, not whether the renderer accepted it.
  if (!m_started && !(m_picture.flags & PICTURE_DROPPED))
  {
    m_codecName = m_codec->GetName();
    m_started = true;
    m_parent.Put(new CDVDMsgInt(CDVDMsg::PLAYER_STREAM_STARTED, PlayerVideo), 0);
  }
  // Predicts the next time, backwards when rewinding; paused, it stands still.
  if (m_speed != 0)
    pts += m_picture.duration * (m_speed > 0 ? 1 : -1);

  if (result & OutputAbort)
  {
    m_codec->Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE);
    abort = true;
  }
  else if ((result & OutputDropped) && !drop)
  {
    ++m_droppedPictures;
    ++droppedInRow;
  }
  else
  {
    // A picture dropped on the sender's order also ends the run, because it is not a sign of
    // lateness.
    droppedInRow = 0;
  }
}

// Returns bits: 2 when the decoder has dropped pictures, 4 when it should drop, 8 when the
// renderer holds fewer than two. With statsOnly the decoder's losses are recorded but no drop is
// requested.
int CDVDPlayerVideo::CalcDropRequirement(double pts, bool statsOnly)
{
  int result = 0;
  m_lastInputPts = pts;
  double decoderPts = pts;
  // Remains -1 when the decoder cannot count its drops; the gap between timestamps is then used
  // instead.
  int dropped = -1;
  double codecPts = NOPTS_VALUE;
  if (m_codec != nullptr && m_codec->GetCodecStats(codecPts, dropped) && HasValue(codecPts))
    decoderPts = codecPts;

  double sleep = 0.0, renderPts = 0.0;
  int queued = 0, discarded = 0;
  Renderer().GetStats(sleep, renderPts, queued, discarded);
  const int level = queued + discarded;
  if (level < 2)
    result |= 8;

  const bool newFrame = decoderPts != m_lastDecoderPts;
  if (m_lastDecoderPts > 0.0 && newFrame && m_allowDrop)
  {
    // Seconds skipped beyond one frame. At 25 frames a second a step of 120,000 µs gives 0.08,
    // above the limit of 0.041, and counts as a drop; a step of 80,000 gives 0.04 and does not.
    const double gain = (decoderPts - m_lastDecoderPts - TIME_BASE / m_frameRate) / TIME_BASE;
    if (dropped > 0)
    {
      const double lost = dropped / m_frameRate;
      m_dropGains.emplace_back(lost, decoderPts);
      m_totalGain += lost;
      m_dropRequests = 0;
      result |= 2;
    }
    else if (dropped < 0 && gain > 1.0 / m_frameRate + 0.001)
    {
      m_dropGains.emplace_back(gain, decoderPts);
      m_totalGain += gain;
      m_dropRequests = 0;
      result |= 2;
    }
  }
  m_lastDecoderPts = decoderPts;
  if (statsOnly)
    return result;

  // Once the renderer has passed a dropped picture its sleep already contains the gain, and
  // leaving the entry in would count it twice.
  while (!m_dropGains.empty() && m_dropGains.front().second <= renderPts)
  {
    m_totalGain -= m_dropGains.front().first;
    m_dropGains.pop_front();
  }

  // Negative means late, in seconds. With a sleep of -0.10 and 0.04 gained by drops still on their
  // way the lateness is -0.06.
  const double lateness = m_totalGain + sleep;
  if (lateness < 0.0 && m_speed != 0)
  {
    if (newFrame)
      ++m_lateFrames;
    // At 25 frames a second the direct limit is -0.08: a lateness of -0.10 asks for a drop at
    // once, while -0.06 has to last for more than ten new pictures.
    if ((m_lateFrames > 10 || lateness < -2.0 / m_frameRate) && m_picturesNotToSkip <= 0)
    {
      // For an unchanged decoder time the request is limited, so a decoder that makes no progress
      // is not told to drop without end.
      if (newFrame || m_dropRequests < 5)
        result |= 4;
      ++m_dropRequests;
    }
  }
  else
  {
    m_dropRequests = 0;
    m_lateFrames = 0;
  }
  m_lastRenderPts = renderPts;
  return result;
}

void CDVDPlayerVideo::ResetFrameRateCalc()
{
  m_frameRateSum = 0.0;
  m_frameRateCount = 0;
  m_frameRateDivisor = 1;
  m_frameRateFailures = 0;
  const int method = CMediaSettings::Get().GetCurrentVideoSettings().scalingMethod;
  // Dropped pictures would distort the intervals being measured, so dropping stays forbidden until
  // CalcFrameRate has a result or gives up. Without a measurement it is allowed from the start.
  m_allowDrop = !((m_calculateFrameRate || method == ScalingMethodVideoProcessor) &&
                  CAdvancedSettings::GetInstance().videoFpsDetect != 0);
}

// Averages the rate over ever longer runs. At 25 frames a second a run ends after 25 steady
// samples, the next after 50, then 100, up to 1600; the divisor has then reached 128 and measuring
// stops.
void CDVDPlayerVideo::CalcFrameRate()
{
  const int detect = CAdvancedSettings::GetInstance().videoFpsDetect;
  if (m_frameRateDivisor >= 128 || detect == 0)
    return;
  const int method = CMediaSettings::Get().GetCurrentVideoSettings().scalingMethod;
  if (!m_calculateFrameRate && method != ScalingMethodVideoProcessor)
  {
    ResetFrameRateCalc();
    return;
  }
  if (!m_pullup.HasFullBuffer())
    return;

  // Without a stable pattern the shortest frame duration serves as the estimate.
  double duration = m_pullup.IsPatternUnstable() ? m_pullup.GetMinFrameDuration()
                                                 : m_pullup.GetFrameDuration();
  // At detection level 1 a stable pattern of more than one interval does not count as a rate.
  if (!HasValue(duration) ||
      (detect == 1 && m_pullup.GetPatternLength() > 1 && !m_pullup.IsPatternUnstable()))
  {
    ++m_frameRateFailures;
    m_frameRateSum = 0.0;
    m_frameRateCount = 0;
    // Failures are counted in total, not in a row. Giving up is possible only before the first run
    // has succeeded, and it allows dropping again.
    if (m_frameRateFailures >= 1000 && m_frameRateDivisor == 1)
    {
      CLog::Log(LOGDEBUG,
                "%s counted %i frames without being able to calculate the framerate, giving up",
                "CDVDPlayerVideo::CalcFrameRate", 1000);
      m_frameRateDivisor = 128;
      m_allowDrop = true;
    }
    return;
  }

  const double rate = TIME_BASE / duration;
  if (m_frameRateCount == 0)
  {
    m_frameRateSum = rate;
    m_frameRateCount = 1;
    return;
  }
  // A sample more than 0.01 off the running average starts the run over, so an average never mixes
  // two rates.
  if (std::fabs(rate - m_frameRateSum / m_frameRateCount) > 0.01)
  {
    m_frameRateSum = 0.0;
    m_frameRateCount = 0;
    return;
  }
  m_frameRateSum += rate;
  ++m_frameRateCount;
  if (m_frameRateCount >= std::lround(rate) * m_frameRateDivisor)
  {
    const double average = m_frameRateSum / m_frameRateCount;
    // Differences up to 0.01 are ignored, which keeps the renderer from being reconfigured for
    // noise.
    if (std::fabs(average - m_frameRate) > 0.01 || m_frameRateMissing)
    {
      CLog::Log(LOGDEBUG, "%s framerate was:%f calculated:%f", "CDVDPlayerVideo::CalcFrameRate",
                static_cast<double>(m_frameRate), average);
      m_frameRate = average;
      m_frameRateMissing = false;
    }
    m_frameRateDivisor *= 2;
    m_frameRateSum = 0.0;
    m_frameRateCount = 0;
    m_allowDrop = true;
  }
}

void CDVDPlayerVideo::ProcessOverlays(double pts)
{
  if (m_overlays == nullptr)
    return;
  const double delay = m_subtitleDelay;
  // Before the first picture pts may not belong to the new position yet, so nothing is thrown away
  // by it.
  if (m_started)
    m_overlays->CleanUp(pts - delay);

  // Due overlays are taken with a reference of their own, so that the
  // render manager's locks are never taken under the container's.
  std::vector<std::pair<CDVDOverlay*, double>> due;
  {
    CScopedLock lock(m_overlays->Section());
    for (CDVDOverlay* overlay : m_overlays->Overlays())
    {
      if (!overlay->forced && !m_subtitlesEnabled)
        continue;
      // Forced overlays follow the picture itself. For others a delay of 500,000 shows an overlay
      // starting at 10,000,000 when the picture time reaches 10,500,000.
      const double time = overlay->forced ? pts : pts - delay;
      // The stop time itself is already outside, and a stop of 0 means no end.
      if (time < overlay->startTime || (overlay->stopTime != 0.0 && time >= overlay->stopTime))
        continue;
      if (overlay->IsOverlayType(OverlayType::Group))
      {
        // The group's times decide for all its members, which are then handed over one by one,
        // each with its own reference.
        for (CDVDOverlay* member : static_cast<CDVDOverlayGroup*>(overlay)->overlays)
          due.emplace_back(member->Acquire(), time);
      }
      else
        due.emplace_back(overlay->Acquire(), time);
    }
  }
  for (auto& [overlay, time] : due)
  {
    Renderer().AddOverlay(overlay, time);
    overlay->Release();
  }
}

// Configures the renderer if the format changed, works out how long the picture has to wait, and
// queues it with that time. OutputDropped leaves playback running, whereas OutputAbort makes
// DecodePacket and Drain stop asking for pictures.
int CDVDPlayerVideo::OutputPicture(DecodedPicture* picture, double pts)
{
  // Remembered in the hints, so later pictures that state no mode keep this one.
  if (picture->stereoMode[0] != '\0')
    m_hints.stereoMode = picture->stereoMode;

  const unsigned stereoFlags = RenderFlagsForStereoMode(GetStereoMode());
  const float configFrameRate = m_frameRateMissing ? 0.0f : static_cast<float>(m_frameRate);
  const float displayRate = CSettings::Get().GetInt("videoplayer.adjustrefreshrate") != 0
                                ? CGraphicContext::GetInstance().GetFPS()
                                : configFrameRate;
  // A configured rate that is a multiple of the new one is kept: going from 50 to 25 leaves a
  // remainder of 0. From 25 to 50 the remainder is 25, which counts as a change unless the display
  // already runs at 50.
  const bool frameRateChanged = !m_frameRateMissing &&
                                (m_config.frameRate == 0.0f ||
                                 std::fmod(m_config.frameRate, configFrameRate) != 0.0f) &&
                                displayRate != configFrameRate;

  // A value of 0 says the picture does not state it. Without this, pictures that leave out their
  // colour details would cause reconfiguration again and again.
  const auto sameOrUnset = [](unsigned last, unsigned now) { return now == 0 || now == last; };
  const bool same = Renderer().IsConfigured() && m_config.width == picture->width &&
                    m_config.height == picture->height &&
                    m_config.displayWidth == picture->displayWidth &&
                    m_config.displayHeight == picture->displayHeight &&
                    m_config.format == picture->format &&
                    m_config.extendedFormat == picture->extendedFormat &&
                    m_config.colorRange == picture->colorRange &&
                    m_config.stereoFlags == stereoFlags && !frameRateChanged &&
                    sameOrUnset(m_config.colorMatrix, picture->colorMatrix) &&
                    sameOrUnset(m_config.chromaPosition, picture->chromaPosition) &&
                    sameOrUnset(m_config.colorPrimaries, picture->colorPrimaries) &&
                    sameOrUnset(m_config.colorTransfer, picture->colorTransfer);
  if (!same)
  {
    CLog::Log(LOGNOTICE, " fps: %f, pwidth: %i, pheight: %i, dwidth: %i, dheight: %i",
              static_cast<double>(configFrameRate), picture->width, picture->height,
              picture->displayWidth, picture->displayHeight);
    unsigned flags = RenderFlagsForMatrix(picture->colorMatrix, picture->width, picture->height) |
                     RenderFlagsForPrimaries(picture->colorPrimaries);
    if (picture->colorRange)
      flags |= RenderFlagYuvFullRange;
    if (picture->chromaPosition >= 1 && picture->chromaPosition <= 3)
      flags |= picture->chromaPosition << 8;
    if (picture->colorTransfer == 1)
      flags |= RenderFlagTransBt709;
    else if (picture->colorTransfer == 4)
      flags |= RenderFlagTransGamma22;
    else if (picture->colorTransfer == 5)
      flags |= RenderFlagTransGamma28;
    // The exchange consumes the request, so a single configuration carries it.
    if (m_fullScreenRequest.exchange(false))
      flags |= RenderFlagFullScreen;
    flags |= stereoFlags;
    CLog::Log(LOGDEBUG, "%s - change configuration. %dx%d. framerate: %4.2f. format: %s",
              "CDVDPlayerVideo::OutputPicture", picture->width, picture->height,
              static_cast<double>(configFrameRate), RenderFormatToString(picture->format));
    if (!Renderer().Configure(picture->width, picture->height, picture->displayWidth,
                              picture->displayHeight, configFrameRate, flags, picture->format,
                              picture->extendedFormat, static_cast<unsigned>(m_hints.orientation),
                              static_cast<int>(m_codec->GetHeldPictureLimit())))
    {
      CLog::Log(LOGERROR, "%s - failed to configure renderer", "CDVDPlayerVideo::OutputPicture");
      return OutputAbort;
    }
    // Stored only after success, so that a failed configuration is tried again with the next
    // picture.
    m_config = {picture->width,          picture->height,        picture->displayWidth,
                picture->displayHeight,  picture->format,        picture->extendedFormat,
                picture->colorMatrix,    picture->colorRange,    picture->chromaPosition,
                picture->colorPrimaries, picture->colorTransfer, stereoFlags,
                configFrameRate};
  }

  if (!Renderer().IsStarted())
  {
    CLog::Log(LOGERROR, "%s - renderer not started", "CDVDPlayerVideo::OutputPicture");
    return OutputAbort;
  }

  if (picture->format != RENDER_FMT_BYPASS)
  {
    m_pullup.Add(pts);
    pts += m_pullup.GetCorrection();
  }
  // The picture's own time, kept apart from the shifts below, which only concern when it is shown.
  // Overlays and the renderer's statistics go by this one.
  const double picturePts = pts;

  CalcFrameRate();

  if (m_clock != nullptr)
  {
    double interval = 0.0;
    if (m_clock->MatchFrameRate(m_frameRate, &interval) > 0)
      pts -= interval * TIME_BASE;
  }
  // The user's delay shows the picture later, the display's latency makes it leave earlier: 0.02
  // seconds of latency take off 20,000 µs.
  if (picture->format != RENDER_FMT_BYPASS)
    pts += m_videoDelay - Renderer().GetDisplayLatency() * TIME_BASE;

  double absolute = CDVDClock::AbsoluteTime(false);
  double playingClock = absolute;
  if (m_clock != nullptr)
    playingClock = m_clock->PlayingTime(absolute, false);
  const int speed = m_speed;
  double sleep = 0.0, clockSleep = 0.0;
  if (speed != 0)
  {
    // The wait by the player clock: 40,000 µs ahead is 40,000 at normal speed and 20,000 at speed
    // 2000.
    sleep = (pts - playingClock) * 1000.0 / speed;
    // The wait by the previous picture: if this one is 40,000 µs after it and 10,000 have passed
    // since that was due, 30,000 remain.
    clockSleep = (pts - m_currentPts) * 1000.0 / speed - (absolute - m_lastPresentationClock);
  }
  const double rawSleep = sleep;
  const int master = m_clock != nullptr ? m_clock->MasterMode() : CLOCK_FREE;
  double used = 0.0;
  // The first picture goes out at once. When stalled, or when video drives the clock, the previous
  // picture sets the pace, because the clock then follows the pictures and cannot time them.
  if (m_started)
    used = (m_stalled || master == CLOCK_BY_VIDEO) ? clockSleep : sleep;

  if (speed < 0)
  {
    double renderSleep = 0.0, renderPts = 0.0;
    int queued = 0, discarded = 0;
    Renderer().GetStats(renderSleep, renderPts, queued, discarded);
    // Rewinding, a picture is taken only once the renderer's queue is empty and the picture lies
    // no later than the one on screen.
    if (picturePts > renderPts || queued > 0)
    {
      // Rewinding, a decoder ahead of the screen is held back so that the
      // input is not read on for nothing; while draining there is no input
      // to hold, and a pause for each held-back picture would keep the
      // thread from its messages for seconds.
      if (m_lastInputPts >= renderPts && !m_draining)
        m_StopEvent.WaitMSec(50);
      return OutputDropped;
    }
    if (playingClock > picturePts)
      return OutputDropped;
    used = std::min(used, 20000.0);
  }
  if (speed > 1000)
  {
    double renderSleep = 0.0, renderPts = 0.0;
    int queued = 0, discarded = 0;
    Renderer().GetStats(renderSleep, renderPts, queued, discarded);
    // Thins out fast playback to what the screen can show. With two buffers in use at 25 frames a
    // second, a picture 100,000 µs past the shown one falls short of 3 × 40,000 and is dropped; at
    // 160,000 it goes through.
    if ((queued + discarded + 1) * TIME_BASE / m_frameRate > picturePts - renderPts)
    {
      AddDropGain(pts);
      return OutputDropped;
    }
  }

  // At normal speed the first argument comes to pts - clockSleep, the clock reading at which the
  // two waits agree. The clock thereby follows the pace of the pictures.
  if (master == CLOCK_BY_VIDEO && m_clock != nullptr)
    m_clock->Reconcile(rawSleep + playingClock - clockSleep, absolute, 10000,
                       "CDVDPlayerVideo::OutputPicture");

  m_currentPts = pts;
  // A late picture counts as shown now, not in the past. Together with m_currentPts this is the
  // base for the next clockSleep, and it is updated before the drop below so that the pacing runs
  // on across dropped pictures.
  m_lastPresentationClock = absolute + std::max(0.0, used);

  if (picture->flags & PICTURE_DROPPED)
  {
    AddDropGain(pts);
    CLog::Log(LOGDEBUG, "%s - dropped in output", "CDVDPlayerVideo::OutputPicture");
    return OutputDropped;
  }

  CVRINRenderManager::FieldSync field = CVRINRenderManager::FieldNone;
  if (picture->flags & PICTURE_INTERLACED)
    field = (picture->flags & PICTURE_TOP_FIELD_FIRST) ? CVRINRenderManager::FieldTop
                                                       : CVRINRenderManager::FieldBottom;

  // In milliseconds: a picture 200,000 µs ahead may wait 700 ms for a buffer, a very late one at
  // least 50. Fast playback allows no more than the time until the picture is due.
  int maxWait = std::max(50, 500 + static_cast<int>(used / 1000));
  if (speed > 1000)
    maxWait = std::max(0, static_cast<int>(used / 1000));
  // A picture far ahead of the clock (the clock set back by a seek) may
  // wait seconds for a buffer: a flush must not wait behind it.
  if (Renderer().WaitForBuffer(m_outputAbort, maxWait) < 0 || m_outputAbort)
  {
    AddDropGain(pts);
    return OutputDropped;
  }

  // Done only once a buffer is free, so a picture dropped for want of one hands over no overlays.
  ProcessOverlays(picturePts);

  // The renderer may refuse the picture for a moment. Retries go on until half a second after it
  // was due or until a flush.
  while (Renderer().AddVideoPicture(*picture) < 0)
  {
    if (m_outputAbort || CDVDClock::AbsoluteTime(false) > absolute + used + 500000.0)
    {
      AddDropGain(pts);
      return OutputDropped;
    }
    Sleep(1);
  }

  // The renderer gets the time of showing in seconds, as now plus the wait, so the thread can go
  // on decoding ahead.
  Renderer().FlipPage(m_bStop, (absolute + used) / TIME_BASE, picturePts, -1, field);
  ++m_flips;
  return OutputShown;
}
