// Effect filters on plain float vectors: biquad coefficients and responses, delay lines and their
// tails, level filters, reverb mixing, pitch, speed and time stretch, and hostile parameters.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/formatconstants.h"
#include "sound/data/filterprocess.h"
#include "sound/filters/biquad.h"
#include "sound/filters/delays.h"
#include "sound/filters/dynamics.h"
#include "sound/filters/pitch.h"
#include "sound/filters/reverb.h"

namespace {

using namespace fenno;
using Samples = std::vector<float>;

constexpr float kPi = 3.14159265358979f;

// Builds a filter of the class named by T and hands it back behind the common interface. A bare
// braced list cannot be deduced as one of Args, so callers spell out std::vector<int32_t>{...} for
// tap lists.
template <class T, class... Args>
common::CInterfacePtr<IFilterProcess> New(Args... args) {
    return common::CInterfacePtr<IFilterProcess>(new T(args...));
}

// A single sample of the given level followed by silence, so a filter's output is its impulse
// response. With n of 0 the guard keeps s[0] from being touched and the result is empty.
Samples Impulse(size_t n, float level = 1.0f) {
    Samples s(n, 0.0f);
    if (n) s[0] = level;
    return s;
}

// The phase starts at 0, and the defaults give a peak of 10000, inside the 16-bit range. The
// period in frames is rate / hz: 441 Hz at 44100 repeats after 100 frames.
Samples Sine(size_t n, float hz, float level = 10000.0f, float rate = 44100.0f) {
    Samples s(n);
    for (size_t i = 0; i < n; ++i) s[i] = level * std::sin(2.0f * kPi * hz * static_cast<float>(i) / rate);
    return s;
}

// Largest absolute value in [from, to). The range is cut at the end of the vector, and an empty
// range gives 0, so a check that the peak is 0 also passes on an empty vector.
float Peak(const Samples& s, size_t from, size_t to) {
    float peak = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) peak = std::max(peak, std::fabs(s[i]));
    return peak;
}

// Rising zero crossings in [from, to): a pitch measure that needs no transform.
int Crossings(const Samples& s, size_t from, size_t to) {
    int n = 0;
    // Starts at from + 1 because each step looks at the sample before. A sample of exactly 0
    // counts as risen, and since the next step then sees 0 and not a negative value, the same
    // crossing is not counted twice.
    for (size_t i = from + 1; i < to && i < s.size(); ++i) n += (s[i - 1] < 0 && s[i] >= 0) ? 1 : 0;
    return n;
}

// ---- biquads

TEST(Biquad, LowPassCoefficientsDcAndDamping) {
    // For 1000 Hz at 44100 the angle is 0.14248, with cosine 0.98987 and sine 0.14199. Alpha is
    // 0.14199 / (2 * 0.7071) = 0.10041, and dividing by 1 + alpha gives a1 = -1.97973 / 1.10041 =
    // -1.79909 and a2 = 0.89959 / 1.10041 = 0.81751.
    CLowPassFilterProcess lp(1000.0f, 0.7071f, 44100);
    const SBiquadCoefficients& c = lp.GetCoefficients();
    EXPECT_NEAR(c.a1, -1.79909f, 1e-5);
    EXPECT_NEAR(c.a2, 0.81751f, 1e-5);
    EXPECT_NEAR(c.b0, 0.004604f, 1e-6);
    // b0 = b2 and b1 = 2 * b0 make the numerator vanish at half the sample rate, which is what
    // shapes a low pass.
    EXPECT_FLOAT_EQ(c.b0, c.b2);
    EXPECT_NEAR(c.b1, 2 * c.b0, 1e-7);

    // A constant input shows the gain at 0 Hz, (b0 + b1 + b2) / (1 + a1 + a2) = 0.01842 / 0.01842
    // = 1. The last of 4000 samples is read, long after the onset has died away.
    Samples dc(4000, 1000.0f);
    lp.ProcessMono(dc, 4000);
    EXPECT_NEAR(dc.back(), 1000.0f, 0.5f);

    // A new filter is needed here, since the first one still holds the memories of the constant
    // signal.
    CLowPassFilterProcess fresh(1000.0f, 0.7071f, 44100);
    Samples high = Sine(4410, 10000.0f);
    fresh.ProcessMono(high, 4410);
    // The first 2000 frames are left out because the onset of the sine rings in the filter. Ten
    // times above the cutoff the sine should keep well under 2 percent of its level, 200 of 10000.
    EXPECT_LT(Peak(high, 2000, 4410), 10000.0f * 0.02f);
}

