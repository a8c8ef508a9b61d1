/*
 * Checks the scaling kernels, the colour matrix and the shaders that use them. The table and
 * matrix tests are plain arithmetic and need no device; the rest render on a headless device and
 * compare the pixels read back with ffmpeg's conversion or with values worked out by hand. A
 * rendered picture follows a fixed order: open the device, fill a buffer between StartDecode and
 * StartRender, render, apply the state block, read back. Limits are tight where arithmetic fixes
 * the result, and a percentile, mean or PSNR where two filters may differ at edges.
 */
#include "player/video/VideoShaders.h"

#include "VideoTestSupport.h"
#include "player/video/RenderFlags.h"
#include "player/video/VideoBuffer.h"
#include "settings/Settings.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using videotest::VideoRenderTest;

namespace
{

// Row sums of a 4-tap table, or of the row pairs of a 6-tap table.
std::vector<double> RowSums(const CScalingKernel& kernel, bool sixTap)
{
  std::vector<double> sums;
  const float* w = kernel.GetFloatPixels();
  // A 6-tap table spends two rows on each fraction, row i and row i + 128, so there are half as
  // many fractions. Looping over all Size rows would make the + 128 below read past the end of the
  // table.
  const int rows = sixTap ? CScalingKernel::Size / 2 : CScalingKernel::Size;
  for (int i = 0; i < rows; ++i)
  {
    double sum = 0.0;
    for (int k = 0; k < 4; ++k)
    {
      // Four floats to a row: row 5, tap 2 is entry 22, and its 6-tap partner in row 133 is entry
      // 534.
      sum += w[i * 4 + k];
      if (sixTap)
        sum += w[(i + 128) * 4 + k];
    }
    sums.push_back(sum);
  }
  return sums;
}

} // namespace

TEST(ScalingKernel, TablesAndEncodings)
{
  struct Case
  {
    int method;
    bool sixTap;
  };
  for (const Case c :
       {Case{3, false}, Case{4, false}, Case{14, false}, Case{5, true}, Case{15, true}})
  {
    // The cases pass bare method numbers, so renumbering the scaling methods means changing this
    // list too.
    const CScalingKernel kernel(c.method);
    // Weights that add up to something other than 1 would brighten or darken a flat area, by an
    // amount that changes with the fraction.
    for (double sum : RowSums(kernel, c.sixTap))
      ASSERT_NEAR(sum, 1.0, 1e-6) << c.method;
    const float* w = kernel.GetFloatPixels();
    for (int i = 0; i < CScalingKernel::Size; ++i)
    {
      if (c.sixTap)
      {
        // Six taps over two rows leave three to a row. The fourth entry has to stay 0, or it would
        // add a seventh sample to the sum.
        ASSERT_EQ(w[i * 4 + 3], 0.0f) << c.method;
      }
      for (int k = 0; k < 4; ++k)
      {
        // The byte table maps weights from -1..1 to 0..255 so that negative lobes fit an unsigned
        // texel. Weight 0 gives floor(127.5 + 0.5) = 128, weight 1 gives floor(255.5) = 255, and a
        // weight of 1.1 would give 281 without the clamp... the formula yields 268 and the clamp
        // holds it at 255.
        const double expected = std::clamp(std::floor((w[i * 4 + k] * 0.5 + 0.5) * 255 + 0.5), 0.0,
                                           255.0);
        ASSERT_EQ(kernel.GetUint8Pixels()[i * 4 + k], expected) << c.method << " " << i;
      }
    }
  }

  // Row 0 sits on a texel: the centre tap alone (entry 2 is distance 0).
  const CScalingKernel lanczos3(4);
  EXPECT_NEAR(lanczos3.GetFloatPixels()[2], 1.0, 1e-6);
  EXPECT_NEAR(lanczos3.GetFloatPixels()[1], 0.0, 1e-6);
  // The 6-tap pairing: row 128 holds distances 2, 0, 2 of fraction 0.
  const CScalingKernel lanczos6(5);
  // Entry 513 is the middle one of that row, the tap at distance 0, so it carries the whole
  // weight.
  EXPECT_NEAR(lanczos6.GetFloatPixels()[128 * 4 + 1], 1.0, 1e-6);
  // Half way between texels the two middle taps weigh the same.
  EXPECT_NEAR(lanczos3.GetFloatPixels()[128 * 4 + 1], lanczos3.GetFloatPixels()[128 * 4 + 2], 1e-6);
  // The cubic kernel is not normalised: Mitchell-Netravali at 0 is 8/9.
  const CScalingKernel cubic(2);
  // With B = C = 1/3 the centre is (6 - 2B) / 6 = 16/18 and each direct neighbour B / 6 = 1/18.
  // The row therefore adds up to 1 by its own formula, with no division by the sum.
  EXPECT_NEAR(cubic.GetFloatPixels()[2], 16.0 / 18.0, 1e-6);
  EXPECT_NEAR(cubic.GetFloatPixels()[1], 1.0 / 18.0, 1e-6);
}

