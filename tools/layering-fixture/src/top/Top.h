/*
 * Declares an int getter; includers also get BaseName through the base header.
 */
#pragma once

#include "base/Base.h"

int TopValue();
