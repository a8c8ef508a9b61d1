#include "music/tags/MusicInfoTagLoaderFFmpeg.h"

#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/IFile.h"
#include "music/MusicInfoTag.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <cstdlib>

extern "C"
{
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace MUSIC_INFO
{

namespace
{

constexpr int IoBufferSize = 32768;

int ReadCallback(void* opaque, uint8_t* buffer, int size)
{
  auto* file = static_cast<XFILE::CFile*>(opaque);
  const ssize_t read = file->Read(buffer, static_cast<size_t>(size));
  if (read <= 0)
    return AVERROR_EOF;
  return static_cast<int>(read);
}

int64_t SeekCallback(void* opaque, int64_t offset, int whence)
{
  auto* file = static_cast<XFILE::CFile*>(opaque);
  if (whence == AVSEEK_SIZE)
    return file->GetLength();
  return file->Seek(offset, whence & ~AVSEEK_FORCE);
}

// Everything is read through the file layer: a container that names another
// file or URL gets nothing opened for it.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
  return AVERROR(EPERM);
}

} // namespace

bool CMusicInfoTagLoaderFFmpeg::Load(const std::string& fileName, CMusicInfoTag& tag, EmbeddedArt*)
{
  tag.SetLoaded(false);
  XFILE::CFile file;
  if (!file.Open(fileName))
    return false;

  auto* buffer = static_cast<unsigned char*>(
      av_malloc(IoBufferSize + AV_INPUT_BUFFER_PADDING_SIZE));
  if (buffer == nullptr)
    return false;
  AVIOContext* io = avio_alloc_context(buffer, IoBufferSize, 0, &file, ReadCallback, nullptr,
                                       SeekCallback);
  if (io == nullptr)
  {
    av_free(buffer);
    return false;
  }
  if (file.IoControl(XFILE::IoSeekPossible, nullptr) != 1)
    io->seekable = 0;

  const auto freeIo = [&io] {
    av_freep(&io->buffer);
    avio_context_free(&io);
  };

  const AVInputFormat* format = nullptr;
  if (av_probe_input_buffer(io, &format, fileName.c_str(), nullptr, 0, 0) < 0 || format == nullptr)
  {
    freeIo();
    return false;
  }
  AVFormatContext* context = avformat_alloc_context();
  if (context == nullptr)
  {
    freeIo();
    return false;
  }
  context->pb = io;
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  context->io_open = RefuseOpen;
  if (avformat_open_input(&context, fileName.c_str(), format, nullptr) < 0)
  {
    freeIo();
    return false;
  }

  std::string extension = PathUtils::GetExtension(CURL(fileName));
  TextUtils::ToLower(extension);
  const bool use = extension == ".mka" || extension == ".dsf";
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(context->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr)
  {
    if (!use)
      continue;
    std::string key = entry->key;
    TextUtils::ToLower(key);
    const std::string value = entry->value != nullptr ? entry->value : "";
    if (key == "title")
      tag.SetTitle(value);
    else if (key == "artist")
      tag.SetArtist(value);
    else if (key == "album")
      tag.SetAlbum(value);
    else if (key == "part_number" || key == "track")
      tag.SetTrackNumber(static_cast<int>(std::strtol(value.c_str(), nullptr, 10)));
  }
  if (!tag.GetTitle().empty())
    tag.SetLoaded(true);

  avformat_close_input(&context);
  freeIo();
  return true;
}

} // namespace MUSIC_INFO
