/*
 * Yields a constant 1 that depends on no state or earlier call.
 */
#include "top/Top.h"
#include "compat/window/Window.h"
#include "hidden/Hidden.h"
#include "testsupport/Devices.h"

#include <SDL.h>
#include <mystery/widget.h>

int TopValue()
{
  return 1;
}
