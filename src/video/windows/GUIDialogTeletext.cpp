/*
 * Shows the decoder's teletext page as one screen quad and drives its fade. Opening creates the
 * decoder and a texture of the same size; Render then lets the decoder update, moves the fade one
 * step, copies a changed page into the texture and draws it. Actions go to the decoder first, and
 * those it does not handle go to the base dialog. Going back only sets m_closing, so the window
 * stays up while Render fades the page out and then closes it.
 */
#include "video/windows/GUIDialogTeletext.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "gui/GraphicContext.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "rendering/TextureDX.h"
#include "rendering/gui/GUITextureD3D.h"
#include "rendering/lib/TextureFormat.h"
#include "settings/Settings.h"
#include "video/windows/ITeletextDecoder.h"
#include "video/windows/VideoWindowsServices.h"

#include <algorithm>

int CGUIDialogTeletext::teletextFade = 0;

CGUIDialogTeletext::CGUIDialogTeletext()
    : CGUIDialog(WindowDialogOsdTeletext, "", DialogModalityType::BLOCKING_MODAL)
{
  // Above nearly every other window.
  m_layerOrder = 2147483644;
}

CGUIDialogTeletext::~CGUIDialogTeletext()
{
  m_decoder.reset();
}

uint32_t CGUIDialogTeletext::FadeColour(int fade)
{
  // Percent to an alpha byte, with the fraction cut off: 100 gives 255, 50 gives 127 and so
  // 0x7FFFFFFF. The colour bits stay white, so only the opacity of the page changes.
  const auto alpha = static_cast<uint32_t>(static_cast<float>(fade) * 2.55f);
  return (alpha << 24) | 0xFFFFFF;
}

bool CGUIDialogTeletext::OnAction(const CAction& action)
{
  if (m_decoder && m_decoder->HandleAction(action))
  {
    MarkDirtyRegion();
    return true;
  }
  return CGUIDialog::OnAction(action);
}

bool CGUIDialogTeletext::OnBackAction()
{
  m_closing = true;
  MarkDirtyRegion();
  return true;
}

bool CGUIDialogTeletext::OnMessage(CGUIMessage& message)
{
  // Without cached teletext the base never receives the message; the user gets the toast instead
  // of an empty page.
  if (message.GetMessage() == GuiMsgWindowInit &&
      !GetServices<VideoWindowsServices>()->hasTeletextCache())
  {
    Close();
    CGUIDialogKaiToast::QueueNotification(
        CGUIDialogKaiToast::Info, GetServices<LocalizedStringServices>()->getLocalizedString(23049),
        "", 1500, false, 1000);
    return true;
  }
  // m_pageRect holds final screen coordinates, so it has to be worked out again when the windows
  // are invalidated.
  if (message.GetMessage() == GuiMsgNotifyAll && message.GetParam1() == GuiMsgInvalidate)
    SetCoordinates();
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogTeletext::OnInitWindow()
{
  teletextFade = 0;
  m_closing = false;
  m_openFailed = false;
  // There is no skin file to load, so the flag is set by hand here and taken back in
  // OnDeinitWindow.
  m_isLoaded = true;

  SetCoordinates();

  m_decoder = GetServices<VideoWindowsServices>()->createTeletextDecoder();
  if (!m_decoder || !m_decoder->InitDecoder())
  {
    CLog::Log(LOGERROR, "%s: failed to init teletext decoder", "CGUIDialogTeletext::OnInitWindow");
    m_openFailed = true;
    Close();
  }

  const int width = m_decoder ? m_decoder->GetWidth() : 0;
  const int height = m_decoder ? m_decoder->GetHeight() : 0;
  if (width > 0 && height > 0)
  {
    m_pageTexture = std::make_unique<CDXTexture>(static_cast<unsigned int>(width),
                                                 static_cast<unsigned int>(height), FMT_A8R8G8B8);
    // A texture without pixel memory is dropped, so a non-null m_pageTexture means one that can be
    // filled and drawn.
    if (m_pageTexture->GetPixels() == nullptr)
      m_pageTexture.reset();
  }
  if (!m_pageTexture)
  {
    CLog::Log(LOGERROR, "%s: failed to create texture", "CGUIDialogTeletext::OnInitWindow");
    m_openFailed = true;
    Close();
  }

  CGUIDialog::OnInitWindow();
}

void CGUIDialogTeletext::OnDeinitWindow(int nextWindowID)
{
  m_isLoaded = false;
  // The decoder is ended before it is destroyed, also when its InitDecoder had failed.
  if (m_decoder)
    m_decoder->EndDecoder();
  m_decoder.reset();
  m_pageTexture.reset();
  CGUIDialog::OnDeinitWindow(nextWindowID);
}

void CGUIDialogTeletext::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // A close asked for while opening comes before the dialog is active and
  // would leave it up with nothing to show.
  if (m_openFailed && IsDialogRunning())
  {
    m_openFailed = false;
    Close();
  }
  CGUIDialog::Process(currentTime, dirtyregions);
  // Set after the base call so that the page's rectangle is the value that stands.
  m_renderRegion = m_pageRect;
}

