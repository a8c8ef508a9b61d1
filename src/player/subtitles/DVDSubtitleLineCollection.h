#pragma once

class CDVDOverlay;

// A parser's cues in start order, one reference each; a cursor walks them
// forward as playback goes on.
class CDVDSubtitleLineCollection
{
public:
  CDVDSubtitleLineCollection() = default;
  CDVDSubtitleLineCollection(const CDVDSubtitleLineCollection&) = delete;
  CDVDSubtitleLineCollection& operator=(const CDVDSubtitleLineCollection&) = delete;
  virtual ~CDVDSubtitleLineCollection();

  // Takes over the caller's reference.
  void Add(CDVDOverlay* overlay);
  void Sort();
  // The next cue not ended before pts, without a new reference; null when
  // none is left.
  CDVDOverlay* Get(double pts);
  void Reset() { m_current = m_head; }
  void Clear();
  int GetSize() const { return m_count; }

private:
  struct ListElement
  {
    CDVDOverlay* overlay;
    ListElement* next;
  };

  ListElement* m_head = nullptr;
  ListElement* m_current = nullptr;
  ListElement* m_tail = nullptr;
  int m_count = 0;
};
