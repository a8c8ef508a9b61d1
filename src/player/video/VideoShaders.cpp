/*
 * Draws video with GL programs built from effect files: one shader class converts YUV planes to
 * RGB, two others scale a picture with a table of kernel weights. Create makes the vertex buffer,
 * loads the effect and records the input layout. Render then refreshes the cached geometry, stores
 * uniforms and textures by name and calls Execute, which uploads them and draws one quad per pass.
 * SetTechnique must precede each Execute, which clears it again. The weights come from
 * CScalingKernel, the colour conversion from CYuvRgbMatrix.
 */
#include "player/video/VideoShaders.h"

#include "compat/render/GLES.h"
#include "core/Log.h"
#include "filesystem/File.h"
#include "gui/lib/TransformMatrix.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/video/RenderFlags.h"
#include "player/video/VideoBuffer.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"
#include "settings/Settings.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>

namespace
{
// May return null; the callers in this file test the pointer before they use it.
CRenderSystemDX* RenderSystem()
{
  return GetServices<D3DResourceServices>()->getRenderSystem();
}

// Without a render system no format counts as usable, so callers take their fallback or fail.
bool FormatUsable(DXGI_FORMAT format, unsigned int usage)
{
  CRenderSystemDX* system = RenderSystem();
  return system && system->IsFormatSupported(format, usage);
}

bool UseLimitedColor()
{
  return CSettings::Get().GetBool(CSettings::SETTING_VIDEOSCREEN_LIMITEDRANGE);
}

// CTestShader::Create hands this text straight to the effect compiler. The first line is a plain
// comment to GLSL, and the name in it is repeated by hand in that method.
constexpr const char* TestShaderSource = "//! technique TEST_T passes 1\n"
                                         "#ifdef VERTEX_SHADER\n"
                                         "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n"
                                         "#endif\n"
                                         "#ifdef PIXEL_SHADER\n"
                                         "precision mediump float;\n"
                                         "out vec4 color;\n"
                                         "void main() { color = vec4(0.0, 0.0, 0.0, 0.0); }\n"
                                         "#endif\n";

// The technique line of an effect file: "//! technique <name> passes <n>".
bool ParseTechnique(const std::string& text, std::string& name, unsigned int& passes)
{
  // Without a newline, find gives npos and the whole text is taken as the line. "//! technique
  // SCALER_T passes 2" yields the name SCALER_T and 2. A count that is missing or not a number
  // leaves passes at 0, given that the caller starts it at 0, and the range test rejects it.
  std::istringstream line(text.substr(0, text.find('\n')));
  std::string marker, technique, passesWord;
  line >> marker >> technique >> name >> passesWord >> passes;
  return marker == "//!" && technique == "technique" && passesWord == "passes" && passes > 0 &&
         passes <= 4 && !name.empty();
}

struct GLFormat
{
  GLint size;
  GLenum type;
};

// Gives the component count and type for glVertexAttribPointer. A format not listed is read as a
// single float.
GLFormat AttributeFormat(DXGI_FORMAT format)
{
  switch (format)
  {
    case DXGI_FORMAT_R32G32B32_FLOAT:
      return {3, GL_FLOAT};
    case DXGI_FORMAT_R32G32_FLOAT:
      return {2, GL_FLOAT};
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
      return {4, GL_FLOAT};
    default:
      return {1, GL_FLOAT};
  }
}

// Positions are pixels from the top-left of the target. The back buffer
// keeps the GUI's orientation; textures drawn into are kept with their first
// row at the top, as uploaded textures are, so that sampling them agrees.
float TargetFlip()
{
  // The answer depends on the framebuffer bound at this moment, so Execute asks only after
  // PreparePass has had its chance to change the target.
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  CRenderSystemDX* system = RenderSystem();
  if (!system)
    return 1.0f;
  const auto target = static_cast<unsigned int>(bound);
  return target == system->GetRenderTarget() || target == system->GetRightEyeRenderTarget() ? 1.0f
                                                                                            : -1.0f;
}

// These wrappers fix the extra parameters so that each kernel fits the one-argument function
// pointer of the table builders. Build4Tap also compares their addresses to recognise the 3-lobe
// kernels.
double Lanczos3(double x)
{
  return CScalingKernel::Lanczos(x, 3.0);
}
double Lanczos2(double x)
{
  return CScalingKernel::Lanczos(x, 2.0);
}
double Mitchell(double x)
{
  return CScalingKernel::MitchellNetravali(x, 1.0 / 3.0, 1.0 / 3.0);
}

// ok tells only whether the file opened. An empty file, or a read that fails midway, still gives
// ok with the text read so far; LoadEffect then rejects text without a valid technique line.
std::string ReadEffectFile(const std::string& path, bool& ok)
{
  ok = false;
  XFILE::CFile file;
  if (!file.Open(path))
    return {};
  std::string text;
  char chunk[4096];
  for (;;)
  {
    const ssize_t read = file.Read(chunk, sizeof(chunk));
    if (read <= 0)
      break;
    text.append(chunk, static_cast<std::size_t>(read));
  }
  // The text ends at a NUL byte, as a C string read would.
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos)
    text.resize(nul);
  ok = true;
  return text;
}
} // namespace

// Lists the methods for which the CScalingKernel constructor builds a table and the two Create
// methods pick an effect. A new method has to be added in all of these places.
bool IsConvolutionMethod(int method)
{
  switch (method)
  {
    case VS_SCALINGMETHOD_CUBIC:
    case VS_SCALINGMETHOD_LANCZOS2:
    case VS_SCALINGMETHOD_LANCZOS3_FAST:
    case VS_SCALINGMETHOD_LANCZOS3:
    case VS_SCALINGMETHOD_SPLINE36_FAST:
    case VS_SCALINGMETHOD_SPLINE36:
      return true;
    default:
      return false;
  }
}

// Converts to a 16-bit float by rearranging the bits, rounding to nearest with ties to even. For
// example 1.0 has the exponent 127, which becomes 15, and the result is 0x3C00.
std::uint16_t FloatToHalf(float value)
{
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
  const std::uint32_t exponent = (bits >> 23) & 0xFF;
  std::uint32_t mantissa = bits & 0x7FFFFF;
  // Every NaN becomes the same positive pattern, 0x7FFF, while an infinity keeps its sign.
  if (exponent == 0xFF && mantissa != 0)
    return 0x7FFF;
  if (exponent == 0xFF)
    return static_cast<std::uint16_t>(sign | 0x7C00);
  // Moves the exponent from the bias 127 to the bias 15. 31 is reserved for infinity and NaN, so
  // 65536.0, with the exponent 143, already becomes infinity.
  const int halfExponent = static_cast<int>(exponent) - 127 + 15;
  if (halfExponent >= 31)
    return static_cast<std::uint16_t>(sign | 0x7C00);
  // Below -10 the value is under 2^-25, less than half the smallest subnormal 2^-24, so it rounds
  // to a zero that keeps the sign.
  if (halfExponent <= 0)
  {
    // Subnormal half (or zero): shift the full mantissa down, rounding to even.
    if (halfExponent < -10)
      return sign;
    // Makes the implied leading 1 explicit, since a subnormal has none. For 2^-24 halfExponent is
    // -9 and the shift 23, so 0x800000 becomes 1, the smallest subnormal half.
    mantissa |= 0x800000;
    const int shift = 14 - halfExponent;
    std::uint32_t half = mantissa >> shift;
    const std::uint32_t rest = mantissa & ((1u << shift) - 1);
    const std::uint32_t halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (half & 1)))
      ++half;
    return static_cast<std::uint16_t>(sign | half);
  }
  std::uint32_t half = (static_cast<std::uint32_t>(halfExponent) << 10) | (mantissa >> 13);
  // The 13 bits that do not fit decide the rounding, with 0x1000 as the exact middle. 65520.0
  // gives 0x7BFF with a remainder of 0x1000; as that half is odd it goes up to 0x7C00, infinity.
  const std::uint32_t rest = mantissa & 0x1FFF;
  if (rest > 0x1000 || (rest == 0x1000 && (half & 1)))
    ++half; // may carry into the exponent, up to infinity: still correct
  return static_cast<std::uint16_t>(sign | half);
}

