#pragma once

#include "core/CriticalSection.h"
#include "gui/InfoLabelText.h"
#include "gui/controls/GUIImage.h"
#include "gui/engine/GUIControl.h"
#include "jobs/Job.h"

#include <string>
#include <vector>

// The skin's "multiimage": the pictures of a folder (listed on a job
// worker), of a skin bundle folder, or one picture, each shown for a time
// and cross-faded into the next, sorted or shuffled, once or in a loop.
// GUI thread, under the GUI lock, except the listing's completion, which
// comes on the job's worker.
class CGUIMultiImage : public CGUIControl, public IJobCallback
{
public:
  CGUIMultiImage(int parentID, int controlID, float posX, float posY, float width, float height,
                 const CTextureInfo& texture, unsigned int timePerImage, unsigned int fadeTime,
                 bool randomized, bool loop, unsigned int timeToPauseAtEnd);
  CGUIMultiImage(const CGUIMultiImage& from);
  ~CGUIMultiImage() override;
  CGUIMultiImage* Clone() const override { return new CGUIMultiImage(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction&) override { return false; }
  bool OnMessage(CGUIMessage& message) override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  bool IsDynamicallyAllocated() const override { return m_bDynamicResourceAlloc; }
  bool CanFocus() const override { return false; }
  void UpdateVisibility(const CGUIListItem* item = nullptr) override;
  void SetInvalid() override;
  std::string GetDescription() const override { return m_image.GetDescription(); }
  void UpdateInfo(const CGUIListItem* item = nullptr) override;

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

  void SetInfo(const CInfoLabelText& info);
  void SetAspectRatio(const CTextureAspect& aspect);

  const std::vector<std::string>& GetFiles() const { return m_files; }
  const CGUIImage& GetImage() const { return m_image; }

  // Lists one folder (or takes one picture) on a job worker.
  class CMultiImageJob : public CJob
  {
  public:
    explicit CMultiImageJob(const std::string& path) : m_path(path) {}
    bool DoWork() override;
    const char* GetType() const override { return "multiimage"; }

    std::vector<std::string> m_files;
    std::string m_path;
  };

protected:
  enum DirectoryStatus
  {
    Unloaded = 0,
    Loading = 1,
    Loaded = 2,
    Ready = 3,
  };

  void LoadDirectory();
  void OnDirectoryLoaded();
  void CancelLoading();

  CInfoLabelText m_texturePath;
  std::string m_currentPath;
  unsigned int m_currentImage = 0;
  // The picture timer runs on the frame times Process is given: the start is
  // taken on the first frame after a restart.
  unsigned int m_imageTimerStart = 0;
  bool m_imageTimerRunning = false;
  bool m_imageTimerRestart = false;
  unsigned int m_timePerImage;
  unsigned int m_timeToPauseAtEnd;
  bool m_randomized;
  bool m_loop;
  bool m_bDynamicResourceAlloc = false;
  std::vector<std::string> m_files;
  CGUIImage m_image;
  CCriticalSection m_section;
  DirectoryStatus m_directoryStatus = Unloaded;
  unsigned int m_jobID = 0;
};
