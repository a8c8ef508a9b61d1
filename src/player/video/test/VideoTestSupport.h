/*
 * Supplies the video tests with pictures, references and a way to measure how far a rendering is
 * off. ffmpeg generates a raw frame, UploadFrame copies it into a buffer's mapped planes, the test
 * renders it on the device from OpenDevice, and Compare sets the read-back against ffmpeg's own
 * RGB conversion. The fixture owns the device and takes it down in a fixed order. Frames are plain
 * byte vectors without size or format, so the caller has to pass the same width, height and pixel
 * format at each step.
 */
#pragma once

// A headless render system with the shipped shaders behind special://vrin,
// and pictures and references that ffmpeg makes for the video tests.

#include "compat/render/D3DTypes.h"
#include "gui/lib/Geometry.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/video/VideoBuffer.h"
#include "rendering/RenderSystemDX.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace videotest
{

// A render system that can pretend the driver lacks normalised 16-bit
// textures, as drivers without EXT_texture_norm16 do.
class CTestRenderSystem : public CRenderSystemDX
{
public:
  bool IsFormatSupported(DXGI_FORMAT format, unsigned int usage) override
  {
    // Denies both the one-channel and the two-channel 16-bit format, which planar and interleaved
    // chroma would use; other formats get the real answer.
    if (m_noNorm16 && (format == DXGI_FORMAT_R16_UNORM || format == DXGI_FORMAT_R16G16_UNORM))
      return false;
    return CRenderSystemDX::IsFormatSupported(format, usage);
  }
  bool m_noNorm16 = false;
};

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
  // A file that cannot be opened yields an empty vector and no exception, so a failed ffmpeg run
  // shows up as an empty frame for the caller to check.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Raw frames made by ffmpeg from a lavfi source, and its RGB references.
class CFfmpegFrames
{
public:
  // One frame of `source` (smptebars, testsrc2) at width x height as pixFmt.
  std::vector<std::uint8_t> Make(const std::string& source, unsigned int width, unsigned int height,
                                 const std::string& pixFmt)
  {
    // The name contains source and format but not the size. A second size overwrites the first
    // file, which does no harm because the bytes are already in memory.
    const std::string out = m_folder.Path(source + "-" + pixFmt + ".raw");
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The lavfi source would run without end, so -frames:v 1 stops it after one picture; -nostdin
    // keeps ffmpeg from reading the terminal.
    testsupport::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          source + "=size=" + size + ":rate=25", "-frames:v", "1", "-pix_fmt",
                          pixFmt, "-f", "rawvideo", out},
                         "", "", true, std::chrono::seconds(60));
    return ReadBytes(out);
  }

  // The raw frame converted by swscale with the filter chain `filter`
  // (output rgb24 unless the chain says otherwise).
  std::vector<std::uint8_t>
  Convert(const std::vector<std::uint8_t>& frame, unsigned int width, unsigned int height,
          const std::string& pixFmt, const std::string& filter,
          const std::string& swsFlags = "bilinear+accurate_rnd+full_chroma_int")
  {
    // Both names are fixed, so each conversion overwrites the last and two conversions on one
    // object must not overlap.
    const std::string in = m_folder.Path("in.raw");
    const std::string out = m_folder.Path("out.rgb");
    {
      // The inner scope closes the file, and so flushes it, before ffmpeg opens it for reading.
      std::ofstream file(in, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(frame.data()),
                 static_cast<std::streamsize>(frame.size()));
    }
    // Raw video has no header. Format and size therefore have to stand before -i, where they
    // describe the input; values that do not match the frame would give a scrambled picture.
    testsupport::RunTool({"ffmpeg",
                          "-nostdin",
                          "-loglevel",
                          "error",
                          "-y",
                          "-f",
                          "rawvideo",
                          "-pix_fmt",
                          pixFmt,
                          "-s",
                          std::to_string(width) + "x" + std::to_string(height),
                          "-i",
                          in,
                          "-sws_flags",
                          swsFlags,
                          "-vf",
                          filter,
                          "-f",
                          "rawvideo",
                          out},
                         "", "", true, std::chrono::seconds(60));
    return ReadBytes(out);
  }

