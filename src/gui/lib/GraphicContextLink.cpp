/*
 * Holds the identity matrix that getFinalTransform answers with while unfilled.
 */
#include "gui/lib/GraphicContextLink.h"

#include "gui/lib/TransformMatrix.h"

const TransformMatrix* GraphicContextLink::Identity()
{
  static const TransformMatrix identity;
  return &identity;
}
