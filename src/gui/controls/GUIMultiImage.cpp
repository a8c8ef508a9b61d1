#include "gui/controls/GUIMultiImage.h"

#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/ImageFileServices.h"
#include "gui/GraphicContext.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/JobManager.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "rendering/gui/TextureManager.h"

#include <algorithm>
#include <random>
#include <string_view>

namespace
{

// Listing flags 2 and 8: archives stay files, and no folder is made of a file.
constexpr int ListingFlags = XFILE::LIST_NO_FILE_FOLDERS | 0x08;

bool IsPictureItem(const CFileItem& item)
{
  return item.IsPicture() || TextUtils::StartsWithNoCase(item.GetMimeType(), "image/");
}

// The texture cache holds a copy of the image under another path.
bool HasCachedImage(const std::string& url)
{
  const std::string cached = GetServices<ImageFileServices>()->lookupCachedImage(url);
  return !cached.empty() && cached != url;
}

} // namespace

CGUIMultiImage::CGUIMultiImage(int parentID, int controlID, float posX, float posY, float width,
                               float height, const CTextureInfo& texture, unsigned int timePerImage,
                               unsigned int fadeTime, bool randomized, bool loop,
                               unsigned int timeToPauseAtEnd)
    : CGUIControl(parentID, controlID, posX, posY, width, height),
      m_timePerImage(timePerImage + fadeTime), m_timeToPauseAtEnd(timeToPauseAtEnd),
      m_randomized(randomized), m_loop(loop), m_image(0, 0, posX, posY, width, height, texture)
{
  m_image.SetCrossFade(fadeTime);
  ControlType = GuiControlMultiImage;
}

CGUIMultiImage::CGUIMultiImage(const CGUIMultiImage& from)
    : CGUIControl(from), m_texturePath(from.m_texturePath), m_timePerImage(from.m_timePerImage),
      m_timeToPauseAtEnd(from.m_timeToPauseAtEnd), m_randomized(from.m_randomized),
      m_loop(from.m_loop), m_image(from.m_image)
{
  if (m_texturePath.IsPlainText())
    m_currentPath = m_texturePath.GetLabel(WindowInvalid);
  ControlType = GuiControlMultiImage;
}

CGUIMultiImage::~CGUIMultiImage()
{
  CancelLoading();
}

void CGUIMultiImage::SetInfo(const CInfoLabelText& info)
{
  m_texturePath = info;
  if (m_texturePath.IsPlainText())
    m_currentPath = m_texturePath.GetLabel(WindowInvalid);
}

void CGUIMultiImage::SetAspectRatio(const CTextureAspect& aspect)
{
  m_image.SetAspectRatio(aspect);
}

void CGUIMultiImage::UpdateVisibility(const CGUIListItem* item)
{
  CGUIControl::UpdateVisibility(item);

  if (IsVisible() || m_visible == Delayed)
  {
    if (m_directoryStatus == Unloaded)
      LoadDirectory();
    if (!m_bAllocated)
      AllocResources();
    if (m_directoryStatus == Loaded)
      OnDirectoryLoaded();
    return;
  }
  if (m_bDynamicResourceAlloc && m_bAllocated)
    FreeResources(false);
}

void CGUIMultiImage::UpdateInfo(const CGUIListItem* item)
{
  if (m_texturePath.IsPlainText())
    return;
  const std::string& path = item ? m_texturePath.GetItemLabel(item, true)
                                 : m_texturePath.GetLabel(GetParentID());
  if (path.empty() || path == m_currentPath)
    return;
  m_currentPath = path;
  CancelLoading();
}

void CGUIMultiImage::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (m_imageTimerRestart)
  {
    m_imageTimerStart = currentTime;
    m_imageTimerRunning = true;
    m_imageTimerRestart = false;
  }

  if (m_directoryStatus == Ready && !m_files.empty())
  {
    unsigned int next = m_currentImage + 1;
    if (next >= m_files.size())
      next = m_loop ? 0 : m_currentImage;
    if (next != m_currentImage)
    {
      const unsigned int showFor = m_timePerImage + (next == 0 ? m_timeToPauseAtEnd : 0);
      if (m_imageTimerRunning &&
          static_cast<float>(currentTime - m_imageTimerStart) > static_cast<float>(showFor))
      {
        m_currentImage = next;
        m_image.SetFileName(m_files[next], false, true);
        MarkDirtyRegion();
        m_imageTimerStart = currentTime;
      }
    }
  }

  CGraphicContext& context = CGraphicContext::GetInstance();
  if (context.SetClipRegion(m_posX, m_posY, m_width, m_height))
  {
    const CInfoColor before = m_image.GetColorDiffuse();
    m_image.SetColorDiffuse(m_diffuseColor);
    if (before != m_diffuseColor)
      MarkDirtyRegion();
    m_image.DoProcess(currentTime, dirtyregions);
    context.RestoreClipRegion();
  }
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUIMultiImage::Render()
{
  m_image.Render();
  CGUIControl::Render();
}

