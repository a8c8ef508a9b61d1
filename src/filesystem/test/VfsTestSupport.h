#pragma once

// Shared by the file-system test binaries.

#include "filesystem/DirectoryCache.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <string>

namespace vfstest
{

// The built-in protocols over an empty directory cache, and a scratch tree.
class CVfsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    XFILE::CDirectoryCache::GetInstance().Clear();
  }
  void TearDown() override { XFILE::CDirectoryCache::GetInstance().Clear(); }

  testsupport::CTempFolder m_tree;
};

// The names the testsupport/ helpers had here, for the tests that still use them.
class TempTree : public testsupport::CTempFolder
{
public:
  TempTree() : CTempFolder("pemtar-vfs") {}
  static std::string Read(const std::string& path) { return testsupport::ReadFile(path); }
};
using CapturedLog = testsupport::CLogCapture;

} // namespace vfstest
