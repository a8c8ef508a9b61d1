#pragma once

#include "compat/render/D3DTypes.h"
#include "gui/lib/Geometry.h"
#include "rendering/D3DResource.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class YUVBuffer;

// The effect files of the two video stages. An effect file is GLSL ES with
// both stages; its first line names the technique and its pass count
// ("//! technique SCALER_T passes 2"), and each pass is the file compiled
// with PASS_<n> defined.
constexpr const char* YUV2RGBEffectPath = "special://vrin/system/shaders/yuv2rgb_d3d.fx";
constexpr const char* Convolution4x4EffectPath =
    "special://vrin/system/shaders/convolution-4x4_d3d.fx";
constexpr const char* Convolution6x6EffectPath =
    "special://vrin/system/shaders/convolution-6x6_d3d.fx";
constexpr const char* ConvolutionSep4x4EffectPath =
    "special://vrin/system/shaders/convolutionsep-4x4_d3d.fx";
constexpr const char* ConvolutionSep6x6EffectPath =
    "special://vrin/system/shaders/convolutionsep-6x6_d3d.fx";

// Scaling methods of the video settings that the shaders serve.
enum EScalingMethod : int
{
  VS_SCALINGMETHOD_NEAREST = 0,
  VS_SCALINGMETHOD_LINEAR = 1,
  VS_SCALINGMETHOD_CUBIC = 2,
  VS_SCALINGMETHOD_LANCZOS2 = 3,
  VS_SCALINGMETHOD_LANCZOS3_FAST = 4,
  VS_SCALINGMETHOD_LANCZOS3 = 5,
  VS_SCALINGMETHOD_SINC8 = 6,
  VS_SCALINGMETHOD_BICUBIC_SOFTWARE = 8,
  VS_SCALINGMETHOD_LANCZOS_SOFTWARE = 9,
  VS_SCALINGMETHOD_SINC_SOFTWARE = 10,
  VS_SCALINGMETHOD_VDPAU_HARDWARE = 11,
  VS_SCALINGMETHOD_DXVA_HARDWARE = 12,
  VS_SCALINGMETHOD_AUTO = 13,
  VS_SCALINGMETHOD_SPLINE36_FAST = 14,
  VS_SCALINGMETHOD_SPLINE36 = 15,
};

// The six convolution kernels.
bool IsConvolutionMethod(int method);

// IEEE 754 half precision of a float: round to nearest even, above 65504
// infinity, NaN 0x7FFF, sign kept.
std::uint16_t FloatToHalf(float value);

// The weights of a convolution kernel for 256 fractional positions.
class CScalingKernel
{
public:
  static constexpr int Size = 256;

  explicit CScalingKernel(int method);

  const float* GetFloatPixels() const { return m_floatPixels.data(); }
  const std::uint8_t* GetUint8Pixels() const { return m_uint8Pixels.data(); }
  int GetSize() const { return Size; }

  static double Lanczos(double x, double lobes);
  static double Spline36(double x);
  static double MitchellNetravali(double x, double b, double c);

private:
  void Build4Tap(double (*weight)(double), bool normalise);
  void Build6Tap(double (*weight)(double));
  void ToBytes();

  std::array<float, Size * 4> m_floatPixels{};
  std::array<std::uint8_t, Size * 4> m_uint8Pixels{};
};

// The YUV-to-RGB matrix of the first stage, rebuilt only when one of its
// inputs changes.
class CYuvRgbMatrix
{
public:
  // Each returns whether the value changed (and marks the matrix dirty).
  bool SetContrast(float contrast);
  bool SetBlack(float black);
  bool SetFlags(unsigned int flags);
  bool SetLimitedOutput(bool limited);
  bool SetFormat(int format);
  bool IsDirty() const { return m_dirty; }
  // Row-vector form: (Y, U, V, 1) x matrix = (R, G, B, 1).
  const float* GetMatrix();

private:
  bool m_dirty = true;
  float m_contrast = 1.0f;
  float m_black = 0.0f;
  unsigned int m_flags = 0;
  bool m_limitedOutput = false;
  int m_format = 0;
  float m_matrix[4][4] = {};
};

// The coefficients of the YUV-to-RGB matrix as a 3x4 transform (rows R, G,
// B over columns Y, U, V, offset) for the render flags, black level,
// buffer format, contrast factor and output range.
void BuildYUVToRGBMatrix(float out[3][4], unsigned int flags, float black, int format,
                         float contrast, bool limitedOutput);

// One effect of the video path: the passes of its technique, a vertex buffer
// of quads, the fixed four-index strip and the input layout. The effect's
// variables live here and reach each pass's program when it is applied.
class CWinShader
{
public:
  virtual ~CWinShader();

protected:
  virtual bool CreateVertexBuffer(unsigned int vertCount, unsigned int vertSize);
  virtual bool LockVertexBuffer(void** data);
  virtual bool UnlockVertexBuffer();
  virtual bool LoadEffect(const std::string& filename,
                          const std::map<std::string, std::string>* defines);
  // targets: framebuffers bound one per pass (null or empty: the bound one).
  virtual bool Execute(const std::vector<unsigned int>* targets, unsigned int vertexIndexStep);
  virtual void PreparePass(unsigned int pass) { (void)pass; }
  virtual bool CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* layout, unsigned int numElements);

  // Technique look-up by name: false when the file holds another.
  bool SetTechnique(const std::string& name);
  void SetFloatArray(const std::string& name, const float* values, unsigned int count);
  void SetMatrix(const std::string& name, const float* values16);
  void SetTextures(const std::string& name, const std::vector<unsigned int>& views);
  // Width and height of the viewport in force.
  static void GetViewPortSize(float& width, float& height);

  std::vector<std::unique_ptr<CD3DEffect>> m_passes;
  std::string m_techniqueName;
  bool m_techniqueSet = false;
  CD3DBuffer m_vb;
  CD3DBuffer m_ib;
  unsigned int m_vbsize = 0;
  unsigned int m_vertsize = 0;
  std::vector<D3D11_INPUT_ELEMENT_DESC> m_inputLayout;

