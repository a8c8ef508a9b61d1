// Ripping a ten-track disc image through the ripper's job (cdda:// read,
// the encoder front, the encoder add-on, the file write) against a plain
// program in the same run that reads the same byte ranges of the .bin with
// read(2) and encodes them with the same library and settings into the
// same folder: FLAC at level 5 with libFLAC, MP3 at 192 kbit/s with LAME
// (goal: the ripper within 1.3 times the plain time).

#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/binary/kinds/BinaryAddonKindsWiring.h"
#include "database/DatabaseManager.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/cdrip/CDDARipJob.h"
#include "platform/win32/MediaManager.h"
#include "settings/Settings.h"
#include "testsupport/DiscInDrive.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <FLAC/stream_encoder.h>
#include <lame/lame.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Bytes in a raw audio sector: 588 stereo frames of 4 bytes, 1/75 of a second.
constexpr int kSector = 2352;
constexpr int Tracks = 10;

// A track's byte range in the .bin file, which the plain side reads directly.
struct Track
{
  int64_t offset = 0;
  int64_t bytes = 0;
};

// The program's settings and the shipped encoders as add-ons, over special
// roots of the bench's own; the disc image in the drive.
class CBenchRip
{
public:
  // Builds everything under m_root in dependent order: folders and special paths, then settings,
  // databases, add-ons and last the disc. A failed step aborts, as no timing would mean anything
  // after it.
  CBenchRip() : m_root("pemtar-ripbench")
  {
    for (const char* dir : {"vrin/system", "master", "profile", "home/addons", "temp", "out"})
      fs::create_directories(m_root / dir);
    testsupport::WireVfs();
    WireMusic();
    CSpecialPaths::SetVrinPath(m_root.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(m_root.Path("master") + "/");
    CSpecialPaths::SetProfilePath(m_root.Path("profile") + "/");
    CSpecialPaths::SetHomePath(m_root.Path("home") + "/");
    CSpecialPaths::SetTempPath(m_root.Path("temp") + "/");
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 m_root / "vrin/system/settings");
    CSettings::SetComponents({});
    if (!CSettings::Get().Initialize())
      std::abort();
    CSettings::Get().SetLoaded();
    // The encoders are copied into the home folder's add-ons before the add-on manager is
    // initialised below.
    for (const char* id : {"audioencoder.pemtar.flac", "audioencoder.pemtar.lame"})
      fs::copy(fs::path(PEMTAR_ADDONS_DIR) / id, m_root / "home/addons" / id,
               fs::copy_options::recursive);
    WireAddons();
    WireBinaryAddonKinds();
    CDatabaseManager::GetInstance().Initialize(true);
    if (!ADDON::CAddonMgr::GetInstance().Init())
      std::abort();

    // Ten tracks of distinct tones, 15 s each.
    std::string bin;
    std::string cue = "FILE \"album.bin\" BINARY\n";
    // Sectors written so far, which is also the start of the next track in the image.
    int lsn = 0;
    for (int track = 1; track <= Tracks; ++track)
    {
      const std::string raw = m_root.Path("t.raw");
      // sox synthesises 15 s of 16-bit stereo without an input file. The tones run from 260 Hz for
      // track 1 to 800 Hz for track 10.
      if (testsupport::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e",
                                "signed-integer", "-t", "raw", raw, "synth", "15", "sine",
                                std::to_string(200 + 60 * track)},
                               "", "", true) != 0)
        std::abort();
      std::string audio = testsupport::ReadFile(raw);
      // Rounds up to whole sectors with silence, as the cue sheet can address nothing smaller. 15
      // s are 2646000 bytes, exactly 1125 sectors, so nothing is added; one byte more would give
      // 1126.
      audio.resize((audio.size() + kSector - 1) / kSector * kSector, '\0');
      // The offset is bin's size before this track is appended, so this must come ahead of the
      // append below.
      m_tracks.push_back({static_cast<int64_t>(bin.size()), static_cast<int64_t>(audio.size())});
      char line[64];
      // Cue times are minutes, seconds and 1/75 s frames, with 4500 sectors to a minute. Track 6
      // starts at sector 5625, written as 01:15:00.
      std::snprintf(line, sizeof(line), "  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n", track,
                    lsn / 4500, lsn / 75 % 60, lsn % 75);
      cue += line;
      lsn += static_cast<int>(audio.size() / kSector);
      bin += audio;
    }
    m_bin = m_root.Write("album.bin", bin);
    // The cue sheet names album.bin without a path, so both files go into the same folder, the
    // .bin first.
    m_disc = std::make_unique<testsupport::CDiscInDrive>(m_root.Write("album.cue", cue));
    if (CMediaManager::GetInstance().GetCdInfo() == nullptr)
      std::abort();
  }
  // Takes things down in the reverse of the constructor's order. m_root is destroyed after this
  // body, so the folders are still there while the parts shut down.
  ~CBenchRip()
  {
    m_disc.reset();
    ADDON::CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
    CSettings::Get().Uninitialize();
  }

  // Every track through the ripper's job.
  double Rip(const std::string& encoder, const std::string& extension)
  {
    // The encoder is chosen through the setting, not passed to the job, and is set before the
    // clock starts.
    CSettings::Get().SetString(CSettings::SETTING_AUDIOCDS_ENCODER, encoder);
    const auto start = Clock::now();
    for (int track = 1; track <= Tracks; ++track)
    {
      char input[32];
      std::snprintf(input, sizeof(input), "cdda://local/%02i.cdda", track);
      MUSIC_INFO::CMusicInfoTag tag;
      tag.SetTitle("Track " + std::to_string(track));
      tag.SetTrackNumber(track);
      MUSIC_CDRIP::CCDDARipJob job(input, Out("rip", track, extension), tag, false);
      // A failed track aborts the run: skipped work would make the ripper look faster than it is.
      if (!job.DoWork())
        std::abort();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  // The same byte ranges read with read(2), encoded by libFLAC directly.
  double PlainFlac()
  {
    const auto start = Clock::now();
    std::vector<uint8_t> chunk(65536);
    // One 32-bit slot per 16-bit sample, the input type libFLAC takes: 32768 for a 65536-byte
    // chunk.
    std::vector<FLAC__int32> samples(chunk.size() / 2);
    for (int track = 1; track <= Tracks; ++track)
    {
      const int fd = open(m_bin.c_str(), O_RDONLY);
      FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
      FLAC__stream_encoder_set_compression_level(encoder, 5);
      FLAC__stream_encoder_set_channels(encoder, 2);
      FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
      FLAC__stream_encoder_set_sample_rate(encoder, 44100);
      // The encoder's settings above must come before this init call, as libFLAC refuses them
      // afterwards.
      if (fd < 0 ||
          FLAC__stream_encoder_init_file(encoder, Out("plain", track, ".flac").c_str(), nullptr,
                                         nullptr) != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        std::abort();
      const Track& range = m_tracks[static_cast<size_t>(track - 1)];
      for (int64_t done = 0; done < range.bytes;)
      {
        // Stops the last read at the track's end, so the next track's audio isn't taken in.
        // 2646000 bytes make 40 full chunks and one of 24560.
        const size_t want = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(chunk.size()), range.bytes - done));
        const ssize_t got = pread(fd, chunk.data(), want, range.offset + done);
        // A return of 0 means the end of the file inside the track. It is treated as a failure
        // too, since done would never advance and the loop would not end.
        if (got <= 0)
          std::abort();
        const size_t count = static_cast<size_t>(got) / 2;
        // The image holds little-endian samples. The cast to 16 bits restores the sign before
        // widening: bytes 0x34 0xFF make 0xFF34, which is -204.
        for (size_t i = 0; i < count; ++i)
          samples[i] = static_cast<int16_t>(chunk[2 * i] | (chunk[2 * i + 1] << 8));
        // The length is in samples per channel, so a full chunk of 32768 values is passed as
        // 16384.
        FLAC__stream_encoder_process_interleaved(encoder, samples.data(),
                                                 static_cast<uint32_t>(count / 2));
        done += got;
      }
      // Encodes what is still buffered and completes the file's header, so it belongs inside the
      // timed span.
      FLAC__stream_encoder_finish(encoder);
      FLAC__stream_encoder_delete(encoder);
      close(fd);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  // The same with LAME at the add-on's settings.
  double PlainMp3()
  {
    const auto start = Clock::now();
    std::vector<uint8_t> chunk(65536);
    // LAME's worst case is 1.25 times the samples per channel plus 7200 bytes. A chunk has 16384
    // of those, needing 27680; sizing by bytes gives 89120.
    std::vector<unsigned char> out(chunk.size() * 5 / 4 + 7200);
    for (int track = 1; track <= Tracks; ++track)
    {
      const int fd = open(m_bin.c_str(), O_RDONLY);
      FILE* file = std::fopen(Out("plain", track, ".mp3").c_str(), "wb");
      lame_global_flags* lame = lame_init();
      lame_set_in_samplerate(lame, 44100);
      lame_set_num_channels(lame, 2);
      lame_set_brate(lame, 192);
      lame_set_quality(lame, 2);
      if (fd < 0 || file == nullptr || lame_init_params(lame) < 0)
        std::abort();
      const Track& range = m_tracks[static_cast<size_t>(track - 1)];
      for (int64_t done = 0; done < range.bytes;)
      {
        const size_t want = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(chunk.size()), range.bytes - done));
        const ssize_t got = pread(fd, chunk.data(), want, range.offset + done);
        if (got <= 0)
          std::abort();
        // The bytes are passed as native shorts, so this side relies on a little-endian host. got
        // / 4 is the number of samples per channel, 16384 for a full chunk.
        const int written = lame_encode_buffer_interleaved(
            lame, reinterpret_cast<short*>(chunk.data()), static_cast<int>(got / 4), out.data(),
            static_cast<int>(out.size()));
        // LAME may hold samples back and return 0 bytes for a call; the write is then empty.
        std::fwrite(out.data(), 1, static_cast<size_t>(written), file);
        done += got;
      }
      // Fetches the last frames LAME still holds. It must come before lame_close, which frees
      // them.
      const int written = lame_encode_flush(lame, out.data(), static_cast<int>(out.size()));
      std::fwrite(out.data(), 1, static_cast<size_t>(written), file);
      lame_close(lame);
      std::fclose(file);
      close(fd);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

private:
  // Gives out/rip-3.flac, for example; the extension brings its own dot. The side in the name
  // keeps the ripper's files and the plain ones apart, while later iterations reuse the same
  // names.
  std::string Out(const std::string& side, int track, const std::string& extension) const
  {
    return m_root.Path("out/" + side + "-" + std::to_string(track) + extension);
  }

  // The first member, so it is destroyed last, after m_disc.
  testsupport::CTempFolder m_root;
  std::vector<Track> m_tracks;
  // The path of the image, not its contents.
  std::string m_bin;
  std::unique_ptr<testsupport::CDiscInDrive> m_disc;
};

// Built once, on the first call, and shared by both benchmarks. That call is made inside a
// benchmark loop, so the set-up counts in the library's own time but not in the counters, which
// use the clock inside each side's method.
CBenchRip& Rig()
{
  static CBenchRip rig;
  return rig;
}

// The seconds are totals over all iterations, not averages. The ratio is not affected: 3.9 s
// against 3.0 s gives 1.3.
void Report(benchmark::State& state, double rip, double plain)
{
  state.counters["ripper_s"] = rip;
  state.counters["plain_s"] = plain;
  state.counters["ripper_over_plain"] = rip / plain;
}

void BM_FlacRipAgainstPlainLibFlac(benchmark::State& state)
{
  double rip = 0;
  double plain = 0;
  for (auto _ : state)
  {
    rip += Rig().Rip("audioencoder.pemtar.flac", ".flac");
    plain += Rig().PlainFlac();
  }
  Report(state, rip, plain);
}
BENCHMARK(BM_FlacRipAgainstPlainLibFlac)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Mp3RipAgainstPlainLame(benchmark::State& state)
{
  double rip = 0;
  double plain = 0;
  for (auto _ : state)
  {
    rip += Rig().Rip("audioencoder.pemtar.lame", ".mp3");
    plain += Rig().PlainMp3();
  }
  Report(state, rip, plain);
}
BENCHMARK(BM_Mp3RipAgainstPlainLame)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
