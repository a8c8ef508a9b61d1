/*
 * Tests CFileOperationJob in two stages: the plan that DoProcess expands from the selected items,
 * and what DoWork then does to real files in a temporary tree. Expand gives access to the plan,
 * whose kinds, order and weights are checked, and snapshots of the tree taken before and after a
 * job are compared. RecordingBar and CancelledDialog stand in for the progress display and the
 * user's cancel. One test runs a job through CJobManager on another thread. Each test starts with
 * a tree of its own that holds an empty dst.
 */
#include "jobs/services/FileOperationJob.h"
#include "jobs/JobManager.h"
#include "jobs/ProgressJobServices.h"
#include "jobs/services/test/FileOpsTestSupport.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using fileops_test::TempTree;
using Kind = CFileOperationJob::FileOperationKind;

// Registered while statics are initialised, before any test runs. The test framework takes
// ownership of the environment; the variable exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(
    new fileops_test::Environment);

// Makes DoProcess and CanRename callable from the tests, so that a plan or a rename decision can
// be examined without carrying it out.
class InspectableJob : public CFileOperationJob
{
public:
  using CFileOperationJob::CanRename;
  using CFileOperationJob::CFileOperationJob;
  using CFileOperationJob::DoProcess;
};

// Keeps every text and percentage in order instead of the latest, so a test can compare the whole
// course of a job.
class RecordingBar : public IProgressBarHandle
{
public:
  void SetTitle(const std::string& text) override { title = text; }
  void SetText(const std::string& text) override { texts.push_back(text); }
  void SetPercentage(float percentage) override { percentages.push_back(percentage); }
  void MarkFinished() override { finished = true; }

  std::string title;
  std::vector<std::string> texts;
  std::vector<float> percentages;
  // Atomic because in the background test the job sets it from a worker thread.
  std::atomic<bool> finished{false};
};

// Reports a cancel from the very first query, so a job that asks before each operation must not
// start even one.
class CancelledDialog : public IProgressDialog
{
public:
  void SetHeading(const std::string&) override {}
  void SetText(const std::string&) override {}
  void Open(const std::string&) override {}
  void ShowProgressBar(bool) override {}
  void SetPercentage(int) override {}
  int GetPercentage() const override { return 0; }
  void Progress() override {}
  bool IsCanceled() const override { return true; }
  bool IsDialogRunning() const override { return false; }
  void Close(bool, int, bool, bool) override {}
};

// The job handles selected items only; passing false for selected adds an entry that has to be
// left out of the plan.
void AddItem(CFileItemList& list, const std::string& path, bool folder, bool selected = true)
{
  auto item = std::make_shared<CFileItem>(path, folder);
  item->Select(selected);
  list.Add(item);
}

struct Plan
{
  bool ok = false;
  CFileOperationJob::FileOperationList operations;
  int64_t total = 0;
};

