/*
 * Does the work behind the texture cache: turns an image URL into a scaled JPEG or PNG, writes
 * ".dds" twins and stores batches of use counts. A caching job splits the URL into source and
 * options, hashes the source's time and size, and loads and writes the picture only if that hash
 * differs from the old one. It leaves its result in m_details, which the cache reads to update the
 * database. The claim on the URL belongs to the cache, and a job that still holds it when
 * destroyed gives it back.
 */
#include "pictures/lib/TextureCacheJob.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/Picture.h"
#include "pictures/lib/PictureScaling.h"
#include "pictures/lib/PicturesServices.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDatabase.h"
#include "rendering/DDSImage.h"
#include "rendering/Texture.h"
#include "settings/AdvancedSettings.h"

#include <cctype>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace
{
// Optional blanks, an optional minus, digits, optional blanks.
bool IsInteger(const std::string& text)
{
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  if (i < text.size() && text[i] == '-')
    ++i;
  const size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    ++i;
  // Blanks alone or a lone minus hold no digits and are refused.
  if (i == digits)
    return false;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  // Anything left over refuses the whole text, so "12px" is no number and not 12.
  return i == text.size();
}

// A leading 0 reads as octal, as the option always did; negative asks for nothing.
void ReadSide(const CURL& url, const char* option, unsigned int& side)
{
  // A missing or malformed option leaves side as it was, which is 0 when DecodeImageURL calls.
  if (!url.HasOption(option))
    return;
  const std::string value = url.GetOption(option);
  if (!IsInteger(value))
    return;
  // Base 0 reads "010" as 8. A number too large for long long is held at the type's limit, and the
  // cut below then brings it to 8192, as it does 9000; "-5" becomes 0.
  const long long number = std::strtoll(value.c_str(), nullptr, 0);
  side = number <= 0 ? 0
                     : static_cast<unsigned int>(
                           std::min<long long>(number, CTextureCacheJob::MaxWantedSide));
}

bool IsArchive(const CFileItem& item, const std::string& path)
{
  return PathUtils::IsZIP(path) || PathUtils::IsRAR(path) || item.IsCBR() || item.IsCBZ();
}

template<class Job>
const Job* SameType(const CJob* job, const char* type)
{
  // The type text stands in for a run-time type check: the cast is valid only when it names Job's
  // own type.
  if (job == nullptr || std::strcmp(job->GetType(), type) != 0)
    return nullptr;
  return static_cast<const Job*>(job);
}
} // namespace

CTextureCacheJob::CTextureCacheJob(const std::string& url, const std::string& oldHash)
    : m_url(url), m_oldHash(oldHash), m_cachePath(CTextureCache::GetCacheFile(url))
{}

CTextureCacheJob::~CTextureCacheJob()
{
  if (!m_claimed)
    return;
  // GetIfExists is used so that a job destroyed after the cache, or without one, does not create
  // it.
  if (CTextureCache* cache = CTextureCache::GetIfExists())
    cache->ReleaseClaim(*this);
}

bool CTextureCacheJob::operator==(const CJob* job) const
{
  const auto* other = SameType<CTextureCacheJob>(job, "cacheimage");
  // Compared by cache name, so two URLs that differ only in letter case are the same job, whatever
  // old hash each carries.
  return other != nullptr && other->m_cachePath == m_cachePath;
}

bool CTextureCacheJob::DoWork()
{
  // Progress 0 makes the cache claim the URL, and cancels this job if another thread has it. The
  // second call, with progress 1, is where the job learns of that; without it two threads could
  // write the same file.
  if (ShouldCancel(0, 0))
    return false;
  if (ShouldCancel(1, 0))
    return false;
  bool needsRecaching = false;
  // The image may have been cached while this job waited in the queue, so it is looked up once
  // more.
  const std::string path = CTextureCache::GetInstance().CheckCachedImage(m_url, false,
                                                                         needsRecaching);
  if (path.empty() || needsRecaching)
    return CacheTexture();
  // Nothing was done, so false keeps OnCachingComplete from touching the row.
  return false;
}