TEST(Biquad, HighAndBandPassShapes) {
    CHighPassFilterProcess hp(1000.0f, 0.7071f, 44100);
    // The same constant signal as for the low pass, with the opposite outcome: a high pass has no
    // gain at 0 Hz, so the output settles at 0.
    Samples dc(4000, 1000.0f);
    hp.ProcessMono(dc, 4000);
    EXPECT_NEAR(dc.back(), 0.0f, 0.5f);

    CBandPassFilterProcess bp(1000.0f, 1.0f, 44100);
    Samples centre = Sine(8820, 1000.0f);
    bp.ProcessMono(centre, 8820);
    // At its centre frequency the band pass has a gain of 1. The second half alone is measured,
    // when the filter has settled.
    EXPECT_NEAR(Peak(centre, 4410, 8820), 10000.0f, 300.0f);
    // Same settings in a fresh object, so that the ringing of the centre tone does not add to the
    // measurement of the far one.
    CBandPassFilterProcess bp2(1000.0f, 1.0f, 44100);
    Samples far = Sine(8820, 12000.0f);
    bp2.ProcessMono(far, 8820);
    EXPECT_LT(Peak(far, 4410, 8820), 2000.0f);
}

TEST(Biquad, EqualiserWithRatioOneIsTheIdentity) {
    CEqualizerProcess eq(2000.0f, 1.0f, 1.0f, 44100);
    // An inactive filter hands the signal through untouched, which would make the comparison below
    // pass without any filtering. This makes sure the arithmetic really runs.
    ASSERT_TRUE(eq.IsActive());
    const Samples in = Sine(2000, 3000.0f);
    Samples out = in;
    eq.ProcessMono(out, 2000);
    // Equal up to float rounding: far below one step of 16-bit output.
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 0.05f) << i;
}

// Parameters that give no usable coefficients must switch the filter off instead of letting NaN or
// infinity into the samples.
TEST(Biquad, ZeroOrInvalidQAndBandwidthPassTheSignalUnchanged) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<common::CInterfacePtr<IFilterProcess>> filters;
    filters.push_back(New<CLowPassFilterProcess>(0.0f, 0.0f, 44100));  // the EX defaults
    filters.push_back(New<CLowPassFilterProcess>(1000.0f, -1.0f, 44100));
    filters.push_back(New<CHighPassFilterProcess>(1000.0f, nan, 44100));
    filters.push_back(New<CBandPassFilterProcess>(0.0f, 0.0f, 44100));
    filters.push_back(New<CBandPassFilterProcess>(0.0f, 1.0f, 44100));  // 0 Hz: 0/0 in alpha
    filters.push_back(New<CEqualizerProcess>(1000.0f, 0.0f, 2.0f, 44100));
    filters.push_back(New<CEqualizerProcess>(1000.0f, 1.0f, -1.0f, 44100));  // √ of a negative gain
    filters.push_back(New<CLowPassFilterProcess>(1000.0f, 0.7071f, 0));      // no sample rate
    const Samples in = Sine(500, 700.0f);
    for (size_t f = 0; f < filters.size(); ++f) {
        Samples l = in, r = in;
        filters[f]->ProcessStereo(l, r, 500);
        // The comparison is exact, in length and in value. A single NaN in the output would fail
        // it too, because NaN is unequal to itself.
        EXPECT_EQ(l, in) << f;
        EXPECT_EQ(r, in) << f;
    }
}

// Runs one stereo filter against two mono filters with the same settings. If the sides shared
// their memories, the impulse on the right would leak into the sine on the left and the results
// would differ.
TEST(Biquad, StereoSidesKeepTheirOwnMemories) {
    CLowPassFilterProcess stereo(500.0f, 0.7071f, 44100), monoLeft(500.0f, 0.7071f, 44100),
        monoRight(500.0f, 0.7071f, 44100);
    // The two sides get quite different signals on purpose; equal ones would hide a mix-up of the
    // sides.
    Samples l = Sine(300, 440.0f), r = Impulse(300, 5000.0f);
    Samples l2 = l, r2 = r;
    stereo.ProcessStereo(l, r, 300);
    monoLeft.ProcessMono(l2, 300);
    monoRight.ProcessMono(r2, 300);
    // Exact equality is expected because both ways do the same arithmetic on the same numbers.
    EXPECT_EQ(l, l2);
    EXPECT_EQ(r, r2);
}

