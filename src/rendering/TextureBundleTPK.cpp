/*
 * Finds textures in a ".tpk" bundle and turns its frames into CDXTexture objects. HasFile and
 * GetTexturesFromPath open the bundle on demand through the shared reader cache, while LoadTexture
 * and LoadAnim only use a reader that is already open. HasFile alone compares file times, so it is
 * also the point where a changed bundle is picked up. Both loaders pass their frames through
 * ConvertFrameToTexture, which checks the size, unpacks and uploads into a new texture's pixel
 * buffer. UnpackFrame does the unpacking alone, on a reader supplied by its caller.
 */
#include "rendering/TextureBundleTPK.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/BundleReaderCache.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "rendering/TextureBundleCommon.h"
#include "rendering/TextureBundleServices.h"
#include "rendering/TextureDX.h"
#include "rendering/lib/TPKFReader.h"
#include "rendering/lib/TextureFormat.h"
#include "settings/Settings.h"

#include <cctype>
#include <memory>

namespace
{
// The frame's rows fill the picture exactly: what a texture reads of it.
bool HoldsThePicture(const CTPKFFrame& frame)
{
  const uint64_t pitch = TextureFormat::Pitch(frame.GetFormat(), frame.width);
  const uint64_t rows = TextureFormat::Rows(frame.GetFormat(), frame.height);
  // Dividing first keeps the product below from wrapping round to a small value that could match
  // by chance; the zero test guards that division. For example, a pitch of 256 with 32 rows
  // demands an unpackedSize of exactly 8192.
  if (pitch != 0 && rows > UINT64_MAX / pitch)
    return false;
  return frame.unpackedSize == pitch * rows;
}
} // namespace

std::string SkinThemeSetting()
{
  return CSettings::Get().GetString("lookandfeel.skintheme");
}

// A bundle held by a static (the texture manager's) gives its reader back
// as the process exits, even an exit no stop sequence ran before (a lost X
// connection): the cache, made before it, is destroyed after it.
CTextureBundleTPK::CTextureBundleTPK()
{
  CBundleReaderCache::GetInstance();
}

CTextureBundleTPK::~CTextureBundleTPK()
{
  Cleanup();
}

// The theme becomes a file name inside the media folder, so separators, a colon and ".." are
// refused. The test is for ".." anywhere, so a name like "dark..blue" is refused too.
bool CTextureBundleTPK::IsSafeThemeName(const std::string& theme)
{
  return theme.find("..") == std::string::npos && theme.find('/') == std::string::npos &&
         theme.find('\\') == std::string::npos && theme.find(':') == std::string::npos;
}

std::string CTextureBundleTPK::Normalize(const std::string& name)
{
  return TextureBundleCommon::Normalize(name, '/');
}

time_t CTextureBundleTPK::FileTime() const
{
  return TextureBundleCommon::FileTime(m_path);
}

bool CTextureBundleTPK::OpenBundle()
{
  // Must run before FindBundlePath: Cleanup releases the old reader under m_path, which
  // FindBundlePath then overwrites.
  Cleanup();
  if (!TextureBundleCommon::FindBundlePath(m_themeBundle, ".tpk", "CTextureBundleTPK::OpenBundle",
                                           m_path))
    return false;

  m_reader = CBundleReaderCache::GetInstance().AcquireReader(CURL(m_path));
  if (!m_reader || !m_reader->IsOpen())
  {
    // A null reader makes the next EnsureOpen try again.
    m_reader.reset();
    return false;
  }

  CLog::Log(LOGDEBUG, "%s - Opened bundle %s", "CTextureBundleTPK::OpenBundle", m_path.c_str());
  // The baseline that HasFile compares against to notice a newer file.
  m_timeStamp = FileTime();
  return true;
}

void CTextureBundleTPK::Cleanup()
{
  // Makes repeated calls harmless, such as the destructor's after an explicit Cleanup.
  if (!m_reader || !m_reader->IsOpen())
    return;
  m_reader->Close();
  m_reader.reset();
  CBundleReaderCache::GetInstance().ReleaseReader(CURL(m_path));
  CLog::Log(LOGDEBUG, "%s - Closed %sbundle", "CTextureBundleTPK::Cleanup",
            m_themeBundle ? "theme " : "");
}

bool CTextureBundleTPK::EnsureOpen()
{
  if (!m_reader || !m_reader->IsOpen())
    return OpenBundle();
  return true;
}

bool CTextureBundleTPK::HasFile(const std::string& name)
{
  if (!EnsureOpen())
    return false;
  // FileTime gives 0 for a file that cannot be read, which is never later than the stamp, so a
  // bundle that has vanished from disk is still served from the open reader.
  if (FileTime() > m_timeStamp)
  {
    CLog::Log(LOGINFO, "Texture bundle has changed, reloading");
    if (!OpenBundle())
      return false;
  }
  return m_reader->Exists(Normalize(name));
}

void CTextureBundleTPK::GetTexturesFromPath(const std::string& path,
                                            std::vector<std::string>& items)
{
  // A path with a drive letter, such as "c:/icons", is no folder inside the bundle.
  if (path.size() > 1 && path[1] == ':')
    return;
  if (!EnsureOpen())
    return;
  std::string folder = Normalize(path);
  // The closing slash keeps "icons" from also matching "icons2/a.png". Since this is a prefix
  // match, files in subfolders are listed as well.
  if (!PathUtils::HasSlashAtEnd(folder))
    PathUtils::AddSlashAtEnd(folder);
  for (const CTPKFFile& file : m_reader->GetFiles())
  {
    if (TextUtils::StartsWithNoCase(file.path, folder.c_str()))
      items.push_back(file.path);
  }
}

