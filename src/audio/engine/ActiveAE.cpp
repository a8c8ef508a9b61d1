/*
 * Runs the audio engine on its own thread. Calls made on other threads, such as PlaySound or
 * FlushStream, become messages, and the Process loop takes them one at a time and passes them to
 * StateMachine, which also gets a time-out when nothing arrives. Configure settles the output
 * format, opens the sink and builds the buffer pools; RunStages then moves audio from buffers lent
 * to streams through each stream's stage, the mix and the sink stage to the sink thread, which
 * hands the buffers back as RETURNSAMPLE. The stream list and pools belong to the engine thread
 * while it runs, and what other threads read is guarded by the stats, stream and visualisation
 * locks or is atomic. BeginInitialize has to come before FinishInitialize, and the thread has to
 * be stopped before the lists are torn down.
 */
#include "audio/engine/ActiveAE.h"

#include "audio/engine/ActiveAESound.h"
#include "audio/engine/ActiveAEStream.h"
#include "audio/engine/IAudioCallback.h"
#include "audio/engine/WavSound.h"
#include "audio/sinks/AESinkFactory.h"
#include "audio/streams/AEEncoderFFmpeg.h"
#include "audio/streams/AEResampleFactory.h"
#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/AEUtil.h"
#include "audio/streams/ActiveAEBufferPool.h"
#include "audio/streams/IAEResample.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "filesystem/File.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace ActiveAE
{

namespace
{

// RunStages lends a stream free buffers until the audio queued for it, the sink's water level
// included, reaches this. The check comes before each loan, so the last one may overshoot: with
// 0.15 s buffers and nothing queued, three are lent, 0.45 s in all.
constexpr float MaxCachedSeconds = 0.4f;
// No new buffer is mixed while the sink side already holds this much. It is lower than
// MaxCachedSeconds, so a stream can be lent more time than the mix takes ahead, and a late writer
// does not empty the output at once.
constexpr float MaxWaterLevel = 0.2f;
// Process also uses this as a mark: after such a wait it leaves m_waitTimeout alone instead of
// subtracting the time spent.
constexpr unsigned int InfiniteWait = 0xFFFFFFFF;
// Process recognises the idle tick by this exact value of m_waitTimeout. When an event cuts a tick
// short, the remainder no longer equals it, so that remainder runs out as a normal time-out before
// the endless wait can be chosen again.
constexpr unsigned int IdleTickMs = 5000;

// Copies the bytes out instead of casting the data pointer, so the message buffer needs no
// particular alignment. T has to be trivially copyable and the very type the sender stored:
// FREESOUND, for example, is sent as an IAESound pointer and must be read as one before the cast
// down. A message without data gives a zero value, so a pointer payload comes out null and the
// handlers test for that.
template<class T>
T Payload(const Actor::Message* msg)
{
  T value{};
  if (msg && msg->data)
    std::memcpy(&value, msg->data, sizeof(T));
  return value;
}

CSettings& Settings()
{
  return CSettings::Get();
}

// The fixed speaker layouts of a channel setting row: 4.0 to 5.1 on the
// side channels.
CAEChannelInfo FixedLayout(int row)
{
  // The table has one mask for each row from 0 to 10, and the range check below has to change
  // along with it. A row outside that range, such as -1 or 11, gets the mask of row 0.
  static const uint64_t masks[] = {0x003, 0x003, 0x00B, 0x007, 0x00F, 0x603,
                                   0x60B, 0x607, 0x60F, 0x637, 0x63F};
  const uint64_t mask = row >= 0 && row <= 10 ? masks[row] : 0x003;
  return CAEUtil::FromFFmpegChannelMask(mask);
}

CAEChannelInfo Stereo()
{
  return CAEChannelInfo(AE_CH_LAYOUT_2_0);
}

// Seconds from the steady clock, so setting the wall clock cannot upset the count of device
// changes. The value is cut to whole seconds: events at 5.9 and 6.1 fall in different ones
// although only 0.2 s apart.
int64_t NowSeconds()
{
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

// The two ports and the sink share m_outMsgEvent, and CreateStream gives it to each stream's port
// as well. One wait in Process therefore covers every source of messages; a port built with
// another event would be noticed only when something else woke the loop.
CActiveAE::CActiveAE()
    : CThread("ActiveAE"), m_controlPort("OutputControlPort", &m_inMsgEvent, &m_outMsgEvent),
      m_dataPort("OutputDataPort", &m_inMsgEvent, &m_outMsgEvent), m_sink(&m_outMsgEvent)
{}

CActiveAE::~CActiveAE()
{
  // The thread goes first, because the lists below are changed without a lock from here on.
  StopEngineThread();
  for (CActiveAEStream* stream : m_streams)
  {
    // A stage may hold buffers taken from the stream's own input pool, and that pool dies with the
    // stream. The stage therefore lets go of them and is deleted before the stream.
    if (stream->processingBuffers)
      stream->processingBuffers->Flush();
    delete stream->processingBuffers;
    delete stream;
  }
  m_streams.clear();
  for (CActiveAESound* sound : m_sounds)
    delete sound;
  m_sounds.clear();
  m_discardBufferPools.clear();
}

// Runs on the caller's thread and is reached from Shutdown, from a failed FinishInitialize and
// from the destructor, so one engine can pass through it more than once.
void CActiveAE::StopEngineThread()
{
  // A start nobody waited for is answered before the thread goes, so that
  // its message is not left half released.
  if (Actor::Message* pending = std::exchange(m_pendingInit, nullptr))
  {
    Actor::Message* reply = nullptr;
    if (m_controlPort.WaitForReply(pending, &reply, 60000))
      reply->Release();
  }
  // The flag is set before the event. The other way round, the loop could wake, find the flag
  // still clear and go back to a wait that may have no end, leaving StopThread waiting for it.
  m_bStop = true;
  m_outMsgEvent.Set();
  StopThread(true);
  // Sounds made or freed just before the stop still travel in messages: the
  // engine owns them from here, so a purge alone would lose them.
  Actor::Message* msg = nullptr;
  while (m_dataPort.ReceiveOutMessage(&msg))
  {
    // The messages are applied in the order they were sent: a NEWSOUND puts its sound into
    // m_sounds, so a FREESOUND for the same pointer further back in the queue finds it there and
    // deletes it. What stays in the list is deleted by the destructor.
    if (msg->signal == CActiveAEDataProtocol::NEWSOUND)
    {
      if (auto* sound = Payload<CActiveAESound*>(msg))
        m_sounds.push_back(sound);
    }
    else if (msg->signal == CActiveAEDataProtocol::FREESOUND)
      FreeSoundRequest(static_cast<CActiveAESound*>(Payload<IAESound*>(msg)));
    msg->Release();
  }
  m_controlPort.Purge();
  m_dataPort.Purge();
  m_sink.Dispose();
}

bool CActiveAE::Initialize()
{
  return BeginInitialize() && FinishInitialize();
}

// Starts the thread and posts INIT without waiting for the answer, so the caller can do other work
// before FinishInitialize collects it. The posted message is kept in m_pendingInit until
// FinishInitialize or StopEngineThread takes it out, and a second call in between returns false
// without starting anything.
bool CActiveAE::BeginInitialize()
{
  if (m_pendingInit != nullptr)
    return false;
  Create();
  m_pendingInit = m_controlPort.PostOutMessageSync(CActiveAEControlProtocol::INIT);
  return true;
}

// Waits up to 60 seconds for the answer to the posted INIT. With nothing pending it repeats the
// last outcome, so a second call after a success still returns true. A time-out or an error answer
// stops the thread again, and a new start then has to begin with BeginInitialize.
bool CActiveAE::FinishInitialize()
{
  Actor::Message* pending = std::exchange(m_pendingInit, nullptr);
  if (pending == nullptr)
    return m_initAnswered;
  m_initAnswered = false;
  Actor::Message* reply = nullptr;
  if (!m_controlPort.WaitForReply(pending, &reply, 60000))
  {
    CLog::Log(LOGERROR, "ActiveAE::%s - failed to init", "ActiveAE::CActiveAE::Initialize");
    StopEngineThread();
    return false;
  }
  // ACC says that the engine has handled INIT, not that a device is open: the handler gives the
  // same answer when Configure failed, and the engine then keeps trying from its error state.
  const bool ok = reply->signal == CActiveAEControlProtocol::ACC;
  reply->Release();
  if (!ok)
  {
    CLog::Log(LOGERROR, "ActiveAE::%s - returned error", "ActiveAE::CActiveAE::Initialize");
    Shutdown();
    return false;
  }
  m_inMsgEvent.Reset();
  m_initAnswered = true;
  return true;
}

void CActiveAE::Shutdown()
{
  StopEngineThread();
}

// The result only tells whether the request was posted. The engine closes the sink later on its
// own thread, so IsSuspended may still be false right after this returns.
bool CActiveAE::Suspend()
{
  return m_controlPort.SendOutMessage(CActiveAEControlProtocol::SUSPEND);
}

// Sends the same INIT as the first start, but waits only 5 seconds. Just the unconfigured and
// suspended states accept it; an engine that is playing or idle lets it fall through to the top
// state, which answers ERR, and this returns false.
bool CActiveAE::Resume()
{
  Actor::Message* reply = nullptr;
  if (!m_controlPort.SendOutMessageSync(CActiveAEControlProtocol::INIT, &reply, 5000))
  {
    CLog::Log(LOGERROR, "ActiveAE::%s - failed to init", "ActiveAE::CActiveAE::Resume");
    return false;
  }
  const bool ok = reply->signal == CActiveAEControlProtocol::ACC;
  reply->Release();
  if (!ok)
  {
    CLog::Log(LOGERROR, "ActiveAE::%s - returned error", "ActiveAE::CActiveAE::Resume");
    return false;
  }
  m_inMsgEvent.Reset();
  return true;
}

bool CActiveAE::IsSuspended()
{
  return m_stats.IsSuspended();
}

// Only asks the engine to look again: the values are read by LoadSettings on the engine thread. A
// new output setting has to be added to this list, or changing it has no effect until something
// else makes the engine load its settings.
void CActiveAE::OnSettingsChange(const std::string& key)
{
  static const char* const keys[] = {"audiooutput.passthroughdevice",
                                     "audiooutput.audiodevice",
                                     "audiooutput.config",
                                     "audiooutput.ac3passthrough",
                                     "audiooutput.ac3transcode",
                                     "audiooutput.eac3passthrough",
                                     "audiooutput.dtspassthrough",
                                     "audiooutput.truehdpassthrough",
                                     "audiooutput.dtshdpassthrough",
                                     "audiooutput.channels",
                                     "audiooutput.stereoupmix",
                                     "audiooutput.streamsilence",
                                     "audiooutput.processquality",
                                     "audiooutput.passthrough",
                                     "audiooutput.samplerate",
                                     "audiooutput.maintainoriginalvolume",
                                     "audiooutput.guisoundmode"};
  if (std::find(std::begin(keys), std::end(keys), key) != std::end(keys))
    m_controlPort.SendOutMessage(CActiveAEControlProtocol::RECONFIGURE);
}

float CActiveAE::GetVolume()
{
  return m_aeVolume.load();
}

void CActiveAE::SetVolume(float volume)
{
  // A NaN would pass any clamp and silence or blow up the mix.
  if (std::isnan(volume))
    return;
  // Values outside the range are pulled in, so 1.7 becomes 1.0. GetVolume sees the new value at
  // once through m_aeVolume, while the mix follows only after the engine has handled the message.
  volume = std::clamp(volume, 0.0f, 1.0f);
  m_aeVolume = volume;
  m_controlPort.SendOutMessage(CActiveAEControlProtocol::VOLUME, &volume, sizeof(volume));
}

void CActiveAE::SetMute(bool enabled)
{
  m_aeMuted = enabled;
  m_controlPort.SendOutMessage(CActiveAEControlProtocol::MUTE, &enabled, sizeof(enabled));
}

bool CActiveAE::IsMuted()
{
  return m_aeMuted.load();
}

// Blocks for up to 10 seconds while the engine creates the stream, and returns null when the
// engine is suspended, refuses or does not answer. The stream stays the engine's property: the
// caller gives it back through FreeStream and must not delete it.
IAEStream* CActiveAE::MakeStream(AEDataFormat dataFormat, unsigned int sampleRate,
                                 unsigned int encodedSampleRate,
                                 const CAEChannelInfo& channelLayout, unsigned int options)
{
  if (IsSuspended())
    return nullptr;

  MsgStreamNew msg;
  msg.format.m_dataFormat = dataFormat;
  msg.format.m_sampleRate = sampleRate;
  msg.format.m_encodedRate = encodedSampleRate;
  msg.format.m_channelLayout = channelLayout;
  // A tenth of a second is only a starting value, 4800 frames at 48000 Hz; Configure sets the
  // frame count anew when it builds the stream's input pool. The frame size below is bytes per
  // sample times channels, so 32-bit stereo gives 8.
  msg.format.m_frames = sampleRate / 10;
  msg.format.m_frameSamples = 0;
  msg.format.m_frameSize = (FormatBits(dataFormat) / 8) * channelLayout.Count();
  msg.options = options;

  Actor::Message* reply = nullptr;
  if (m_dataPort.SendOutMessageSync(CActiveAEDataProtocol::NEWSTREAM, &reply, 10000, &msg,
                                    sizeof(msg)))
  {
    const bool ok = reply->signal == CActiveAEDataProtocol::ACC;
    CActiveAEStream* stream = ok ? Payload<CActiveAEStream*>(reply) : nullptr;
    reply->Release();
    if (stream)
      return stream;
  }
  CLog::Log(LOGERROR, "ActiveAE::%s - could not create stream", "ActiveAE::CActiveAE::MakeStream");
  return nullptr;
}

// The engine thread deletes the stream later, when it reaches the message, so the caller must not
// touch the pointer after this call. The null result lets it clear its own variable in the same
// statement.
IAEStream* CActiveAE::FreeStream(IAEStream* stream)
{
  auto* engineStream = static_cast<CActiveAEStream*>(stream);
  m_dataPort.SendOutMessage(CActiveAEDataProtocol::FREESTREAM, &engineStream, sizeof(engineStream));
  return nullptr;
}

namespace
{

constexpr int SoundIoBufferSize = 20480;

// What MakeSound opened, released in reverse on every way out.
struct SoundDecoder
{
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;

  // The order matters: the format context reads through the I/O context, so it is closed first.
  // FFmpeg leaves an I/O context supplied by the caller alone, which is why it is freed here.
  ~SoundDecoder()
  {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format)
      avformat_close_input(&format);
    if (io)
    {
      // The buffer is freed through the context and not through the pointer first passed in,
      // because FFmpeg may have replaced it meanwhile; avio_context_free does not free it.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};

// Uses the layout's own mask when it has one, otherwise the default FFmpeg assigns to that number
// of channels: two channels of unknown order become front left and right, 0x3. Zero means that the
// count has no default layout with a mask.
uint64_t MaskOf(const AVChannelLayout& layout)
{
  if (layout.order == AV_CHANNEL_ORDER_NATIVE && layout.u.mask)
    return layout.u.mask;
  AVChannelLayout def{};
  av_channel_layout_default(&def, layout.nb_channels);
  const uint64_t mask = def.order == AV_CHANNEL_ORDER_NATIVE ? def.u.mask : 0;
  av_channel_layout_uninit(&def);
  return mask;
}

// An uncompressed WAV file, read whole into the decoded packet; false, the
// file left at its start, when FFmpeg must read it.
bool ReadWavSound(CActiveAESound& sound)
{
  // Works on the file MakeSound has just opened. After a false result bytes have been read from
  // it, and MakeSound rewinds or reopens it before FFmpeg starts.
  XFILE::CFile& file = *sound.GetFile();
  char head[12];
  if (file.Read(head, sizeof(head)) != sizeof(head) || std::string_view(head, 4) != "RIFF" ||
      std::string_view(head + 8, 4) != "WAVE")
    return false;
  // The twelve bytes already read go in front, so that ReadWav gets the file from its first byte.
  std::string bytes(head, sizeof(head));
  char block[65536];
  for (ssize_t read; (read = file.Read(block, sizeof(block))) > 0;)
    bytes.append(block, static_cast<size_t>(read));
  const std::optional<WavSamples> wav = ReadWav(bytes);
  if (!wav)
    return false;

  AESampleConfig config;
  config.fmt = wav->sampleFormat;
  config.channels = wav->channels;
  if (wav->channelMask)
    config.channelLayout = wav->channelMask;
  else
  {
    // A file that names no speakers is given a layout with only a channel count, which sends
    // MaskOf to its default for that count.
    AVChannelLayout layout{};
    layout.order = AV_CHANNEL_ORDER_UNSPEC;
    layout.nb_channels = wav->channels;
    config.channelLayout = MaskOf(layout);
  }
  config.sampleRate = wav->sampleRate;
  // Samples of three bytes are described as four, so a 24-bit file gives 32 bits per sample, while
  // two bytes give 16. The packet is laid out by this description.
  config.bitsPerSample = (wav->bytesPerSample == 3 ? 4 : wav->bytesPerSample) * 8;
  uint8_t** planes = sound.MakePacket(true, config, wav->frames);
  if (!planes)
    return false;
  // WAV samples are interleaved, so the first plane takes all of them.
  CopyWavSamples(*wav, planes[0]);
  sound.GetDecoded()->nbSamples = wav->frames;
  return true;
}

} // namespace

// Reads and decodes the whole file on the calling thread, so the engine only receives a finished
// sound. Until the release near the end the sound belongs to this function, and every early return
// deletes it. Afterwards the engine owns it, and the caller gives it back with FreeSound. The
// samples stay in the file's own format here; ResampleSound converts them to the mixing format
// later.
IAESound* CActiveAE::MakeSound(const std::string& file)
{
  auto sound = std::make_unique<CActiveAESound>(file, this);
  if (!sound->OpenFile())
    return nullptr;

  // Most interface sounds are WAV: read here, they need none of FFmpeg's
  // demuxers and decoders, which then load only when something else does.
  if (ReadWavSound(*sound))
  {
    sound->CloseFile();
    CActiveAESound* made = sound.release();
    m_dataPort.SendOutMessage(CActiveAEDataProtocol::NEWSOUND, &made, sizeof(made));
    return made;
  }
  // The WAV attempt has used up part of the file. A seekable file is rewound; another one is
  // closed and opened again, the comma expression making the outcome of OpenFile the result.
  // Failing either way gives up on the sound.
  if (sound->IsSeekable() ? sound->GetFile()->Seek(0, SEEK_SET) != 0
                          : (sound->CloseFile(), !sound->OpenFile()))
    return nullptr;

  SoundDecoder dec;
  // The memory has to come from FFmpeg's allocator, because FFmpeg may free or replace it. Until
  // the I/O context exists nothing else owns it, hence the av_free by hand when creating that
  // context fails.
  auto* buffer = static_cast<unsigned char*>(
      av_malloc(SoundIoBufferSize + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!buffer)
    return nullptr;
  dec.io = avio_alloc_context(buffer, SoundIoBufferSize, 0, sound.get(),
                              CActiveAESound::ReadCallback, nullptr, CActiveAESound::SeekCallback);
  if (!dec.io)
  {
    av_free(buffer);
    return nullptr;
  }
  const int chunk = sound->GetFile()->GetChunkSize();
  // Rounds the buffer size down to a whole number of the file's chunks, so that reads match its
  // block size: a chunk of 3000 gives 18000, and 2048 gives the full 20480.
  if (chunk > 0)
    dec.io->max_packet_size = chunk * (SoundIoBufferSize / chunk);
  if (!sound->IsSeekable())
    dec.io->seekable = 0;

  const AVInputFormat* inputFormat = nullptr;
  if (av_probe_input_buffer(dec.io, &inputFormat, file.c_str(), nullptr, 0, 0) < 0 || !inputFormat)
    return nullptr;
  dec.format = avformat_alloc_context();
  if (!dec.format)
    return nullptr;
  // Setting pb before the open makes FFmpeg read through the sound's callbacks instead of opening
  // the path itself.
  dec.format->pb = dec.io;
  if (avformat_open_input(&dec.format, file.c_str(), inputFormat, nullptr) < 0)
  {
    // FFmpeg has already freed the context when the open fails. Clearing the pointer keeps the
    // destructor of dec from closing it a second time.
    dec.format = nullptr;
    return nullptr;
  }
  // Parsing stays on: raw formats such as FLAC and MP3 read in blocks that
  // only the parser splits into the frames their decoders take.
  if (avformat_find_stream_info(dec.format, nullptr) < 0 || dec.format->nb_streams < 1)
    return nullptr;

  const AVStream* stream = dec.format->streams[0];
  const AVCodecParameters* par = stream->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec)
    return nullptr;
  dec.codec = avcodec_alloc_context3(codec);
  if (!dec.codec || avcodec_parameters_to_context(dec.codec, par) < 0)
    return nullptr;
  const uint64_t mask = MaskOf(par->ch_layout);
  // A layout without speaker names is replaced by the default for its channel count, so that the
  // decoder starts from a definite mask. With no such default the parameters are left as they
  // came.
  if (mask)
  {
    av_channel_layout_uninit(&dec.codec->ch_layout);
    av_channel_layout_from_mask(&dec.codec->ch_layout, mask);
  }

  dec.frame = av_frame_alloc();
  dec.packet = av_packet_alloc();
  if (!dec.frame || !dec.packet)
    return nullptr;

  // When the decoder cannot be opened, the block is skipped and the sound is still handed on,
  // without any decoded samples. MixSounds drops such a sound when it is asked to play.
  if (avcodec_open2(dec.codec, codec, nullptr) >= 0)
  {
    // The file size only bounds PCM; the duration sizes compressed sounds,
    // and the packet grows when both fall short.
    int64_t capacity = 0;
    // Converts the duration from stream ticks to frames, with one spare for rounding: 500 ticks of
    // 1/1000 s at 44100 Hz give 22050 + 1. Without a usable duration the value stays 0, and store
    // falls back on the file size.
    if (stream->duration > 0 && par->sample_rate > 0)
      capacity = av_rescale_q(stream->duration, stream->time_base, {1, par->sample_rate}) + 1;

    // Appends one decoded frame to the sound. The packet is made when the first frame arrives,
    // since only then are the decoder's real sample format, layout and rate known.
    const auto store = [&]() -> bool {
      AVFrame* f = dec.frame;
      AEPacket* decoded = sound->GetDecoded();
      if (!decoded)
      {
        AESampleConfig config;
        config.fmt = f->format;
        config.channelLayout = MaskOf(f->ch_layout);
        config.channels = f->ch_layout.nb_channels;
        config.sampleRate = f->sample_rate;
        const int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(f->format));
        config.bitsPerSample = bytes * 8;
        if (bytes <= 0 || config.channels <= 0)
          return false;
        // Treats the file as if it were all samples: 176400 bytes of 16-bit stereo give 44100
        // frames. The first frame has to fit in any case, so the next step raises the estimate to
        // its length, and the cap of 1 << 28 keeps a wild duration from overflowing the int.
        if (capacity <= 0)
          capacity = sound->GetFileSize() / bytes / config.channels;
        capacity = std::max<int64_t>(capacity, f->nb_samples);
        if (!sound->MakePacket(true, config,
                               static_cast<int>(std::min<int64_t>(capacity, 1 << 28))))
          return false;
        decoded = sound->GetDecoded();
      }
      // Doubles the room, or takes exactly what is needed if that is more, so a long sound is
      // copied only a few times. With room for 1000 frames, 900 stored and 300 to come, it grows
      // to 2000.
      if (decoded->nbSamples + f->nb_samples > decoded->maxNbSamples &&
          !sound->GrowDecoded(
              std::max(decoded->maxNbSamples * 2, decoded->nbSamples + f->nb_samples)))
        return false;
      return sound->StoreSound(true, f->extended_data, f->nb_samples, f->linesize[0]);
    };
    // Takes frames until the decoder asks for more input or has ended, and both count as success.
    // A decoding error makes MakeSound give up, while a frame that could not be stored ends this
    // round without counting as such an error.
    const auto drain = [&]() -> bool {
      while (true)
      {
        const int ret = avcodec_receive_frame(dec.codec, dec.frame);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
          return true;
        if (ret < 0)
          return false;
        const bool stored = store();
        av_frame_unref(dec.frame);
        if (!stored)
          return true;
      }
    };

    while (av_read_frame(dec.format, dec.packet) >= 0)
    {
      bool ok = true;
      // Only the first stream is decoded, but packets of others, such as cover art, have to be
      // released as well.
      if (dec.packet->stream_index == 0)
        ok = avcodec_send_packet(dec.codec, dec.packet) >= 0 && drain();
      av_packet_unref(dec.packet);
      if (!ok)
        return nullptr;
    }
    // A null packet tells the decoder that the input has ended, so that it gives out the frames it
    // still holds back. Without it the tail of some compressed sounds would be lost.
    if (avcodec_send_packet(dec.codec, nullptr) >= 0 && !drain())
      return nullptr;
  }

  sound->CloseFile();
  CActiveAESound* made = sound.release();
  m_dataPort.SendOutMessage(CActiveAEDataProtocol::NEWSOUND, &made, sizeof(made));
  return made;
}

void CActiveAE::PlaySound(CActiveAESound* sound)
{
  m_dataPort.SendOutMessage(CActiveAEDataProtocol::PLAYSOUND, &sound, sizeof(sound));
}

// Travels on the control port, which the loop reads before the data port and also while data is
// held back. PLAYSOUND uses the data port instead.
void CActiveAE::StopSound(CActiveAESound* sound)
{
  m_controlPort.SendOutMessage(CActiveAEControlProtocol::STOPSOUND, &sound, sizeof(sound));
}

// The pointer is sent as the interface type, and the handler has to read it as that type before
// casting it down. The sound is deleted on the engine thread, so it must not be used after this
// call.
void CActiveAE::FreeSound(IAESound* sound)
{
  if (sound)
    m_dataPort.SendOutMessage(CActiveAEDataProtocol::FREESOUND, &sound, sizeof(sound));
}

// Appends to the list without clearing it. For passthrough, devices that take only PCM are left
// out. The label gets the driver's name only when there are several drivers, but the value always
// carries it: a device d0 shown as Speakers under driver X gives the value X:d0 and, with a second
// driver present, the label X: Speakers.
void CActiveAE::EnumerateOutputDevices(AEDeviceLabels& devices, bool passthrough)
{
  m_sink.EnumerateSinkList(false);
  const AESinkInfoList list = m_sink.GetSinkList();
  for (const AESinkInfo& driver : list)
  {
    for (const CAEDeviceInfo& info : driver.m_deviceInfoList)
    {
      if (passthrough && info.m_deviceType == AE_DEVTYPE_PCM)
        continue;
      std::string label;
      if (list.size() > 1)
        label = driver.m_sinkName + ": ";
      label += info.m_displayName;
      if (!info.m_displayNameExtra.empty())
        label += ", " + info.m_displayNameExtra;
      devices.emplace_back(label, driver.m_sinkName + ":" + info.m_deviceName);
    }
  }
}

std::string CActiveAE::GetDefaultDevice(bool passthrough)
{
  return m_sink.GetDefaultDevice(passthrough);
}

bool CActiveAE::SupportsRaw(AEDataFormat format, int sampleRate)
{
  return m_sink.SupportsFormat(
      Settings().GetString(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGHDEVICE), format, sampleRate);
}

namespace
{
// An S/PDIF device counts as row 1 whatever the stored setting says. LoadSettings applies the same
// rule, and the two have to stay in step, or the settings pages and the engine would disagree.
int ChannelSetting(CActiveAESink& sink)
{
  if (sink.GetDeviceType(Settings().GetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE)) ==
      AE_DEVTYPE_IEC958)
    return 1;
  return Settings().GetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS);
}
} // namespace

// Row 1 alone does not mean stereo: with passthrough, AC3 passthrough and transcoding all on, a
// multichannel source leaves as AC3, so the answer is false. Config 1 rules passthrough out, and
// the transcode settings then do not count.
bool CActiveAE::HasStereoAudioChannelCount()
{
  const int channels = ChannelSetting(m_sink);
  const bool passthrough = Settings().GetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG) == 1
                               ? false
                               : Settings().GetBool(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH);
  return channels == 1 &&
         !(passthrough && Settings().GetBool(CSettings::SETTING_AUDIOOUTPUT_AC3PASSTHROUGH) &&
           Settings().GetBool(CSettings::SETTING_AUDIOOUTPUT_AC3TRANSCODE));
}

bool CActiveAE::HasHDAudioChannelCount()
{
  return ChannelSetting(m_sink) > 8;
}

// VisualisationStep holds the same lock while it calls the callback, so once either of these two
// methods returns, the callback registered before is no longer being called. Clearing
// m_vizInitialized makes the next mixed buffer call OnInitialize on the new one.
void CActiveAE::RegisterAudioCallback(IAudioCallback* callback)
{
  CScopedLock lock(m_vizLock);
  m_audioCallback = callback;
  m_vizInitialized = false;
}

void CActiveAE::UnregisterAudioCallback()
{
  CScopedLock lock(m_vizLock);
  m_audioCallback = nullptr;
}

bool CActiveAE::SupportsQualityLevel(int level)
{
  return level == AE_QUALITY_MEDIUM || level == AE_QUALITY_HIGH || level == AE_QUALITY_BEST;
}

// Decides whether a setting applies to the present devices, and a key that is not listed is
// hidden. LoadSettings relies on this too: it treats stereo upmix and the DSP add-ons as off while
// their settings are hidden, so a change here alters the sound and not only the settings pages.
bool CActiveAE::IsSettingVisible(const std::string& key)
{
  CSettings& s = Settings();
  const bool fixed = s.GetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG) == 1;
  auto deviceType = [&] {
    return m_sink.GetDeviceType(s.GetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE));
  };
  auto supported = [&](AEDataFormat format) {
    return m_sink.SupportsFormat(s.GetString(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGHDEVICE),
                                 format, 192000);
  };
  if (key == CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE)
    return deviceType() == AE_DEVTYPE_IEC958 || fixed;
  if (key == CSettings::SETTING_AUDIOOUTPUT_CHANNELS)
    return deviceType() != AE_DEVTYPE_IEC958;
  if (key == CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH)
    return m_sink.HasPassthroughDevice() && !fixed;
  if (key == CSettings::SETTING_AUDIOOUTPUT_TRUEHDPASSTHROUGH)
    return supported(AE_FMT_TRUEHD) && !fixed;
  if (key == CSettings::SETTING_AUDIOOUTPUT_DTSHDPASSTHROUGH)
    return supported(AE_FMT_DTSHD) && !fixed;
  if (key == CSettings::SETTING_AUDIOOUTPUT_EAC3PASSTHROUGH)
    return supported(AE_FMT_EAC3) && !fixed;
  if (key == CSettings::SETTING_AUDIOOUTPUT_STEREOUPMIX)
    return m_sink.HasPassthroughDevice() || s.GetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS) >= 2;
  if (key == CSettings::SETTING_AUDIOOUTPUT_AC3TRANSCODE)
    return m_sink.HasPassthroughDevice() &&
           s.GetBool(CSettings::SETTING_AUDIOOUTPUT_AC3PASSTHROUGH) && !fixed &&
           (s.GetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS) < 2 ||
            deviceType() == AE_DEVTYPE_IEC958);
  if (key == CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED)
    return deviceType() != AE_DEVTYPE_IEC958;
  if (key == CSettings::SETTING_AUDIOOUTPUT_DSPSETTINGS ||
      key == CSettings::SETTING_AUDIOOUTPUT_DSPRESETDB)
    return s.GetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED) &&
           deviceType() != AE_DEVTYPE_IEC958;
  return false;
}