bool CGUIMultiImage::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgRefreshThumbs)
  {
    if (!m_texturePath.IsPlainText())
      FreeResources(false);
    return true;
  }
  return CGUIControl::OnMessage(message);
}

void CGUIMultiImage::AllocResources()
{
  FreeResources(false);
  CGUIControl::AllocResources();
  if (m_directoryStatus == Unloaded)
    LoadDirectory();
}

void CGUIMultiImage::FreeResources(bool immediately)
{
  m_image.FreeResources(immediately);
  m_currentImage = 0;
  CancelLoading();
  m_files.clear();
  CGUIControl::FreeResources(immediately);
}

void CGUIMultiImage::DynamicResourceAlloc(bool allocateDynamically)
{
  m_bDynamicResourceAlloc = allocateDynamically;
}

void CGUIMultiImage::SetInvalid()
{
  m_image.SetInvalid();
  CGUIControl::SetInvalid();
}

void CGUIMultiImage::LoadDirectory()
{
  m_files.clear();
  if (m_currentPath.empty())
    return;

  // A single picture, or a folder of the skin's bundles, needs no worker.
  const CFileItem item(m_currentPath, false);
  if (item.IsPicture() || HasCachedImage(m_currentPath))
    m_files.push_back(m_currentPath);
  else
    CGUITextureManager::GetInstance().GetBundleTexturesFromPath(m_currentPath, m_files);
  if (!m_files.empty())
  {
    OnDirectoryLoaded();
    return;
  }

  CScopedLock lock(m_section);
  m_directoryStatus = Loading;
  m_jobID = CJobManager::GetInstance().AddJob(new CMultiImageJob(m_currentPath), this,
                                              JobPriority::Normal);
}

void CGUIMultiImage::OnDirectoryLoaded()
{
  if (m_randomized)
  {
    static std::mt19937 generator{std::random_device{}()};
    for (std::size_t i = 1; i < m_files.size(); ++i)
    {
      std::uniform_int_distribution<std::size_t> pick(0, i);
      std::swap(m_files[i], m_files[pick(generator)]);
    }
  }
  else
    std::sort(m_files.begin(), m_files.end());

  {
    CScopedLock lock(m_section);
    m_directoryStatus = Ready;
  }
  m_imageTimerRestart = true;
  m_currentImage = 0;
  m_image.SetFileName(m_files.empty() ? "" : m_files[0], false, true);
}

void CGUIMultiImage::CancelLoading()
{
  unsigned int cancelled = 0;
  {
    CScopedLock lock(m_section);
    if (m_directoryStatus == Loading)
    {
      CJobManager::GetInstance().CancelJob(m_jobID);
      cancelled = m_jobID;
    }
    m_jobID = 0;
    m_directoryStatus = Unloaded;
  }
  // A completion already under way on a worker must end before this control
  // may go: it would otherwise reach a destroyed one.
  if (cancelled)
    CJobManager::GetInstance().WaitForCallbacks(this);
}

void CGUIMultiImage::OnJobComplete(unsigned int /*jobID*/, bool /*success*/, CJob* job)
{
  CScopedLock lock(m_section);
  if (m_directoryStatus != Loading ||
      std::string_view(job->GetType()).substr(0, 10) != "multiimage")
    return;
  m_files = static_cast<CMultiImageJob*>(job)->m_files;
  m_directoryStatus = Loaded;
}

bool CGUIMultiImage::CMultiImageJob::DoWork()
{
  CFileItem item(m_path, false);
  item.FillInMimeType();
  if (IsPictureItem(item))
  {
    m_files.push_back(m_path);
    return true;
  }

  std::string folder = CGUITextureManager::GetInstance().GetTexturePath(m_path, true);
  if (folder.empty())
    return true;
  PathUtils::AddSlashAtEnd(folder);
  CFileItemList items;
  XFILE::CDirectory::GetDirectory(
      folder, items, GetServices<PathServices>()->getPictureExtensions().Text() + "|.tbn|.dds",
      ListingFlags);
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr listed = items.Get(i);
    if (IsPictureItem(*listed))
      m_files.push_back(listed->GetPath());
  }
  return true;
}