private:
  void ApplyVariables(unsigned int program);

  std::map<std::string, std::vector<float>> m_floats;
  std::map<std::string, std::vector<float>> m_matrices;
  std::map<std::string, std::vector<unsigned int>> m_textures;
};

class CYUV2RGBShader : public CWinShader
{
public:
  ~CYUV2RGBShader() override = default;
  virtual bool Create(unsigned int sourceWidth, unsigned int sourceHeight, int format);
  virtual void Render(const CRect& sourceRect, const CPoint dest[4], float contrast,
                      float brightness, unsigned int flags, YUVBuffer* yuvBuffer);

protected:
  virtual void PrepareParameters(const CRect& sourceRect, const CPoint dest[4], float contrast,
                                 float brightness, unsigned int flags);
  virtual void SetShaderParameters(YUVBuffer* yuvBuffer);

private:
  unsigned int m_sourceWidth = 0;
  unsigned int m_sourceHeight = 0;
  int m_format = 0;
  CRect m_sourceRect{0, 0, 0, 0};
  CPoint m_dest[4];
  CYuvRgbMatrix m_matrix;
  float m_texSteps[2] = {};
};

class CConvolutionShader : public CWinShader
{
public:
  ~CConvolutionShader() override = default;
  virtual bool Create(int method) = 0;
  virtual void Render(CD3DTexture& sourceTexture, unsigned int sourceWidth,
                      unsigned int sourceHeight, unsigned int destWidth, unsigned int destHeight,
                      const CRect& sourceRect, const CRect& destRect, bool useLimitRange) = 0;

  DXGI_FORMAT GetKernelFormat() const { return m_KernelFormat; }
  bool HasFloatTexture() const { return m_floattex; }
  bool HasRgba() const { return m_rgba; }

protected:
  virtual bool ChooseKernelD3DFormat();
  virtual bool CreateHQKernel(int method);
  void SetCommonParameters(CD3DTexture& sourceTexture, const float* steps, unsigned int stepCount,
                           bool useLimitRange);

  CD3DTexture m_HQKernelTexture;
  DXGI_FORMAT m_KernelFormat = DXGI_FORMAT_UNKNOWN;
  bool m_floattex = false;
  bool m_rgba = false;
};

class CConvolutionShader1Pass : public CConvolutionShader
{
public:
  bool Create(int method) override;
  void Render(CD3DTexture& sourceTexture, unsigned int sourceWidth, unsigned int sourceHeight,
              unsigned int destWidth, unsigned int destHeight, const CRect& sourceRect,
              const CRect& destRect, bool useLimitRange) override;

protected:
  virtual void PrepareParameters(unsigned int sourceWidth, unsigned int sourceHeight,
                                 const CRect& sourceRect, const CRect& destRect);
  virtual void SetShaderParameters(CD3DTexture& sourceTexture, const float* steps,
                                   unsigned int stepCount, bool useLimitRange);

private:
  unsigned int m_sourceWidth = static_cast<unsigned int>(-1);
  unsigned int m_sourceHeight = static_cast<unsigned int>(-1);
  CRect m_sourceRect{0, 0, 0, 0};
  CRect m_destRect{0, 0, 0, 0};
};

class CConvolutionShaderSeparable : public CConvolutionShader
{
public:
  bool Create(int method) override;
  void Render(CD3DTexture& sourceTexture, unsigned int sourceWidth, unsigned int sourceHeight,
              unsigned int destWidth, unsigned int destHeight, const CRect& sourceRect,
              const CRect& destRect, bool useLimitRange) override;

  // The target between the two passes: destination width x source height.
  const CD3DTexture& GetIntermediateTarget() const { return m_IntermediateTarget; }

protected:
  void PreparePass(unsigned int pass) override;
  virtual bool ChooseIntermediateD3DFormat();
  virtual bool CreateIntermediateRenderTarget(unsigned int width, unsigned int height);
  virtual bool ClearIntermediateRenderTarget();
  virtual void PrepareParameters(unsigned int sourceWidth, unsigned int sourceHeight,
                                 unsigned int destWidth, unsigned int destHeight,
                                 const CRect& sourceRect, const CRect& destRect);
  virtual void SetShaderParameters(CD3DTexture& sourceTexture, const float* steps,
                                   unsigned int stepCount, bool useLimitRange);

private:
  CD3DTexture m_IntermediateTarget;
  DXGI_FORMAT m_IntermediateFormat = DXGI_FORMAT_UNKNOWN;
  unsigned int m_sourceWidth = static_cast<unsigned int>(-1);
  unsigned int m_sourceHeight = static_cast<unsigned int>(-1);
  unsigned int m_destWidth = static_cast<unsigned int>(-1);
  unsigned int m_destHeight = static_cast<unsigned int>(-1);
  CRect m_sourceRect{0, 0, 0, 0};
  CRect m_destRect{0, 0, 0, 0};
  // The framebuffer bound before the first pass.
  int m_oldRenderTarget = -1;
  unsigned int m_source = 0;
};

// Tells at start whether the device runs effects at all.
class CTestShader : public CWinShader
{
public:
  virtual bool Create();
};
