#pragma once

#include "base/Base.h"

#include <libudev.h>
#include <png.h>
