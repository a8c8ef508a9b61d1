#pragma once

#include "video/windows/ITeletextDecoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TeletextCache;
struct TeletextTriplets;

// Character sets of a cell.
enum TeletextCharset : uint8_t
{
  TeletextG0Primary = 0,
  TeletextG0Second = 1,
  TeletextG1Contiguous = 2,
  TeletextG1Separated = 3,
  TeletextG2 = 4,
  TeletextG3 = 5,
};

struct TextCellAttr
{
  uint8_t foreground = 7;
  uint8_t background = 0;
  uint8_t charset = TeletextG0Primary;
  bool doubleHeight = false;
  bool doubleWidth = false;
  bool explicitBlack = false;
  bool concealed = false;
  bool inverted = false;
  uint8_t flashMode = 0;
  uint8_t flashRate = 0;
  uint8_t diacritic = 0;
  bool underline = false;
  bool boxed = false;
  bool byTriplet = false;
  uint8_t designation = 63;
};

// Where the decoder reads its pages from and what it draws for. The
// application builds it over the player wrapper; every member may be empty
// only where said.
struct TeletextSource
{
  // The playing stream's page cache; null when there is none.
  std::function<TeletextCache*()> cache;
  // Rows 1 to 23 of a cached page (920 bytes), under the cache owner's lock.
  std::function<void(int page, int subPage, uint8_t* buffer)> loadPage;
  // The size of one page image in pixels.
  std::function<std::pair<int, int>()> pageSize;
  // Milliseconds of the system clock. Empty: the steady clock.
  std::function<int64_t()> clockMs;
  // The font file, already translated.
  std::string fontPath;
};

// Draws the current page of the teletext cache into two 32-bit ARGB page
// images and answers the navigation keys. GUI thread only.
class CTeletextDecoder : public ITeletextDecoder
{
public:
  static constexpr int Rows = 25;
  static constexpr int Columns = 40;
  static constexpr int Transparent = 35;

  explicit CTeletextDecoder(TeletextSource source);
  ~CTeletextDecoder() override;

  bool InitDecoder() override;
  void EndDecoder() override;
  bool HandleAction(const CAction& action) override;
  void RenderingUpdate() override { RenderPage(); }
  int GetWidth() const override { return m_width; }
  int GetHeight() const override { return m_height; }
  const uint32_t* GetTextureBuffer() const override
  {
    return m_pixels.empty() ? nullptr : m_pixels.data();
  }
  int64_t GetTextureBufferSize() const override { return static_cast<int64_t>(m_pixels.size()); }
  int GetVerticalOffset() const override { return m_shownRow; }
  bool NeedRendering() const override { return m_imageChanged; }
  void SetNeedRendering(bool needed) override { m_imageChanged = needed; }

  void RenderPage();

  // The fixed colours 0 to 7 and transparent 35; the palette otherwise.
  uint32_t GetColorRGB(int colour) const;
  void SetColors(const uint16_t* values, int first, int count);
  // Palette entry index (0-36) of the decoder whose page is shown, as alpha,
  // red, green and blue; false when no decoder shows a page. Any thread.
  static bool ShownPaletteEntry(int index, uint16_t (&argb)[4]);

  // What a test or the dialog reads back.
  uint8_t PageChar(int row, int column) const { return m_pageChars[row * Columns + column]; }
  const TextCellAttr& PageAttr(int row, int column) const
  {
    return m_pageAttrs[row * Columns + column];
  }
  // The cells of a decoded row as UTF-8, as they are drawn (255 as a space).
  std::string RowText(int row) const;
  // A pixel of the shown image.
  uint32_t ShownPixel(int x, int y) const;
  // The pixel x of a column's left edge and the pixel y of a row's top.
  int ColumnX(int column) const;
  int FontHeight() const { return m_fontHeight; }
  int ZoomMode() const { return m_zoomMode; }
  bool TransparentMode() const { return m_transparentMode; }
  bool RevealMode() const { return m_revealMode; }
  bool EnhancementsOn() const { return m_enhancementsOn; }
  int DisplayDelay() const { return m_displayDelay; }
  int LinkPage(int index) const { return m_linkPage[index]; }
  bool Catching() const { return m_catching; }
  int CaughtPage() const { return m_caughtPage; }

  // The Unicode code point of a character in a cell's set and subset, 0 for
  // a cell drawn without the font.
  static char32_t CodePoint(uint8_t character, const TextCellAttr& attr, int subset);
  // The subset a cell's characters come from on a page of the given subsets.
  static int CellSubset(const TextCellAttr& attr, int defaultSubset, int secondSubset);
  static int NationalOptionToSubset(int option);

private:
  struct Font;
  struct PageRecord
  {
    bool valid = false;
    int page = 0;
    int subPage = 0;
    uint8_t flags = 0;
  };

  bool HaveCurrentPage(TeletextCache& cache) const;
  int64_t NowMs() const;

  // Navigation.
  void Digit(int digit);
  void PageStep(int direction);
  void SubPageStep(int direction);
  void JumpTo(int page, bool setChanged);
  void ColourKey(int index);
  void ToggleTransparency();
  void ChangeDelay(int step);
  void StartCatching();
  void CatchNext(int rowStep, int columnStep);
  void DrawCaught(bool highlighted);
  int NextTopPage(int page, bool up, bool findGroup) const;
  bool LoadLatest(int page, uint8_t* rows) const;
  void DecodeBasicTop();
  void DecodeAdditionalTop();

