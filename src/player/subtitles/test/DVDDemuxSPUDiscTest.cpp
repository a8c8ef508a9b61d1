/*
 * Builds a short DVD stream with external tools, runs its subpicture packets through CDVDDemuxSPU
 * and FFmpeg's DVD subtitle decoder side by side, and compares times, colours and pixels. The
 * suite set-up draws three pictures, muxes them into a video and records success in a flag that
 * the test asserts before it reads the file. ReadUnits pairs the two results for each unit, and
 * Free gives both back once the comparison is done.
 */
#include "player/PlayerTime.h"
#include "player/subtitles/DVDDemuxSPU.h"
#include "player/subtitles/DVDOverlaySpu.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace
{

// Subtitle pictures as spumux takes them: outlined text in two to four
// colours on a transparent 720x576 frame, the last unit forced.
class DVDDemuxSPUDisc : public ::testing::Test
{
protected:
  // The tools are chained with &&, so the first one to fail skips the rest and leaves s_ready
  // false.
  static void SetUpTestSuite()
  {
    s_folder = new testsupport::CTempFolder("pemtar-spu");
    const std::string dir = s_folder->Root().string() + "/";
    // Antialiasing is off because blended edge pixels would add colours beyond the four a
    // subpicture can hold.
    auto text = [](std::vector<std::string> args, const std::string& out) {
      std::vector<std::string> all = {"convert",    "-size", "720x576",    "xc:none",
                                      "+antialias", "-font", "DejaVu-Sans"};
      all.insert(all.end(), args.begin(), args.end());
      all.push_back(out);
      return testsupport::RunTool(all) == 0;
    };
    // Drawn four times in black, each shifted 3 pixels along one axis or both, then once in white
    // on top, which leaves a black outline.
    const std::string hello = "Hello there";
    s_ready = testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                    "color=black:s=720x576:r=25", "-t", "8", "-target", "pal-dvd",
                                    "-an", dir + "video.mpg"}) == 0 &&
              text({"-pointsize", "48",        "-fill",   "black", "-annotate", "+77+500",
                    hello,        "-annotate", "+83+500", hello,   "-annotate", "+80+497",
                    hello,        "-annotate", "+80+503", hello,   "-fill",     "white",
                    "-annotate",  "+80+500",   hello},
                   dir + "a.png") &&
              text({"-pointsize",
                    "36",
                    "-fill",
                    "blue",
                    "-annotate",
                    "+198+200",
                    "Second line,",
                    "-fill",
                    "yellow",
                    "-annotate",
                    "+200+200",
                    "Second line,",
                    "-annotate",
                    "+40+100",
                    "A B C D E F G H I J K L M N O P",
                    "-fill",
                    "red",
                    "-annotate",
                    "+40+300",
                    "and much more text below it to fill a large unit",
                    "-annotate",
                    "+40+360",
                    "over more than one packet of the stream",
                    "-annotate",
                    "+40+420",
                    "WITH CAPITALS AND 0123456789 DIGITS",
                    "-annotate",
                    "+40+480",
                    "and a checkered line"},
                   dir + "b.png") &&
              text({"-pointsize", "60", "-fill", "white", "-annotate", "+300+300", "Forced"},
                   dir + "c.png");
    if (!s_ready)
      return;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before spumux reads it.
    std::ofstream(dir + "subs.xml")
        << "<subpictures><stream>\n"
           "<spu start=\"00:00:00.50\" end=\"00:00:02.00\" image=\"a.png\"/>\n"
           "<spu start=\"00:00:02.50\" end=\"00:00:04.25\" image=\"b.png\"/>\n"
           "<spu start=\"00:00:04.50\" end=\"00:00:06.00\" image=\"c.png\" force=\"yes\"/>\n"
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

  static std::string Muxed() { return s_folder->Root().string() + "/muxed.mpg"; }

  // Set only between set-up and tear-down; Muxed() dereferences it without a check.
  static inline testsupport::CTempFolder* s_folder = nullptr;
  static inline bool s_ready = false;
};