// Compares bit patterns and not float values, because -0 equals 0 and NaN equals nothing when
// compared as floats.
TEST(ScalingKernel, HalfFloat)
{
  struct Case
  {
    float value;
    std::uint16_t half;
  };
  // The exponent has a bias of 15, so 1.0 is 15 << 10 = 0x3C00, and -2.0 is the sign bit plus 16
  // << 10 = 0xC000. 65504 is the largest finite half; 70000 and -1e9 lie beyond it and become
  // infinities. 5.96e-8 is 2^-24, the smallest subnormal. Halves just above 1 are 1/1024 apart, so
  // 1 + 1/2048 is a tie between 0x3C00 and 0x3C01 and goes to the even 0x3C00, while 1 + 3/2048
  // goes up to 0x3C02.
  const Case cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {0.5f, 0x3800},
      {65504.0f, 0x7BFF},
      {70000.0f, 0x7C00},
      {-1e9f, 0xFC00},
      {NAN, 0x7FFF},
      {1.0f / 3.0f, 0x3555},
      {5.96046448e-8f, 0x0001},
      // Half way between two halves: to the even one.
      {1.0f + 1.0f / 2048.0f, 0x3C00},
      {1.0f + 3.0f / 2048.0f, 0x3C02},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
}

TEST(YuvRgbMatrix, RangesContrastAndTenBit)
{
  // (Y, U, V) through the 3x4 transform.
  auto apply = [](const float m[3][4], float y, float u, float v, int channel) {
    // A row holds the factors of Y, U and V for one output channel and a constant offset last; the
    // offset carries the black level, the chroma centre and the brightness.
    return m[channel][0] * y + m[channel][1] * u + m[channel][2] * v + m[channel][3];
  };
  float m[3][4];
  // Contrast 50, brightness 50: limited black and white land on 0 and 1.
  BuildYUVToRGBMatrix(m, RenderFlagYuvCoefBt709, 0.0f, RENDER_FMT_YUV420P, 1.0f, false);
  for (int c = 0; c < 3; ++c)
  {
    // Limited luma runs from 16 to 235 and is stretched by 255/219. Chroma 128 is neutral here, so
    // all three channels have to land on the same grey.
    EXPECT_NEAR(apply(m, 16.0f / 255, 128.0f / 255, 128.0f / 255, c), 0.0f, 1e-5);
    EXPECT_NEAR(apply(m, 235.0f / 255, 128.0f / 255, 128.0f / 255, c), 1.0f, 1e-5);
  }
  // Full range: no expansion.
  BuildYUVToRGBMatrix(m, RenderFlagYuvCoefBt709 | RenderFlagYuvFullRange, 0.0f, RENDER_FMT_YUV420P,
                      1.0f, false);
  // Full range has its neutral chroma at 0.5. Using 128/255 = 0.50196 instead would shift red by
  // about 1.57 * 0.00196 = 0.003, far outside the 1e-5 allowed.
  EXPECT_NEAR(apply(m, 1.0f, 0.5f, 0.5f, 0), 1.0f, 1e-5);
  EXPECT_NEAR(apply(m, 0.0f, 0.5f, 0.5f, 1), 0.0f, 1e-5);
  // Limited output compresses full black and white into 16..235.
  BuildYUVToRGBMatrix(m, RenderFlagYuvFullRange, 0.0f, RENDER_FMT_YUV420P, 1.0f, true);
  EXPECT_NEAR(apply(m, 0.0f, 0.5f, 0.5f, 2), 16.0f / 255, 1e-5);
  EXPECT_NEAR(apply(m, 1.0f, 0.5f, 0.5f, 2), 235.0f / 255, 1e-5);
  // 10-bit samples in 16-bit texels are scaled first; 16-bit ones are not.
  BuildYUVToRGBMatrix(m, RenderFlagYuvFullRange, 0.0f, RENDER_FMT_YUV420P10, 1.0f, false);
  // The white sample 1023/65535 is just 0.0156, so without a scale of about 64 it would come out
  // nearly black. Chroma 512/1023 is 0.5005 and not exactly 0.5, hence the wider tolerance.
  EXPECT_NEAR(apply(m, 1023.0f / 65535, 512.0f / 65535, 512.0f / 65535, 1), 1.0f, 2e-3);
  BuildYUVToRGBMatrix(m, RenderFlagYuvFullRange, 0.0f, RENDER_FMT_YUV420P16, 1.0f, false);
  EXPECT_NEAR(apply(m, 1.0f, 0.5f, 0.5f, 1), 1.0f, 1e-5);

  // The coefficient bits choose the matrix; 0, 2, 5 (BT.2020 has its own),
  // 6 and 7 other than the listed ones read as BT.601.
  auto red = [&](unsigned int flags) {
    // Full range keeps the range expansion out of the matrix, so the factor can be compared
    // directly with the published coefficient.
    BuildYUVToRGBMatrix(m, flags | RenderFlagYuvFullRange, 0.0f, RENDER_FMT_YUV420P, 1.0f, false);
    // The share of V in red differs between all the matrices tested here, which makes this one
    // entry enough to tell them apart.
    return m[0][2];
  };
  EXPECT_FLOAT_EQ(red(0), 1.403f);
  EXPECT_FLOAT_EQ(red(6), 1.403f);
  EXPECT_FLOAT_EQ(red(7), 1.403f);
  EXPECT_FLOAT_EQ(red(1), 1.5701f);
  EXPECT_FLOAT_EQ(red(3), 1.5756f);
  EXPECT_FLOAT_EQ(red(4), 1.140f);
  EXPECT_FLOAT_EQ(red(5), 1.4746f);

  // The cache rebuilds only when an input changes.
  CYuvRgbMatrix cache;
  // Reading the matrix builds it and clears the dirty flag, so the checks below start from a known
  // state.
  cache.GetMatrix();
  EXPECT_FALSE(cache.IsDirty());
  // 1.0 is the contrast already held, so the setter reports no change and the matrix need not be
  // rebuilt. The new flags are a real change: the setter returns true and the cache stays dirty
  // until the next read.
  EXPECT_FALSE(cache.SetContrast(1.0f));
  EXPECT_TRUE(cache.SetFlags(RenderFlagYuvCoefBt709));
  EXPECT_TRUE(cache.IsDirty());
}

