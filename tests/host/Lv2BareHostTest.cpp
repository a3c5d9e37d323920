// A bare LV2 host on lilv: reads the bundle's description as hosts do, and runs the plug-in
// providing only the required features and connecting only the ports a minimal host connects.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/port-props/port-props.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include "../ThreadWakes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

// Hands out URIDs in first-seen order from 1, so 0 is never given out. For example "a" gets 1 and
// "b" gets 2, and "a" asked again gets 1 again because try_emplace keeps the first entry.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;

    // This is static with a handle argument so that it fits the C callback of LV2_URID_Map.
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*> (handle)->ids;
        const auto [it, inserted] = ids.try_emplace (uri, static_cast<LV2_URID> (ids.size() + 1));
        return it->second;
    }
};

// Owns one lilv node and frees it on destruction; copying is deleted so the node is not freed
// twice.
struct Node
{
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    LilvNode* node;
};

/** What a minimal host gives an instance: a URID map, its block-length and sample-rate options and the
    bounded-block feature. */
struct HostFeatures
{
    // The options and features point into this object, so copying is deleted. uridMap is declared
    // before options because the options' initialisers call urid.
    explicit HostFeatures (int32_t maxBlock) : maxBlockLength (maxBlock) {}
    HostFeatures (const HostFeatures&) = delete;
    HostFeatures& operator= (const HostFeatures&) = delete;

    LV2_URID urid (const char* uri) { return UridMap::map (&uridMap, uri); }

    UridMap uridMap;
    LV2_URID_Map map { &uridMap, &UridMap::map };
    // These values live as members so that the options array can point at them for the instance's
    // lifetime.
    const int32_t minBlock = 1, maxBlockLength, nominal = 512;
    const float rate = 48000.0f;
    // The zeroed last entry ends the option list.
    const LV2_Options_Option options[5] {
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &nominal },
        { LV2_OPTIONS_INSTANCE, 0, urid ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), urid (LV2_ATOM__Float), &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    // LV2_Feature carries a non-const pointer, hence the cast.
    LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The array ends with nullptr, as lilv expects of a feature list.
    const LV2_Feature* features[4] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
};

class Lv2Bundle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world = lilv_world_new();
        // With LV2_PATH set, the plug-in is found there as a host finds it (an installed package);
        // otherwise the built bundle is loaded.
        const char* searchPath = std::getenv ("LV2_PATH");
        // A non-empty LV2_PATH makes lilv search the way an installed host does. Otherwise the
        // built bundle is loaded as a directory URI with a trailing slash.
        if (searchPath != nullptr && *searchPath != '\0')
        {
            lilv_world_load_all (world);
        }
        else
        {
            LilvNode* bundle = lilv_new_file_uri (world, nullptr, (std::string (KL24_LV2_BUNDLE) + "/").c_str());
            lilv_world_load_bundle (world, bundle);
            lilv_node_free (bundle);
        }

        Node uri (lilv_new_uri (world, KL24_LV2_URI));
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri.node);
        // A fatal failure here stops the test before its body runs, so the tests may use plugin
        // freely.
        ASSERT_NE (plugin, nullptr) << "the bundle describes " << KL24_LV2_URI;
        if (searchPath != nullptr && *searchPath != '\0')
        {
            char* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)), nullptr);
            const std::string found (bundlePath);
            lilv_free (bundlePath);
            // A match of the prefix at position 0 means the bundle was found under LV2_PATH and
            // not somewhere else.
            ASSERT_EQ (found.rfind (std::string (searchPath) + "/", 0), 0u) << found << " is not under LV2_PATH " << searchPath;
        }
        // lilv reads the plug-in's data file on first use.
        EXPECT_GT (lilv_plugin_get_num_ports (plugin), 0u);
    }

    void TearDown() override { lilv_world_free (world); }

    // Returns null when the plug-in has no port with that symbol.
    const LilvPort* portWithSymbol (const char* symbol) const
    {
        Node s (lilv_new_string (world, symbol));
        return lilv_plugin_get_port_by_symbol (plugin, s.node);
    }

    bool portIs (const LilvPort* port, const char* classUri) const
    {
        Node c (lilv_new_uri (world, classUri));
        return lilv_port_is_a (plugin, port, c.node);
    }

    float numberOf (const LilvNode* subject, const char* predicate) const
    {
        Node p (lilv_new_uri (world, predicate));
        LilvNode* value = lilv_world_get (world, subject, p.node, nullptr);
        const float result = value != nullptr ? lilv_node_as_float (value) : NAN;
        lilv_node_free (value);
        return result;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};

