#pragma once

// What long work asks of whoever shows its progress; the progress dialogs
// implement it. Called on the working thread.
class IProgressCallback
{
public:
  virtual ~IProgressCallback() = default;
  // True when the user asked to stop.
  virtual bool Abort() = 0;
};
