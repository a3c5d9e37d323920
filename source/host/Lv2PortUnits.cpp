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

    struct Unit
    {
        const char* symbol;
        const char* label;
    };

    const Unit* unitFor (const juce::String& symbol)
    {
        static const Unit units[] { { "dB", "decibels" }, { "ms", "milliseconds" }, { "Hz", "hertz" },
                                    { "%", "percent" }, { ":1", "ratio" } };
        for (const auto& unit : units)
            if (symbol == unit.symbol)
                return &unit;
        return nullptr;
    }

    // The decimals the plug-in's own value text shows (the finer of two where it has two).
    int decimalsFor (const ParameterSpec& spec)
    {
        if (juce::String (spec.unit) == ":1" || juce::String (spec.id) == "attack")
            return 2;
        return juce::exactlyEqual (spec.interval, 1.0f) ? 0 : 1;
    }
} // namespace

juce::String lv2PortUnits (const juce::String& parameterId)
{
    const auto* spec = specFor (parameterId);
    if (spec == nullptr)
        return {};

    juce::String turtle;
    // Each unit says how to show a value, so that hosts write "-14.4 dB" as the plug-in does, also
    // where the units vocabulary itself is not installed.
    if (const auto* unit = unitFor (spec->unit))
    {
        const juce::String symbol (unit->symbol);
        const auto render = "%." + juce::String (decimalsFor (*spec)) + "f" + (symbol == ":1" ? "" : " ") + symbol.replace ("%", "%%");
        turtle << "\t\tunits:unit [\n"
               << "\t\t\ta units:Unit ;\n"
               << "\t\t\trdfs:label \"" << unit->label << "\" ;\n"
               << "\t\t\tunits:symbol \"" << symbol << "\" ;\n"
               << "\t\t\tunits:render \"" << render << "\"\n"
               << "\t\t] ;\n";
    }
    if (juce::exactlyEqual (spec->interval, 1.0f))
        turtle << "\t\tlv2:portProperty lv2:integer ;\n";
    // Ratio, attack and release sweep their range geometrically, as their knobs do.
    if (spec->minimum > 0.0f && skewFor (*spec) < 1.0f)
        turtle << "\t\tlv2:portProperty pprop:logarithmic ;\n";
    return turtle;
}
} // namespace kl24::host