// ---- delay lines

TEST(Delays, LevelTailsCountTripsToMinus40dB) {
    // The tail is the number of trips round the loop until the level is at most 0.01, times the
    // delay. For 0.5 that is 7 trips (0.5^7 = 0.0078), so 700 frames; for 0.9 it is 44, so 4400.
    // Zero and negative levels count as one trip. Levels of 1 or more, NaN, and 0.99999, which
    // would need some 46 million frames, give 0.
    struct {
        float g;
        int32_t delay;
        int32_t tail;
    } const cases[] = {
        {0.5f, 100, 700}, {0.9f, 100, 4400}, {0.0f, 100, 100},   {-0.3f, 50, 50},
        {1.0f, 100, 0},   {1.5f, 100, 0},    {0.99999f, 100, 0}, {std::numeric_limits<float>::quiet_NaN(), 100, 0}};
    for (const auto& c : cases) EXPECT_EQ(LevelTail(c.g, c.delay), c.tail) << c.g;
}

TEST(Delays, CombEchoesAnImpulseAndCarriesItsHistory) {
    // The arguments are the delay, the input ratio and the feedback ratio. The tail depends on the
    // feedback and the delay, not on the source length: 7 trips of 100 frames.
    CCombFilterProcess comb(100, 1.0f, 0.5f);
    EXPECT_EQ(comb.GetTailLength(1), 700);
    Samples s = Impulse(1);
    // The request of 800 frames lies within the one source frame plus the tail of 700, so the
    // vector grows to exactly 800.
    comb.ProcessMono(s, 800);  // padded to the requested frames
    ASSERT_EQ(s.size(), 800u);
    for (size_t i = 0; i < s.size(); ++i) {
        // The echoes stand at multiples of 100 and halve each time: 1 at frame 0, 0.5 at 100, 0.25
        // at 200, down to 0.5^7 at 700. Between them there must be pure silence.
        const float expected = i % 100 == 0 ? std::pow(0.5f, static_cast<float>(i / 100)) : 0.0f;
        ASSERT_FLOAT_EQ(s[i], expected) << i;
    }
    // The same impulse in blocks of 30 frames gives the same echoes.
    CCombFilterProcess blocks(100, 1.0f, 0.5f);
    Samples joined;
    // 27 blocks of 30 make 810 frames, enough to cover the 800 compared. As 30 does not divide
    // 100, the echoes fall inside blocks: frame 100 is sample 10 of block 3, so it can come only
    // from history kept between calls.
    for (int b = 0; b < 27; ++b) {
        Samples block = b == 0 ? Impulse(30) : Samples(30, 0.0f);
        blocks.ProcessMono(block, 30);
        joined.insert(joined.end(), block.begin(), block.end());
    }
    joined.resize(800);
    EXPECT_EQ(joined, s);
}

TEST(Delays, CombWithoutDelayScalesByBothRatios) {
    // With no delay the fed back sample is the current one, so the ratios add up: 0.5 + 0.25 =
    // 0.75, which turns 100 into 75 and -40 into -30.
    CCombFilterProcess comb(0, 0.5f, 0.25f);
    Samples s{100.0f, -40.0f};
    comb.ProcessMono(s, 2);
    EXPECT_EQ(s, (Samples{75.0f, -30.0f}));
    EXPECT_EQ(comb.GetTailLength(2), 0);
}