// Every parameter is a control port, as hosts show, automate, save and restore them: in the
// parameter's own units, switches toggled, choices enumerated with their names.
TEST_F (Lv2Bundle, DescribesTheTwentyThreeParametersAsControlPortsWithUnits)
{
    // The table is in port order. Each entry gives the symbol, name, range, default and unit, and
    // marks toggles and choices, which carry no unit.
    enum class Kind { number, toggle, choice };
    struct Expected
    {
        const char* id;
        const char* name;
        float minimum, maximum, defaultValue;
        const char* unit;
        Kind kind = Kind::number;
    };
    constexpr auto db = "dB", ms = "ms", hz = "Hz", pc = "%";
    const Expected expected[] = {
        { "threshold", "Threshold", -60, 0, 0, db },      { "ratio", "Ratio", 1, 20, 4, ":1" },
        { "attack", "Attack", 0.1f, 100, 10, ms },        { "release", "Release", 10, 2000, 100, ms },
        { "knee", "Knee", 0, 24, 6, db },                 { "makeup", "Makeup", -12, 24, 0, db },
        { "sidechainHPF", "SC HPF", 0, 400, 0, hz },      { "bypass", "Bypass", 0, 1, 0, nullptr, Kind::toggle },
        { "drive", "Drive", 0, 100, 0, pc },              { "contour", "Contour", -100, 100, 0, pc },
        { "air", "Air", 0, 100, 0, pc },                  { "sidechainGain", "SC Gain", -24, 24, 0, db },
        { "sidechainSource", "Sidechain Source", 0, 1, 0, nullptr, Kind::choice },
        { "warmth", "Warmth", 0, 100, 0, pc },            { "output", "Output", -24, 12, 0, db },
        { "adaptiveRecovery", "Adaptive Recovery", 0, 1, 0, nullptr, Kind::toggle },
        { "inputTrim", "Input Trim", -24, 12, 0, db },    { "mix", "Mix", 0, 100, 100, pc },
        { "link", "Stereo Link", 0, 100, 100, pc },       { "safetyClip", "Safety Clip", 0, 1, 0, nullptr, Kind::toggle },
        { "smoothPeak", "Smooth Peak", 0, 1, 1, nullptr, Kind::toggle },
        { "driveComp", "Drive Comp", 0, 1, 1, nullptr, Kind::toggle },
        { "sidechainSlope", "SC HPF Slope", 0, 1, 0, nullptr, Kind::choice },
    };

    // No parameter is described a second time as a patch property.
    Node writable (lilv_new_uri (world, LV2_PATCH__writable));
    LilvNodes* properties = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable.node, nullptr);
    // A parameter that was also a patch:writable property would reach the host twice.
    EXPECT_EQ (lilv_nodes_size (properties), 0u);
    lilv_nodes_free (properties);

    Node unitPredicate (lilv_new_uri (world, LV2_UNITS__unit));
    Node unitSymbol (lilv_new_uri (world, LV2_UNITS__symbol));
    Node unitRender (lilv_new_uri (world, LV2_UNITS__render));
    Node toggled (lilv_new_uri (world, LV2_CORE__toggled));
    Node enumeration (lilv_new_uri (world, LV2_CORE__enumeration));
    Node integer (lilv_new_uri (world, LV2_CORE__integer));
    // The index comparison is strict and starts from 0, so the first parameter port must lie above
    // index 0 and every later one above the one before.
    uint32_t previousIndex = 0;
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        const auto* port = portWithSymbol (e.id);
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (portIs (port, LV2_CORE__InputPort));
        EXPECT_TRUE (portIs (port, LV2_CORE__ControlPort));
        // In the host's parameter order.
        EXPECT_GT (lilv_port_get_index (plugin, port), previousIndex);
        previousIndex = lilv_port_get_index (plugin, port);

        LilvNode* name = lilv_port_get_name (plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), e.name);
        lilv_node_free (name);
        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
        ASSERT_TRUE (defaultValue != nullptr && minimum != nullptr && maximum != nullptr);
        EXPECT_FLOAT_EQ (lilv_node_as_float (minimum), e.minimum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (maximum), e.maximum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (defaultValue), e.defaultValue);
        lilv_node_free (defaultValue);
        lilv_node_free (minimum);
        lilv_node_free (maximum);

        EXPECT_EQ (lilv_port_has_property (plugin, port, toggled.node), e.kind == Kind::toggle);
        EXPECT_EQ (lilv_port_has_property (plugin, port, enumeration.node), e.kind == Kind::choice);
        // Choices and three whole-step numbers, link, release and sidechainHPF, are integer ports;
        // the other numbers are not.
        EXPECT_EQ (lilv_port_has_property (plugin, port, integer.node), e.kind == Kind::choice || std::string (e.id) == "link"
                                                                            || std::string (e.id) == "release"
                                                                            || std::string (e.id) == "sidechainHPF")
            << "whole steps";
        LilvScalePoints* points = lilv_port_get_scale_points (plugin, port);
        // lilv returns null when a port has no scale points, so that counts as 0. Toggles and
        // choices need exactly two points, numbers none.
        EXPECT_EQ (points != nullptr ? lilv_scale_points_size (points) : 0u, e.kind == Kind::number ? 0u : 2u);
        lilv_scale_points_free (points);

        LilvNodes* units = lilv_port_get_value (plugin, port, unitPredicate.node);
        if (e.unit == nullptr)
        {
            EXPECT_EQ (units, nullptr);
        }
        else
        {
            ASSERT_NE (units, nullptr);
            LilvNode* symbol = lilv_world_get (world, lilv_nodes_get_first (units), unitSymbol.node, nullptr);
            ASSERT_NE (symbol, nullptr);
            EXPECT_STREQ (lilv_node_as_string (symbol), e.unit);
            lilv_node_free (symbol);
        }
        lilv_nodes_free (units);
    }

    // A host that shows values through the unit's render format writes them as the plug-in does,
    // also without the units vocabulary installed.
    const std::pair<const char*, std::pair<float, const char*>> shown[] = {
        { "threshold", { -18.0f, "-18.0 dB" } }, { "ratio", { 4.0f, "4.00:1" } },  { "attack", { 0.5f, "0.50 ms" } },
        { "release", { 200.0f, "200 ms" } },     { "sidechainHPF", { 120.0f, "120 Hz" } },
        { "mix", { 50.0f, "50.0 %" } },          { "link", { 100.0f, "100 %" } },
    };
    // The render string is used as a printf format with the value as a double. A render of "%.1f
    // dB" would write -18.0 as "-18.0 dB", which is the text each entry must match.
    for (const auto& [id, valueAndText] : shown)
    {
        SCOPED_TRACE (id);
        LilvNodes* units = lilv_port_get_value (plugin, portWithSymbol (id), unitPredicate.node);
        ASSERT_NE (units, nullptr);
        LilvNode* render = lilv_world_get (world, lilv_nodes_get_first (units), unitRender.node, nullptr);
        ASSERT_NE (render, nullptr);
        // The buffer starts zeroed, and snprintf keeps any longer result within its 64 chars.
        char text[64] {};
        std::snprintf (text, sizeof text, lilv_node_as_string (render), static_cast<double> (valueAndText.first));
        EXPECT_STREQ (text, valueAndText.second);
        lilv_node_free (render);
        lilv_nodes_free (units);
    }

    // The two choices name their values.
    const auto* source = portWithSymbol ("sidechainSource");
    ASSERT_NE (source, nullptr);
    LilvScalePoints* points = lilv_port_get_scale_points (plugin, source);
    std::map<float, std::string> labels;
    // The labels are keyed by their float values, so the map comparison fixes both the values and
    // their names.
    LILV_FOREACH (scale_points, i, points)
    {
        const LilvScalePoint* point = lilv_scale_points_get (points, i);
        labels[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
    }
    lilv_scale_points_free (points);
    EXPECT_EQ (labels, (std::map<float, std::string> { { 0.0f, "Internal" }, { 1.0f, "External" } }));
}

