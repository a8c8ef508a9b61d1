/*
 * Holds one program-wide TextureLink, which SetTextureLink overwrites as a whole; until then its
 * slots are null and the size query answers 2048.
 */
#include "rendering/TextureLink.h"

namespace
{
TextureLink& Link()
{
  static TextureLink link;
  return link;
}
} // namespace

void SetTextureLink(const TextureLink& link)
{
  Link() = link;
}

const TextureLink& GetTextureLink()
{
  return Link();
}

int GetLinkedMaxTextureSize()
{
  const TextureLink& link = Link();
  if (link.maxTextureSize == nullptr)
    return 2048;
  const int size = link.maxTextureSize();
  return size > 0 ? size : 2048;
}
