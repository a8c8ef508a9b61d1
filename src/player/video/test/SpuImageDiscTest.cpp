/*
 * Compares the project's conversion of DVD sub-pictures with FFmpeg's decoder, pixel for pixel.
 * The suite first makes a short MPEG file with two sub-pictures by running ffmpeg, convert and
 * spumux. ReadUnits then feeds each subtitle packet to CDVDDemuxSPU and to FFmpeg with the same
 * colour table and pairs the results. The colour table must be filled before ReadUnits runs, as
 * FFmpeg's palette is derived from it.
 */
#include "player/PlayerTime.h"
#include "player/subtitles/DVDDemuxSPU.h"
#include "player/subtitles/DVDOverlaySpu.h"
#include "player/video/OverlayConversions.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

using namespace OVERLAY;

namespace
{

// Sub-pictures that spumux makes from outlined text in two and in four
// colours on a transparent 720x576 picture.
class SpuImageDisc : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    s_folder = new testsupport::CTempFolder("pemtar-spuimage");
    const std::string dir = s_folder->Root().string() + "/";
    // Draws text on a transparent picture. The +antialias option turns smoothing off, so no
    // blended edge colours are added to the few that are asked for.
    auto text = [](std::vector<std::string> args, const std::string& out) {
      std::vector<std::string> all = {"convert",    "-size", "720x576",    "xc:none",
                                      "+antialias", "-font", "DejaVu-Sans"};
      all.insert(all.end(), args.begin(), args.end());
      all.push_back(out);
      return testsupport::RunTool(all) == 0;
    };
    // Each step runs only if the one before it succeeded. In a.png black text at 77 and 83 under
    // white text at 80 gives an outline 3 pixels wide on either side. The video lasts 4 seconds,
    // past the end of the second sub-picture at 3.
    s_ready = testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                    "color=black:s=720x576:r=25", "-t", "4", "-target", "pal-dvd",
                                    "-an", dir + "video.mpg"}) == 0 &&
              text({"-pointsize", "48", "-fill", "black", "-annotate", "+77+500", "Hello there",
                    "-annotate", "+83+500", "Hello there", "-fill", "white", "-annotate", "+80+500",
                    "Hello there"},
                   dir + "a.png") &&
              text({"-pointsize", "36", "-fill", "blue", "-annotate", "+198+200", "Second line",
                    "-fill", "yellow", "-annotate", "+200+200", "Second line", "-fill", "red",
                    "-annotate", "+60+320", "in three colours"},
                   dir + "b.png");
    if (!s_ready)
      return;
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // spumux reads it.
    std::ofstream(dir + "subs.xml")
        << "<subpictures><stream>\n"
           "<spu start=\"00:00:00.50\" end=\"00:00:01.50\" image=\"a.png\"/>\n"
           "<spu start=\"00:00:02.00\" end=\"00:00:03.00\" image=\"b.png\"/>\n"
           "</stream></subpictures>\n";
    // The XML names its images without a folder, so spumux has to run inside the temporary one.
    // The working directory belongs to the whole process and is put back afterwards.
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(s_folder->Root());
    s_ready = testsupport::RunTool({"spumux", "-s0", "-P", "subs.xml"}, dir + "video.mpg",
                                   dir + "muxed.mpg", true) == 0;
    std::filesystem::current_path(previous);
  }

  static void TearDownTestSuite()
  {
    delete s_folder;
    s_folder = nullptr;
  }

  static inline testsupport::CTempFolder* s_folder = nullptr;
  static inline bool s_ready = false;
};

// Both members belong to whoever holds the unit: the overlay needs Release and the subtitle
// avsubtitle_free, as the end of the test does.
struct SUnit
{
  CDVDOverlaySpu* overlay = nullptr;
  AVSubtitle sub{};
};