bool CTextureBundleTPK::LoadTexture(const std::string& name, CBaseTexture*& texture, int& width,
                                    int& height)
{
  CTPKFFile file;
  // Does not open the bundle itself: without an earlier successful open this returns false. On any
  // failure texture, width and height keep their values.
  if (!m_reader || !m_reader->Get(Normalize(name), file) || file.frames.empty())
    return false;
  if (!ConvertFrameToTexture(name, file.frames[0], texture))
    return false;
  width = static_cast<int>(file.frames[0].width);
  height = static_cast<int>(file.frames[0].height);
  return true;
}

int CTextureBundleTPK::LoadAnim(const std::string& name, CBaseTexture**& textures, int& width,
                                int& height, int& loops, int*& delays)
{
  CTPKFFile file;
  if (!m_reader || !m_reader->Get(Normalize(name), file) || file.frames.empty())
    return 0;
  const size_t count = file.frames.size();
  // The trailing parentheses zero both arrays, so slots not yet filled are null when a frame
  // fails.
  textures = new CBaseTexture*[count]();
  delays = new int[count]();
  for (size_t i = 0; i < count; ++i)
  {
    if (ConvertFrameToTexture(name, file.frames[i], textures[i]))
    {
      delays[i] = static_cast<int>(file.frames[i].duration);
      continue;
    }
    // The caller frees the arrays; the textures made so far are ours to drop.
    for (size_t done = 0; done < i; ++done)
    {
      delete textures[done];
      // Nulled so that a caller walking the array does not delete the texture a second time.
      textures[done] = nullptr;
    }
    return 0;
  }
  // The first frame's size is reported for the whole animation.
  width = static_cast<int>(file.frames[0].width);
  height = static_cast<int>(file.frames[0].height);
  loops = static_cast<int>(file.loop);
  return static_cast<int>(count);
}

bool CTextureBundleTPK::ConvertFrameToTexture(const std::string& name, const CTPKFFrame& frame,
                                              CBaseTexture*& texture)
{
  std::unique_ptr<uint8_t[]> pixels;
  // A frame whose size does not match its picture is rejected before anything is read or unpacked.
  // Past this check, LoadFromMemory can take width and height at their word without running off
  // the end of pixels.
  const TPKFLoadResult result = HoldsThePicture(frame) ? m_reader->LoadUnpacked(frame, pixels)
                                                       : TPKFLoadResult::Invalid;
  switch (result)
  {
    case TPKFLoadResult::Ok:
      break;
    case TPKFLoadResult::Invalid:
      CLog::Log(LOGERROR, "Error loading texture: %s: Invalid data", name.c_str());
      return false;
    case TPKFLoadResult::NoMemory:
      CLog::Log(LOGERROR, "Out of memory loading texture: %s (need %llu bytes)", name.c_str(),
                static_cast<unsigned long long>(frame.packedSize + frame.unpackedSize));
      return false;
    case TPKFLoadResult::ReadFailed:
      CLog::Log(LOGERROR, "Error loading texture: %s", name.c_str());
      return false;
    case TPKFLoadResult::Corrupt:
      CLog::Log(LOGERROR, "Error loading texture: %s: Decompression error", name.c_str());
      return false;
  }

  auto made = std::make_unique<CDXTexture>();
  // Pitch 0 selects the format's own pitch, the same row length HoldsThePicture counted with.
  // Until release, made owns the texture, so a failed load frees it and leaves the caller's
  // pointer alone.
  if (!made->LoadFromMemory(frame.width, frame.height, 0, frame.GetFormat(), frame.HasAlpha(),
                            pixels.get()))
    return false;
  texture = made.release();
  return true;
}

// Returns the raw pixels rather than a texture, or null on failure, and touches no member of the
// bundle.
std::unique_ptr<uint8_t[]> CTextureBundleTPK::UnpackFrame(CTPKFReader& reader,
                                                          const CTPKFFrame& frame)
{
  std::unique_ptr<uint8_t[]> pixels;
  const TPKFLoadResult result = HoldsThePicture(frame) ? reader.LoadUnpacked(frame, pixels)
                                                       : TPKFLoadResult::Invalid;
  switch (result)
  {
    case TPKFLoadResult::Ok:
      return pixels;
    case TPKFLoadResult::NoMemory:
      CLog::Log(LOGERROR, "CTextureBundleTPK: out of memory loading frame with %llu unpacked bytes",
                static_cast<unsigned long long>(frame.unpackedSize));
      return nullptr;
    case TPKFLoadResult::Corrupt:
      CLog::Log(
          LOGERROR,
          "CTextureBundleTPK: failed to decompress frame with %llu unpacked bytes to %llu bytes",
          static_cast<unsigned long long>(frame.packedSize),
          static_cast<unsigned long long>(frame.unpackedSize));
      return nullptr;
    // Covers both Invalid, which includes a size mismatch, and ReadFailed.
    default:
      CLog::Log(LOGERROR, "CTextureBundleTPK: error loading frame");
      return nullptr;
  }
}
