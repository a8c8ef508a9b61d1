#pragma once

// Shared by the font tests: DejaVu faces, their horizontal metrics as the
// font tables give them, a font file whose glyph texture lives in memory,
// and the graphic context at a chosen screen size.

#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/GraphicContext.h"
#include "rendering/TextureDX.h"
#include "rendering/gui/GUIFontTTF.h"
#include "rendering/gui/GUITextLayout.h"
#include "settings/DisplaySettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fonttest
{

inline const std::string kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";
inline const std::string kSans = kDejaVuDir + "DejaVuSans.ttf";
inline const std::string kSerif = kDejaVuDir + "DejaVuSerif.ttf";

// Fonts are read through the virtual file system.
inline void RegisterProtocolsOnce()
{
  static const bool registered = [] {
    testsupport::WireVfs();
    return true;
  }();
  (void)registered;
}

struct HorizontalMetrics
{
  int unitsPerEm = 0;
  std::map<int, int> advances; // code point -> advance in font units
};

// Read with fontTools, independently of FreeType.
inline HorizontalMetrics ReadHorizontalMetrics(const std::string& fontPath)
{
  HorizontalMetrics metrics;
  testsupport::CTempFolder folder("pemtar-fontmetrics");
  const std::string out = (folder.Root() / "metrics.txt").string();
  const std::string script = "import sys\n"
                             "from fontTools.ttLib import TTFont\n"
                             "f = TTFont(sys.argv[1])\n"
                             "cmap = f.getBestCmap()\n"
                             "print(f['head'].unitsPerEm)\n"
                             "for c in range(32, 127):\n"
                             "    print(c, f['hmtx'][cmap[c]][0])\n";
  if (testsupport::RunTool({"/usr/bin/python3", "-c", script, fontPath}, "", out) != 0)
    return metrics;
  std::ifstream in(out);
  in >> metrics.unitsPerEm;
  int code = 0;
  int advance = 0;
  while (in >> code >> advance)
    metrics.advances[code] = advance;
  return metrics;
}

inline StyledText Styled(const std::wstring& text, std::uint32_t word = 0)
{
  StyledText styled;
  CGUITextLayout::AppendStyled(text, word, styled);
  return styled;
}

// A font file whose glyph texture is a plain byte image; batches are
// recorded instead of drawn.
class CMemoryFontFile : public CGUIFontTTFBase
{
public:
  explicit CMemoryFontFile(const std::string& key = "test") : CGUIFontTTFBase(key) {}

  struct Flush
  {
    std::vector<SVertex> vertices;
    std::size_t translated = 0;
  };

  unsigned char Coverage(int x, int y) const
  {
    return pixels[static_cast<std::size_t>(y) * GetTextureWidth() + static_cast<std::size_t>(x)];
  }

  std::vector<unsigned char> pixels;
  std::vector<Flush> flushes;
  std::vector<unsigned int> growths;
  int freedBuffers = 0;

  using CGUIFontTTFBase::m_ellipsesWidth;

protected:
  CBaseTexture* GrowGlyphTexture(unsigned int& newHeight) override
  {
    growths.push_back(newHeight);
    if (m_textureHeight == 0)
    {
      delete m_texture;
      m_texture = nullptr;
      pixels.clear();
    }
    m_staticCache.Flush();
    m_dynamicCache.Flush();
    pixels.resize(static_cast<std::size_t>(m_textureWidth) * newHeight, 0);
    delete m_texture;
    m_texture = nullptr;
    m_textureHeight = newHeight;
    m_textureScaleY = 1.0f / newHeight;
    return new CDXTexture(m_textureWidth, newHeight, FMT_A8);
  }
  bool UploadGlyph(FT_BitmapGlyph glyph, int x1, int y1, int x2, int y2) override
  {
    int pitch = 0;
    const unsigned char* source = GlyphBitmap(glyph, pitch);
    for (int y = y1; y < y2; ++y)
      std::memcpy(&pixels[static_cast<std::size_t>(y) * m_textureWidth + x1],
                  source + static_cast<std::ptrdiff_t>(y - y1) * pitch,
                  static_cast<std::size_t>(x2 - x1));
    return true;
  }
  void DropDeviceTexture() override { pixels.clear(); }
  bool BeginBatch() override { return true; }
  void FlushBatch() override { flushes.push_back({m_vertex, m_vertexTrans.size()}); }

public:
  void FreeVertexBuffer(CFontVertexBuffer& buffer) override
  {
    if (buffer.bufferHandle)
      ++freedBuffers;
    buffer.bufferHandle = nullptr;
  }
};

inline CDisplayResolution Mode(int width, int height)
{
  CDisplayResolution record(0.0f, width, height,
                            std::to_string(width) + "x" + std::to_string(height));
  record.overscan = {0, 0, width, height};
  return record;
}

// The graphic context on a screen of the given size with a 1280 x 720 skin:
// GUI scale 1280 / width by 720 / height.
inline void SetScreen(int width, int height)
{
  CDisplaySettings::Get().SetResolutionInfo(ResDesktop, Mode(width, height));
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetVideoResolutionInternal(ResDesktop, true);
  context.SetScalingResolution(CDisplayResolution(0.0f, 1280, 720), true);
}

} // namespace fonttest