TEST_F (Lv2Bundle, IsFiledAsACompressorWithItsDescriptionAndLicence)
{
    Node rdfType (lilv_new_uri (world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"));
    for (const auto* type : { LV2_CORE__Plugin, LV2_CORE__CompressorPlugin })
    {
        Node typeNode (lilv_new_uri (world, type));
        EXPECT_TRUE (lilv_world_ask (world, lilv_plugin_get_uri (plugin), rdfType.node, typeNode.node)) << type;
    }

    // The class a host files it under, with the LV2 class tree known as hosts know it.
    Node core (lilv_new_file_uri (world, nullptr, KL24_LV2_CORE_BUNDLE));
    // The core bundle, and its vocabulary resource, must be loaded before the class tree is built.
    // Without them lilv cannot name the class or its label.
    lilv_world_load_bundle (world, core.node);
    Node coreVocabulary (lilv_new_uri (world, LV2_CORE_URI));
    lilv_world_load_resource (world, coreVocabulary.node); // the class tree, from the data the manifest names
    lilv_world_load_plugin_classes (world);
    const LilvPluginClass* pluginClass = lilv_plugin_get_class (plugin);
    ASSERT_NE (pluginClass, nullptr);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (pluginClass)), LV2_CORE__CompressorPlugin);
    EXPECT_STREQ (lilv_node_as_string (lilv_plugin_class_get_label (pluginClass)), "Compressor Plugin");

    // Returns an empty string when the plug-in has no such property.
    const auto text = [this] (const char* predicate) -> std::string
    {
        Node p (lilv_new_uri (world, predicate));
        LilvNode* value = lilv_world_get (world, lilv_plugin_get_uri (plugin), p.node, nullptr);
        std::string result = value != nullptr ? lilv_node_as_string (value) : "";
        lilv_node_free (value);
        return result;
    };
    EXPECT_EQ (text ("http://usefulinc.com/ns/doap#license"), KL24_LICENCE_URI);

    // One sentence about the plug-in, not its name again.
    const auto name = text ("http://usefulinc.com/ns/doap#name");
    const auto description = text ("http://usefulinc.com/ns/doap#description");
    EXPECT_EQ (name, "KL-24 Studio Compressor");
    EXPECT_NE (description, name);
    EXPECT_GT (description.size(), name.size());
    ASSERT_FALSE (description.empty());
    EXPECT_EQ (description.back(), '.');
    // Ending with a full stop and containing no ". " makes the description a single sentence.
    EXPECT_EQ (description.find (". "), std::string::npos) << description;
}

