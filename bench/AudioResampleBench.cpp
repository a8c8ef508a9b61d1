// The audio sample path against the plain work: a stream's resample stage
// (44.1 kHz stereo S16 to 48 kHz 5.1 float in 1024-frame buffers) against a
// bare swr_convert loop doing the same conversion, and the SIMD mix and
// soft clip against a scalar loop. Both sides run in one benchmark, batch
// by batch, for the ratios (goal: stage at least 0.9 of bare, SIMD at least
// 1 of scalar).

#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/AEUtil.h"
#include "audio/streams/ActiveAEBufferPool.h"
#include "audio/streams/ActiveAEBufferPoolResample.h"

#include <chrono>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace
{

using Clock = std::chrono::steady_clock;
using namespace ActiveAE;

// At 44.1 kHz 1024 frames last about 23.2 ms, and at 48 kHz they become about 1114.6 frames.
constexpr int Frames = 1024;
constexpr int Packets = 64;

AEAudioFormat Format(AEDataFormat dataFormat, unsigned rate, AEStdChLayout layout)
{
  AEAudioFormat format;
  format.m_dataFormat = dataFormat;
  format.m_sampleRate = rate;
  format.m_channelLayout = CAEChannelInfo(layout);
  format.m_frames = Frames;
  return format;
}

// Interleaved left and right samples, a different step per channel. The peaks of 12000 and 9000
// stay inside the 16-bit range, so the casts cannot overflow.
std::vector<int16_t> Tone()
{
  std::vector<int16_t> samples(2 * Frames);
  for (int i = 0; i < Frames; ++i)
  {
    samples[2 * i] = static_cast<int16_t>(12000 * std::sin(i * 0.05));
    samples[2 * i + 1] = static_cast<int16_t>(9000 * std::sin(i * 0.11));
  }
  return samples;
}

// Packets of the tone through the stage, its output handed back at once as
// the engine does after mixing.
double RunStage(CActiveAEBufferPool& input, CActiveAEBufferPoolResample& stage,
                const std::vector<int16_t>& tone)
{
  const Clock::time_point start = Clock::now();
  for (int p = 0; p < Packets; ++p)
  {
    // The buffer is used without a null check, so the pool must have one free for every packet of
    // the batch.
    AESampleBuffer* buffer = input.TakeFreeBuffer();
    std::copy(tone.begin(), tone.end(), reinterpret_cast<int16_t*>(buffer->pkt->data[0]));
    buffer->pkt->nbSamples = Frames;
    stage.m_inputSamples.push_back(buffer);
    // Runs until the stage reports no more work. Because 1024 input frames become about 1114.6, a
    // packet and an output buffer need not pair one to one, and a pass may find the output list
    // empty.
    while (stage.ProcessBuffers())
    {
      for (AESampleBuffer* out : stage.m_outputSamples)
        out->Unref();
      // The references were given up just above. Left in the list, the same pointers would be
      // released again on the next pass.
      stage.m_outputSamples.clear();
    }
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The context keeps its filter history from call to call, so the packets form one continuous
// stream, while each call writes from the start of out again. out must hold 2048 frames of six
// floats.
double RunBare(SwrContext* swr, const std::vector<int16_t>& tone, std::vector<float>& out)
{
  const Clock::time_point start = Clock::now();
  for (int p = 0; p < Packets; ++p)
  {
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(tone.data())};
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
    // The third argument is the room in frames per channel, not in bytes or floats: 2048, where a
    // packet yields about 1115. Both formats are interleaved, so one plane pointer per side is
    // enough.
    benchmark::DoNotOptimize(swr_convert(swr, dst, Frames * 2, in, Frames));
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_ResampleStageAgainstSwr(benchmark::State& state)
{
  const std::vector<int16_t> tone = Tone();
  // Declared before the stage and so destroyed after it: the buffers queued in the stage come from
  // this pool.
  CActiveAEBufferPool input(Format(AE_FMT_S16NE, 44100, AE_CH_LAYOUT_2_0));
  input.Allocate(0);
  CActiveAEBufferPoolResample stage(Format(AE_FMT_S16NE, 44100, AE_CH_LAYOUT_2_0),
                                    Format(AE_FMT_FLOAT, 48000, AE_CH_LAYOUT_5_1),
                                    AE_QUALITY_MEDIUM);
  stage.Configure(0, false, false, true, false);

  SwrContext* swr = nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  AVChannelLayout surround = AV_CHANNEL_LAYOUT_5POINT1_BACK;
  // Given a null pointer, the call allocates the context. The output layout, format and rate come
  // first, the input's after them.
  swr_alloc_set_opts2(&swr, &surround, AV_SAMPLE_FMT_FLT, 48000, &stereo, AV_SAMPLE_FMT_S16, 44100,
                      0, nullptr);
  // The filter options must be set before swr_init, which builds the resampler from them.
  av_opt_set_double(swr, "cutoff", 0.97, 0);
  av_opt_set_int(swr, "filter_size", 32, 0);
  swr_init(swr);
  // 2048 frames of six channels, 12288 floats, which matches the capacity RunBare passes to
  // swr_convert.
  std::vector<float> out(static_cast<size_t>(Frames) * 2 * 6);

  double stageUs = 0;
  double bareUs = 0;
  // The two sides alternate batch by batch, so a change in clock speed or machine load falls on
  // both. Neither is reset between iterations.
  for (auto _ : state)
  {
    stageUs += RunStage(input, stage, tone);
    bareUs += RunBare(swr, tone, out);
  }
  swr_free(&swr);
  stage.Flush();

  // Each iteration runs 64 packets per side. The speed is bare time over stage time: 50 us in the
  // stage against 45 us bare gives 0.9, and above 1 the stage is the faster one.
  const double packets = static_cast<double>(state.iterations()) * Packets;
  state.counters["stage_us_per_packet"] = stageUs / packets;
  state.counters["swr_us_per_packet"] = bareUs / packets;
  state.counters["stage_speed_over_swr"] = bareUs / stageUs;
}
BENCHMARK(BM_ResampleStageAgainstSwr)->Unit(benchmark::kMillisecond);

constexpr unsigned Samples = 6 * Frames;

void ScalarMix(float* dst, const float* src, float factor, unsigned count)
{
  for (unsigned i = 0; i < count; ++i)
    dst[i] += src[i] * factor;
}

// A rational curve close to tanh. It meets the clamps without a step: at x = 3 it gives 3 * 36 /
// 108 = 1. An input of 1.5 gives 43.875 / 47.25, about 0.93.
void ScalarSoftClip(float* data, unsigned count)
{
  for (unsigned i = 0; i < count; ++i)
  {
    const float x = data[i];
    if (x < -3.0f)
      data[i] = -1.0f;
    else if (x > 3.0f)
      data[i] = 1.0f;
    else
      data[i] = x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
  }
}

// Both callables take the destination and the source. Each side works on its own copy, a or b, so
// both start an iteration from equal data.
template<class Simd, class Scalar>
void Compare(benchmark::State& state, Simd simd, Scalar scalar, const char* name)
{
  std::vector<float> source(Samples);
  // With a peak of 1.5 the input stays within -3 to 3, so the scalar soft clip takes its formula
  // branch here and not the clamps.
  for (unsigned i = 0; i < Samples; ++i)
    source[i] = 1.5f * std::sin(i * 0.01f);
  std::vector<float> a(source), b(source);
  Clock::duration simdTime{};
  Clock::duration scalarTime{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    for (int n = 0; n < 64; ++n)
    {
      simd(a.data(), source.data());
      benchmark::ClobberMemory();
    }
    const Clock::time_point middle = Clock::now();
    for (int n = 0; n < 64; ++n)
    {
      scalar(b.data(), source.data());
      benchmark::ClobberMemory();
    }
    simdTime += middle - start;
    scalarTime += Clock::now() - middle;
    // Each call works on the result of the one before. 64 mixes at 0.5 add 32 times the source,
    // taking a peak of 1.5 to 49.5, so both copies are restored before the next iteration, after
    // the last clock reading.
    std::copy(source.begin(), source.end(), a.begin());
    std::copy(source.begin(), source.end(), b.begin());
  }
  state.counters[std::string(name) + "_speed_over_scalar"] =
      std::chrono::duration<double>(scalarTime).count() /
      std::chrono::duration<double>(simdTime).count();
}

void BM_MixAgainstScalar(benchmark::State& state)
{
  Compare(
      state, [](float* dst, const float* src) { CAEUtil::MixSamples(dst, src, 0.5f, Samples); },
      [](float* dst, const float* src) { ScalarMix(dst, src, 0.5f, Samples); }, "mix");
}
BENCHMARK(BM_MixAgainstScalar);

void BM_SoftClipAgainstScalar(benchmark::State& state)
{
  // The soft clip works in place. The unused second parameter gives it the signature Compare
  // calls.
  Compare(
      state, [](float* data, const float*) { CAEUtil::SoftClip(data, Samples); },
      [](float* data, const float*) { ScalarSoftClip(data, Samples); }, "softclip");
}
BENCHMARK(BM_SoftClipAgainstScalar);

} // namespace