bool CTextureCacheJob::CacheTexture(CBaseTexture** out)
{
  unsigned int width = 0;
  unsigned int height = 0;
  int algorithm = 0;
  std::string info;
  const std::string source = DecodeImageURL(m_url, width, height, algorithm, info);
  if (source.empty())
    return false;

  // This decides whether the row gets a check time. Without one the source is never due again,
  // which is how web images and embedded music art stay cached.
  m_details.updateable = info != "music" && IsUpdateableUrl(source);
  // Taken before the image is loaded. If the source changes in between, the older hash is stored
  // and the next check sees the difference.
  m_details.hash = GetImageHash(source);
  if (m_details.hash.empty())
    return false;
  // An unchanged source counts as success with m_details.file left empty and no texture handed
  // out.
  if (m_details.hash == m_oldHash)
    return true;

  std::unique_ptr<CBaseTexture> texture(LoadImage(source, width, height, info));
  if (!texture)
    return false;
  // JPEG has no alpha channel, so an image with transparency is stored as PNG.
  const std::string file = m_cachePath + (texture->HasAlpha() ? ".png" : ".jpg");
  const std::string cachedPath = CTextureCache::GetCachedPath(file);
  if (cachedPath.empty())
    return false;
  // The thumbnails folder comes first, then the one-digit folder inside it.
  XFILE::CDirectory::Create(PathUtils::GetDirectory(CTextureCache::GetCachedPath("")));
  XFILE::CDirectory::Create(PathUtils::GetDirectory(cachedPath));
  CLog::Log(LOGDEBUG, "%s image '%s' to '%s':", m_oldHash.empty() ? "Caching" : "Recaching",
            CURL::GetRedacted(source).c_str(), file.c_str());
  if (!CPicture::CacheTexture(texture->GetPixels(), texture->GetWidth(), texture->GetHeight(),
                              texture->GetPitch(), texture->GetOrientation(), width, height,
                              cachedPath, algorithm))
    return false;
  // Filled in only after the file is written, so a failed job names no file.
  m_details.file = file;
  m_details.width = width;
  m_details.height = height;
  if (out != nullptr)
    *out = texture.release();
  return true;
}

std::string CTextureCacheJob::DecodeImageURL(const std::string& url, unsigned int& width,
                                             unsigned int& height, int& scalingAlgorithm,
                                             std::string& additionalInfo)
{
  additionalInfo.clear();
  width = height = 0;
  scalingAlgorithm = 0;
  if (!TextUtils::StartsWith(url, "image://"))
    return url;

  const CURL imageUrl(url);
  if (!imageUrl.GetUserName().empty())
  {
    // The user part names a special kind of source. "music" is the only one known here; others are
    // refused with an empty result.
    if (imageUrl.GetUserName() != "music")
      return "";
    additionalInfo = "music";
  }
  const std::string image = imageUrl.GetHostName();
  if (imageUrl.HasOption("flipped"))
    additionalInfo = "flipped";
  // The thumb size takes precedence over width and height: with imageRes at 720 both sides become
  // 360.
  if (imageUrl.GetOption("size") == "thumb")
    width = height = CAdvancedSettings::GetInstance().imageRes / 2;
  else
  {
    ReadSide(imageUrl, "width", width);
    ReadSide(imageUrl, "height", height);
  }
  if (imageUrl.HasOption("scaling_algorithm"))
    scalingAlgorithm = CPictureScaling::FromName(imageUrl.GetOption("scaling_algorithm"));
  return image;
}

std::string CTextureCacheJob::GetImageHash(const std::string& path)
{
  struct stat status
  {};
  if (XFILE::CFile::Stat(path, &status) != 0)
  {
    CLog::Log(LOGDEBUG, "%s - unable to stat url %s", "CTextureCacheJob::GetImageHash",
              CURL::GetRedacted(path).c_str());
    return "";
  }
  int64_t time = static_cast<int64_t>(status.st_mtime);
  // Some sources report no modification time, so the change time stands in for it.
  if (time == 0)
    time = static_cast<int64_t>(status.st_ctime);
  const auto size = static_cast<int64_t>(status.st_size);
  if (time != 0 || size != 0)
  {
    char hash[64];
    // A time of 1700000000 and a size of 2048 give "d1700000000s2048". Two 64-bit numbers with
    // their signs, both letters and the end mark fit well within the 64 bytes.
    std::snprintf(hash, sizeof(hash), "d%" PRId64 "s%" PRId64, time, size);
    return hash;
  }
  // Not empty, because callers take an empty hash for a failed stat. Such a source has the same
  // hash each time, so a later check finds it unchanged.
  return "BADHASH";
}