// Our parser and FFmpeg's decoder over the same packets; the decoder's
// palette is the colour table in RGB as ConvertSpuColor gives it.
std::vector<SUnit> ReadUnits(const std::string& file, CDVDDemuxSPU& demux)
{
  std::vector<SUnit> units;
  AVFormatContext* format = avformat_alloc_context();
  // Without libavformat's parsers the packets come as they are stored, so both decoders have to
  // assemble a sub-picture from the same pieces.
  format->flags |= AVFMT_FLAG_NOPARSE;
  // On failure avformat_open_input frees the context itself. The empty list then fails the test's
  // count of units.
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
    return units;
  avformat_find_stream_info(format, nullptr);
  int stream = -1;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (format->streams[i]->codecpar->codec_id == AV_CODEC_ID_DVD_SUBTITLE)
      stream = static_cast<int>(i);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  if (stream >= 0)
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
  std::string palette;
  for (int k = 0; k < 16; ++k)
  {
    const int ycbcr[3] = {demux.m_clut[k][0], demux.m_clut[k][1], demux.m_clut[k][2]};
    char entry[8];
    snprintf(entry, sizeof(entry), "%06x", ConvertSpuColor(ycbcr, 15, false) & 0xFFFFFF);
    palette += (k ? "," : "") + std::string(entry);
  }
  // Has to be set before avcodec_open2, since the decoder reads the palette string while it is
  // being opened.
  av_opt_set(decoder->priv_data, "palette", palette.c_str(), 0);
  avcodec_open2(decoder, codec, nullptr);

  AVPacket* packet = av_packet_alloc();
  SUnit current;
  while (stream >= 0 && av_read_frame(format, packet) >= 0)
  {
    if (packet->stream_index == stream)
    {
      if (CDVDOverlaySpu* overlay = demux.AppendPacketData(packet->data, packet->size, 0.0))
        current.overlay = overlay;
      int got = 0;
      AVSubtitle sub{};
      if (avcodec_decode_subtitle2(decoder, &sub, &got, packet) >= 0 && got)
        current.sub = sub;
      // The two decoders need not finish on the same packet. Whatever one has delivered waits in
      // current until the other has its part too.
      if (current.overlay && current.sub.num_rects > 0)
      {
        units.push_back(current);
        current = SUnit();
      }
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return units;
}

// One colour channel blended over black. For 0x80FFFFFF each channel gives 128 * 255 / 255 = 128.
uint8_t OverBlack(uint32_t argb, int shift)
{
  return static_cast<uint8_t>((argb >> 24) * (argb >> shift & 0xFF) / 255);
}

} // namespace

TEST_F(SpuImageDisc, SubPicturesConvertToTheBitmapOfFfmpegsDvdsubDecoder)
{
  ASSERT_TRUE(s_ready) << "ffmpeg, convert (ImageMagick) and spumux (dvdauthor) make the fixture";
  CDVDDemuxSPU demux;
  demux.m_bHasClut = true;
  // Sixteen different entries: the first component runs from 30 to 210, and the other two take
  // each pairing of 98, 118, 138 and 158 once. A mixed-up index or component therefore changes the
  // colour.
  for (int k = 0; k < 16; ++k)
  {
    demux.m_clut[k][0] = static_cast<uint8_t>(30 + 12 * k);
    demux.m_clut[k][1] = static_cast<uint8_t>(98 + (k % 4) * 20);
    demux.m_clut[k][2] = static_cast<uint8_t>(98 + (k / 4) * 20);
  }
  std::vector<SUnit> units = ReadUnits(s_folder->Root().string() + "/muxed.mpg", demux);
  ASSERT_EQ(2u, units.size());

  for (std::size_t u = 0; u < units.size(); ++u)
  {
    SCOPED_TRACE("unit " + std::to_string(u));
    const CDVDOverlaySpu& o = *units[u].overlay;
    const AVSubtitleRect& rect = *units[u].sub.rects[0];
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    std::unique_ptr<uint32_t[]> pixels = ConvertSpuImage(&o, minX, maxX, minY, maxY);
    ASSERT_TRUE(pixels);

    // Both keep the box of the visible pixels.
    EXPECT_EQ(rect.x, o.x + minX);
    EXPECT_EQ(rect.y, o.y + minY);
    EXPECT_EQ(rect.w, maxX - minX);
    EXPECT_EQ(rect.h, maxY - minY);

    // Each decoded over a black frame, pixel for pixel in the rectangle.
    const auto* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
    int mismatches = 0;
    int visible = 0;
    for (int y = 0; y < rect.h; ++y)
      for (int x = 0; x < rect.w; ++x)
      {
        const uint32_t theirs = palette[rect.data[0][y * rect.linesize[0] + x]];
        const int ox = rect.x - o.x + x, oy = rect.y - o.y + y;
        // The checks of the box above do not stop the test, so a rectangle that does not match
        // could otherwise read outside the overlay's pixels.
        if (ox < 0 || oy < 0 || ox >= o.width || oy >= o.height)
        {
          ++mismatches;
          continue;
        }
        const uint32_t ours = pixels[static_cast<std::size_t>(oy) * o.width + ox];
        visible += (ours >> 24) != 0;
        // FFmpeg's colours are not yet multiplied by their alpha and ours already are, so only
        // theirs go through OverBlack.
        for (int shift : {16, 8, 0})
          mismatches += OverBlack(theirs, shift) != (ours >> shift & 0xFF);
        mismatches += (theirs >> 24) != (ours >> 24);
      }
    EXPECT_EQ(0, mismatches);
    // Two fully transparent pictures would match as well; this makes sure that there was something
    // to compare.
    EXPECT_GT(visible, 100);
  }
  for (SUnit& unit : units)
  {
    unit.overlay->Release();
    avsubtitle_free(&unit.sub);
  }
}
