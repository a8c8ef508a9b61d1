/*
 * Demuxes containers through FFmpeg, reading either over FFmpeg's own network protocols or through
 * callbacks onto the player's input stream. Open picks the format, analyses the streams and
 * publishes a record for each; for MPEG-TS the records may wait until the video size is known.
 * Read fetches one packet, may keep it pending across a program change, converts its times to
 * microseconds from the start and maps FFmpeg's index to the record's id. Seeks and flushes drop
 * the pending packet and the known position. A shared deadline lets Abort and the timeouts break
 * off blocking calls.
 */
#include "player/streams/demuxers/DVDDemuxFFmpeg.h"

#include "core/Log.h"
#include "core/LogLevels.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/CurlFile.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "jobs/services/SysInfo.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFFmpeg.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

// The FFmpeg headers declare plain C functions; without this the linker would look for C++ names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace
{

// The size of the buffer FFmpeg reads through, and the upper limit for the probe of a wav or
// S/PDIF payload.
constexpr int IoBufferSize = 32768;
constexpr unsigned int OpenTimeoutMs = 30000;
constexpr unsigned int ReadTimeoutMs = 20000;
constexpr const char* FontFolder = "special://temp/fonts/";
// FFmpeg opens these itself for network URLs; no local files, no
// concatenation of arbitrary sources.
constexpr const char* NetworkProtocols =
    "http,https,tls,tcp,udp,rtp,srtp,rtsp,rtsps,mmsh,mmst,crypto,httpproxy";
constexpr const char* SystemCaFile = "/etc/ssl/certs/ca-certificates.crt";
// Four characters without a terminator, so it is searched with an explicit end and not used as a
// string.
constexpr char WavData[] = {'d', 'a', 't', 'a'};

int64_t NowMs()
{
  // The steady clock does not jump when the system time is set, so a running deadline keeps its
  // length.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// FFmpeg polls this during blocking network and open calls; a return of 1 makes it give up with an
// exit error.
int InterruptCallback(void* ctx)
{
  auto* demuxer = static_cast<CDVDDemuxFFmpeg*>(ctx);
  return demuxer && demuxer->Aborted() ? 1 : 0;
}

// FFmpeg's source of bytes when the player's input does the reading. An end of data has to be
// reported as AVERROR_EOF, because a plain 0 is not a valid end mark for FFmpeg.
int ReadCallback(void* opaque, uint8_t* buf, int size)
{
  auto* demuxer = static_cast<CDVDDemuxFFmpeg*>(opaque);
  if (demuxer->Aborted())
    return AVERROR_EXIT;
  const int got = demuxer->ReadInput(buf, size);
  if (got == 0)
    return AVERROR_EOF;
  // A stalled cache answers -1 too; FFmpeg then reports an error, and the
  // input's end-of-file flag stays clear for the player to tell them apart.
  return got < 0 ? AVERROR(EIO) : got;
}

// A whence of AVSEEK_SIZE asks for the length without moving; SeekInput sorts that out.
int64_t SeekCallback(void* opaque, int64_t offset, int whence)
{
  auto* demuxer = static_cast<CDVDDemuxFFmpeg*>(opaque);
  if (demuxer->Aborted())
    return AVERROR_EXIT;
  return demuxer->SeekInput(offset, whence);
}

std::string Lower(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

std::string Metadata(AVDictionary* metadata, const char* key)
{
  // With flags of 0 the key is matched whole but without regard to case. A missing entry becomes
  // an empty string, which callers treat as no value.
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  return entry && entry->value ? entry->value : "";
}

// Header lines are built from URL options: a CR or LF would let an option
// write further headers or a request of its own.
bool HasCrOrLf(const std::string& text)
{
  return text.find_first_of("\r\n") != std::string::npos;
}

std::string StereoModeFromMetadata(AVDictionary* metadata)
{
  // A stereo_mode tag is passed through as it stands. Without one, the two Stereoscopic tags must
  // both be present, and a layout outside the four below gives an empty string, meaning no known
  // mode.
  const std::string mode = Metadata(metadata, "stereo_mode");
  if (!mode.empty())
    return mode;
  const AVDictionaryEntry* stereoscopic = av_dict_get(metadata, "Stereoscopic", nullptr, 0);
  const AVDictionaryEntry* layout = av_dict_get(metadata, "StereoscopicLayout", nullptr, 0);
  if (!stereoscopic || !stereoscopic->value || !*stereoscopic->value || !layout || !layout->value)
    return "";
  const std::string value = layout->value;
  if (value == "SideBySideRF")
    return "right_left";
  if (value == "SideBySideLF")
    return "left_right";
  if (value == "OverUnderRT")
    return "bottom_top";
  if (value == "OverUnderLT")
    return "top_bottom";
  return "";
}

std::string CodecString(AVStream* stream)
{
  if (!stream)
    return "";
  // avcodec_string works on a codec context, so a temporary one is filled from the stream's
  // parameters and freed again; no decoder is opened.
  AVCodecContext* context = avcodec_alloc_context3(nullptr);
  if (!context)
    return "";
  std::string text;
  if (avcodec_parameters_to_context(context, stream->codecpar) >= 0)
  {
    char buffer[128] = {};
    avcodec_string(buffer, sizeof(buffer), context, 0);
    text = buffer;
  }
  avcodec_free_context(&context);
  return text;
}

// The L16 channel count and rate from the served content type.
void GetL16Parameters(const std::string& file, int& channels, int& samplerate)
{
  // Raw L16 has no header, so its format can come just from the content type:
  // "audio/l16;rate=48000;channels=1" sets 48000 and 1. When the type cannot be fetched, the
  // caller's defaults stay.
  std::string content;
  if (!XFILE::CCurlFile::GetConentType(CURL(file), content, ""))
    return;
  TextUtils::ToLower(content);
  size_t at = content.find(';');
  while (at != std::string::npos)
  {
    // Steps over blanks after the semicolon; a trailing semicolon with nothing behind it ends the
    // loop.
    size_t begin = content.find_first_not_of(" \t", at + 1);
    if (begin == std::string::npos)
      break;
    const size_t end = content.find(';', begin);
    std::string parameter = content.substr(begin, end == std::string::npos ? std::string::npos
                                                                           : end - begin);
    auto valueOf = [&parameter](const char* key) {
      std::string value = parameter.substr(std::strlen(key));
      const size_t first = value.find_first_not_of(" \t");
      const size_t last = value.find_last_not_of(" \t");
      value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
      // Text that is no number yields 0, which the tests below refuse, so the default is kept.
      return static_cast<int>(std::strtol(value.c_str(), nullptr, 0));
    };
    if (TextUtils::StartsWith(parameter, "channels="))
    {
      const int value = valueOf("channels=");
      if (value < 1)
        CLog::Log(LOGDEBUG, "CDVDDemuxFFmpeg::%s - no parameter for channels", "GetL16Parameters");
      else
        channels = value;
    }
    else if (TextUtils::StartsWith(parameter, "rate="))
    {
      const int value = valueOf("rate=");
      if (value < 1)
        CLog::Log(LOGDEBUG, "CDVDDemuxFFmpeg::%s - no parameter for samplerate",
                  "GetL16Parameters");
      else
        samplerate = value;
    }
    at = end;
  }
}

// Options of FFmpeg's HTTP protocol from the URL's protocol options.
AVDictionary* NetworkOptions(const CURL& url)
{
  // The caller owns the returned dictionary and must free it. av_dict_set copies keys and values,
  // so the local strings may go out of scope.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", NetworkProtocols, 0);
  av_dict_set(&options, "tls_verify", "1", 0);
  av_dict_set(&options, "ca_file", SystemCaFile, 0);
  // The header, agent and cookie options belong to HTTP; other protocols get just the whitelist
  // and the TLS settings.
  if (!url.IsProtocol("http") && !url.IsProtocol("https"))
    return options;

  bool hasUserAgent = false;
  std::string headers;
  // The map puts the options in a fixed order, so the same URL always builds the same header
  // block.
  std::map<std::string, std::string> sorted;
  for (const auto& [key, value] : url.GetProtocolOptions())
    sorted[key] = value.asString();
  for (const auto& [key, value] : sorted)
  {
    if (HasCrOrLf(key) || HasCrOrLf(value))
    {
      CLog::Log(LOGWARNING, "CDVDDemuxFFmpeg::Open - protocol option refused: line break in it");
      continue;
    }
    // Names are compared in lower case, but a header keeps the spelling of the URL: Referer with
    // value x becomes "Referer: x" and a line end. The options auth and encoding are left out, as
    // they are not headers.
    const std::string name = Lower(key);
    if (name == "seekable")
      av_dict_set(&options, "seekable", value.c_str(), 0);
    else if (name == "user-agent")
    {
      // 5.1's HTTP protocol takes the agent as "user_agent" only.
      av_dict_set(&options, "user_agent", value.c_str(), 0);
      hasUserAgent = true;
    }
    else if (name == "auth" || name == "encoding")
      continue;
    else
      headers += key + ": " + value + "\r\n";
  }
  if (!hasUserAgent)
    av_dict_set(&options, "user_agent", g_sysinfo.GetUserAgent().c_str(), 0);
  if (!headers.empty())
    av_dict_set(&options, "headers", headers.c_str(), 0);
  // Cookies go through the same line-break test as the options, because they end up in the request
  // too.
  std::string cookies;
  if (XFILE::CCurlFile::GetCookies(url, cookies) && !cookies.empty() && !HasCrOrLf(cookies))
    av_dict_set(&options, "cookies", cookies.c_str(), 0);
  return options;
}

// A DVD's stream ids as its navigator numbers them.
int DvdPhysicalId(int codec, int id)
{
  // The offsets bring the first track of each codec to 0: an AC-3 track with id 129 becomes 1.
  // Other codecs, video among them, keep the low five bits, so 0x1E0 becomes 0.
  switch (codec)
  {
    case AV_CODEC_ID_PCM_S16BE:
      return id - 160;
    case AV_CODEC_ID_MP2:
      return id - 448;
    case AV_CODEC_ID_AC3:
      return id - 128;
    case AV_CODEC_ID_DTS:
      return id - 136;
    case AV_CODEC_ID_DVD_SUBTITLE:
      return id - 32;
    default:
      return id & 0x1f;
  }
}

} // namespace

void CDemuxStreamVideoFFmpeg::GetStreamInfo(std::string& info)
{
  // The text is built at each call from the stream's current parameters, so a size learnt during
  // playback shows up. The AVStream belongs to the format context and must still be open.
  info = CodecString(m_stream);
}

void CDemuxStreamAudioFFmpeg::GetStreamInfo(std::string& info)
{
  info = CodecString(m_stream);
}

void CDemuxStreamSubtitleFFmpeg::GetStreamInfo(std::string& info)
{
  info = CodecString(m_stream);
}

// One packet object serves the demuxer for its whole life; each read fills it and ResetPending
// empties it.
CDVDDemuxFFmpeg::CDVDDemuxFFmpeg() : m_currentPts(NOPTS_VALUE), m_pkt(av_packet_alloc()) {}

CDVDDemuxFFmpeg::~CDVDDemuxFFmpeg()
{
  // Dispose still unreferences m_pkt, so the packet is freed after it.
  Dispose();
  av_packet_free(&m_pkt);
}

// Returns the name unchanged or, if it could leave the font folder, an empty string. "a.ttf"
// passes, "../a.ttf" is refused for its slash. Names are refused rather than repaired, so two
// different names cannot end up as one.
std::string CDVDDemuxFFmpeg::FontFileName(const std::string& containerName)
{
  if (containerName.empty() || containerName == "." || containerName == "..")
    return "";
  // Read as unsigned, the bytes of a UTF-8 name lie above 0x7f; as signed values they would be
  // negative and fail the control-character test.
  for (const unsigned char c : containerName)
  {
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':')
      return "";
  }
  return containerName;
}

void CDVDDemuxFFmpeg::SetTimeout(unsigned int ms)
{
  // An absolute time, so the repeated polls by FFmpeg need just a comparison.
  m_timeoutAt = NowMs() + ms;
}

void CDVDDemuxFFmpeg::ClearTimeout()
{
  // 0 stands for no deadline. Without this, a deadline left from Open would stop later reads in
  // mid-play.
  m_timeoutAt = 0;
}

bool CDVDDemuxFFmpeg::Aborted()
{
  // Read once into a local, so both tests below see the same value even if Abort changes it in
  // between.
  const int64_t at = m_timeoutAt;
  if (at != 0 && NowMs() >= at)
    return true;
  // The cast gives null for other input types and for a missing input, so both simply count as not
  // aborted.
  auto* ffmpegInput = dynamic_cast<CDVDInputStreamFFmpeg*>(m_pInput);
  return ffmpegInput && ffmpegInput->Aborted();
}

int CDVDDemuxFFmpeg::ReadInput(uint8_t* buf, int size)
{
  // Without an input the answer is -1, which ReadCallback turns into an I/O error.
  return m_pInput ? m_pInput->Read(buf, size) : -1;
}

int64_t CDVDDemuxFFmpeg::SeekInput(int64_t offset, int whence)
{
  if (!m_pInput)
    return -1;
  // AVSEEK_SIZE is a question about the length, not a position, and must not reach the input as a
  // seek mode. AVSEEK_FORCE is a hint flag for FFmpeg and is masked off for the same reason.
  if (whence == AVSEEK_SIZE)
    return m_pInput->GetLength();
  return m_pInput->Seek(offset, whence & ~AVSEEK_FORCE);
}

void CDVDDemuxFFmpeg::Abort()
{
  // A nonzero deadline that has long passed: Aborted turns true at the next poll. It holds until
  // SetTimeout or ClearTimeout overwrites it.
  m_timeoutAt = 1;
}

// A result of 0 or more means that m_pkt holds data not yet handed out. Setting -1 makes the next
// Read fetch a new packet, so it must run wherever the position changes.
void CDVDDemuxFFmpeg::ResetPending()
{
  if (m_pktResult >= 0)
    av_packet_unref(m_pkt);
  m_pktResult = -1;
}

// Opens the URL with FFmpeg's own protocols. The result is the same in the return value and in
// opened. After a failure m_pFormatContext is null, as FFmpeg frees a context it could not open.
bool CDVDDemuxFFmpeg::OpenNetwork(const char* preset, bool& opened)
{
  // A null format leaves the choice to FFmpeg's own probing.
  const AVInputFormat* format = preset ? av_find_input_format(preset) : nullptr;
  CURL url = m_pInput->GetURL();
  std::string file = m_pInput->GetFileName();
  AVDictionary* options = NetworkOptions(url);
  opened = false;

  // An mms address is tried over HTTP (mmsh) first and then over TCP (mmst).
  if (url.IsProtocol("mms"))
  {
    CURL mmsh(url);
    mmsh.SetProtocol("mmsh");
    // The player's own protocol options are part of the URL text and would otherwise be sent to
    // the server as part of the address.
    mmsh.SetProtocolOptions("");
    // avformat_open_input takes entries out of the dictionary it gets, so the first attempt works
    // on a copy and the second still finds the full set.
    AVDictionary* copy = nullptr;
    av_dict_copy(&copy, options, 0);
    if (avformat_open_input(&m_pFormatContext, mmsh.Get().c_str(), format, &copy) >= 0)
    {
      av_dict_free(&copy);
      av_dict_free(&options);
      opened = true;
      return true;
    }
    av_dict_free(&copy);
    // avformat_open_input frees the context on failure.
    m_pFormatContext = avformat_alloc_context();
    if (!m_pFormatContext)
    {
      av_dict_free(&options);
      return false;
    }
    // The replacement context starts empty; without the callback the second attempt would ignore
    // the timeout and Abort.
    m_pFormatContext->interrupt_callback = {InterruptCallback, this};
    url.SetProtocol("mmst");
    file = url.Get();
  }

  const int result = avformat_open_input(&m_pFormatContext, file.c_str(), format, &options);
  av_dict_free(&options);
  if (result < 0)
  {
    // The address may carry a user name and password, so just its redacted form is logged.
    CLog::Log(LOGDEBUG, "Error, could not open file %s", CURL::GetRedacted(file).c_str());
    return false;
  }
  opened = true;
  return true;
}

// Opens the container on top of the player's input. On failure it leaves its I/O context in place
// for Dispose, which Open calls in that case.
bool CDVDDemuxFFmpeg::OpenThroughInput(const char* preset)
{
  const std::string file = m_pInput->GetFileName();
  const std::string content = m_pInput->GetContent();
  const std::string lowerContent = Lower(content);

  // FFmpeg may replace or free this buffer, so it has to come from av_malloc and not from new.
  auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
  if (!buffer)
    return false;
  m_ioContext = avio_alloc_context(buffer, IoBufferSize, 0, this, ReadCallback, nullptr,
                                   SeekCallback);
  if (!m_ioContext)
  {
    // The buffer is still ours until the context has been created.
    av_free(buffer);
    return false;
  }
  int blockSize = m_pInput->GetBlockSize();
  // Rounds the buffer down to whole blocks: blocks of 188 bytes give 32768 - 56 = 32712. A block
  // larger than the buffer gives 0, which sets no packet size.
  if (blockSize > 0)
    blockSize = IoBufferSize - IoBufferSize % blockSize;
  m_ioContext->max_packet_size = blockSize > 0 ? blockSize : 0;
  // An input that cannot seek is marked as such, so that FFmpeg reads forward and does not jump
  // around for indexes.
  if (m_pInput->Seek(0, SEEK_POSSIBLE) == 0)
    m_ioContext->seekable = 0;

  const AVInputFormat* format = preset ? av_find_input_format(preset) : nullptr;
  // Headerless samples cannot be recognised by probing, so the content type decides and overrides
  // the preset.
  if (TextUtils::StartsWith(lowerContent, "audio/l16"))
    format = av_find_input_format("s16be");

  if (!format)
  {
    const bool spdifOnly = content == "audio/x-spdif-compressed";
    if (!spdifOnly)
    {
      // The return value is not needed: when nothing matches, format stays null and is dealt with
      // below. The bytes read for the probe remain available to the later open.
      av_probe_input_buffer(m_ioContext, &format, file.c_str(), nullptr, 0, 0);
    }
    // A wav may carry DTS or S/PDIF frames in place of plain samples. Played as PCM they would be
    // noise, so the payload gets a probe of its own.
    if (spdifOnly || (format && std::strcmp(format->name, "wav") == 0))
    {
      const int size = m_ioContext->max_packet_size
                           ? m_ioContext->max_packet_size
                           : std::min(m_ioContext->buffer_size, IoBufferSize);
      // FFmpeg's probes may read past the given length, so the buffer ends in zeroed padding that
      // is not counted in the size.
      std::vector<uint8_t> probe(static_cast<size_t>(size) + AVPROBE_PADDING_SIZE, 0);
      const int got = avio_read(m_ioContext, probe.data(), size);
      // Back to the start, since the demuxer opened below needs the header that was just consumed.
      avio_seek(m_ioContext, 0, SEEK_SET);
      if (got <= 0)
      {
        CLog::Log(LOGERROR, "%s - error reading from input stream, %s", "CDVDDemuxFFmpeg::Open",
                  CURL::GetRedacted(file).c_str());
        return false;
      }
      // 5.1 keeps each demuxer's own probe private; the nearest public form
      // asks all of them and takes spdif or dts when one of them wins. A
      // wav header would win over any payload, so a wav is probed from its
      // data on. 5.1's wav demuxer probes its PCM payload by itself as
      // well, so the setting that ignores DTS in wav only skips this step.
      if (spdifOnly || !CAdvancedSettings::GetInstance().audioDvdplayerIgnoreDtsInWav)
      {
        int offset = 0;
        if (!spdifOnly)
        {
          const auto begin = probe.begin();
          const auto end = begin + got;
          const auto data = std::search(begin, end, WavData, WavData + 4);
          // The payload starts after the four letters and a four-byte length: with "data" at byte
          // 36 the probe begins at 44. At least one byte must follow, or the whole buffer is
          // probed.
          if (data != end && end - data > 8)
            offset = static_cast<int>(data - begin) + 8;
        }
        // The length shrinks by the offset, so the probe sees just the bytes really read.
        AVProbeData data{file.c_str(), probe.data() + offset, got - offset, nullptr};
        int score = 0;
        const AVInputFormat* best = av_probe_input_format3(&data, 1, &score);
        // The score must pass a quarter of the maximum, so 26 out of 100 is enough and 25 is not.
        // For a wav, another winner leaves the wav format in force; for declared S/PDIF content it
        // ends the open.
        if (best && score > AVPROBE_SCORE_MAX / 4 &&
            (std::strcmp(best->name, "spdif") == 0 || std::strcmp(best->name, "dts") == 0))
          format = best;
        else if (spdifOnly)
        {
          CLog::Log(LOGDEBUG, "%s - not spdif or dts file, fallbacking", "CDVDDemuxFFmpeg::Open");
          return false;
        }
      }
    }
    if (!format)
    {
      // The last resort when probing found nothing: the server's content type.
      if (content == "audio/aacp" || content == "audio/aac")
        format = av_find_input_format("aac");
      else if (content == "video/flv" || content == "video/x-flv")
        format = av_find_input_format("flv");
    }
    if (!format)
    {
      CLog::Log(LOGERROR, "%s - error probing input format, %s", "CDVDDemuxFFmpeg::Open",
                CURL::GetRedacted(file).c_str());
      return false;
    }
    if (format->name)
      CLog::Log(LOGDEBUG, "%s - probing detected format [%s]", "CDVDDemuxFFmpeg::Open",
                format->name);
    else
      CLog::Log(LOGDEBUG, "%s - probing detected unnamed format", "CDVDDemuxFFmpeg::Open");
  }
  // With pb set before the open, FFmpeg reads through the callbacks and uses the file name just as
  // a hint. It also leaves the freeing of this context to us.
  m_pFormatContext->pb = m_ioContext;

  AVDictionary* options = nullptr;
  // Playlist and reference formats open what they name with FFmpeg's own
  // protocols; a document that came over the network names no local file.
  av_dict_set(&options, "protocol_whitelist",
              PathUtils::IsInternetStream(file, false) ? NetworkProtocols
                                                       : "file,http,https,tls,tcp,crypto",
              0);
  if (format->name &&
      (std::strcmp(format->name, "mp3") == 0 || std::strcmp(format->name, "mp2") == 0))
  {
    CLog::Log(LOGDEBUG, "%s - setting usetoc to 0 for accurate VBR MP3 seek",
              "CDVDDemuxFFmpeg::Open");
    av_dict_set(&options, "usetoc", "0", 0);
  }
  // Stereo at 44100 Hz is assumed unless the content type says otherwise.
  if (TextUtils::StartsWith(lowerContent, "audio/l16"))
  {
    int channels = 2;
    int samplerate = 44100;
    GetL16Parameters(file, channels, samplerate);
    av_dict_set_int(&options, "channels", channels, 0);
    av_dict_set_int(&options, "sample_rate", samplerate, 0);
  }
  const int result = avformat_open_input(&m_pFormatContext, file.c_str(), format, &options);
  av_dict_free(&options);
  if (result < 0)
  {
    CLog::Log(LOGERROR, "%s - Error, could not open file %s", "CDVDDemuxFFmpeg::Open",
              CURL::GetRedacted(file).c_str());
    return false;
  }
  return true;
}

// Prepares the demuxer for one input. A failure after the input was accepted goes through Dispose.
// With fileinfo set, an MPEG-TS keeps its streams from being deferred, as a caller after details
// needs them at once.
bool CDVDDemuxFFmpeg::Open(CDVDInputStream* input, bool streamInfo, bool fileinfo)
{
  m_streaminfo = streamInfo;
  m_currentPts = NOPTS_VALUE;
  m_startTrims.clear();
  m_speed = 1000;
  // UINT32_MAX means that no program is selected and all streams of the file count.
  m_program = UINT32_MAX;
  if (!input)
    return false;

  m_pInput = input;
  const std::string file = m_pInput->GetFileName();
  const char* preset = nullptr;
  const std::string content = Lower(m_pInput->GetContent());
  // These types name their format, so the probe is skipped.
  if (content == "video/x-vobsub" || content == "video/x-dvd-mpeg")
    preset = "mpeg";
  else if (content == "video/mp2t")
    preset = "mpegts";
  else if (content == "multipart/x-mixed-replace")
    preset = "mjpeg";

  // Allocated here rather than by avformat_open_input, so the interrupt callback is in place
  // before the first byte is read.
  m_pFormatContext = avformat_alloc_context();
  if (!m_pFormatContext)
  {
    Dispose();
    return false;
  }
  m_pFormatContext->interrupt_callback = {InterruptCallback, this};
  SetTimeout(OpenTimeoutMs);

  // A damaged header can ask FFmpeg for gigabytes in one block; no stream
  // this player opens needs a block anywhere near 256 MiB.
  av_max_alloc(size_t{256} << 20);

  bool opened = false;
  if (m_pInput->IsStreamType(INPUT_TYPE_FFMPEG))
    OpenNetwork(preset, opened);
  else
    opened = OpenThroughInput(preset);
  if (!opened)
  {
    // A failed avformat_open_input has freed the context already.
    Dispose();
    return false;
  }

  // A setting of 0 turns off the frames FFmpeg would otherwise read to work out the frame rate.
  if (CAdvancedSettings::GetInstance().videoFpsDetect == 0)
    m_pFormatContext->fps_probe_size = 0;

  const char* formatName = m_pFormatContext->iformat ? m_pFormatContext->iformat->name : nullptr;
  const bool isMpegts = formatName && std::strcmp(formatName, "mpegts") == 0;
  bool skipCreateStreams = false;
  // Such a picture stream has no end and cannot be rewound, so the analysis is cut to 500000 µs,
  // half a second.
  if (formatName && std::strcmp(formatName, "mjpeg") == 0 && m_ioContext && !m_ioContext->seekable)
    av_opt_set_int(m_pFormatContext, "analyzeduration", 500000, 0);
  // A transport stream starts fast: a short analysis, with the records created once the video size
  // is known. Other formats are always analysed in full, whatever the caller asked for.
  if (isMpegts && !fileinfo && !m_pInput->IsStreamType(INPUT_TYPE_BLURAY))
  {
    av_opt_set_int(m_pFormatContext, "analyzeduration", 500000, 0);
    m_checkvideo = true;
    skipCreateStreams = true;
  }
  else if (!isMpegts)
    m_streaminfo = true;

  // FFmpeg names this demuxer "matroska,webm", so the first eight letters are compared.
  m_bMatroska = formatName && std::strncmp(formatName, "matroska", 8) == 0;
  m_bAVI = formatName && std::strcmp(formatName, "avi") == 0;

  if (m_streaminfo)
  {
    // No DTS decoder of another name exists in Debian's FFmpeg, so the
    // analysis keeps FFmpeg's own choice.
    if (m_pInput->IsStreamType(INPUT_TYPE_DVD))
      av_opt_set_int(m_pFormatContext, "analyzeduration", 500000, 0);
    CLog::Log(LOGDEBUG, "%s - avformat_find_stream_info starting", "CDVDDemuxFFmpeg::Open");
    // A failed analysis is fatal except for discs, a lone AC-3 stream and a transport stream with
    // deferred video, where the codec ids found so far are enough to go on.
    if (avformat_find_stream_info(m_pFormatContext, nullptr) < 0)
    {
      CLog::Log(LOGWARNING, "could not find codec parameters for %s",
                CURL::GetRedacted(file).c_str());
      const bool singleAc3 = m_pFormatContext->nb_streams == 1 &&
                             m_pFormatContext->streams[0]->codecpar->codec_id == AV_CODEC_ID_AC3;
      if (!m_pInput->IsStreamType(INPUT_TYPE_DVD) && !m_pInput->IsStreamType(INPUT_TYPE_BLURAY) &&
          !singleAc3 && !m_checkvideo)
      {
        Dispose();
        return false;
      }
    }
    CLog::Log(LOGDEBUG, "%s - av_find_stream_info finished", "CDVDDemuxFFmpeg::Open");
    if (m_checkvideo)
    {
      // 5.1 has no public way to refetch the extra data from a packet, so
      // only the size is learnt again, from the first decodable picture.
      for (unsigned int i = 0; i < m_pFormatContext->nb_streams; ++i)
      {
        AVCodecParameters* par = m_pFormatContext->streams[i]->codecpar;
        // A width of 0 marks the size as unknown: IsVideoReady then holds the other packets back
        // until ParsePacket has decoded a size.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO)
          par->width = 0;
      }
    }
  }
  else
  {
    // Program 0 in a file that lists no programs yet means waiting. IsProgramChange stays false
    // until the first program table arrives and then reports a change, on which Read creates the
    // streams.
    m_program = 0;
    m_checkvideo = true;
    skipCreateStreams = true;
  }

  ClearTimeout();
  // In this mode a read may return EAGAIN instead of blocking; Read turns that into an empty
  // packet.
  m_pFormatContext->flags |= AVFMT_FLAG_NONBLOCK;
  av_dump_format(m_pFormatContext, 0, CURL::GetRedacted(file).c_str(), 0);
  UpdateCurrentPTS();

  if (!skipCreateStreams || m_pFormatContext->nb_programs > 0)
    CreateStreams();
  // No records yet, so the waiting state described above is entered here as well.
  if (skipCreateStreams && m_streams.empty())
    m_program = 0;
  return true;
}

// Releases everything Open set up and may be called in a half-open state, as each part is tested
// first. The input is let go but not deleted.
void CDVDDemuxFFmpeg::Dispose()
{
  // The pending packet's data is dropped before the format context is closed.
  ResetPending();
  for (auto& [index, context] : m_probeDecoders)
    avcodec_free_context(&context);
  m_probeDecoders.clear();

  if (m_pFormatContext)
  {
    // A demuxer that put its own byte context in place of ours leaves that one to be freed below.
    if (m_ioContext && m_pFormatContext->pb && m_pFormatContext->pb != m_ioContext)
    {
      CLog::Log(LOGWARNING, "CDVDDemuxFFmpeg::Dispose - demuxer changed our byte context behind "
                            "our back, possible memleak");
      m_ioContext = m_pFormatContext->pb;
    }
    // Closing does not free a byte context supplied from outside, so that follows separately.
    avformat_close_input(&m_pFormatContext);
  }
  if (m_ioContext)
  {
    // FFmpeg may have swapped the buffer allocated at the start, so the current one is freed
    // through the context. Freeing the context alone would leak it.
    av_freep(&m_ioContext->buffer);
    avio_context_free(&m_ioContext);
  }
  m_pFormatContext = nullptr;
  m_speed = 1000;
  m_checkvideo = false;
  m_bMatroska = false;
  m_bAVI = false;
  m_program = UINT32_MAX;
  DisposeStreams();
  m_pInput = nullptr;
}

// m_stream_index holds iterators into m_streams, so the two are always emptied together. Pointers
// handed out by GetStream are invalid from here on.
void CDVDDemuxFFmpeg::DisposeStreams()
{
  for (auto& [index, stream] : m_streams)
    delete stream;
  m_streams.clear();
  m_stream_index.clear();
}

void CDVDDemuxFFmpeg::Reset()
{
  // Dispose clears m_pInput, so the input is remembered for the reopening.
  CDVDInputStream* input = m_pInput;
  const bool streamInfo = m_streaminfo;
  Dispose();
  Open(input, streamInfo, false);
}

// Drops what FFmpeg has buffered along with the pending packet. It takes no lock of its own; Read
// calls it with the lock held.
void CDVDDemuxFFmpeg::Flush()
{
  if (m_pFormatContext)
    avformat_flush(m_pFormatContext);
  m_currentPts = NOPTS_VALUE;
  ResetPending();
}

double CDVDDemuxFFmpeg::RelativeToStart(double seconds, double startSeconds)
{
  // With a start of 10 s, a time of 12 s becomes 2 s and 9.7 s becomes 0. A time of 5 s lies too
  // far before the start and is taken as already counted from zero, so it stays 5 s.
  if (seconds > startSeconds)
    return (seconds - startSeconds) * TIME_BASE;
  // Up to half a second before the start counts as the start.
  if (seconds + 0.5 > startSeconds)
    return 0.0;
  return seconds * TIME_BASE;
}

// Note the order of the arguments, denominator first. 180000 ticks of 1/90000 s are 2 s; with a
// container start of 0.5 s the result is 1500000 µs. A missing pts or a zero denominator yields
// NOPTS_VALUE.
double CDVDDemuxFFmpeg::ConvertTimestamp(int64_t pts, int den, int num)
{
  if (pts == AV_NOPTS_VALUE || den == 0)
    return NOPTS_VALUE;

  const double timestamp = static_cast<double>(pts) * num / den;
  double starttime = 0.0;
  // An input with menus supplies its own correction, which takes the place of the container's
  // start time.
  auto* menus = dynamic_cast<CDVDInputStream::IMenus*>(m_pInput);
  if (menus)
    starttime = menus->GetTimeStampCorrection() / TIME_BASE;
  else if (m_pFormatContext && m_pFormatContext->start_time != AV_NOPTS_VALUE)
    starttime = static_cast<double>(m_pFormatContext->start_time) / AV_TIME_BASE;

  return RelativeToStart(timestamp, starttime);
}

void CDVDDemuxFFmpeg::UpdateCurrentPTS()
{
  // 5.1 keeps a stream's current dts private: the position is learnt from
  // the next packet's dts instead (Read).
  m_currentPts = NOPTS_VALUE;
}

// Compares the published records with the program's current streams: a changed count, an unknown
// index or another codec means that CreateStreams has to run again.
bool CDVDDemuxFFmpeg::IsProgramChange()
{
  if (m_program == UINT32_MAX)
    return false;
  // No program table has arrived yet, so there is nothing to compare.
  if (m_program == 0 && m_pFormatContext->nb_programs == 0)
    return false;
  // The selected program is gone from the list. The test also keeps the array access below in
  // range.
  if (m_program >= m_pFormatContext->nb_programs)
    return true;
  const AVProgram* program = m_pFormatContext->programs[m_program];
  if (program->nb_stream_indexes != m_streams.size())
    return true;
  for (unsigned int i = 0; i < program->nb_stream_indexes; ++i)
  {
    const int index = static_cast<int>(program->stream_index[i]);
    const auto found = m_streams.find(index);
    if (found == m_streams.end() ||
        found->second->codec != m_pFormatContext->streams[index]->codecpar->codec_id)
      return true;
  }
  return false;
}

// Tells Read whether packets may go out. It waits for one video stream with a known width and
// pixel format, but a selection without video, such as radio, is ready at once.
bool CDVDDemuxFFmpeg::IsVideoReady()
{
  if (!m_checkvideo)
    return true;
  if (m_program == 0 && m_pFormatContext->nb_programs == 0)
    return false;

  bool hasVideo = false;
  auto qualifies = [this, &hasVideo](unsigned int index) {
    const AVCodecParameters* par = m_pFormatContext->streams[index]->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO)
      return false;
    hasVideo = true;
    return par->width > 0 && par->format != AV_PIX_FMT_NONE;
  };
  if (m_program != UINT32_MAX && m_program < m_pFormatContext->nb_programs)
  {
    // With a program selected just its own streams count; a video of another program would
    // otherwise open or block the gate.
    const AVProgram* program = m_pFormatContext->programs[m_program];
    for (unsigned int i = 0; i < program->nb_stream_indexes; ++i)
    {
      if (qualifies(program->stream_index[i]))
        return true;
    }
  }
  else
  {
    for (unsigned int i = 0; i < m_pFormatContext->nb_streams; ++i)
    {
      if (qualifies(i))
        return true;
    }
  }
  return !hasVideo;
}

