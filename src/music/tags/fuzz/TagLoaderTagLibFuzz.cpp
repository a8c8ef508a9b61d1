// Arbitrary bytes as an mp3, flac, ogg or m4a file (the first byte picks
// which) read by the TagLib loader through the stream adapter: the file is
// never changed, embedded art stays within its bound and every text of the
// tag is UTF-8.

#include "core/CharsetConverter.h"
#include "music/EmbeddedArt.h"
#include "music/MusicInfoTag.h"
#include "music/tags/TagLoaderTagLib.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/VfsWiring.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

void Check(bool condition)
{
  if (!condition)
    __builtin_trap();
}

bool Utf8(const std::string& text)
{
  return CUtf8Utils::CheckUtf8(text) != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool wired = [] {
    CAdvancedSettings::GetInstance().Initialize();
    testsupport::WireVfs();
    return true;
  }();
  (void)wired;
  if (size < 1)
    return 0;
  static const char* const extensions[] = {"mp3", "flac", "ogg", "m4a"};
  const std::string path = "/tmp/pemtar-fuzz-taglib-" + std::to_string(getpid()) + "." +
                           extensions[data[0] % 4];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  MUSIC_INFO::CMusicInfoTag tag;
  MUSIC_INFO::EmbeddedArt art;
  MUSIC_INFO::CTagLoaderTagLib().Load(path, tag, &art);

  std::ostringstream after;
  after << std::ifstream(path, std::ios::binary).rdbuf();
  unlink(path.c_str());
  Check(after.str() == bytes);
  Check(art.data.size() <= MUSIC_INFO::CTagLoaderTagLib::MaxEmbeddedArtBytes);
  Check(Utf8(tag.GetTitle()) && Utf8(tag.GetArtistString()) && Utf8(tag.GetAlbum()) &&
        Utf8(tag.GetComment()) && Utf8(tag.GetLyrics()));
  return 0;
}