// Runs the planning step alone. The operations mean something only if ok is set, so tests assert
// that first.
Plan Expand(Kind kind, const CFileItemList& items, const std::string& destination)
{
  Plan plan;
  plan.ok = InspectableJob::DoProcess(kind, items, destination, plan.operations, plan.total);
  return plan;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
  // A text shorter than the prefix simply compares unequal.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The slash makes a prefix test end at a folder boundary: "/dst/tree/" matches "/dst/tree/a" but
// not "/dst/tree2/a".
std::string WithSlash(const std::string& path)
{
  return !path.empty() && path.back() == '/' ? path : path + "/";
}

// Folders are created before anything goes into them and removed only after
// everything in them was dealt with; the weights add up to the total.
void ExpectFolderOrder(const Plan& plan)
{
  int64_t sum = 0;
  const auto& ops = plan.operations;
  for (size_t i = 0; i < ops.size(); ++i)
  {
    sum += ops[i].GetWeight();
    if (ops[i].GetKind() == CFileOperationJob::CreateFolder)
    {
      // A CreateFolder operation carries its folder as the source, so the targets of earlier
      // operations are held against that. None may lie inside a folder that is yet to be made.
      for (size_t j = 0; j < i; ++j)
        EXPECT_FALSE(StartsWith(ops[j].GetTarget(), WithSlash(ops[i].GetSource())))
            << ops[j].GetTarget() << " before its folder is created";
    }
    if (ops[i].GetKind() == CFileOperationJob::DeleteFolder)
    {
      // Here sources are compared, since a later operation reading or deleting below a removed
      // folder would find nothing there.
      for (size_t j = i + 1; j < ops.size(); ++j)
        EXPECT_FALSE(StartsWith(ops[j].GetSource(), WithSlash(ops[i].GetSource())))
            << ops[j].GetSource() << " after its folder is removed";
    }
  }
  EXPECT_EQ(plan.total, sum);
}

int CountKind(const Plan& plan, Kind kind)
{
  int count = 0;
  for (const auto& op : plan.operations)
    count += op.GetKind() == kind ? 1 : 0;
  return count;
}

class FileOperationJobTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A fatal failure in SetUp keeps the test body from running without a usable folder.
    ASSERT_TRUE(m_tree.Valid());
    m_tree.MakeFolder("dst");
  }

  // tree/ with hidden and nested files and an empty folder.
  std::string MakeTree()
  {
    m_tree.Write("src/tree/a.txt", "alpha");
    m_tree.Write("src/tree/.hidden", "hidden");
    m_tree.Write("src/tree/sub/b.bin", std::string(1000, 'b'));
    m_tree.Write("src/tree/sub/deeper/c.txt", "");
    m_tree.MakeFolder("src/tree/empty");
    return m_tree.Folder("src/tree");
  }

  TempTree m_tree;
};

TEST_F(FileOperationJobTest, CopyWeighsFilesByBytesAndReportsProgressByWeight)
{
  const std::string f1 = m_tree.Write("src/f1", std::string(99, '1'));
  const std::string skipped = m_tree.Write("src/skipped", "x");
  const std::string f2 = m_tree.Write("src/f2", std::string(299, '2'));
  CFileItemList items;
  AddItem(items, f1, false);
  AddItem(items, skipped, false, false);
  AddItem(items, f2, false);

  const Plan plan = Expand(CFileOperationJob::Copy, items, m_tree.Path("dst"));
  ASSERT_TRUE(plan.ok);
  ASSERT_EQ(2u, plan.operations.size());
  EXPECT_EQ(m_tree.Path("dst/f1"), plan.operations[0].GetTarget());
  // A file weighs its size plus one: 99 bytes give 100 and 299 give 300. The extra one lets an
  // empty file count too. The second file thus starts at 100 / 400, or 25 %.
  EXPECT_EQ(100, plan.operations[0].GetWeight());
  EXPECT_EQ(300, plan.operations[1].GetWeight());
  EXPECT_EQ(400, plan.total);

  RecordingBar bar;
  CFileOperationJob job(CFileOperationJob::Copy, items, m_tree.Path("dst"));
  job.SetProgressIndicators(&bar, nullptr);
  EXPECT_TRUE(job.DoWork());

  // Each operation starts at the share of the weight done before it.
  EXPECT_EQ((std::vector<float>{0.0f, 25.0f}), bar.percentages);
  EXPECT_EQ((std::vector<std::string>{"f1", "f2"}), bar.texts);
  // No 100 % is recorded above; the end is reported by MarkFinished alone.
  EXPECT_TRUE(bar.finished);
  // Both the operation text and the file name keep their last values after the job is done.
  EXPECT_EQ("string 115", job.GetCurrentOperation());
  EXPECT_EQ("f2", job.GetCurrentFile());
  EXPECT_EQ(std::string(99, '1'), TempTree::Read(m_tree.Path("dst/f1")));
  EXPECT_EQ(std::string(299, '2'), TempTree::Read(m_tree.Path("dst/f2")));
  EXPECT_FALSE(TempTree::Exists(m_tree.Path("dst/skipped")));
}