// Rebuilds the records from scratch. A program without streams is not used: the first one that has
// some takes its place, and if there is none, all streams of the file are published.
void CDVDDemuxFFmpeg::CreateStreams(unsigned int program)
{
  DisposeStreams();

  if (m_pFormatContext->nb_programs)
  {
    if (program < m_pFormatContext->nb_programs &&
        m_pFormatContext->programs[program]->nb_stream_indexes > 0)
      m_program = program;
    else
    {
      m_program = UINT32_MAX;
      for (unsigned int i = 0; i < m_pFormatContext->nb_programs; ++i)
      {
        if (m_pFormatContext->programs[i]->nb_stream_indexes > 0)
        {
          m_program = i;
          break;
        }
      }
    }
  }
  else
    m_program = UINT32_MAX;

  if (m_program != UINT32_MAX)
  {
    for (unsigned int i = 0; i < m_pFormatContext->nb_programs; ++i)
    {
      // FFmpeg then drops the other programs' packets itself.
      if (i != m_program)
        m_pFormatContext->programs[i]->discard = AVDISCARD_ALL;
    }
    const AVProgram* selected = m_pFormatContext->programs[m_program];
    for (unsigned int i = 0; i < selected->nb_stream_indexes; ++i)
      AddStream(static_cast<int>(selected->stream_index[i]));
    return;
  }
  for (unsigned int i = 0; i < m_pFormatContext->nb_streams; ++i)
    AddStream(static_cast<int>(i));
}