namespace
{
// Pairs ffmpeg's name of a pixel layout with the render format of the same layout. The two have to
// agree byte for byte, because UploadFrame copies the raw frame without converting it.
struct FormatCase
{
  const char* pixFmt;
  int format;
};
const FormatCase Formats[] = {
    {"yuv420p", RENDER_FMT_YUV420P}, {"yuv420p10le", RENDER_FMT_YUV420P10},
    {"nv12", RENDER_FMT_NV12},       {"yuyv422", RENDER_FMT_YUYV422},
    {"uyvy422", RENDER_FMT_UYVY422},
};

// Pairs the matrix name for ffmpeg's scale filter with the coefficient flag that asks the shader
// for the same matrix.
struct MatrixCase
{
  const char* ffmpegName;
  unsigned int coef;
};
} // namespace

class YUV2RGBShaderTest : public VideoRenderTest
{
protected:
  // A buffer holding the picture, ready to render.
  static bool Fill(YUVBuffer& buffer, const std::vector<std::uint8_t>& frame, int format,
                   unsigned int width, unsigned int height)
  {
    if (!buffer.Create(format, width, height, true))
      return false;
    // The planes have to be mapped before the upload, since UploadFrame refuses a plane whose data
    // pointer is null. StartRender comes last, when the whole picture is in place.
    buffer.StartDecode();
    if (!videotest::UploadFrame(buffer, frame))
      return false;
    buffer.StartRender();
    return true;
  }

  // The picture converted 1:1 into the back buffer.
  std::vector<std::uint32_t> Convert(const std::vector<std::uint8_t>& frame, int format,
                                     unsigned int width, unsigned int height, unsigned int flags,
                                     float contrast = 50.0f, float brightness = 50.0f)
  {
    // Any failure returns an empty picture, which Compare treats as a size mismatch. Buffer and
    // shader are made afresh on each call, so no state passes from one conversion to the next.
    YUVBuffer buffer;
    if (!Fill(buffer, frame, format, width, height))
      return {};
    CYUV2RGBShader shader;
    if (!shader.Create(width, height, format))
      return {};
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Clockwise from the top left, as large as the source: one texel falls on one pixel and
    // scaling has no part in the result.
    const CPoint corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    shader.Render(CRect(0, 0, w, h), corners, contrast, brightness, flags, &buffer);
    m_rs->ApplyStateBlock();
    return ReadBack(width, height);
  }
};

