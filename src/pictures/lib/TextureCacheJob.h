#pragma once

#include "jobs/Job.h"
#include "pictures/lib/TextureDetails.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseTexture;

// Turns one image URL (unwrapped) into a cached JPEG or PNG file, queued by
// the texture cache or run at once on a caller's thread.
class CTextureCacheJob : public CJob
{
public:
  // Wanted sizes beyond it are cut: they come from image URLs.
  static constexpr unsigned int MaxWantedSide = 8192;

  CTextureCacheJob(const std::string& url, const std::string& oldHash = "");
  ~CTextureCacheJob() override;

  bool DoWork() override;
  const char* GetType() const override { return "cacheimage"; }
  bool operator==(const CJob* job) const override;

  // The whole caching; hands the loaded texture out when asked, else frees it.
  bool CacheTexture(CBaseTexture** texture = nullptr);

  static std::string DecodeImageURL(const std::string& url, unsigned int& width,
                                    unsigned int& height, int& scalingAlgorithm,
                                    std::string& additionalInfo);
  static std::string GetImageHash(const std::string& path);
  static CBaseTexture* LoadImage(const std::string& path, unsigned int width, unsigned int height,
                                 const std::string& additionalInfo);
  static bool IsUpdateableUrl(const std::string& path);
  // For the web server's image transforms; the caller owns the bytes.
  static bool ResizeTexture(const std::string& url, std::vector<uint8_t>& data);

  std::string m_url;
  std::string m_oldHash;
  CTextureDetails m_details;
  std::string m_cachePath;

private:
  friend class CTextureCache;
  // Set while this job owns its URL in the cache's processing set; a job
  // that ends without a completion report gives it back when destroyed.
  bool m_claimed = false;
};

// Writes the ".dds" twin of a cached file.
class CTextureDDSJob : public CJob
{
public:
  explicit CTextureDDSJob(const std::string& original) : m_original(original) {}

  bool DoWork() override;
  const char* GetType() const override { return "ddscompress"; }
  bool operator==(const CJob* job) const override;

  std::string m_original;
};

// Writes a batch of texture uses in one transaction on its own connection.
class CTextureUseCountJob : public CJob
{
public:
  explicit CTextureUseCountJob(const std::vector<CTextureDetails>& textures) : m_textures(textures)
  {}

  bool DoWork() override;
  const char* GetType() const override { return "usecount"; }
  bool operator==(const CJob* job) const override;

private:
  std::vector<CTextureDetails> m_textures;
};