// The time has two uses: it replaces the sink's own delay when the last stream is freed, and while
// it is set ApplySettings may keep the current channel layout. The next Configure resets it to 0,
// so it covers one change of stream.
void CActiveAE::KeepConfiguration(unsigned int millis)
{
  m_controlPort.SendOutMessage(CActiveAEControlProtocol::KEEPCONFIG, &millis, sizeof(millis));
}

void CActiveAE::DeviceChange()
{
  m_controlPort.SendOutMessage(CActiveAEControlProtocol::DEVICECHANGE);
}

bool CActiveAE::HasDSP()
{
  return m_stats.HasDSP();
}

bool CActiveAE::GetCurrentSinkFormat(AEAudioFormat& sinkFormat)
{
  sinkFormat = m_stats.GetSinkFormat();
  return true;
}

// Waits for the answer because the engine gives it only after closing an HDMI sink, so the caller
// can go on knowing that the device has been let go. OnResetDevice needs no such wait.
void CActiveAE::OnLostDevice()
{
  Actor::Message* reply = nullptr;
  if (!m_controlPort.SendOutMessageSync(CActiveAEControlProtocol::DISPLAYLOST, &reply, 5000))
  {
    CLog::Log(LOGERROR, "ActiveAE::%s - timed out", "ActiveAE::CActiveAE::OnLostDevice");
    return;
  }
  if (reply->signal != CActiveAEControlProtocol::ACC)
    CLog::Log(LOGERROR, "ActiveAE::%s - returned error", "ActiveAE::CActiveAE::OnLostDevice");
  reply->Release();
}

