/*
 * Joins a file name to the graphic context's media folder, whatever the resolution.
 */
#include "gui/SkinIncludeServices.h"

#include "gui/GraphicContext.h"
#include "paths/PathUtils.h"

std::string SkinIncludeServices::PathInSkinFolder(const std::string& file)
{
  return PathUtils::AddFileToFolder(CGraphicContext::GetInstance().GetMediaDir(), file);
}
