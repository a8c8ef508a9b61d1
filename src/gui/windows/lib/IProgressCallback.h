#pragma once

// What long work asks of whoever shows its progress; the progress dialogs
// implement it. Called on the working thread.
class IProgressCallback
{
public:
  virtual ~IProgressCallback() = default;
  // True when the user asked to stop.
  virtual bool Abort() = 0;
  // The number of steps of the work, and one or more steps done. Nothing by
  // default, for callers that only ask whether to stop.
  virtual void SetProgressMaximum(int /*maximum*/) {}
  virtual void AdvanceProgress(int /*steps*/) {}
};