void CActiveAE::OnResetDevice()
{
  m_controlPort.SendOutMessage(CActiveAEControlProtocol::DISPLAYRESET);
}

void CActiveAE::OnAppFocusChange(bool focus)
{
  m_controlPort.SendOutMessage(CActiveAEControlProtocol::APPFOCUSED, &focus, sizeof(focus));
}

// Waits up to a second, so that the engine has normally dropped the old audio before the caller
// writes new samples.
void CActiveAE::FlushStream(CActiveAEStream* stream)
{
  Actor::Message* reply = nullptr;
  if (m_controlPort.SendOutMessageSync(CActiveAEControlProtocol::FLUSHSTREAM, &reply, 1000, &stream,
                                       sizeof(stream)))
  {
    if (reply->signal != CActiveAEControlProtocol::ACC)
      CLog::Log(LOGERROR, "CActiveAE::FlushStream - failed");
    reply->Release();
  }
}

void CActiveAE::PauseStream(CActiveAEStream* stream, bool pause)
{
  m_controlPort.SendOutMessage(pause ? CActiveAEControlProtocol::PAUSESTREAM
                                     : CActiveAEControlProtocol::RESUMESTREAM,
                               &stream, sizeof(stream));
}

namespace
{
// The payload holds its value in different fields for different signals: these read float_par, the
// resample ratio reads double_par and the codec information reads int_par. HandleConfigured has to
// read the same field that was written, since nothing in the message says which one it was.
void PostParameter(Actor::Protocol& port, int signal, CActiveAEStream* stream, float value)
{
  MsgStreamParameter msg;
  msg.stream = stream;
  msg.parameter.float_par = value;
  port.SendOutMessage(signal, &msg, sizeof(msg));
}
} // namespace

void CActiveAE::SetStreamAmplification(CActiveAEStream* stream, float amplify)
{
  PostParameter(m_controlPort, CActiveAEControlProtocol::STREAMAMP, stream, amplify);
}

void CActiveAE::SetStreamReplayGain(CActiveAEStream* stream, float rgain)
{
  PostParameter(m_controlPort, CActiveAEControlProtocol::STREAMRGAIN, stream, rgain);
}

void CActiveAE::SetStreamVolume(CActiveAEStream* stream, float volume)
{
  PostParameter(m_controlPort, CActiveAEControlProtocol::STREAMVOLUME, stream, volume);
}

void CActiveAE::SetStreamResampleRatio(CActiveAEStream* stream, double ratio)
{
  MsgStreamParameter msg;
  msg.stream = stream;
  msg.parameter.double_par = ratio;
  m_controlPort.SendOutMessage(CActiveAEControlProtocol::STREAMRESAMPLERATIO, &msg, sizeof(msg));
}

// Only passes the request on. The length in milliseconds becomes a number of frames in MixStream,
// where the mixing rate is known.
void CActiveAE::SetStreamFade(CActiveAEStream* stream, float from, float target,
                              unsigned int millis)
{
  MsgStreamFade msg;
  msg.stream = stream;
  msg.from = from;
  msg.target = target;
  msg.millis = millis;
  m_controlPort.SendOutMessage(CActiveAEControlProtocol::STREAMFADE, &msg, sizeof(msg));
}

void CActiveAE::SetStreamCodecInfo(CActiveAEStream* stream, int profile, int matrixEncoding,
                                   int audioServiceType)
{
  MsgStreamParameter msg;
  msg.stream = stream;
  msg.parameter.int_par[0] = profile;
  msg.parameter.int_par[1] = matrixEncoding;
  msg.parameter.int_par[2] = audioServiceType;
  m_controlPort.SendOutMessage(CActiveAEControlProtocol::STREAMCODECINFO, &msg, sizeof(msg));
}

// ---------------------------------------------------------------------------
// Thread and state machine

void CActiveAE::Process()
{
  // From here on the code runs on the engine thread. The loop handles at most one message per pass
  // and then starts again from the control port, so a control message waits for no more than the
  // one being handled. Waiting starts only when every port it may read is empty.
  m_state = ENGINE_UNCONFIGURED;
  m_waitTimeout = 1000;
  m_drainPending = false;
  m_deferData = false;
  m_keepConfigMs = 0;

  m_sink.Create();
  m_sink.SetPriority(1);

  while (!m_bStop)
  {
    unsigned int timeout = m_waitTimeout;
    // The idle tick converts sounds and frees retired buffer pools: with
    // none, an idle program must not wake for it, and a message comes first.
    if (m_state == ENGINE_IDLE && timeout == IdleTickMs && !HasIdleWork())
      timeout = InfiniteWait;
    const unsigned int start = VrinThreads::SystemClockMillis();

    Actor::Message* msg = nullptr;
    Actor::Protocol* port = nullptr;
    // The order of the ports is their priority. While m_deferData is set, in a reconfiguration or
    // when suspended, requests and samples from clients stay queued, but buffers returned by the
    // sink are still taken, since the pools can be emptied and freed only when those come home.
    if (m_controlPort.ReceiveOutMessage(&msg))
      port = &m_controlPort;
    else if (m_sink.m_dataPort.ReceiveInMessage(&msg))
      port = &m_sink.m_dataPort;
    else if (!m_deferData)
    {
      if (m_dataPort.ReceiveOutMessage(&msg))
        port = &m_dataPort;
      else
      {
        for (CActiveAEStream* stream : m_streams)
        {
          if (stream->m_streamPort->ReceiveOutMessage(&msg))
          {
            // Messages from a stream's own port are presented as if they came from the data port,
            // so the state machine has a single set of handlers for both.
            port = &m_dataPort;
            break;
          }
        }
      }
    }

    if (msg)
    {
      StateMachine(msg->signal, port, msg);
      msg->Release();
      continue;
    }

    if (m_outMsgEvent.WaitMSec(timeout))
    {
      if (timeout != InfiniteWait)
      {
        // Only the rest of the wait is kept: of 1000 ms with 300 spent, 700 remain. Without this a
        // steady flow of messages would restart the wait each time, and the time-out that runs the
        // stages might not come.
        const unsigned int spent = VrinThreads::SystemClockMillis() - start;
        m_waitTimeout = spent >= timeout ? 0 : timeout - spent;
      }
      continue;
    }

    // A time-out has neither port nor message, so its handlers must not use msg.
    StateMachine(CActiveAEControlProtocol::TIMEOUT, nullptr, nullptr);
  }
}

// A wait of 0 makes the next state act at once. After a failure the error state tries again in 500
// ms.
void CActiveAE::AfterConfigure(int nextState)
{
  Configure();
  if (m_stateError)
  {
    m_state = ENGINE_ERROR;
    m_waitTimeout = 500;
  }
  else
  {
    m_state = nextState;
    m_waitTimeout = 0;
  }
}

// Compares only the address and does not look into the stream, because a queued message may name
// one that has been deleted in the meantime. Handlers have to ask this before they use a stream
// from a message.
bool CActiveAE::IsKnownStream(const CActiveAEStream* stream) const
{
  return std::find(m_streams.begin(), m_streams.end(), stream) != m_streams.end();
}

void CActiveAE::StateMachine(int signal, Actor::Protocol* port, Actor::Message* msg)
{
  // Signal numbers have a meaning only together with their port, so each test below checks both. A
  // time-out is the one signal without a port.
  const bool timeout = port == nullptr && signal == CActiveAEControlProtocol::TIMEOUT;
  const bool control = port == &m_controlPort;
  const bool sinkData = port == &m_sink.m_dataPort;

  int state = m_state;
  if (state < ENGINE_TOP || state > ENGINE_PLAYING)
  {
    CLog::Log(LOGERROR, "CActiveAE::%s - no valid state: %d", "ActiveAE::CActiveAE::StateMachine",
              state);
    return;
  }

  // The states form a tree. The signal goes first to the current state; a case that returns has
  // used it up, while one that breaks passes it on to the parent picked at the bottom of the loop.
  // The local variable climbs the tree and m_state keeps the real state.
  while (true)
  {
    switch (state)
    {
      case ENGINE_TOP:
        if (HandleTop(signal, port, msg))
          return;
        CLog::Log(LOGWARNING, "CActiveAE::%s - signal: %d from port: %s not handled for state: %d",
                  "ActiveAE::CActiveAE::StateMachine", signal,
                  port ? port->portName.c_str() : "timer", m_state);
        // A synchronous caller would otherwise wait out its whole time-out
        // for an answer that never comes.
        if (msg && msg->isSync)
          msg->Reply(CActiveAEControlProtocol::ERR);
        return;

      case ENGINE_ERROR:
        if (timeout)
        {
          // Tries the whole configuration again with fresh settings. If it fails, AfterConfigure
          // stays in this state with another 500 ms wait, so a device that appears later is picked
          // up without any request.
          m_stateError = false;
          LoadSettings();
          AfterConfigure(ENGINE_IDLE);
          return;
        }
        break;

      case ENGINE_UNCONFIGURED:
        if (control && signal == CActiveAEControlProtocol::INIT)
        {
          m_stateError = false;
          // The devices are listed before the settings are loaded, because LoadSettings asks the
          // sink for the device type and for a passthrough device.
          m_sink.EnumerateSinkList(false, true);
          LoadSettings();
          Configure();
          // The answer is the same whether or not a sink could be opened. Without a device the
          // engine still starts, in its error state, and goes on trying from there.
          msg->Reply(CActiveAEControlProtocol::ACC);
          m_state = m_stateError ? ENGINE_ERROR : ENGINE_IDLE;
          m_waitTimeout = m_stateError ? 500 : 0;
          return;
        }
        break;

      case ENGINE_RECONFIGURING:
        if (timeout)
        {
          // Plays out what the old configuration still holds before replacing it: the stages run
          // until they have nothing to do, then the sink stage has to be empty, and only then is
          // the sink drained, if it is to change. Configuring earlier would cut off audio that has
          // already been mixed.
          if (RunStages())
          {
            m_waitTimeout = 0;
            return;
          }
          if (m_sinkBuffers &&
              (!m_sinkBuffers->m_inputSamples.empty() || !m_sinkBuffers->m_outputSamples.empty()))
          {
            m_waitTimeout = 100;
            return;
          }
          if (NeedReconfigureSink())
            DrainSink();
          if (m_stateError)
          {
            m_state = ENGINE_ERROR;
            m_waitTimeout = 500;
          }
          else
            AfterConfigure(ENGINE_PLAYING);
          // Client messages held back since the request are taken again from here, also when the
          // configuration failed.
          m_deferData = false;
          return;
        }
        break;

      case ENGINE_CONFIGURED:
        if (HandleConfigured(signal, port, msg))
          return;
        break;

      case ENGINE_SUSPENDED:
        // INIT comes from Resume and lists the devices and loads the settings anew; a display
        // reset opens the sink again with what is already known. Only INIT has a caller waiting,
        // so only INIT is answered.
        if (control && (signal == CActiveAEControlProtocol::INIT ||
                        signal == CActiveAEControlProtocol::DISPLAYRESET))
        {
          m_stateError = false;
          if (signal == CActiveAEControlProtocol::INIT)
          {
            // The listing that follows covers any device change still in the queue, so those
            // messages would only close and reopen the sink again.
            m_controlPort.PurgeOut(CActiveAEControlProtocol::DEVICECHANGE);
            m_sink.EnumerateSinkList(true);
            LoadSettings();
          }
          else
            CLog::Log(LOGDEBUG, "CActiveAE - display reset event");
          Configure();
          if (signal == CActiveAEControlProtocol::INIT)
            msg->Reply(CActiveAEControlProtocol::ACC);
          m_state = m_stateError ? ENGINE_ERROR : ENGINE_PLAYING;
          m_waitTimeout = m_stateError ? 500 : 0;
          m_stats.SetSuspended(false);
          m_deferData = false;
          return;
        }
        // Swallowed here, since the parent state would open the sink again while the engine is
        // meant to be suspended.
        if (control && signal == CActiveAEControlProtocol::DEVICECHANGE)
          return;
        // The buffer is given back here because the parent's handler would also switch the engine
        // to playing.
        if (sinkData && signal == CSinkDataProtocol::RETURNSAMPLE)
        {
          if (auto* buffer = Payload<AESampleBuffer*>(msg))
            buffer->Unref();
          return;
        }
        if (timeout)
        {
          m_waitTimeout = 1000;
          return;
        }
        break;

      case ENGINE_IDLE:
        if (control && signal == CActiveAEControlProtocol::RESUMESTREAM)
        {
          auto* stream = Payload<CActiveAEStream*>(msg);
          if (IsKnownStream(stream))
            stream->m_paused = false;
          m_state = ENGINE_PLAYING;
          m_waitTimeout = 0;
          return;
        }
        // The answer goes out after the flush, as FlushStream waits for it. Going back to playing
        // lets RunStages lend the emptied stream new buffers at once.
        if (control && signal == CActiveAEControlProtocol::FLUSHSTREAM)
        {
          auto* stream = Payload<CActiveAEStream*>(msg);
          if (IsKnownStream(stream))
            SFlushStream(stream);
          msg->Reply(CActiveAEControlProtocol::ACC);
          m_state = ENGINE_PLAYING;
          m_waitTimeout = 0;
          return;
        }
        if (timeout)
        {
          // Without a pending drain, each tick converts one sound and sleeps again. With one, the
          // last stream is gone but its tail is still being heard: the old configuration stays
          // until the timer runs out, and Configure then sets up the output without streams.
          ClearDiscardedBuffers();
          if (!m_drainPending)
          {
            ResampleSounds();
            m_waitTimeout = IdleTickMs;
            return;
          }
          if (m_drainTimer.IsTimePast())
            AfterConfigure(ENGINE_PLAYING);
          else
            m_waitTimeout = m_drainTimer.MillisLeft();
          return;
        }
        break;

      case ENGINE_PLAYING:
        if (timeout)
        {
          // The error was raised outside Configure, for example by a flush the sink did not
          // confirm, so it is noticed here and the error state takes over after 100 ms.
          if (m_stateError)
          {
            m_state = ENGINE_ERROR;
            m_waitTimeout = 100;
            return;
          }
          // While the stages make progress they run again without a wait. Otherwise, with work
          // left, 100 ms is the longest pause, because a buffer returned by the sink ends it
          // sooner. With nothing left, or while a drain is pending, the idle state takes over.
          if (RunStages())
          {
            m_waitTimeout = 0;
            return;
          }
          if (!m_drainPending && HasWork())
          {
            ClearDiscardedBuffers();
            m_waitTimeout = 100;
            return;
          }
          m_state = ENGINE_IDLE;
          m_waitTimeout = 0;
          return;
        }
        break;

      default:
        break;
    }

    // Offer it to the parent.
    switch (state)
    {
      case ENGINE_SUSPENDED:
      case ENGINE_IDLE:
      case ENGINE_PLAYING:
        // These three share the handlers of HandleConfigured. The error, unconfigured and
        // reconfiguring states go straight to the top instead, so a stream flush sent in one of
        // them is answered with ERR.
        state = ENGINE_CONFIGURED;
        break;
      default:
        state = ENGINE_TOP;
        break;
    }
  }
}