// Every minimum, maximum, default and scale point of every control port, input or output, must be
// written as a float literal, not an integer literal.
TEST_F (Lv2Bundle, EveryRangeDefaultAndScalePointIsAFloat)
{
    std::vector<std::string> predicates { LV2_CORE__minimum, LV2_CORE__maximum, LV2_CORE__default };

    int checked = 0;
    const auto expectFloat = [&] (const LilvNode* value, const std::string& where)
    {
        ASSERT_NE (value, nullptr) << where;
        EXPECT_TRUE (lilv_node_is_float (value)) << where << " is written " << lilv_node_as_string (value);
        ++checked;
    };

    Node controlPort (lilv_new_uri (world, LV2_CORE__ControlPort));
    for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        if (! lilv_port_is_a (plugin, port, controlPort.node))
            continue;
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        for (const auto& predicate : predicates)
        {
            Node p (lilv_new_uri (world, predicate.c_str()));
            if (LilvNodes* values = lilv_port_get_value (plugin, port, p.node))
            {
                LILV_FOREACH (nodes, j, values)
                    expectFloat (lilv_nodes_get (values, j), symbol + " " + predicate);
                lilv_nodes_free (values);
            }
        }
        if (LilvScalePoints* points = lilv_port_get_scale_points (plugin, port))
        {
            LILV_FOREACH (scale_points, j, points)
                expectFloat (lilv_scale_point_get_value (lilv_scale_points_get (points, j)), symbol + " scale point");
            lilv_scale_points_free (points);
        }
    }
    // 23 parameters with three numbers each, and the choices' scale points besides.
    EXPECT_GT (checked, 23 * 3);
}

