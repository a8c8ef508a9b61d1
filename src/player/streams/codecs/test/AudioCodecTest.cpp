/*
 * Checks the FFmpeg audio decoder and the pass-through codec against the ffmpeg command-line tool.
 * Fixture tests generate a sine tone with ffmpeg, read it back through the player's own input
 * stream and demuxer, and feed the packets to the codec under test. Decoded samples must match
 * ffmpeg's bit for bit, and pass-through bursts must match its spdif muxer. Other tests cover
 * channel masks, refused streams and recovery after damaged data, and need the ffmpeg tool only
 * where they call Make.
 */
#include "player/PlayerTime.h"
#include "player/audiooutput/DecodedAudioFrame.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/DVDAudioCodecFFmpeg.h"
#include "player/streams/codecs/DVDAudioCodecPassthrough.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavcodec/codec_id.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using testsupport::CTempFolder;
using Bytes = std::vector<uint8_t>;

struct Packet
{
  Bytes data;
  double pts;
};

struct Demuxed
{
  CDVDStreamHints hints;
  std::vector<Packet> packets;
  // Set only when the file was opened and an audio stream found. It says nothing of the packet
  // count, so callers that need packets check for them separately.
  bool ok = false;
};

Demuxed DemuxAudio(const std::string& path)
{
  Demuxed out;
  std::unique_ptr<CDVDInputStream> input(
      CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", false));
  if (!input || !input->Open(path.c_str(), "", false))
    return out;
  // The demuxer works on the raw input pointer. Being declared later, it is destroyed before the
  // input.
  std::unique_ptr<CDVDDemux> demux(CDVDFactoryDemuxer::CreateDemuxer(input.get(), false));
  if (!demux)
    return out;
  // Stays negative when no audio stream turns up; otherwise the first audio stream wins and the
  // packets of all others are dropped.
  int id = -1;
  for (int i = 0; i < demux->GetNrOfStreams(); ++i)
  {
    CDemuxStream* stream = demux->GetStream(i);
    if (stream && stream->type == STREAMTYPE_AUDIO)
    {
      id = stream->id;
      out.hints = CDVDStreamHints(*stream);
      break;
    }
  }
  if (id < 0)
    return out;
  while (DemuxPacket* packet = demux->Read())
  {
    // The bytes are copied because the packet is freed right after. Packets of other streams must
    // be freed too, so the free stands outside the condition.
    if (packet->iSize > 0 && packet->iStreamId == id)
      out.packets.push_back({Bytes(packet->pData, packet->pData + packet->iSize), packet->pts});
    CDVDDemuxUtils::FreeDemuxPacket(packet);
  }
  out.ok = true;
  return out;
}

// Interleaved float, as ffmpeg's own conversion makes it.
void AppendFloat(const DecodedAudioFrame& frame, std::vector<float>& out)
{
  const unsigned channels = frame.channelCount;
  // The format test also catches planar mono, which has a single plane.
  const bool planar = frame.planes > 1 || frame.dataFormat >= AE_FMT_U8P;
  for (uint32_t i = 0; i < frame.frameCount; ++i)
    for (unsigned c = 0; c < channels; ++c)
    {
      const size_t plane = planar ? c : 0;
      // For stereo, sample 3 of channel 1 is element 7 of plane 0 when interleaved, and element 3
      // of plane 1 when planar.
      const size_t index = planar ? i : static_cast<size_t>(i) * channels + c;
      const uint8_t* base = frame.data[plane];
      switch (frame.dataFormat)
      {
        case AE_FMT_FLOAT:
        case AE_FMT_FLOATP:
          out.push_back(reinterpret_cast<const float*>(base)[index]);
          break;
        case AE_FMT_S16NE:
        case AE_FMT_S16NEP:
          // Full scale is 32768, so 16384 becomes 0.5 and -32768 becomes -1.0.
          out.push_back(reinterpret_cast<const int16_t*>(base)[index] * (1.0f / (1 << 15)));
          break;
        case AE_FMT_S32NE:
        case AE_FMT_S32NEP:
          // Only the conversion to float rounds; scaling by a power of two is exact. That matters
          // because the result is later compared bit by bit. The unsigned 1 keeps the shift by 31
          // from overflowing an int.
          out.push_back(static_cast<float>(reinterpret_cast<const int32_t*>(base)[index]) *
                        (1.0f / (1U << 31)));
          break;
        default:
          ADD_FAILURE() << "format " << frame.dataFormat;
          return;
      }
    }
}

// Reads floats in the host's byte order, so files written as f32le need a little-endian host. A
// file that cannot be opened gives an empty vector, and an incomplete value at the end is dropped.
std::vector<float> ReadFloats(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::vector<float> out;
  float value = 0;
  while (in.read(reinterpret_cast<char*>(&value), sizeof(value)))
    out.push_back(value);
  return out;
}

// Bursts a pass-through decoder makes of the demuxed packets, handed in
// whole as the stream player does.
Bytes PassThrough(CDVDAudioCodecPassthrough& codec, const Demuxed& demuxed,
                  std::vector<int>* formats = nullptr)
{
  Bytes bursts;
  for (const Packet& packet : demuxed.packets)
  {
    // Decode takes a writable pointer, so it works on a copy and the demuxed packets stay as they
    // were.
    Bytes data = packet.data;
    uint8_t* at = data.data();
    int left = static_cast<int>(data.size());
    while (left > 0)
    {
      const int used = codec.Decode(at, left);
      EXPECT_GE(used, 0);
      // The expectation above does not stop the function. Leaving here on zero as well as on an
      // error keeps a codec that consumes nothing from looping forever.
      if (used <= 0)
        break;
      at += used;
      left -= used;
      DecodedAudioFrame frame;
      codec.GetData(frame);
      // Bytes were consumed but no burst is complete yet; the rest of the packet still has to be
      // fed.
      if (frame.frameCount == 0)
        continue;
      EXPECT_TRUE(frame.passthrough);
      if (formats)
        formats->push_back(frame.dataFormat);
      bursts.insert(bursts.end(), frame.data[0],
                    frame.data[0] + static_cast<size_t>(frame.frameCount) * frame.frameSize);
    }
  }
  return bursts;
}

} // namespace

