// Reading the tags and covers of 2,000 music files (mp3 with ID3v2, flac
// and m4a, a third each, tones from ffmpeg tagged by mutagen) through
// CMusicInfoTagLoaderFactory and the loader it picks, against a plain TagLib
// program over the same paths in the same run: TagLib::FileRef with audio
// properties at average accuracy, the same fields and the picture of each
// file. Both parse the same tags with the same library; the difference is
// the stream adapter over the file layer and the mapping. Prints the ratio.

#include "BenchMain.h"
#include "application/ServiceWiring.h"
#include "items/FileItem.h"
#include "music/EmbeddedArt.h"
#include "music/MusicInfoTag.h"
#include "music/tags/MusicInfoTagLoaderFactory.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/xiphcomment.h>

namespace
{

// Since 2000 leaves a remainder of 2 when divided by 3, the set holds 667 mp3, 667 flac and 666
// m4a files.
constexpr int Files = 2000;

// Prepares everything both readers need, so that none of it falls inside the timed part. The
// constructor either finishes with the complete path list or aborts the process, so no run
// measures a partial set.
struct Folder
{
  testsupport::CTempFolder folder{"pemtar-tagbench"};
  std::vector<std::string> paths;

  Folder()
  {
    testsupport::WireVfs();
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    const std::string script = folder.Path("make.py");
    // ffmpeg runs once per format and tags are written once per format; the 2,000 songs are then
    // plain copies, so files of one format have identical bytes. The m4a base gets no
    // REPLAYGAIN_TRACK_GAIN, unlike the other two.
    testsupport::WriteFile(script, R"PY(
import shutil, struct, subprocess, sys, zlib
from mutagen.flac import FLAC, Picture
from mutagen.id3 import ID3, APIC, TALB, TCON, TDRC, TIT2, TPE1, TPE2, TRCK, TXXX
from mutagen.mp4 import MP4, MP4Cover
d, count = sys.argv[1] + '/', int(sys.argv[2])
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
raw = b''.join(b'\0' + bytes([120, 40, 200]) * 64 for _ in range(64))
cover = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 64, 64, 8, 2, 0, 0, 0)) +
         chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
for ext, codec in [('mp3', 'libmp3lame'), ('flac', 'flac'), ('m4a', 'aac')]:
    subprocess.run(['ffmpeg', '-v', 'error', '-f', 'lavfi', '-i', 'sine=duration=2', '-c:a', codec,
                    '-y', d + 'base.' + ext], check=True)
t = ID3()
for frame in [TIT2(encoding=3, text='Title'), TPE1(encoding=3, text=['A', 'B']),
              TPE2(encoding=3, text='Album Artist'), TALB(encoding=3, text='Album'),
              TCON(encoding=3, text='Jazz'), TRCK(encoding=3, text='3/12'),
              TDRC(encoding=3, text='2001'),
              TXXX(encoding=3, desc='REPLAYGAIN_TRACK_GAIN', text=['-6.02 dB']),
              APIC(encoding=3, mime='image/png', type=3, desc='', data=cover)]:
    t.add(frame)
t.save(d + 'base.mp3')
f = FLAC(d + 'base.flac')
for k, v in [('TITLE', 'Title'), ('ARTIST', ['A', 'B']), ('ALBUMARTIST', 'Album Artist'),
             ('ALBUM', 'Album'), ('GENRE', 'Jazz'), ('TRACKNUMBER', '3'), ('DATE', '2001'),
             ('REPLAYGAIN_TRACK_GAIN', '-6.02 dB')]:
    f[k] = v
p = Picture(); p.type = 3; p.mime = 'image/png'; p.data = cover; f.add_picture(p); f.save()
f = MP4(d + 'base.m4a')
f['\xa9nam'] = 'Title'; f['\xa9ART'] = ['A', 'B']; f['aART'] = 'Album Artist'; f['\xa9alb'] = 'Album'
f['\xa9gen'] = 'Jazz'; f['trkn'] = [(3, 12)]; f['\xa9day'] = '2001'
f['covr'] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_PNG)]; f.save()
for i in range(count):
    ext = ['mp3', 'flac', 'm4a'][i % 3]
    shutil.copy(d + 'base.' + ext, d + 'song%04d.%s' % (i, ext))
)PY");
    if (testsupport::RunTool({"/usr/bin/python3", script, folder.Folder(), std::to_string(Files)},
                             "", "", false, std::chrono::seconds(300)) != 0)
      abort();
    // Order and name pattern must match the copy loop at the end of the script: index 4 gives
    // song0004.flac in both. A change on one side alone leads to paths that do not exist.
    const char* const extensions[] = {"mp3", "flac", "m4a"};
    for (int i = 0; i < Files; ++i)
    {
      char name[32];
      snprintf(name, sizeof(name), "song%04d.%s", i, extensions[i % 3]);
      paths.push_back(folder.Path(name));
    }
  }
};

// The benchmark library may call the benchmark function several times while it settles on an
// iteration count. The static builds the files on the first call and hands the same set to later
// ones.
Folder& TheFolder()
{
  static Folder folder;
  return folder;
}