// ------------------------------------------------------------ CScalingKernel

double CScalingKernel::Lanczos(double x, double lobes)
{
  // x is a distance and must not be negative, since the cut-off tests only the upper side. Zero is
  // answered first because the formula would divide 0 by 0. Lanczos(1.5, 3) is about -0.135: the
  // outer lobes go below zero.
  if (x == 0.0)
    return 1.0;
  if (x >= lobes)
    return 0.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px * std::sin(px / lobes) / (px / lobes);
}

// Three cubic pieces, the outer two written in the offset u from their left end. They give 1 at
// distance 0 and 0 at 1, 2 and 3, so a position exactly on a sample returns that sample unchanged.
// x must not be negative.
double CScalingKernel::Spline36(double x)
{
  if (x < 1.0)
    return ((13.0 / 11.0 * x - 453.0 / 209.0) * x - 3.0 / 209.0) * x + 1.0;
  if (x < 2.0)
  {
    const double u = x - 1.0;
    return ((-6.0 / 11.0 * u + 270.0 / 209.0) * u - 156.0 / 209.0) * u;
  }
  if (x < 3.0)
  {
    const double u = x - 2.0;
    return ((1.0 / 11.0 * u - 45.0 / 209.0) * u + 26.0 / 209.0) * u;
  }
  return 0.0;
}

// A cubic in two pieces, for a distance x of 0 or more. With b and c at 1/3 it gives 8/9 at 0 and
// 1/18 at 1, so even on a sample the neighbours mix in: 1/18 + 8/9 + 1/18 = 1.
double CScalingKernel::MitchellNetravali(double x, double b, double c)
{
  if (x < 1.0)
    return ((12.0 - 9.0 * b - 6.0 * c) * x * x * x + (-18.0 + 12.0 * b + 6.0 * c) * x * x +
            (6.0 - 2.0 * b)) /
           6.0;
  if (x < 2.0)
    return ((-b - 6.0 * c) * x * x * x + (6.0 * b + 30.0 * c) * x * x + (-12.0 * b - 48.0 * c) * x +
            (8.0 * b + 24.0 * c)) /
           6.0;
  return 0.0;
}

CScalingKernel::CScalingKernel(int method)
{
  // The FAST variants squeeze a 3-lobe kernel into four taps, and their namesakes keep all six.
  // The two table layouts differ, so the effect chosen in Create has to match the one built here.
  switch (method)
  {
    case VS_SCALINGMETHOD_CUBIC:
      Build4Tap(Mitchell, false);
      break;
    case VS_SCALINGMETHOD_LANCZOS2:
      Build4Tap(Lanczos2, true);
      break;
    case VS_SCALINGMETHOD_LANCZOS3_FAST:
      Build4Tap(Lanczos3, true);
      break;
    case VS_SCALINGMETHOD_SPLINE36_FAST:
      Build4Tap(Spline36, true);
      break;
    case VS_SCALINGMETHOD_LANCZOS3:
      Build6Tap(Lanczos3);
      break;
    case VS_SCALINGMETHOD_SPLINE36:
      Build6Tap(Spline36);
      break;
    default:
      break;
  }
  // Runs last because it derives the byte table from the finished float table.
  ToBytes();
}

void CScalingKernel::Build4Tap(double (*weight)(double), bool normalise)
{
  // The 3-lobe kernels fold their outer taps onto the 4-tap frame.
  const bool fold = weight == Lanczos3 || weight == Spline36;
  for (int i = 0; i < Size; ++i)
  {
    const double t = static_cast<double>(i) / Size;
    double w[4] = {weight(std::fabs(t - 2.0)), weight(std::fabs(t - 1.0)), weight(std::fabs(t)),
                   weight(std::fabs(t + 1.0))};
    // The two taps beyond the frame lie 2 to 3 samples away, where a 3-lobe kernel still has
    // weight. At t = 0.25 the tap at 2.75 is added to the first weight and the one at 2.25 to the
    // last.
    if (fold)
    {
      w[0] += weight(std::fabs(t - 3.0));
      w[3] += weight(std::fabs(t + 2.0));
    }
    // Weights that do not add up to 1 would change the brightness with the position. The cubic is
    // passed without normalising because its four weights add up to 1 already, apart from
    // rounding.
    const double sum = w[0] + w[1] + w[2] + w[3];
    for (int k = 0; k < 4; ++k)
      m_floatPixels[i * 4 + k] = static_cast<float>(normalise ? w[k] / sum : w[k]);
  }
}

// Spreads six taps over two entries of three weights each. t runs from 0 up to 2, and the taps
// within an entry lie two samples apart, so the entry half a table further on holds the taps in
// between.
void CScalingKernel::Build6Tap(double (*weight)(double))
{
  double rows[Size][3];
  for (int i = 0; i < Size; ++i)
  {
    // Entry 64 of 256 has t = 0.5 and the distances 2.5, 0.5 and 1.5; its partner 192 has t = 1.5
    // and the distances 1.5, 0.5 and 2.5. Together they cover three taps on either side.
    const double t = 2.0 * i / Size;
    rows[i][0] = weight(std::fabs(t - 3.0));
    rows[i][1] = weight(std::fabs(t - 1.0));
    rows[i][2] = weight(std::fabs(t + 1.0));
  }
  // Rows i and i + 128 hold the six taps of one position: one sum for both.
  for (int i = 0; i < Size / 2; ++i)
  {
    // The sum needs both rows, which is why all raw weights are computed before any is stored.
    // Dividing each row by its own sum would make each half add up to 1, and the whole to 2.
    double sum = 0.0;
    for (int k = 0; k < 3; ++k)
      sum += rows[i][k] + rows[i + Size / 2][k];
    for (int row : {i, i + Size / 2})
    {
      for (int k = 0; k < 3; ++k)
        m_floatPixels[row * 4 + k] = static_cast<float>(rows[row][k] / sum);
      m_floatPixels[row * 4 + 3] = 0.0f;
    }
  }
}

// Maps weights from -1..1 to 0..255, because bytes cannot hold the negative lobes. -1 becomes 0, 0
// becomes 128 and 1 becomes 255; anything outside is clamped.
void CScalingKernel::ToBytes()
{
  for (std::size_t i = 0; i < m_floatPixels.size(); ++i)
  {
    const double value = std::floor((m_floatPixels[i] * 0.5 + 0.5) * 255.0 + 0.5);
    m_uint8Pixels[i] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
  }
}