// The last resort for signals no other state has used. Returning false makes StateMachine log the
// signal and answer ERR to a caller that is waiting.
bool CActiveAE::HandleTop(int signal, Actor::Protocol* port, Actor::Message* msg)
{
  if (port == &m_controlPort)
  {
    switch (signal)
    {
      case CActiveAEControlProtocol::MUTE:
        m_muted = Payload<bool>(msg);
        return true;
      case CActiveAEControlProtocol::VOLUME:
      {
        m_volume = Payload<float>(msg);
        // The slider covers a range of 60 dB. A volume of 0.5 gives -30 dB, a factor of about
        // 0.032, and 0.9 gives -6 dB, about 0.5; 0 is full silence instead of -60 dB. Factors from
        // 0.99 up become exactly 1, so that Deamplify can skip the samples altogether.
        const float x = (m_volume - 1.0f) * 60.0f;
        float scaled = 0.0f;
        if (x > -60.0f)
        {
          scaled = std::pow(10.0f, x / 20.0f);
          if (scaled >= 0.99f)
            scaled = 1.0f;
        }
        m_volumeScaled = scaled;
        // A sink with its own volume control gets the slider position, not the factor, and
        // RunStages then leaves the samples unscaled unless muted.
        if (m_sinkHasVolume)
          m_sink.m_controlPort.SendOutMessage(CSinkControlProtocol::VOLUME, &m_volume,
                                              sizeof(m_volume));
        return true;
      }
      case CActiveAEControlProtocol::GETSTATE:
      {
        const int32_t state = m_state;
        msg->Reply(CActiveAEControlProtocol::ACC, &state, sizeof(state));
        return true;
      }
      case CActiveAEControlProtocol::DISPLAYRESET:
        // Only a suspended engine acts on a display reset. Elsewhere it is accepted here so that
        // it is not logged as unhandled.
        return true;
      case CActiveAEControlProtocol::APPFOCUSED:
      {
        const bool focus = Payload<bool>(msg);
        m_sink.m_controlPort.SendOutMessage(CSinkControlProtocol::APPFOCUSED, &focus,
                                            sizeof(focus));
        return true;
      }
      case CActiveAEControlProtocol::KEEPCONFIG:
        m_keepConfigMs = Payload<unsigned int>(msg);
        return true;
      default:
        return false;
    }
  }
  if (port == &m_dataPort)
  {
    switch (signal)
    {
      case CActiveAEDataProtocol::NEWSOUND:
        // The engine becomes the owner of the sound here. The conversion started next may pick an
        // older sound that is still waiting, as ResampleSounds takes the first unconverted one.
        if (auto* sound = Payload<CActiveAESound*>(msg))
        {
          m_sounds.push_back(sound);
          ResampleSounds();
        }
        return true;
      case CActiveAEDataProtocol::FREESOUND:
        FreeSoundRequest(static_cast<CActiveAESound*>(Payload<IAESound*>(msg)));
        return true;
      case CActiveAEDataProtocol::FREESTREAM:
        // Reached only when the engine has no configuration, so there is no sink delay to wait out
        // as in HandleConfigured.
        DiscardStream(Payload<CActiveAEStream*>(msg));
        return true;
      case CActiveAEDataProtocol::DRAINSTREAM:
      {
        auto* stream = Payload<CActiveAEStream*>(msg);
        // No stages run in the states that end up here, so the drain could not finish by itself.
        // It is reported as done at once, or the stream would wait for STREAMDRAINED in vain.
        msg->Reply(CActiveAEDataProtocol::ACC);
        if (IsKnownStream(stream))
        {
          stream->m_drain = true;
          if (stream->processingBuffers)
            stream->processingBuffers->m_draining = true;
          SignalDrained(stream);
        }
        return true;
      }
      default:
        return false;
    }
  }
  if (port == &m_sink.m_dataPort && signal == CSinkDataProtocol::RETURNSAMPLE)
  {
    if (auto* buffer = Payload<AESampleBuffer*>(msg))
      buffer->Unref();
    return true;
  }
  return false;
}

bool CActiveAE::HandleConfigured(int signal, Actor::Protocol* port, Actor::Message* msg)
{
  if (port == &m_controlPort)
  {
    switch (signal)
    {
      case CActiveAEControlProtocol::RECONFIGURE:
      {
        if (m_streams.empty())
        {
          bool streaming = false;
          m_sink.m_controlPort.SendOutMessage(CSinkControlProtocol::STREAMING, &streaming,
                                              sizeof(streaming));
        }
        // ChangeResamplers marks the stages whose quality, upmix or normalising changed, and they
        // are rebuilt without interrupting the output. Only a change of format or device leads
        // through the reconfiguring state, where new client data is held back until the old audio
        // is out.
        LoadSettings();
        ChangeResamplers();
        if (NeedReconfigureBuffers() || NeedReconfigureSink())
        {
          m_state = ENGINE_RECONFIGURING;
          m_waitTimeout = 0;
          m_deferData = true;
        }
        return true;
      }
      case CActiveAEControlProtocol::SUSPEND:
        UnconfigureSink();
        m_stats.SetSuspended(true);
        m_state = ENGINE_SUSPENDED;
        m_deferData = true;
        return true;
      case CActiveAEControlProtocol::DEVICECHANGE:
      {
        const int64_t now = NowSeconds();
        CLog::Log(LOGDEBUG, "CActiveAE - device change event");
        // Drops entries from earlier seconds and allows three changes within one clock second; a
        // fourth is ignored. Drivers can send a burst of such events for one plug, and each one
        // taken here closes and reopens the sink.
        while (!m_deviceChangeTimes.empty() && m_deviceChangeTimes.front() < now)
          m_deviceChangeTimes.pop_front();
        if (m_deviceChangeTimes.size() > 2)
        {
          CLog::Log(LOGWARNING, "CActiveAE - received %ld device change events within one second",
                    static_cast<long>(m_deviceChangeTimes.size()));
          return true;
        }
        m_deviceChangeTimes.push_back(now);
        UnconfigureSink();
        // Changes queued while the sink was being closed are covered by the listing below, so they
        // are removed first.
        m_controlPort.PurgeOut(CActiveAEControlProtocol::DEVICECHANGE);
        m_sink.EnumerateSinkList(true, true);
        LoadSettings();
        m_stateError = false;
        AfterConfigure(ENGINE_PLAYING);
        return true;
      }
      case CActiveAEControlProtocol::PAUSESTREAM:
      {
        auto* stream = Payload<CActiveAEStream*>(msg);
        if (!IsKnownStream(stream))
          return true;
        // Flushing silences the output at once instead of after the buffered audio, but the sink's
        // audio is a mix, so this is done only for a lone stream. With others present the paused
        // one is just left out of the next mix. A stream that is already paused does not cause a
        // second flush.
        if (!stream->m_paused && m_streams.size() == 1)
        {
          FlushEngine();
          bool streaming = false;
          m_sink.m_controlPort.SendOutMessage(CSinkControlProtocol::STREAMING, &streaming,
                                              sizeof(streaming));
        }
        stream->m_paused = true;
        return true;
      }
      case CActiveAEControlProtocol::RESUMESTREAM:
      {
        auto* stream = Payload<CActiveAEStream*>(msg);
        if (IsKnownStream(stream))
          stream->m_paused = false;
        bool streaming = true;
        m_sink.m_controlPort.SendOutMessage(CSinkControlProtocol::STREAMING, &streaming,
                                            sizeof(streaming));
        m_waitTimeout = 0;
        return true;
      }
      case CActiveAEControlProtocol::FLUSHSTREAM:
      {
        auto* stream = Payload<CActiveAEStream*>(msg);
        if (IsKnownStream(stream))
          SFlushStream(stream);
        msg->Reply(CActiveAEControlProtocol::ACC);
        m_waitTimeout = 0;
        return true;
      }
      case CActiveAEControlProtocol::STREAMRGAIN:
      case CActiveAEControlProtocol::STREAMVOLUME:
      case CActiveAEControlProtocol::STREAMAMP:
      case CActiveAEControlProtocol::STREAMRESAMPLERATIO:
      case CActiveAEControlProtocol::STREAMCODECINFO:
      {
        const auto par = Payload<MsgStreamParameter>(msg);
        CActiveAEStream* stream = par.stream;
        if (!IsKnownStream(stream))
          return true;
        if (signal == CActiveAEControlProtocol::STREAMRGAIN)
          stream->m_rgain = par.parameter.float_par;
        else if (signal == CActiveAEControlProtocol::STREAMVOLUME)
          stream->m_volume = par.parameter.float_par;
        else if (signal == CActiveAEControlProtocol::STREAMAMP)
        {
          // The limiter gets a factor kept within 1 to 1000, while m_amplify keeps the value as
          // sent. MixStream compares it with 1 to decide whether the limiter has to run on each
          // frame.
          stream->m_limiter.SetAmplification(std::clamp(par.parameter.float_par, 1.0f, 1000.0f));
          stream->m_amplify = par.parameter.float_par;
        }
        else if (signal == CActiveAEControlProtocol::STREAMRESAMPLERATIO)
        {
          if (stream->processingBuffers)
          {
            stream->processingBuffers->m_rateRatio = par.parameter.double_par;
            // The stage's own ratio belongs to the engine thread. The copy in the stream goes with
            // the stats, so it is written under their lock.
            CScopedLock lock(m_stats.GetLock());
            stream->resampleRatio = par.parameter.double_par;
          }
        }
        else
        {
          stream->m_profile = par.parameter.int_par[0];
          stream->m_matrixEncoding = par.parameter.int_par[1];
          stream->m_audioServiceType = par.parameter.int_par[2];
        }
        return true;
      }
      case CActiveAEControlProtocol::STREAMFADE:
      {
        const auto fade = Payload<MsgStreamFade>(msg);
        if (!IsKnownStream(fade.stream))
          return true;
        fade.stream->m_fadingBase = fade.from;
        fade.stream->m_fadingTarget = fade.target;
        fade.stream->m_fadingTime = fade.millis;
        // -1 marks a fade that has not started: MixStream works out its length in frames when it
        // mixes the stream's next buffer.
        fade.stream->m_fadingSamples = -1;
        return true;
      }
      case CActiveAEControlProtocol::STOPSOUND:
        StopSoundRequest(Payload<CActiveAESound*>(msg));
        return true;
      case CActiveAEControlProtocol::DISPLAYLOST:
      {
        const std::string device = m_mode == MODE_PCM ? m_settings.device
                                                      : m_settings.passthroughdevice;
        // Losing the display matters only when the sound goes out over HDMI; then the engine
        // suspends itself until a display reset or Resume. The answer comes last, so the sink has
        // been closed by the time OnLostDevice returns.
        if (m_sink.GetDeviceType(device) == AE_DEVTYPE_HDMI)
        {
          UnconfigureSink();
          m_stats.SetSuspended(true);
          m_state = ENGINE_SUSPENDED;
          m_deferData = true;
        }
        msg->Reply(CActiveAEControlProtocol::ACC);
        return true;
      }
      default:
        return false;
    }
  }
  if (port == &m_dataPort)
  {
    switch (signal)
    {
      case CActiveAEDataProtocol::PLAYSOUND:
        PlaySoundRequest(Payload<CActiveAESound*>(msg));
        return true;
      case CActiveAEDataProtocol::NEWSTREAM:
      {
        const auto request = Payload<MsgStreamNew>(msg);
        CActiveAEStream* stream = CreateStream(request);
        if (!stream)
        {
          msg->Reply(CActiveAEDataProtocol::ERR);
          return true;
        }
        // The caller gets its stream before the output is configured. The stream is already in
        // m_streams, so the Configure that follows builds its pools, and RunStages then lends it
        // the first buffers.
        msg->Reply(CActiveAEDataProtocol::ACC, &stream, sizeof(stream));
        LoadSettings();
        AfterConfigure(ENGINE_PLAYING);
        return true;
      }
      case CActiveAEDataProtocol::FREESTREAM:
      {
        DiscardStream(Payload<CActiveAEStream*>(msg));
        // The sink still holds the end of the audio, so the configuration is kept for that long,
        // 250 ms for a delay of 0.25 s, or for the time set through KeepConfiguration. A new
        // stream in the meantime runs Configure, which cancels the pending drain and can go on
        // using the open sink.
        if (m_streams.empty())
        {
          unsigned int delay = m_keepConfigMs;
          if (!delay)
          {
            AEDelayInfo info;
            m_stats.GetDelay(info);
            delay = static_cast<unsigned int>(info.CurrentDelay() * 1000);
          }
          m_drainTimer.Set(delay);
          m_drainPending = true;
        }
        m_state = ENGINE_PLAYING;
        m_waitTimeout = 0;
        return true;
      }
      case CActiveAEDataProtocol::STREAMSAMPLE:
      {
        const auto sample = Payload<MsgStreamSample>(msg);
        CActiveAEStream* stream = sample.stream;
        if (!IsKnownStream(stream) || !sample.buffer)
          return true;
        // processingSamples lists the buffers lent to the stream in order, and they are expected
        // back in that order, so the returned one should be at the front.
        if (!stream->processingSamples.empty())
        {
          if (stream->processingSamples.front() != sample.buffer)
            CLog::Log(LOGERROR, "CActiveAE - inconsistency in stream sample message");
          stream->processingSamples.pop_front();
        }
        // An empty buffer goes straight back to its pool, and so does one for a stream that has no
        // stage yet.
        if (sample.buffer->pkt->nbSamples == 0 || !stream->processingBuffers)
          sample.buffer->Unref();
        else
          stream->processingBuffers->m_inputSamples.push_back(sample.buffer);
        m_state = ENGINE_PLAYING;
        m_waitTimeout = 0;
        return true;
      }
      case CActiveAEDataProtocol::DRAINSTREAM:
      {
        auto* stream = Payload<CActiveAEStream*>(msg);
        if (IsKnownStream(stream))
        {
          stream->m_drain = true;
          if (stream->processingBuffers)
            stream->processingBuffers->m_draining = true;
        }
        m_state = ENGINE_PLAYING;
        m_waitTimeout = 0;
        // Confirms only that the drain has begun. Its end is reported by SignalDrained, after the
        // last samples have left the sink.
        msg->Reply(CActiveAEDataProtocol::ACC);
        return true;
      }
      default:
        return false;
    }
  }
  if (port == &m_sink.m_dataPort && signal == CSinkDataProtocol::RETURNSAMPLE)
  {
    if (auto* buffer = Payload<AESampleBuffer*>(msg))
      buffer->Unref();
    // A returned buffer means that the sink has used up some audio. The stages run at once to
    // refill it, and this is what keeps playback going between the longer waits.
    m_state = ENGINE_PLAYING;
    m_waitTimeout = 0;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Output format rules

bool CActiveAE::FormatsMatch(const AEAudioFormat& fmt1, const AEAudioFormat& fmt2)
{
  // Frame counts, frame sizes and encoded rates are left out on purpose: two formats that differ
  // only there still count as equal, and Configure compares m_frames by itself where the buffer
  // length matters.
  return fmt1.m_channelLayout == fmt2.m_channelLayout && fmt1.m_dataFormat == fmt2.m_dataFormat &&
         fmt1.m_sampleRate == fmt2.m_sampleRate;
}

// Takes a snapshot of the settings on the engine thread, so that one configuration works with one
// set of values. The driver field is not touched: Configure records there which driver is open,
// and comparing against it shows when the driver changes.
void CActiveAE::LoadSettings()
{
  CSettings& s = Settings();
  m_settings.device = s.GetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE);
  m_settings.passthroughdevice = s.GetString(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGHDEVICE);
  m_settings.config = s.GetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG);
  // Has to follow the same rule as ChannelSetting.
  m_settings.channels = m_sink.GetDeviceType(m_settings.device) == AE_DEVTYPE_IEC958
                            ? 1
                            : s.GetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS);
  m_settings.samplerate = static_cast<unsigned int>(
      std::max(0, s.GetInt(CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE)));
  // A hidden setting counts as off, even if it was switched on while it could still be seen.
  m_settings.stereoupmix = IsSettingVisible(CSettings::SETTING_AUDIOOUTPUT_STEREOUPMIX)
                               ? s.GetBool(CSettings::SETTING_AUDIOOUTPUT_STEREOUPMIX)
                               : false;
  m_settings.normalizelevels = !s.GetBool(CSettings::SETTING_AUDIOOUTPUT_MAINTAINORIGINALVOLUME);
  m_settings.guisoundmode = s.GetInt(CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE);
  m_settings.passthrough = m_settings.config == 1
                               ? false
                               : s.GetBool(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH);
  if (!m_sink.HasPassthroughDevice())
    m_settings.passthrough = false;
  m_settings.ac3passthrough = s.GetBool(CSettings::SETTING_AUDIOOUTPUT_AC3PASSTHROUGH);
  m_settings.ac3transcode = s.GetBool(CSettings::SETTING_AUDIOOUTPUT_AC3TRANSCODE);
  m_settings.eac3passthrough = s.GetBool(CSettings::SETTING_AUDIOOUTPUT_EAC3PASSTHROUGH);
  m_settings.truehdpassthrough = s.GetBool(CSettings::SETTING_AUDIOOUTPUT_TRUEHDPASSTHROUGH);
  m_settings.dtshdpassthrough = s.GetBool(CSettings::SETTING_AUDIOOUTPUT_DTSHDPASSTHROUGH);
  m_settings.dtspassthrough = s.GetBool(CSettings::SETTING_AUDIOOUTPUT_DTSPASSTHROUGH);
  m_settings.dspaddonsenabled = IsSettingVisible(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED)
                                    ? s.GetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED)
                                    : false;
  m_settings.resampleQuality = s.GetInt(CSettings::SETTING_AUDIOOUTPUT_PROCESSQUALITY);
}