TEST(Delays, AllPassDelaysByTheRingCapacity) {
    // The ring is larger than the delay asked for, 512 places for 441 frames, and the all-pass
    // delays by the ring. The impulse below therefore comes out at frame 512 and not at 441.
    EXPECT_EQ(RingCapacity(441), 512u);
    EXPECT_EQ(RingCapacity(0), 1u);
    // a = 0 leaves only the delayed input.
    CAllPassFilterProcess pass(441, 0.0f);
    Samples s = Impulse(1000);
    pass.ProcessMono(s, 1000);
    EXPECT_EQ(s[512], 1.0f);
    EXPECT_EQ(Peak(s, 0, 512), 0.0f);
    // A delay of 0 frames is given one: the impulse comes out one frame later.
    CAllPassFilterProcess zero(0, 0.0f);
    Samples z = Impulse(4);
    zero.ProcessMono(z, 4);
    EXPECT_EQ(z, (Samples{0, 1, 0, 0}));
    // Tails come from the delay asked for, not the ring; the vector grows by them.
    CAllPassFilterProcess tailed(441, 0.5f);
    // The feedback of 0.5 takes 7 trips, and each is counted with 441 frames: 3087 in all.
    EXPECT_EQ(tailed.GetTailLength(10), 7 * 441);
    Samples t = Impulse(10);
    // The frame count is an upper limit, not a length to fill: the 10 source frames plus the tail
    // of 3087 end the output far below 100000.
    tailed.ProcessMono(t, 100000);
    EXPECT_EQ(t.size(), 10u + 7 * 441);
}

TEST(Delays, MultiTapAddsTheDelayedSamples) {
    // Left taps, right taps, input ratio and tap ratio. The two sides have different taps, which
    // is why the filter needs stereo, and the longest tap sets the tail.
    CMultiTapDelayProcess taps({0, 441}, {441}, 1.0f, 0.5f);
    EXPECT_TRUE(taps.NeedsStereo());
    EXPECT_EQ(taps.GetTailLength(5), 441);
    Samples l = Sine(1000, 300.0f), r = l;
    const Samples in = l;
    // 1441 is the source plus the longest tap, so the last echo is heard to its end.
    taps.ProcessStereo(l, r, 1441);
    ASSERT_EQ(l.size(), 1441u);
    for (size_t i = 0; i < l.size(); ++i) {
        // The test i >= 441 comes before the subtraction because i is unsigned and i - 441 would
        // wrap round. From frame 1000 on the input is over and only the echo is left.
        const float x = SampleAt(in, i), back = i >= 441 ? SampleAt(in, i - 441) : 0.0f;
        // The left tap of 0 frames adds the input once more at the tap ratio, so the direct part
        // is 1.5 times the input there and 1.0 times on the right.
        ASSERT_FLOAT_EQ(l[i], x * 1.0f + x * 0.5f + back * 0.5f) << i;
        ASSERT_FLOAT_EQ(r[i], x * 1.0f + back * 0.5f) << i;
    }
    // Mono is left alone; a delay without taps keeps only the input ratio.
    Samples m = in;
    taps.ProcessMono(m, 2000);
    EXPECT_EQ(m, in);
    CMultiTapDelayProcess none({}, {}, 0.5f, 1.0f);
    EXPECT_EQ(none.GetTailLength(5), 0);
    Samples a{2, 4}, b{6, 8};
    // Without taps there is no tail, so the request for 10 frames leaves both vectors at 2
    // samples.
    none.ProcessStereo(a, b, 10);
    EXPECT_EQ(a, (Samples{1, 2}));
    EXPECT_EQ(b, (Samples{3, 4}));
}

TEST(Delays, MultiCombIsTheSumOfItsCombs) {
    CMultiCombFilterProcess multi({30, 70}, {}, 0.5f, 0.6f);
    // The longest comb decides the tail of the whole filter: 0.6 needs 10 trips, and 10 * 70 is
    // 700 frames.
    EXPECT_EQ(multi.GetTailLength(1), LevelTail(0.6f, 70));
    CCombFilterProcess c1(30, 0.5f, 0.6f), c2(70, 0.5f, 0.6f);
    const Samples in = Sine(200, 900.0f);
    Samples l = in, r = in, a = in, b = in;
    // The request of 400 is twice the source but within the tail, so the second half compares
    // echoes alone.
    multi.ProcessStereo(l, r, 400);
    c1.ProcessMono(a, 400);
    c2.ProcessMono(b, 400);
    ASSERT_EQ(l.size(), 400u);
    for (size_t i = 0; i < l.size(); ++i) ASSERT_FLOAT_EQ(l[i], a[i] + b[i]) << i;
    EXPECT_EQ(r, Samples(400, 0.0f));  // no right taps: silence of the requested length
}

// ---- level filters