class AudioCodecTest : public testsupport::LoadedSettingsTest
{
protected:
  // Runs once before the first test of the suite, so all its tests share this setup.
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CAdvancedSettings::GetInstance().Initialize();
    CFFmpegRegistration::Register();
  }

  // Encodes a generated source into the fixture's folder and returns the path. The codec arguments
  // stand between input and output, which makes them output options, and ffmpeg picks the
  // container from the file extension. A failed run is recorded but the path still comes back, so
  // callers notice through their own checks.
  std::string Make(const std::string& name, const std::string& source,
                   const std::vector<std::string>& codec)
  {
    const std::string path = m_files.Path(name);
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source};
    command.insert(command.end(), codec.begin(), codec.end());
    command.push_back(path);
    EXPECT_EQ(testsupport::RunTool(command, "", "", false, std::chrono::seconds(120)), 0) << name;
    return path;
  }

  CTempFolder m_files{"pemtar-audiocodec"};
};

// The reference is ffmpeg's decoding of the encoded file, not the original tone, so the loss of a
// lossy codec is the same on both sides.
TEST_F(AudioCodecTest, EveryCodecDecodesToFFmpegsOwnSamples)
{
  struct Case
  {
    std::string file;
    std::vector<std::string> codec;
    // The expected channels in the order in which the decoder lays them out.
    std::vector<AEChannel> layout; // empty: not checked
  };
  const std::vector<Case> cases = {
      {"t.m4a", {"-ac", "2", "-c:a", "aac"}, {AE_CH_FL, AE_CH_FR}},
      {"t.ac3",
       {"-ac", "6", "-c:a", "ac3"},
       {AE_CH_FL, AE_CH_FR, AE_CH_FC, AE_CH_LFE, AE_CH_SL, AE_CH_SR}},
      {"t.eac3", {"-ac", "2", "-c:a", "eac3"}, {AE_CH_FL, AE_CH_FR}},
      {"t.flac", {"-ac", "2", "-c:a", "flac"}, {}},
      {"t.opus", {"-ac", "2", "-c:a", "libopus"}, {AE_CH_FL, AE_CH_FR}},
      {"t.mp3", {"-ac", "2", "-c:a", "libmp3lame"}, {AE_CH_FL, AE_CH_FR}},
      {"t.wav", {"-ac", "2", "-c:a", "pcm_s16le"}, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    const std::string path = Make(c.file, "sine=f=440:d=2:r=48000", c.codec);
    const std::string raw = path + ".f32";
    ASSERT_EQ(testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-i", path, "-f", "f32le", raw}),
              0);
    const std::vector<float> reference = ReadFloats(raw);
    const Demuxed demuxed = DemuxAudio(path);
    ASSERT_TRUE(demuxed.ok);
    ASSERT_FALSE(demuxed.packets.empty());

    CDVDStreamHints hints = demuxed.hints;
    CDVDDecoderOptions options;
    CDVDAudioCodecFFmpeg codec;
    ASSERT_TRUE(codec.Open(hints, options));

    std::vector<std::vector<float>> frames;
    DecodedAudioFrame last;
    for (const Packet& packet : demuxed.packets)
    {
      Bytes data = packet.data;
      uint8_t* at = data.data();
      int left = static_cast<int>(data.size());
      while (left > 0)
      {
        // A call may take only part of the packet and may yield no frame, so the position advances
        // by what was used and the frame is checked separately.
        const int used = codec.Decode(at, left);
        ASSERT_GE(used, 0);
        ASSERT_LE(used, left);
        at += used;
        left -= used;
        DecodedAudioFrame frame;
        codec.GetData(frame);
        if (frame.frameCount == 0)
          continue;
        EXPECT_EQ(frame.sampleRate, 48000u);
        // Durations are in microseconds: 1024 samples at 48 kHz last 21333.33.
        EXPECT_NEAR(frame.duration, frame.frameCount * 1e6 / 48000.0, 1e-6);
        EXPECT_FALSE(frame.passthrough);
        // The decoder puts no timestamp on its frames.
        EXPECT_EQ(frame.pts, NOPTS_VALUE);
        frames.emplace_back();
        AppendFloat(frame, frames.back());
        // Kept only for its channel layout, checked after the loop.
        last = frame;
      }
    }
    // The comparison starts at the second frame, frames[1], so that one has to exist.
    ASSERT_GT(frames.size(), 2u);
    if (!c.layout.empty())
    {
      ASSERT_EQ(last.channelLayout.Count(), c.layout.size());
      for (size_t i = 0; i < c.layout.size(); ++i)
        EXPECT_EQ(last.channelLayout[static_cast<unsigned>(i)], c.layout[i]);
    }

    // The first packet may carry priming ffmpeg trims; from the second
    // frame on every sample equals ffmpeg's.
    std::vector<float> ours;
    for (size_t i = 1; i < frames.size(); ++i)
      ours.insert(ours.end(), frames[i].begin(), frames[i].end());
    // Up to 256 values of the second frame, 128 samples per channel in stereo, serve as a needle
    // to find where our output begins within the reference.
    const size_t probe = std::min<size_t>(frames[1].size(), 256);
    auto found = std::search(reference.begin(), reference.end(), ours.begin(),
                             ours.begin() + static_cast<long>(probe));
    // Must be fatal: without a match the offset would be the end of the reference and nothing
    // would be left to compare.
    ASSERT_NE(found, reference.end());
    const size_t offset = static_cast<size_t>(found - reference.begin());
    const size_t common = std::min(ours.size(), reference.size() - offset);
    // The decoder is never drained after the last packet, so up to two frames' worth of values may
    // be missing at the end.
    EXPECT_GE(common + 2 * frames[1].size(), reference.size() - offset);
    EXPECT_EQ(std::memcmp(ours.data(), reference.data() + offset, common * sizeof(float)), 0);
  }
}

TEST_F(AudioCodecTest, AacFramesLastTheirSampleCount)
{
  const std::string path = Make("d.m4a", "sine=f=440:d=1:r=48000", {"-c:a", "aac"});
  const Demuxed demuxed = DemuxAudio(path);
  ASSERT_TRUE(demuxed.ok);
  CDVDStreamHints hints = demuxed.hints;
  CDVDDecoderOptions options;
  CDVDAudioCodecFFmpeg codec;
  ASSERT_TRUE(codec.Open(hints, options));
  // A packet from the middle of the stream, past the encoder's priming. The at() call throws if
  // the file has too few packets.
  Bytes data = demuxed.packets.at(3).data;
  ASSERT_EQ(codec.Decode(data.data(), static_cast<int>(data.size())),
            static_cast<int>(data.size()));
  DecodedAudioFrame frame;
  codec.GetData(frame);
  EXPECT_EQ(frame.frameCount, 1024u);
  EXPECT_NEAR(frame.duration, 21333.333, 0.001);
  EXPECT_EQ(frame.dataFormat, AE_FMT_FLOATP);
  EXPECT_EQ(frame.planes, frame.channelCount);
  // The frame size covers one sample of every channel, 4 bytes each, even though the channels lie
  // in separate planes.
  EXPECT_EQ(frame.frameSize, 4 * frame.channelCount);
  // The frame is handed out once.
  codec.GetData(frame);
  EXPECT_EQ(frame.frameCount, 0u);
}

// LayoutFromMask is static and needs no settings or files, so this test does without the fixture.
TEST(AudioCodecFFmpeg, ChannelMasksBecomeTheEnginesLayout)
{
  struct Case
  {
    uint64_t mask;
    int channels;
    std::vector<AEChannel> layout;
    bool ignored;
  };
  // A mask counts only if its number of bits equals the channel count. 0x7 has three bits for 2
  // channels, so it is ignored with a log message and plain stereo is used. 0x60F differs from
  // 0x3F in having bits 9 and 10, the side pair, instead of 4 and 5, the back pair. 0x40000003 has
  // three bits for 3 channels and passes, yet bit 30 has no entry, so two channels remain.
  const std::vector<Case> cases = {
      {0x3F, 6, {AE_CH_FL, AE_CH_FR, AE_CH_FC, AE_CH_LFE, AE_CH_BL, AE_CH_BR}, false},
      {0x60F, 6, {AE_CH_FL, AE_CH_FR, AE_CH_FC, AE_CH_LFE, AE_CH_SL, AE_CH_SR}, false},
      {0x7, 2, {AE_CH_FL, AE_CH_FR}, true},
      {0x0, 1, {AE_CH_FC}, true},
      // The top ones without a place of their own, and bits beyond the table.
      {0x38003, 5, {AE_CH_FL, AE_CH_FR, AE_CH_BL, AE_CH_BC, AE_CH_BR}, false},
      {0x40000003, 3, {AE_CH_FL, AE_CH_FR}, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.mask);
    testsupport::CLogCapture log;
    const CAEChannelInfo layout = CDVDAudioCodecFFmpeg::LayoutFromMask(c.mask, c.channels);
    ASSERT_EQ(layout.Count(), c.layout.size());
    for (size_t i = 0; i < c.layout.size(); ++i)
      EXPECT_EQ(layout[static_cast<unsigned>(i)], c.layout[i]);
    EXPECT_EQ(log.Has("but the layout contains"), c.ignored);
  }
}

TEST_F(AudioCodecTest, RefusalsAndAnEmptyDecoder)
{
  CDVDDecoderOptions options;
  {
    CDVDAudioCodecFFmpeg closed;
    uint8_t byte = 0;
    // A codec that was never opened must answer with an error or zeros instead of touching a
    // decoder it does not have.
    EXPECT_EQ(closed.Decode(&byte, 1), -1);
    EXPECT_EQ(closed.GetChannels(), 0);
    EXPECT_EQ(closed.GetSampleRate(), 0);
    DecodedAudioFrame frame;
    closed.GetData(frame);
    EXPECT_EQ(frame.frameCount, 0u);
  }
  {
    testsupport::CLogCapture log;
    CDVDStreamHints hints;
    hints.codec = 0x7FFFFF;
    CDVDAudioCodecFFmpeg codec;
    EXPECT_FALSE(codec.Open(hints, options));
    EXPECT_TRUE(log.Has("Unable to find codec"));
  }
  // Planar output of more channels than a frame record has planes.
  for (int channels : {16, 20})
  {
    testsupport::CLogCapture log;
    CDVDStreamHints hints;
    hints.codec = AV_CODEC_ID_PCM_S16LE_PLANAR;
    hints.channels = channels;
    hints.sampleRate = 48000;
    CDVDAudioCodecFFmpeg codec;
    const bool opened = codec.Open(hints, options);
    EXPECT_EQ(opened, channels <= 16) << channels;
    if (!opened)
    {
      EXPECT_TRUE(log.Has("planar channels"));
      continue;
    }
    // Two bytes per sample and 64 samples per channel: 2048 bytes for 16 channels, expected back
    // as one frame of 64.
    Bytes data(static_cast<size_t>(channels) * 2 * 64, 0);
    ASSERT_EQ(codec.Decode(data.data(), static_cast<int>(data.size())),
              static_cast<int>(data.size()));
    DecodedAudioFrame frame;
    codec.GetData(frame);
    EXPECT_EQ(frame.frameCount, 64u);
    EXPECT_EQ(frame.planes, static_cast<uint32_t>(channels));
  }
}

TEST_F(AudioCodecTest, DamagedPacketsFailAndTheDecoderGoesOnAfterAReset)
{
  const std::string path = Make("x.ac3", "sine=f=440:d=1:r=48000", {"-ac", "2", "-c:a", "ac3"});
  const Demuxed demuxed = DemuxAudio(path);
  ASSERT_TRUE(demuxed.ok);
  CDVDStreamHints hints = demuxed.hints;
  CDVDDecoderOptions options;
  CDVDAudioCodecFFmpeg codec;
  ASSERT_TRUE(codec.Open(hints, options));
  Bytes broken = demuxed.packets.at(2).data;
  // Flipping bits in every third byte starts at byte 0, so the AC-3 sync word is damaged along
  // with the payload.
  for (size_t i = 0; i < broken.size(); i += 3)
    broken[i] ^= 0x5A;
  EXPECT_LT(codec.Decode(broken.data(), static_cast<int>(broken.size())), 0);
  codec.Reset();
  // The packet that follows the broken one, decoded by the same codec object to show that Reset is
  // enough and no reopening is needed.
  Bytes good = demuxed.packets.at(3).data;
  EXPECT_EQ(codec.Decode(good.data(), static_cast<int>(good.size())),
            static_cast<int>(good.size()));
  DecodedAudioFrame frame;
  codec.GetData(frame);
  // An AC-3 frame holds six blocks of 256 samples, 1536 in all.
  EXPECT_EQ(frame.frameCount, 1536u);
}

TEST_F(AudioCodecTest, PassThroughBurstsEqualTheSpdifMuxers)
{
  struct Case
  {
    std::string file;
    std::vector<std::string> codec;
    AEDataFormat format;
    // One burst lasts as long as the frame it carries, at 4 bytes per 16-bit stereo sample: 1536
    // samples make 6144 bytes for AC-3, 512 make 2048 for DTS.
    size_t burstBytes;
  };
  const std::vector<Case> cases = {
      {"p.ac3", {"-ac", "6", "-c:a", "ac3"}, AE_FMT_AC3, 6144},
      {"p.dts", {"-ac", "6", "-c:a", "dca", "-strict", "-2"}, AE_FMT_DTS, 2048},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    const std::string path = Make(c.file, "sine=f=440:d=1:r=48000", c.codec);
    const std::string ref = path + ".spdif";
    // Copies the stream without re-encoding, so both sides wrap the same compressed frames.
    ASSERT_EQ(testsupport::RunTool(
                  {"ffmpeg", "-v", "error", "-y", "-i", path, "-c", "copy", "-f", "spdif", ref}),
              0);
    const std::string text = testsupport::ReadFile(ref);
    const Bytes reference(text.begin(), text.end());
    const Demuxed demuxed = DemuxAudio(path);
    ASSERT_TRUE(demuxed.ok);

    // Used without Open, which refuses when no output engine runs, as the last test shows; Decode
    // finds the format from the stream itself.
    CDVDAudioCodecPassthrough codec;
    std::vector<int> formats;
    const Bytes bursts = PassThrough(codec, demuxed, &formats);
    // Must come first: the check of the formats would also pass on an empty list.
    ASSERT_FALSE(bursts.empty());
    EXPECT_TRUE(std::all_of(formats.begin(), formats.end(), [&](int f) { return f == c.format; }));
    EXPECT_EQ(codec.GetSampleRate(), 48000);
    EXPECT_EQ(codec.GetEncodedChannels(), 6);
    // The last frame waits in the parser for the bytes after it.
    ASSERT_LE(bursts.size(), reference.size());
    // Allows for up to two bursts that never came out because no further data pushed them through.
    EXPECT_LE(reference.size() - bursts.size(), 2 * c.burstBytes);
    // Compares as many bytes as we produced, which relies on the size check above to stay inside
    // the reference.
    EXPECT_TRUE(std::equal(bursts.begin(), bursts.end(), reference.begin()));
  }
}

// The pass-through setting is switched on so that a refusal cannot be put down to the setting
// being off.
TEST_F(AudioCodecTest, PassThroughOpensOnlyForWhatTheOutputTakesRaw)
{
  // No engine runs here, so no raw format is taken.
  CSettings::Get().SetBool(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH, true);
  CDVDDecoderOptions options;
  for (int codecId :
       {AV_CODEC_ID_AC3, AV_CODEC_ID_EAC3, AV_CODEC_ID_DTS, AV_CODEC_ID_TRUEHD, AV_CODEC_ID_AAC})
  {
    CDVDStreamHints hints;
    hints.codec = codecId;
    hints.sampleRate = 48000;
    CDVDAudioCodecPassthrough codec;
    EXPECT_FALSE(codec.Open(hints, options)) << codecId;
  }
}