CBaseTexture* CTextureCacheJob::LoadImage(const std::string& path, unsigned int width,
                                          unsigned int height, const std::string& additionalInfo)
{
  // Music art is looked for inside the file itself. If there is none, the path is tried below as
  // an ordinary image. The caller owns the texture returned.
  if (additionalInfo == "music")
  {
    std::vector<uint8_t> data;
    std::string mimeType;
    if (GetServices<PicturesServices>()->getEmbeddedThumb(path, data, mimeType) && !data.empty())
      return CBaseTexture::LoadFromFileInMemory(data.data(), data.size(), mimeType, width, height);
  }

  CFileItem item(path, false);
  item.FillInMimeType(true);
  const std::string& mimeType = item.GetMimeType();
  // Archives may pass as pictures, so they are left out of the first test. The generic
  // octet-stream type names no format, so the loader gets to try it.
  const bool accepted = (item.IsPicture() && !IsArchive(item, path)) ||
                        TextUtils::StartsWithNoCase(mimeType, "image/") ||
                        TextUtils::EqualsNoCase(mimeType, "application/octet-stream");
  if (!accepted)
    return nullptr;
  CBaseTexture* texture = CBaseTexture::LoadFromFile(path, width, height, false, mimeType);
  if (texture == nullptr)
    return nullptr;
  // Toggling the lowest bit turns orientation 0 into 1 and 1 into 0, so an image already mirrored
  // that way is turned back.
  if (additionalInfo == "flipped")
    texture->SetOrientation(texture->GetOrientation() ^ 1);
  return texture;
}

bool CTextureCacheJob::IsUpdateableUrl(const std::string& path)
{
  return !TextUtils::StartsWithNoCase(path, "http://") &&
         !TextUtils::StartsWithNoCase(path, "https://");
}

bool CTextureCacheJob::ResizeTexture(const std::string& url, std::vector<uint8_t>& data)
{
  // Cleared first, so the early failures leave no bytes from a previous call.
  data.clear();
  if (url.empty())
    return false;
  unsigned int width = 0;
  unsigned int height = 0;
  int algorithm = 0;
  std::string info;
  const std::string source = DecodeImageURL(url, width, height, algorithm, info);
  if (source.empty())
    return false;
  std::unique_ptr<CBaseTexture> texture(LoadImage(source, width, height, info));
  if (!texture)
    return false;
  return CPicture::ResizeTexture(source, texture->GetPixels(), texture->GetWidth(),
                                 texture->GetHeight(), texture->GetPitch(), width, height, data,
                                 algorithm);
}

bool CTextureDDSJob::operator==(const CJob* job) const
{
  const auto* other = SameType<CTextureDDSJob>(job, "ddscompress");
  return other != nullptr && other->m_original == m_original;
}

bool CTextureDDSJob::DoWork()
{
  // The twin of a ".dds" file would have the same name and replace its own source.
  if (TextUtils::EqualsNoCase(PathUtils::GetExtension(m_original), ".dds"))
    return false;
  std::unique_ptr<CBaseTexture> texture(CBaseTexture::LoadFromFile(m_original, 0, 0));
  if (!texture)
    return false;
  CLog::Log(LOGDEBUG, "Creating DDS version of: %s", m_original.c_str());
  const std::string twin = PathUtils::ReplaceExtension(m_original, ".dds");
  // CheckCachedImage uses a ".dds" as soon as it exists, so the file gets its final name only when
  // complete.
  const std::string temporary = twin + ".part";
  CDDSImage dds;
  if (!dds.Create(temporary, texture->GetWidth(), texture->GetHeight(), texture->GetPitch(),
                  texture->GetPixels(), 40.0))
  {
    XFILE::CFile::Delete(temporary);
    return false;
  }
  return CPicture::MoveIntoPlace(temporary, twin);
}

bool CTextureUseCountJob::operator==(const CJob* job) const
{
  const auto* other = SameType<CTextureUseCountJob>(job, "usecount");
  return other != nullptr && other->m_textures == m_textures;
}

bool CTextureUseCountJob::DoWork()
{
  CTextureDatabase db;
  if (db.Open())
  {
    // One transaction for the batch means one commit in place of one for each use.
    db.BeginTransaction();
    for (const CTextureDetails& details : m_textures)
      db.IncrementUseCount(details);
    db.CommitTransaction();
  }
  return true;
}
