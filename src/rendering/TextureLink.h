#pragma once

#include <cstdint>

// What the image loaders and texture bundles ask of the texture type and the
// render system. Their owners fill the link once at start-up; an empty slot
// means the owner is not there yet, and callers behave as each slot says.

class CBaseTexture;

struct TextureLink
{
  // A new texture holding the picture, filled as CBaseTexture::LoadFromMemory
  // fills it (pitch 0: the format's own). The caller owns it. Null slot: no
  // texture type yet, so bundles hand out no textures.
  CBaseTexture* (*createFromMemory)(unsigned int width, unsigned int height, unsigned int pitch,
                                    unsigned int format, bool hasAlpha,
                                    const uint8_t* pixels) = nullptr;
  // Deletes a texture made by createFromMemory.
  void (*destroy)(CBaseTexture* texture) = nullptr;
  // The render system's largest texture side. Null slot: 2048, the render
  // system's own default.
  int (*maxTextureSize)() = nullptr;
};

void SetTextureLink(const TextureLink& link);
const TextureLink& GetTextureLink();

// The link's maximum texture size, or its default.
int GetLinkedMaxTextureSize();