TEST(Dynamics, GainClipAndLimit) {
    CGainProcess gain(2.0f);
    Samples g{1.5f, -300.0f};
    gain.ProcessMono(g, 2);
    // The gain filter does not clip by itself; limiting a level is left to the two filters below.
    EXPECT_EQ(g, (Samples{3.0f, -600.0f}));

    // The threshold is the ratio times the largest positive value of the sample size: 0.5 * 32767
    // = 16383.5, and 1.0 * 127 for 8 bits. It holds for both signs, so -32768 becomes -16383.5.
    CClipProcess clip(0.5f, 16);
    EXPECT_FLOAT_EQ(clip.GetThreshold(), 16383.5f);
    Samples c{32767.0f, -32768.0f, 1000.0f};
    clip.ProcessMono(c, 3);
    EXPECT_EQ(c, (Samples{16383.5f, -16383.5f, 1000.0f}));
    EXPECT_FLOAT_EQ(CClipProcess(1.0f, 8).GetThreshold(), 127.0f);

    // A full-scale peak is brought to T; the gain then returns to 1 over N frames.
    CLimitProcess limit(0.5f, 100, 16);
    Samples l(300, 1000.0f);
    // One full-scale sample among quiet ones makes the gain drop to 16383.5 / 32767 = 0.5 at frame
    // 10, and the constant 1000 around it shows the gain at every other frame.
    l[10] = 32767.0f;
    limit.ProcessMono(l, 300);
    // The frame before the peak is untouched: the limiter does not look ahead.
    EXPECT_FLOAT_EQ(l[9], 1000.0f);
    EXPECT_FLOAT_EQ(l[10], 16383.5f);
    EXPECT_NEAR(l[11], 1000.0f * 0.5f, 5.0f);
    EXPECT_LT(l[60], 1000.0f);
    EXPECT_GT(l[60], l[11]);
    EXPECT_NEAR(l[110], 1000.0f, 0.5f);
    EXPECT_FLOAT_EQ(l[200], 1000.0f);

    // Stereo: one gain, decided by the louder side.
    CLimitProcess linked(0.5f, 0, 16);
    // The right side is above the threshold as well, but its own gain would be milder. With the
    // gain of the left side, 0.5, it becomes 10000 and the balance between the sides is kept.
    Samples left{100.0f, 32767.0f, 100.0f}, right{100.0f, 20000.0f, 100.0f};
    linked.ProcessStereo(left, right, 3);
    EXPECT_FLOAT_EQ(left[1], 16383.5f);
    EXPECT_FLOAT_EQ(right[1], 20000.0f * 16383.5f / 32767.0f);
    EXPECT_FLOAT_EQ(left[2], 100.0f);  // no return time: back to 1 at once
}

// ---- reverbs

FilterChain Chain(std::initializer_list<common::CInterfacePtr<IFilterProcess>> filters) {
    FilterChain chain;
    for (const auto& f : filters) chain.push_back(f);
    return chain;
}

TEST(Reverb, RatioZeroIsDryAndOneIsTheDelayedSumOfTheChains) {
    const Samples in = Sine(400, 600.0f);
    // The two chains have different gains so that either of them leaking into a dry output would
    // show. The ratio of 0 must give the input back exactly.
    CReverbProcess dry(Chain({New<CGainProcess>(3.0f)}), Chain({New<CGainProcess>(5.0f)}), 0.0f, 50);
    Samples l = in, r = in;
    dry.ProcessStereo(l, r, 400);
    EXPECT_EQ(l, in);
    EXPECT_EQ(r, in);

    CReverbProcess wet(Chain({New<CGainProcess>(3.0f)}), Chain({New<CGainProcess>(5.0f)}), 1.0f, 50);
    EXPECT_EQ(wet.GetTailLength(400), 50);
    l = in, r = in;
    // 450 is the source plus the delay of 50. The wet signal starts after 50 silent frames and is
    // 3 + 5 = 8 times the input, since both chains are fed the same input and summed.
    wet.ProcessStereo(l, r, 450);
    ASSERT_EQ(l.size(), 450u);
    for (size_t i = 0; i < 50; ++i) ASSERT_EQ(l[i], 0.0f);
    for (size_t i = 50; i < 450; ++i) ASSERT_FLOAT_EQ(l[i], SampleAt(in, i - 50) * 8.0f) << i;

    CReverbNoERProcess light(Chain({New<CGainProcess>(2.0f)}), 0.5f, 0);
    l = in, r = in;
    light.ProcessStereo(l, r, 400);
    // Half dry and half wet: 0.5 + 2.0 * 0.5 makes 1.5 times the input, with no delay.
    for (size_t i = 0; i < 400; ++i) ASSERT_FLOAT_EQ(l[i], in[i] * 0.5f + in[i] * 2.0f * 0.5f);
}

