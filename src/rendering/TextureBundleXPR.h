#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

class CBaseTexture;

// The five words that describe one packed texture inside a legacy resource.
struct XPRTextureHeader
{
  uint32_t common = 0;
  uint32_t data = 0;
  uint32_t lock = 0;
  uint32_t format = 0;
  uint32_t size = 0;
};

// The legacy ".xpr" packed-resource bundle of older skins (media/Textures.xpr,
// or the theme's): a sector-aligned index of LZO1X-packed resources, each
// holding swizzled, paletted or DXT textures that become A8R8G8B8 textures.
class CTextureBundleXPR
{
public:
  CTextureBundleXPR() = default;
  ~CTextureBundleXPR();
  CTextureBundleXPR(const CTextureBundleXPR&) = delete;
  CTextureBundleXPR& operator=(const CTextureBundleXPR&) = delete;

  void SetThemeBundle(bool themeBundle) { m_themeBundle = themeBundle; }
  bool OpenBundle();
  void Cleanup();
  bool HasFile(const std::string& name);
  void GetTexturesFromPath(const std::string& path, std::vector<std::string>& items);
  bool LoadFile(const std::string& name, std::vector<uint8_t>& buffer);
  bool LoadTexture(const std::string& name, CBaseTexture*& texture, int& width, int& height);
  int LoadAnim(const std::string& name, CBaseTexture**& textures, int& width, int& height,
               int& loops, int*& delays);

  static std::string Normalize(const std::string& name);

  // Format code, data offset, size and pitch of a packed texture header.
  struct ParsedHeader
  {
    unsigned int format = 0;
    uint32_t offset = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
  };
  static ParsedHeader ParseTextureHeader(const XPRTextureHeader& header);
  static uint32_t BytesPerPixelFromFormat(unsigned int format);
  // Reads only inside source (sourceSize bytes); elements outside it stay 0.
  static void Unswizzle(const uint8_t* source, size_t sourceSize, unsigned int depth,
                        unsigned int width, unsigned int height, uint8_t* destination);
  // blocks must hold every block row of the picture (GetTextureFromData checks);
  // only pixels inside width x height are written.
  static void DXT1toARGB(const uint8_t* blocks, uint8_t* destination, unsigned int width,
                         unsigned int height);
  static void DXT4toARGB(const uint8_t* blocks, uint8_t* destination, unsigned int width,
                         unsigned int height);
  // A new A8R8G8B8 texture, or null when the data area cannot hold the
  // texture's pixels (or palette) or no texture type is linked.
  static CBaseTexture* GetTextureFromData(const XPRTextureHeader& header, const uint8_t* dataArea,
                                          size_t dataSize);

private:
  struct Entry
  {
    uint32_t offset = 0;
    uint32_t unpackedSize = 0;
    uint32_t packedSize = 0;
  };

  time_t FileTime() const;

  FILE* m_file = nullptr;
  time_t m_timeStamp = 0;
  std::map<std::string, Entry> m_index;
  bool m_themeBundle = false;
  std::string m_path;
  uint64_t m_fileSize = 0;
};