private:
  testsupport::CTempFolder m_folder{"pemtar-video"};
};

// rgb24 to BGRA texels (bytes B, G, R, A).
inline std::vector<std::uint8_t> RgbToBgra(const std::vector<std::uint8_t>& rgb)
{
  std::vector<std::uint8_t> bgra(rgb.size() / 3 * 4);
  // The i + 2 test drops an incomplete last pixel, in step with the division by 3 in the size
  // above.
  for (std::size_t i = 0, j = 0; i + 2 < rgb.size(); i += 3, j += 4)
  {
    bgra[j] = rgb[i + 2];
    bgra[j + 1] = rgb[i + 1];
    bgra[j + 2] = rgb[i];
    bgra[j + 3] = 255;
  }
  return bgra;
}

// Copies a raw frame of a render format into a buffer's mapped planes.
inline bool UploadFrame(YUVBuffer& buffer, const std::vector<std::uint8_t>& frame)
{
  const unsigned int w = buffer.m_width;
  const unsigned int h = buffer.m_height;
  struct Plane
  {
    unsigned int rowBytes, rows;
  };
  // The planes lie in the frame one after another without padding. For yuv420p at 320 x 180 that
  // is 57600 + 14400 + 14400 = 86400 bytes. The halves round down, so the layouts fit even sizes.
  std::vector<Plane> layout;
  switch (buffer.m_format)
  {
    case RENDER_FMT_YUV420P:
      layout = {{w, h}, {w / 2, h / 2}, {w / 2, h / 2}};
      break;
    case RENDER_FMT_YUV420P10:
    case RENDER_FMT_YUV420P16:
      // Two bytes to a sample: a luma row is w * 2 bytes, and a chroma row of w / 2 samples is w
      // bytes.
      layout = {{w * 2, h}, {w, h / 2}, {w, h / 2}};
      break;
    case RENDER_FMT_NV12:
      // U and V alternate in one plane, so w / 2 pairs fill a row of w bytes.
      layout = {{w, h}, {w, h / 2}};
      break;
    case RENDER_FMT_UYVY422:
    case RENDER_FMT_YUYV422:
      layout = {{w * 2, h}};
      break;
    default:
      return false;
  }
  std::size_t offset = 0;
  for (std::size_t p = 0; p < layout.size(); ++p)
  {
    const D3D11_MAPPED_SUBRESOURCE& rect = buffer.planes[p].rect;
    // Null means the plane is not mapped; call StartDecode first.
    if (!rect.pData)
      return false;
    for (unsigned int row = 0; row < layout[p].rows; ++row)
    {
      // A short frame fails here, after its earlier rows have been copied. Bytes beyond the layout
      // are ignored.
      if (offset + layout[p].rowBytes > frame.size())
        return false;
      // A mapped row may be longer than its pixels, so the target moves by RowPitch and the source
      // by rowBytes.
      std::memcpy(static_cast<std::uint8_t*>(rect.pData) + row * rect.RowPitch,
                  frame.data() + offset, layout[p].rowBytes);
      offset += layout[p].rowBytes;
    }
  }
  return true;
}

struct Difference
{
  double mean = 0.0;
  int max = 0;
  double psnr = 0.0;
  int p90 = 0; // 90 % of the channel values are this close or closer
  int p99 = 0;
};