// -------------------------------------------------------------- colour matrix

void BuildYUVToRGBMatrix(float out[3][4], unsigned int flags, float black, int format,
                         float contrast, bool limitedOutput)
{
  // The factors of R = Y + a*V, G = Y + b*U + c*V and B = Y + d*U, with U and V centred on zero.
  struct Coefficients
  {
    float a, b, c, d;
  };
  // These values stay in force for any flag that the switch does not list.
  Coefficients k{1.403f, -0.344f, -0.714f, 1.773f};
  switch (flags & RenderFlagYuvCoefMask)
  {
    case RenderFlagYuvCoefBt709:
      k = {1.5701f, -0.1870f, -0.4664f, 1.8556f};
      break;
    case RenderFlagYuvCoefSmpte240m:
      k = {1.5756f, -0.2253f, -0.5f, 1.827f};
      break;
    case RenderFlagYuvCoefEbu:
      k = {1.140f, -0.396f, -0.581f, 2.029f};
      break;
    case RenderFlagYuvCoefBt2020:
      // Kr 0.2627, Kb 0.0593 (ITU-R BT.2020, non-constant luminance).
      k = {1.4746f, -0.164553f, -0.571353f, 1.8814f};
      break;
    default:
      break;
  }

  auto scale = [](float x, float y, float z) { return TransformMatrix::CreateScaler(x, y, z); };
  auto translate = [](float x, float y, float z) {
    TransformMatrix t;
    t.SetTranslation(x, y, z);
    return t;
  };

  // The factors are appended in reverse: the last one is the first applied to a sample. A YUV
  // value is thus widened, expanded to full range, centred, converted to RGB, squeezed to limited
  // range, and only then shifted by black and scaled by contrast. Reordering these lines changes
  // the picture.
  TransformMatrix mat;
  mat *= scale(contrast, contrast, contrast);
  mat *= translate(black, black, black);
  // Squeezes RGB into 16..235: 0 ends up at 16/255 and 1 at 219/255 + 16/255 = 235/255.
  if (limitedOutput)
  {
    mat *= translate(16.0f / 255, 16.0f / 255, 16.0f / 255);
    mat *= scale(219.0f / 255, 219.0f / 255, 219.0f / 255);
  }
  TransformMatrix coef;
  coef.m[0][0] = 1.0f;
  coef.m[0][1] = 0.0f;
  coef.m[0][2] = k.a;
  coef.m[0][3] = 0.0f;
  coef.m[1][0] = 1.0f;
  coef.m[1][1] = k.b;
  coef.m[1][2] = k.c;
  coef.m[1][3] = 0.0f;
  coef.m[2][0] = 1.0f;
  coef.m[2][1] = k.d;
  coef.m[2][2] = 0.0f;
  coef.m[2][3] = 0.0f;
  // The elements were written directly, so the flag that marks an identity matrix has to be
  // cleared by hand.
  coef.identity = false;
  mat *= coef;
  // Chroma is stored around the middle of its range; this moves neutral grey to zero before the
  // factors are applied.
  mat *= translate(0.0f, -0.5f, -0.5f);
  // Limited-range input has luma in 16..235 and chroma in 16..240, and both are stretched to 0..1.
  // A luma of 235 gives (235 - 16) / 219 = 1, and a chroma of 128 gives 112 / 224 = 0.5.
  if (!(flags & RenderFlagYuvFullRange))
  {
    mat *= scale(255.0f / 219, 255.0f / 224, 255.0f / 224);
    mat *= translate(-16.0f / 255, -16.0f / 255, -16.0f / 255);
  }
  // The 10-bit samples sit in the low bits of 16-bit words and are read as value / 65535. The
  // factor brings 1023 back to 1.0; 16-bit samples fill the word and need none.
  if (format == RENDER_FMT_YUV420P10)
    mat *= scale(65535.0f / 1023, 65535.0f / 1023, 65535.0f / 1023);

  // Copies the whole member, so out and mat.m must both stay 3 by 4 floats.
  std::memcpy(out, mat.m, sizeof(mat.m));
}

// Like the other setters, returns true only when the value differs, and then marks the matrix for
// rebuilding. Nothing is computed here, so several changes in one frame cost a single rebuild in
// GetMatrix.
bool CYuvRgbMatrix::SetContrast(float contrast)
{
  if (contrast == m_contrast)
    return false;
  m_contrast = contrast;
  m_dirty = true;
  return true;
}

bool CYuvRgbMatrix::SetBlack(float black)
{
  if (black == m_black)
    return false;
  m_black = black;
  m_dirty = true;
  return true;
}

bool CYuvRgbMatrix::SetFlags(unsigned int flags)
{
  if (flags == m_flags)
    return false;
  m_flags = flags;
  m_dirty = true;
  return true;
}

bool CYuvRgbMatrix::SetLimitedOutput(bool limited)
{
  if (limited == m_limitedOutput)
    return false;
  m_limitedOutput = limited;
  m_dirty = true;
  return true;
}

bool CYuvRgbMatrix::SetFormat(int format)
{
  if (format == m_format)
    return false;
  m_format = format;
  m_dirty = true;
  return true;
}

// Returns 16 floats inside this object, which the next rebuild overwrites.
const float* CYuvRgbMatrix::GetMatrix()
{
  if (m_dirty)
  {
    float m[3][4];
    BuildYUVToRGBMatrix(m, m_flags, m_black, m_format, m_contrast, m_limitedOutput);
    // The 3 by 4 matrix is stored by rows, but the upload expects columns, so it is transposed
    // here. The offsets, its fourth column, become elements 12 to 14, and a last row of 0, 0, 0, 1
    // completes it.
    for (int i = 0; i < 3; ++i)
    {
      for (int r = 0; r < 3; ++r)
        m_matrix[i][r] = m[r][i];
      m_matrix[i][3] = 0.0f;
    }
    for (int r = 0; r < 3; ++r)
      m_matrix[3][r] = m[r][3];
    m_matrix[3][3] = 1.0f;
    m_dirty = false;
  }
  return &m_matrix[0][0];
}

// ------------------------------------------------------------------ CWinShader

CWinShader::~CWinShader()
{
  m_vb.Release();
  m_ib.Release();
  m_passes.clear();
}

// vertCount covers all passes, with four vertices for each. The index buffer holds a single quad,
// because Execute moves the attribute pointers for later passes.
bool CWinShader::CreateVertexBuffer(unsigned int vertCount, unsigned int vertSize)
{
  if (!m_vb.Create(D3D11_BIND_VERTEX_BUFFER, vertCount, vertSize, DXGI_FORMAT_UNKNOWN,
                   D3D11_USAGE_DYNAMIC))
    return false;
  // The callers write the corners clockwise from the top left. This order turns them into a strip:
  // bottom left, top left, bottom right, top right. With 0, 1, 2, 3 the two triangles would not
  // cover the quad.
  const std::uint16_t indices[] = {3, 0, 2, 1};
  if (!m_ib.Create(D3D11_BIND_INDEX_BUFFER, 4, sizeof(std::uint16_t), DXGI_FORMAT_UNKNOWN,
                   D3D11_USAGE_IMMUTABLE, indices))
    return false;
  m_vbsize = vertCount * vertSize;
  m_vertsize = vertSize;
  return true;
}

