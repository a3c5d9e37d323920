// Bypass from every route a host has: a 5 ms linear cross-fade to the 32-sample-delayed input and
// back, sample for sample.
#include "Signals.h"
#include "StressHost.h"

namespace kl24::stress
{
namespace
{
enum class Route
{
    parameter,       // the plug-in's own bypass parameter
    hostBypassCall,  // processBlockBypassed on the hosted instance
    enabledPort      // JUCE's LV2 hosting's own bypass parameter, which drives the bundle's `enabled` port
};

constexpr double rate = 48000.0;
constexpr int block = 64;
constexpr int onAt = 100 * block;
constexpr int offAt = 200 * block;
constexpr int blocks = 300;

class Bypass : public HostCheck
{
protected:
    std::unique_ptr<Hosted> prepared()
    {
        auto hosted = load (rate, block);
        if (hosted == nullptr)
            return hosted;
        hosted->set ("Threshold", -20.0);
        hosted->set ("Drive", 30.0);
        hosted->set ("Air", 30.0);
        hosted->set ("Output", -6.0);
        hosted->release();
        hosted->prepare (rate, block);
        return hosted;
    }

    void expectCrossFades (Route route)
    {
        auto subject = prepared();
        auto twin = prepared();
        ASSERT_TRUE (subject != nullptr && twin != nullptr);
        auto* hostBypass = subject->plugin().getBypassParameter();
        auto* bypass = subject->find ("Bypass");
        ASSERT_NE (bypass, nullptr);

        std::vector<float> dry, wet, out;
        Noise noise (21, 0.3);
        for (int b = 0; b < blocks; ++b)
        {
            const int start = b * block;
            const bool bypassed = start >= onAt && start < offAt;
            if (start == onAt || start == offAt)
            {
                if (route == Route::parameter)
                    bypass->setValue (bypassed ? 1.0f : 0.0f);
                if (route == Route::enabledPort)
                    hostBypass->setValue (bypassed ? 1.0f : 0.0f);
            }
            juce::AudioBuffer<float> a (subject->bufferChannels(), block);
            a.clear();
            noise.fill (a, 0, subject->mainChannels());
            juce::AudioBuffer<float> b2;
            b2.makeCopyOf (a);
            dry.insert (dry.end(), a.getReadPointer (0), a.getReadPointer (0) + block);

            if (route == Route::hostBypassCall && bypassed)
                subject->processBypassed (a);
            else
                subject->process (a);
            twin->process (b2);
            out.insert (out.end(), a.getReadPointer (0), a.getReadPointer (0) + block);
            wet.insert (wet.end(), b2.getReadPointer (0), b2.getReadPointer (0) + block);
        }

        // The active amount ramps linearly over 5 ms, the first step on the first sample of the
        // block that asks for the change.
        const int ramp = static_cast<int> (0.005 * rate);
        const auto active = [ramp] (int n)
        {
            if (n < onAt)
                return 1.0;
            if (n < offAt)
                return std::max (0.0, 1.0 - static_cast<double> (n - onAt + 1) / ramp);
            return std::min (1.0, static_cast<double> (n - offAt + 1) / ramp);
        };
        double worst = 0.0;
        int worstAt = -1;
        for (int n = 0; n < blocks * block; ++n)
        {
            const double delayed = n >= 32 ? dry[static_cast<size_t> (n - 32)] : 0.0;
            const double expected = delayed + (wet[static_cast<size_t> (n)] - delayed) * active (n);
            const double error = std::abs (out[static_cast<size_t> (n)] - expected);
            if (error > worst)
            {
                worst = error;
                worstAt = n;
            }
        }
        EXPECT_LT (worst, 2e-6) << "worst difference from the cross-fade at sample " << worstAt << " (bypass on at " << onAt
                                << ", off at " << offAt << ")";
    }
};

TEST_P (Bypass, TheBypassParameterCrossFades) { expectCrossFades (Route::parameter); }

TEST_P (Bypass, TheHostsBypassCrossFades)
{
    // JUCE's VST3 hosting turns processBlockBypassed into the plug-in's bypass parameter; its
    // LV2 hosting bypasses through the bundle's `enabled` port.
    expectCrossFades (isLv2() ? Route::enabledPort : Route::hostBypassCall);
}

KL24_FOR_EACH_FORMAT (Bypass);
} // namespace
} // namespace kl24::stress
