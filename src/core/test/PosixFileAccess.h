#pragma once

// The file access stand-in moved to testsupport/; these names stay for the
// tests that still include it from here.
#include "testsupport/PosixFileAccess.h"

using testsupport::CPosixFileAccess;
using testsupport::CScopedPosixFileAccess;
