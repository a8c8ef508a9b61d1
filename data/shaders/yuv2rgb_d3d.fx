//! technique YUV2RGB_T passes 1
// YUV planes to RGB through g_ColorMatrix, applied to (Y, U, V, 1).
precision highp float;
precision highp int;

uniform vec2 g_viewPort;
uniform float g_targetFlip;

#ifdef VERTEX_SHADER
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec2 TEXCOORD0;
layout(location = 2) in vec2 TEXCOORD1;
out vec2 lumaCoord;
out vec2 chromaCoord;

void main()
{
  vec2 clip = POSITION.xy / g_viewPort * 2.0 - 1.0;
  gl_Position = vec4(clip.x, -clip.y * g_targetFlip, 0.0, 1.0);
  lumaCoord = TEXCOORD0;
  chromaCoord = TEXCOORD1;
}
#endif

#ifdef PIXEL_SHADER
uniform sampler2D g_Texture[3];
uniform mat4 g_ColorMatrix;
uniform vec2 g_StepXY;
in vec2 lumaCoord;
in vec2 chromaCoord;
out vec4 fragColor;

// A 16-bit sample: R16 as it is, or the two bytes of an RG8 texel.
float Word(vec4 texel)
{
#ifdef R16_AS_RG8
  return (texel.r * 255.0 + texel.g * 65280.0) / 65535.0;
#else
  return texel.r;
#endif
}

#if defined(VRIN_UYVY) || defined(VRIN_YUY2)
// Two pixels a texel; odd pixels take the chroma between their texel and
// the next one.
vec3 Packed()
{
  ivec2 size = textureSize(g_Texture[0], 0);
  float x = lumaCoord.x * float(size.x) * 2.0;
  int column = int(floor(x));
  int texelX = clamp(column / 2, 0, size.x - 1);
  int row = clamp(int(floor(lumaCoord.y * float(size.y))), 0, size.y - 1);
  vec4 here = texelFetch(g_Texture[0], ivec2(texelX, row), 0);
  vec4 next = texelFetch(g_Texture[0], ivec2(min(texelX + 1, size.x - 1), row), 0);
  bool odd = (column & 1) == 1;
#ifdef VRIN_YUY2
  // Bytes Y0 U Y1 V in a BGRA texel.
  float y = odd ? here.r : here.b;
  vec2 uv = odd ? (here.ga + next.ga) * 0.5 : here.ga;
#else
  // Bytes U Y0 V Y1 in a BGRA texel.
  float y = odd ? here.a : here.g;
  vec2 uv = odd ? (here.br + next.br) * 0.5 : here.br;
#endif
  return vec3(y, uv);
}
#endif

void main()
{
  vec3 yuv;
#if defined(VRIN_YV12) && defined(VRIN_UV_PAIRS)
  // 8-bit chroma as U, V pairs: one filtered sample for both.
  yuv = vec3(texture(g_Texture[0], lumaCoord).r, texture(g_Texture[1], chromaCoord).rg);
#elif defined(VRIN_YV12)
  yuv = vec3(Word(texture(g_Texture[0], lumaCoord)), Word(texture(g_Texture[1], chromaCoord)),
             Word(texture(g_Texture[2], chromaCoord)));
#elif defined(VRIN_NV12)
  vec2 uv = texture(g_Texture[1], chromaCoord).rg;
#ifdef NV12_SNORM_UV
  // Signed texels of unsigned bytes: fold the negative half back up.
  uv = uv * 127.0 / 255.0 + vec2(lessThan(uv, vec2(0.0))) * (256.0 / 255.0);
#endif
  yuv = vec3(texture(g_Texture[0], lumaCoord).r, uv);
#else
  yuv = Packed();
#endif
  vec4 rgb = g_ColorMatrix * vec4(yuv, 1.0);
  fragColor = vec4(clamp(rgb.rgb, 0.0, 1.0), 1.0);
}
#endif