// Stores a font embedded in the file in the temporary font folder. Failures are not reported to
// the caller: the stream is still added, just without the font.
void CDVDDemuxFFmpeg::SaveFontAttachment(AVStream* stream)
{
  XFILE::CDirectory::Create(FontFolder);
  const AVDictionaryEntry* name = av_dict_get(stream->metadata, "filename", nullptr, 0);
  if (!name || !name->value)
  {
    CLog::Log(LOGERROR, "%s: TTF attachment has no name", "CDVDDemuxFFmpeg::AddStream");
    return;
  }
  // The name comes from the container: a path in it would write elsewhere.
  const std::string fileName = FontFileName(name->value);
  if (fileName.empty())
  {
    CLog::Log(LOGERROR, "%s: font attachment name refused", "CDVDDemuxFFmpeg::AddStream");
    return;
  }
  const AVCodecParameters* par = stream->codecpar;
  if (!par->extradata || par->extradata_size <= 0)
    return;
  const std::string path = std::string(FontFolder) + fileName;
  XFILE::CFile file;
  if (!file.OpenForWrite(path, false))
    return;
  const ssize_t written = file.Write(par->extradata, static_cast<size_t>(par->extradata_size));
  file.Close();
  // A short write would leave a damaged font behind, so the file is removed again.
  if (written != par->extradata_size)
  {
    XFILE::CFile::Delete(path);
    CLog::Log(LOGDEBUG, "%s: Error saving font file \"%s\"", "CDVDDemuxFFmpeg::AddStream",
              path.c_str());
  }
}