TEST_F(FileOperationJobTest, CopyMoveAndDeleteAFolderTree)
{
  const std::string tree = MakeTree();
  const auto original = TempTree::Snapshot(tree);
  // Four files, one of them empty, plus the folders sub, sub/deeper and empty. The root itself is
  // not an entry, which is why the folder counts below are 4 and not 3.
  ASSERT_EQ(7u, original.size());
  const std::string copied = m_tree.Path("dst/tree");

  CFileItemList items;
  AddItem(items, tree, true);

  // Copy: the tree is created folder by folder, hidden files included.
  {
    const Plan plan = Expand(CFileOperationJob::Copy, items, m_tree.Path("dst"));
    ASSERT_TRUE(plan.ok);
    ASSERT_FALSE(plan.operations.empty());
    EXPECT_EQ(CFileOperationJob::CreateFolder, plan.operations[0].GetKind());
    // The new folder is named without a trailing slash, though the selected item has one.
    EXPECT_EQ(copied, plan.operations[0].GetSource());
    EXPECT_EQ(4, CountKind(plan, CFileOperationJob::CreateFolder));
    EXPECT_EQ(4, CountKind(plan, CFileOperationJob::Copy));
    EXPECT_EQ(0, CountKind(plan, CFileOperationJob::DeleteFolder));
    ExpectFolderOrder(plan);

    CFileOperationJob job(CFileOperationJob::Copy, items, m_tree.Path("dst"));
    EXPECT_TRUE(job.DoWork());
    EXPECT_EQ(original, TempTree::Snapshot(copied));
    EXPECT_EQ(original, TempTree::Snapshot(tree));
  }

  // Move within one file system: renames of weight 1, each source folder
  // removed once emptied, the moved folder last.
  const std::string moved = m_tree.Path("moved");
  m_tree.MakeFolder("moved");
  {
    const Plan plan = Expand(CFileOperationJob::Move, items, moved);
    ASSERT_TRUE(plan.ok);
    // The folder is not renamed in one go: its files move one by one into newly created folders,
    // and the emptied source folders are deleted afterwards.
    EXPECT_EQ(4, CountKind(plan, CFileOperationJob::Move));
    // A rename transfers no data, so even the file of 1000 bytes weighs 1, where a copy would
    // weigh 1001.
    for (const auto& op : plan.operations)
      EXPECT_EQ(1, op.GetWeight()) << op.GetSource();
    EXPECT_EQ(4, CountKind(plan, CFileOperationJob::DeleteFolder));
    EXPECT_EQ(CFileOperationJob::DeleteFolder, plan.operations.back().GetKind());
    EXPECT_EQ(tree, plan.operations.back().GetSource());
    ExpectFolderOrder(plan);

    CFileOperationJob job(CFileOperationJob::Move, items, moved);
    EXPECT_TRUE(job.DoWork());
    EXPECT_EQ(original, TempTree::Snapshot(moved + "/tree"));
    EXPECT_FALSE(TempTree::Exists(tree));
  }

  // Delete: contents first, each subfolder after its contents, the folder last.
  {
    CFileItemList copies;
    AddItem(copies, copied, true);
    const Plan plan = Expand(CFileOperationJob::Delete, copies, "");
    ASSERT_TRUE(plan.ok);
    EXPECT_EQ(0, CountKind(plan, CFileOperationJob::CreateFolder));
    EXPECT_EQ(4, CountKind(plan, CFileOperationJob::Delete));
    EXPECT_EQ(4, CountKind(plan, CFileOperationJob::DeleteFolder));
    // The selected path had no trailing slash; the plan adds it.
    EXPECT_EQ(copied + "/", plan.operations.back().GetSource());
    ExpectFolderOrder(plan);

    CFileOperationJob job(CFileOperationJob::Delete, copies, "");
    // Without the fourth constructor argument the type is empty; with it set to true the type is
    // "filemanager".
    EXPECT_EQ("", job.GetType());
    EXPECT_TRUE(job.DoWork());
    EXPECT_FALSE(TempTree::Exists(copied));
  }
}