TEST_F (Lv2Bundle, HasTheLatencyAndEnabledPortsAndAnOptionalSidechain)
{
    const auto* latency = portWithSymbol ("latency");
    ASSERT_NE (latency, nullptr);
    EXPECT_TRUE (portIs (latency, LV2_CORE__OutputPort));
    EXPECT_TRUE (portIs (latency, LV2_CORE__ControlPort));
    // lilv must also find the latency port through its designation.
    EXPECT_EQ (lilv_plugin_get_latency_port_index (plugin), lilv_port_get_index (plugin, latency));

    const auto* enabled = portWithSymbol ("enabled");
    ASSERT_NE (enabled, nullptr);
    Node designation (lilv_new_uri (world, LV2_CORE_PREFIX "enabled"));
    EXPECT_EQ (lilv_plugin_get_port_by_designation (plugin, nullptr, designation.node), enabled);

    // The sidechain is optional and marked as one, so that hosts route a key to it; every audio
    // port is named for what it carries.
    Node optional (lilv_new_uri (world, LV2_CORE__connectionOptional));
    Node sidechain (lilv_new_uri (world, LV2_CORE_PREFIX "isSideChain"));
    const std::pair<const char*, const char*> audioPorts[] = {
        { "audio_in_1", "Input L" },     { "audio_in_2", "Input R" },     { "audio_in_3", "Sidechain L" },
        { "audio_in_4", "Sidechain R" }, { "audio_out_1", "Output L" },   { "audio_out_2", "Output R" },
    };
    for (const auto& [symbol, label] : audioPorts)
    {
        SCOPED_TRACE (symbol);
        const auto* port = portWithSymbol (symbol);
        ASSERT_NE (port, nullptr);
        LilvNode* name = lilv_port_get_name (plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), label);
        lilv_node_free (name);
        // Only the ports whose label starts with "Sidechain" must be optional and marked as a
        // sidechain.
        const bool isSidechain = std::string (label).rfind ("Sidechain", 0) == 0;
        EXPECT_EQ (lilv_port_has_property (plugin, port, optional.node), isSidechain);
        EXPECT_EQ (lilv_port_has_property (plugin, port, sidechain.node), isSidechain);
    }
}

namespace
{
/** The thread's name, for the failure message. */
std::string threadName (const std::string& id)
{
    // Reads the Linux per-thread name file; an unreadable file leaves the name empty.
    std::ifstream comm ("/proc/self/task/" + id + "/comm");
    std::string name;
    std::getline (comm, name);
    return name;
}

/** The most any thread but the caller woke in one second. */
std::pair<long, std::string> busiestThreadOverOneSecond()
{
    // Counts of voluntary context switches, taken a second apart, give each thread's wakes over
    // that second.
    const auto before = kl24::test::voluntarySwitches();
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto after = kl24::test::voluntarySwitches();
    std::pair<long, std::string> busiest { 0, {} };
    for (const auto& [thread, count] : after)
    {
        // The calling thread is skipped because its own sleep counts as a wake.
        if (thread == std::to_string (::gettid()))
            continue; // this one slept once
        const auto was = before.find (thread);
        // A thread born during the second counts from 0, and one that ended is not in the second
        // reading.
        const long woken = count - (was != before.end() ? was->second : 0);
        if (woken > busiest.first)
            busiest = { woken, thread + " (" + threadName (thread) + ")" };
    }
    return busiest;
}
} // namespace

// A plug-in whose editor is closed has no business waking up: its message thread sleeps until a
// message comes, so no thread of the process wakes more than a few times while nothing happens.
// A thread that polls wakes in every second; one-off work at start-up may still be finishing on a
// loaded machine (it took over three seconds with two builds beside the tests), so the quietest of
// up to ten seconds counts, and the first quiet one ends the wait.
TEST_F (Lv2Bundle, AnInstanceWithItsEditorClosedLeavesTheProcessAsleep)
{
    HostFeatures host (512);
    LilvInstance* instance = lilv_plugin_instantiate (plugin, 48000.0, host.features);
    ASSERT_NE (instance, nullptr);
    std::this_thread::sleep_for (std::chrono::milliseconds (300)); // the plug-in's threads settle

    std::pair<long, std::string> quietest { std::numeric_limits<long>::max(), {} };
    // At most ten seconds are measured, and the first second under 50 ends the loop. std::min on
    // the pairs compares the counts first.
    for (int second = 0; second < 10 && quietest.first >= 50; ++second)
        quietest = std::min (quietest, busiestThreadOverOneSecond());
    EXPECT_LT (quietest.first, 50) << "thread " << quietest.second << " woke " << quietest.first
                                   << " times in a second";
    lilv_instance_free (instance);
}

