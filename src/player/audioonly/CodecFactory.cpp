/*
 * Chooses a codec from a file's MIME type, protocol or extension. A known MIME type is offered to
 * the add-ons first and then looked up among those DVDPlayerCodec takes directly; after that come
 * shout streams, the WAV probe and, last, the extension.
 */
#include "player/audioonly/CodecFactory.h"

#include "audio/streams/AEUtil.h"
#include "paths/URL.h"
#include "player/audioonly/AudioOnlyServices.h"
#include "player/audioonly/DVDPlayerCodec.h"

#include <algorithm>
#include <array>

namespace
{

// The lambda takes unsigned char because tolower is undefined for negative char values.
std::string Lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::unique_ptr<ICodec> PlayerCodec(const std::string& content)
{
  auto codec = std::make_unique<DVDPlayerCodec>();
  codec->SetContentType(content);
  return codec;
}

// Compared with the lower-cased content type, so new entries must be in lower case.
constexpr std::array<const char*, 14> PlayerMimeTypes = {
    "audio/mpeg",       "audio/mpeg3", "audio/mp3",    "audio/aac",         "audio/aacp",
    "audio/x-ms-wma",   "audio/x-ape", "audio/ape",    "application/ogg",   "audio/ogg",
    "audio/x-vrin-pcm", "audio/flac",  "audio/x-flac", "application/x-flac"};

} // namespace

CAEChannelInfo ICodec::GetChannelInfo()
{
  return CAEUtil::GuessChLayout(static_cast<unsigned>(m_Channels));
}

std::unique_ptr<ICodec> CreateAudioCodecForStream(const std::string& path,
                                                  const std::string& mimeType,
                                                  unsigned int cacheSize)
{
  const std::string content = Lower(mimeType);
  if (!content.empty())
  {
    if (auto addon = GetServices<AudioOnlyServices>()->addonCodec(content, false))
      return addon;
  }
  if (std::find_if(PlayerMimeTypes.begin(), PlayerMimeTypes.end(),
                   [&](const char* m) { return content == m; }) != PlayerMimeTypes.end())
    return PlayerCodec(content);

  const CURL url(path);
  if (url.IsProtocol("shout"))
    return PlayerCodec("audio/mp3");

  if (Lower(url.GetFileType()) == "wav" || content == "audio/wav" || content == "audio/x-wav")
  {
    // The first try opens the file as compressed S/PDIF data. A probe that succeeds is returned
    // already open; otherwise a fresh codec gets the real content type.
    auto probe = std::make_unique<DVDPlayerCodec>();
    probe->SetContentType("audio/x-spdif-compressed");
    if (probe->Init(path, cacheSize))
      return probe;
    return PlayerCodec(content);
  }
  return CreateAudioCodecForFileType(url.GetFileType());
}

std::unique_ptr<ICodec> CreateAudioCodecForFileType(const std::string& fileType)
{
  const std::string type = Lower(fileType);
  // The key has a leading dot and is in lower case: "FLAC" is looked up as ".flac".
  if (auto addon = GetServices<AudioOnlyServices>()->addonCodec("." + type, true))
    return addon;
  return PlayerCodec("");
}