TEST_F(YUV2RGBShaderTest, MatchesSwscaleForFormatsMatricesAndRanges)
{
  // Two sources, five formats, two matrices and two ranges make 40 comparisons.
  constexpr unsigned int width = 320, height = 180;
  ASSERT_TRUE(OpenDevice(width, height));
  const MatrixCase matrices[] = {{"bt601", RenderFlagYuvCoefBt601},
                                 {"bt709", RenderFlagYuvCoefBt709}};
  for (const char* source : {"smptebars", "testsrc2"})
  {
    for (const FormatCase& f : Formats)
    {
      const auto frame = m_ffmpeg.Make(source, width, height, f.pixFmt);
      ASSERT_FALSE(frame.empty()) << f.pixFmt;
      for (const MatrixCase& m : matrices)
      {
        for (bool full : {false, true})
        {
          // The first case reads "scale=in_color_matrix=bt601:in_range=tv,format=rgb24". The bytes
          // of the frame stay the same in all four matrix and range cases; what changes is how
          // they are read, so the filter and the flags below have to name the same reading.
          const std::string filter = std::string("scale=in_color_matrix=") + m.ffmpegName +
                                     ":in_range=" + (full ? "pc" : "tv") + ",format=rgb24";
          const auto reference = m_ffmpeg.Convert(frame, width, height, f.pixFmt, filter);
          const unsigned int flags = m.coef | (full ? RenderFlagYuvFullRange : 0u);
          const auto got = Convert(frame, f.format, width, height, flags);
          // The p90 limit lets a tenth of the channel values differ freely, which leaves room for
          // the chroma edges. The mean then bounds how far that tenth may stray.
          const auto d = videotest::Compare(got, reference);
          // Chroma edges are interpolated differently; the rest agrees.
          EXPECT_LE(d.p90, 2) << source << " " << f.pixFmt << " " << m.ffmpegName << " " << full
                              << " mean " << d.mean;
          EXPECT_LT(d.mean, 2.5) << source << " " << f.pixFmt << " " << m.ffmpegName;
        }
      }
    }
  }
}

TEST_F(YUV2RGBShaderTest, Bt2020PicturesGetTheirOwnMatrix)
{
  constexpr unsigned int width = 320, height = 180;
  ASSERT_TRUE(OpenDevice(width, height));
  const auto frame = m_ffmpeg.Make("smptebars", width, height, "yuv420p10le");
  const auto reference = m_ffmpeg.Convert(frame, width, height, "yuv420p10le",
                                          "scale=in_color_matrix=bt2020:in_range=tv,format=rgb24");
  // What a 10-bit HEVC or AV1 stream's colour space now gives.
  const unsigned int flags = RenderFlagsForMatrix(9, width, height);
  const auto d = videotest::Compare(Convert(frame, RENDER_FMT_YUV420P10, width, height, flags),
                                    reference);
  EXPECT_LE(d.p90, 2);
  // A counter-check: the same frame through the BT.709 matrix has to miss clearly. Without it, a
  // picture too pale to tell the matrices apart would pass the test above.
  const auto wrong = videotest::Compare(
      Convert(frame, RENDER_FMT_YUV420P10, width, height, RenderFlagYuvCoefBt709), reference);
  EXPECT_GT(wrong.p90, 4);
}

TEST_F(YUV2RGBShaderTest, SixteenBitPlanesWithoutNorm16)
{
  constexpr unsigned int width = 320, height = 180;
  // The third argument makes the device deny 16-bit normalised textures before it is initialised.
  ASSERT_TRUE(OpenDevice(width, height, true));
  YUVBuffer buffer;
  ASSERT_TRUE(buffer.Create(RENDER_FMT_YUV420P10, width, height, true));
  // A 16-bit sample is then held as two 8-bit channels: the little-endian value 512 is the bytes
  // 0x00 and 0x02 in one R8G8 texel, and the shader has to join them.
  EXPECT_TRUE(buffer.HasSplitWords());
  EXPECT_EQ(buffer.planes[0].texture.GetFormat(), DXGI_FORMAT_R8G8_UNORM);

  const auto frame = m_ffmpeg.Make("testsrc2", width, height, "yuv420p10le");
  const auto reference = m_ffmpeg.Convert(frame, width, height, "yuv420p10le",
                                          "scale=in_color_matrix=bt709:in_range=tv,format=rgb24");
  // Convert makes a buffer of its own on the same device, so it takes the split path too; the
  // buffer above serves the format checks.
  const auto d = videotest::Compare(
      Convert(frame, RENDER_FMT_YUV420P10, width, height, RenderFlagYuvCoefBt709), reference);
  EXPECT_LE(d.p90, 2);
}