// ARGB read-back against packed rgb24.
inline Difference Compare(const std::vector<std::uint32_t>& argb,
                          const std::vector<std::uint8_t>& rgb)
{
  Difference result;
  // Pictures of different size cannot be compared. The mean of 1e9, the maximum of 255 and the
  // PSNR left at 0 are far outside the limits set on them.
  if (argb.empty() || rgb.size() != argb.size() * 3)
  {
    result.mean = 1e9;
    result.max = 255;
    return result;
  }
  double sum = 0.0, squares = 0.0;
  // One bin for each possible difference, 0 to 255, which gives the percentiles without sorting.
  std::vector<int> histogram(256);
  for (std::size_t i = 0; i < argb.size(); ++i)
  {
    const int got[3] = {static_cast<int>((argb[i] >> 16) & 0xFF),
                        static_cast<int>((argb[i] >> 8) & 0xFF), static_cast<int>(argb[i] & 0xFF)};
    for (int c = 0; c < 3; ++c)
    {
      const int d = std::abs(got[c] - static_cast<int>(rgb[i * 3 + c]));
      sum += d;
      squares += static_cast<double>(d) * d;
      result.max = std::max(result.max, d);
      ++histogram[static_cast<std::size_t>(d)];
    }
  }
  const double n = static_cast<double>(argb.size()) * 3.0;
  double seen = 0.0;
  // -1 marks a percentile not reached yet, so the first difference that reaches the share is kept.
  // With 100 values, 89 of them 0 and 11 of them 5, p90 becomes 5; with 90 zeros it is 0.
  result.p90 = result.p99 = -1;
  for (int d = 0; d < 256; ++d)
  {
    seen += histogram[static_cast<std::size_t>(d)];
    if (result.p90 < 0 && seen >= 0.9 * n)
      result.p90 = d;
    if (result.p99 < 0 && seen >= 0.99 * n)
      result.p99 = d;
  }
  result.mean = sum / n;
  const double mse = squares / n;
  // Equal pictures would divide by zero, so they get a fixed 99 dB.
  result.psnr = mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
  return result;
}

// Settings, special roots with the shipped shaders, and a headless device
// with a back buffer of the given size.
class VideoRenderTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    // A link and not a copy: a test can take the shaders away by removing it.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "shaders",
                                              Path("vrin/system/shaders"));
  }

  void TearDown() override
  {
    // Null when a test never opened a device. The wiring was built on a reference to the render
    // system, so it has to go before the system itself.
    if (m_rs)
      m_rs->DestroyRenderSystem();
    m_wired.reset();
    m_rs.reset();
    LoadedSettingsTest::TearDown();
  }

  bool OpenDevice(unsigned int width, unsigned int height, bool noNorm16 = false)
  {
    m_rs = std::make_unique<CTestRenderSystem>();
    // Set before InitRenderSystem, so that format queries during start-up already get the
    // restricted answer.
    m_rs->m_noNorm16 = noNorm16;
    m_wired = std::make_unique<testsupport::CScopedD3DRenderSystem>(*m_rs);
    m_width = width;
    m_height = height;
    m_rs->SetBackBufferSize(width, height);
    m_rs->SetWindowedDX(true);
    if (!m_rs->InitRenderSystem())
      return false;
    m_rs->SetViewPort(CRect(0, 0, static_cast<float>(width), static_cast<float>(height)));
    m_rs->SetCameraPosition(CPoint(width * 0.5f, height * 0.5f), static_cast<int>(width),
                            static_cast<int>(height));
    // Leaves a frame begun and cleared to opaque black, so a test can draw right after this
    // returns.
    if (!m_rs->BeginRender() || !m_rs->ClearBuffers(0xFF000000))
      return false;
    m_rs->EnableBlending(false);
    return true;
  }

  std::vector<std::uint32_t> ReadBack(unsigned int width, unsigned int height)
  {
    return m_rs->ReadBackBuffer(0, 0, static_cast<int>(width), static_cast<int>(height));
  }

  std::unique_ptr<CTestRenderSystem> m_rs;
  std::unique_ptr<testsupport::CScopedD3DRenderSystem> m_wired;
  unsigned int m_width = 0;
  unsigned int m_height = 0;
  CFfmpegFrames m_ffmpeg;
};

} // namespace videotest
