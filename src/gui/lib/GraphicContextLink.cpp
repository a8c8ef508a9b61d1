#include "gui/lib/GraphicContextLink.h"

namespace
{
GraphicContextLink& Link()
{
  static GraphicContextLink link;
  return link;
}
} // namespace

void SetGraphicContextLink(const GraphicContextLink& link)
{
  Link() = link;
}

const GraphicContextLink& GetGraphicContextLink()
{
  return Link();
}