TEST_F(YUV2RGBShaderTest, LimitedOutputAndBrightness)
{
  constexpr unsigned int width = 64, height = 32;
  ASSERT_TRUE(OpenDevice(width, height));
  // Full-range black and white halves.
  std::vector<std::uint8_t> frame(width * height * 3 / 2, 128);
  for (unsigned int y = 0; y < height; ++y)
    for (unsigned int x = 0; x < width; ++x)
      frame[y * width + x] = x < width / 2 ? 0 : 255;
  const unsigned int flags = RenderFlagYuvCoefBt709 | RenderFlagYuvFullRange;

  // Takes the lowest byte, blue. The picture is grey, so one channel stands for all three.
  auto channel = [](std::uint32_t argb) { return static_cast<int>(argb & 0xFF); };
  auto plain = Convert(frame, RENDER_FMT_YUV420P, width, height, flags);
  ASSERT_EQ(plain.size(), width * height);
  EXPECT_LE(channel(plain[0]), 1);
  EXPECT_GE(channel(plain[width - 1]), 254);

  CSettings::Get().SetBool(CSettings::SETTING_VIDEOSCREEN_LIMITEDRANGE, true);
  auto limited = Convert(frame, RENDER_FMT_YUV420P, width, height, flags);
  // Put back before the next ASSERT, which returns from the test when it fails and would leave the
  // setting on.
  CSettings::Get().SetBool(CSettings::SETTING_VIDEOSCREEN_LIMITEDRANGE, false);
  ASSERT_EQ(limited.size(), width * height);
  for (std::uint32_t pixel : limited)
  {
    // Covers all three channels of each pixel; 15 and 236 are the limits 16 and 235 with one level
    // for rounding.
    for (int shift : {0, 8, 16})
    {
      const int value = static_cast<int>((pixel >> shift) & 0xFF);
      ASSERT_GE(value, 15);
      ASSERT_LE(value, 236);
    }
  }
  EXPECT_NEAR(channel(limited[0]), 16, 1);
  EXPECT_NEAR(channel(limited[width - 1]), 235, 1);

  // Brightness 60 lifts black by a tenth.
  auto brighter = Convert(frame, RENDER_FMT_YUV420P, width, height, flags, 50.0f, 60.0f);
  // 60 is 10 above the neutral 50, a tenth of full scale: 0.1 * 255 = 25.5, which rounds to 26.
  EXPECT_NEAR(channel(brighter[0]), 26, 1);
}

TEST_F(YUV2RGBShaderTest, UnknownFormatsAndMissingEffects)
{
  ASSERT_TRUE(OpenDevice(64, 32));
  CYUV2RGBShader shader;
  EXPECT_FALSE(shader.Create(64, 32, RENDER_FMT_VDPAU));
  YUVBuffer buffer;
  EXPECT_FALSE(buffer.Create(RENDER_FMT_VDPAU, 64, 32, true));
  EXPECT_EQ(buffer.GetActivePlanes(), 0u);

  // The shader folder is a symbolic link made in SetUp, so this removes the link and leaves the
  // shipped files alone.
  std::filesystem::remove(Path("vrin/system/shaders"));
  testsupport::CLogCapture log;
  // A fresh shader object, so that Create has to go to the file and cannot succeed on anything
  // loaded before.
  CYUV2RGBShader missing;
  EXPECT_FALSE(missing.Create(64, 32, RENDER_FMT_YUV420P));
  EXPECT_TRUE(log.Has("CYUV2RGBShader::Create: Failed to load shader "
                      "special://vrin/system/shaders/yuv2rgb_d3d.fx."));
}

class ConvolutionShaderTest : public VideoRenderTest
{
protected:
  // Both directions scale by exactly 1.5, so the sample positions fall on varying fractions of a
  // texel and several rows of the kernel are used.
  static constexpr unsigned int SrcW = 1280, SrcH = 720, DstW = 1920, DstH = 1080;