// Mapping with discard drops the old contents, so the caller must write every vertex again, not
// just the changed ones. Each successful call needs an UnlockVertexBuffer before drawing.
bool CWinShader::LockVertexBuffer(void** data)
{
  D3D11_MAPPED_SUBRESOURCE mapped;
  if (!m_vb.Get() || !m_vb.Map(D3D11_MAP_WRITE_DISCARD, &mapped))
  {
    CLog::Log(LOGERROR, "CWinShader::LockVertexBuffer - failed to lock vertex buffer");
    return false;
  }
  *data = mapped.pData;
  return true;
}

bool CWinShader::UnlockVertexBuffer()
{
  if (!m_vb.Get())
  {
    CLog::Log(LOGERROR, "CWinShader::UnlockVertexBuffer - failed to unlock vertex buffer");
    return false;
  }
  m_vb.Unmap();
  return true;
}

// Compiles one program per pass from the same text. On failure no passes are left, not even those
// of an effect loaded earlier, except when the file does not open: then the old ones stay.
bool CWinShader::LoadEffect(const std::string& filename,
                            const std::map<std::string, std::string>* defines)
{
  CLog::Log(LOGDEBUG, "CWinShader::LoadEffect - loading shader %s", filename.c_str());
  bool opened = false;
  const std::string text = ReadEffectFile(filename, opened);
  if (!opened)
  {
    CLog::Log(LOGERROR, "CWinShader::LoadEffect - failed to open file %s", filename.c_str());
    return false;
  }
  std::string technique;
  unsigned int passes = 0;
  m_passes.clear();
  if (ParseTechnique(text, technique, passes))
  {
    m_techniqueName = technique;
    for (unsigned int p = 0; p < passes; ++p)
    {
      // Each pass gets its own copy of the defines plus PASS_0, PASS_1 and so on, which lets the
      // text select the code for that pass.
      CD3DEffect::DefinesMap passDefines = defines ? *defines : CD3DEffect::DefinesMap();
      passDefines["PASS_" + std::to_string(p)] = "";
      auto effect = std::make_unique<CD3DEffect>();
      if (!effect->Create(text, &passDefines))
      {
        // One pass that fails discards those already built, so m_passes is either complete or
        // empty.
        m_passes.clear();
        break;
      }
      m_passes.push_back(std::move(effect));
    }
  }
  if (m_passes.empty())
  {
    CLog::Log(LOGERROR, "CWinShader::LoadEffect %s failed", text.c_str());
    return false;
  }
  return true;
}

// Has to follow LoadEffect, since it needs a compiled first pass. The array is copied, so it may
// be a local of the caller; the position of an element in it becomes its attribute location in
// Execute.
bool CWinShader::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* layout, unsigned int numElements)
{
  if (m_passes.empty() || !m_passes[0]->Get())
  {
    CLog::Log(LOGERROR, "CWinShader::CreateInputLayout: Failed to get first pass description.");
    return false;
  }
  m_inputLayout.assign(layout, layout + numElements);
  return true;
}

// Arms the next Execute only. An unknown name, or a shader without passes, disarms it.
bool CWinShader::SetTechnique(const std::string& name)
{
  m_techniqueSet = !m_passes.empty() && name == m_techniqueName;
  return m_techniqueSet;
}

// Keeps a copy under the name until it is set again; nothing reaches GL before ApplyVariables runs
// inside Execute.
void CWinShader::SetFloatArray(const std::string& name, const float* values, unsigned int count)
{
  m_floats[name].assign(values, values + count);
}

// Takes 16 floats in column order, as CYuvRgbMatrix::GetMatrix returns them.
void CWinShader::SetMatrix(const std::string& name, const float* values16)
{
  m_matrices[name].assign(values16, values16 + 16);
}

void CWinShader::SetTextures(const std::string& name, const std::vector<unsigned int>& views)
{
  m_textures[name] = views;
}

void CWinShader::GetViewPortSize(float& width, float& height)
{
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  width = static_cast<float>(viewport[2]);
  height = static_cast<float>(viewport[3]);
}

// The uniform calls act on the program in use, so Execute applies the effect first.
void CWinShader::ApplyVariables(unsigned int program)
{
  for (const auto& [name, values] : m_floats)
  {
    const GLint location = glGetUniformLocation(program, name.c_str());
    // A name that this pass does not use has no location and is skipped, so one set of values can
    // serve all passes.
    if (location < 0)
      continue;
    const auto count = static_cast<GLsizei>(values.size());
    if (count == 1)
      glUniform1fv(location, 1, values.data());
    else if (count == 2)
      glUniform2fv(location, 1, values.data());
    else if (count == 4)
      glUniform4fv(location, 1, values.data());
  }
  for (const auto& [name, values] : m_matrices)
  {
    const GLint location = glGetUniformLocation(program, name.c_str());
    if (location >= 0)
      glUniformMatrix4fv(location, 1, GL_FALSE, values.data());
  }
  // Texture units are numbered on across all names: if a list of three views comes first it takes
  // units 0 to 2, and the next name starts at 3. Views past the eighth unit are left out.
  int unit = 0;
  for (const auto& [name, views] : m_textures)
  {
    for (std::size_t i = 0; i < views.size() && unit < 8; ++i, ++unit)
    {
      // g_Texture is addressed as an array even with a single view, as g_Texture[0]. If the
      // program has no such element, the plain name is tried.
      const std::string element = views.size() > 1 || name == "g_Texture"
                                      ? name + "[" + std::to_string(i) + "]"
                                      : name;
      GLint location = glGetUniformLocation(program, element.c_str());
      if (location < 0)
        location = glGetUniformLocation(program, name.c_str());
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glBindTexture(GL_TEXTURE_2D, views[i]);
      // The GUI shader's sampler objects would override the texture's own.
      glBindSampler(static_cast<GLuint>(unit), 0);
      if (location >= 0)
        glUniform1i(location, unit);
    }
  }
  glActiveTexture(GL_TEXTURE0);
}

