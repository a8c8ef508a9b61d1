/*
 * Holds cues in a singly linked list with a cursor that only moves forward. Add appends in
 * constant time and does not order, so a parser whose cues arrive unordered has to call Sort
 * before reading with Get.
 */
#include "player/subtitles/DVDSubtitleLineCollection.h"

#include "player/subtitles/DVDOverlay.h"

#include <utility>

CDVDSubtitleLineCollection::~CDVDSubtitleLineCollection()
{
  Clear();
}

void CDVDSubtitleLineCollection::Add(CDVDOverlay* overlay)
{
  auto* element = new ListElement{overlay, nullptr};
  if (m_head == nullptr)
  {
    m_head = element;
    m_current = element;
  }
  else
    m_tail->next = element;
  m_tail = element;
  ++m_count;
}

void CDVDSubtitleLineCollection::Sort()
{
  // Swaps the overlays and leaves the nodes linked as they are, so head, tail and cursor stay
  // valid.
  for (ListElement* node = m_head; node != nullptr; node = node->next)
    for (ListElement* later = node->next; later != nullptr; later = later->next)
      if (later->overlay->startTime < node->overlay->startTime)
        std::swap(node->overlay, later->overlay);
}

CDVDOverlay* CDVDSubtitleLineCollection::Get(double pts)
{
  // A cue ending exactly at pts is still returned. Cues passed over come back only after Reset,
  // which is also needed to reach cues added once the cursor has run off the end.
  while (m_current != nullptr && m_current->overlay->stopTime < pts)
    m_current = m_current->next;
  if (m_current == nullptr)
    return nullptr;
  CDVDOverlay* overlay = m_current->overlay;
  m_current = m_current->next;
  return overlay;
}

void CDVDSubtitleLineCollection::Clear()
{
  while (m_head != nullptr)
  {
    ListElement* next = m_head->next;
    m_head->overlay->Release();
    delete m_head;
    m_head = next;
  }
  m_current = nullptr;
  m_tail = nullptr;
  m_count = 0;
}