// Picks the format the output is built around. Without streams that is 44.1 kHz stereo. When a
// further stream joins, the format chosen before stays, so a second stream does not make the sink
// reopen; m_silenceBuffers still being there means that the last configuration had no streams, and
// then the first stream decides. The caller can override the choice, as a follow-on stream does in
// RunStages.
AEAudioFormat CActiveAE::GetInputFormat(const AEAudioFormat* desiredFmt)
{
  AEAudioFormat inputFormat;
  if (m_streams.empty())
  {
    inputFormat.m_dataFormat = AE_FMT_FLOAT;
    inputFormat.m_sampleRate = 44100;
    inputFormat.m_encodedRate = 0;
    inputFormat.m_channelLayout = Stereo();
  }
  else if (desiredFmt)
    inputFormat = *desiredFmt;
  else if (m_streams.size() > 1 && !m_silenceBuffers)
    inputFormat = m_inputFormat;
  else
  {
    inputFormat = m_streams.front()->m_format;
    m_inputFormat = inputFormat;
  }
  return inputFormat;
}

// Turns an input format into the one to ask of the sink and, if asked, reports the mode that goes
// with it. The two NeedReconfigure methods pass no mode, so their check leaves the running mode as
// it is.
void CActiveAE::ApplySettings(AEAudioFormat& format, const EngineSettings& settings, int* mode)
{
  if (mode)
    *mode = MODE_PCM;

  // Encoded audio has to reach the device bit for bit, so neither rate nor layout is changed. A
  // format whose passthrough setting is off is only logged and still goes out raw.
  if (IsRawFormat(format.m_dataFormat))
  {
    const AEDataFormat f = format.m_dataFormat;
    if ((f == AE_FMT_AC3 && !settings.ac3passthrough) ||
        (f == AE_FMT_EAC3 && !settings.eac3passthrough) ||
        (f == AE_FMT_TRUEHD && !settings.truehdpassthrough) ||
        (f == AE_FMT_DTS && !settings.dtspassthrough) ||
        (f == AE_FMT_DTSHD && !settings.dtshdpassthrough))
      CLog::Log(LOGERROR, "CActiveAE::ApplySettingsToFormat - input audio format is wrong");
    if (mode)
      *mode = MODE_RAW;
    return;
  }

  // A two-speaker setting with a multichannel source is the case for this: 5.1 at row 1 becomes
  // AC3 in a 48 kHz stereo carrier. A stereo source gets here only with upmixing on, and otherwise
  // stays PCM.
  if (settings.channels <= 1 && settings.passthrough && settings.ac3passthrough &&
      settings.ac3transcode && !m_streams.empty() &&
      (format.m_channelLayout.Count() > 2 || settings.stereoupmix))
  {
    format.m_dataFormat = AE_FMT_AC3;
    format.m_sampleRate = 48000;
    format.m_encodedRate = 48000;
    format.m_channelLayout = Stereo();
    if (mode)
      *mode = MODE_TRANSCODE;
    return;
  }

  // Mixing is done in float, and planar input stays planar to spare a conversion.
  format.m_dataFormat = IsPlanarFormat(format.m_dataFormat) ? AE_FMT_FLOATP : AE_FMT_FLOAT;

  const unsigned int channels = format.m_channelLayout.Count();
  // Mono and stereo sources skip this block unless an option forces a layout. With config 2 they
  // instead take over a wider mixing layout while the sink still holds audio, so that a short
  // stereo stream after a multichannel one does not change the output.
  if (channels > 2 || settings.stereoupmix || settings.dspaddonsenabled || settings.config == 1)
  {
    const int row = settings.channels >= 1 && settings.channels <= 10 ? settings.channels : 1;
    CAEChannelInfo target(static_cast<AEStdChLayout>(row));
    if (settings.config == 1 || settings.dspaddonsenabled ||
        (settings.stereoupmix && channels <= 2))
      format.m_channelLayout = FixedLayout(row);
    else if (m_keepConfigMs && settings.config == 2 && m_mode != MODE_RAW)
      format.m_channelLayout = m_internalFormat.m_channelLayout;
    else
    {
      // 5.0 and 5.1 exist with the surround pair at the back or at the sides. The variant closer
      // to the source is taken, and with no match the back one, since -1 is raised to 0. The
      // source layout is then fitted into it.
      if (row == AE_CH_LAYOUT_5_0 || row == AE_CH_LAYOUT_5_1)
      {
        CAEChannelInfo side = target;
        side.Replace(AE_CH_BL, AE_CH_SL);
        side.Replace(AE_CH_BR, AE_CH_SR);
        const std::vector<CAEChannelInfo> candidates = {target, side};
        target = candidates[std::max(0, format.m_channelLayout.ClosestMatch(candidates))];
      }
      format.m_channelLayout.FitToLayout(target);
    }
  }
  else if (settings.config == 2 && m_stats.GetWaterLevel() > 0 &&
           m_internalFormat.m_channelLayout.Count() > 2)
    format.m_channelLayout = m_internalFormat.m_channelLayout;

  // S/PDIF carries two channels of PCM, and the sample rate setting acts as an upper limit: 96000
  // Hz with a limit of 48000 becomes 48000, while 44100 Hz stays.
  if (m_sink.GetDeviceType(settings.device) == AE_DEVTYPE_IEC958)
  {
    if (format.m_sampleRate > settings.samplerate)
    {
      format.m_sampleRate = settings.samplerate;
      CLog::Log(LOGINFO, "CActiveAE::ApplySettings - limit samplerate for SPDIF to %d",
                format.m_sampleRate);
    }
    format.m_channelLayout = Stereo();
  }

  // In this mode the rate is set and not just limited, so sources of different rates leave the
  // output alone.
  if (settings.config == 1)
  {
    format.m_sampleRate = settings.samplerate;
    format.m_dataFormat = AE_FMT_FLOAT;
    CLog::Log(LOGINFO, "CActiveAE::ApplySettings - Forcing samplerate to %d", format.m_sampleRate);
  }

  if (format.m_channelLayout.Count() == 1)
    format.m_channelLayout = Stereo();
}

bool CActiveAE::NeedReconfigureBuffers()
{
  // Compares with what was last requested, while NeedReconfigureSink compares with what the sink
  // actually gave and also looks at the device. A sink asked for 44100 Hz that opened at 48000
  // therefore counts as unchanged here and as changed there.
  AEAudioFormat format = GetInputFormat();
  ApplySettings(format, m_settings);
  return !(format.m_dataFormat == m_sinkRequestFormat.m_dataFormat &&
           format.m_channelLayout == m_sinkRequestFormat.m_channelLayout &&
           format.m_sampleRate == m_sinkRequestFormat.m_sampleRate);
}

bool CActiveAE::NeedReconfigureSink()
{
  AEAudioFormat format = GetInputFormat();
  ApplySettings(format, m_settings);
  std::string device = IsRawFormat(format.m_dataFormat) ? m_settings.passthroughdevice
                                                        : m_settings.device;
  std::string driver;
  // The split has to come before the comparison, since Configure stores the device name and driver
  // after the same call.
  CAESinkFactory::ParseDevice(device, driver);
  return !(format.m_channelLayout == m_sinkFormat.m_channelLayout &&
           format.m_dataFormat == m_sinkFormat.m_dataFormat &&
           format.m_sampleRate == m_sinkFormat.m_sampleRate && m_currDevice == device &&
           m_settings.driver == driver);
}

// Only sets marks on the stages; the resamplers are not replaced here. The new values are compared
// with the stage's old ones first and stored last, as the comparison would otherwise find no
// difference.
void CActiveAE::ChangeResamplers()
{
  for (CActiveAEStream* stream : m_streams)
  {
    CActiveAEBufferPoolResample* stage = stream->processingBuffers;
    if (!stage)
      continue;
    bool normalize = true;
    // The setting for normalising matters only when channels are folded together, such as six into
    // two. With as many outputs as inputs, or more, normalising stays on.
    if (stage->GetFormat().m_channelLayout.Count() < stage->m_inputFormat.m_channelLayout.Count())
      normalize = m_settings.normalizelevels;
    const bool dspUpmix = m_settings.dspaddonsenabled && stage->m_dspActive &&
                          stage->m_dspFormat.m_channelLayout.Count() > 2;
    const auto quality = static_cast<AEQuality>(m_settings.resampleQuality);
    if (stage->m_needsConversion &&
        (stage->m_quality != quality ||
         (stage->m_upmixStereo != m_settings.stereoupmix && !dspUpmix) ||
         stage->m_normalizeMix != normalize))
      stage->m_rebuildResampler = true;
    if (stage->m_dspActive != m_settings.dspaddonsenabled ||
        (stage->m_dspActive &&
         (stage->m_quality != quality || stage->m_upmixStereo != m_settings.stereoupmix)))
      stage->m_rebuildDsp = true;
    stage->m_dspActive = m_settings.dspaddonsenabled;
    stage->m_quality = quality;
    stage->m_upmixStereo = m_settings.stereoupmix;
    stage->m_normalizeMix = normalize;
  }
}

// ---------------------------------------------------------------------------
// Output configuration

void CActiveAE::RetireStage(CActiveAEBufferPoolResample*& stage)
{
  // Buffers of this stage may still be in the sink's hands, so it is not deleted but moved to a
  // list that owns it until they are all back. ClearDiscardedBuffers then frees it.
  if (stage)
    m_discardBufferPools.emplace_back(stage);
  stage = nullptr;
}