// Draws one quad per pass with the values stored so far. targets may name a framebuffer for each
// pass; passes without an entry draw into whatever is bound. vertexIndexStep is the number of
// vertices to move on between passes.
bool CWinShader::Execute(const std::vector<unsigned int>* targets, unsigned int vertexIndexStep)
{
  // -1 means that no target was replaced, so nothing is restored at the end.
  GLint previousTarget = -1;
  if (targets && !targets->empty())
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousTarget);

  if (!m_techniqueSet || m_passes.empty())
  {
    CLog::Log(LOGERROR, "CWinShader::Execute - failed to begin d3d effect");
    return false;
  }

  // A temporary vertex array keeps the attribute setup away from other drawing code. It also
  // records the index buffer, so it must be bound before that buffer is.
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, m_vb.Get());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ib.Get());

  unsigned int baseVertex = 0;
  for (unsigned int p = 0; p < m_passes.size(); ++p)
  {
    if (targets && p < targets->size())
      glBindFramebuffer(GL_FRAMEBUFFER, (*targets)[p]);
    // Runs before the viewport and the orientation are read below, because a subclass may change
    // the target, the viewport and the textures here.
    PreparePass(p);
    CD3DEffect& effect = *m_passes[p];
    if (!effect.Get())
    {
      CLog::Log(LOGERROR, "CWinShader::Execute - failed to begin d3d effect pass");
      break;
    }
    // No base-vertex draws in GLES 3.0: the attribute pointers move instead.
    for (unsigned int e = 0; e < m_inputLayout.size(); ++e)
    {
      const GLFormat format = AttributeFormat(m_inputLayout[e].Format);
      // In a second pass with a step of 4 and vertices of 20 bytes, the position starts at byte 80
      // and a field at offset 12 starts at byte 92.
      const std::size_t offset = static_cast<std::size_t>(baseVertex) * m_vertsize +
                                 m_inputLayout[e].AlignedByteOffset;
      glEnableVertexAttribArray(e);
      glVertexAttribPointer(e, format.size, format.type, GL_FALSE, static_cast<GLsizei>(m_vertsize),
                            reinterpret_cast<const void*>(offset));
    }
    effect.Apply();
    float width = 0.0f, height = 0.0f;
    // Read anew for each pass, since passes may draw into targets of different sizes.
    GetViewPortSize(width, height);
    const float viewPort[2] = {width, height};
    SetFloatArray("g_viewPort", viewPort, 2);
    const float flip = TargetFlip();
    SetFloatArray("g_targetFlip", &flip, 1);
    ApplyVariables(effect.Get());
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, nullptr);
    // Releases the textures, so that one sampled here is not still bound when it is drawn into
    // later.
    for (int unit = 0; unit < 4; ++unit)
    {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    baseVertex += vertexIndexStep;
  }
  // The technique counts for one call only; the next Render has to set it again.
  m_techniqueSet = false;

  // The index buffer binding goes with the vertex array, so only the vertex buffer has to be
  // unbound separately.
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vao);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (previousTarget >= 0)
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousTarget));
  return true;
}

// -------------------------------------------------------------- CYUV2RGBShader

bool CYUV2RGBShader::Create(unsigned int sourceWidth, unsigned int sourceHeight, int format)
{
  // Four vertices of 28 bytes: three floats of position, two of luma and two of chroma
  // coordinates. PrepareParameters writes the same seven floats.
  if (!CreateVertexBuffer(4, 28))
    return false;
  m_sourceWidth = sourceWidth;
  m_sourceHeight = sourceHeight;
  m_format = format;

  // The defines select the variant of the effect that matches the layout of the planes and what
  // the device can sample.
  CD3DEffect::DefinesMap defines;
  unsigned int stepWidth = sourceWidth;
  switch (format)
  {
    case RENDER_FMT_YUV420P:
    case RENDER_FMT_YUV420P10:
    case RENDER_FMT_YUV420P16:
      defines["VRIN_YV12"] = "";
      if (YUVBuffer::PairsChroma(format))
        defines["VRIN_UV_PAIRS"] = "";
      if (format != RENDER_FMT_YUV420P &&
          !FormatUsable(DXGI_FORMAT_R16_UNORM, D3D11_FORMAT_SUPPORT_SHADER_SAMPLE))
        defines["R16_AS_RG8"] = "";
      break;
    case RENDER_FMT_NV12:
      defines["VRIN_NV12"] = "";
      if (!FormatUsable(DXGI_FORMAT_R8G8_UNORM, D3D11_FORMAT_SUPPORT_TEXTURE2D))
        defines["NV12_SNORM_UV"] = "";
      break;
    case RENDER_FMT_UYVY422:
      defines["VRIN_UYVY"] = "";
      // One texel of a packed format carries two pixels, so the texture is half as wide: for 1920
      // pixels the step is 1/960.
      stepWidth = sourceWidth / 2;
      break;
    case RENDER_FMT_YUYV422:
      defines["VRIN_YUY2"] = "";
      stepWidth = sourceWidth / 2;
      break;
    default:
      return false;
  }
  m_texSteps[0] = 1.0f / static_cast<float>(stepWidth);
  m_texSteps[1] = 1.0f / static_cast<float>(sourceHeight);

  if (!LoadEffect(YUV2RGBEffectPath, &defines))
  {
    CLog::Log(LOGERROR, "CYUV2RGBShader::Create: Failed to load shader %s.", YUV2RGBEffectPath);
    return false;
  }
  const D3D11_INPUT_ELEMENT_DESC layout[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 0, 20, D3D11_INPUT_PER_VERTEX_DATA, 0},
  };
  if (!CreateInputLayout(layout, 3))
  {
    CLog::Log(LOGERROR,
              "CYUV2RGBShader::Create: Failed to create input layout for Input Assembler.");
    return false;
  }
  return true;
}

namespace
{
bool Whole(float value)
{
  return std::floor(value) == value;
}

// Each target pixel lands on the centre of one source texel: an upright
// quad the source rectangle's size, on whole pixels of both.
bool OneToOne(const CRect& source, const CPoint dest[4])
{
  // The corners run clockwise from the top left. The comparisons are exact: a 1280x720 source on a
  // 1280x720 quad at whole pixels passes, while a shift by half a pixel, a rotation or a mirrored
  // quad, whose width is negative, does not.
  return dest[0].y == dest[1].y && dest[1].x == dest[2].x && dest[2].y == dest[3].y &&
         dest[3].x == dest[0].x && dest[1].x - dest[0].x == source.Width() &&
         dest[3].y - dest[0].y == source.Height() && Whole(dest[0].x) && Whole(dest[0].y) &&
         Whole(source.x1) && Whole(source.y1) && Whole(source.Width()) && Whole(source.Height());
}

// The filter belongs to the texture and lasts beyond this draw. The previous binding of the active
// unit is put back.
void SetTextureFilter(unsigned int texture, GLint filter)
{
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}
} // namespace

void CYUV2RGBShader::Render(const CRect& sourceRect, const CPoint dest[4], float contrast,
                            float brightness, unsigned int flags, YUVBuffer* yuvBuffer)
{
  // The parameters come first because they update the matrix that SetShaderParameters then reads.
  PrepareParameters(sourceRect, dest, contrast, brightness, flags);
  SetShaderParameters(yuvBuffer);
  // Drawn 1:1, a luma texel is the pixel: filtering it gives the same value
  // at best, and costs a software rasterizer most of a sample per pixel.
  // The chroma planes are half size and stay filtered.
  const bool planarLuma = m_format == RENDER_FMT_YUV420P || m_format == RENDER_FMT_YUV420P10 ||
                          m_format == RENDER_FMT_YUV420P16 || m_format == RENDER_FMT_NV12;
  // Sets the filter in both cases, since a texture last drawn 1:1 would otherwise stay unfiltered
  // once the picture is scaled.
  if (yuvBuffer && planarLuma)
    if (const unsigned int luma = yuvBuffer->planes[0].texture.GetShaderResource())
      SetTextureFilter(luma, OneToOne(sourceRect, dest) ? GL_NEAREST : GL_LINEAR);
  Execute(nullptr, 4);
}