TEST_F(FileOperationJobTest, ReplaceEmptiesAnExistingTargetBeforeCopying)
{
  m_tree.Write("src/tree/a.txt", "new");
  m_tree.Write("src/tree/sub/b.txt", "b");
  m_tree.Write("dst/tree/a.txt", "old");
  m_tree.Write("dst/tree/stale.txt", "stale");
  m_tree.Write("dst/tree/oldsub/x.txt", "x");

  CFileItemList items;
  AddItem(items, m_tree.Folder("src/tree"), true);
  const Plan plan = Expand(CFileOperationJob::Replace, items, m_tree.Path("dst"));
  ASSERT_TRUE(plan.ok);
  ASSERT_FALSE(plan.operations.empty());
  EXPECT_EQ(CFileOperationJob::CreateFolder, plan.operations[0].GetKind());
  size_t lastDeletion = 0;
  // Starts beyond the last index, so min() settles on the first copy; the ascending loop leaves
  // the last deletion in the other variable.
  size_t firstCopy = plan.operations.size();
  for (size_t i = 0; i < plan.operations.size(); ++i)
  {
    const auto& op = plan.operations[i];
    if (op.GetKind() == CFileOperationJob::Delete ||
        op.GetKind() == CFileOperationJob::DeleteFolder)
    {
      lastDeletion = i;
      // Only the contents go, not the target folder itself.
      EXPECT_NE(m_tree.Path("dst/tree"), op.GetSource());
      EXPECT_NE(m_tree.Folder("dst/tree"), op.GetSource());
    }
    if (op.GetKind() == CFileOperationJob::Copy)
      firstCopy = std::min(firstCopy, i);
  }
  // The files a.txt, stale.txt and oldsub/x.txt, and below it the one folder oldsub.
  EXPECT_EQ(3, CountKind(plan, CFileOperationJob::Delete));
  EXPECT_EQ(1, CountKind(plan, CFileOperationJob::DeleteFolder));
  EXPECT_LT(lastDeletion, firstCopy);

  CFileOperationJob job(CFileOperationJob::Replace, items, m_tree.Path("dst"));
  EXPECT_TRUE(job.DoWork());
  // Neither stale.txt nor oldsub survives, which tells a replacement from a copy merged into the
  // old folder.
  EXPECT_EQ(
      (std::map<std::string, std::string>{{"a.txt", "new"}, {"sub", "<dir>"}, {"sub/b.txt", "b"}}),
      TempTree::Snapshot(m_tree.Path("dst/tree")));
}