// Builds the output for the present streams and settings: it opens a sink only if it must, keeps
// the pools that still fit and retires the others. Failure to open the sink is reported through
// m_stateError, which the callers that choose a new state check.
void CActiveAE::Configure(const AEAudioFormat* desiredFmt)
{
  // The old formats are kept for two questions below: whether the sink was already asked for this
  // format, and whether converted sounds still fit the mix.
  const AEAudioFormat oldInternalFormat = m_internalFormat;
  const AEAudioFormat oldSinkRequestFormat = m_sinkRequestFormat;

  const AEAudioFormat inputFormat = GetInputFormat(desiredFmt);
  m_sinkRequestFormat = inputFormat;
  ApplySettings(m_sinkRequestFormat, m_settings, &m_mode);
  // Cleared only now, because ApplySettings has just made use of it.
  m_keepConfigMs = 0;

  std::string device = IsRawFormat(m_sinkRequestFormat.m_dataFormat) ? m_settings.passthroughdevice
                                                                     : m_settings.device;
  std::string driver;
  CAESinkFactory::ParseDevice(device, driver);

  bool sinkReset = false;
  // A sink may give another format than the one requested. Asking again for the same thing would
  // bring the same answer, so a request equal to the last one does not reopen it: 44100 Hz asked
  // and 48000 given stays as it is. UnconfigureSink clears m_currDevice, which forces the opening
  // here.
  if ((!FormatsMatch(m_sinkRequestFormat, m_sinkFormat) &&
       !FormatsMatch(m_sinkRequestFormat, oldSinkRequestFormat)) ||
      m_currDevice != device || m_settings.driver != driver)
  {
    if (!InitSink())
      return;
    m_settings.driver = driver;
    m_currDevice = device;
    m_stats.Reset(m_sinkFormat.m_sampleRate);
    sinkReset = true;
    // A newly opened sink does not know the volume yet.
    m_sink.m_controlPort.SendOutMessage(CSinkControlProtocol::VOLUME, &m_volume, sizeof(m_volume));
    // More than a tenth of a second per buffer would make volume changes, pauses and sounds lag.
    // At 48000 Hz, 9600 frames are 200 ms and become 4800.
    if (m_sinkFormat.m_sampleRate && m_sinkFormat.m_frames * 10 > m_sinkFormat.m_sampleRate)
    {
      CLog::Log(LOGWARNING, "ActiveAE::%s - sink returned large buffer of %d ms, reducing to %d ms",
                "ActiveAE::CActiveAE::Configure",
                static_cast<int>(m_sinkFormat.m_frames * 1000 / m_sinkFormat.m_sampleRate), 100);
      m_sinkFormat.m_frames = static_cast<unsigned int>(m_sinkFormat.m_sampleRate * 0.1);
    }
  }

  // Streams need no silence to mix into, and the absence of this pool is also how GetInputFormat
  // tells that streams were already configured. Without streams it is made again below.
  Retire(m_silenceBuffers);

  AEAudioFormat sinkInputFormat;
  if (m_streams.empty())
  {
    AEAudioFormat silenceFormat = m_sinkFormat;
    // A device may insist on more channels than were asked for. Mixing then stays in the smaller
    // layout, stereo for a stereo request on an eight-channel sink, and the sink stage does the
    // spreading.
    if (m_sinkFormat.m_channelLayout.Count() > m_sinkRequestFormat.m_channelLayout.Count())
    {
      CAEChannelInfo layout = m_sinkRequestFormat.m_channelLayout;
      layout.FitToLayout(m_sinkFormat.m_channelLayout);
      silenceFormat.m_channelLayout = layout;
    }
    silenceFormat.m_dataFormat = AE_FMT_FLOAT;
    silenceFormat.m_frameSize = 4 * silenceFormat.m_channelLayout.Count();
    m_silenceBuffers = std::make_unique<CActiveAEBufferPool>(silenceFormat);
    m_silenceBuffers->Allocate(200);
    sinkInputFormat = silenceFormat;
    m_internalFormat = silenceFormat;

    bool streaming = false;
    m_sink.m_controlPort.SendOutMessage(CSinkControlProtocol::STREAMING, &streaming,
                                        sizeof(streaming));
    m_encoder.reset();
    Retire(m_encoderBuffers);
    Retire(m_vizBuffers);
    Retire(m_vizBuffersInput);
  }
  else
  {
    bool streaming = true;
    m_sink.m_controlPort.SendOutMessage(CSinkControlProtocol::STREAMING, &streaming,
                                        sizeof(streaming));
    AEAudioFormat outputFormat;
    if (m_mode == MODE_RAW)
    {
      // Raw packets go through unmixed, so the internal format is that of the input, with the
      // sink's buffer length.
      outputFormat = inputFormat;
      outputFormat.m_frames = m_sinkFormat.m_frames;
      sinkInputFormat = m_sinkFormat;
    }
    else if (m_mode == MODE_TRANSCODE)
    {
      outputFormat = inputFormat;
      outputFormat.m_dataFormat = AE_FMT_FLOATP;
      outputFormat.m_sampleRate = 48000;
      outputFormat.m_encodedRate = 48000;
      // One encoder serves as long as there are streams, and its channel layout and frame count
      // dictate the mix, since it takes one fixed-size frame at a time.
      if (!m_encoder)
      {
        m_encoder = std::make_unique<CAEEncoderFFmpeg>();
        m_encoder->Initialize(outputFormat, true);
        m_encoderFormat = outputFormat;
      }
      else
        outputFormat = m_encoderFormat;
      outputFormat.m_channelLayout = m_encoderFormat.m_channelLayout;
      outputFormat.m_frames = m_encoderFormat.m_frames;

      if (m_encoder->GetCodecID() == AV_CODEC_ID_AC3)
      {
        AEAudioFormat burstFormat;
        burstFormat.m_dataFormat = AE_FMT_S16NE;
        burstFormat.m_sampleRate = 48000;
        burstFormat.m_encodedRate = m_encoderFormat.m_sampleRate;
        burstFormat.m_channelLayout.Append(AE_CH_FL);
        burstFormat.m_channelLayout.Append(AE_CH_FR);
        // The AC3 burst travels as 16-bit stereo, four bytes to a frame, hence the division by 4.
        burstFormat.m_frames = Ac3BurstBytes / 4;
        burstFormat.m_frameSize = 4;
        if (sinkReset)
          Retire(m_encoderBuffers);
        if (!m_encoderBuffers)
        {
          m_encoderBuffers = std::make_unique<CActiveAEBufferPool>(burstFormat);
          m_encoderBuffers->Allocate(200);
        }
      }
      sinkInputFormat = m_sinkFormat;
    }
    else
    {
      outputFormat = m_sinkFormat;
      outputFormat.m_dataFormat = IsPlanarFormat(m_sinkFormat.m_dataFormat) ? AE_FMT_FLOATP
                                                                            : AE_FMT_FLOAT;
      outputFormat.m_frameSize = (FormatBits(outputFormat.m_dataFormat) / 8) *
                                 m_sinkFormat.m_channelLayout.Count();
      if (m_sinkFormat.m_channelLayout.Count() > m_sinkRequestFormat.m_channelLayout.Count())
      {
        CAEChannelInfo layout = m_sinkRequestFormat.m_channelLayout;
        layout.FitToLayout(m_sinkFormat.m_channelLayout);
        outputFormat.m_channelLayout = layout;
      }
      sinkInputFormat = outputFormat;
    }
    m_internalFormat = outputFormat;

    for (CActiveAEStream* stream : m_streams)
    {
      const bool raw = IsRawFormat(stream->m_format.m_dataFormat);
      if (!stream->m_inputBuffers)
      {
        // Sizes the input buffers so that one of them fills about one mixing buffer after the rate
        // change: 4800 frames at 48000 Hz come from 4410 at 44100 Hz.
        stream->m_format.m_frames = static_cast<unsigned int>(
            static_cast<float>(stream->m_format.m_sampleRate) /
            static_cast<float>(m_internalFormat.m_sampleRate) *
            static_cast<float>(m_internalFormat.m_frames));
        stream->m_inputBuffers = std::make_unique<CActiveAEBufferPool>(stream->m_format);
        stream->m_inputBuffers->Allocate(400);
        {
          // The stream's own thread reads the free space, so it is set under the stream's lock.
          // For 4410 frames of 8 bytes it is 35280 bytes.
          CScopedLock lock(stream->m_streamLock);
          stream->m_streamSpace = stream->m_format.m_frameSize * stream->m_format.m_frames;
        }
        stream->InitRemapper();
      }
      // The stage was built to convert into the old sink's format. Retiring it makes the next step
      // build a new one, while the input pool with the buffers already lent stays.
      if (sinkReset && stream->processingBuffers)
        RetireStage(stream->processingBuffers);
      if (!stream->processingBuffers)
      {
        const bool useDSP = !raw && m_settings.dspaddonsenabled;
        auto* stage = new CActiveAEBufferPoolResample(
            stream->m_inputBuffers->GetFormat(), m_internalFormat,
            static_cast<AEQuality>(m_settings.resampleQuality));
        stage->m_alwaysResample = stream->m_forceResampler;
        stage->m_dspBypass = stream->m_bypassDSP;
        if (useDSP && !stream->m_bypassDSP)
        {
          stage->m_profile = stream->m_profile;
          stage->m_matrixEncoding = stream->m_matrixEncoding;
          stage->m_audioServiceType = stream->m_audioServiceType;
        }
        stage->Configure(400, false, m_settings.stereoupmix, m_settings.normalizelevels, useDSP);
        {
          // The stage and its ratio are put in place together under the stats lock, the same lock
          // DiscardStream takes to remove the stage.
          CScopedLock lock(m_stats.GetLock());
          stream->processingBuffers = stage;
          stream->resampleRatio = stage->m_rateRatio;
          m_stats.SetDSP(useDSP);
        }
      }
      // The encoder needs whole frames, and mixing several streams goes buffer against buffer, so
      // short packets are filled up in both cases.
      if (m_mode == MODE_TRANSCODE || m_streams.size() > 1)
        stream->processingBuffers->m_padPackets = true;
      stream->m_mixRate = static_cast<float>(m_internalFormat.m_sampleRate);
      stream->m_limiter.SetSamplerate(static_cast<int>(m_internalFormat.m_sampleRate));
    }

    // Adds no samples and only refreshes the streams' buffered times for the new setup.
    m_stats.AddSamples(0, StreamTimes());

    if (!IsRawFormat(inputFormat.m_dataFormat))
    {
      if (sinkReset)
      {
        Retire(m_vizBuffers);
        Retire(m_vizBuffersInput);
      }
      // VisualisationStep calls Configure while it holds this lock, so the lock has to let the
      // same thread in again.
      CScopedLock lock(m_vizLock);
      if (!m_vizBuffers && m_audioCallback)
      {
        AEAudioFormat vizFormat = m_internalFormat;
        vizFormat.m_channelLayout = Stereo();
        vizFormat.m_dataFormat = AE_FMT_FLOAT;
        m_vizBuffersInput = std::make_unique<CActiveAEBufferPool>(m_internalFormat);
        m_vizBuffersInput->Allocate(2000);
        m_vizBuffers = std::make_unique<CActiveAEBufferPoolResample>(
            m_internalFormat, vizFormat, static_cast<AEQuality>(m_settings.resampleQuality));
        m_vizBuffers->Configure(2000, false, false, true, false);
        m_vizInitialized = false;
      }
    }
  }

  // Also checks the buffer length, which FormatsMatch ignores: a sink that now takes buffers of
  // another size needs a new stage even if the format is the same.
  if (m_sinkBuffers && !(FormatsMatch(m_sinkBuffers->GetFormat(), m_sinkFormat) &&
                         FormatsMatch(m_sinkBuffers->m_inputFormat, sinkInputFormat) &&
                         m_sinkBuffers->GetFormat().m_frames == m_sinkFormat.m_frames))
    Retire(m_sinkBuffers);
  if (!m_sinkBuffers)
  {
    m_sinkBuffers = std::make_unique<CActiveAEBufferPoolResample>(
        sinkInputFormat, m_sinkFormat, static_cast<AEQuality>(m_settings.resampleQuality));
    m_sinkBuffers->Configure(200, true, false, true, false);
  }

  // Sounds converted for the old mixing format would mix garbage.
  if (!FormatsMatch(oldInternalFormat, m_internalFormat) ||
      oldInternalFormat.m_frames != m_internalFormat.m_frames)
  {
    if (SoundsMayPlay())
      for (CActiveAESound* sound : m_sounds)
        sound->SetConverted(false);
    // The playing positions count frames of the old converted samples and mean nothing in the new
    // format, so sounds under way end here.
    m_soundsPlaying.clear();
  }

  ClearDiscardedBuffers();
  m_drainPending = false;
}

bool CActiveAE::InitSink()
{
  SinkConfig config;
  config.format = m_sinkRequestFormat;
  config.stats = &m_stats;
  // The name is kept in a member because only its address travels in the request. After a time-out
  // the sink may still read it when this function has long returned.
  m_sinkDeviceRequest = IsRawFormat(m_sinkRequestFormat.m_dataFormat) ? m_settings.passthroughdevice
                                                                      : m_settings.device;
  config.device = &m_sinkDeviceRequest;

  Actor::Message* reply = nullptr;
  if (!m_sink.m_controlPort.SendOutMessageSync(CSinkControlProtocol::CONFIGURE, &reply, 5000,
                                               &config, sizeof(config)))
  {
    CLog::Log(LOGERROR, "ActiveAE::%s - failed to init", "ActiveAE::CActiveAE::InitSink");
    {
      // The three values are cleared under one lock, so that no reader sees the latency of the old
      // sink together with an empty format.
      CScopedLock lock(m_stats.GetLock());
      m_stats.SetSinkCacheTotal(0.0f);
      m_stats.SetSinkLatency(0.0f);
      m_stats.SetSinkFormat(AEAudioFormat());
    }
    m_stateError = true;
    return false;
  }
  if (reply->signal != CSinkControlProtocol::ACC)
  {
    reply->Release();
    CLog::Log(LOGERROR, "ActiveAE::%s - returned error", "ActiveAE::CActiveAE::InitSink");
    m_stateError = true;
    return false;
  }
  if (reply->data)
  {
    SinkReply data;
    std::memcpy(&data, reply->data, sizeof(data));
    m_sinkFormat = data.format;
    m_sinkHasVolume = data.hasVolume;
    m_stats.SetSinkCacheTotal(data.cacheTotal);
    m_stats.SetSinkLatency(data.latency);
    m_stats.SetSinkFormat(m_sinkFormat);
  }
  reply->Release();
  m_inMsgEvent.Reset();
  return true;
}

// Blocks the engine thread for up to 2 seconds, during which no message is handled. Failure is
// left in m_stateError for the caller to look at.
void CActiveAE::DrainSink()
{
  Actor::Message* reply = nullptr;
  if (!m_sink.m_dataPort.SendOutMessageSync(CSinkDataProtocol::DRAIN, &reply, 2000))
  {
    CLog::Log(LOGERROR, "ActiveAE::%s - failed to drain", "ActiveAE::CActiveAE::DrainSink");
    m_stateError = true;
    return;
  }
  if (reply->signal != CSinkDataProtocol::ACC)
  {
    CLog::Log(LOGERROR, "ActiveAE::%s - returned error on drain", "ActiveAE::CActiveAE::DrainSink");
    m_stateError = true;
  }
  reply->Release();
}

void CActiveAE::UnconfigureSink()
{
  Actor::Message* reply = nullptr;
  if (!m_sink.m_controlPort.SendOutMessageSync(CSinkControlProtocol::UNCONFIGURE, &reply, 2000))
  {
    CLog::Log(LOGERROR, "ActiveAE::%s - failed to unconfigure",
              "ActiveAE::CActiveAE::UnconfigureSink");
    m_stateError = true;
  }
  else
  {
    if (reply->signal != CSinkControlProtocol::ACC)
    {
      CLog::Log(LOGERROR, "ActiveAE::%s - returned error", "ActiveAE::CActiveAE::UnconfigureSink");
      m_stateError = true;
    }
    reply->Release();
  }
  // Cleared even when closing failed, so that the next Configure sees a changed device and opens a
  // sink again.
  m_currDevice.clear();
  m_inMsgEvent.Reset();
}

void CActiveAE::FlushEngine()
{
  // The engine's own queues are emptied before the sink's, so that nothing old is left to follow
  // once the sink is clear. The stats are reset last: the water level then counts from zero, and
  // RunStages starts lending and mixing again.
  if (m_sinkBuffers)
    m_sinkBuffers->Flush();
  if (m_vizBuffers)
    m_vizBuffers->Flush();
  Actor::Message* reply = nullptr;
  if (!m_sink.m_controlPort.SendOutMessageSync(CSinkControlProtocol::FLUSH, &reply, 2000))
  {
    CLog::Log(LOGERROR, "ActiveAE::%s - failed to flush", "ActiveAE::CActiveAE::FlushEngine");
    m_stateError = true;
  }
  else
  {
    if (reply->signal != CSinkControlProtocol::ACC)
    {
      CLog::Log(LOGERROR, "ActiveAE::%s - returned error on flush",
                "ActiveAE::CActiveAE::FlushEngine");
      m_stateError = true;
    }
    reply->Release();
  }
  m_stats.Reset(m_sinkFormat.m_sampleRate);
}