// Builds a record from FFmpeg's parameters and files it under the stream index. Read calls it
// again when the parameters change, and the new record then replaces the old one. An index outside
// the file gives null.
CDemuxStream* CDVDDemuxFFmpeg::AddStream(int streamIdx)
{
  if (!m_pFormatContext || streamIdx < 0 ||
      static_cast<unsigned int>(streamIdx) >= m_pFormatContext->nb_streams)
    return nullptr;
  AVStream* pStream = m_pFormatContext->streams[streamIdx];
  AVCodecParameters* par = pStream->codecpar;
  const bool dvd = m_pInput && m_pInput->IsStreamType(INPUT_TYPE_DVD);
  CDemuxStream* stream = nullptr;

  // Each case creates the matching record type; the fields common to them all are filled in after
  // the switch.
  switch (par->codec_type)
  {
    case AVMEDIA_TYPE_VIDEO:
    {
      auto* st = new CDemuxStreamVideoFFmpeg(this, pStream);
      stream = st;
      const char* formatName = m_pFormatContext->iformat->name;
      st->variableFrameRate = std::strcmp(formatName, "flv") == 0;
      st->ptsInvalid = m_bAVI && par->codec_id == AV_CODEC_ID_H264;
      // Matroska prefers the average rate; the guessed base rate is the fallback and serves the
      // other containers. A zero on either side counts as absent, so no 0 divisor is published.
      if (m_bMatroska && pStream->avg_frame_rate.den && pStream->avg_frame_rate.num)
      {
        st->fpsRate = pStream->avg_frame_rate.num;
        st->fpsScale = pStream->avg_frame_rate.den;
      }
      else if (pStream->r_frame_rate.den && pStream->r_frame_rate.num)
      {
        st->fpsRate = pStream->r_frame_rate.num;
        st->fpsScale = pStream->r_frame_rate.den;
      }
      if (pStream->r_frame_rate.den && pStream->r_frame_rate.num)
      {
        st->baseFpsRate = pStream->r_frame_rate.num;
        st->baseFpsScale = pStream->r_frame_rate.den;
      }
      // 5.1 does not say how many frames the analysis decoded, so a DVD's
      // rate is kept as FFmpeg found it.
      st->width = par->width;
      st->height = par->height;

      // 0/1 stands for unknown; its denominator keeps the division further down valid and leaves
      // the aspect at 0.
      AVRational aspect{0, 1};
      if (m_bMatroska && pStream->sample_aspect_ratio.num)
      {
        aspect = pStream->sample_aspect_ratio;
        st->forcedAspect = true;
      }
      else
      {
        const AVRational sar = pStream->sample_aspect_ratio;
        // 1:1 and the forms with a zero count as not stated by the container, so the codec's ratio
        // is used if it has one.
        const bool unset = (sar.num == 1 && sar.den == 1) || (sar.num == 0 && sar.den == 1) ||
                           (sar.num == 1 && sar.den == 0) || (sar.num == 0 && sar.den == 0);
        if (unset && par->sample_aspect_ratio.num)
          aspect = par->sample_aspect_ratio;
        else if (sar.num)
        {
          aspect = sar;
          st->forcedAspect = true;
        }
        else
          st->forcedAspect = true;
      }
      // From pixel shape to picture shape: 16:15 pixels at 720x576 give 1.0667 * 720 / 576 =
      // 1.333.
      if (par->height > 0 && aspect.den)
        st->aspect = static_cast<float>(av_q2d(aspect) * par->width / par->height);

      const std::string rotate = Metadata(pStream->metadata, "rotate");
      if (!rotate.empty())
        st->orientation = std::atoi(rotate.c_str());
      else
      {
        size_t size = 0;
        const uint8_t* matrix = av_stream_get_side_data(pStream, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (matrix && size >= 9 * sizeof(int32_t))
        {
          // FFmpeg's angle runs counterclockwise, the record's clockwise, hence the minus sign. 90
          // becomes -90 and then 270 after rounding and wrapping into 0 to 359.
          const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
          int degrees = static_cast<int>(angle < 0 ? angle - 0.5 : angle + 0.5) % 360;
          st->orientation = degrees < 0 ? degrees + 360 : degrees;
        }
      }
      st->bitsPerPixel = par->bits_per_coded_sample;
      st->stereoMode = StereoModeFromMetadata(pStream->metadata);
      // The mode may be tagged on the whole file instead of the stream.
      if (st->stereoMode.empty())
        st->stereoMode = StereoModeFromMetadata(m_pFormatContext->metadata);

      // 0x1E0 has E in its second hex digit, which marks a DVD's video. The parameters are changed
      // before the shared fields are copied below, so the record gets the MPEG-2 id as well.
      if (dvd && par->codec_id == AV_CODEC_ID_PROBE && ((pStream->id >> 4) & 0xF) == 0xE)
      {
        CLog::Log(LOGERROR, "%s - AV_CODEC_ID_PROBE detected, forcing AV_CODEC_ID_MPEG2VIDEO",
                  "CDVDDemuxFFmpeg::AddStream");
        par->codec_id = AV_CODEC_ID_MPEG2VIDEO;
        par->codec_tag = MKTAG('M', 'P', '2', 'V');
      }
      break;
    }
    case AVMEDIA_TYPE_AUDIO:
    {
      auto* st = new CDemuxStreamAudioFFmpeg(this, pStream);
      stream = st;
      st->channels = par->ch_layout.nb_channels;
      st->sampleRate = par->sample_rate;
      st->blockAlign = par->block_align;
      st->bitRate = static_cast<int>(par->bit_rate);
      // The true sample depth is preferred, as 24-bit audio may be coded in wider units; the coded
      // depth is the fallback.
      st->bitsPerSample = par->bits_per_raw_sample ? par->bits_per_raw_sample
                                                   : par->bits_per_coded_sample;
      st->m_description = Metadata(pStream->metadata, "title");
      break;
    }
    case AVMEDIA_TYPE_DATA:
      stream = new CDemuxStream();
      stream->type = STREAMTYPE_DATA;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
    {
      // With the setting off, teletext is published as an ordinary subtitle stream.
      if (par->codec_id == AV_CODEC_ID_DVB_TELETEXT &&
          CSettings::Get().GetBool("videoplayer.teletextenabled"))
      {
        stream = new CDemuxStreamTeletext();
        break;
      }
      auto* st = new CDemuxStreamSubtitleFFmpeg(this, pStream);
      stream = st;
      st->m_description = Metadata(pStream->metadata, "title");
      break;
    }
    case AVMEDIA_TYPE_ATTACHMENT:
      if (par->codec_id == AV_CODEC_ID_TTF || par->codec_id == AV_CODEC_ID_OTF)
        SaveFontAttachment(pStream);
      stream = new CDemuxStream();
      break;
    default:
      stream = new CDemuxStream();
      break;
  }

  stream->codec = par->codec_id;
  stream->codecTag = par->codec_tag;
  stream->profile = par->profile;
  stream->level = par->level;
  stream->source = SOURCE_FROM_DEMUXER;
  stream->demuxerData = pStream;
  stream->flags = pStream->disposition;
  const std::string language = Metadata(pStream->metadata, "language");
  // At most three letters are copied, and the fourth byte is always the terminator, so a longer
  // tag is cut.
  std::strncpy(stream->language, language.c_str(), 3);
  stream->language[3] = '\0';
  // Attachments and unknown streams keep the type NONE, so a font's bytes are not copied into the
  // record.
  if (stream->type != STREAMTYPE_NONE && par->extradata && par->extradata_size > 0)
  {
    stream->extraSize = static_cast<unsigned int>(par->extradata_size);
    // A copy of its own, because FFmpeg frees its extra data when the context closes.
    stream->extraData = new uint8_t[stream->extraSize];
    std::memcpy(stream->extraData, par->extradata, stream->extraSize);
  }
  stream->physicalId = dvd ? DvdPhysicalId(par->codec_id, pStream->id) : pStream->id;

  const auto found = m_streams.find(streamIdx);
  if (found != m_streams.end())
  {
    // A recreated record keeps its id and counts the change for the player.
    stream->id = found->second->id;
    stream->changes = found->second->changes + 1;
    // The old record dies here, so a pointer got from GetStream must be fetched again. The entry
    // in m_stream_index stays valid, because just the mapped value is exchanged.
    delete found->second;
    found->second = stream;
  }
  else
  {
    // The id is the position in m_stream_index, so it follows the order of adding and may differ
    // from FFmpeg's stream index.
    stream->id = static_cast<int>(m_stream_index.size());
    m_stream_index.push_back(m_streams.emplace(streamIdx, stream).first);
  }
  if (CAdvancedSettings::GetInstance().logLevel > LOG_LEVEL_NORMAL)
    CLog::Log(LOGDEBUG, "CDVDDemuxFFmpeg::AddStream(%d, ...) -> %d", streamIdx, stream->id);
  return stream;
}

// Learns the size of a video by decoding with a small private decoder until one appears. The
// result is written into the stream's parameters, where IsVideoReady and the checks in Read pick
// it up.
void CDVDDemuxFFmpeg::ParsePacket(AVPacket* pkt)
{
  AVStream* st = m_pFormatContext->streams[pkt->stream_index];
  AVCodecParameters* par = st->codecpar;
  // 5.1 parses every stream that needs it by itself and keeps the parsers'
  // split private; only the size of a deferred video stream is learnt here.
  if (par->codec_type != AVMEDIA_TYPE_VIDEO || (par->width > 0 && par->format != AV_PIX_FMT_NONE))
    return;

  // A reference into the map: the decoder created below is stored there and reused for the
  // stream's next packets.
  AVCodecContext*& context = m_probeDecoders[pkt->stream_index];
  if (!context)
  {
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVDictionary* options = nullptr;
    // One thread, since frame threading would delay the first picture.
    av_dict_set(&options, "threads", "1", 0);
    if (!context || avcodec_parameters_to_context(context, par) < 0 ||
        avcodec_open2(context, codec, &options) < 0)
    {
      CLog::Log(LOGERROR, "CDVDDemuxFFmpeg::ParsePacket() unable to open codec %d", par->codec_id);
      avcodec_free_context(&context);
      // The entry is removed, so the next packet tries again. The reference is dead after this,
      // hence the return.
      m_probeDecoders.erase(pkt->stream_index);
      av_dict_free(&options);
      return;
    }
    av_dict_free(&options);
    // The size is wanted, not the pixels, so the costly steps are skipped.
    context->skip_idct = AVDISCARD_ALL;
    context->skip_loop_filter = AVDISCARD_ALL;
  }

  // Decoding works on a clone, so m_pkt stays whole for Read to hand out.
  AVPacket* copy = av_packet_clone(pkt);
  AVFrame* frame = av_frame_alloc();
  if (copy && frame && avcodec_send_packet(context, copy) >= 0)
    avcodec_receive_frame(context, frame);
  // The context is asked rather than the frame: the headers may already have given the size before
  // a picture comes out.
  if (context->width > 0 && context->pix_fmt != AV_PIX_FMT_NONE)
  {
    par->width = context->width;
    par->height = context->height;
    par->format = context->pix_fmt;
  }
  av_frame_free(&frame);
  av_packet_free(&copy);
}

// The steps run in a fixed order: fetch or reuse a packet, handle errors and program changes, then
// copy and convert. After the lock is released, the record is brought up to date and the stream
// index replaced by its id.
DemuxPacket* CDVDDemuxFFmpeg::Read()
{
  DemuxPacket* pPacket = nullptr;
  {
    CScopedLock lock(m_critSection);
    if (!m_pFormatContext)
      return nullptr;
    // Once this flag is set FFmpeg stops calling ReadCallback. Clearing it lets reading go on in
    // an input that has grown.
    if (m_pFormatContext->pb)
      m_pFormatContext->pb->eof_reached = 0;

    // A packet left over from a program change is used first and not fetched again.
    if (m_pktResult < 0)
    {
      av_packet_unref(m_pkt);
      SetTimeout(ReadTimeoutMs);
      m_pktResult = av_read_frame(m_pFormatContext, m_pkt);
      ClearTimeout();
    }

    if (m_pktResult == AVERROR(EINTR) || m_pktResult == AVERROR(EAGAIN))
    {
      m_pktResult = -1;
      // Try again: an empty packet below.
    }
    else if (m_pktResult < 0)
    {
      // Flush also resets the stored result, so a later call asks FFmpeg again instead of
      // repeating the error.
      Flush();
      return nullptr;
    }
    else if (IsProgramChange())
    {
      // The packet stays pending for the next read.
      CreateStreams(m_program);
      // This packet has no payload, just the special id telling the player to fetch the streams
      // anew.
      pPacket = CDVDDemuxUtils::AllocateDemuxPacket(0);
      if (pPacket)
        pPacket->iStreamId = DMX_SPECIALID_STREAMCHANGE;
      return pPacket;
    }
    else if (m_pkt->size < 0 || m_pkt->stream_index < 0 ||
             static_cast<unsigned int>(m_pkt->stream_index) >= m_pFormatContext->nb_streams)
    {
      if (m_pFormatContext->pb && !m_pFormatContext->pb->eof_reached)
      {
        CLog::Log(LOGERROR, "CDVDDemuxFFmpeg::Read() no valid packet");
        Flush();
      }
      else
      {
        CLog::Log(LOGERROR, "CDVDDemuxFFmpeg::Read() returned invalid packet and eof reached");
        ResetPending();
        return nullptr;
      }
      ResetPending();
    }
    else
    {
      // Has to run before IsVideoReady, as this very packet may deliver the size that opens the
      // gate.
      ParsePacket(m_pkt);
      AVStream* stream = m_pFormatContext->streams[m_pkt->stream_index];
      bool outsideProgram = false;
      // A stream that belongs to no program, or to another one, is skipped while a program is
      // selected.
      if (m_program != UINT32_MAX && m_program < m_pFormatContext->nb_programs)
      {
        const AVProgram* program = m_pFormatContext->programs[m_program];
        outsideProgram = std::find(program->stream_index,
                                   program->stream_index + program->nb_stream_indexes,
                                   static_cast<unsigned int>(m_pkt->stream_index)) ==
                         program->stream_index + program->nb_stream_indexes;
      }
      // Teletext pages are a cache, not timed to the picture: a recording
      // may send them only once, before the video's size is known.
      const bool teletext = stream->codecpar->codec_id == AV_CODEC_ID_DVB_TELETEXT;
      if ((teletext || IsVideoReady()) && !outsideProgram)
        pPacket = CDVDDemuxUtils::AllocateDemuxPacket(m_pkt->size);
      if (pPacket)
      {
        // A time of 0 is the start, not a missing time (AV_NOPTS_VALUE).
        const AVCodecParameters* par = stream->codecpar;
        // One of the two times is kept for Matroska video: without a codec tag the pts, with one
        // the dts.
        if (m_bMatroska && par->codec_type == AVMEDIA_TYPE_VIDEO)
        {
          if (par->codec_tag == 0)
            m_pkt->dts = AV_NOPTS_VALUE;
          else
            m_pkt->pts = AV_NOPTS_VALUE;
        }
        // 5.1 dropped the packets' convergence duration: a text subtitle's
        // duration is the packet duration below.
        if (m_bAVI && par->codec_type == AVMEDIA_TYPE_VIDEO)
          m_pkt->pts = AV_NOPTS_VALUE;

        if (m_pkt->data && m_pkt->size > 0)
          std::memcpy(pPacket->pData, m_pkt->data, static_cast<size_t>(m_pkt->size));
        pPacket->iSize = m_pkt->size;
        // FFmpeg trims a stream's start on its first read only (Ogg): a seek
        // back to the start, as after probing, gets the same trim again.
        DemuxPacketTrim trim = CDVDDemuxUtils::TrimOf(m_pkt);
        // The trim is remembered under the pts it came with: a first packet at pts 0 with 312
        // samples to skip gets the 312 again when pts 0 returns without a trim. The table survives
        // Flush and is cleared by Open.
        StartTrim& start = m_startTrims[m_pkt->stream_index];
        if (trim.skipStart != 0 && start.skip == 0 && m_pkt->pts != AV_NOPTS_VALUE)
          start = {m_pkt->pts, trim.skipStart};
        else if (trim.skipStart == 0 && start.skip != 0 && m_pkt->pts == start.pts)
          trim.skipStart = start.skip;
        CDVDDemuxUtils::Trim(pPacket) = trim;
        pPacket->pts = ConvertTimestamp(m_pkt->pts, stream->time_base.den, stream->time_base.num);
        pPacket->dts = ConvertTimestamp(m_pkt->dts, stream->time_base.den, stream->time_base.num);
        // 3600 ticks of 1/90000 s are 40000 µs. No start time is subtracted, as this is a length
        // and not a position.
        pPacket->duration = stream->time_base.den
                                ? static_cast<double>(m_pkt->duration) * stream->time_base.num /
                                      stream->time_base.den * TIME_BASE
                                : 0.0;
        // The position moves forward with the highest dts of all streams; an earlier one from
        // another stream does not set it back.
        if (pPacket->dts != NOPTS_VALUE &&
            (m_currentPts == NOPTS_VALUE || pPacket->dts > m_currentPts))
          m_currentPts = pPacket->dts;

        if ((par->codec_type == AVMEDIA_TYPE_AUDIO || par->codec_type == AVMEDIA_TYPE_VIDEO) &&
            m_pkt->dts != AV_NOPTS_VALUE)
        {
          // From the start the packets' times count from (ConvertTimestamp),
          // or the time played would run past the length: a live stream
          // read without the analysis has no container start, while its
          // streams learn theirs from the first packets.
          int64_t duration = m_pkt->dts;
          if (m_pFormatContext->start_time != AV_NOPTS_VALUE)
            duration -= av_rescale_q(m_pFormatContext->start_time, AV_TIME_BASE_Q,
                                     stream->time_base);
          // The length grows as packets pass: with a start of 10 s, a dts of 70 s makes it at
          // least 60 s. GetStreamLength reads the container's value, so a live stream shows a
          // growing length.
          if (duration > stream->duration)
          {
            stream->duration = duration;
            // The flag PASS_MINMAX hands the extreme values through unscaled, as they serve as
            // marks.
            const int64_t rescaled = av_rescale_q_rnd(
                duration, stream->time_base, AVRational{1, AV_TIME_BASE},
                static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
            if (m_pFormatContext->duration == AV_NOPTS_VALUE ||
                m_pFormatContext->duration < rescaled)
              m_pFormatContext->duration = rescaled;
          }
        }
        // FFmpeg's index for now; it is exchanged for the record's id at the end.
        pPacket->iStreamId = m_pkt->stream_index;
      }
      ResetPending();
    }
  }

  // Held back, outside the program or nothing available: the caller gets an empty packet and
  // simply reads on.
  if (!pPacket)
    return CDVDDemuxUtils::AllocateDemuxPacket(0);
  // Negative ids are special messages and not stream indexes, so they skip the lookup.
  if (pPacket->iStreamId < 0)
    return pPacket;

  const int index = pPacket->iStreamId;
  AVStream* avStream = m_pFormatContext->streams[index];
  const AVCodecParameters* par = avStream->codecpar;
  const auto found = m_streams.find(index);
  CDemuxStream* stream = found != m_streams.end() ? found->second : nullptr;
  // A record is rebuilt when the stream object, the codec, the audio layout or rate, or the
  // picture size no longer match. A size learnt by ParsePacket, say from 0 to 1920 wide, takes
  // this path too.
  bool recreate = !stream || stream->demuxerData != avStream || stream->codec != par->codec_id;
  if (!recreate && stream->type == STREAMTYPE_AUDIO)
  {
    const auto* audio = static_cast<CDemuxStreamAudio*>(stream);
    recreate = audio->channels != par->ch_layout.nb_channels ||
               audio->sampleRate != par->sample_rate;
  }
  if (!recreate && stream->type == STREAMTYPE_VIDEO)
  {
    const auto* video = static_cast<CDemuxStreamVideo*>(stream);
    recreate = video->width != par->width || video->height != par->height;
  }
  if (recreate)
    stream = AddStream(index);
  if (!stream)
  {
    CLog::Log(LOGERROR, "CDVDDemuxFFmpeg::AddStream - internal error, stream is null");
    CDVDDemuxUtils::FreeDemuxPacket(pPacket);
    return nullptr;
  }
  // From here on the packet carries the id that GetStream understands.
  pPacket->iStreamId = stream->id;
  return pPacket;
}

// Takes milliseconds from the start of the film. An input that can seek by time does it itself;
// otherwise FFmpeg seeks in the container.
bool CDVDDemuxFFmpeg::SeekTime(int time, bool backwords, double* startpts)
{
  if (!m_pInput)
    return false;
  if (time < 0)
    time = 0;
  // The pending packet belongs to the old position and would otherwise be the first one delivered
  // after the seek.
  ResetPending();

  auto* seekTime = dynamic_cast<CDVDInputStream::ISeekTime*>(m_pInput);
  if (seekTime)
  {
    if (!seekTime->SeekTime(time))
      return false;
    // The input does not say where it landed, so the start is reported as unknown.
    if (startpts)
      *startpts = NOPTS_VALUE;
    Flush();
    // Throws away the bytes read ahead; FFmpeg would otherwise go on with data from before the
    // jump.
    if (m_ioContext)
      m_ioContext->buf_ptr = m_ioContext->buf_end;
    return true;
  }

  // FFmpeg holds the connection of its own network inputs, so their answer is not asked for here.
  if (m_pInput->Seek(0, SEEK_POSSIBLE) == 0 && !m_pInput->IsStreamType(INPUT_TYPE_FFMPEG))
  {
    CLog::Log(LOGDEBUG, "%s - input stream reports it is not seekable",
              "CDVDDemuxFFmpeg::SeekTime");
    return false;
  }
  if (!m_pFormatContext)
    return false;

  // 5000 ms become 5000000 µs, and with a container start of 1400000 the target is 6400000. This
  // undoes the subtraction in ConvertTimestamp. For mp3 the start is not added.
  int64_t seekPts = static_cast<int64_t>(time) * (AV_TIME_BASE / 1000);
  if (m_pFormatContext->start_time != AV_NOPTS_VALUE &&
      std::strcmp(m_pFormatContext->iformat->name, "mp3") != 0)
    seekPts += m_pFormatContext->start_time;

  int ret = 0;
  bool landedBefore = false;
  {
    CScopedLock lock(m_critSection);
    // Stream -1 means that the time is given in FFmpeg's global unit of microseconds.
    ret = av_seek_frame(m_pFormatContext, -1, seekPts, backwords ? AVSEEK_FLAG_BACKWARD : 0);
    // No key frame after the time: the one before it keeps the rest of the
    // film, where giving up would run the file to its end.
    if (ret < 0 && !backwords)
    {
      ret = av_seek_frame(m_pFormatContext, -1, seekPts, AVSEEK_FLAG_BACKWARD);
      landedBefore = ret >= 0;
    }
    // A target at or past the end, or an input that has reached its end, counts as success: the
    // next read then reports the end of the file.
    if (ret < 0)
    {
      const int64_t start = m_pFormatContext->start_time != AV_NOPTS_VALUE
                                ? m_pFormatContext->start_time
                                : 0;
      if ((m_pFormatContext->duration > 0 && seekPts >= m_pFormatContext->duration + start) ||
          m_pInput->IsEOF())
        ret = 0;
    }
    // This leaves m_currentPts unknown until the next packet with a dts, so a landing before the
    // asked time reports an unknown start.
    if (ret >= 0)
      UpdateCurrentPTS();
  }

  if (m_currentPts == NOPTS_VALUE)
    CLog::Log(LOGDEBUG, "%s - unknown position after seek", "CDVDDemuxFFmpeg::SeekTime");
  else
    CLog::Log(LOGDEBUG, "%s - seek ended up on time %d", "CDVDDemuxFFmpeg::SeekTime",
              static_cast<int>(m_currentPts / TIME_BASE * 1000));
  // Played from where it landed, not dropped up to the asked time: the
  // sound starts there too, and the picture must keep up with it.
  if (startpts)
    *startpts = landedBefore ? m_currentPts : static_cast<double>(time) * 1000.0;
  return ret >= 0;
}

bool CDVDDemuxFFmpeg::SeekByte(int64_t pos)
{
  if (!m_pFormatContext)
    return false;
  CScopedLock lock(m_critSection);
  const int ret = av_seek_frame(m_pFormatContext, -1, pos, AVSEEK_FLAG_BYTE);
  if (ret >= 0)
    UpdateCurrentPTS();
  // Dropped after a failed seek as well; the next Read simply fetches the following packet.
  ResetPending();
  return ret >= 0;
}

int CDVDDemuxFFmpeg::GetChapterCount()
{
  // Where the input knows chapters itself, it answers in place of the container, here and in the
  // other chapter methods.
  if (auto* chapters = dynamic_cast<CDVDInputStream::IChapter*>(m_pInput))
    return chapters->GetChapterCount();
  return m_pFormatContext ? static_cast<int>(m_pFormatContext->nb_chapters) : 0;
}

int CDVDDemuxFFmpeg::GetChapter()
{
  if (auto* chapters = dynamic_cast<CDVDInputStream::IChapter*>(m_pInput))
    return chapters->GetChapter();
  // Right after a seek the position is unknown, so no chapter is given until Read has seen a dts.
  if (!m_pFormatContext || m_currentPts == NOPTS_VALUE)
    return 0;
  for (unsigned int i = 0; i < m_pFormatContext->nb_chapters; ++i)
  {
    const AVChapter* chapter = m_pFormatContext->chapters[i];
    // The start belongs to a chapter and the end does not, so a time on the border counts for the
    // later one. Chapters are numbered from 1, hence the added 1, and 0 means none.
    if (m_currentPts >=
            ConvertTimestamp(chapter->start, chapter->time_base.den, chapter->time_base.num) &&
        m_currentPts <
            ConvertTimestamp(chapter->end, chapter->time_base.den, chapter->time_base.num))
      return static_cast<int>(i) + 1;
  }
  return 0;
}

void CDVDDemuxFFmpeg::GetChapterName(std::string& name, int chapter)
{
  if (auto* chapters = dynamic_cast<CDVDInputStream::IChapter*>(m_pInput))
  {
    chapters->GetChapterName(name, chapter);
    return;
  }
  // A number out of range, the default -1 included, stands for the chapter being played.
  if (chapter < 1 || chapter > GetChapterCount())
    chapter = GetChapter();
  if (chapter <= 0 || !m_pFormatContext)
    return;
  const std::string title = Metadata(m_pFormatContext->chapters[chapter - 1]->metadata, "title");
  // Without a title the caller's string stays as it was.
  if (!title.empty())
    name = title;
}

int64_t CDVDDemuxFFmpeg::GetChapterPos(int chapter)
{
  if (auto* chapters = dynamic_cast<CDVDInputStream::IChapter*>(m_pInput))
    return chapters->GetChapterPos(chapter);
  if (chapter < 1 || chapter > GetChapterCount())
    chapter = GetChapter();
  if (chapter <= 0 || !m_pFormatContext)
    return 0;
  const AVChapter* c = m_pFormatContext->chapters[chapter - 1];
  // In whole seconds: a start of 90500 in units of 1/1000 gives 90. It is the container's own
  // time, without the start subtracted.
  return static_cast<int64_t>(static_cast<double>(c->start) * av_q2d(c->time_base));
}

bool CDVDDemuxFFmpeg::SeekChapter(int chapter, double* startpts)
{
  if (chapter < 1)
    chapter = 1;
  if (auto* chapters = dynamic_cast<CDVDInputStream::IChapter*>(m_pInput))
  {
    CLog::Log(LOGDEBUG, "%s - chapter seeking using input stream", "CDVDDemuxFFmpeg::SeekChapter");
    if (!chapters->SeekChapter(chapter))
      return false;
    // The input counts in seconds and the player in microseconds.
    if (startpts)
      *startpts = static_cast<double>(chapters->GetChapterPos(chapter)) * TIME_BASE;
    Flush();
    return true;
  }
  if (!m_pFormatContext || chapter > static_cast<int>(m_pFormatContext->nb_chapters))
    return false;
  const AVChapter* c = m_pFormatContext->chapters[chapter - 1];
  const double start = ConvertTimestamp(c->start, c->time_base.den, c->time_base.num);
  // Seeking backwards lands on a key frame at or before the chapter, so its beginning is not cut
  // off. Microseconds are divided by 1000, as SeekTime takes milliseconds and adds the container's
  // start again.
  return SeekTime(static_cast<int>(start / 1000), true, startpts);
}

void CDVDDemuxFFmpeg::SetSpeed(int speed)
{
  if (!m_pFormatContext)
    return;
  // Just the changes between standing and running reach the input and FFmpeg; going from one
  // playing speed to another does not.
  if (m_speed != 0 && speed == 0)
  {
    m_pInput->Pause(m_currentPts);
    av_read_pause(m_pFormatContext);
  }
  else if (m_speed == 0 && speed != 0)
  {
    m_pInput->Pause(m_currentPts);
    av_read_play(m_pFormatContext);
  }
  m_speed = speed;

  // 1000 is normal speed. Up to 2000 everything is read, from 2001 to 4000 the bidirectional
  // pictures are dropped, and above that or in reverse just the key frames are kept.
  const AVDiscard discard = speed > 4000 || speed < 0 ? AVDISCARD_NONKEY
                            : speed > 2000            ? AVDISCARD_BIDIR
                                                      : AVDISCARD_NONE;
  for (unsigned int i = 0; i < m_pFormatContext->nb_streams; ++i)
  {
    // A stream that is switched off altogether stays off; a new speed must not bring it back.
    if (m_pFormatContext->streams[i]->discard != AVDISCARD_ALL)
      m_pFormatContext->streams[i]->discard = discard;
  }
}

int CDVDDemuxFFmpeg::GetStreamDiscard(int streamId)
{
  const CDemuxStream* stream = GetStream(streamId);
  if (!stream || !stream->demuxerData)
    return DiscardNone;
  // AddStream stored the AVStream here, so the cast is valid for records made by this demuxer.
  return static_cast<const AVStream*>(stream->demuxerData)->discard;
}

int CDVDDemuxFFmpeg::GetStreamLength()
{
  // FFmpeg marks an unknown duration with a large negative number, so this test covers it and
  // gives 0.
  if (!m_pFormatContext || m_pFormatContext->duration < 0)
    return 0;
  return static_cast<int>(m_pFormatContext->duration / (AV_TIME_BASE / 1000));
}

CDemuxStream* CDVDDemuxFFmpeg::GetStream(int streamId)
{
  // The id is checked against the list, so an unknown one gives null and the callers test for
  // that.
  if (streamId < 0 || static_cast<size_t>(streamId) >= m_stream_index.size())
    return nullptr;
  return m_stream_index[static_cast<size_t>(streamId)]->second;
}

int CDVDDemuxFFmpeg::GetNrOfStreams()
{
  return static_cast<int>(m_stream_index.size());
}

std::string CDVDDemuxFFmpeg::GetFileName()
{
  return m_pInput ? m_pInput->GetFileName() : "";
}

void CDVDDemuxFFmpeg::GetStreamCodecName(int streamId, std::string& name)
{
  const CDemuxStream* stream = GetStream(streamId);
  if (!stream)
    return;
  if (stream->type == STREAMTYPE_VIDEO && stream->codecTag)
  {
    char tag[5] = {};
    std::memcpy(tag, &stream->codecTag, 4);
    // A tag with a zero byte in it reads shorter than four letters and is not used as a name. The
    // tag MP2V gives "mp2v".
    if (std::strlen(tag) == 4)
    {
      name = Lower(tag);
      return;
    }
  }
  // One codec id covers several kinds of DTS, so the profile tells them apart; an unlisted profile
  // gets the plain name.
  if (stream->codec == AV_CODEC_ID_DTS)
  {
    name = stream->profile == FF_PROFILE_DTS_HD_MA    ? "dtshd_ma"
           : stream->profile == FF_PROFILE_DTS_HD_HRA ? "dtshd_hra"
                                                      : "dca";
    return;
  }
  // The last source is the decoder's name. Without a decoder the caller's string stays unchanged.
  const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(stream->codec));
  if (codec)
    name = codec->name;
}
