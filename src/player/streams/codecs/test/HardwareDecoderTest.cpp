/*
 * Tests surface planning, the surface pool and how the FFmpeg video codec takes on or gives up a
 * hardware decoder, with no graphics device involved. Surfaces supplies view addresses and counts
 * what the pools give back, and CFakeHardware plays the decoder over such a pool. The codec gets
 * the double from the factory in CodecServices during negotiation, so a test installs the factory
 * before it calls Negotiate. Pools, pictures and decoders are reference counted, and the counters
 * released and alive show when the last reference went.
 */
#include "player/streams/codecs/CodecServices.h"
#include "player/streams/codecs/DVDVideoCodecFFmpeg.h"
#include "player/streams/codecs/SurfaceContext.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavcodec/avcodec.h>
}

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace
{

TEST(SurfacePlan, ReferencesOnlyGrowAndTheTableBoundsThePool)
{
  // One plan goes through three calls because it keeps what it reached before: 4 references give 4
  // + 2 = 6, 5 still fits in 6, and 7 does not and gives 9.
  DXVA::SurfacePlan plan;
  ASSERT_TRUE(DXVA::PlanSurfaces(AV_CODEC_ID_H264, 4, 3, plan));
  EXPECT_EQ(plan.refs, 6);
  EXPECT_EQ(plan.count, 6u + 2 + 3);
  EXPECT_EQ(plan.alignment, 16u);
  ASSERT_TRUE(DXVA::PlanSurfaces(AV_CODEC_ID_H264, 5, 1, plan));
  EXPECT_EQ(plan.refs, 6);
  // Asking for 1 shared surface leaves the 3 from before, which is why the last count is 9 + 2 +
  // 3.
  EXPECT_EQ(plan.shared, 3u);
  ASSERT_TRUE(DXVA::PlanSurfaces(AV_CODEC_ID_H264, 7, 0, plan));
  EXPECT_EQ(plan.refs, 9);
  EXPECT_EQ(plan.count, 9u + 2 + 3);

  DXVA::SurfacePlan hevc;
  // HEVC plans 16 references although 4 are asked for.
  ASSERT_TRUE(DXVA::PlanSurfaces(AV_CODEC_ID_HEVC, 4, 2, hevc));
  EXPECT_EQ(hevc.count, 16u + 2 + 2);
  EXPECT_EQ(hevc.alignment, 128u);

  DXVA::SurfacePlan mpeg2;
  ASSERT_TRUE(DXVA::PlanSurfaces(AV_CODEC_ID_MPEG2VIDEO, 1, 2, mpeg2));
  EXPECT_EQ(mpeg2.count, 3u + 2 + 2);
  EXPECT_EQ(mpeg2.alignment, 32u);

  DXVA::SurfacePlan unset;
  ASSERT_TRUE(DXVA::PlanSurfaces(AV_CODEC_ID_H264, 0, 0, unset));
  EXPECT_EQ(unset.refs, 16);

  // 16 + 2 + 15 surfaces do not fit a table of 32: refused.
  DXVA::SurfacePlan tooMany;
  EXPECT_FALSE(DXVA::PlanSurfaces(AV_CODEC_ID_HEVC, 1, 15, tooMany));
  EXPECT_EQ(tooMany.count, 0u);
  DXVA::SurfacePlan exact;
  // 16 + 2 + 14 = 32 fills the table exactly and is still accepted.
  EXPECT_TRUE(DXVA::PlanSurfaces(AV_CODEC_ID_HEVC, 1, 14, exact));
  EXPECT_EQ(exact.count, 32u);
}

// Views are addresses in a table; the pool's release is counted.
struct Surfaces
{
  // The addresses matter, not the values. Two pools made from one Surfaces hold the same addresses
  // but keep separate states.
  int views[8] = {};
  std::atomic<int> released{0};
  void* View(int i) { return &views[i]; }
  // The callback captures this object, so it must outlive the pools it made. count may be at most
  // 8, and the caller owns the returned reference.
  DXVA::CSurfaceContext* MakePool(int count)
  {
    auto* pool = new DXVA::CSurfaceContext([this](void*) { ++released; });
    for (int i = 0; i < count; ++i)
      pool->AddSurface(View(i));
    return pool;
  }
};

TEST(SurfaceContext, SurfaceStatesAndTheFreeList)
{
  Surfaces surfaces;
  DXVA::CSurfaceContext* pool = surfaces.MakePool(3);
  // The hint when free, else the first in line.
  EXPECT_EQ(pool->GetFree(surfaces.View(1)), surfaces.View(1));
  // View 1 is still held by the decoder, so the hint fails and the front of the free list is
  // taken.
  EXPECT_EQ(pool->GetFree(surfaces.View(1)), surfaces.View(0));
  EXPECT_EQ(pool->GetFree(nullptr), surfaces.View(2));
  EXPECT_EQ(pool->GetFree(nullptr), nullptr);
  EXPECT_TRUE(pool->HasDecoderHeld());

  // Held for both: free only once both let go, in either order.
  ASSERT_TRUE(pool->MarkRender(surfaces.View(0)));
  pool->ClearReference(surfaces.View(0));
  EXPECT_EQ(pool->GetFree(nullptr), nullptr);
  pool->ClearRender(surfaces.View(0));
  EXPECT_EQ(pool->GetFree(nullptr), surfaces.View(0));

  // The other order: the renderer lets go first, and the decoder's hold keeps the surface back.
  ASSERT_TRUE(pool->MarkRender(surfaces.View(2)));
  pool->ClearRender(surfaces.View(2));
  EXPECT_EQ(pool->GetFree(nullptr), nullptr);
  pool->ClearReference(surfaces.View(2));
  // The second clear must not queue the surface twice, or both GetFree calls below would return
  // it.
  pool->ClearReference(surfaces.View(2));
  EXPECT_EQ(pool->GetFree(nullptr), surfaces.View(2));
  EXPECT_EQ(pool->GetFree(nullptr), nullptr);

  int stranger = 0;
  EXPECT_FALSE(pool->IsValid(&stranger));
  EXPECT_FALSE(pool->MarkRender(&stranger));
  pool->ClearReference(&stranger);
  pool->ClearRender(&stranger);
  EXPECT_TRUE(pool->IsValid(surfaces.View(2)));

  // By now the decoder holds all three again: view 1 from the start, 0 and 2 from the later
  // GetFree calls.
  for (int i = 0; i < 3; ++i)
    pool->ClearReference(surfaces.View(i));
  EXPECT_FALSE(pool->HasDecoderHeld());
  EXPECT_EQ(pool->Release(), 0);
  EXPECT_EQ(surfaces.released, 3);
}

// A hardware decoder double: one pool per Open, surfaces handed out as
// render pictures.
class CFakeHardware : public CDVDVideoCodecFFmpeg::IHardwareDecoder
{
public:
  CFakeHardware(Surfaces& surfaces, bool opens, std::atomic<int>& alive)
      : m_surfaces(surfaces), m_opens(opens), m_alive(alive)
  {
    ++m_alive;
  }
  ~CFakeHardware() override
  {
    Close();
    --m_alive;
  }

  bool Open(AVCodecContext*, AVCodecContext*, int, unsigned surfaces) override
  {
    // Refuses before a pool exists, so a failed Open leaves nothing to give back.
    if (!m_opens)
      return false;
    DXVA::SurfacePlan plan;
    if (!DXVA::PlanSurfaces(AV_CODEC_ID_MPEG2VIDEO, 1, surfaces, plan))
      return false;
    Close();
    // With 2 shared surfaces the plan is 3 + 2 + 2 = 7, with 3 it is 8, the size of the view
    // table; the cap keeps larger plans inside that table.
    m_pool = m_surfaces.MakePool(static_cast<int>(std::min(plan.count, 8u)));
    m_shared = plan.shared;
    return true;
  }
  int Decode(AVCodecContext*, AVFrame*) override
  {
    if (!m_pool)
      return DECODE_ERROR;
    void* view = m_pool->GetFree(nullptr);
    if (!view)
      return DECODE_NO_BUFFER;
    if (m_latest)
      m_latest->Release();
    m_latest = new DXVA::CRenderPicture(m_pool);
    m_latest->view = view;
    // The surface is marked for the renderer before the decoder lets go. The other way round it
    // would be free in between and could be handed out again.
    m_pool->MarkRender(view);
    m_pool->ClearReference(view);
    return DECODE_PICTURE | DECODE_WANTS_DATA;
  }
  bool GetPicture(AVCodecContext*, AVFrame*, DecodedPicture* picture) override
  {
    picture->format = RENDER_FMT_DXVA;
    // Passes the pointer without adding a reference. The next Decode or Close releases the
    // picture, so whoever keeps it longer must call AddRef.
    picture->data[0] = reinterpret_cast<uint8_t*>(m_latest);
    return true;
  }
  int Check(AVCodecContext*) override { return m_check; }
  unsigned GetHeldPictureLimit() override { return m_shared; }
  const char* Name() override { return "fake"; }

  void Close()
  {
    // Clearing both pointers lets Close run again, as it does from Open and later from the
    // destructor.
    if (m_latest)
      m_latest->Release();
    m_latest = nullptr;
    if (m_pool)
      m_pool->Release();
    m_pool = nullptr;
  }

  int m_check = 0;

private:
  Surfaces& m_surfaces;
  bool m_opens;
  std::atomic<int>& m_alive;
  DXVA::CSurfaceContext* m_pool = nullptr;
  DXVA::CRenderPicture* m_latest = nullptr;
  unsigned m_shared = 0;
};

TEST(SurfaceContext, APictureReleasedAfterARebuildReturnsToItsOldPool)
{
  Surfaces surfaces;
  std::atomic<int> alive{0};
  auto* decoder = new CFakeHardware(surfaces, true, alive);
  ASSERT_TRUE(decoder->Open(nullptr, nullptr, 0, 2));
  ASSERT_EQ(decoder->Decode(nullptr, nullptr), DECODE_PICTURE | DECODE_WANTS_DATA);
  DecodedPicture picture{};
  decoder->GetPicture(nullptr, nullptr, &picture);
  // The renderer keeps the picture beyond the decoder's next call.
  auto* kept = reinterpret_cast<DXVA::CRenderPicture*>(picture.data[0])->AddRef();

  // The decoder is rebuilt: a new pool; the old one lives on for the picture.
  ASSERT_TRUE(decoder->Open(nullptr, nullptr, 0, 2));
  // The kept picture holds on to the first pool, so the rebuild has returned no surface yet.
  EXPECT_EQ(surfaces.released, 0);
  decoder->Release();
  EXPECT_EQ(alive, 0);
  const int newPool = 7;
  EXPECT_EQ(surfaces.released, newPool);

  // The last reference goes on another thread, as with a renderer; joining first makes the final
  // count certain.
  std::thread render([kept] { kept->Release(); });
  render.join();
  EXPECT_EQ(surfaces.released, 2 * newPool);
}

class HardwareNegotiationTest : public testsupport::LoadedSettingsTest
{
protected:
  // Opens an H.264 decoder that may negotiate hardware and offers it the
  // DXVA format, as FFmpeg would on an adapter that has one.
  int Negotiate(CDVDVideoCodecFFmpeg& codec)
  {
    CDVDStreamHints hints;
    hints.codec = AV_CODEC_ID_H264;
    hints.type = 2;
    CDVDDecoderOptions options;
    options.formats = {RENDER_FMT_YUV420P};
    // The unknown key must not make Open fail. The 3 surfaces show up later as the held picture
    // limit of the accepted double.
    options.keys = {{"surfaces", "3"}, {"no-such-option", "1"}};
    EXPECT_TRUE(codec.Open(hints, options));
    EXPECT_EQ(codec.GetDecoderState(), DECODER_STATE_HARDWARE);
    m_context = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
    // GetFormat is static and finds the codec through opaque.
    m_context->opaque = &codec;
    const int offered[] = {AV_PIX_FMT_DXVA2_VLD, AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    return CDVDVideoCodecFFmpeg::GetFormat(m_context, offered);
  }
  void TearDown() override
  {
    // Also works after a test freed the context itself, since the call sets the pointer to null
    // and accepts null.
    avcodec_free_context(&m_context);
    LoadedSettingsTest::TearDown();
  }

  AVCodecContext* m_context = nullptr;
  Surfaces m_surfaces;
  std::atomic<int> m_alive{0};
};

TEST_F(HardwareNegotiationTest, AFailedNegotiationReopensWithFrameThreads)
{
  ASSERT_TRUE(CSettings::Get().GetBool(CSettings::SETTING_VIDEOPLAYER_USEDXVA2));
  // Two ways to fail: without a replaced factory, and with a decoder that is created but refuses
  // to open.
  for (bool withDouble : {false, true})
  {
    testsupport::CScopedServices<CodecServices> services;
    if (withDouble)
    {
      services.Update([this](CodecServices& codecs) {
        codecs.createHardwareDecoder = [this]() -> CDVDVideoCodecFFmpeg::IHardwareDecoder* {
          return new CFakeHardware(m_surfaces, false, m_alive);
        };
      });
    }
    CDVDVideoCodecFFmpeg codec;
    EXPECT_EQ(Negotiate(codec), AV_PIX_FMT_YUV420P);
    EXPECT_EQ(m_alive, 0) << "the refused decoder is released";
    EXPECT_EQ(codec.GetDecoderState(), DECODER_STATE_HARDWARE_FAILED);
    uint8_t packet[8] = {0, 0, 0, 1, 0x09, 0xf0, 0, 0};
    // The failure is reported with the next packet, and the state moves on when Reopen is called.
    EXPECT_EQ(codec.Decode(packet, sizeof(packet), 0.0, 0.0), DECODE_REOPEN);
    codec.Reopen();
    EXPECT_EQ(codec.GetDecoderState(), DECODER_STATE_FRAME_THREADS);
    // Freed in each round because Negotiate overwrites the pointer.
    avcodec_free_context(&m_context);
  }
}

TEST_F(HardwareNegotiationTest, AnAcceptedHardwareDecoderTakesOver)
{
  testsupport::CScopedServices<CodecServices> services;
  // The codec owns the double, so this pointer is good until the inner block ends.
  CFakeHardware* created = nullptr;
  services.Update([this, &created](CodecServices& codecs) {
    codecs.createHardwareDecoder = [this, &created]() -> CDVDVideoCodecFFmpeg::IHardwareDecoder* {
      created = new CFakeHardware(m_surfaces, true, m_alive);
      return created;
    };
  });
  {
    CDVDVideoCodecFFmpeg codec;
    EXPECT_EQ(Negotiate(codec), AV_PIX_FMT_DXVA2_VLD);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(codec.GetHardware(), created);
    EXPECT_STREQ(codec.GetName(), "ff-h264-fake");
    EXPECT_EQ(codec.GetHeldPictureLimit(), 3u);
    EXPECT_EQ(codec.SetFilters(FILTER_YADIF | FILTER_ROTATE), 0u);

    // Without data the hardware decoder hands out what it holds.
    EXPECT_EQ(codec.Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE),
              DECODE_PICTURE | DECODE_WANTS_DATA);
    DecodedPicture picture{};
    ASSERT_TRUE(codec.GetPicture(&picture));
    EXPECT_EQ(picture.format, RENDER_FMT_DXVA);
    EXPECT_NE(picture.data[0], nullptr);

    // A hardware status reaches the player unchanged.
    created->m_check = DECODE_NO_BUFFER;
    uint8_t packet[4] = {0, 0, 0, 1};
    // Unlike a failed negotiation, this status neither reopens the codec nor costs it the
    // hardware.
    EXPECT_EQ(codec.Decode(packet, sizeof(packet), 0.0, 0.0), DECODE_NO_BUFFER);
    EXPECT_EQ(codec.GetDecoderState(), DECODER_STATE_HARDWARE);
  }
  EXPECT_EQ(m_alive, 0);
}

} // namespace
