/*
 * Enumerates ALSA playback devices and plays interleaved audio through one PCM handle at a time. A
 * stream is opened by name, may be probed for formats, and must be configured before frames are
 * written; draining comes before closing if the queued sound is to be heard. The handle is null
 * whenever no PCM is open, and the stream methods test it first. Failures come back as return
 * values, with ALSA's text kept for several of them. Listing and opening both install the
 * process-wide message handler before ALSA can complain.
 */
#include "compat/audio/Alsa.h"

#include "core/Log.h"

#include <alsa/asoundlib.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace compataudio
{

namespace
{

snd_pcm_format_t ToAlsa(AlsaFormat format)
{
  switch (format)
  {
    case AlsaFormat::S16LE:
      return SND_PCM_FORMAT_S16_LE;
    case AlsaFormat::S24LE3:
      // Packed samples of 3 bytes, so a stereo frame takes 6 bytes; S24LE below pads each to 4,
      // which makes it 8.
      return SND_PCM_FORMAT_S24_3LE;
    case AlsaFormat::S24LE:
      return SND_PCM_FORMAT_S24_LE;
    case AlsaFormat::S32LE:
      return SND_PCM_FORMAT_S32_LE;
    case AlsaFormat::FloatLE:
      return SND_PCM_FORMAT_FLOAT_LE;
  }
  // Reached only by a value outside the enumerators, as each case returns.
  return SND_PCM_FORMAT_UNKNOWN;
}

// ALSA writes its complaints (a card index a plugin cannot find, a server
// that does not run) to stderr; they belong in the log, as debug lines.
void LogAlsaMessage(const char* file, int line, const char* function, int error, const char* format,
                    ...)
{
  // A message of more than 511 characters is cut here, still terminated.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  size_t length = std::strlen(text);
  // The log gets one line a message, so trailing line ends go: "text\r\n" loses both characters.
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
    text[--length] = '\0';
  if (error != 0)
    CLog::Log(LOGDEBUG, "ALSA: %s:%i:(%s) %s: %s", file, line, function, text, snd_strerror(error));
  else
    CLog::Log(LOGDEBUG, "ALSA: %s:%i:(%s) %s", file, line, function, text);
}

void RouteAlsaMessages()
{
  // ALSA holds one handler for the whole process; a second thread arriving during the first call
  // waits until it is set.
  static std::once_flag routed;
  std::call_once(routed, [] { snd_lib_error_set_handler(&LogAlsaMessage); });
}

// The PCM types left out of the listing: a JACK server or an OSS device is
// rarely there, and trying them fills the terminal with the JACK client
// library's own lines, which no ALSA handler catches.
bool IsLeftOut(snd_config_t* top, const std::string& name)
{
  if (top == nullptr)
    return false;
  // The plugin arguments are cut off to find the definition: "hw:CARD=0" is looked up as "pcm.hw".
  // A name without a colon is taken whole.
  const std::string base = name.substr(0, name.find(':'));
  snd_config_t* pcm = nullptr;
  snd_config_t* type = nullptr;
  const char* value = nullptr;
  // A PCM whose type cannot be found stays in the listing. The string found belongs to the tree,
  // so it is compared while the caller still holds its reference.
  if (snd_config_search(top, ("pcm." + base).c_str(), &pcm) < 0 ||
      snd_config_search(pcm, "type", &type) < 0 || snd_config_get_string(type, &value) < 0 ||
      value == nullptr)
    return false;
  return std::strcmp(value, "jack") == 0 || std::strcmp(value, "oss") == 0;
}

std::string Hint(void* hint, const char* id)
{
  // ALSA allocates the hint and leaves freeing it to the caller. A missing hint is null, which
  // becomes an empty string.
  char* value = snd_device_name_get_hint(hint, id);
  std::string text = value ? value : "";
  std::free(value);
  return text;
}

} // namespace

std::vector<AlsaDevice> ListAlsaDevices()
{
  RouteAlsaMessages();
  std::vector<AlsaDevice> devices;
  void** hints = nullptr;
  // Card -1 asks for the hints of all cards.
  if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
    return devices;
  // The reference keeps the tree alive during the loop. Without a tree the listing still works,
  // but leaves no type out.
  snd_config_t* top = nullptr;
  if (snd_config_update_ref(&top) < 0)
    top = nullptr;
  for (void** hint = hints; *hint; ++hint)
  {
    // ALSA gives no IOID for a PCM that works in both directions, so an empty one counts as
    // playback; "Input" is skipped.
    const std::string io = Hint(*hint, "IOID");
    if (!io.empty() && io != "Output")
      continue;
    AlsaDevice device;
    device.name = Hint(*hint, "NAME");
    device.description = Hint(*hint, "DESC");
    if (!device.name.empty() && !IsLeftOut(top, device.name))
      devices.push_back(device);
  }
  if (top != nullptr)
    snd_config_unref(top);
  snd_device_name_free_hint(hints);
  return devices;
}

void ReleaseAlsaConfiguration()
{
  // Open PCMs hold their own references to the tree and their plugins.
  snd_config_update_free_global();
}

CAlsaPcm::~CAlsaPcm()
{
  Close();
}

bool CAlsaPcm::Open(const std::string& name)
{
  RouteAlsaMessages();
  // An earlier handle would be lost once snd_pcm_open overwrites the pointer.
  Close();
  int result = 0;
  {
#if defined(__SANITIZE_ADDRESS__)
    // Libraries a plugin brings may keep blocks only their own data reaches;
    // once ReleaseAlsaConfiguration unloads them the leak check sees orphans.
    __lsan::ScopedDisabler pluginLibraries;
#endif
    // Mode 0 opens the PCM blocking, which Write relies on to wait for room.
    result = snd_pcm_open(&m_pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
  }
  if (result < 0)
  {
    m_pcm = nullptr;
    m_error = snd_strerror(result);
    return false;
  }
  return true;
}

bool CAlsaPcm::Supports(AlsaFormat format, unsigned rate, unsigned channels)
{
  // The parameters are narrowed in a local set and never installed, so probing leaves the stream's
  // settings alone and can be repeated.
  if (!m_pcm)
    return false;
  snd_pcm_hw_params_t* params = nullptr;
  snd_pcm_hw_params_alloca(&params);
  if (snd_pcm_hw_params_any(m_pcm, params) < 0)
    return false;
  // Each step narrows what the next may choose from: the rate is tested for this format and
  // channel count together, not by itself.
  return snd_pcm_hw_params_set_access(m_pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
         snd_pcm_hw_params_set_format(m_pcm, params, ToAlsa(format)) == 0 &&
         snd_pcm_hw_params_set_channels(m_pcm, params, channels) == 0 &&
         snd_pcm_hw_params_test_rate(m_pcm, params, rate, 0) == 0;
}

bool CAlsaPcm::Configure(AlsaFormat format, unsigned rate, unsigned channels,
                         unsigned& periodFrames, unsigned& bufferFrames)
{
  if (!m_pcm)
    return false;
  snd_pcm_hw_params_t* params = nullptr;
  snd_pcm_hw_params_alloca(&params);
  // ALSA's frame type is wider than unsigned on 64-bit Linux, hence the locals. The caller's
  // values stay untouched if a step fails.
  snd_pcm_uframes_t period = periodFrames;
  snd_pcm_uframes_t buffer = bufferFrames;
  // The first failing step stops the chain, and its code is the one put into words below.
  int result = snd_pcm_hw_params_any(m_pcm, params);
  if (result >= 0)
    result = snd_pcm_hw_params_set_access(m_pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (result >= 0)
    result = snd_pcm_hw_params_set_format(m_pcm, params, ToAlsa(format));
  if (result >= 0)
    result = snd_pcm_hw_params_set_channels(m_pcm, params, channels);
  if (result >= 0)
    result = snd_pcm_hw_params_set_rate(m_pcm, params, rate, 0);
  // The period is settled before the buffer, so the buffer size is picked from those that go with
  // that period. Both may differ from the request.
  if (result >= 0)
    result = snd_pcm_hw_params_set_period_size_near(m_pcm, params, &period, nullptr);
  if (result >= 0)
    result = snd_pcm_hw_params_set_buffer_size_near(m_pcm, params, &buffer);
  if (result >= 0)
    result = snd_pcm_hw_params(m_pcm, params);
  if (result >= 0)
  {
    snd_pcm_hw_params_get_period_size(params, &period, nullptr);
    snd_pcm_hw_params_get_buffer_size(params, &buffer);
  }
  if (result < 0)
  {
    m_error = snd_strerror(result);
    return false;
  }
  periodFrames = static_cast<unsigned>(period);
  bufferFrames = static_cast<unsigned>(buffer);
  return snd_pcm_prepare(m_pcm) >= 0;
}

long CAlsaPcm::Write(const void* data, unsigned frames)
{
  if (!m_pcm)
    return -1;
  // Counts are in frames, not bytes. A short write is returned as it is, so the caller must go on
  // from the count returned.
  snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, data, frames);
  if (written < 0)
  {
    // An underrun or a suspend: recover once and write again.
    if (snd_pcm_recover(m_pcm, static_cast<int>(written), 1) < 0)
    {
      m_error = snd_strerror(static_cast<int>(written));
      return -1;
    }
    written = snd_pcm_writei(m_pcm, data, frames);
    if (written < 0)
    {
      m_error = snd_strerror(static_cast<int>(written));
      return -1;
    }
  }
  return written;
}

bool CAlsaPcm::Delay(long& frames)
{
  snd_pcm_sframes_t delay = 0;
  if (!m_pcm || snd_pcm_delay(m_pcm, &delay) < 0)
    return false;
  // The delay can turn negative after an underrun; nothing is queued then, so 0 is reported.
  frames = delay > 0 ? delay : 0;
  return true;
}

void CAlsaPcm::Drain()
{
  // Blocks until the queued frames have played; closing alone would drop them.
  if (m_pcm)
    snd_pcm_drain(m_pcm);
}

void CAlsaPcm::Close()
{
  if (!m_pcm)
    return;
  snd_pcm_close(m_pcm);
  m_pcm = nullptr;
}

} // namespace compataudio