// The program's way: the factory's loader for each item, with its cover.
long long ReadThroughFactory(const std::vector<std::string>& paths)
{
  long long sum = 0;
  for (const std::string& path : paths)
  {
    const CFileItem item(path, false);
    const auto loader = MUSIC_INFO::CMusicInfoTagLoaderFactory::CreateLoader(item);
    MUSIC_INFO::CMusicInfoTag tag;
    MUSIC_INFO::EmbeddedArt art;
    // A file that fails early would cost less time and flatter the ratio, so any failure ends the
    // process. The null test has to come first because the next one calls through the loader.
    if (loader == nullptr || !loader->Load(path, tag, &art) || !tag.Loaded())
      abort();
    // The total only gives the results a use. It adds up other quantities than ReadBare does, so
    // the two sums are not expected to agree.
    sum += static_cast<long long>(tag.GetTitle().size() + tag.GetArtist().size() +
                                  tag.GetAlbum().size() + art.data.size()) +
           tag.GetDuration() + tag.GetTrackNumber() + tag.GetYear();
  }
  return sum;
}

// Plain TagLib: the same fields and the picture of each file.
long long ReadBare(const std::vector<std::string>& paths)
{
  long long sum = 0;
  for (const std::string& path : paths)
  {
    TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
    if (ref.isNull() || ref.tag() == nullptr)
      abort();
    const TagLib::PropertyMap properties = ref.file()->properties();
    for (const char* key : {"TITLE", "ARTIST", "ALBUMARTIST", "ALBUM", "GENRE", "TRACKNUMBER",
                            "DATE", "REPLAYGAIN_TRACK_GAIN"})
    {
      const auto it = properties.find(key);
      // A key can be absent, as the replay gain is for m4a, and then adds nothing. Only the first
      // value counts: artists A and B add 1 byte. An mp3 adds 5 + 1 + 12 + 5 + 4 + 4 + 4 + 8 = 43
      // here.
      if (it != properties.end() && !it->second.isEmpty())
        sum += it->second.front().to8Bit(true).size();
    }
    sum += ref.audioProperties()->lengthInSeconds();
    TagLib::ByteVector picture;
    // Pictures are not read through the property map here, so the concrete file class decides
    // where to look. A file without a picture leaves the vector empty and adds 0.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(ref.file()))
    {
      // With false, TagLib returns null for a missing ID3v2 tag instead of creating an empty one.
      if (TagLib::ID3v2::Tag* id3 = mpeg->ID3v2Tag(false))
      {
        const TagLib::ID3v2::FrameList frames = id3->frameListMap()["APIC"];
        if (!frames.isEmpty())
          picture = static_cast<TagLib::ID3v2::AttachedPictureFrame*>(frames.front())->picture();
      }
    }
    else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(ref.file()))
    {
      const TagLib::List<TagLib::FLAC::Picture*> pictures = flac->pictureList();
      if (!pictures.isEmpty())
        picture = pictures.front()->data();
    }
    else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(ref.file()))
    {
      const TagLib::MP4::ItemMap& items = mp4->tag()->itemMap();
      const auto it = items.find("covr");
      if (it != items.end() && !it->second.toCoverArtList().isEmpty())
        picture = it->second.toCoverArtList().front().data();
    }
    // TagLib::ByteVector shares its buffer between copies, so the assignments above move no
    // picture bytes. Filling a vector makes this side pay for a real copy of the cover.
    std::vector<uint8_t> copy(picture.begin(), picture.end());
    sum += static_cast<long long>(copy.size());
  }
  return sum;
}

// Carries the result from the benchmark to the summary in main. Each call of the benchmark
// function overwrites it, so the last call counts; it stays 0 if the benchmark never runs.
double g_ratio = 0;

void BM_ReadAgainstPlainTagLib(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  // Fetched before the loop, so generating the files on the first call is not timed.
  const Folder& folder = TheFolder();
  Clock::duration bareTime{};
  Clock::duration loaderTime{};
  // Both passes run back to back in every iteration, so a slow spell of the machine tends to touch
  // both. The time the library reports per iteration is therefore the sum of the two; only the
  // counter separates them.
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(ReadBare(folder.paths));
    const Clock::time_point middle = Clock::now();
    benchmark::DoNotOptimize(ReadThroughFactory(folder.paths));
    const Clock::time_point end = Clock::now();
    bareTime += middle - start;
    loaderTime += end - middle;
  }
  // Divides the totals over all iterations, not the mean of single ratios: loader times of 120 and
  // 132 ms against 100 and 110 ms give 252 / 210 = 1.2. Converting to double seconds first avoids
  // an integer division.
  g_ratio = std::chrono::duration<double>(loaderTime).count() /
            std::chrono::duration<double>(bareTime).count();
  state.counters["loader_over_taglib_time"] = g_ratio;
}
BENCHMARK(BM_ReadAgainstPlainTagLib)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  // The lambda reads the global when it is called, so no capture is needed. The goal is only
  // printed beside the ratio; nothing here compares the two.
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d tagged files through CMusicInfoTagLoaderFactory / plain TagLib time = %.2f "
                "(goal <= 1.3)\n",
                Files, g_ratio);
  });
}
