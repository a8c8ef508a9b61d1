#include "audio/streams/AEEncoderFFmpeg.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

class EncoderTest : public testsupport::LoadedSettingsTest
{
protected:
  static AEAudioFormat Mix()
  {
    AEAudioFormat format;
    format.m_dataFormat = AE_FMT_FLOATP;
    format.m_sampleRate = 48000;
    format.m_encodedRate = 48000;
    format.m_channelLayout = CAEChannelInfo(AE_CH_LAYOUT_5_1);
    return format;
  }
};

TEST_F(EncoderTest, OffWithoutAc3PassThrough)
{
  CSettings::Get().SetBool(CSettings::SETTING_AUDIOOUTPUT_AC3PASSTHROUGH, false);
  CAEEncoderFFmpeg encoder;
  AEAudioFormat format = Mix();
  EXPECT_FALSE(encoder.Initialize(format, true));
  EXPECT_FALSE(encoder.IsCompatible(format));
}

TEST_F(EncoderTest, OneFrameGivesOneBurstOnce)
{
  CSettings::Get().SetBool(CSettings::SETTING_AUDIOOUTPUT_AC3PASSTHROUGH, true);
  for (const bool planar : {true, false})
  {
    SCOPED_TRACE(planar);
    CAEEncoderFFmpeg encoder;
    AEAudioFormat format = Mix();
    ASSERT_TRUE(encoder.Initialize(format, planar));
    EXPECT_EQ(format.m_frames, 1536u);
    EXPECT_EQ(format.m_channelLayout.Count(), 6u);
    EXPECT_EQ(format.m_dataFormat, planar ? AE_FMT_FLOATP : AE_FMT_FLOAT);
    EXPECT_TRUE(encoder.IsCompatible(format));
    EXPECT_EQ(encoder.GetBitRate(), 640000u);
    EXPECT_EQ(encoder.GetCodecID(), 86019);

    std::vector<float> samples(1536 * 6, 0.1f);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(samples.data())};
    EXPECT_EQ(encoder.Encode(planes, 1535), 0);
    ASSERT_EQ(encoder.Encode(planes, 1536), 1536);
    uint8_t* burst = nullptr;
    ASSERT_EQ(encoder.GetData(&burst), 6144);
    EXPECT_EQ(burst[0] | burst[1] << 8, 0xF872);
    EXPECT_EQ(burst[6] | burst[7] << 8, 640000 * 1536 / 48000);
    EXPECT_EQ(encoder.GetData(&burst), 0);

    std::vector<uint8_t> out(6144);
    EXPECT_EQ(encoder.EncodeInto(planes[0], 1536 * 6 * 4, out.data(), 6144), 1536);
    EXPECT_EQ(out[4], 1);
    EXPECT_EQ(encoder.EncodeInto(planes[0], 100, out.data(), 6144), 0);
    // A queued burst and a burst still waiting to be taken each hold one
    // encoded frame.
    const double idle = encoder.GetDelay(0);
    EXPECT_NEAR(encoder.GetDelay(6144) - idle, 1536.0 / 48000, 1e-9);
    ASSERT_EQ(encoder.Encode(planes, 1536), 1536);
    EXPECT_NEAR(encoder.GetDelay(0) - idle, 1536.0 / 48000, 1e-9);
  }
}

} // namespace