// ---------------------------------------------------------------------------
// Mixing and buffer stages

std::list<AEStreamTimes*> CActiveAE::StreamTimes() const
{
  return std::list<AEStreamTimes*>(m_streams.begin(), m_streams.end());
}

// Keeps the playing state alive. Lent buffers count as work, and so does a drain whose last
// samples are still in the sink: in the idle state RunStages would no longer run, and the stream
// would not be told that it has drained.
bool CActiveAE::HasWork()
{
  if (!m_soundsPlaying.empty())
    return true;
  if (m_sinkBuffers &&
      (!m_sinkBuffers->m_inputSamples.empty() || !m_sinkBuffers->m_outputSamples.empty()))
    return true;
  for (CActiveAEStream* stream : m_streams)
  {
    if (stream->processingBuffers && (!stream->processingBuffers->m_inputSamples.empty() ||
                                      !stream->processingBuffers->m_outputSamples.empty()))
      return true;
    if (!stream->processingSamples.empty() || stream->m_drainLeaving)
      return true;
  }
  return false;
}

// Takes the stream's next float buffer and applies fade, gain and limiter. The first stream's
// buffer is scaled in place and becomes the mix itself, so a lone stream costs no copy; later ones
// are added to it and given back at once. The caller must have checked that the stage has an
// output buffer.
void CActiveAE::MixStream(CActiveAEStream* stream, AESampleBuffer*& out, bool& clipped, bool first)
{
  CActiveAEBufferPoolResample* stage = stream->processingBuffers;
  AESampleBuffer* src = stage->m_outputSamples.front();
  stage->m_outputSamples.pop_front();

  AEPacket& pkt = *src->pkt;
  const int frames = pkt.nbSamples;
  const int channels = pkt.config.channels;
  const int planes = std::max(1, pkt.planes);

  if (stream->m_fadingSamples == -1)
  {
    // Turns the fade's time into frames: 500 ms at 48000 Hz are 24000. A fade too short for a
    // single frame jumps to its target, and the stream is told under its lock that the fade is
    // over.
    stream->m_fadingSamples = static_cast<int>(static_cast<float>(stream->m_fadingTime) *
                                               stream->m_mixRate / 1000.0f);
    stream->m_volume = stream->m_fadingBase;
    if (stream->m_fadingSamples <= 0)
    {
      stream->m_volume = stream->m_fadingTarget;
      stream->m_fadingSamples = 0;
      CScopedLock lock(stream->m_streamLock);
      stream->m_streamFading = false;
    }
  }
  float fadingStep = 0.0f;
  if (stream->m_fadingSamples > 0)
  {
    // The step comes from the whole length and not from what remains, so it is the same in each
    // buffer the fade runs through: from 0 to 1 over 24000 frames it is 1/24000.
    const int length = static_cast<int>(static_cast<float>(stream->m_fadingTime) *
                                        stream->m_mixRate / 1000.0f);
    fadingStep = (stream->m_fadingTarget - stream->m_fadingBase) / static_cast<float>(length);
  }

  // Picks between going frame by frame and scaling the whole buffer in one step. The gain can
  // change within a buffer during a fade or when the limiter works, and the limiter is wanted with
  // amplification or when a downmix is not normalised. In the slow form interleaved stereo moves
  // two samples per step, planar stereo one in each plane.
  const bool frameForm = stream->m_fadingSamples > 0 || stream->m_amplify != 1.0f ||
                         !stage->m_normalizeMix ||
                         (first && m_sinkFormat.m_dataFormat == AE_FMT_FLOAT);
  const int stepSamples = frameForm ? channels / planes : frames * channels / planes;
  const int steps = frameForm ? frames : 1;

  if (!first && frames > out->pkt->nbSamples)
  {
    // A longer later source extends the mix: what lies past the first
    // source's end starts from silence, not from stale samples.
    const int have = out->pkt->nbSamples;
    const int extend = std::min(frames, out->pkt->maxNbSamples);
    const int bytesPerFrame = out->pkt->bytesPerSample * channels / planes;
    for (int p = 0; p < out->pkt->planes; ++p)
      std::memset(out->pkt->data[p] + have * bytesPerFrame, 0,
                  static_cast<size_t>(extend - have) * bytesPerFrame);
    out->pkt->nbSamples = extend;
  }
  // A later source adds no more steps than the mix has frames. In the single-step form the one
  // step covers the whole buffer.
  const int mixSteps = first ? steps : std::min(steps, frameForm ? out->pkt->nbSamples : 1);

  for (int i = 0; i < mixSteps; ++i)
  {
    if (stream->m_fadingSamples > 0)
    {
      stream->m_volume += fadingStep;
      if (--stream->m_fadingSamples == 0)
      {
        // Sets the target exactly, because adding up many small steps leaves a rounding error.
        stream->m_volume = stream->m_fadingTarget;
        CScopedLock lock(stream->m_streamLock);
        stream->m_streamFading = false;
      }
    }
    float gain = stream->m_rgain * stream->m_volume;
    // The limiter looks at all channels of one frame: planar data is indexed by frame, interleaved
    // data by the frame's first sample, 20 for frame 10 in stereo.
    if (frameForm)
      gain *= stream->m_limiter.Run(reinterpret_cast<const float* const*>(pkt.data), channels,
                                    planes > 1 ? i : i * channels, planes > 1);
    for (int p = 0; p < planes; ++p)
    {
      float* samples = reinterpret_cast<float*>(pkt.data[p]) + i * stepSamples;
      if (first)
        CAEUtil::ScaleSamples(samples, static_cast<unsigned>(stepSamples), gain);
      else
      {
        if (p >= out->pkt->planes)
          continue;
        float* dst = reinterpret_cast<float*>(out->pkt->data[p]) + i * stepSamples;
        CAEUtil::MixSamples(dst, samples, gain, static_cast<unsigned>(stepSamples));
        // One sample beyond full scale is enough to have the whole mix soft-clipped later, so the
        // search ends at the first.
        for (int k = 0; k < stepSamples && !clipped; ++k)
          clipped = std::fabs(dst[k]) > 1.0f;
      }
    }
  }

  if (first)
    out = src;
  else
    src->Unref();
}

// Mode 2 always allows interface sounds, mode 1 only while there are no streams. A forced sound
// gets past both.
bool CActiveAE::SoundsMayPlay() const
{
  return m_settings.guisoundmode == 2 || (m_settings.guisoundmode == 1 && m_streams.empty()) ||
         m_soundForced;
}

void CActiveAE::PlaySoundRequest(CActiveAESound* sound)
{
  if (!sound)
    return;
  // A sound aimed at one speaker may play regardless of the mode while the DSP add-ons are on. A
  // request that is not allowed is dropped, not kept for later.
  m_soundForced = m_settings.dspaddonsenabled && sound->GetChannel() != -1;
  if (!SoundsMayPlay())
    return;
  m_soundsPlaying.push_back({sound, 0});
  m_state = ENGINE_PLAYING;
  m_waitTimeout = 0;
}

void CActiveAE::StopSoundRequest(CActiveAESound* sound)
{
  // Ends one playback only: a sound started twice keeps its second entry. FreeSoundRequest has to
  // remove them all instead, because the sound itself goes away.
  const auto it = std::find_if(m_soundsPlaying.begin(), m_soundsPlaying.end(),
                               [sound](const SoundState& s) { return s.sound == sound; });
  if (it != m_soundsPlaying.end())
    m_soundsPlaying.erase(it);
  if (sound && sound->GetChannel() != -1)
    m_soundForced = false;
}

void CActiveAE::FreeSoundRequest(CActiveAESound* sound)
{
  const auto known = std::find(m_sounds.begin(), m_sounds.end(), sound);
  if (known == m_sounds.end())
    return;
  // A sound asked to play twice has an entry for each request.
  m_soundsPlaying.remove_if([sound](const SoundState& s) { return s.sound == sound; });
  if (sound->GetChannel() != -1)
    m_soundForced = false;
  m_sounds.erase(known);
  delete sound;
}

// Has to name the same jobs the idle time-out does, because Process sleeps without limit when this
// returns false. A new idle job that is missing here would wait until some message arrives.
bool CActiveAE::HasIdleWork() const
{
  if (!m_discardBufferPools.empty())
    return true;
  return SoundsMayPlay() &&
         std::any_of(m_sounds.begin(), m_sounds.end(),
                     [](CActiveAESound* sound) { return !sound->IsConverted(); });
}

void CActiveAE::ResampleSounds()
{
  if (!SoundsMayPlay())
    return;
  for (CActiveAESound* sound : m_sounds)
  {
    if (!sound->IsConverted())
    {
      // One sound per call, so that a large set of new sounds does not hold up the loop. A sound
      // needed earlier is converted by MixSounds.
      ResampleSound(sound);
      return;
    }
  }
}

// Converts a sound from its file format to the mixing format with a resampler made just for it.
// Returns false and leaves the sound unconverted in raw mode, before the first configuration,
// without decoded samples or when the resampler cannot be set up.
bool CActiveAE::ResampleSound(CActiveAESound* sound)
{
  AEPacket* decoded = sound->GetDecoded();
  if (m_mode == MODE_RAW || m_internalFormat.m_dataFormat == AE_FMT_INVALID || !decoded ||
      decoded->nbSamples <= 0)
    return false;

  AESampleConfig dst;
  dst.channelLayout = CAEUtil::ToFFmpegChannelMask(m_internalFormat.m_channelLayout);
  dst.channels = static_cast<int>(m_internalFormat.m_channelLayout.Count());
  dst.sampleRate = static_cast<int>(m_internalFormat.m_sampleRate);
  dst.fmt = CAEUtil::ToFFmpegSampleFormat(m_internalFormat.m_dataFormat);
  dst.bitsPerSample = static_cast<int>(FormatUsedBits(m_internalFormat.m_dataFormat));
  dst.alignShift = FormatAlignShift(m_internalFormat.m_dataFormat);
  const AESampleConfig& src = decoded->config;

  // The resampler takes a mono source as FC: naming the target FC aims it.
  CAEChannelInfo remap;
  const bool targeted = src.channels == 1 && sound->GetChannel() != -1;
  if (targeted)
  {
    const auto target = static_cast<AEChannel>(sound->GetChannel());
    // Renames the chosen speaker to FC, and a real FC to FL so that it does not get the sound too.
    // In a stereo mix with the target FR the list becomes FL, FC, and the mono source comes out on
    // the right only.
    for (unsigned i = 0; i < m_internalFormat.m_channelLayout.Count(); ++i)
    {
      AEChannel ch = m_internalFormat.m_channelLayout[i];
      if (ch == AE_CH_FC && target != AE_CH_FC)
        ch = AE_CH_FL;
      else if (ch == target)
        ch = AE_CH_FC;
      remap.Append(ch);
    }
  }

  std::unique_ptr<IAEResample> resampler(CAEResampleFactory::Create());
  if (!resampler ||
      !resampler->Init(dst.channelLayout, dst.channels, dst.sampleRate, dst.fmt, dst.bitsPerSample,
                       dst.alignShift, src.channelLayout, src.channels, src.sampleRate, src.fmt,
                       src.bitsPerSample, src.alignShift, false, true, targeted ? &remap : nullptr,
                       static_cast<AEQuality>(m_settings.resampleQuality), false))
    return false;

  const int frames = resampler->OutputFramesFor(decoded->nbSamples, dst.sampleRate, src.sampleRate);
  uint8_t** planes = sound->MakePacket(false, dst, frames);
  if (!planes)
    return false;
  AEPacket* converted = sound->GetConverted();
  const int produced = resampler->Resample(planes, frames, decoded->data, decoded->nbSamples, 1.0);
  // A failed conversion counts as no samples, but the sound is still marked as converted.
  // MixSounds then drops it instead of trying again for each buffer.
  converted->nbSamples = std::max(0, produced);
  sound->SetConverted(true);
  return true;
}

// Adds the playing sounds to a buffer that already holds the streams or silence, each from where
// it stopped last time. The mix keeps its length: a longer sound goes on in the next buffer, and a
// finished one leaves the list.
void CActiveAE::MixSounds(AESampleBuffer* out)
{
  AEPacket& mix = *out->pkt;
  const int mixPlanes = std::max(1, mix.planes);
  for (auto it = m_soundsPlaying.begin(); it != m_soundsPlaying.end();)
  {
    CActiveAESound* sound = it->sound;
    if (!sound->IsConverted())
      ResampleSound(sound);
    AEPacket* converted = sound->GetConverted();
    // A sound without samples in the mixing format has nothing to add.
    if (!sound->IsConverted() || !converted || converted->nbSamples <= 0 ||
        converted->config.channels != mix.config.channels || converted->planes != mix.planes)
    {
      it = m_soundsPlaying.erase(it);
      continue;
    }
    const int frames = std::min(converted->nbSamples - it->samplesPlayed, mix.nbSamples);
    // The byte position within one plane. After 1000 frames of stereo float it is 4 * 2 * 1000 =
    // 8000 for interleaved data, and 4000 in each of two planes.
    const int offset = converted->bytesPerSample * converted->config.channels * it->samplesPlayed /
                       converted->planes;
    const unsigned count = static_cast<unsigned>(mix.config.channels * frames / mixPlanes);
    for (int p = 0; p < mix.planes; ++p)
      CAEUtil::MixSamples(reinterpret_cast<float*>(mix.data[p]),
                          reinterpret_cast<const float*>(converted->data[p] + offset),
                          sound->GetVolume(), count);
    it->samplesPlayed += frames;
    if (it->samplesPlayed >= converted->nbSamples)
      it = m_soundsPlaying.erase(it);
    else
      ++it;
  }
}

// Applies the volume in software, with mute as a factor of 0. At full volume the samples are left
// untouched.
void CActiveAE::Deamplify(AESampleBuffer* buffer)
{
  const float volume = m_muted ? 0.0f : m_volumeScaled;
  if (volume >= 1.0f)
    return;
  AEPacket& pkt = *buffer->pkt;
  const int planes = std::max(1, pkt.planes);
  const unsigned count = static_cast<unsigned>(pkt.nbSamples * pkt.config.channels / planes);
  for (int p = 0; p < pkt.planes; ++p)
    CAEUtil::ScaleSamples(reinterpret_cast<float*>(pkt.data[p]), count, volume);
}