void CYUV2RGBShader::PrepareParameters(const CRect& sourceRect, const CPoint dest[4],
                                       float contrast, float brightness, unsigned int flags)
{
  // The vertex buffer is rewritten only when the source or a corner moved; the colour settings
  // below are passed on every time.
  bool changed = !(sourceRect == m_sourceRect);
  for (int i = 0; i < 4; ++i)
    changed = changed || dest[i].x != m_dest[i].x || dest[i].y != m_dest[i].y;
  if (changed)
  {
    void* memory = nullptr;
    if (LockVertexBuffer(&memory))
    {
      m_sourceRect = sourceRect;
      for (int i = 0; i < 4; ++i)
        m_dest[i] = dest[i];
      const float w = static_cast<float>(m_sourceWidth);
      const float h = static_cast<float>(m_sourceHeight);
      // The chroma planes have half the size, so source positions are halved as well. With even
      // sizes both sets of coordinates agree: x = 960 of 1920 gives 960/1920 and 480/960, both
      // 0.5.
      const float halfW = static_cast<float>(m_sourceWidth / 2);
      const float halfH = static_cast<float>(m_sourceHeight / 2);
      const CPoint source[4] = {{sourceRect.x1, sourceRect.y1},
                                {sourceRect.x2, sourceRect.y1},
                                {sourceRect.x2, sourceRect.y2},
                                {sourceRect.x1, sourceRect.y2}};
      auto* v = static_cast<float*>(memory);
      for (int k = 0; k < 4; ++k, v += 7)
      {
        v[0] = dest[k].x;
        v[1] = dest[k].y;
        v[2] = 0.0f;
        v[3] = source[k].x / w;
        v[4] = source[k].y / h;
        v[5] = source[k].x * 0.5f / halfW;
        v[6] = source[k].y * 0.5f / halfH;
      }
      UnlockVertexBuffer();
    }
    else
    {
      // The cache must not claim geometry that never reached the buffer, or
      // the stale quad would stay until the geometry changes again.
      m_sourceRect = CRect(-1, -1, -1, -1);
      for (CPoint& point : m_dest)
        point = CPoint(-1, -1);
    }
  }
  // A setting of 50 is neutral for both: contrast 50 gives a factor of 1.0 and brightness 50 an
  // offset of 0.0.
  m_matrix.SetContrast(contrast * 0.02f);
  m_matrix.SetBlack(brightness * 0.01f - 0.5f);
  m_matrix.SetFlags(flags);
  m_matrix.SetFormat(m_format);
  // The setting is read on every frame, so a change shows at the next draw; the matrix is rebuilt
  // only if it differs.
  m_matrix.SetLimitedOutput(UseLimitedColor());
}

void CYUV2RGBShader::SetShaderParameters(YUVBuffer* yuvBuffer)
{
  SetTechnique("YUV2RGB_T");
  SetTextures("g_Texture", yuvBuffer ? yuvBuffer->ShaderViews() : std::vector<unsigned int>());
  SetMatrix("g_ColorMatrix", m_matrix.GetMatrix());
  SetFloatArray("g_StepXY", m_texSteps, 2);
}

// ---------------------------------------------------------- CConvolutionShader

bool CConvolutionShader::ChooseKernelD3DFormat()
{
  // Prefers half floats, which hold negative weights directly; the 8-bit formats take the shifted
  // bytes of ToBytes. The two flags decide both the defines of the effect and the data uploaded,
  // so this must run before LoadEffect and CreateHQKernel.
  if (FormatUsable(DXGI_FORMAT_R16G16B16A16_FLOAT, D3D11_FORMAT_SUPPORT_SHADER_SAMPLE))
  {
    m_KernelFormat = DXGI_FORMAT_R16G16B16A16_FLOAT;
    m_floattex = true;
    m_rgba = true;
  }
  else if (FormatUsable(DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_FORMAT_SUPPORT_SHADER_SAMPLE))
  {
    m_KernelFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
    m_floattex = false;
    m_rgba = true;
  }
  else if (FormatUsable(DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_FORMAT_SUPPORT_SHADER_SAMPLE))
  {
    m_KernelFormat = DXGI_FORMAT_B8G8R8A8_UNORM;
    m_floattex = false;
    m_rgba = false;
  }
  else
    return false;
  return true;
}

bool CConvolutionShader::CreateHQKernel(int method)
{
  CScalingKernel kernel(method);
  bool created = false;
  if (m_floattex)
  {
    // One row of 256 entries with four halves each, hence 8 bytes per entry; the byte table below
    // needs 4.
    std::vector<std::uint16_t> halves(CScalingKernel::Size * 4);
    for (std::size_t i = 0; i < halves.size(); ++i)
      halves[i] = FloatToHalf(kernel.GetFloatPixels()[i]);
    created = m_HQKernelTexture.Create(CScalingKernel::Size, 1, 1, D3D11_USAGE_IMMUTABLE,
                                       m_KernelFormat, halves.data(), CScalingKernel::Size * 8);
  }
  else
  {
    // Both 8-bit formats receive the same bytes. Only the HAS_RGBA define tells the effect which
    // channel order it is reading.
    created = m_HQKernelTexture.Create(CScalingKernel::Size, 1, 1, D3D11_USAGE_IMMUTABLE,
                                       m_KernelFormat, kernel.GetUint8Pixels(),
                                       CScalingKernel::Size * 4);
  }
  if (!created)
  {
    CLog::Log(LOGERROR, "CConvolutionShader::CreateHQKernel: Failed to create kernel texture.");
    return false;
  }
  return true;
}

void CConvolutionShader::SetCommonParameters(CD3DTexture& sourceTexture, const float* steps,
                                             unsigned int stepCount, bool useLimitRange)
{
  SetTechnique("SCALER_T");
  SetTextures("g_Texture", {sourceTexture.GetShaderResource()});
  SetTextures("g_KernelTexture", {m_HQKernelTexture.GetShaderResource()});
  SetFloatArray("g_StepXY", steps, stepCount);
  // An offset and a span: limited output maps 0..1 to 16/255..235/255, and full output leaves it
  // unchanged.
  const float range[2] = {useLimitRange ? 16.0f / 255.0f : 0.0f,
                          useLimitRange ? 219.0f / 255.0f : 1.0f};
  SetFloatArray("g_colorRange", range, 2);
}

namespace
{
// Five floats, 20 bytes, per vertex. WriteVertex and the size passed to CreateVertexBuffer have to
// agree with this.
const D3D11_INPUT_ELEMENT_DESC ScalerLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// Moves v on by one vertex, so consecutive calls fill the buffer in order.
void WriteVertex(float*& v, float x, float y, float u, float t)
{
  v[0] = x;
  v[1] = y;
  v[2] = 0.0f;
  v[3] = u;
  v[4] = t;
  v += 5;
}
} // namespace

// ------------------------------------------------------ CConvolutionShader1Pass

bool CConvolutionShader1Pass::Create(int method)
{
  std::string effect;
  // The four methods with a 4-tap table need the 4x4 effect, the other two the 6x6 one, which
  // reads its weights from paired entries.
  switch (method)
  {
    case VS_SCALINGMETHOD_CUBIC:
    case VS_SCALINGMETHOD_LANCZOS2:
    case VS_SCALINGMETHOD_SPLINE36_FAST:
    case VS_SCALINGMETHOD_LANCZOS3_FAST:
      effect = Convolution4x4EffectPath;
      break;
    case VS_SCALINGMETHOD_SPLINE36:
    case VS_SCALINGMETHOD_LANCZOS3:
      effect = Convolution6x6EffectPath;
      break;
    default:
      CLog::Log(LOGERROR, "CConvolutionShader1Pass::Create: scaling method %d not supported.",
                method);
      return false;
  }
  if (!ChooseKernelD3DFormat())
  {
    CLog::Log(LOGERROR, "CConvolutionShader1Pass::Create: failed to find a compatible texture "
                        "format for the kernel.");
    return false;
  }
  if (!CreateVertexBuffer(4, 20))
    return false;
  CD3DEffect::DefinesMap defines;
  if (m_floattex)
    defines["HAS_FLOAT_TEXTURE"] = "";
  if (m_rgba)
    defines["HAS_RGBA"] = "";
  if (!LoadEffect(effect, &defines))
  {
    CLog::Log(LOGERROR, "CConvolutionShader1Pass::Create: Failed to load shader %s.",
              effect.c_str());
    return false;
  }
  if (!CreateHQKernel(method))
    return false;
  return CreateInputLayout(ScalerLayout, 2);
}

