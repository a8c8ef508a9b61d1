#include "base/Base.h"
#include "hidden/Hidden.h"

#include <vector>

#include <libudev.h>
#include <tinyxml.h>

int MiddleValue()
{
  return HiddenValue();
}
