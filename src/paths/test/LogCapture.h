#pragma once

// The log capture moved to testsupport/; this name stays for the tests that
// still include it from here.
#include "testsupport/LogCapture.h"

using testsupport::CLogCapture;