// ---- pitch, speed and stretch

TEST(Pitch, ShiftOfOneIsTheIdentityAndOfHalfAnOctaveDown) {
    const Samples in = Sine(44100, 882.0f);
    CPitchShiftProcess same(1.0f, 2048, 1024);
    Samples s = in;
    same.ProcessMono(s, 44100);
    // Exact equality means that a ratio of 1 does not go through windows and fades at all, as
    // those would leave rounding traces.
    EXPECT_EQ(s, in);

    CPitchShiftProcess down(0.5f, 2048, 1024);
    s = in;
    down.ProcessMono(s, 44100);
    ASSERT_EQ(s.size(), in.size());
    // The first and last 4410 frames are left out. 882 Hz repeats every 50 frames, so the 35280
    // frames between hold about 705 crossings, and half as many are expected an octave down, give
    // or take 5 percent.
    const int before = Crossings(in, 4410, 39690), after = Crossings(s, 4410, 39690);
    EXPECT_NEAR(after, before / 2, before / 20) << before << " " << after;
}

TEST(Pitch, MixesAndSkipsAClipChainOfRatioOne) {
    const Samples in = Sine(1000, 500.0f);
    // The clip chain would silence the copy; with a clip ratio of 1 it is not run.
    CPitchProcess skip(Chain({New<CGainProcess>(2.0f)}), Chain({New<CGainProcess>(0.0f)}), 0.25f, 1.0f);
    Samples s = in;
    skip.ProcessMono(s, 1000);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_FLOAT_EQ(s[i], in[i] * 2.0f * 0.25f + 0.75f * in[i]);
    // With a clip ratio below 1 the clip chain runs, and its gain of 0 removes the copy; the dry
    // 0.75 is what remains.
    CPitchProcess run(Chain({New<CGainProcess>(2.0f)}), Chain({New<CGainProcess>(0.0f)}), 0.25f, 0.5f);
    s = in;
    run.ProcessMono(s, 1000);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_FLOAT_EQ(s[i], 0.75f * in[i]);

    // Here the ratios are independent and need not add up to 1: the input at 0.5 plus the two
    // chains at 0.1 and 0.2 makes 0.2 + 0.5 + 0.6 = 1.3 times the input.
    CPitchDualProcess dual(Chain({New<CGainProcess>(2.0f)}), Chain({New<CGainProcess>(3.0f)}), 0.5f, 0.1f, 0.2f);
    s = in;
    dual.ProcessMono(s, 1000);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ(s[i], in[i] * 2.0f * 0.1f + 0.5f * in[i] + in[i] * 3.0f * 0.2f);
    CPitchDualProcess silent({}, {}, 0.0f, 0.0f, 0.0f);
    s = in;
    silent.ProcessMono(s, 1000);
    EXPECT_EQ(Peak(s, 0, s.size()), 0.0f);
}

TEST(Speed, DoubleHalvesAndHalfDoublesAWholeSound) {
    Samples ramp(1000);
    // Each sample holds its own index, so an output value tells which source frame it was read
    // from.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);

    CSpeedProcess fast(2.0f);
    EXPECT_EQ(fast.GetTailLength(1000), 0);
    Samples s = ramp;
    fast.ProcessMono(s, 1000);
    ASSERT_EQ(s.size(), 1000u);
    // At double speed every second source frame is taken. The sound is over after 500 frames, and
    // the vector keeps its length with silence behind.
    for (size_t i = 0; i < 500; ++i) ASSERT_EQ(s[i], static_cast<float>(2 * i));
    for (size_t i = 500; i < 1000; ++i) ASSERT_EQ(s[i], 0.0f);

    CSpeedProcess slow(0.5f);
    EXPECT_EQ(slow.GetTailLength(1000), 1000);
    s = ramp;
    slow.ProcessMono(s, 2000);
    ASSERT_EQ(s.size(), 2000u);
    // The integer division is intended: at half speed each source frame is played twice, with no
    // interpolation between neighbours.
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(s[i], static_cast<float>(i / 2)) << i;
}