void CActiveAE::VisualisationStep(AESampleBuffer* out)
{
  CScopedLock lock(m_vizLock);
  if (!m_audioCallback || m_streams.empty())
  {
    if (m_vizBuffers)
      m_vizBuffers->Flush();
    return;
  }
  if (!m_vizInitialized || !m_vizBuffers)
  {
    // The visualisation pools are made by Configure, and only while a callback is registered, so
    // the first buffer after a registration asks for them here.
    Configure();
    if (!m_vizBuffers)
      return;
    m_audioCallback->OnInitialize(2, static_cast<int>(m_vizBuffers->GetFormat().m_sampleRate), 32);
    m_vizInitialized = true;
  }
  // Works on a copy, since the mix itself goes on to be changed by sounds, volume and perhaps the
  // encoder. With no free buffer this piece is skipped and playback is not held up.
  if (AESampleBuffer* copy = m_vizBuffersInput->TakeFreeBuffer())
  {
    const AEPacket& from = *out->pkt;
    const int planes = std::max(1, from.planes);
    const size_t bytes = static_cast<size_t>(from.nbSamples) * from.bytesPerSample *
                         from.config.channels / planes;
    for (int p = 0; p < from.planes && p < copy->pkt->planes; ++p)
      std::memcpy(copy->pkt->data[p], from.data[p],
                  std::min(bytes, static_cast<size_t>(copy->pkt->lineSize)));
    copy->pkt->nbSamples = std::min(from.nbSamples, copy->pkt->maxNbSamples);
    m_vizBuffers->m_inputSamples.push_back(copy);
  }
  else
    CLog::Log(LOGWARNING, "ActiveAE::%s - viz ran out of free buffers",
              "ActiveAE::CActiveAE::RunStages");

  AEDelayInfo info;
  m_stats.GetDelay(info);
  const double delay = info.CurrentDelay();
  const int64_t now = VrinThreads::SystemClockMillis();
  // Stamps the data with the time it will be heard: with a delay of 0.25 s that is 250 ms from
  // now. The loop below stops at the first buffer whose time has not come, which keeps the picture
  // in step with the sound.
  m_vizBuffers->ProcessBuffers(now + static_cast<int64_t>(delay * 1000));
  while (!m_vizBuffers->m_outputSamples.empty())
  {
    AESampleBuffer* buffer = m_vizBuffers->m_outputSamples.front();
    if (buffer->timestamp > static_cast<int64_t>(VrinThreads::SystemClockMillis()))
      break;
    m_audioCallback->OnAudioData(reinterpret_cast<const float*>(buffer->pkt->data[0]),
                                 static_cast<unsigned>(buffer->pkt->nbSamples));
    buffer->Unref();
    m_vizBuffers->m_outputSamples.pop_front();
  }
}

// One round of moving audio forward, in three parts: feed the streams and run their stages, mix
// one buffer if the sink runs low, and pass the sink stage's output to the sink thread. A true
// result means that something moved and the caller should run it again without waiting.
bool CActiveAE::RunStages()
{
  bool busy = false;

  // Feed each stream and run its processing stage.
  for (CActiveAEStream* stream : m_streams)
  {
    CActiveAEBufferPoolResample* stage = stream->processingBuffers;
    if (!stage || !stream->m_inputBuffers)
      continue;
    if (!stream->m_paused)
    {
      busy |= stage->ProcessBuffers();
      // Only a mix recounts the buffered time; a stream whose chain drops
      // every buffer is never mixed, and the stale count would stop it being
      // handed buffers for good.
      if (stage->m_droppedInput)
      {
        stage->m_droppedInput = false;
        m_stats.AddSamples(0, StreamTimes());
      }
    }
    else if (stage->m_inputSamples.size() > stage->AllBufferCount() / 2)
    {
      // A stream created paused is lent buffers without regard to the time limit, so that it can
      // fill up in advance. This ends the filling once more than half of the stage's buffers wait
      // as input, more than 4 of 8 for example.
      CScopedLock lock(stream->m_streamLock);
      stream->m_streamIsBuffering = false;
    }

    float buffered = 0.0f;
    {
      CScopedLock lock(m_stats.GetLock());
      // The stream's own backlog plus what is already mixed for the sink: how far ahead of the
      // listener new data would land.
      buffered = stream->bufferedTime + m_stats.GetWaterLevel();
    }

    if (stream->m_drain)
    {
      // The stream has ended only when nothing is left in its stage and no lent buffer is still on
      // its way back.
      if (stage->m_inputSamples.empty() && stage->m_outputSamples.empty() &&
          stream->processingSamples.empty())
      {
        stream->m_drain = false;
        stage->m_draining = false;
        stream->m_started = false;
        // Its last samples are mixed but may still wait in the sink stage or
        // the sink's queue, where a flush right after the drain would drop
        // them: the drain ends when the sink has written them.
        stream->m_drainLeaving = true;
        stream->m_drainMark = m_stats.AddedMark();
        CScopedLock lock(stream->m_streamLock);
        if (CActiveAEStream* follow = stream->m_streamSlave)
        {
          // The stream waiting for this one starts now, before the last samples are heard, so
          // there is no gap between them. With config 3 the output is switched to the new stream's
          // own format at this point.
          if (IsKnownStream(follow))
          {
            follow->m_paused = false;
            if (m_settings.config == 3)
              Configure(&follow->m_format);
          }
          stream->m_streamSlave = nullptr;
        }
      }
    }
    else if (stream->m_drainLeaving)
    {
      if (m_stats.IsOut(stream->m_drainMark))
      {
        stream->m_drainLeaving = false;
        SignalDrained(stream);
      }
    }
    else
    {
      const AEAudioFormat& poolFormat = stream->m_inputBuffers->GetFormat();
      // The playing time of one buffer: 4410 frames at 44100 Hz are 0.1 s.
      const float perBuffer = poolFormat.m_sampleRate
                                  ? static_cast<float>(poolFormat.m_frames) /
                                        static_cast<float>(poolFormat.m_sampleRate)
                                  : 0.0f;
      float queued = static_cast<float>(stream->processingSamples.size()) * perBuffer + buffered;
      while (queued < MaxCachedSeconds || stream->m_streamIsBuffering)
      {
        AESampleBuffer* buffer = stream->m_inputBuffers->TakeFreeBuffer();
        if (!buffer)
          break;
        // Noted here in the order lent; STREAMSAMPLE takes the entry out again when the buffer
        // returns filled.
        stream->processingSamples.push_back(buffer);
        stream->m_streamPort->SendInMessage(CActiveAEDataProtocol::STREAMBUFFER, &buffer,
                                            sizeof(buffer));
        {
          CScopedLock lock(stream->m_streamLock);
          stream->m_streamFreeBuffers++;
        }
        queued += perBuffer;
      }
    }
  }

  // Mix one buffer while the sink is short of audio.
  const bool encoderReady = m_mode != MODE_TRANSCODE ||
                            (m_encoderBuffers && m_encoderBuffers->FreeBufferCount() > 0);
  // The check for a free encoder buffer has to come before the mixing: further down one is taken
  // and used without another test.
  if (m_stats.GetWaterLevel() < MaxWaterLevel && m_sinkBuffers && encoderReady)
  {
    if (m_mode == MODE_RAW)
    {
      for (CActiveAEStream* stream : m_streams)
      {
        if (stream->m_paused || !stream->processingBuffers ||
            stream->processingBuffers->m_outputSamples.empty())
          continue;
        // Raw audio skips gain, sounds and volume, since changing a byte would destroy the encoded
        // data.
        AESampleBuffer* buffer = stream->processingBuffers->m_outputSamples.front();
        stream->processingBuffers->m_outputSamples.pop_front();
        m_stats.AddSamples(buffer->pkt->nbSamples, StreamTimes());
        m_sinkBuffers->m_inputSamples.push_back(buffer);
        busy = true;
      }
    }
    else
    {
      AESampleBuffer* out = nullptr;
      if (!m_soundsPlaying.empty() && m_streams.empty() && m_silenceBuffers)
      {
        // Sounds need a buffer to be mixed into. Without a stream a full one of silence takes that
        // place, cleared each time because it still holds the previous mix.
        out = m_silenceBuffers->TakeFreeBuffer();
        if (out)
        {
          AEPacket& pkt = *out->pkt;
          for (int p = 0; p < pkt.planes; ++p)
            std::memset(pkt.data[p], 0, pkt.lineSize);
          pkt.nbSamples = pkt.maxNbSamples;
        }
      }
      // A stream that has started but has nothing ready holds back the whole mix, so that the
      // streams stay together and no hole is heard in one of them. A new stream that has not been
      // mixed yet does not hold up the others.
      bool ready = true;
      for (CActiveAEStream* stream : m_streams)
      {
        if (!stream->m_paused && stream->m_started &&
            (!stream->processingBuffers || stream->processingBuffers->m_outputSamples.empty()))
          ready = false;
      }
      bool clipped = false;
      if (!m_streams.empty() && ready)
      {
        for (CActiveAEStream* stream : m_streams)
        {
          if (stream->m_paused || !stream->processingBuffers ||
              stream->processingBuffers->m_outputSamples.empty())
            continue;
          stream->m_started = true;
          MixStream(stream, out, clipped, out == nullptr);
          busy = true;
        }
      }
      if (out)
      {
        if (clipped)
        {
          AEPacket& pkt = *out->pkt;
          const int planes = std::max(1, pkt.planes);
          for (int p = 0; p < pkt.planes; ++p)
            CAEUtil::SoftClip(reinterpret_cast<float*>(pkt.data[p]),
                              static_cast<unsigned>(pkt.nbSamples * pkt.config.channels / planes));
        }
        // The order decides who hears what: the visualisation gets the streams alone, without
        // interface sounds and at full level, while the volume comes after the sounds and so
        // applies to both.
        VisualisationStep(out);
        MixSounds(out);
        // A sink with its own volume does the scaling itself, but mute is always done here in the
        // samples.
        if (!m_sinkHasVolume || m_muted)
          Deamplify(out);
        if (m_mode == MODE_TRANSCODE && m_encoder)
        {
          AESampleBuffer* encoded = m_encoderBuffers->TakeFreeBuffer();
          AEPacket& mix = *out->pkt;
          AEPacket& burst = *encoded->pkt;
          // From here the encoded burst takes the place of the mix. It always counts as full,
          // carries on the mix's timestamp and clock, and the mixing buffer goes back to its pool.
          m_encoder->EncodeInto(mix.data[0], mix.planes * mix.lineSize, burst.data[0],
                                burst.planes * burst.lineSize);
          burst.nbSamples = burst.maxNbSamples;
          encoded->timestamp = out->timestamp;
          encoded->clockId = out->clockId;
          encoded->pkt_start_offset = burst.nbSamples;
          out->Unref();
          out = encoded;
        }
        busy = true;
        m_stats.AddSamples(out->pkt->nbSamples, StreamTimes());
        m_sinkBuffers->m_inputSamples.push_back(out);
      }
    }
  }

  // Hand what the sink buffers made to the sink thread.
  if (m_sinkBuffers)
  {
    busy |= m_sinkBuffers->ProcessBuffers();
    bool sent = false;
    while (!m_sinkBuffers->m_outputSamples.empty())
    {
      AESampleBuffer* buffer = m_sinkBuffers->m_outputSamples.front();
      m_sinkBuffers->m_outputSamples.pop_front();
      // The buffer stays referenced while the sink thread has it, and is given up when it comes
      // back as RETURNSAMPLE.
      m_sink.m_dataPort.SendOutMessage(CSinkDataProtocol::SAMPLE, &buffer, sizeof(buffer));
      sent = true;
    }
    if (sent)
      return true;
  }
  return busy;
}

// Adds the stream to the engine, without pools: Configure makes those. Raw audio cannot be mixed,
// so a raw stream is accepted only if no undrained stream exists, and nothing is accepted beside
// an undrained raw one. Streams that have drained do not count, which lets the next one start
// before they are freed.
CActiveAEStream* CActiveAE::CreateStream(const MsgStreamNew& streamMsg)
{
  const bool raw = IsRawFormat(streamMsg.format.m_dataFormat);
  for (const CActiveAEStream* stream : m_streams)
  {
    if (stream->m_streamDrained)
      continue;
    if (IsRawFormat(stream->m_format.m_dataFormat) || raw)
      return nullptr;
  }

  auto* stream = new CActiveAEStream(streamMsg.format, this);
  // Messages to the stream use the stream's own event, and those from it use the engine's, so
  // writing to a stream wakes the engine loop.
  stream->m_streamPort = std::make_unique<CActiveAEDataProtocol>("stream", &stream->m_inMsgEvent,
                                                                 &m_outMsgEvent);
  stream->m_statsLock = &m_stats.GetLock();
  stream->m_fadingSamples = 0;
  stream->m_started = false;
  m_stats.ResetPlaying();

  if (streamMsg.options & AESTREAM_PAUSED)
  {
    // A stream that starts paused collects data in advance; RunStages ends this phase when its
    // stage is half full.
    stream->m_paused = true;
    stream->m_streamIsBuffering = true;
  }
  if (streamMsg.options & AESTREAM_FORCE_RESAMPLE)
    stream->m_forceResampler = true;
  if (streamMsg.options & AESTREAM_BYPASS_ADSP)
    stream->m_bypassDSP = true;

  m_streams.push_back(stream);
  return stream;
}

// Takes the stream out of everything that refers to it and deletes it. An unknown pointer is
// ignored, so a second request does no harm. The pools are retired and not deleted, because the
// sink may still be playing buffers from them.
void CActiveAE::DiscardStream(CActiveAEStream* stream)
{
  auto it = std::find(m_streams.begin(), m_streams.end(), stream);
  if (it == m_streams.end())
    return;
  for (AESampleBuffer* buffer : stream->processingSamples)
    buffer->Unref();
  stream->processingSamples.clear();
  Retire(stream->m_inputBuffers);
  {
    CScopedLock lock(m_stats.GetLock());
    RetireStage(stream->processingBuffers);
  }
  for (CActiveAEStream* other : m_streams)
  {
    CScopedLock lock(other->m_streamLock);
    // Another stream may have this one lined up to follow it. The link is cut, or the end of that
    // stream would start a deleted one.
    if (other->m_streamSlave == stream)
      other->m_streamSlave = nullptr;
  }
  CLog::Log(LOGDEBUG, "CActiveAE::DiscardStream - audio stream deleted");
  m_streams.erase(it);
  delete stream;
  ClearDiscardedBuffers();
}

// The flags are set before the message goes: the stream's Drain returns on
// the message, and its caller asks IsDrained next.
void CActiveAE::SignalDrained(CActiveAEStream* stream)
{
  {
    CScopedLock lock(stream->m_streamLock);
    stream->m_streamDrained = true;
    stream->m_streamDraining = false;
    stream->m_streamFading = false;
  }
  stream->m_streamPort->SendInMessage(CActiveAEDataProtocol::STREAMDRAINED);
}

void CActiveAE::SFlushStream(CActiveAEStream* stream)
{
  for (AESampleBuffer* buffer : stream->processingSamples)
    buffer->Unref();
  stream->processingSamples.clear();
  if (stream->processingBuffers)
    stream->processingBuffers->Flush();
  // Messages still on the way may carry the buffers that were just given back, so they are removed
  // before new ones are lent.
  stream->m_streamPort->Purge();
  {
    // Reset here, with the lending: buffers lent right after the flush count.
    CScopedLock lock(stream->m_streamLock);
    stream->m_streamFreeBuffers = 0;
  }
  {
    CScopedLock lock(m_stats.GetLock());
    stream->bufferedTime = 0.0f;
  }
  stream->m_paused = false;
  // The sink holds a mix of the streams. It is emptied only when there is no other stream whose
  // audio would be lost with it.
  if (m_streams.size() == 1)
    FlushEngine();
}

// Frees at most one retired pool per call, when all its buffers are back. A retired stage may
// itself hold some in its queues, so these are flushed first. The return right after the erase
// also matters because the iterator is no longer valid then.
void CActiveAE::ClearDiscardedBuffers()
{
  for (auto it = m_discardBufferPools.begin(); it != m_discardBufferPools.end(); ++it)
  {
    if (auto* stage = dynamic_cast<CActiveAEBufferPoolResample*>(it->get()))
      stage->Flush();
    if ((*it)->AllBufferCount() == (*it)->FreeBufferCount())
    {
      CLog::Log(LOGDEBUG, "CActiveAE::ClearDiscardedBuffers - buffer pool deleted");
      m_discardBufferPools.erase(it);
      return;
    }
  }
}

} // namespace ActiveAE