// One subpicture unit as both parsers delivered it. There is no destructor, and copies share the
// overlay reference and the decoder's rectangles, so Free must run once over the final list and
// not on copies as well.
struct Unit
{
  CDVDOverlaySpu* overlay = nullptr;
  AVSubtitle sub{};
  bool decoded = false;
  // Time of the unit's first packet in player time; later pieces are fed with the same value.
  double pts = 0.0;
  // Packets fed so far; 0 means the next packet starts a new unit.
  int pieces = 0;
};

// Both parsers over the same packets, in the demuxer's own split.
std::vector<Unit> ReadUnits(const std::string& file, CDVDDemuxSPU& demux)
{
  std::vector<Unit> units;
  AVFormatContext* format = avformat_alloc_context();
  // The packets as the stream carries them, not joined into units.
  format->flags |= AVFMT_FLAG_NOPARSE;
  // On failure avformat_open_input frees the context it was given, so nothing is closed before
  // this return.
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
    return units;
  avformat_find_stream_info(format, nullptr);
  int stream = -1;
  // There is no break, so with several DVD subtitle streams the last one is used.
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (format->streams[i]->codecpar->codec_id == AV_CODEC_ID_DVD_SUBTITLE)
      stream = static_cast<int>(i);
  if (stream < 0)
  {
    avformat_close_input(&format);
    return units;
  }
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
  // Entry k has blue k, so a rectangle's palette names the table entries chosen.
  std::string palette;
  for (int k = 0; k < 16; ++k)
  {
    // Six hex digits and the terminator take 7 bytes; entry 10 becomes "00000a".
    char entry[8];
    snprintf(entry, sizeof(entry), "%06x", k);
    palette += (k ? "," : "") + std::string(entry);
  }
  // The decoder parses this private option while it is being opened, so it has to be set before
  // avcodec_open2.
  av_opt_set(decoder->priv_data, "palette", palette.c_str(), 0);
  avcodec_open2(decoder, codec, nullptr);

  const AVRational base = format->streams[stream]->time_base;
  AVPacket* packet = av_packet_alloc();
  Unit current;
  while (av_read_frame(format, packet) >= 0)
  {
    if (packet->stream_index == stream)
    {
      // Stream ticks become seconds, then player time: with MPEG's 1/90000 base, 45000 ticks are
      // 0.5 s, or 500000 at a million units a second. A packet without a timestamp counts as 0.
      const double pts = packet->pts == AV_NOPTS_VALUE
                             ? 0.0
                             : static_cast<double>(packet->pts) * av_q2d(base) * TIME_BASE;
      if (current.pieces == 0)
        current.pts = pts;
      ++current.pieces;
      current.overlay = demux.AppendPacketData(packet->data, packet->size, current.pts);
      int got = 0;
      AVSubtitle sub{};
      if (avcodec_decode_subtitle2(decoder, &sub, &got, packet) >= 0 && got)
      {
        current.sub = sub;
        current.decoded = true;
      }
      // Whichever parser finishes first closes the unit. If they disagreed on the closing packet,
      // one side would be missing and the test's checks for overlay and decoded would fail.
      if (current.overlay || current.decoded)
      {
        units.push_back(current);
        current = Unit();
      }
    }
    // Needed for the video packets too, since av_read_frame hands out a new reference on each
    // call.
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return units;
}

// Drops the one overlay reference each unit holds and lets FFmpeg free the rectangles, the latter
// only where decoding delivered a subtitle.
void Free(std::vector<Unit>& units)
{
  for (Unit& u : units)
  {
    if (u.overlay)
      u.overlay->Release();
    if (u.decoded)
      avsubtitle_free(&u.sub);
  }
}

} // namespace

