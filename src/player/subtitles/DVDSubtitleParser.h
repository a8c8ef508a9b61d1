#pragma once

#include "player/subtitles/DVDSubtitleLineCollection.h"

#include <memory>
#include <string>

class CDVDOverlay;
class CDVDStreamHints;
class CDVDSubtitleStream;

// An external subtitle file read whole at Open; Parse hands out, as clones
// the caller owns, the cues not yet ended in start order.
class CDVDSubtitleParser
{
public:
  virtual ~CDVDSubtitleParser() = default;
  virtual bool Open(CDVDStreamHints& hints) = 0;
  virtual void Dispose() = 0;
  virtual void Reset() = 0;
  virtual CDVDOverlay* Parse(double pts) = 0;
};

class CDVDSubtitleParserCollection : public CDVDSubtitleParser
{
public:
  explicit CDVDSubtitleParserCollection(const std::string& filename) : m_filename(filename) {}

  void Dispose() override { m_collection.Clear(); }
  void Reset() override { m_collection.Reset(); }
  CDVDOverlay* Parse(double pts) override;

protected:
  CDVDSubtitleLineCollection m_collection;
  std::string m_filename;
};

// The line-based formats over a stream of the file's UTF-8 text.
class CDVDSubtitleParserText : public CDVDSubtitleParserCollection
{
public:
  // Takes the stream, which may be null: Open then loads the file.
  CDVDSubtitleParserText(std::unique_ptr<CDVDSubtitleStream> stream, const std::string& filename);
  ~CDVDSubtitleParserText() override;

protected:
  bool OpenStream();
  // Reads the cues of a format whose lines begin with their start and stop
  // frame in the pattern's two groups; the text after the match is the cue.
  bool ReadFrameCues(const char* pattern, double frameDuration);

  std::unique_ptr<CDVDSubtitleStream> m_stream;
};