  void SetUp() override
  {
    VideoRenderTest::SetUp();
    // A failed ASSERT in the base SetUp ends that function and not this one, so the failure has to
    // be asked for before going on.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(OpenDevice(DstW, DstH));
    m_frame = m_ffmpeg.Make("testsrc2", SrcW, SrcH, "rgb24");
    ASSERT_EQ(m_frame.size(), SrcW * SrcH * 3);
    // The texture takes four bytes to a texel in B, G, R, A order, which gives the row pitch of
    // SrcW * 4 below.
    const auto bgra = videotest::RgbToBgra(m_frame);
    ASSERT_TRUE(m_source.Create(SrcW, SrcH, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_B8G8R8A8_UNORM,
                                bgra.data(), SrcW * 4));
  }

  std::vector<std::uint8_t> Reference(const std::string& flags)
  {
    // The size in the filter text repeats DstW and DstH and has to change with them, or Compare
    // will reject the picture for its size.
    return m_ffmpeg.Convert(m_frame, SrcW, SrcH, "rgb24", "scale=1920:1080,format=rgb24",
                            flags + "+accurate_rnd");
  }

  std::vector<std::uint32_t> Scale(CConvolutionShader& shader)
  {
    shader.Render(m_source, SrcW, SrcH, DstW, DstH, CRect(0, 0, SrcW, SrcH),
                  CRect(0, 0, DstW, DstH), false);
    m_rs->ApplyStateBlock();
    return ReadBack(DstW, DstH);
  }

  std::vector<std::uint8_t> m_frame;
  CD3DTexture m_source;
};

TEST_F(ConvolutionShaderTest, UpscalesCloseToSwscale)
{
  struct Case
  {
    int method;
    const char* swsFlags;
  };
  // Made before the loop, so that four cases share two runs of ffmpeg. The fast variants are held
  // to the same reference as the full ones.
  const auto lanczos = Reference("lanczos");
  const auto spline = Reference("spline");
  for (const Case c :
       {Case{VS_SCALINGMETHOD_LANCZOS3, "lanczos"}, Case{VS_SCALINGMETHOD_LANCZOS3_FAST, "lanczos"},
        Case{VS_SCALINGMETHOD_SPLINE36, "spline"}, Case{VS_SCALINGMETHOD_SPLINE36_FAST, "spline"}})
  {
    const auto& reference = std::string(c.swsFlags) == "lanczos" ? lanczos : spline;
    CConvolutionShader1Pass onePass;
    ASSERT_TRUE(onePass.Create(c.method)) << c.method;
    EXPECT_TRUE(onePass.HasFloatTexture());
    const auto one = videotest::Compare(Scale(onePass), reference);
    // 30 dB means a mean squared error of 255 * 255 / 1000 = 65, or about 8 levels of typical
    // error.
    EXPECT_GT(one.psnr, 30.0) << "one pass " << c.method;

    CConvolutionShaderSeparable separable;
    ASSERT_TRUE(separable.Create(c.method)) << c.method;
    const auto two = videotest::Compare(Scale(separable), reference);
    EXPECT_GT(two.psnr, 30.0) << "separable " << c.method;
    // Both forms compute the same filter.
    EXPECT_NEAR(one.psnr, two.psnr, 1.0) << c.method;
  }
}

TEST_F(ConvolutionShaderTest, IntermediateTargetFollowsWidthAndSourceHeight)
{
  CConvolutionShaderSeparable shader;
  ASSERT_TRUE(shader.Create(VS_SCALINGMETHOD_LANCZOS3_FAST));
  shader.Render(m_source, SrcW, SrcH, DstW, DstH, CRect(0, 0, SrcW, SrcH), CRect(0, 0, DstW, DstH),
                false);
  // The separable form scales across first and down second. What lies between the passes is
  // therefore as wide as the destination and as high as the source, here 1920 x 720.
  const unsigned int target = shader.GetIntermediateTarget().Get();
  EXPECT_EQ(shader.GetIntermediateTarget().GetWidth(), DstW);
  EXPECT_EQ(shader.GetIntermediateTarget().GetHeight(), SrcH);
  // A new destination height keeps the target; a new width remakes it.
  shader.Render(m_source, SrcW, SrcH, DstW, 1000, CRect(0, 0, SrcW, SrcH), CRect(0, 0, DstW, 1000),
                false);
  // The same texture handle shows that the target was kept. Destination height matters to the
  // second pass alone, so remaking the target for it would be wasted work.
  EXPECT_EQ(shader.GetIntermediateTarget().Get(), target);
  shader.Render(m_source, SrcW, SrcH, 1600, 1000, CRect(0, 0, SrcW, SrcH), CRect(0, 0, 1600, 1000),
                false);
  EXPECT_EQ(shader.GetIntermediateTarget().GetWidth(), 1600u);
}