// Runs the plug-in as a minimal host would, with the sidechain ports connected or not.
class Lv2BareHost : public Lv2Bundle, public ::testing::WithParamInterface<bool>
{
protected:
    static constexpr int maxBlock = 4096;

    void run (std::initializer_list<int> blockSizes)
    {
        HostFeatures host (maxBlock);
        LilvInstance* instance = lilv_plugin_instantiate (plugin, 48000.0, host.features);
        ASSERT_NE (instance, nullptr);

        // The buffers follow audioSymbols: 0 and 1 are the main inputs, 2 and 3 the sidechain, and
        // 4 and 5 the outputs.
        std::vector<std::vector<float>> audio (6, std::vector<float> (maxBlock, 0.0f));
        alignas (8) LV2_Atom_Sequence inputEvents {};
        inputEvents.atom.type = host.urid (LV2_ATOM__Sequence);
        // A sequence whose size is only its body holds no events.
        inputEvents.atom.size = sizeof (LV2_Atom_Sequence_Body);
        // The storage is uint64_t so the output sequence is 8-byte aligned, with 65536 bytes of
        // room.
        std::vector<uint64_t> outputStorage (8192);
        auto* outputEvents = reinterpret_cast<LV2_Atom_Sequence*> (outputStorage.data());
        // Latency starts at -1 so that a port the plug-in never writes fails the check for 32.
        float latency = -1.0f, enabled = 1.0f, freeWheeling = 0.0f;

        const bool connectSidechain = GetParam();
        const char* audioSymbols[] = { "audio_in_1", "audio_in_2", "audio_in_3", "audio_in_4", "audio_out_1", "audio_out_2" };
        for (size_t i = 0; i < 6; ++i)
        {
            // With the parameter false, the sidechain buffers are never connected.
            if (! connectSidechain && (i == 2 || i == 3))
                continue;
            const auto* port = portWithSymbol (audioSymbols[i]);
            ASSERT_NE (port, nullptr);
            lilv_instance_connect_port (instance, lilv_port_get_index (plugin, port), audio[i].data());
        }
        lilv_instance_connect_port (instance, lilv_port_get_index (plugin, portWithSymbol ("in")), &inputEvents);
        lilv_instance_connect_port (instance, lilv_port_get_index (plugin, portWithSymbol ("out")), outputEvents);
        lilv_instance_connect_port (instance, lilv_port_get_index (plugin, portWithSymbol ("latency")), &latency);
        lilv_instance_connect_port (instance, lilv_port_get_index (plugin, portWithSymbol ("freeWheeling")), &freeWheeling);
        lilv_instance_connect_port (instance, lilv_port_get_index (plugin, portWithSymbol ("enabled")), &enabled);

        lilv_instance_activate (instance);
        for (const int blockSize : blockSizes)
        {
            SCOPED_TRACE ("block size " + std::to_string (blockSize));
            int position = 0;
            bool seen = false;
            // There are enough blocks for the delayed impulse at sample 32 to come out at every
            // size. Size 1 runs 67 blocks, size 17 runs 6 blocks (102 samples), and 512 and 4096
            // run 3 blocks each.
            for (int block = 0; block < 3 + 64 / blockSize; ++block)
            {
                for (auto& channel : audio)
                    std::fill (channel.begin(), channel.end(), 0.0f);
                if (block == 0)
                    audio[0][0] = audio[1][0] = 0.1f;
                if (connectSidechain)
                    std::fill (audio[2].begin(), audio[2].begin() + blockSize, 0.5f);
                // Before each run the output sequence gets its capacity as size, which is the
                // storage minus the atom header, and type 0.
                outputEvents->atom.type = 0;
                outputEvents->atom.size = static_cast<uint32_t> (outputStorage.size() * sizeof (uint64_t) - sizeof (LV2_Atom));

                lilv_instance_run (instance, static_cast<uint32_t> (blockSize));

                for (size_t c = 4; c < 6; ++c)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        ASSERT_TRUE (std::isfinite (audio[c][static_cast<size_t> (i)]));
                        const float expected = position + i == 32 ? 0.1f : 0.0f;
                        ASSERT_FLOAT_EQ (audio[c][static_cast<size_t> (i)], expected) << "sample " << position + i;
                        seen = seen || position + i == 32;
                    }
                position += blockSize;
            }
            EXPECT_TRUE (seen);
            // Checked after each block size, since the instance carries on across sizes.
            EXPECT_EQ (latency, 32.0f);
        }
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
};

