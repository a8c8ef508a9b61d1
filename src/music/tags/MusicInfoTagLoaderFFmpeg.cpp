/*
 * Reads tags and lengths from media containers with FFmpeg, which gets its bytes through callbacks
 * into the file layer. Both entry points build a CFormatInput on the stack: its Open connects the
 * file, the I/O context and the probed format, and its destructor releases them on each way out.
 * Load copies a few metadata entries into the tag, while ReadDuration takes only the length and
 * probes the streams when the header gives none.
 */
#include "music/tags/MusicInfoTagLoaderFFmpeg.h"

#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/IFile.h"
#include "music/MusicInfoTag.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <cmath>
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

// FFmpeg wants AVERROR_EOF, not 0, when no data is left. A failed read is reported the same way,
// so it simply ends the input.
int ReadCallback(void* opaque, uint8_t* buffer, int size)
{
  auto* file = static_cast<XFILE::CFile*>(opaque);
  const ssize_t read = file->Read(buffer, static_cast<size_t>(size));
  if (read <= 0)
    return AVERROR_EOF;
  return static_cast<int>(read);
}

// AVSEEK_SIZE asks for the length and must not move the file. AVSEEK_FORCE is a flag added to
// whence, so it is masked off before the file layer sees it.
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

// The container opened by FFmpeg over the file layer.
class CFormatInput
{
public:
  CFormatInput() = default;
  // The I/O context holds the address of m_file and the destructor frees both contexts, so a copy
  // would share a foreign file and free them twice.
  CFormatInput(const CFormatInput&) = delete;
  CFormatInput& operator=(const CFormatInput&) = delete;
  // The format context is closed first because it still refers to m_io. With custom I/O FFmpeg
  // leaves that one to its owner, and the buffer is taken from m_io because FFmpeg may have
  // replaced the one allocated in Open.
  ~CFormatInput()
  {
    if (m_context != nullptr)
      avformat_close_input(&m_context);
    if (m_io != nullptr)
    {
      av_freep(&m_io->buffer);
      avio_context_free(&m_io);
    }
  }

  // After a false return the members keep whatever was set up so far, and the destructor releases
  // it. m_context is set only once everything has succeeded.
  bool Open(const std::string& fileName)
  {
    if (!m_file.Open(fileName))
      return false;
    auto* buffer = static_cast<unsigned char*>(
        av_malloc(IoBufferSize + AV_INPUT_BUFFER_PADDING_SIZE));
    if (buffer == nullptr)
      return false;
    m_io = avio_alloc_context(buffer, IoBufferSize, 0, &m_file, ReadCallback, nullptr,
                              SeekCallback);
    // Until the I/O context exists nothing else owns the buffer, so it is freed by hand.
    if (m_io == nullptr)
    {
      av_free(buffer);
      return false;
    }
    if (m_file.IoControl(XFILE::IoSeekPossible, nullptr) != 1)
      m_io->seekable = 0;

    const AVInputFormat* format = nullptr;
    if (av_probe_input_buffer(m_io, &format, fileName.c_str(), nullptr, 0, 0) < 0 ||
        format == nullptr)
      return false;
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr)
      return false;
    context->pb = m_io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = RefuseOpen;
    // A failed open frees the context.
    if (avformat_open_input(&context, fileName.c_str(), format, nullptr) < 0)
      return false;
    m_context = context;
    return true;
  }

  AVFormatContext* Context() const { return m_context; }

private:
  XFILE::CFile m_file;
  AVIOContext* m_io = nullptr;
  AVFormatContext* m_context = nullptr;
};

// The container's duration, else its longest stream's, in seconds; 0 when
// neither is known.
double ContainerSeconds(const AVFormatContext& context)
{
  // The container counts in AV_TIME_BASE units, a stream in its own time base: 441000 ticks of
  // 1/44100 are 10 seconds. An unknown duration is negative and fails both tests.
  if (context.duration > 0)
    return static_cast<double>(context.duration) / AV_TIME_BASE;
  double longest = 0;
  for (unsigned int i = 0; i < context.nb_streams; ++i)
  {
    const AVStream& stream = *context.streams[i];
    if (stream.duration > 0)
      longest = std::max(longest, static_cast<double>(stream.duration) * av_q2d(stream.time_base));
  }
  return longest;
}

} // namespace

bool CMusicInfoTagLoaderFFmpeg::Load(const std::string& fileName, CMusicInfoTag& tag, EmbeddedArt*)
{
  tag.SetLoaded(false);
  CFormatInput input;
  if (!input.Open(fileName))
    return false;
  const AVFormatContext& context = *input.Context();

  std::string extension = PathUtils::GetExtension(CURL(fileName));
  TextUtils::ToLower(extension);
  const bool use = extension == ".mka" || extension == ".dsf";
  const AVDictionaryEntry* entry = nullptr;
  // The empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the last entry back
  // moves on to the next.
  while ((entry = av_dict_get(context.metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr)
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
  // The return value tells that the container opened; Loaded() tells that a title was found.
  if (!tag.GetTitle().empty())
    tag.SetLoaded(true);
  return true;
}

int CMusicInfoTagLoaderFFmpeg::ReadDuration(const std::string& fileName)
{
  CFormatInput input;
  if (!input.Open(fileName))
    return 0;
  AVFormatContext* context = input.Context();
  double seconds = ContainerSeconds(*context);
  // Some containers know their length only once their streams are probed.
  if (seconds <= 0 && avformat_find_stream_info(context, nullptr) >= 0)
    seconds = ContainerSeconds(*context);
  return seconds > 0 ? static_cast<int>(std::lround(seconds)) : 0;
}

} // namespace MUSIC_INFO
