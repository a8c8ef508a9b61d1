//! technique SCALER_T passes 1
// 6x6 convolution in one pass.
precision highp float;
precision highp int;

uniform vec2 g_viewPort;
uniform float g_targetFlip;

#ifdef VERTEX_SHADER
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec2 TEXCOORD0;
out vec2 texCoord;

void main()
{
  vec2 clip = POSITION.xy / g_viewPort * 2.0 - 1.0;
  gl_Position = vec4(clip.x, -clip.y * g_targetFlip, 0.0, 1.0);
  texCoord = TEXCOORD0;
}
#endif

#ifdef PIXEL_SHADER
uniform sampler2D g_Texture;
uniform sampler2D g_KernelTexture;
uniform vec2 g_colorRange;
in vec2 texCoord;
out vec4 fragColor;

// One row of the kernel table, back to weights.
vec4 KernelRow(int row)
{
  vec4 w = texelFetch(g_KernelTexture, ivec2(clamp(row, 0, 255), 0), 0);
#ifndef HAS_FLOAT_TEXTURE
#ifndef HAS_RGBA
  w = w.bgra;
#endif
  w = w * 2.0 - 1.0;
#endif
  return w;
}
uniform vec2 g_StepXY;

// Rows i and i + 128 hold the taps of the fraction i / 128: row i the taps
// p+3, p+1, p-1 and row i + 128 the taps p+2, p, p-2.
#define TAPS 6
#define FIRST -2
void Weights6(float f, out float w[6])
{
  int row = int(f * 128.0);
  vec4 a = KernelRow(row);
  vec4 b = KernelRow(row + 128);
  w[0] = b.z;
  w[1] = a.z;
  w[2] = b.y;
  w[3] = a.y;
  w[4] = b.x;
  w[5] = a.x;
}
void Taps(float f, out float w[6]) { Weights6(f, w); }

void main()
{
  vec2 pos = texCoord / g_StepXY - 0.5;
  vec2 base = floor(pos);
  vec2 f = pos - base;
  float wx[TAPS];
  float wy[TAPS];
  Taps(f.x, wx);
  Taps(f.y, wy);
  vec3 sum = vec3(0.0);
  for (int j = 0; j < TAPS; ++j)
  {
    vec3 line = vec3(0.0);
    for (int i = 0; i < TAPS; ++i)
      line += wx[i] * texture(g_Texture, (base + vec2(float(i + FIRST), float(j + FIRST)) + 0.5) * g_StepXY).rgb;
    sum += wy[j] * line;
  }
  fragColor = vec4(g_colorRange.x + g_colorRange.y * clamp(sum, 0.0, 1.0), 1.0);
}
#endif
