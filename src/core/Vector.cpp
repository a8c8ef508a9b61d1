/*
 * Puts both coordinates back to zero, their starting value.
 */
#include "core/Vector.h"

void CVector::Reset()
{
  x = 0.0f;
  y = 0.0f;
}
