#pragma once

#include <string>

// The render flags word of a renderer configuration.
constexpr unsigned int RenderFlagYuvCoefMask = 0x7;
constexpr unsigned int RenderFlagYuvCoefBt709 = 1;
constexpr unsigned int RenderFlagYuvCoefBt601 = 2;
constexpr unsigned int RenderFlagYuvCoefSmpte240m = 3;
constexpr unsigned int RenderFlagYuvCoefEbu = 4;
// BT.2020 non-constant luminance: a value of the free range, so that wide
// gamut pictures do not fall back to the size rule's BT.709.
constexpr unsigned int RenderFlagYuvCoefBt2020 = 5;
constexpr unsigned int RenderFlagYuvFullRange = 0x8;
constexpr unsigned int RenderFlagFullScreen = 0x10;

constexpr unsigned int RenderFlagColPriMask = 0xE0;
constexpr unsigned int RenderFlagColPriBt709 = 0x20;
constexpr unsigned int RenderFlagColPriBt470M = 0x40;
constexpr unsigned int RenderFlagColPriBt470Bg = 0x60;
constexpr unsigned int RenderFlagColPriSmpte170m = 0x80;
constexpr unsigned int RenderFlagColPriSmpte240m = 0xA0;

constexpr unsigned int RenderFlagChromaMask = 0x300;
constexpr unsigned int RenderFlagChromaLeft = 0x100;
constexpr unsigned int RenderFlagChromaCenter = 0x200;
constexpr unsigned int RenderFlagChromaTopLeft = 0x300;

constexpr unsigned int RenderFlagTransMask = 0xC00;
constexpr unsigned int RenderFlagTransBt709 = 0x400;
constexpr unsigned int RenderFlagTransGamma22 = 0x800;
constexpr unsigned int RenderFlagTransGamma28 = 0xC00;

constexpr unsigned int RenderFlagStereoModeSbs = 0x1000;
constexpr unsigned int RenderFlagStereoModeTab = 0x2000;
constexpr unsigned int RenderFlagStereoModeMask = 0x7000;
constexpr unsigned int RenderFlagStereoCadenceRightLeft = 0x8000;

// Coefficient bits for an FFmpeg colour space and the picture size.
unsigned int RenderFlagsForMatrix(unsigned int colorMatrix, unsigned int width,
                                  unsigned int height);
// Primaries bits for an FFmpeg colour-primaries value.
unsigned int RenderFlagsForPrimaries(unsigned int colorPrimaries);
// Stereo bits of a stereo-mode name (exact, case-sensitive); 0 when unknown.
unsigned int RenderFlagsForStereoMode(const std::string& mode);
// The name of the same layout with the views swapped; unknown names as given.
std::string InvertedStereoMode(const std::string& mode);