  // Decoding.
  PageRecord DecodePage(uint8_t* chars, TextCellAttr* attrs);
  void DecodeLevelOneRows(uint8_t* chars, TextCellAttr* attrs, bool boxedPage, bool withLinkRow);
  void DecodeDiagnostics(uint8_t* chars, TextCellAttr* attrs, int function, bool& done);
  struct Enhancements;
  void ApplyEnhancements(const Enhancements& data, uint8_t* chars, TextCellAttr* attrs);
  struct ObjectRun;
  struct DefaultObject;
  void EvalPageObjects(const Enhancements& data, uint8_t* chars, TextCellAttr* attrs);
  void ReadMagazineTable(const Enhancements& data, std::vector<DefaultObject>& defaults);
  void InvokeDefaultObjects(const std::vector<DefaultObject>& defaults, uint8_t* chars,
                            TextCellAttr* attrs);
  void EvalObject(const TeletextTriplets& source, int first, int type, bool pageLevel, int row,
                  int column, int depth, uint8_t* chars, TextCellAttr* attrs);
  void EvalElement(ObjectRun& run, int number, int triplet, uint8_t* chars, TextCellAttr* attrs,
                   bool& ended);
  void InvokeObject(ObjectRun& run, int address, int mode, int data, uint8_t* chars,
                    TextCellAttr* attrs);
  bool LoadTriplets(int page, int subPage, TeletextTriplets& out) const;
  static void DumpObjectPage(uint8_t* chars);

public:
  static int DesignationToSubset(int code);
  int FullRowColour(int row) const { return m_fullRowColour[row]; }
  int FullScreenColour() const { return m_fullScreenColour; }
  int DefaultSubset() const { return m_defaultSubset; }
  // The pages the current page takes its objects and DRCS from: 0 global
  // objects, 1 objects, 2 global DRCS, 3 DRCS; 0 when none.
  int EnhancementPage(int index) const { return m_enhancementPages[index]; }

private:
  // Drawing.
  void RenderRows(int firstRow);
  void RenderFlashing(int firstRow);
  void PresentPage();
  void RenderLinkRow();
  void RenderHeader();
  void RenderCharIntern(uint8_t character, const TextCellAttr& attr, int zoom, int imageRow);
  void DrawGlyph(char32_t codePoint, const TextCellAttr& attr, uint32_t fg, uint32_t bg, int x,
                 int y, int cellWidth, int factor, bool doubleWidth, int imageRow);
  void DrawMosaic(uint8_t character, bool separated, uint32_t fg, uint32_t bg, int x, int y,
                  int cellWidth, int factor, int imageRow);
  void DrawShape(uint8_t character, uint32_t fg, uint32_t bg, int x, int y, int cellWidth,
                 int cellHeight, int imageRow);
  void DrawDrcs(uint8_t character, uint8_t charset, uint32_t fg, uint32_t bg, int x, int y,
                int cellWidth, int imageRow);
  bool LoadDrcsCharacter(uint8_t charset, uint8_t character, uint8_t* dots) const;
  bool DrcsParityChecked(int charset) const;
  void DrawDrcsPage();
  void DrawText(int row, int column, const char* text, const TextCellAttr& attr, int imageRow);
  int NextColumnWidth(int posX) const;
  void FillRect(int x, int y, int w, int h, uint32_t colour, int imageRow);
  void FillImage(int imageRow, uint32_t value);
  void FillMargins(uint32_t colour);
  void SetFontWidth(int width);

  TeletextSource m_source;
  std::unique_ptr<Font> m_font;

  int m_width = 0;
  int m_height = 0;
  int m_fontHeight = 0;
  int m_normalFontWidth = 0;
  int m_fontWidth = 0;
  int m_ascender = 0;
  std::vector<uint32_t> m_pixels;
  int m_shownRow = 0;
  bool m_imageChanged = false;
  int m_posX = 0;
  int m_posY = 0;

  uint8_t m_pageChars[Rows * Columns];
  TextCellAttr m_pageAttrs[Rows * Columns];
  PageRecord m_pageInfo;
  uint32_t m_palette[37] = {};
  int m_fullRowColour[Rows] = {};
  int m_fullScreenColour = 0;
  int m_defaultSubset = 0;
  int m_secondSubset = 0;
  int m_enhancementPages[4] = {};
  // Pixel edges of the 12 x 10 dots of a downloadable character.
  int m_drcsColumns[13] = {};
  int m_drcsRows[11] = {};
  std::vector<uint8_t> m_shapeMask;
  // The subsets the shown page was drawn with.
  int m_drawnSubset = 0;
  int m_drawnSecondSubset = 0;
  // Triplets one page decode may still evaluate across all its objects.
  int m_tripletBudget = 0;

  int m_digitsLeft = 2;
  int m_enteredPage = 0;
  int m_previousPage = 0x100;
  int m_zoomMode = 0;
  bool m_transparentMode = false;
  bool m_revealMode = false;
  bool m_enhancementsOn = true;
  bool m_linkRowOn = true;
  bool m_catching = false;
  int m_catchRow = 0;
  int m_catchColumn = 0;
  int m_caughtPage = 0;
  int m_lastCatchRow = 0;
  int m_lastCatchColumn = 0;
  int m_linkPage[4] = {0x100, 0x100, 0x100, 0x100};
  bool m_boxedPage = false;
  int m_displayDelay = 0;
  bool m_delayedPending = false;
  struct DelayedPage
  {
    bool inUse = false;
    int64_t receivedSeconds = 0;
    uint8_t chars[Rows * Columns];
    TextCellAttr attrs[Rows * Columns];
  };
  std::vector<std::unique_ptr<DelayedPage>> m_delayedPages;
  char m_lastHeaderChar = 0;
  char m_lastClockChar = 0;
};