void CConvolutionShader1Pass::Render(CD3DTexture& sourceTexture, unsigned int sourceWidth,
                                     unsigned int sourceHeight, unsigned int destWidth,
                                     unsigned int destHeight, const CRect& sourceRect,
                                     const CRect& destRect, bool useLimitRange)
{
  (void)destWidth;
  (void)destHeight;
  PrepareParameters(sourceWidth, sourceHeight, sourceRect, destRect);
  const float steps[2] = {1.0f / static_cast<float>(sourceWidth),
                          1.0f / static_cast<float>(sourceHeight)};
  SetShaderParameters(sourceTexture, steps, 2, useLimitRange);
  Execute(nullptr, 4);
}

void CConvolutionShader1Pass::PrepareParameters(unsigned int sourceWidth, unsigned int sourceHeight,
                                                const CRect& sourceRect, const CRect& destRect)
{
  // Geometry that has not changed is still in the vertex buffer, so nothing is written.
  if (m_sourceWidth == sourceWidth && m_sourceHeight == sourceHeight &&
      m_sourceRect == sourceRect && m_destRect == destRect)
    return;
  void* memory = nullptr;
  if (!LockVertexBuffer(&memory))
  {
    // No real width equals this value, so the next call fails the comparison above and tries
    // again.
    m_sourceWidth = static_cast<unsigned int>(-1);
    return;
  }
  m_sourceWidth = sourceWidth;
  m_sourceHeight = sourceHeight;
  m_sourceRect = sourceRect;
  m_destRect = destRect;
  const float w = static_cast<float>(sourceWidth);
  const float h = static_cast<float>(sourceHeight);
  const CRect& s = sourceRect;
  const CRect& d = destRect;
  auto* v = static_cast<float*>(memory);
  // Clockwise from the top left, as the index buffer expects. Texture coordinates are fractions of
  // the whole source, so a cropped source rectangle gives values inside 0..1.
  WriteVertex(v, d.x1, d.y1, s.x1 / w, s.y1 / h);
  WriteVertex(v, d.x2, d.y1, s.x2 / w, s.y1 / h);
  WriteVertex(v, d.x2, d.y2, s.x2 / w, s.y2 / h);
  WriteVertex(v, d.x1, d.y2, s.x1 / w, s.y2 / h);
  UnlockVertexBuffer();
}

void CConvolutionShader1Pass::SetShaderParameters(CD3DTexture& sourceTexture, const float* steps,
                                                  unsigned int stepCount, bool useLimitRange)
{
  SetCommonParameters(sourceTexture, steps, stepCount, useLimitRange);
}

// -------------------------------------------------- CConvolutionShaderSeparable

bool CConvolutionShaderSeparable::Create(int method)
{
  std::string effect;
  switch (method)
  {
    case VS_SCALINGMETHOD_CUBIC:
    case VS_SCALINGMETHOD_LANCZOS2:
    case VS_SCALINGMETHOD_SPLINE36_FAST:
    case VS_SCALINGMETHOD_LANCZOS3_FAST:
      effect = ConvolutionSep4x4EffectPath;
      break;
    case VS_SCALINGMETHOD_SPLINE36:
    case VS_SCALINGMETHOD_LANCZOS3:
      effect = ConvolutionSep6x6EffectPath;
      break;
    default:
      CLog::Log(LOGERROR, "CConvolutionShaderSeparable::Create: scaling method %d not supported.",
                method);
      return false;
  }
  if (!ChooseIntermediateD3DFormat())
  {
    CLog::Log(LOGERROR, "CConvolutionShaderSeparable::Create: failed to find a compatible "
                        "texture format for the intermediate render target.");
    return false;
  }
  if (!ChooseKernelD3DFormat())
  {
    CLog::Log(LOGERROR, "CConvolutionShaderSeparable::Create: failed to find a compatible "
                        "texture format for the kernel.");
    return false;
  }
  // Eight vertices: four for the horizontal pass and four for the vertical one, which Execute
  // reaches with a step of 4.
  if (!CreateVertexBuffer(8, 20))
    return false;
  CD3DEffect::DefinesMap defines;
  if (m_floattex)
    defines["HAS_FLOAT_TEXTURE"] = "";
  if (m_rgba)
    defines["HAS_RGBA"] = "";
  if (!LoadEffect(effect, &defines))
  {
    CLog::Log(LOGERROR, "CConvolutionShaderSeparable::Create: Failed to load shader %s.",
              effect.c_str());
    return false;
  }
  if (!CreateHQKernel(method))
    return false;
  return CreateInputLayout(ScalerLayout, 2);
}

bool CConvolutionShaderSeparable::ChooseIntermediateD3DFormat()
{
  // Only float formats will do, since negative weights can push values below 0 or above 1 and a
  // plain 8-bit target would clip them between the passes.
  if (FormatUsable(DXGI_FORMAT_R16G16B16A16_FLOAT, D3D11_FORMAT_SUPPORT_RENDER_TARGET))
    m_IntermediateFormat = DXGI_FORMAT_R16G16B16A16_FLOAT;
  else if (FormatUsable(DXGI_FORMAT_R32G32B32A32_FLOAT, D3D11_FORMAT_SUPPORT_RENDER_TARGET))
    m_IntermediateFormat = DXGI_FORMAT_R32G32B32A32_FLOAT;
  else
  {
    CLog::Log(LOGNOTICE, "CConvolutionShaderSeparable::ChooseIntermediateD3DFormat: no float "
                         "format available for the intermediate render target");
    return false;
  }
  CLog::Log(LOGDEBUG, "CConvolutionShaderSeparable::ChooseIntermediateD3DFormat: format %i",
            static_cast<int>(m_IntermediateFormat));
  return true;
}

// The old target is released first, so after a failure there is none rather than one of the wrong
// size.
bool CConvolutionShaderSeparable::CreateIntermediateRenderTarget(unsigned int width,
                                                                 unsigned int height)
{
  m_IntermediateTarget.Release();
  if (!m_IntermediateTarget.Create(width, height, 1, D3D11_USAGE_DEFAULT, m_IntermediateFormat) ||
      !m_IntermediateTarget.GetRenderTarget())
  {
    CLog::Log(LOGERROR, "CConvolutionShaderSeparable::CreateIntermediateRenderTarget: render "
                        "target creation failed.");
    return false;
  }
  return true;
}

bool CConvolutionShaderSeparable::ClearIntermediateRenderTarget()
{
  const unsigned int target = m_IntermediateTarget.GetRenderTarget();
  if (!target)
    return false;
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  // A clear obeys the scissor rectangle, which would leave old pixels outside it. The framebuffer
  // and the scissor test are put back afterwards.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (scissor)
    glEnable(GL_SCISSOR_TEST);
  return true;
}

