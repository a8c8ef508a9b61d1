#include "hidden/Hidden.h"
#include "testsupport/Devices.h"

#include <gtest/gtest.h>