TEST_P (Lv2BareHost, RunsEveryBlockSizeAndReportsItsLatency)
{
    // The sizes cover the smallest block, an odd one that is no power of two, the nominal size and
    // the maximum.
    run ({ 1, 17, 512, 4096 });
}

// An instance playing a -6 dBFS sine through its main ports, with the control ports given.
class SineRig
{
public:
    // A 480-sample block is 10 ms at 48 kHz.
    static constexpr int block = 480;

    // A failed instantiation is reported without aborting and leaves instance null. Callers assert
    // on it, and the destructor then does nothing. The control floats belong to the caller, must
    // outlive the rig, and each change to them is read at the next run.
    SineRig (const LilvPlugin* plugin, const std::function<uint32_t (const char*)>& portIndex, HostFeatures& features,
             std::initializer_list<std::pair<const char*, float*>> controls)
    {
        instance = lilv_plugin_instantiate (plugin, 48000.0, features.features);
        EXPECT_NE (instance, nullptr);
        if (instance == nullptr)
            return;
        inputEvents.atom.type = features.urid (LV2_ATOM__Sequence);
        inputEvents.atom.size = sizeof (LV2_Atom_Sequence_Body);
        // The sidechain ports are left unconnected.
        const std::pair<const char*, void*> fixed[] = {
            { "audio_in_1", audio[0].data() }, { "audio_in_2", audio[1].data() },
            { "audio_out_1", audio[2].data() }, { "audio_out_2", audio[3].data() },
            { "in", &inputEvents }, { "out", outputStorage.data() }, { "latency", &latency },
            { "freeWheeling", &freeWheeling }, { "enabled", &enabled },
        };
        for (const auto& [symbol, data] : fixed)
            lilv_instance_connect_port (instance, portIndex (symbol), data);
        for (const auto& [symbol, value] : controls)
            lilv_instance_connect_port (instance, portIndex (symbol), value);
        lilv_instance_activate (instance);
    }

