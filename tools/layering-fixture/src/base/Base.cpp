/*
 * Hands each caller its own string, built from a fixed literal.
 */
#include "base/Base.h"
#include "top/Top.h"

std::string BaseName()
{
  return "base";
}
