/*
 * Keeps a copy of one picture item, its "n/m" text and a change counter behind one mutex, and
 * answers label queries from them. SetCurrentSlide replaces the copy and may queue a job, which
 * loads the picture's tag on a worker and then writes it into the copy if the path still matches.
 * Each of these steps raises the counter, so a reader can poll it instead of comparing texts.
 * GetCondition uses none of this state: it asks the slideshow window directly and takes no lock.
 */
#include "pictures/windows/SlideshowInfo.h"

#include "core/TextUtils.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "jobs/JobManager.h"
#include "paths/PathUtils.h"
#include "pictures/PictureInfoTag.h"
#include "pictures/windows/GUIWindowSlideShow.h"

#include <memory>
#include <mutex>

namespace
{

constexpr int LabelFileName = 900;
constexpr int LabelPath = 901;
constexpr int LabelFileSize = 902;
constexpr int LabelFileDate = 903;
constexpr int LabelIndex = 904;

// Must be held for every use of Slide, SlideIndex and Changes. It is not recursive, so code that
// holds it must not call the public methods that take it.
std::mutex& Lock()
{
  static std::mutex lock;
  return lock;
}

std::unique_ptr<CFileItem>& Slide()
{
  static std::unique_ptr<CFileItem> slide;
  return slide;
}

// "n/m" of the current slide; the slideshow's own count would speak of
// another listing once the slideshow has closed.
std::string& SlideIndex()
{
  static std::string index;
  return index;
}

// Raised whenever what the labels say changes, so that a dialog showing
// them knows when to read them again.
unsigned int& Changes()
{
  static unsigned int changes = 0;
  return changes;
}

CGUIWindowSlideShow* Slideshow()
{
  return CGUIWindowManager::GetInstance().GetWindow<CGUIWindowSlideShow>(WindowSlideshow);
}

// Reads a picture's tag on a worker, since its file may be on a server that
// does not answer; the tag goes to the slide if that is still current.
class CSlideTagJob : public CJob
{
public:
  explicit CSlideTagJob(std::string path) : m_path(std::move(path)) {}

  bool DoWork() override
  {
    // Loaded into a local before the lock is taken, so a slow file does not block threads that ask
    // for labels.
    CPictureInfoTag read;
    if (!read.Load(m_path))
      return false;
    std::lock_guard lock(Lock());
    auto& slide = Slide();
    // The slide may have been reset or replaced during the read; the result is then dropped.
    if (!slide || slide->GetPath() != m_path)
      return false;
    CPictureInfoTag* tag = slide->GetPictureInfoTag();
    if (tag == nullptr || tag->Loaded())
      return false;
    *tag = read;
    ++Changes();
    return true;
  }
  const char* GetType() const override { return "slidetag"; }

private:
  const std::string m_path;
};

} // namespace

void CSlideshowInfo::SetCurrentSlide(const CFileItem& item, int position, int count, bool readTag)
{
  std::lock_guard lock(Lock());
  // Position 3 of 12 gives "3/12"; position 0, or 13 of 12, gives an empty text.
  std::string index = count > 0 && position > 0 && position <= count
                          ? std::to_string(position) + "/" + std::to_string(count)
                          : std::string();
  if (index != SlideIndex())
  {
    SlideIndex() = std::move(index);
    ++Changes();
  }
  auto& slide = Slide();
  // The same path again keeps the copy with any tag already read into it; only the index above can
  // change.
  if (slide && slide->GetPath() == item.GetPath())
    return;
  slide = std::make_unique<CFileItem>(item);
  ++Changes();
  if (readTag && !slide->IsVideo())
  {
    const CPictureInfoTag* tag = slide->GetPictureInfoTag();
    if (tag == nullptr || tag->Loaded())
      return;
    auto* job = new CSlideTagJob(slide->GetPath());
    // A stopped manager leaves the job with us.
    if (CJobManager::GetInstance().AddJob(job, nullptr, JobPriority::High) == 0)
      delete job;
  }
}

void CSlideshowInfo::ResetCurrentSlide()
{
  std::lock_guard lock(Lock());
  // A tag job still running finds no slide afterwards and drops its result.
  Slide().reset();
  SlideIndex().clear();
  ++Changes();
}

// Compare the result with an earlier one for inequality only: the unsigned counter wraps round to
// 0.
unsigned int CSlideshowInfo::CurrentSlideChanges()
{
  std::lock_guard lock(Lock());
  return Changes();
}

std::string CSlideshowInfo::GetLabel(int info)
{
  std::lock_guard lock(Lock());
  const auto& slide = Slide();
  if (!slide)
    return std::string();
  // These five come from the item itself and so work before, or without, a tag.
  switch (info)
  {
    case LabelFileName:
      return PathUtils::GetFileName(slide->GetPath());
    case LabelPath:
      return slide->GetPath();
    case LabelFileSize:
      return slide->m_dwSize > 0 ? TextUtils::SizeToString(slide->m_dwSize) : std::string();
    case LabelFileDate:
      return slide->m_dateTime.IsValid() ? slide->m_dateTime.GetAsLocalizedDateTime()
                                         : std::string();
    case LabelIndex:
      return SlideIndex();
    default:
      break;
  }
  if (info < GUIINFO::SLIDESHOW_LABELS_START || info > GUIINFO::SLIDESHOW_LABELS_END)
    return std::string();
  const CPictureInfoTag* tag = static_cast<const CFileItem&>(*slide).GetPictureInfoTag();
  return tag != nullptr ? tag->GetInfo(info) : std::string();
}

bool CSlideshowInfo::GetCondition(int info)
{
  const CGUIWindowSlideShow* slideshow = Slideshow();
  if (slideshow == nullptr)
    return false;
  switch (info)
  {
    case GUIINFO::SLIDESHOW_IS_ACTIVE:
      return CGUIWindowManager::GetInstance().IsWindowActive(WindowSlideshow);
    case GUIINFO::SLIDESHOW_IS_PAUSED:
      return slideshow->IsPaused();
    case GUIINFO::SLIDESHOW_IS_RANDOM:
      return slideshow->IsShuffled();
    default:
      return false;
  }
}
