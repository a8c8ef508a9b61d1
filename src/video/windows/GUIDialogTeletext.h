#pragma once

#include "gui/engine/GUIDialog.h"
#include "gui/lib/Geometry.h"

#include <memory>

class CBaseTexture;
class ITeletextDecoder;

// The teletext page of the playing stream over the video: one textured
// quad the decoder draws, faded in on opening and out on "back", kept 4:3
// when the setting asks. No skin file.
class CGUIDialogTeletext : public CGUIDialog
{
public:
  CGUIDialogTeletext();
  ~CGUIDialogTeletext() override;

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  bool OnBackAction() override;

  // The page's opacity in percent, shared by every instance.
  static int GetFade() { return teletextFade; }
  // The quad's colour at that opacity.
  static uint32_t FadeColour(int fade);
  const CRect& GetPageRect() const { return m_pageRect; }
  const CBaseTexture* GetPageTexture() const { return m_pageTexture.get(); }

protected:
  void OnDeinitWindow(int nextWindowID) override;
  void OnInitWindow() override;

private:
  void SetCoordinates();
  // The decoder's buffer holds the whole visible page.
  bool PageFitsBuffer() const;

  static int teletextFade;

  bool m_closing = false;
  // The window base's initialisation reopens a dialog closed while opening.
  bool m_openFailed = false;
  std::unique_ptr<CBaseTexture> m_pageTexture;
  CRect m_pageRect;
  std::unique_ptr<ITeletextDecoder> m_decoder;
};
