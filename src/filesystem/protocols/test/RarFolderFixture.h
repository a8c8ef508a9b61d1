#pragma once

// The RAR folder and file tests: the shared test archives with bsdtar as the
// oracle, archives built in the test, scripted stand-ins of the yes/no and
// progress dialogs, and a clock the test moves.

#include "filesystem/protocols/RarManager.h"
#include "filesystem/protocols/RarManagerServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/lib/test/RarBuilder.h"
#include "filesystem/protocols/lib/test/RarFixtures.h"
#include "filesystem/test/VfsTestSupport.h"
#include "jobs/ProgressJob.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rarfoldertest
{

inline std::string RarUrl(const std::string& archive, const std::string& member = "",
                          const std::string& password = "", const std::string& options = "")
{
  return PathUtils::CreateArchivePath("rar", CURL(archive), member, password).Get() + options;
}

// The progress dialog as the manager drives it: what it was told, and a
// cancel button the test presses.
class CScriptedProgressDialog : public IProgressDialog
{
public:
  void SetHeading(const std::string& heading) override { this->heading = heading; }
  void SetText(const std::string& text) override { texts.push_back(text); }
  void Open(const std::string& /*param*/) override { ++opened; }
  void ShowProgressBar(bool show) override { barShown = show; }
  void SetPercentage(int percentage) override { percentages.push_back(percentage); }
  int GetPercentage() const override { return percentages.empty() ? 0 : percentages.back(); }
  void Progress() override { ++frames; }
  bool IsCanceled() const override { return cancel; }
  bool IsDialogRunning() const override { return opened > closed; }
  void Close(bool /*forceClose*/, int /*nextWindowID*/, bool /*enableSound*/,
             bool /*wait*/) override
  {
    ++closed;
  }

  std::string heading;
  std::vector<std::string> texts;
  std::vector<int> percentages;
  int opened = 0;
  int closed = 0;
  int frames = 0;
  bool barShown = false;
  bool cancel = false;
};

struct Question
{
  int heading;
  int line0;
  std::string line1;
  std::string line2;
};

// Installs the stand-ins for a test: each yes/no question is recorded and
// answered with `answer`; the progress dialog is `progress` while
// `withProgressDialog` holds.
class CScriptedDialogs
{
public:
  CScriptedDialogs()
  {
    m_services.Update([this](RarManagerServices& services) {
      services.askYesNo = [this](int heading, int line0, const std::string& line1,
                                 const std::string& line2) {
        std::function<void()> during;
        {
          std::lock_guard lock(m_lock);
          questions.push_back({heading, line0, line1, line2});
          during = whileAsking;
        }
        if (during)
          during();
        return answer.load();
      };
      services.getProgressDialog = [this]() -> IProgressDialog* {
        ++progressRequests;
        return withProgressDialog ? &progress : nullptr;
      };
    });
  }

  std::vector<Question> Questions()
  {
    std::lock_guard lock(m_lock);
    return questions;
  }

  std::atomic<RarQuestionAnswer> answer{RarQuestionAnswer::Yes};
  // Runs inside the question, on the asking thread.
  std::function<void()> whileAsking;
  CScriptedProgressDialog progress;
  bool withProgressDialog = true;
  std::atomic<int> progressRequests{0};

private:
  std::mutex m_lock;
  std::vector<Question> questions;
  testsupport::CScopedServices<RarManagerServices> m_services;
};

// Milliseconds that move only when the test says so, or by `step` on every
// reading.
struct CTestClock
{
  unsigned operator()() { return now.fetch_add(step.load()); }
  std::atomic<unsigned> now{1000};
  std::atomic<unsigned> step{0};
};

// special://temp/ is the tree's "temp" folder; the fixtures are found
// through PEMTAR_FIXTURES.
class CRarFolderTest : public vfstest::CVfsTest
{
protected:
  void SetUp() override
  {
    CVfsTest::SetUp();
    m_fixtures = rartest::FixtureDir();
    if (m_fixtures.empty())
      GTEST_SKIP() << "RAR fixtures not found: set PEMTAR_FIXTURES to the shared fixtures folder "
                      "(default " PEMTAR_FIXTURES_DIR ")";
    if (!testsupport::HaveTool("bsdtar"))
      GTEST_SKIP() << "bsdtar (libarchive-tools) is not installed: run tools/install-deps";
    m_savedTemp = CSpecialPaths::GetPath("temp");
    std::filesystem::create_directories(m_tree / "temp");
    CSpecialPaths::SetTempPath(m_tree.Folder() + "temp/");
    m_dialogs = std::make_unique<CScriptedDialogs>();
    CRarManager::GetInstance().SetClock([this] { return m_clock(); });
  }

  void TearDown() override
  {
    CRarManager::GetInstance().PurgeCache(true);
    CRarManager::GetInstance().SetClock(nullptr);
    m_dialogs.reset();
    if (!m_savedTemp.empty())
      CSpecialPaths::SetTempPath(m_savedTemp);
    CVfsTest::TearDown();
  }

  std::string Fixture(const std::string& name) const { return m_fixtures + "/" + name; }
  std::string Temp() const { return m_tree.Folder() + "temp/"; }

  // Files below special://temp/ (relative paths, '/' separators).
  std::vector<std::string> TempFiles() const
  {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_tree / "temp"))
    {
      if (entry.is_regular_file())
        files.push_back(std::filesystem::relative(entry.path(), m_tree / "temp").string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // bsdtar -xOf over the volumes joined: their members one after the other.
  std::string OracleBytes(const std::vector<std::string>& volumes, const std::string& member)
  {
    std::string joined;
    for (const std::string& volume : volumes)
      joined += testsupport::ReadFile(volume);
    const std::string archive = m_tree.Write("oracle/joined.rar", joined);
    std::string bytes;
    EXPECT_TRUE(rartest::OracleBytes(archive, member, m_tree, bytes)) << member;
    return bytes;
  }

  std::string m_fixtures;
  std::unique_ptr<CScriptedDialogs> m_dialogs;
  CTestClock m_clock;

private:
  std::string m_savedTemp;
};

} // namespace rarfoldertest
