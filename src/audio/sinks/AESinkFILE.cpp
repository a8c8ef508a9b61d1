/*
 * Writes PCM or pass-through periods to a newly created file and imitates a device's timing by
 * arithmetic on a steady clock, without a thread. Initialize turns the device string into a path,
 * creates the file, settles the format and, for WAV, reserves room for a header that Deinitialize
 * fills in once the data size is known. AddPackets sleeps until the period would fit the simulated
 * buffer; GetDelay and Drain use the same QueuedFrames estimate. A failed write latches m_failed,
 * which refuses further periods until the file is opened again.
 */
#include "audio/sinks/AESinkFILE.h"

#include "core/Log.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace
{

constexpr const char* FreeSuffix = "?free";

bool EndsWith(const std::string& text, const std::string& end)
{
  // The size test has to come first: for a text shorter than the end the subtraction would wrap.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The interleaved formats written as they are; others become float.
AEDataFormat Writable(AEDataFormat format)
{
  switch (format)
  {
    case AE_FMT_U8:
    case AE_FMT_S16NE:
    case AE_FMT_S32NE:
    case AE_FMT_S24NE4:
    case AE_FMT_S24NE3:
    case AE_FMT_FLOAT:
      return format;
    case AE_FMT_S16LE:
      return AE_FMT_S16NE;
    case AE_FMT_S32LE:
      return AE_FMT_S32NE;
    // AddPackets writes data[0] alone, so planar samples cannot stay as they are and become their
    // interleaved counterpart.
    case AE_FMT_S16NEP:
      return AE_FMT_S16NE;
    case AE_FMT_S32NEP:
      return AE_FMT_S32NE;
    default:
      return AE_FMT_FLOAT;
  }
}

// The files the sinks of this run made. The engine opens its sink again at
// each change of format; a name this run already wrote continues in a
// numbered file beside it ("out.wav", "out-1.wav", ...), so that neither the
// earlier recording nor a stranger's file is lost.
std::mutex MadeLock;
// Holds the names as requested, not the numbered ones, and is used with MadeLock held.
std::set<std::string>& Made()
{
  static std::set<std::string> made;
  return made;
}

std::string Numbered(const std::string& path, unsigned number)
{
  // Without a slash, slash + 1 wraps to 0 and the dot only has to be past the first character:
  // "out.wav" gives "out-1.wav". A dot in a folder name or at the start of the file name does not
  // split, so "/a.b/out" gives "/a.b/out-1".
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const size_t split = dot != std::string::npos && dot > slash + 1 ? dot : path.size();
  return path.substr(0, split) + "-" + std::to_string(number) + path.substr(split);
}

int CreateNew(const std::string& path, std::string& made)
{
  std::lock_guard<std::mutex> lock(MadeLock);
  made = path;
  // O_EXCL makes the test for an existing file and its creation one step. A file this run did not
  // make ends the attempt with EEXIST; numbers 1 to 9999 are tried only for a path found in
  // Made().
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  for (unsigned number = 1; fd < 0 && errno == EEXIST && Made().count(path) && number < 10000;
       ++number)
  {
    made = Numbered(path, number);
    fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  }
  if (fd >= 0)
    Made().insert(path);
  return fd;
}

void Put16(uint8_t* p, uint16_t v)
{
  // Low byte first whatever the host's order, as WAV headers need: 0x1234 is stored as 34 12.
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

CAESinkFILE::~CAESinkFILE()
{
  Deinitialize();
}

std::string CAESinkFILE::PathOf(const std::string& device, bool& freeRunning)
{
  std::string name = device;
  // The suffix has to go before the name is checked, because '?' is among the refused characters:
  // "a.wav?free" leaves "a.wav".
  freeRunning = EndsWith(name, FreeSuffix);
  if (freeRunning)
    name.resize(name.size() - std::strlen(FreeSuffix));

  const std::string folder = CAdvancedSettings::HasBeenInitialized()
                                 ? CAdvancedSettings::GetInstance().audioFileSinkFolder
                                 : std::string();
  // One plain name inside the configured folder; nothing else is written.
  if (folder.empty() || name.empty() || name[0] == '.' ||
      name.find_first_of("/\\:?*\"<>|") != std::string::npos)
    return "";
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool CAESinkFILE::Initialize(AEAudioFormat& format, std::string& device)
{
  Deinitialize();
  const std::string path = PathOf(device, m_free);
  if (path.empty())
  {
    CLog::Log(LOGERROR, "CAESinkFILE::Initialize - no file sink folder, or not a plain name");
    return false;
  }
  std::string made;
  const int fd = CreateNew(path, made);
  if (fd < 0)
  {
    CLog::Log(LOGERROR, "CAESinkFILE::Initialize - cannot create %s: %s", made.c_str(),
              std::strerror(errno));
    return false;
  }
  CLog::Log(LOGINFO, "CAESinkFILE::Initialize - writing %s", made.c_str());
  m_file = fdopen(fd, "wb");
  // When fdopen fails the descriptor still belongs to this function; after it succeeds, fclose
  // closes both.
  if (!m_file)
  {
    close(fd);
    return false;
  }
  // Unbuffered, so that a failing write fails the period that made it.
  std::setvbuf(m_file, nullptr, _IONBF, 0);

  // Pass-through bursts stay as they are, in 16-bit words.
  if (!IsRawFormat(format.m_dataFormat))
    format.m_dataFormat = Writable(format.m_dataFormat);
  const unsigned channels = format.m_channelLayout.Count();
  const unsigned bits = IsRawFormat(format.m_dataFormat) ? 16 : FormatBits(format.m_dataFormat);
  // A period is 20 ms, but at least the 256 frames the factory insists on: 48000 Hz gives 960
  // frames and a simulated buffer of 3840, or 80 ms.
  format.m_frames = std::max(256u, format.m_sampleRate / 50);
  format.m_frameSize = channels * bits / 8;
  format.m_frameSamples = format.m_frames * channels;
  m_format = format;
  m_cacheFrames = format.m_frames * 4;

  m_wav = EndsWith(path, ".wav");
  m_dataBytes = 0;
  m_framesWritten = 0;
  m_playedBase = 0;
  m_failed = false;
  m_start = Clock::now();
  if (m_wav)
  {
    // The placeholder keeps the samples starting at byte 44, so FinishWav can write the real
    // header without moving data.
    uint8_t header[44] = {};
    std::fwrite(header, 1, sizeof(header), m_file);
  }
  return true;
}

void CAESinkFILE::FinishWav()
{
  const bool isFloat = m_format.m_dataFormat == AE_FMT_FLOAT;
  const unsigned channels = m_format.m_channelLayout.Count();
  const unsigned blockAlign = m_format.m_frameSize;
  const unsigned bits = channels ? blockAlign * 8 / channels : 0;
  // The cap leaves room for the 36 header bytes added below, so the 32-bit RIFF size cannot wrap
  // on a very long recording.
  const uint32_t dataBytes = static_cast<uint32_t>(std::min<uint64_t>(m_dataBytes, 0xFFFFFFD3u));
  uint8_t header[44];
  std::copy_n("RIFF", 4, header);
  Put32(header + 4, 36 + dataBytes);
  std::copy_n("WAVEfmt ", 8, header + 8);
  Put32(header + 16, 16);
  // In a WAV header 3 means IEEE float samples and 1 integer PCM.
  Put16(header + 20, isFloat ? 3 : 1);
  Put16(header + 22, static_cast<uint16_t>(channels));
  Put32(header + 24, m_format.m_sampleRate);
  Put32(header + 28, m_format.m_sampleRate * blockAlign);
  Put16(header + 32, static_cast<uint16_t>(blockAlign));
  Put16(header + 34, static_cast<uint16_t>(bits));
  std::copy_n("data", 4, header + 36);
  Put32(header + 40, dataBytes);
  std::fseek(m_file, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof(header), m_file);
}

void CAESinkFILE::Deinitialize()
{
  // A null m_file makes repeated calls harmless; Initialize and the destructor both count on that.
  if (!m_file)
    return;
  if (m_wav)
    FinishWav();
  std::fclose(m_file);
  m_file = nullptr;
}

double CAESinkFILE::GetCacheTotal()
{
  return m_format.m_sampleRate ? static_cast<double>(m_cacheFrames) / m_format.m_sampleRate : 0.0;
}

double CAESinkFILE::QueuedFrames() const
{
  if (m_free || m_format.m_sampleRate == 0)
    return 0.0;
  // With 3840 frames written, base 0 and 30 ms gone at 48000 Hz, 1440 have played and 2400 are
  // queued. The minimum stops the device from playing more than it was given.
  const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
  const double played = std::min<double>(static_cast<double>(m_framesWritten),
                                         m_playedBase + elapsed * m_format.m_sampleRate);
  return static_cast<double>(m_framesWritten) - played;
}

unsigned int CAESinkFILE::AddPackets(uint8_t** data, unsigned int frames, unsigned int offset)
{
  if (!m_file || m_failed)
    return ErrorFrames;
  if (!m_free)
  {
    // An underrun starts the simulated device again from here.
    if (QueuedFrames() <= 0.0)
    {
      // Without the new base, time spent idle would count as playing time for later frames and let
      // them through unpaced. The first period also comes this way.
      m_start = Clock::now();
      m_playedBase = m_framesWritten;
    }
    // Block until the period fits, as a device does.
    const double room = m_cacheFrames - QueuedFrames();
    if (room < frames)
    {
      // If 480 of 3840 frames are free and 960 arrive, the wait is 480 / 48000 s, or 10 ms.
      const double wait = (frames - room) / m_format.m_sampleRate;
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
  }
  const size_t bytes = static_cast<size_t>(frames) * m_format.m_frameSize;
  if (std::fwrite(data[0] + static_cast<size_t>(offset) * m_format.m_frameSize, 1, bytes, m_file) !=
      bytes)
  {
    CLog::Log(LOGERROR, "CAESinkFILE::AddPackets - write failed: %s", std::strerror(errno));
    m_failed = true;
    return ErrorFrames;
  }
  m_dataBytes += bytes;
  m_framesWritten += frames;
  return frames;
}

void CAESinkFILE::GetDelay(AEDelayInfo& status)
{
  status.delay = m_format.m_sampleRate ? QueuedFrames() / m_format.m_sampleRate : 0.0;
  status.maxCorrection = status.delay;
  status.tick = AEPerformanceCounter();
}

void CAESinkFILE::Drain()
{
  if (!m_file || m_failed)
    return;
  std::fflush(m_file);
  // A free-running file reports nothing queued, so it does not wait here.
  const double queued = QueuedFrames();
  if (queued > 0.0)
    std::this_thread::sleep_for(std::chrono::duration<double>(queued / m_format.m_sampleRate));
}
