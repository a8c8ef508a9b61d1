#include "pictures/windows/SlideshowInfo.h"

#include "core/TextUtils.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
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

CGUIWindowSlideShow* Slideshow()
{
  return CGUIWindowManager::GetInstance().GetWindow<CGUIWindowSlideShow>(WindowSlideshow);
}

} // namespace

void CSlideshowInfo::SetCurrentSlide(const CFileItem& item, int position, int count, bool readTag)
{
  std::lock_guard lock(Lock());
  SlideIndex() = count > 0 && position > 0 && position <= count
                     ? std::to_string(position) + "/" + std::to_string(count)
                     : std::string();
  auto& slide = Slide();
  if (slide && slide->GetPath() == item.GetPath())
    return;
  slide = std::make_unique<CFileItem>(item);
  if (readTag && !slide->IsVideo())
  {
    CPictureInfoTag* tag = slide->GetPictureInfoTag();
    if (tag != nullptr && !tag->Loaded())
      tag->Load(slide->GetPath());
  }
}

void CSlideshowInfo::ResetCurrentSlide()
{
  std::lock_guard lock(Lock());
  Slide().reset();
  SlideIndex().clear();
}

std::string CSlideshowInfo::CurrentSlidePath()
{
  std::lock_guard lock(Lock());
  return Slide() ? Slide()->GetPath() : std::string();
}

std::string CSlideshowInfo::GetLabel(int info)
{
  std::lock_guard lock(Lock());
  const auto& slide = Slide();
  if (!slide)
    return std::string();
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
