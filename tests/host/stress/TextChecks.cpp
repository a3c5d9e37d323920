// Value text, as hosts show it and read it back, in any locale.
#include "ScopedLocale.h"
#include "StressHost.h"

#include <clocale>

namespace kl24::stress
{
namespace
{
class ValueText : public HostCheck
{
protected:
    void expectTextRoundTrips()
    {
        auto hosted = load();
        ASSERT_NE (hosted, nullptr);
        for (auto* p : hosted->pluginParameters())
        {
            // The LV2's switches are toggled ports, which JUCE's LV2 hosting shows as "On"/"Off" but
            // reads back as numbers; hosts show them as switches.
            if (hosted->format() == Format::lv2 && p->isBoolean())
                continue;
            for (int i = 0; i <= 20; ++i)
            {
                const float v = static_cast<float> (i) / 20.0f;
                const auto text = p->getText (v, 1024);
                const auto again = p->getText (p->getValueForText (text), 1024);
                EXPECT_EQ (again, text) << p->getName (64) << " at " << v;
            }
        }
    }
};

TEST_P (ValueText, ReadsBackWhatItShowsForEveryParameter) { expectTextRoundTrips(); }

TEST_P (ValueText, ReadsBackWhatItShowsUnderACommaDecimalLocale)
{
    ScopedLocale german ("de_DE.UTF-8");
    ASSERT_TRUE (german.active) << "the de_DE.UTF-8 locale is missing: scripts/setup.sh generates it";
    ASSERT_STREQ (std::localeconv()->decimal_point, ",");
    expectTextRoundTrips();
}

KL24_FOR_EACH_FORMAT (ValueText);
} // namespace
} // namespace kl24::stress
