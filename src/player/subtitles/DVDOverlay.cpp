/*
 * Handles the lifetime, copying and cropping of the reference-counted overlay records. A record
 * starts with one reference and deletes itself when Release drops the last; the destructors then
 * give up whatever that kind holds, be it pixel buffers, child overlays, a libass reference or a
 * list of text elements. Copies get their own buffers and elements, but share the render overlay
 * and the libass object by taking another reference.
 */
#include "player/subtitles/DVDOverlay.h"

#include "player/subtitles/DVDSubtitlesLibass.h"
#include "player/subtitles/Overlay.h"

#include <cstdlib>
#include <cstring>

CDVDOverlay::CDVDOverlay(const CDVDOverlay& source)
    : startTime(source.startTime), stopTime(source.stopTime), forced(source.forced),
      replace(source.replace),
      renderOverlay(source.renderOverlay ? source.renderOverlay->Acquire() : nullptr),
      type(source.type)
{}

CDVDOverlay::~CDVDOverlay()
{
  if (renderOverlay)
    renderOverlay->Release();
}

long CDVDOverlay::Release()
{
  // The result is kept in a local because the object may be gone by the return. Acquire-release
  // order makes the other holders' earlier writes visible to the thread that deletes.
  const long count = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0)
    delete this;
  return count;
}

void CDVDOverlay::SetRenderOverlay(OVERLAY::COverlay* overlay)
{
  if (renderOverlay)
    renderOverlay->Release();
  renderOverlay = overlay;
}

namespace
{

template<typename T>
T* CopyOf(const T* source, size_t count)
{
  if (!source || count == 0)
    return nullptr;
  // Must be malloc, as the image destructor releases these buffers with free.
  T* copy = static_cast<T*>(malloc(count * sizeof(T)));
  if (copy)
    memcpy(copy, source, count * sizeof(T));
  return copy;
}

} // namespace

CDVDOverlayImage::CDVDOverlayImage(const CDVDOverlayImage& source)
    : CDVDOverlay(source),
      data(CopyOf(source.data, static_cast<size_t>(source.linesize) * source.height)),
      linesize(source.linesize), palette(CopyOf(source.palette, source.paletteColors)),
      paletteColors(source.paletteColors), x(source.x), y(source.y), width(source.width),
      height(source.height), sourceWidth(source.sourceWidth), sourceHeight(source.sourceHeight)
{}

CDVDOverlayImage::CDVDOverlayImage(const CDVDOverlayImage& source, int cropX, int cropY,
                                   int cropWidth, int cropHeight)
    : CDVDOverlay(source), palette(CopyOf(source.palette, source.paletteColors)),
      paletteColors(source.paletteColors), x(cropX), y(cropY), width(cropWidth), height(cropHeight),
      sourceWidth(source.sourceWidth), sourceHeight(source.sourceHeight)
{
  // The crop uses the same coordinates as the source's x and y and must lie inside its image. A
  // crop at 110,60 of an image at 100,50 starts 10 rows down and 10 bytes in with a palette, 40
  // bytes in without one. Its rows are packed without padding.
  const int bytesPerPixel = source.palette ? 1 : 4;
  linesize = cropWidth * bytesPerPixel;
  if (linesize > 0 && cropHeight > 0)
  {
    data = static_cast<uint8_t*>(malloc(static_cast<size_t>(linesize) * cropHeight));
    for (int r = 0; data && r < cropHeight; ++r)
      memcpy(data + static_cast<size_t>(r) * linesize,
             source.data + static_cast<ptrdiff_t>(cropY - source.y + r) * source.linesize +
                 (cropX - source.x) * bytesPerPixel,
             linesize);
  }
  // The render of the whole image does not fit the crop.
  SetRenderOverlay(nullptr);
}

CDVDOverlayImage::~CDVDOverlayImage()
{
  free(data);
  free(palette);
}

CDVDOverlayGroup::~CDVDOverlayGroup()
{
  for (CDVDOverlay* overlay : overlays)
    overlay->Release();
}

CDVDOverlaySSA::CDVDOverlaySSA(CDVDSubtitlesLibass* libass)
    : CDVDOverlay(OverlayType::Ssa), libass(libass)
{
  if (libass)
    libass->Acquire();
  replace = true;
}

CDVDOverlaySSA::CDVDOverlaySSA(const CDVDOverlaySSA& source)
    : CDVDOverlay(source), libass(source.libass)
{
  if (libass)
    libass->Acquire();
}

CDVDOverlaySSA::~CDVDOverlaySSA()
{
  if (libass)
    libass->Release();
}

CDVDOverlayText::CElementText::CElementText(const char* text, int length)
    : CElement(ELEMENT_TYPE_TEXT)
{
  if (!text)
    return;
  // A length of zero or more copies exactly that many bytes, with no search for a terminator.
  if (length < 0)
    this->text = text;
  else
    this->text.assign(text, static_cast<size_t>(length));
}

CDVDOverlayText::CDVDOverlayText(const CDVDOverlayText& source) : CDVDOverlay(source)
{
  // Elements are rebuilt by kind, since each list deletes its own on destruction.
  for (const CElement* e = source.head; e; e = e->next)
  {
    if (e->elementType == ELEMENT_TYPE_TEXT)
      AddElement(new CElementText(static_cast<const CElementText*>(e)->text));
    else if (e->elementType == ELEMENT_TYPE_PROPERTY)
    {
      const auto* p = static_cast<const CElementProperty*>(e);
      AddElement(new CElementProperty(p->property, p->on));
    }
    else
      AddElement(new CElement(e->elementType));
  }
}

CDVDOverlayText::~CDVDOverlayText()
{
  while (head)
  {
    // The link is read first, because it goes with the deleted element.
    CElement* next = head->next;
    delete head;
    head = next;
  }
}

void CDVDOverlayText::AddElement(CElement* element)
{
  // Any old link is cut so that the new tail ends the list.
  element->next = nullptr;
  if (tail)
    tail->next = element;
  else
    head = element;
  tail = element;
}