bool CGUIDialogTeletext::PageFitsBuffer() const
{
  // 64-bit values keep the product below from overflowing an int. With offset 10, height 500 and
  // width 700 the buffer must hold at least 510 * 700 = 357000 pixels.
  const int64_t width = m_decoder->GetWidth();
  const int64_t height = m_decoder->GetHeight();
  const int64_t offset = m_decoder->GetVerticalOffset();
  if (width <= 0 || height <= 0 || offset < 0 || m_decoder->GetTextureBuffer() == nullptr)
    return false;
  if (m_pageTexture->GetWidth() != width || m_pageTexture->GetHeight() != height)
    return false;
  return (offset + height) * width <= m_decoder->GetTextureBufferSize();
}

void CGUIDialogTeletext::Render()
{
  if (!m_pageTexture)
  {
    CLog::Log(LOGERROR, "CGUITeletextBox::Render called without texture");
    return;
  }
  if (m_decoder)
    m_decoder->RenderingUpdate();

  // Steps are per rendered frame, not per time: 20 frames from 0 to 100, and 10 back to 0. Each
  // step marks the region dirty to get the next frame drawn.
  if (!m_closing && teletextFade < 100)
  {
    teletextFade = std::min(100, teletextFade + 5);
    MarkDirtyRegion();
  }
  else if (m_closing && teletextFade > 0)
  {
    teletextFade = std::max(0, teletextFade - 10);
    MarkDirtyRegion();
    if (teletextFade == 0)
      Close();
  }

  if (!m_closing && m_decoder && m_decoder->NeedRendering() && PageFitsBuffer())
  {
    const unsigned int width = m_pageTexture->GetWidth();
    // Skips the rows above the visible page; PageFitsBuffer has just ruled out a negative offset
    // and a read past the end.
    const unsigned int start = width * static_cast<unsigned int>(m_decoder->GetVerticalOffset());
    m_pageTexture->Update(
        width, m_pageTexture->GetHeight(), width * 4, FMT_A8R8G8B8,
        reinterpret_cast<const unsigned char*>(m_decoder->GetTextureBuffer() + start), false);
    // Cleared only after the copy, so a page that did not fit keeps its request for a later frame.
    m_decoder->SetNeedRendering(false);
    MarkDirtyRegion();
  }

  CGUITextureD3D::DrawQuad(m_pageRect, FadeColour(teletextFade), m_pageTexture.get());
  CGUIDialog::Render();
}

void CGUIDialogTeletext::SetCoordinates()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetScalingResolution(m_skinResolution, m_scaleToScreen);
  float left = context.ScaleFinalXCoord(0.0f, 0.0f);
  float top = context.ScaleFinalYCoord(0.0f, 0.0f);
  float right = context.ScaleFinalXCoord(static_cast<float>(m_skinResolution.width), 0.0f);
  float bottom = context.ScaleFinalYCoord(0.0f, static_cast<float>(m_skinResolution.height));

  if (CSettings::Get().GetBool(CSettings::SETTING_VIDEOPLAYER_TELETEXTSCALE))
  {
    const float width = right - left;
    const float height = bottom - top;
    // Compares the area with 4:3 to choose the side to shrink. For 1920x1080 from the origin, 480
    // > 360, so the page becomes 1440 wide, from 240 to 1680. For 1000x1000 it becomes 750 high,
    // from 125 to 875.
    if (width / 4.0f > height / 3.0f)
    {
      left = (width - height * 4.0f / 3.0f) / 2.0f;
      right = width - left;
    }
    else
    {
      top = (height - width * 3.0f / 4.0f) / 2.0f;
      bottom = height - top;
    }
  }

  m_pageRect = CRect(left, top, right, bottom);
  MarkDirtyRegion();
}
