#include "host/Lv2PortUnits.h"

#include "Parameters.h"

namespace kl24::host
{
namespace
{
    const ParameterSpec* specFor (const juce::String& parameterId)
    {
        for (const auto& spec : controls)
            if (parameterId == spec.id)
                return &spec;
        for (const auto* spec : { &inputTrimSpec, &linkSpec })
            if (parameterId == spec->id)
                return spec;
        return nullptr;
    }

    juce::String unitFor (const juce::String& unit)
    {
        if (unit == "dB")
            return "units:db";
        if (unit == "ms")
            return "units:ms";
        if (unit == "Hz")
            return "units:hz";
        if (unit == "%")
            return "units:pc";
        if (unit == ":1")
            return "[\n\t\t\ta units:Unit ;\n\t\t\trdfs:label \"ratio\" ;\n\t\t\tunits:symbol \":1\" ;\n\t\t\tunits:render \"%.2f:1\"\n\t\t]";
        return {};
    }
} // namespace

juce::String lv2PortUnits (const juce::String& parameterId)
{
    const auto* spec = specFor (parameterId);
    if (spec == nullptr)
        return {};

    juce::String turtle;
    if (const auto unit = unitFor (spec->unit); unit.isNotEmpty())
        turtle << "\t\tunits:unit " << unit << " ;\n";
    if (juce::exactlyEqual (spec->interval, 1.0f))
        turtle << "\t\tlv2:portProperty lv2:integer ;\n";
    // Ratio, attack and release sweep their range geometrically, as their knobs do.
    if (spec->minimum > 0.0f && skewFor (*spec) < 1.0f)
        turtle << "\t\tlv2:portProperty pprop:logarithmic ;\n";
    return turtle;
}
} // namespace kl24::host
