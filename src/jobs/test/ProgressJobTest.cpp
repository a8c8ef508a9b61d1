#include "jobs/ProgressJob.h"
#include "jobs/ProgressJobServices.h"
#include "testsupport/ScopedServices.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Logs its changing calls in order as short texts, so that a test can compare a whole sequence at
// once. The open state follows Open and Close, while canceled is set by the test to play the user.
class RecordingDialog : public IProgressDialog
{
public:
  std::vector<std::string> calls;
  std::string heading;
  std::string text;
  int percentage = 0;
  bool running = false;
  bool canceled = false;

  void SetHeading(const std::string& value) override
  {
    heading = value;
    calls.push_back("heading");
  }
  void SetText(const std::string& value) override
  {
    text = value;
    calls.push_back("text");
  }
  void Open(const std::string& param) override
  {
    running = true;
    calls.push_back("open:" + param);
  }
  void ShowProgressBar(bool show) override { calls.push_back(show ? "bar:on" : "bar:off"); }
  void SetPercentage(int value) override
  {
    percentage = value;
    calls.push_back("percent:" + std::to_string(value));
  }
  int GetPercentage() const override { return percentage; }
  void Progress() override { calls.push_back("frame"); }
  bool IsCanceled() const override { return canceled; }
  bool IsDialogRunning() const override { return running; }
  void Close(bool force, int next, bool sound, bool wait) override
  {
    running = false;
    // The four arguments become digits: force false, next 0, sound true and wait true give
    // "close:0011".
    calls.push_back("close:" + std::to_string(force) + std::to_string(next) +
                    std::to_string(sound) + std::to_string(wait));
  }
};

class RecordingBar : public IProgressBarHandle
{
public:
  std::string title;
  std::string text;
  // A value no percentage takes, so an untouched bar can be told from one set to 0.
  float percentage = -1.0f;
  int finished = 0;

  void SetTitle(const std::string& value) override { title = value; }
  void SetText(const std::string& value) override { text = value; }
  void SetPercentage(float value) override { percentage = value; }
  void MarkFinished() override { ++finished; }
};

class StepJob : public CProgressJob
{
public:
  std::function<bool(StepJob&)> work;
  bool DoWork() override { return work ? work(*this) : true; }
};

// FindDialog takes no arguments and reads this instead; null stands for a program without a
// progress dialog.
RecordingDialog* g_dialog = nullptr;
IProgressDialog* FindDialog()
{
  return g_dialog;
}

TEST(ProgressJobTest, BarPercentagesFromSteps)
{
  struct Case
  {
    int current;
    int total;
    float expected;
  };
  // 1 of 4 is 25. With 0 of 0 the bar is not touched and keeps its -1, but 5 of 0 counts as
  // complete, and 9 of 3 is held at 100 instead of 300.
  const Case cases[] = {{1, 4, 25.0f}, {0, 0, -1.0f}, {5, 0, 100.0f}, {9, 3, 100.0f}};
  for (const Case& c : cases)
  {
    RecordingBar bar;
    StepJob job;
    job.SetProgressIndicators(&bar, nullptr);
    job.SetProgress(c.current, c.total);
    EXPECT_EQ(c.expected, bar.percentage) << c.current << "/" << c.total;
  }
}

TEST(ProgressJobTest, DisplayFlagsAreHonoured)
{
  RecordingDialog dialog;
  RecordingBar bar;
  {
    StepJob job;
    // With both flags off neither the setters nor the job's destructor may reach the bar or the
    // dialog.
    job.SetProgressIndicators(&bar, &dialog, false, false);
    job.SetTitle("title");
    job.SetText("text");
    job.SetProgress(50.0f);
  }
  EXPECT_TRUE(bar.title.empty() && bar.text.empty());
  EXPECT_EQ(-1.0f, bar.percentage);
  EXPECT_EQ(0, bar.finished) << "a bar is finished only with update progress";
  EXPECT_TRUE(dialog.calls.empty());

  // A finished bar is forgotten, so it is finished once.
  {
    StepJob job;
    job.SetProgressIndicators(&bar, nullptr);
    job.SetTitle("title");
    // The destructor comes right after this and would finish the bar a second time if the job
    // still held it.
    job.MarkFinished();
  }
  EXPECT_EQ("title", bar.title);
  EXPECT_EQ(1, bar.finished);
}

TEST(ProgressJobTest, LentDialogClosesOnlyWithAutoClose)
{
  for (const bool autoClose : {true, false})
  {
    RecordingDialog dialog;
    // Set directly, as if someone else had opened the dialog before lending it; no open is logged.
    dialog.running = true;
    {
      StepJob job;
      job.SetProgressIndicators(nullptr, &dialog);
      job.SetAutoClose(autoClose);
    }
    EXPECT_EQ(!autoClose, dialog.running) << autoClose;
    if (autoClose)
    {
      EXPECT_EQ("close:0011", dialog.calls.back());
    }
  }
}

TEST(ProgressJobTest, DoModalShowsTheDialogWhileTheJobRuns)
{
  RecordingDialog dialog;
  StepJob job;
  g_dialog = nullptr;
  testsupport::CScopedServices<ProgressJobServices> dialogs;
  dialogs.Update([](ProgressJobServices& jobs) { jobs.getProgressDialog = &FindDialog; });
  bool ran = false;
  job.work = [&](StepJob& self) {
    ran = true;
    EXPECT_TRUE(self.IsModal());
    self.SetTitle("copying");
    // 12.2 and 12.9 both become 13 on the dialog, so a single "percent:13" is expected for the two
    // calls.
    self.SetProgress(12.2f);
    self.SetProgress(12.9f); // same whole percentage: no frame
    EXPECT_FALSE(self.ShouldCancel(5, 0)) << "no manager, not cancelled";
    return true;
  };
  // Without a dialog DoModal gives up before the work is called. The same job can still be run
  // afterwards, as the second call shows.
  EXPECT_FALSE(job.DoModal()) << "no dialog to show";
  EXPECT_FALSE(ran);

  g_dialog = &dialog;
  EXPECT_TRUE(job.DoModal());
  EXPECT_TRUE(ran);
  EXPECT_FALSE(job.IsModal());
  // The heading comes first, so the dialog is not opened before the work has set its title. Each
  // new percentage is followed by one frame, and 100 is shown before the close.
  const std::vector<std::string> expected = {"heading", "open:",       "bar:on", "percent:13",
                                             "frame",   "percent:100", "frame",  "close:0011"};
  EXPECT_EQ(expected, dialog.calls);
  EXPECT_EQ("copying", dialog.heading);

  dialog.canceled = true;
  // The job still asks the dialog after DoModal has returned, and a cancel there is enough without
  // a manager.
  EXPECT_TRUE(job.ShouldCancel(1, 2));
  // The dialog lives on this stack, so the global must not keep its address.
  g_dialog = nullptr;
}

} // namespace