TEST(TimeStretch, DoubleDoublesTheLengthAtTheSamePitch) {
    const Samples in = Sine(22050, 441.0f);
    CTimeStretchProcess stretch(2.0f, 2048, 1024);
    // Twice the length means one more source length as the tail.
    EXPECT_EQ(stretch.GetTailLength(22050), 22050);
    Samples s = in;
    stretch.ProcessMono(s, 44100);
    ASSERT_EQ(s.size(), 44100u);
    EXPECT_GT(Peak(s, 40000, 43000), 3000.0f);  // still sounding near the doubled end
    // The two ranges differ in length, 17952 and 39952 frames, so the counts are brought to
    // crossings per second before they are compared. For 441 Hz both come out near 441.
    const int perSecondIn = Crossings(in, 2048, 20000) * 44100 / (20000 - 2048);
    const int perSecondOut = Crossings(s, 2048, 42000) * 44100 / (42000 - 2048);
    EXPECT_NEAR(perSecondOut, perSecondIn, perSecondIn / 10);
    CTimeStretchProcess same(1.0f, 2048, 1024);
    s = in;
    // At a ratio of 1 there is no tail, so the larger request does not lengthen the sound.
    same.ProcessMono(s, 44100);
    EXPECT_EQ(s, in);
}

// ---- hostile parameters

TEST(HostileFilters, FiniteBoundedAndNeverPastTheRequest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const int32_t big = formatconst::kSoundFilterMaxDelayFrames;
    std::vector<common::CInterfacePtr<IFilterProcess>> filters = {
        New<CCombFilterProcess>(big, 1.0f, 2.0f),  // unstable feedback
        New<CCombFilterProcess>(1, nan, nan),
        New<CAllPassFilterProcess>(big, inf),
        New<CAllPassFilterProcess>(-5, nan),
        New<CMultiTapDelayProcess>(std::vector<int32_t>{big, 0}, std::vector<int32_t>{}, inf, -inf),
        New<CMultiCombFilterProcess>(std::vector<int32_t>{1, 2}, std::vector<int32_t>{0}, 1e30f, 1e30f),
        New<CGainProcess>(inf),
        New<CGainProcess>(nan),
        New<CLimitProcess>(0.0f, 0, 16),
        New<CLimitProcess>(-1.0f, 10, 16),
        New<CLimitProcess>(nan, -10, 99),
        New<CClipProcess>(nan, -7),
        New<CPitchShiftProcess>(nan, 0, 5),
        New<CPitchShiftProcess>(1e30f, 1 << 30, 1 << 30),  // window past the cap, fade not below it
        New<CPitchShiftProcess>(0.0f, 10, 20),
        New<CSpeedProcess>(0.0f),
        New<CSpeedProcess>(nan),
        New<CSpeedProcess>(1e-30f),
        New<CTimeStretchProcess>(0.0f, 100, 100),
        New<CTimeStretchProcess>(1e30f, -3, -3),
        New<CTimeStretchProcess>(1e-30f, 5, 4),
        New<CLowPassFilterProcess>(inf, 1.0f, -44100),
        New<CEqualizerProcess>(1000.0f, 1.0f, 0.0f, 44100),
    };
    for (size_t f = 0; f < filters.size(); ++f) {
        FilterChain chain{filters[f]};
        // Full-scale samples of both signs leave no headroom, so a gain that runs away soon shows.
        Samples mono = Sine(700, 300.0f, 32767.0f), left = mono, right = Impulse(700, -32768.0f);
        RunChainMono(chain, mono, 1000);
        // The same object has already run the mono signal, so it enters the stereo run with
        // whatever state that left in it.
        RunChainStereo(chain, left, right, 1000);
        for (const Samples* s : {&mono, &left, &right}) {
            EXPECT_LE(s->size(), 1000u) << f;
            for (float v : *s) ASSERT_TRUE(std::isfinite(v)) << f;
        }
        // A source of 2^30 frames makes a tail computed in plain 32-bit arithmetic wrap round to a
        // negative number.
        EXPECT_GE(filters[f]->GetTailLength(1 << 30), 0) << f;
    }
    // The stretch tails of a huge source stay in the int range.
    EXPECT_EQ(CSpeedProcess(1e-30f).GetTailLength(INT32_MAX), INT32_MAX);
    // 16 times 2^30 frames is 2^34, far past the range, so the tail stops at the largest int32_t.
    EXPECT_EQ(CTimeStretchProcess(16.0f, 10, 1).GetTailLength(1 << 30), INT32_MAX);
}

}  // namespace
