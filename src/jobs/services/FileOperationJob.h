#pragma once

#include "core/StringSimilarity.h"
#include "filesystem/File.h"
#include "items/FileItemList.h"
#include "jobs/ProgressJob.h"

#include <cstdint>
#include <string>
#include <vector>

// Copies, moves, replaces and deletes files and folder trees over the virtual
// file system. The selected items are first expanded into a flat list of
// elementary operations, each weighted (bytes for copies), so that the reported
// percentage follows the amount of data moved. Runs once, on a job worker or on
// the caller's thread; the texts it keeps (current file, operation, speed) are
// written by that thread and meant to be read once the job has finished.
class CFileOperationJob : public CProgressJob
{
public:
  enum FileOperationKind : int
  {
    Copy = 1,
    Move = 2, // a rename where source and target share a drive, else copy then delete
    Delete = 3,
    Replace = 4, // copy, after emptying an existing target folder
    CreateFolder = 5,
    DeleteFolder = 6, // remove a folder that is empty by then
  };

  // What the copy routine hands back to an operation while a file is copied.
  struct CopyProgressContext
  {
    CFileOperationJob* job = nullptr;
    double current = 0.0; // percent done before this operation
    double weightUnit = 0.0; // percent per unit of weight
  };

  class CFileOperation : public XFILE::IFileCallback
  {
  public:
    CFileOperation(FileOperationKind kind, const std::string& source, const std::string& target,
                   int64_t weight);

    // Carries the operation out for job; current advances by its share.
    bool ExecuteOperation(CFileOperationJob* job, double& current, double weightUnit);
    // pContext is a CopyProgressContext; false stops the copy.
    bool OnFileCallback(void* pContext, int ipercent, float avgSpeed) override;

    FileOperationKind GetKind() const { return m_kind; }
    const std::string& GetSource() const { return m_source; }
    const std::string& GetTarget() const { return m_target; }
    int64_t GetWeight() const { return m_weight; }

  private:
    FileOperationKind m_kind;
    std::string m_source;
    std::string m_target; // empty when not needed
    int64_t m_weight;
  };
  using FileOperationList = std::vector<CFileOperation>;

  CFileOperationJob() = default;
  CFileOperationJob(FileOperationKind kind, const CFileItemList& items,
                    const std::string& destination, bool displayProgress = false, int heading = 0,
                    int line = 0);

  // Keeps a copy of every item of the list; only selected items are worked on.
  void SetFileOperation(FileOperationKind kind, const CFileItemList& items,
                        const std::string& destination);

  // True when every operation succeeded; an empty selection succeeds.
  bool DoWork() override;
  const char* GetType() const override { return m_displayProgress ? "filemanager" : ""; }
  bool operator==(const CJob* job) const override;

  // The localized action of a kind; "" for an unknown one.
  static std::string GetActionString(int kind);

  FileOperationKind GetKind() const { return m_kind; }
  const std::string& GetDestination() const { return m_destination; }
  const std::string& GetAverageSpeed() const { return m_avgSpeed; }
  const std::string& GetCurrentOperation() const { return m_currentOperation; }
  const std::string& GetCurrentFile() const { return m_currentFile; }
  // Localized string ids the owner shows when the job fails.
  int GetHeading() const { return m_heading; }
  int GetLine() const { return m_line; }

protected:
  // Expands the selected items of items into operations; false when a folder
  // could not be processed.
  static bool DoProcess(FileOperationKind kind, const CFileItemList& items,
                        const std::string& destination, FileOperationList& operations,
                        int64_t& totalWeight);
  static bool DoProcessFolder(FileOperationKind kind, const std::string& folderPath,
                              const std::string& target, FileOperationList& operations,
                              int64_t& totalWeight);
  static void AddFileOperation(FileOperationKind kind, const std::string& source,
                               const std::string& target, FileOperationList& operations,
                               int64_t& totalWeight);
  // Whether a move can be a rename: both paths on one drive.
  static bool CanRename(const std::string& source, const std::string& target);

private:
  FileOperationKind m_kind = Copy;
  CFileItemList m_items;
  std::string m_destination;
  std::string m_avgSpeed;
  std::string m_currentOperation;
  std::string m_currentFile;
  bool m_displayProgress = false;
  int m_heading = 0;
  int m_line = 0;
};
