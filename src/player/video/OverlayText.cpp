/*
 * Turns a text record into GUI markup, lays it out with the configured subtitle font and draws it
 * at an anchor chosen by the alignment setting. The constructor fixes text, font and anchor;
 * PrepareRender then has to run before Render, because it wraps the text and sets the height that
 * both stacking and placement use. If no layout could be made, both calls do nothing.
 */
#include "player/video/OverlayText.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "gui/GraphicContext.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/Resolution.h"
#include "gui/lib/TransformMatrix.h"
#include "paths/PathUtils.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/video/VideoRenderServices.h"
#include "settings/Settings.h"

#include <algorithm>
#include <iterator>

namespace OVERLAY
{

namespace
{

constexpr uint32_t SubtitleColors[] = {
    0xFFFFFF00, 0xFFFFFFFF, 0xFF0099FF, 0xFF00FF00, 0xFFCCFF00, 0xFF00FFFF, 0xFFE5E5E5, 0xFFC0C0C0,
};

} // namespace

uint32_t COverlayText::SubtitleColor(int index)
{
  // The setting allows one value past the table: white, as the default.
  if (index < 0 || index >= static_cast<int>(std::size(SubtitleColors)))
    return SubtitleColors[1];
  return SubtitleColors[index];
}

// Joins the text elements with line breaks and skips other element types. Elements "Hi" and
// "<i>Yo</i>" become "Hi[CR][I]Yo[/I]".
std::string COverlayText::BuildText(const CDVDOverlayText* record)
{
  std::string text;
  for (const CDVDOverlayText::CElement* e = record->head; e; e = e->next)
    if (e->elementType == CDVDOverlayText::ELEMENT_TYPE_TEXT)
      text += static_cast<const CDVDOverlayText::CElementText*>(e)->text + "\n";
  // Trailing breaks go before the replacements; afterwards they would be [CR] marks and add empty
  // lines to the measured height.
  while (!text.empty() && text.back() == '\n')
    text.pop_back();

  // The order matters: whole closing tags precede their cut-off forms, or "</i>" would turn into
  // "[/I]>". The doubled backslashes match escapes written out as two characters in the subtitle
  // text.
  static const char* const replacements[][2] = {
      {"\\r", ""},     {"\r", ""},      {"\\n", "[CR]"},  {"\n", "[CR]"}, {"<br>", "[CR]"},
      {"\\N", "[CR]"}, {"<i>", "[I]"},  {"</i>", "[/I]"}, {"<b>", "[B]"}, {"</b>", "[/B]"},
      {"<u>", ""},     {"<p>", ""},     {"<P>", ""},      {"&nbsp;", ""}, {"</u>", ""},
      {"</i", "[/I]"}, {"</b", "[/B]"}, {"</u", ""},
  };
  for (const auto& r : replacements)
    TextUtils::Replace(text, r[0], r[1]);
  return text;
}

// A setting that does not name a .ttf file gives null. The user's font folder is tried first, then
// the one shipped with the application.
std::unique_ptr<ISubtitleTextLayout> COverlayText::GetSubtitleFontLayout()
{
  const CSettings& settings = CSettings::Get();
  const std::string font = settings.GetString("subtitles.font");
  if (!TextUtils::EndsWithNoCase(font, ".ttf"))
    return nullptr;
  std::string path = PathUtils::AddFileToFolder("special://home/media/Fonts/", font);
  if (!XFILE::CFile::Exists(path))
    path = PathUtils::AddFileToFolder("special://vrin/media/Fonts/", font);

  std::unique_ptr<ISubtitleTextLayout> layout =
      GetServices<VideoRenderServices>()->createSubtitleLayout(
          path, settings.GetInt("subtitles.height"), settings.GetInt("subtitles.style"),
          SubtitleColor(settings.GetInt("subtitles.color")));
  if (!layout)
    CLog::Log(LOGERROR,
              "CGUIWindowFullScreen::OnMessage(WINDOW_INIT) - Unable to load subtitle font");
  return layout;
}

COverlayText::COverlayText(const CDVDOverlayText* record)
{
  type = TypeText;
  pos = PositionRelative;
  m_text = BuildText(record);
  m_layout = GetSubtitleFontLayout();

  // The value is kept so that Render treats the anchor as top or bottom just as it was chosen
  // here, even if the setting changes meanwhile.
  m_subalign = CSettings::Get().GetInt("subtitles.align");
  switch (m_subalign)
  {
    // Zero offsets suffice, as the renderer supplies the view's centre and the calibrated subtitle
    // line.
    case 0:
      align = AlignSubtitle;
      x = 0.0f;
      y = 0.0f;
      break;
    case 1:
      align = AlignVideo;
      x = 0.5f;
      y = 1.0f;
      break;
    case 3:
      align = AlignVideo;
      x = 0.5f;
      y = 0.0f;
      break;
    case 4:
      align = AlignScreen;
      x = 0.5f;
      y = 0.0f;
      break;
    // This covers 2, the bottom of the screen, and values without a case of their own.
    default:
      align = AlignScreen;
      x = 0.5f;
      y = 1.0f;
      break;
  }
}

COverlayText::~COverlayText() = default;

void COverlayText::PrepareRender()
{
  if (!m_layout)
    return;
  const CDisplayResolution res = CGraphicContext::GetInstance().GetResInfo();
  // Lines wrap at 90 percent of the width inside the overscan, so 1920 allows 1728.
  m_layout->Update(m_text, 0.9f * static_cast<float>(res.overscan.right - res.overscan.left));
  m_layout->GetTextExtent(width, height);
}

void COverlayText::Render(OverlayRenderState& state)
{
  if (!m_layout)
    return;
  CGraphicContext& context = CGraphicContext::GetInstance();
  const CRect view = context.GetViewWindow();
  const CDisplayResolution res = context.GetResInfo();
  const int guiWidth = res.overscan.right - res.overscan.left;
  if (guiWidth <= 0 || view.Width() <= 0.0f)
    return;
  // Layout coordinates are GUI units, while state holds view pixels. A view 960 wide for a GUI
  // width of 1920 gives 0.5, so a point 480 pixels into the view becomes 960 units.
  const float scale = view.Width() / static_cast<float>(guiWidth);

  context.SetTransform(TransformMatrix::CreateTranslation(view.x1, view.y1) *
                       TransformMatrix::CreateScaler(scale, scale));
  const float tx = (state.x - view.x1) / scale;
  float ty = (state.y - view.y1) / scale;
  // These anchors mark the bottom edge of the text, but drawing starts from its top.
  if (m_subalign == 0 || m_subalign == 1 || m_subalign == 2)
    ty -= height;
  ty = std::max(ty, static_cast<float>(res.overscan.top));
  // The bottom limit comes last and wins, so text taller than the area runs over at the top.
  ty = std::min(ty, static_cast<float>(res.overscan.bottom) - height);
  m_layout->RenderOutlined(tx, ty);
  context.RemoveTransform();
}

} // namespace OVERLAY