void CConvolutionShaderSeparable::Render(CD3DTexture& sourceTexture, unsigned int sourceWidth,
                                         unsigned int sourceHeight, unsigned int destWidth,
                                         unsigned int destHeight, const CRect& sourceRect,
                                         const CRect& destRect, bool useLimitRange)
{
  // The first pass changes only the width, so the target between the passes has the destination
  // width and the source height: 1280x720 scaled to 1920x1080 goes through 1920x720. The test must
  // precede PrepareParameters, which overwrites the sizes compared here.
  if (destWidth != m_destWidth || sourceHeight != m_sourceHeight)
    CreateIntermediateRenderTarget(destWidth, sourceHeight);
  PrepareParameters(sourceWidth, sourceHeight, destWidth, destHeight, sourceRect, destRect);
  // The first pair is the texel size of the source, the second that of the intermediate target.
  const float steps[4] = {
      1.0f / static_cast<float>(sourceWidth), 1.0f / static_cast<float>(sourceHeight),
      1.0f / static_cast<float>(destWidth), 1.0f / static_cast<float>(sourceHeight)};
  SetShaderParameters(sourceTexture, steps, 4, useLimitRange);
  Execute(nullptr, 4);
  if (CRenderSystemDX* system = RenderSystem())
    system->RestoreViewPort();
}

void CConvolutionShaderSeparable::PrepareParameters(unsigned int sourceWidth,
                                                    unsigned int sourceHeight,
                                                    unsigned int destWidth, unsigned int destHeight,
                                                    const CRect& sourceRect, const CRect& destRect)
{
  if (m_sourceWidth == sourceWidth && m_sourceHeight == sourceHeight && m_destWidth == destWidth &&
      m_destHeight == destHeight && m_sourceRect == sourceRect && m_destRect == destRect)
    return;
  // New geometry may cover less of the target than before, so the old picture is wiped first.
  ClearIntermediateRenderTarget();
  void* memory = nullptr;
  if (!LockVertexBuffer(&memory))
  {
    m_sourceWidth = static_cast<unsigned int>(-1);
    return;
  }
  m_sourceWidth = sourceWidth;
  m_sourceHeight = sourceHeight;
  m_destWidth = destWidth;
  m_destHeight = destHeight;
  m_sourceRect = sourceRect;
  m_destRect = destRect;

  CRect s = sourceRect;
  CRect d = destRect;
  // Taken before any clipping, so that all four corrections below use the original scale.
  const float sw = s.x2 - s.x1, sh = s.y2 - s.y1, dw = d.x2 - d.x1, dh = d.y2 - d.y1;
  const float DW = static_cast<float>(destWidth), DH = static_cast<float>(destHeight);
  // Clips the destination to the target and cuts the matching share off the source. With d.x1 =
  // -100, a width of 1200 and a source width of 600, s.x1 moves right by 100 * 600 / 1200 = 50.
  if (d.x1 < 0)
  {
    s.x1 -= d.x1 * sw / dw;
    d.x1 = 0;
  }
  if (d.y1 < 0)
  {
    s.y1 -= d.y1 * sh / dh;
    d.y1 = 0;
  }
  if (d.x2 > DW)
  {
    s.x2 -= (d.x2 - DW) * sw / dw;
    d.x2 = DW;
  }
  if (d.y2 > DH)
  {
    s.y2 -= (d.y2 - DH) * sh / dh;
    d.y2 = DH;
  }
  // Rounds both rectangles outwards to whole pixels, so partly covered edge pixels are kept.
  for (CRect* r : {&s, &d})
  {
    r->x1 = std::floor(r->x1);
    r->y1 = std::floor(r->y1);
    r->x2 = std::ceil(r->x2);
    r->y2 = std::ceil(r->y2);
  }
  const float W = static_cast<float>(sourceWidth), H = static_cast<float>(sourceHeight);
  // The size of the picture between the passes: already scaled across, not yet scaled down the
  // page.
  const float width = d.x2 - d.x1;
  const float height = s.y2 - s.y1;
  auto* v = static_cast<float*>(memory);
  // The first quad draws the source at the origin of the intermediate target, wherever the
  // destination lies.
  WriteVertex(v, 0, 0, s.x1 / W, s.y1 / H);
  WriteVertex(v, width, 0, s.x2 / W, s.y1 / H);
  WriteVertex(v, width, height, s.x2 / W, s.y2 / H);
  WriteVertex(v, 0, height, s.x1 / W, s.y2 / H);
  // The second quad samples only the filled part of the target: a picture 900 wide in a target of
  // 1920 ends at u = 900/1920 = 0.46875.
  WriteVertex(v, d.x1, d.y1, 0, 0);
  WriteVertex(v, d.x2, d.y1, width / DW, 0);
  WriteVertex(v, d.x2, d.y2, width / DW, height / H);
  WriteVertex(v, d.x1, d.y2, 0, height / H);
  UnlockVertexBuffer();
}

void CConvolutionShaderSeparable::SetShaderParameters(CD3DTexture& sourceTexture,
                                                      const float* steps, unsigned int stepCount,
                                                      bool useLimitRange)
{
  SetCommonParameters(sourceTexture, steps, stepCount, useLimitRange);
  // Kept for PreparePass, which sets the source for the first pass and replaces it with the
  // intermediate picture for the second.
  m_source = sourceTexture.GetShaderResource();
}

void CConvolutionShaderSeparable::PreparePass(unsigned int pass)
{
  CRenderSystemDX* system = RenderSystem();
  if (pass == 0)
  {
    // Render passes no targets to Execute, so the switch is made here and the caller's framebuffer
    // is remembered for the second pass.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    m_oldRenderTarget = bound;
    SetTextures("g_Texture", {m_source});
    glBindFramebuffer(GL_FRAMEBUFFER, m_IntermediateTarget.GetRenderTarget());
    // Positions of the first quad are pixels of the intermediate target, so the viewport must have
    // its size; Execute passes that size on to the effect.
    glViewport(0, 0, static_cast<GLsizei>(m_IntermediateTarget.GetWidth()),
               static_cast<GLsizei>(m_IntermediateTarget.GetHeight()));
    // The scissor rectangle belongs to the screen and would cut the intermediate picture.
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  if (m_oldRenderTarget >= 0)
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldRenderTarget));
  // -1 marks that no framebuffer is remembered any more.
  m_oldRenderTarget = -1;
  if (system)
  {
    system->RestoreViewPort();
    // Switched on again only if the render system wants it, as the first pass turned it off in any
    // case.
    if (system->ScissorsEnabled())
      glEnable(GL_SCISSOR_TEST);
  }
  SetTextures("g_Texture", {m_IntermediateTarget.GetShaderResource()});
}

// ----------------------------------------------------------------- CTestShader

bool CTestShader::Create()
{
  // Builds the one pass directly from the built-in text, so no file is read. No vertex buffer or
  // input layout is made: the method shows only whether a shader can be created.
  auto effect = std::make_unique<CD3DEffect>();
  if (!effect->Create(TestShaderSource, nullptr))
  {
    CLog::Log(LOGERROR, "CTestShader::Create: Failed to create test shader: %s", TestShaderSource);
    return false;
  }
  m_passes.push_back(std::move(effect));
  m_techniqueName = "TEST_T";
  return true;
}