    ~SineRig()
    {
        if (instance == nullptr)
            return;
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    SineRig (const SineRig&) = delete;
    SineRig& operator= (const SineRig&) = delete;

    /** Plays that long and returns the output's RMS level in dB over the last quarter of it. */
    double play (float seconds)
    {
        // The length is rounded down to whole blocks. One second gives 100 blocks, and the RMS is
        // taken over blocks 75 to 99. Half a second gives 50 blocks, measured from block 38.
        const int blocks = static_cast<int> (seconds * 48000.0f) / block;
        double sum = 0.0;
        long count = 0;
        for (int b = 0; b < blocks; ++b)
        {
            // phase carries over between calls, so the sine stays continuous. Its 0.5 amplitude is
            // the -6 dBFS input.
            for (int i = 0; i < block; ++i, ++phase)
                audio[0][static_cast<size_t> (i)] = audio[1][static_cast<size_t> (i)]
                    = 0.5f * static_cast<float> (std::sin (2.0 * M_PI * 441.0 * static_cast<double> (phase) / 48000.0));
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outputStorage.data());
            out->atom.type = 0;
            out->atom.size = static_cast<uint32_t> (outputStorage.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
            lilv_instance_run (instance, block);
            if (b >= blocks - blocks / 4)
                for (int i = 0; i < block; ++i, ++count)
                    sum += static_cast<double> (audio[2][static_cast<size_t> (i)]) * audio[2][static_cast<size_t> (i)];
        }
        // Ten times the log of the mean square is the RMS level in dB.
        return 10.0 * std::log10 (sum / static_cast<double> (count));
    }

    // The RMS of a 0.5-amplitude sine is 0.5 divided by the square root of 2, about -9.03 dB.
    static double sineRms() { return 20.0 * std::log10 (0.5 / std::sqrt (2.0)); }

    LilvInstance* instance = nullptr;

private:
    std::vector<std::vector<float>> audio { 4, std::vector<float> (block, 0.0f) };
    alignas (8) LV2_Atom_Sequence inputEvents {};
    std::vector<uint64_t> outputStorage = std::vector<uint64_t> (8192);
    float latency = 0.0f, enabled = 1.0f, freeWheeling = 0.0f;
    long phase = 0;
};

// The host's controls are the parameters: a value written to a control port moves the processor
// at the next run.
TEST_F (Lv2Bundle, AControlPortTheHostChangesMovesItsParameter)
{
    HostFeatures host (SineRig::block);
    float threshold = 0.0f, ratio = 4.0f;
    SineRig rig (plugin, [this] (const char* symbol) { return lilv_port_get_index (plugin, portWithSymbol (symbol)); }, host,
                 { { "threshold", &threshold }, { "ratio", &ratio } });
    ASSERT_NE (rig.instance, nullptr);

    EXPECT_NEAR (rig.play (1.0f), SineRig::sineRms(), 0.5) << "threshold 0 dB: nothing to compress";
    threshold = -40.0f;
    // About 31 dB over the threshold at 4:1 takes off some 23 dB.
    EXPECT_LT (rig.play (1.0f), SineRig::sineRms() - 15.0) << "threshold -40 dB through its port";
    threshold = 0.0f;
    EXPECT_NEAR (rig.play (1.5f), SineRig::sineRms(), 0.5) << "back to 0 dB";
    ratio = 1.0f;
    threshold = -40.0f;
    // A 1:1 ratio must leave the level alone even with a -40 dB threshold.
    EXPECT_NEAR (rig.play (1.0f), SineRig::sineRms(), 0.5) << "ratio 1:1 compresses nothing";
}

// A restored state stands while the host leaves the ports at their defaults, as a host does with a
// session saved before the parameters were ports; the first change of a port moves the parameter.
TEST_F (Lv2Bundle, ARestoredStateStandsAgainstPortsLeftAtTheirDefaults)
{
    HostFeatures host (SineRig::block);
    const auto portIndex = [this] (const char* symbol) { return lilv_port_get_index (plugin, portWithSymbol (symbol)); };

    // The first instance's threshold set through its port, and its state kept as a host keeps it.
    float firstThreshold = 0.0f;
    SineRig first (plugin, portIndex, host, { { "threshold", &firstThreshold } });
    ASSERT_NE (first.instance, nullptr);
    firstThreshold = -40.0f;
    const double compressed = first.play (0.5f);
    EXPECT_LT (compressed, SineRig::sineRms() - 15.0);
    // The port-value callback returns null for every port, so the state holds only what the
    // plug-in saves itself, not the port values.
    LilvState* state = lilv_state_new_from_instance (plugin, first.instance, &host.map, nullptr, nullptr, nullptr, nullptr,
                                                     [] (const char*, void*, uint32_t*, uint32_t*) -> const void* { return nullptr; },
                                                     nullptr, 0, nullptr);
    ASSERT_NE (state, nullptr);

    // The second restores that state with its threshold port at the default 0 dB: still compressed.
    float secondThreshold = 0.0f;
    SineRig second (plugin, portIndex, host, { { "threshold", &secondThreshold } });
    ASSERT_NE (second.instance, nullptr);
    // No set-value callback is given, so the restore leaves the second instance's threshold port
    // at 0.
    lilv_state_restore (state, second.instance, nullptr, nullptr, 0, nullptr);
    EXPECT_NEAR (second.play (0.5f), compressed, 0.5) << "the restored threshold, not the port's default";
    secondThreshold = -10.0f;
    // A -10 dB threshold compresses less than the restored -40, so the output must come out more
    // than 5 dB louder.
    EXPECT_GT (second.play (0.5f), compressed + 5.0) << "a port the host changes moves the parameter";
    lilv_state_free (state);
}

// Each bare-host test runs twice, named for whether the sidechain ports are connected.
INSTANTIATE_TEST_SUITE_P (Sidechain,
                          Lv2BareHost,
                          ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& p) { return p.param ? "Connected" : "LeftUnconnected"; });
} // namespace
