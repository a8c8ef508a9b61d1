#pragma once

#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/AudioEngineWiring.h"
#include "audio/engine/IAEStream.h"
#include "audio/sinks/test/SinkTestSupport.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace enginetest
{

// Interleaved float frames.
struct Signal
{
  unsigned rate = 0;
  unsigned channels = 0;
  std::vector<float> samples;

  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// A sine on the given channels (others silent).
inline Signal Sine(unsigned rate, unsigned channels, double frequency, double amplitude,
                   double seconds, std::vector<unsigned> on = {})
{
  Signal s{rate, channels, {}};
  const size_t frames = static_cast<size_t>(rate * seconds);
  s.samples.assign(frames * channels, 0.0f);
  if (on.empty())
    for (unsigned c = 0; c < channels; ++c)
      on.push_back(c);
  for (size_t i = 0; i < frames; ++i)
    for (unsigned c : on)
      s.samples[i * channels + c] = static_cast<float>(amplitude *
                                                       std::sin(2 * M_PI * frequency * i / rate));
  return s;
}

// Amplitude of one frequency on one channel (Goertzel over the range).
inline double Level(const Signal& s, unsigned channel, double frequency, size_t from, size_t count)
{
  const double w = 2 * M_PI * frequency / s.rate;
  double re = 0, im = 0;
  for (size_t i = from; i < from + count && i < s.Frames(); ++i)
  {
    const double x = s.samples[i * s.channels + channel];
    re += x * std::cos(w * i);
    im -= x * std::sin(w * i);
  }
  return 2 * std::sqrt(re * re + im * im) / static_cast<double>(count);
}

inline double Db(double ratio)
{
  return 20 * std::log10(ratio);
}

inline double Peak(const Signal& s)
{
  double peak = 0;
  for (float x : s.samples)
    peak = std::max(peak, static_cast<double>(std::fabs(x)));
  return peak;
}

// First frame of the output that is not silent.
inline size_t FirstSound(const Signal& s)
{
  for (size_t i = 0; i < s.samples.size(); ++i)
    if (std::fabs(s.samples[i]) > 1e-4f)
      return i / s.channels;
  return s.Frames();
}

// The engine through its global access, on a file sink paced like a device
// (it keeps its file open through silence) fixed at 48 kHz stereo float.
class EngineTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    WireAudioEngine();
    CSettings& s = CSettings::Get();
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, 1);
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE, 48000);
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, 1);
  }

  void TearDown() override
  {
    CAEEngineAccess::UnloadEngine();
    if (HasFailure())
      std::cerr << m_log.Text().substr(0, 20000);
    LoadedSettingsTest::TearDown();
  }

  void Start(const std::string& name)
  {
    m_file = name;
    ASSERT_TRUE(
        CSettings::Get().SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "FILE:" + name));
    ASSERT_TRUE(CAEEngineAccess::LoadEngine());
    ASSERT_TRUE(CAEEngineAccess::StartEngine());
  }

  static IAE& Engine() { return *CAEEngineAccess::GetEngine(); }

  IAEStream* Make(const Signal& s, const CAEChannelInfo& layout, unsigned options = 0)
  {
    return Engine().MakeStream(AE_FMT_FLOAT, s.rate, 0, layout, options);
  }

  // Feeds the whole signal; false when the engine stopped taking it.
  static bool Feed(IAEStream* stream, const Signal& s, size_t from = 0, size_t frames = 0)
  {
    if (!frames)
      frames = s.Frames() - from;
    size_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done < frames && std::chrono::steady_clock::now() < end)
    {
      const uint8_t* planes[1] = {
          reinterpret_cast<const uint8_t*>(s.samples.data() + (from + done) * s.channels)};
      done += stream->AddData(planes, 0, static_cast<unsigned>(frames - done),
                              static_cast<double>(from + done) * 1000.0 / s.rate);
    }
    return done == frames;
  }

  // Stops the engine and reads what the sink wrote.
  Signal Output(unsigned channels = 2)
  {
    // What the engine handed over is still queued in the paced sink.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    CAEEngineAccess::UnloadEngine();
    Signal out{48000, channels, {}};
    std::ifstream in(m_folder.Path(m_file), std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto bytes = static_cast<size_t>(in.tellg());
    in.seekg(0);
    out.samples.resize(bytes / sizeof(float));
    in.read(reinterpret_cast<char*>(out.samples.data()),
            static_cast<std::streamsize>(out.samples.size() * sizeof(float)));
    return out;
  }

  // One stream from start to drained.
  static void Play(IAEStream* stream, const Signal& s)
  {
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(Feed(stream, s));
    stream->Drain(true);
  }

  testsupport::CLogCapture m_log;
  sinktest::CFileSinkFolder m_folder;
  std::string m_file;
};

} // namespace enginetest