TEST_F(DVDDemuxSPUDisc, RunPicturesTimesAndColoursMatchTheDvdsubDecoder)
{
  ASSERT_TRUE(s_ready) << "ffmpeg, convert (ImageMagick) and spumux (dvdauthor) make the fixture";
  CDVDDemuxSPU demux;
  demux.m_bHasClut = true;
  for (int k = 0; k < 16; ++k)
  {
    // The first component carries the entry number, so color[i][0] later tells which entry a unit
    // chose. The other two are constant and not compared.
    demux.m_clut[k][0] = static_cast<uint8_t>(k);
    demux.m_clut[k][1] = demux.m_clut[k][2] = 128;
  }
  std::vector<Unit> units = ReadUnits(Muxed(), demux);
  ASSERT_EQ(3u, units.size());
  EXPECT_GT(units[1].pieces, 1) << "the large unit spans packets";

  // The times from subs.xml. Only their difference is used, so an offset the muxer adds to all
  // timestamps does not matter.
  const double starts[3] = {0.5, 2.5, 4.5};
  const double stops[3] = {2.0, 4.25, 6.0};
  for (size_t u = 0; u < units.size(); ++u)
  {
    SCOPED_TRACE("unit " + std::to_string(u));
    const Unit& unit = units[u];
    ASSERT_NE(nullptr, unit.overlay);
    ASSERT_TRUE(unit.decoded);
    ASSERT_EQ(1u, unit.sub.num_rects);
    const CDVDOverlaySpu& o = *unit.overlay;
    const AVSubtitleRect& rect = *unit.sub.rects[0];

    // Display times: the decoder's are whole milliseconds after the packet.
    EXPECT_NEAR(unit.sub.start_display_time * 1000.0, o.startTime - unit.pts, 1000.0);
    // A forced unit is expected to start exactly at its packet's time, and its stop time is not
    // compared.
    if (o.forced)
    {
      EXPECT_DOUBLE_EQ(unit.pts, o.startTime);
    }
    else
    {
      EXPECT_NEAR(unit.sub.end_display_time * 1000.0, o.stopTime - unit.pts, 1000.0);
      // Command dates count in steps of 1024/90000 s, about 11 ms, so durations come back rounded;
      // 0.03 s leaves room for two steps.
      EXPECT_NEAR((stops[u] - starts[u]) * TIME_BASE, o.stopTime - o.startTime, 0.03 * TIME_BASE);
    }
    EXPECT_EQ(u == 2, o.forced);
    EXPECT_EQ(u == 2, (rect.flags & AV_SUBTITLE_FLAG_FORCED) != 0);

    // Colours and contrast as the commands set them: the decoder's palette
    // entry of each index carries the table entry in its low byte.
    const auto* argb = reinterpret_cast<const uint32_t*>(rect.data[1]);
    ASSERT_TRUE(o.hasColor);
    for (int i = 0; i < 4 && i < rect.nb_colors; ++i)
    {
      EXPECT_EQ(static_cast<int>(argb[i] & 0xFF), o.color[i][0]) << "index " << i;
      // Contrast runs from 0 to 15 and the decoder's alpha from 0 to 255, so 15 becomes 255 and 8
      // becomes 136.
      EXPECT_EQ(static_cast<int>(argb[i] >> 24), o.alpha[i] * 17) << "index " << i;
    }

    // The run picture, expanded, inside and around the decoder's rectangle.
    std::vector<int> pixels;
    // A run holds its length above the two bits of the colour index: 0x0E is three pixels of index
    // 2.
    for (int i = 0; i < o.runCount; ++i)
      pixels.insert(pixels.end(), o.runs[i] >> 2, o.runs[i] & 3);
    // The loops below index width times height pixels, so a wrong total must stop the test here.
    ASSERT_EQ(static_cast<size_t>(o.width) * o.height, pixels.size());
    // The decoder's rectangle may be smaller than the overlay. These are its corner in overlay
    // coordinates, and a negative value would mean that it sticks out.
    const int rx = rect.x - o.x;
    const int ry = rect.y - o.y;
    ASSERT_GE(rx, 0);
    ASSERT_GE(ry, 0);
    int mismatches = 0;
    int transparentOutside = 0;
    int outside = 0;
    for (int y = 0; y < o.height; ++y)
      for (int x = 0; x < o.width; ++x)
      {
        const int index = pixels[static_cast<size_t>(y) * o.width + x];
        const bool inside = x >= rx && x < rx + rect.w && y >= ry && y < ry + rect.h;
        if (inside)
          mismatches += index != rect.data[0][(y - ry) * rect.linesize[0] + (x - rx)];
        else
        {
          // Pixels the decoder left out must have contrast 0 in the overlay; otherwise the two
          // would differ in something visible.
          ++outside;
          transparentOutside += o.alpha[index] == 0;
        }
      }
    EXPECT_EQ(0, mismatches);
    EXPECT_EQ(outside, transparentOutside);
  }
  Free(units);
}
