// The AC-3 transcoder against the plain work: 60 s of 48 kHz 5.1 planar
// float through CAEEncoderFFmpeg (encode and burst) against a bare
// libavcodec send_frame/receive_packet loop on the same frames, both in the
// same run, for the ratio (goal: encoder at least 0.9 of bare).

#include "audio/streams/AEEncoderFFmpeg.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "settings/Settings.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

// Encodes the same prepared frames twice per iteration, first with RunEncoder and then with
// RunBare, and compares the summed times. CBenchSettings must exist before the encoder is
// initialized, because it loads the settings and turns on AC-3 pass-through. Frames, encoder and
// codec context are made before the timed loop, so setup cost is in neither figure. A failed step
// aborts the process, which keeps a broken run from giving a ratio.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Rate = 48000;
constexpr int Channels = 6;
// One AC-3 frame holds 1536 samples per channel, so each buffer makes one packet. 60 x 48000 /
// 1536 is exactly 1875 frames with nothing left over.
constexpr int FrameSize = 1536;
constexpr int Seconds = 60;

// The settings' definitions, for the AC-3 pass-through switch.
class CBenchSettings
{
public:
  CBenchSettings()
  {
    std::string pattern = (fs::temp_directory_path() / "pemtar-encbench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string is passed as a writable buffer.
    if (!mkdtemp(pattern.data()))
      std::abort();
    m_root = pattern;
    for (const char* dir : {"vrin/system", "master", "profile", "home", "temp"})
      fs::create_directories(m_root / dir);
    testsupport::WireVfs();
    CSpecialPaths::SetVrinPath((m_root / "vrin").string() + "/");
    CSpecialPaths::SetMasterProfilePath((m_root / "master").string() + "/");
    CSpecialPaths::SetProfilePath((m_root / "profile").string() + "/");
    CSpecialPaths::SetHomePath((m_root / "home").string() + "/");
    CSpecialPaths::SetTempPath((m_root / "temp").string() + "/");
    // Must precede Initialize, which needs the definitions to be found under the vrin path.
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 m_root / "vrin/system/settings");
    CSettings::SetComponents({});
    if (!CSettings::Get().Initialize())
      std::abort();
    CSettings::Get().SetLoaded();
    // Set after loading, so that the loaded values cannot replace it.
    CSettings::Get().SetBool(CSettings::SETTING_AUDIOOUTPUT_AC3PASSTHROUGH, true);
  }
  ~CBenchSettings()
  {
    CSettings::Get().Uninitialize();
    // With an error_code a failed removal is ignored instead of throwing from the destructor.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

private:
  fs::path m_root;
};

// One encoded frame of planar float 5.1, a tone of its own per channel.
std::vector<float> Frame(int index)
{
  std::vector<float> planes(static_cast<size_t>(FrameSize) * Channels);
  for (int c = 0; c < Channels; ++c)
    for (int i = 0; i < FrameSize; ++i)
    {
      // Time runs on across frames, so the tones have no jump at a frame border: sample 0 of frame
      // 2 lies at 3072 / 48000 = 0.064 s.
      const double t = static_cast<double>(index * FrameSize + i) / Rate;
      // Planes lie end to end, channel c starting at c x 1536, with tones from 300 Hz on channel 0
      // to 1300 Hz on channel 5.
      planes[c * FrameSize + i] = static_cast<float>(0.2 *
                                                     std::sin(2 * M_PI * (300 + 200 * c) * t));
    }
  return planes;
}

double RunEncoder(CAEEncoderFFmpeg& encoder, std::vector<std::vector<float>>& frames)
{
  const auto start = Clock::now();
  uint8_t* burst = nullptr;
  for (auto& frame : frames)
  {
    // A single pointer is enough because the six planes form one contiguous block.
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(frame.data())};
    // The encoder has to take the whole frame and yield a full burst each time; anything else
    // would mean less work was timed than in the bare loop.
    if (encoder.Encode(planes, FrameSize) != FrameSize || encoder.GetData(&burst) != 6144)
      std::abort();
    benchmark::DoNotOptimize(burst);
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double RunBare(AVCodecContext* ctx, AVFrame* frame, AVPacket* packet,
               std::vector<std::vector<float>>& frames)
{
  const auto start = Clock::now();
  for (auto& samples : frames)
  {
    // Points the frame at the samples without copying them. With alignment 0 libavutil rounds the
    // sample count up to a multiple of 32; 1536 already is one, so the plane spacing matches the
    // layout made by Frame.
    avcodec_fill_audio_frame(frame, Channels, AV_SAMPLE_FMT_FLTP,
                             reinterpret_cast<uint8_t*>(samples.data()),
                             static_cast<int>(samples.size() * sizeof(float)), 0);
    // Expects one packet for each frame sent: an encoder asking for more input would return a
    // negative code and abort here.
    if (avcodec_send_frame(ctx, frame) < 0 || avcodec_receive_packet(ctx, packet) < 0)
      std::abort();
    benchmark::DoNotOptimize(packet->data);
    av_packet_unref(packet);
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_Ac3EncoderAgainstBareLibavcodec(benchmark::State& state)
{
  // Static, so the settings are loaded once and stay up until exit, whatever the number of calls.
  static CBenchSettings settings;
  std::vector<std::vector<float>> frames;
  for (int i = 0; i < Seconds * Rate / FrameSize; ++i)
    frames.push_back(Frame(i));

  CAEEncoderFFmpeg encoder;
  AEAudioFormat format;
  format.m_dataFormat = AE_FMT_FLOATP;
  format.m_sampleRate = Rate;
  format.m_channelLayout = CAEChannelInfo(AE_CH_LAYOUT_5_1);
  // The format is checked again after the call, since the prepared frames are planar float and the
  // encoder must still want that.
  if (!encoder.Initialize(format, true) || format.m_dataFormat != AE_FMT_FLOATP)
    std::abort();

  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AC3);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->bit_rate = 640000;
  ctx->sample_rate = Rate;
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  // The mask has six bits set, in agreement with Channels.
  av_channel_layout_from_mask(&ctx->ch_layout, 0x3F);
  if (avcodec_open2(ctx, codec, nullptr) < 0)
    std::abort();
  AVFrame* frame = av_frame_alloc();
  // The sample count must be set before RunBare, because the fill call works out the plane sizes
  // from it.
  frame->nb_samples = FrameSize;
  frame->format = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
  AVPacket* packet = av_packet_alloc();

  double encoderUs = 0;
  double bareUs = 0;
  for (auto _ : state)
  {
    encoderUs += RunEncoder(encoder, frames);
    bareUs += RunBare(ctx, frame, packet, frames);
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);

  // One iteration over 1875 frames, so the figures are the mean time of one frame.
  const double count = static_cast<double>(state.iterations()) * frames.size();
  state.counters["encoder_us_per_frame"] = encoderUs / count;
  state.counters["bare_us_per_frame"] = bareUs / count;
  // Times are inverted to give speed: 95 us bare against 100 us through the encoder is 0.95.
  state.counters["encoder_speed_over_bare"] = bareUs / encoderUs;
}
BENCHMARK(BM_Ac3EncoderAgainstBareLibavcodec)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