// A link to a folder outside the tree is an entry of the tree: deleting,
// moving or replacing it never touches the folder it points to.
TEST_F(FileOperationJobTest, FolderLinksAreHandledAsLinks)
{
  m_tree.Write("outside/keep.txt", "keep");
  m_tree.Write("outside/sub/deep.txt", "deep");
  const std::string outside = m_tree.Path("outside");
  // Compared after each round, to show that nothing behind the link was changed.
  const auto kept = TempTree::Snapshot(outside);

  // InsideADeletedFolder and ReplaceTarget select the folder src/tree, the other two select the
  // link itself.
  enum class Where
  {
    InsideADeletedFolder,
    Selected,
    MovedOnOneDrive,
    ReplaceTarget,
  };
  for (const Where where :
       {Where::InsideADeletedFolder, Where::Selected, Where::MovedOnOneDrive, Where::ReplaceTarget})
  {
    SCOPED_TRACE(static_cast<int>(where));
    m_tree.Write("src/tree/a.txt", "alpha");
    const std::string tree = m_tree.Path("src/tree");
    // For a replacement the link sits where the new folder has to go; otherwise it is an entry of
    // the source tree.
    const std::string link = where == Where::ReplaceTarget ? m_tree.Path("dst/tree")
                                                           : tree + "/link";
    // symlink() fails if the name is already taken, so each round clears away what it made before
    // the next one begins.
    ASSERT_EQ(0, ::symlink(outside.c_str(), link.c_str()));

    CFileItemList items;
    if (where == Where::InsideADeletedFolder || where == Where::ReplaceTarget)
      AddItem(items, m_tree.Folder("src/tree"), true);
    else
      AddItem(items, link + "/", true);
    const Kind kind = where == Where::MovedOnOneDrive ? CFileOperationJob::Move
                      : where == Where::ReplaceTarget ? CFileOperationJob::Replace
                                                      : CFileOperationJob::Delete;
    CFileOperationJob job(kind, items, kind == CFileOperationJob::Delete ? "" : m_tree.Path("dst"));
    EXPECT_TRUE(job.DoWork());

    EXPECT_EQ(kept, TempTree::Snapshot(outside));
    // lstat looks at the link itself. With stat a surviving link would be reported as the folder
    // it points to, and the two could not be told apart.
    struct stat info;
    if (where == Where::ReplaceTarget)
      EXPECT_TRUE(::lstat(link.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
    else
      EXPECT_NE(0, ::lstat(link.c_str(), &info)) << "the link is gone";
    if (where == Where::MovedOnOneDrive)
    {
      // The move must carry the link over as a link and not turn it into a copy of the folder.
      const std::string moved = m_tree.Path("dst/link");
      ASSERT_EQ(0, ::lstat(moved.c_str(), &info));
      EXPECT_TRUE(S_ISLNK(info.st_mode));
      ::unlink(moved.c_str());
    }
    if (where == Where::ReplaceTarget)
    {
      EXPECT_EQ((std::map<std::string, std::string>{{"a.txt", "alpha"}}),
                TempTree::Snapshot(m_tree.Path("dst/tree")));
      std::filesystem::remove_all(m_tree.Path("dst/tree"));
    }
    std::filesystem::remove_all(tree);
  }
}

TEST_F(FileOperationJobTest, OperationsOntoTheSourceItselfKeepIt)
{
  static const struct
  {
    Kind kind;
    bool folder;
  } cases[] = {
      {CFileOperationJob::Copy, false},
      {CFileOperationJob::Move, false},
      {CFileOperationJob::Replace, true},
      {CFileOperationJob::Copy, true},
  };
  for (const auto& c : cases)
  {
    m_tree.Write("self/tree/a.txt", "keep");
    const std::string source = c.folder ? m_tree.Folder("self/tree")
                                        : m_tree.Path("self/tree/a.txt");
    // The destination is the folder that already holds the source, so the computed target is the
    // source itself. A delete before the copy, or a copy that truncates its target first, would
    // lose the content.
    const std::string destination = c.folder ? m_tree.Path("self") : m_tree.Path("self/tree");
    CFileItemList items;
    AddItem(items, source, c.folder);
    CFileOperationJob job(c.kind, items, destination);
    // Such a job counts as successful, not as an error.
    EXPECT_TRUE(job.DoWork()) << c.kind;
    EXPECT_EQ("keep", TempTree::Read(m_tree.Path("self/tree/a.txt"))) << c.kind;
  }
}

TEST_F(FileOperationJobTest, MoveAcrossFileSystemsCopiesThenDeletes)
{
  struct stat here;
  struct stat shm;
  // Different st_dev values mean different file systems. If the temporary tree already lives in
  // shared memory, or there is none, the case cannot be set up.
  if (::stat(m_tree.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system to move to";
  TempTree other("/dev/shm");
  ASSERT_TRUE(other.Valid());

  const std::string file = m_tree.Write("src/f", std::string(41, 'f'));
  CFileItemList items;
  AddItem(items, file, false);
  const Plan plan = Expand(CFileOperationJob::Move, items, other.Path());
  ASSERT_EQ(1u, plan.operations.size());
  // 41 bytes plus one: the weight of a copy. A plain rename would weigh 1, so this shows that the
  // plan noticed the file system boundary.
  EXPECT_EQ(42, plan.operations[0].GetWeight());

  CFileOperationJob job(CFileOperationJob::Move, items, other.Path());
  EXPECT_TRUE(job.DoWork());
  EXPECT_EQ(std::string(41, 'f'), TempTree::Read(other.Path("f")));
  EXPECT_FALSE(TempTree::Exists(file));
}

TEST_F(FileOperationJobTest, RenameNeedsOneDrive)
{
  m_tree.Write("src/f", "f");
  static const struct
  {
    const char* source;
    const char* target;
    bool expected;
  } cases[] = {
      {"C:\\Movies\\a.mkv", "C:\\Archive\\a.mkv", true},
      {"C:\\Movies\\a.mkv", "D:\\Archive\\a.mkv", false},
      {"c:\\Movies\\a.mkv", "C:\\Archive\\a.mkv", false},
      {"smb://host/share/a.mkv", "smb://host/share/b/a.mkv", false},
      {"/no/such/source", "/no/such/target", true}, // both under the root file system
  };
  // Drive letters are compared with their case, so "c:" and "C:" count as two drives. The smb pair
  // is refused although both paths are on the same share.
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, InspectableJob::CanRename(c.source, c.target)) << c.source;
  // The folder dst/not/yet does not exist, so the decision cannot depend on the target's own
  // folder being there.
  EXPECT_TRUE(InspectableJob::CanRename(m_tree.Path("src/f"), m_tree.Path("dst/not/yet/f")));
}

TEST_F(FileOperationJobTest, UPnPItemsAreNamedByTheirLabel)
{
  CFileItemList items("upnp://device/");
  auto item = std::make_shared<CFileItem>("upnp://device/1$2$3.mp3", false);
  // The last part of such a path is an identifier, so the target takes the label and adds the
  // path's extension. The colon and the question mark each become an underscore.
  item->SetLabel("Track: 1?");
  item->Select(true);
  items.Add(item);
  const Plan plan = Expand(CFileOperationJob::Copy, items, m_tree.Path("dst"));
  ASSERT_EQ(1u, plan.operations.size());
  EXPECT_EQ(m_tree.Path("dst/Track_ 1_.mp3"), plan.operations[0].GetTarget());
  EXPECT_EQ(1, plan.operations[0].GetWeight()); // no size to be had
}

TEST_F(FileOperationJobTest, SpeedTextAndOverallPercent)
{
  RecordingBar bar;
  CFileItemList none;
  InspectableJob job(CFileOperationJob::Copy, none, "");
  job.SetProgressIndicators(&bar, nullptr);

  // Sets the current file as any operation does.
  double current = 0.0;
  // Executed for its side effect: it makes "made" the job's current file, which the progress texts
  // below then begin with.
  CFileOperationJob::CFileOperation folder(CFileOperationJob::CreateFolder, m_tree.Path("made"), "",
                                           1);
  ASSERT_TRUE(folder.ExecuteOperation(&job, current, 1.0));

  // The unit changes above 1000000 bytes per second, not at it: exactly 1000000 still reads
  // "1000.0 KB/s", one more reads "1.0 MB/s".
  static const struct
  {
    float speed;
    const char* text;
  } cases[] = {
      {1500000.0f, "1.5 MB/s"}, {800000.0f, "800.0 KB/s"}, {1000000.0f, "1000.0 KB/s"},
      {1000001.0f, "1.0 MB/s"}, {0.0f, "0.0 KB/s"},
  };
  CFileOperationJob::CFileOperation copy(CFileOperationJob::Copy, "a", "b", 300);
  for (const auto& c : cases)
  {
    // The second value is the percentage already done and the third the percent per unit of
    // weight. At 50 % of the copy that is 25 + 300 * 0.25 * 0.5 = 62.5, which reaches the bar as
    // 62.
    CFileOperationJob::CopyProgressContext context{&job, 25.0, 0.25};
    EXPECT_TRUE(copy.OnFileCallback(&context, 50, c.speed));
    EXPECT_EQ(c.text, job.GetAverageSpeed());
    EXPECT_EQ(std::string("made (") + c.text + ")", bar.texts.back());
    // Half of an operation worth 75 % after 25 % done.
    EXPECT_EQ(62.0f, bar.percentages.back());
  }

  CancelledDialog dialog;
  job.SetProgressIndicators(&bar, &dialog);
  CFileOperationJob::CopyProgressContext context{&job, 0.0, 1.0};
  // Returning false is how the callback tells the running copy to stop.
  EXPECT_FALSE(copy.OnFileCallback(&context, 10, 1.0f));
  // The dialog is declared after the job and so destroyed before it; clearing the pointers leaves
  // the job none to a dead object.
  job.SetProgressIndicators(nullptr, nullptr);
}

TEST_F(FileOperationJobTest, FailuresAndCancellationStopTheRest)
{
  fileops_test::CapturedLog log;
  const std::string f1 = m_tree.Write("src/f1", "1");
  const std::string f2 = m_tree.Write("src/f2", "2");

  // A failing copy: the next file is not touched.
  {
    CFileItemList items;
    // Planning accepts this path, as it is given as a file, and the failure comes only when the
    // copy is attempted.
    AddItem(items, m_tree.Path("src/missing"), false);
    AddItem(items, f2, false);
    CFileOperationJob job(CFileOperationJob::Copy, items, m_tree.Path("dst"));
    EXPECT_FALSE(job.DoWork());
    EXPECT_FALSE(TempTree::Exists(m_tree.Path("dst/f2")));
  }

  // A folder that cannot be listed: nothing at all is done.
  {
    CFileItemList items;
    AddItem(items, f1, false);
    // Listed after f1 on purpose: f1 must stay uncopied because the whole plan has to succeed
    // before its first operation runs.
    AddItem(items, m_tree.Folder("src/nofolder"), true);
    CFileOperationJob job(CFileOperationJob::Copy, items, m_tree.Path("dst"));
    EXPECT_FALSE(job.DoWork());
    EXPECT_FALSE(TempTree::Exists(m_tree.Path("dst/f1")));
    EXPECT_TRUE(
        log.Has("FileManager: error while processing folder: " + m_tree.Folder("src/nofolder")));
  }

  // A cancelled dialog: the first operation does not start.
  {
    CFileItemList items;
    AddItem(items, f1, false);
    CancelledDialog dialog;
    CFileOperationJob job(CFileOperationJob::Copy, items, m_tree.Path("dst"));
    job.SetProgressIndicators(nullptr, &dialog);
    EXPECT_FALSE(job.DoWork());
    EXPECT_FALSE(TempTree::Exists(m_tree.Path("dst/f1")));
  }

  // An unknown kind fails; an empty selection succeeds doing nothing.
  {
    CFileItemList items;
    AddItem(items, f1, false);
    // The value 9 names no operation, so the planning step has to refuse it.
    CFileOperationJob unknown(static_cast<Kind>(9), items, m_tree.Path("dst"));
    EXPECT_FALSE(unknown.DoWork());
    EXPECT_TRUE(log.Has("FileManager: unknown operation"));

    CFileItemList unselected;
    AddItem(unselected, f1, false, false);
    CFileOperationJob empty(CFileOperationJob::Delete, unselected, "");
    EXPECT_TRUE(empty.DoWork());
    EXPECT_TRUE(TempTree::Exists(f1));
  }
}

TEST_F(FileOperationJobTest, EqualityActionStringsAndType)
{
  CFileItemList items;
  AddItem(items, "/a/one", false);
  AddItem(items, "/a/two/", true);
  // Same paths in the same order, differing only in what is selected, which is enough to make two
  // jobs unequal.
  CFileItemList otherSelection;
  AddItem(otherSelection, "/a/one", false);
  AddItem(otherSelection, "/a/two/", true, false);

  const CFileOperationJob job(CFileOperationJob::Copy, items, "/b", true, 16201, 16202);
  EXPECT_STREQ("filemanager", job.GetType());
  EXPECT_EQ(16201, job.GetHeading());
  EXPECT_EQ(16202, job.GetLine());

  // Built without heading and line and still equal to job: those two take no part in the
  // comparison.
  const CFileOperationJob same(CFileOperationJob::Copy, items, "/b", true);
  const CFileOperationJob otherKind(CFileOperationJob::Move, items, "/b", true);
  const CFileOperationJob otherDestination(CFileOperationJob::Copy, items, "/c", true);
  const CFileOperationJob otherSelected(CFileOperationJob::Copy, otherSelection, "/b", true);
  const CFileOperationJob otherType(CFileOperationJob::Copy, items, "/b", false);
  EXPECT_TRUE(job == &same);
  EXPECT_FALSE(job == &otherKind);
  EXPECT_FALSE(job == &otherDestination);
  EXPECT_FALSE(job == &otherSelected);
  EXPECT_FALSE(job == &otherType);
  EXPECT_FALSE(job == nullptr);

  // Kinds 1 and 4 share a text, and so do 3 and 6. The values 0 and 7 lie just outside the range
  // and give an empty string.
  static const struct
  {
    int kind;
    const char* text;
  } actions[] = {{1, "string 115"}, {2, "string 116"}, {3, "string 117"}, {4, "string 115"},
                 {5, "string 119"}, {6, "string 117"}, {0, ""},           {7, ""}};
  for (const auto& a : actions)
    EXPECT_EQ(a.text, CFileOperationJob::GetActionString(a.kind)) << a.kind;
}

class Completion : public IJobCallback
{
public:
  void OnJobComplete(unsigned int, bool success, CJob*) override
  {
    // Stored before done, so a thread that sees done set also reads the final result.
    result = success;
    done = true;
  }
  std::atomic<bool> done{false};
  std::atomic<bool> result{false};
};

// Reaches the bar from a service callback that captures nothing. It is set before the job is
// queued and cleared once the services are gone.
RecordingBar* g_bar = nullptr;

TEST_F(FileOperationJobTest, RunsInTheBackgroundWithABarOfItsOwn)
{
  const std::string f1 = m_tree.Write("src/f1", "background");
  CFileItemList items;
  AddItem(items, f1, false);

  RecordingBar bar;
  g_bar = &bar;
  // Held in an optional so that the replaced services can be withdrawn by reset() before the test
  // ends, while the bar still exists.
  std::optional<testsupport::CScopedServices<ProgressJobServices>> bars(std::in_place);
  bars->Update([](ProgressJobServices& jobs) {
    jobs.getProgressBar = [](const std::string& title) -> IProgressBarHandle* {
      g_bar->SetTitle(title);
      return g_bar;
    };
  });

  Completion completion;
  {
    // Limited to the inner block: the manager is destroyed before the services are withdrawn and
    // the bar is read.
    CJobManager manager(1000);
    // The manager takes over the job, which the test never deletes. An id of 0 would mean that it
    // was not accepted.
    ASSERT_NE(0u, manager.AddJob(new CFileOperationJob(CFileOperationJob::Copy, items,
                                                       m_tree.Path("dst"), true),
                                 &completion));
    // A job that never finishes ends in a failed assertion after 20 seconds instead of a hanging
    // test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!completion.done && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  bars.reset();
  g_bar = nullptr;

  ASSERT_TRUE(completion.done);
  EXPECT_TRUE(completion.result);
  EXPECT_EQ("string 115", bar.title);
  EXPECT_TRUE(bar.finished);
  EXPECT_EQ("background", TempTree::Read(m_tree.Path("dst/f1")));
}

} // namespace

TEST_F(FileOperationJobTest, NamesThatLeadOutOfTheDestinationStopThePlan)
{
  // Names from a dav listing are decoded first, so "%2e%2e" is ".." and "x%2f..%2f..%2fevil.txt"
  // holds separators; both stop the plan, while "a%20b.txt" becomes "a b.txt". A UPnP label of
  // ".." is refused as well. A local path is not decoded, so its percent signs stay part of an
  // ordinary name.
  struct
  {
    const char* listing;
    const char* path;
    const char* label;
    const char* target; // below dst; empty: the plan fails
  } const cases[] = {
      {"dav://127.0.0.1:1/d/", "dav://127.0.0.1:1/d/x%2f..%2f..%2fevil.txt", "", ""},
      {"dav://127.0.0.1:1/d/", "dav://127.0.0.1:1/d/%2e%2e", "", ""},
      {"dav://127.0.0.1:1/d/", "dav://127.0.0.1:1/d/a%20b.txt", "", "a b.txt"},
      {"upnp://device/", "upnp://device/1$2", "..", ""},
      {"", "/src/x%2f..%2fy", "", "x%2f..%2fy"},
  };
  for (const auto& c : cases)
  {
    CFileItemList items(c.listing);
    auto item = std::make_shared<CFileItem>(c.path, false);
    item->SetLabel(c.label);
    item->Select(true);
    items.Add(item);
    const Plan plan = Expand(CFileOperationJob::Copy, items, m_tree.Path("dst"));
    // An empty target in the table stands for a plan that must fail, any other for one that must
    // succeed.
    EXPECT_EQ(plan.ok, *c.target != '\0') << c.path;
    if (!plan.ok || plan.operations.empty())
      continue;
    EXPECT_EQ(m_tree.Path("dst/") + c.target, plan.operations[0].GetTarget()) << c.path;
  }
}