TEST_F(ConvolutionShaderTest, UnsupportedMethodsFail)
{
  testsupport::CLogCapture log;
  CConvolutionShader1Pass onePass;
  EXPECT_FALSE(onePass.Create(VS_SCALINGMETHOD_LINEAR));
  CConvolutionShaderSeparable separable;
  EXPECT_FALSE(separable.Create(VS_SCALINGMETHOD_AUTO));
  // The messages contain the numeric method, so these texts follow the values of the scaling
  // method enumeration.
  EXPECT_TRUE(log.Has("CConvolutionShader1Pass::Create: scaling method 1 not supported."));
  EXPECT_TRUE(log.Has("CConvolutionShaderSeparable::Create: scaling method 13 not supported."));
}

namespace
{
// A colour stage whose next vertex-buffer write fails.
class CFailingWriteShader : public CYUV2RGBShader
{
public:
  bool m_failNext = false;

protected:
  bool LockVertexBuffer(void** data) override
  {
    if (m_failNext)
    {
      // Cleared before returning, so exactly one write fails and the next goes through to the real
      // buffer.
      m_failNext = false;
      return false;
    }
    return CYUV2RGBShader::LockVertexBuffer(data);
  }
};
} // namespace

TEST_F(YUV2RGBShaderTest, FailedVertexWriteIsRetried)
{
  constexpr unsigned int width = 64, height = 32;
  ASSERT_TRUE(OpenDevice(width, height));
  // White luma, neutral chroma.
  std::vector<std::uint8_t> frame(width * height * 3 / 2, 128);
  // 235 is limited-range white, and the frame is rendered without the full-range flag, so it
  // should read back as 0xFFFFFF.
  std::fill(frame.begin(), frame.begin() + width * height, 235);
  YUVBuffer buffer;
  ASSERT_TRUE(Fill(buffer, frame, RENDER_FMT_YUV420P, width, height));
  CFailingWriteShader shader;
  ASSERT_TRUE(shader.Create(width, height, RENDER_FMT_YUV420P));
  const CRect source(0, 0, width, height);
  const CPoint left[4] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
  const CPoint right[4] = {{32, 0}, {64, 0}, {64, 32}, {32, 32}};

  shader.Render(source, left, 50, 50, RenderFlagYuvCoefBt709, &buffer);
  shader.m_failNext = true;
  // Here the new corners arrive but cannot be written. If the shader noted them as written all the
  // same, the next call would see unchanged geometry, skip the write and draw the left quad again.
  shader.Render(source, right, 50, 50, RenderFlagYuvCoefBt709, &buffer);
  // Wipes what the first two calls drew, so the pixels below come from the third call alone.
  ASSERT_TRUE(m_rs->ClearBuffers(0xFF000000));
  // The same geometry again: the quad must now move to the right half.
  shader.Render(source, right, 50, 50, RenderFlagYuvCoefBt709, &buffer);
  m_rs->ApplyStateBlock();
  const auto pixels = ReadBack(width, height);
  ASSERT_EQ(pixels.size(), width * height);
  // Row 16, column 8 lies in the left half and has to stay black; column 48 lies in the right half
  // and has to be white.
  EXPECT_EQ(pixels[16 * width + 8] & 0xFFFFFF, 0u);
  EXPECT_EQ(pixels[16 * width + 48] & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(YUV2RGBShaderTest, LumaIsExactOneToOneAndFilteredOtherwise)
{
  constexpr unsigned int width = 64, height = 32;
  // Twice the picture in both directions, so that the case of scale 2 fits whole.
  ASSERT_TRUE(OpenDevice(width * 2, height * 2));
  // A luma checkerboard of single texels over neutral chroma, full range:
  // each pixel's grey is its luma.
  std::vector<std::uint8_t> frame(width * height * 3 / 2, 128);
  // The dark texels hold 20 + x + y, so (2, 0) is 22 and (4, 0) is 24. A shift by two columns
  // would keep the checker pattern but still change the greys by more than the one level allowed.
  for (unsigned int y = 0; y < height; ++y)
    for (unsigned int x = 0; x < width; ++x)
      frame[y * width + x] = static_cast<std::uint8_t>(((x + y) & 1) ? 230 : 20 + x + y);
  YUVBuffer buffer;
  ASSERT_TRUE(Fill(buffer, frame, RENDER_FMT_YUV420P, width, height));
  CYUV2RGBShader shader;
  ASSERT_TRUE(shader.Create(width, height, RENDER_FMT_YUV420P));

  struct Case
  {
    float x, y, scale;
    bool exact; // every pixel the grey of its own texel; else filtered greys
  };
  // All cases share one shader. The last repeats the first to show that exact sampling comes back
  // after filtered draws. At an offset of 0.5 a pixel centre falls midway between two texels, so
  // 230 and 22 mix to 126.
  const Case cases[] = {{0, 0, 1, true}, {0, 0, 2, false}, {0.5f, 0, 1, false}, {0, 0, 1, true}};
  for (const Case& c : cases)
  {
    ASSERT_TRUE(m_rs->ClearBuffers(0xFF000000));
    const float w = width * c.scale, h = height * c.scale;
    const CPoint corners[4] = {{c.x, c.y}, {c.x + w, c.y}, {c.x + w, c.y + h}, {c.x, c.y + h}};
    shader.Render(CRect(0, 0, width, height), corners, 50, 50,
                  RenderFlagYuvCoefBt601 | RenderFlagYuvFullRange, &buffer);
    m_rs->ApplyStateBlock();
    const auto pixels = ReadBack(width * 2, height * 2);
    ASSERT_EQ(pixels.size(), width * height * 4);
    int wrong = 0, between = 0;
    // Leaves out the first and last column, where a shifted picture meets its own edge. At scale 2
    // this looks at the top left quarter of the result.
    for (unsigned int y = 0; y < height; ++y)
      for (unsigned int x = 1; x + 1 < width; ++x)
      {
        // The rows of the read-back are as long as the back buffer, 128 pixels, and not as long as
        // the picture.
        const int grey = static_cast<int>(pixels[y * width * 2 + x] & 0xFF);
        const int luma = frame[y * width + x];
        // Chroma 128 is half a level above the neutral 127.5, which adds about 1.77 * 0.5 = 0.9 to
        // blue; hence the tolerance of one level.
        wrong += std::abs(grey - luma) > 1;
        between += grey > 60 && grey < 200;
      }
    if (c.exact)
      EXPECT_EQ(wrong, 0) << c.x << " " << c.scale;
    else
      EXPECT_GT(between, static_cast<int>(width * height / 4)) << c.x << " " << c.scale;
  }
}

TEST_F(YUV2RGBShaderTest, PairedChromaFollowsEachPicture)
{
  constexpr unsigned int width = 64, height = 32;
  ASSERT_TRUE(OpenDevice(width, height));
  // One buffer and one shader serve all three pictures. Chroma left over from the picture before
  // would show up as the wrong colour.
  YUVBuffer buffer;
  ASSERT_TRUE(buffer.Create(RENDER_FMT_YUV420P, width, height, true));
  CYUV2RGBShader shader;
  ASSERT_TRUE(shader.Create(width, height, RENDER_FMT_YUV420P));
  const float w = width, h = height;
  const CPoint corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  // Mid grey luma; U high then V high: blue, then red, then blue again.
  struct Case
  {
    std::uint8_t u, v;
    bool red;
  };
  for (const Case c : {Case{240, 128, false}, Case{128, 240, true}, Case{240, 128, false}})
  {
    // The whole frame starts as U, then luma and V are written over it. V begins at 64 * 32 * 5 /
    // 4 = 2560, after 2048 bytes of luma and 512 of U.
    std::vector<std::uint8_t> frame(width * height * 3 / 2, c.u);
    std::fill(frame.begin(), frame.begin() + width * height, 128);
    std::fill(frame.begin() + width * height * 5 / 4, frame.end(), c.v);
    buffer.StartDecode();
    ASSERT_TRUE(videotest::UploadFrame(buffer, frame));
    buffer.StartRender();
    shader.Render(CRect(0, 0, w, h), corners, 50, 50, RenderFlagYuvCoefBt709, &buffer);
    m_rs->ApplyStateBlock();
    const auto pixels = ReadBack(width, height);
    ASSERT_EQ(pixels.size(), width * height);
    const std::uint32_t pixel = pixels[(height / 2) * width + width / 2];
    const int red = static_cast<int>((pixel >> 16) & 0xFF), blue = static_cast<int>(pixel & 0xFF);
    // Luma 128 is a grey of about 130 after range expansion, and chroma 240 drives its channel to
    // the limit of 255. The gap of about 125 clears the margin of 100.
    EXPECT_EQ(red > blue + 100, c.red) << std::hex << pixel;
    EXPECT_EQ(blue > red + 100, !c.red) << std::hex << pixel;
  }
}
