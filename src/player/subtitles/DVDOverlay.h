#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace OVERLAY
{
class COverlay;
}
class CDVDSubtitlesLibass;

enum class OverlayType : int32_t
{
  None = -1,
  Spu = 1,
  Text = 2,
  Image = 3,
  Ssa = 4,
  Group = 5,
};

// One decoded subtitle or menu graphic with the span in which it shows. The
// decoders, the subtitle player, the container and the renderer each hold a
// reference; only the count changes once a record is handed on.
class CDVDOverlay
{
public:
  explicit CDVDOverlay(OverlayType type) : type(type) {}
  CDVDOverlay& operator=(const CDVDOverlay&) = delete;
  virtual ~CDVDOverlay();

  // Kinds whose content is never changed once made share themselves.
  virtual CDVDOverlay* Clone() { return Acquire(); }

  CDVDOverlay* Acquire()
  {
    m_refs.fetch_add(1, std::memory_order_relaxed);
    return this;
  }
  long Release();
  static long Release(CDVDOverlay* overlay) { return overlay->Release(); }
  // Only a holder that compares against 1 (am I the only one?) may rely on it.
  long References() const { return m_refs.load(std::memory_order_acquire); }

  bool IsOverlayType(OverlayType t) const { return type == t; }
  OverlayType Type() const { return type; }

  // Takes over the caller's reference.
  void SetRenderOverlay(OVERLAY::COverlay* overlay);

  double startTime = 0.0;
  // 0: no stop time known.
  double stopTime = 0.0;
  bool forced = false;
  bool replace = false;
  OVERLAY::COverlay* renderOverlay = nullptr;

protected:
  // Base fields and a new reference on the render overlay; the count starts over.
  CDVDOverlay(const CDVDOverlay& source);

private:
  OverlayType type;
  std::atomic<long> m_refs{1};
};

// A bitmap: one palette index a pixel, or four bytes of colour without a palette.
class CDVDOverlayImage : public CDVDOverlay
{
public:
  CDVDOverlayImage() : CDVDOverlay(OverlayType::Image) {}
  CDVDOverlayImage(const CDVDOverlayImage& source);
  CDVDOverlayImage(const CDVDOverlayImage& source, int cropX, int cropY, int cropWidth,
                   int cropHeight);
  ~CDVDOverlayImage() override;

  CDVDOverlay* Clone() override { return new CDVDOverlayImage(*this); }

  uint8_t* data = nullptr;
  int linesize = 0;
  // 0xAARRGGBB in a native word.
  uint32_t* palette = nullptr;
  int paletteColors = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int sourceWidth = 0;
  int sourceHeight = 0;
};

class CDVDOverlayGroup : public CDVDOverlay
{
public:
  CDVDOverlayGroup() : CDVDOverlay(OverlayType::Group) {}
  CDVDOverlayGroup(const CDVDOverlayGroup&) = delete;
  ~CDVDOverlayGroup() override;

  // One reference each.
  std::vector<CDVDOverlay*> overlays;
};

class CDVDOverlaySSA : public CDVDOverlay
{
public:
  explicit CDVDOverlaySSA(CDVDSubtitlesLibass* libass);
  CDVDOverlaySSA(const CDVDOverlaySSA& source);
  ~CDVDOverlaySSA() override;

  CDVDOverlay* Clone() override { return new CDVDOverlaySSA(*this); }

  CDVDSubtitlesLibass* libass = nullptr;
};

class CDVDOverlayText : public CDVDOverlay
{
public:
  enum ElementType
  {
    ELEMENT_TYPE_TEXT = 1,
    ELEMENT_TYPE_PROPERTY = 2,
  };

  class CElement
  {
  public:
    explicit CElement(int type) : elementType(type) {}
    virtual ~CElement() = default;

    CElement* next = nullptr;
    int elementType;
  };

  class CElementText : public CElement
  {
  public:
    // Length -1: up to the terminating zero.
    CElementText(const char* text, int length = -1);
    explicit CElementText(const std::string& text) : CElement(ELEMENT_TYPE_TEXT), text(text) {}

    std::string text;
  };

  class CElementProperty : public CElement
  {
  public:
    CElementProperty(uint8_t property, uint8_t on)
        : CElement(ELEMENT_TYPE_PROPERTY), property(property), on(on)
    {}

    uint8_t property;
    uint8_t on;
  };

  CDVDOverlayText() : CDVDOverlay(OverlayType::Text) {}
  CDVDOverlayText(const CDVDOverlayText& source);
  ~CDVDOverlayText() override;

  CDVDOverlay* Clone() override { return new CDVDOverlayText(*this); }

  // Takes ownership.
  void AddElement(CElement* element);

  CElement* head = nullptr;
  CElement* tail = nullptr;
};
