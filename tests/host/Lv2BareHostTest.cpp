// A bare LV2 host on lilv: reads the bundle's description as hosts do, and runs the plug-in
// providing only the required features and connecting only the ports a minimal host connects.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include "../ThreadWakes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

struct UridMap
{
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*> (handle)->ids;
        const auto [it, inserted] = ids.try_emplace (uri, static_cast<LV2_URID> (ids.size() + 1));
        return it->second;
    }
};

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
    explicit HostFeatures (int32_t maxBlock) : maxBlockLength (maxBlock) {}
    HostFeatures (const HostFeatures&) = delete;
    HostFeatures& operator= (const HostFeatures&) = delete;

    LV2_URID urid (const char* uri) { return UridMap::map (&uridMap, uri); }

    UridMap uridMap;
    LV2_URID_Map map { &uridMap, &UridMap::map };
    const int32_t minBlock = 1, maxBlockLength, nominal = 512;
    const float rate = 48000.0f;
    const LV2_Options_Option options[5] {
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &nominal },
        { LV2_OPTIONS_INSTANCE, 0, urid ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), urid (LV2_ATOM__Float), &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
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
        ASSERT_NE (plugin, nullptr) << "the bundle describes " << KL24_LV2_URI;
        if (searchPath != nullptr && *searchPath != '\0')
        {
            char* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)), nullptr);
            const std::string found (bundlePath);
            lilv_free (bundlePath);
            ASSERT_EQ (found.rfind (std::string (searchPath) + "/", 0), 0u) << found << " is not under LV2_PATH " << searchPath;
        }
        // lilv reads the plug-in's data file on first use.
        EXPECT_GT (lilv_plugin_get_num_ports (plugin), 0u);
    }

    void TearDown() override { lilv_world_free (world); }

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

TEST_F (Lv2Bundle, DescribesTheTwentyThreeParametersWithLabelsDefaultsAndRanges)
{
    struct Expected
    {
        const char* id;
        const char* label;
        float minimum, maximum, defaultValue;
    };
    const Expected expected[] = {
        { "threshold", "Threshold", -60, 0, 0 },      { "ratio", "Ratio", 1, 20, 4 },
        { "attack", "Attack", 0.1f, 100, 10 },        { "release", "Release", 10, 2000, 100 },
        { "knee", "Knee", 0, 24, 6 },                 { "makeup", "Makeup", -12, 24, 0 },
        { "sidechainHPF", "SC HPF", 0, 400, 0 },      { "bypass", "Bypass", 0, 1, 0 },
        { "drive", "Drive", 0, 100, 0 },              { "contour", "Contour", -100, 100, 0 },
        { "air", "Air", 0, 100, 0 },                  { "sidechainGain", "SC Gain", -24, 24, 0 },
        { "sidechainSource", "Sidechain Source", 0, 1, 0 }, { "warmth", "Warmth", 0, 100, 0 },
        { "output", "Output", -24, 12, 0 },           { "adaptiveRecovery", "Adaptive Recovery", 0, 1, 0 },
        { "inputTrim", "Input Trim", -24, 12, 0 },    { "mix", "Mix", 0, 100, 100 },
        { "link", "Stereo Link", 0, 100, 100 },       { "safetyClip", "Safety Clip", 0, 1, 0 },
        { "smoothPeak", "Smooth Peak", 0, 1, 1 },     { "driveComp", "Drive Comp", 0, 1, 1 },
        { "sidechainSlope", "SC HPF Slope", 0, 1, 0 },
    };

    Node writable (lilv_new_uri (world, LV2_PATCH__writable));
    LilvNodes* parameters = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable.node, nullptr);
    EXPECT_EQ (lilv_nodes_size (parameters), 23u);
    lilv_nodes_free (parameters);

    Node parameterClass (lilv_new_uri (world, LV2_CORE_PREFIX "Parameter"));
    Node rdfType (lilv_new_uri (world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"));
    Node label (lilv_new_uri (world, rdfsLabel));
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        Node parameter (lilv_new_uri (world, (std::string (KL24_LV2_URI) + ":" + e.id).c_str()));
        EXPECT_TRUE (lilv_world_ask (world, parameter.node, rdfType.node, parameterClass.node));
        LilvNode* name = lilv_world_get (world, parameter.node, label.node, nullptr);
        ASSERT_NE (name, nullptr);
        EXPECT_STREQ (lilv_node_as_string (name), e.label);
        lilv_node_free (name);
        EXPECT_NEAR (numberOf (parameter.node, LV2_CORE__minimum), e.minimum, 1.0e-4f);
        EXPECT_NEAR (numberOf (parameter.node, LV2_CORE__maximum), e.maximum, 1.0e-4f);
        EXPECT_NEAR (numberOf (parameter.node, LV2_CORE__default), e.defaultValue, 1.0e-4f);
    }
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
    lilv_world_load_bundle (world, core.node);
    Node coreVocabulary (lilv_new_uri (world, LV2_CORE_URI));
    lilv_world_load_resource (world, coreVocabulary.node); // the class tree, from the data the manifest names
    lilv_world_load_plugin_classes (world);
    const LilvPluginClass* pluginClass = lilv_plugin_get_class (plugin);
    ASSERT_NE (pluginClass, nullptr);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (pluginClass)), LV2_CORE__CompressorPlugin);
    EXPECT_STREQ (lilv_node_as_string (lilv_plugin_class_get_label (pluginClass)), "Compressor Plugin");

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
    EXPECT_EQ (description.find (". "), std::string::npos) << description;
}

TEST_F (Lv2Bundle, EveryRangeDefaultAndScalePointIsAFloat)
{
    Node writable (lilv_new_uri (world, LV2_PATCH__writable));
    Node scalePoint (lilv_new_uri (world, LV2_CORE__scalePoint));
    Node rdfValue (lilv_new_uri (world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#value"));
    std::vector<std::string> predicates { LV2_CORE__minimum, LV2_CORE__maximum, LV2_CORE__default };

    int checked = 0;
    const auto expectFloat = [&] (const LilvNode* value, const std::string& where)
    {
        ASSERT_NE (value, nullptr) << where;
        EXPECT_TRUE (lilv_node_is_float (value)) << where << " is written " << lilv_node_as_string (value);
        ++checked;
    };

    LilvNodes* parameters = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable.node, nullptr);
    LILV_FOREACH (nodes, i, parameters)
    {
        const LilvNode* parameter = lilv_nodes_get (parameters, i);
        const std::string id = lilv_node_as_uri (parameter);
        for (const auto& predicate : predicates)
        {
            Node p (lilv_new_uri (world, predicate.c_str()));
            LilvNode* value = lilv_world_get (world, parameter, p.node, nullptr);
            expectFloat (value, id + " " + predicate);
            lilv_node_free (value);
        }
        LilvNodes* points = lilv_world_find_nodes (world, parameter, scalePoint.node, nullptr);
        LILV_FOREACH (nodes, j, points)
        {
            LilvNode* value = lilv_world_get (world, lilv_nodes_get (points, j), rdfValue.node, nullptr);
            expectFloat (value, id + " scale point");
            lilv_node_free (value);
        }
        lilv_nodes_free (points);
    }
    lilv_nodes_free (parameters);

    // The control ports' ranges as well.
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
    }
    // 23 parameters with three numbers each, at least the toggles' scale points besides.
    EXPECT_GT (checked, 23 * 3);
}

TEST_F (Lv2Bundle, HasTheLatencyAndEnabledPortsAndAnOptionalSidechain)
{
    const auto* latency = portWithSymbol ("latency");
    ASSERT_NE (latency, nullptr);
    EXPECT_TRUE (portIs (latency, LV2_CORE__OutputPort));
    EXPECT_TRUE (portIs (latency, LV2_CORE__ControlPort));
    EXPECT_EQ (lilv_plugin_get_latency_port_index (plugin), lilv_port_get_index (plugin, latency));

    const auto* enabled = portWithSymbol ("enabled");
    ASSERT_NE (enabled, nullptr);
    Node designation (lilv_new_uri (world, LV2_CORE_PREFIX "enabled"));
    EXPECT_EQ (lilv_plugin_get_port_by_designation (plugin, nullptr, designation.node), enabled);

    Node optional (lilv_new_uri (world, LV2_CORE__connectionOptional));
    for (const char* symbol : { "audio_in_3", "audio_in_4" })
    {
        const auto* port = portWithSymbol (symbol);
        ASSERT_NE (port, nullptr) << symbol;
        EXPECT_TRUE (lilv_port_has_property (plugin, port, optional.node)) << symbol;
    }
}

namespace
{
/** The thread's name, for the failure message. */
std::string threadName (const std::string& id)
{
    std::ifstream comm ("/proc/self/task/" + id + "/comm");
    std::string name;
    std::getline (comm, name);
    return name;
}

/** The most any thread but the caller woke in one second. */
std::pair<long, std::string> busiestThreadOverOneSecond()
{
    const auto before = kl24::test::voluntarySwitches();
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto after = kl24::test::voluntarySwitches();
    std::pair<long, std::string> busiest { 0, {} };
    for (const auto& [thread, count] : after)
    {
        if (thread == std::to_string (::gettid()))
            continue; // this one slept once
        const auto was = before.find (thread);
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
// loaded machine, so the quietest of three seconds counts.
TEST_F (Lv2Bundle, AnInstanceWithItsEditorClosedLeavesTheProcessAsleep)
{
    HostFeatures host (512);
    LilvInstance* instance = lilv_plugin_instantiate (plugin, 48000.0, host.features);
    ASSERT_NE (instance, nullptr);
    std::this_thread::sleep_for (std::chrono::milliseconds (300)); // the plug-in's threads settle

    std::pair<long, std::string> quietest { std::numeric_limits<long>::max(), {} };
    for (int second = 0; second < 3 && quietest.first >= 50; ++second)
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

        std::vector<std::vector<float>> audio (6, std::vector<float> (maxBlock, 0.0f));
        alignas (8) LV2_Atom_Sequence inputEvents {};
        inputEvents.atom.type = host.urid (LV2_ATOM__Sequence);
        inputEvents.atom.size = sizeof (LV2_Atom_Sequence_Body);
        std::vector<uint64_t> outputStorage (8192);
        auto* outputEvents = reinterpret_cast<LV2_Atom_Sequence*> (outputStorage.data());
        float latency = -1.0f, enabled = 1.0f, freeWheeling = 0.0f;

        const bool connectSidechain = GetParam();
        const char* audioSymbols[] = { "audio_in_1", "audio_in_2", "audio_in_3", "audio_in_4", "audio_out_1", "audio_out_2" };
        for (size_t i = 0; i < 6; ++i)
        {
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
            for (int block = 0; block < 3 + 64 / blockSize; ++block)
            {
                for (auto& channel : audio)
                    std::fill (channel.begin(), channel.end(), 0.0f);
                if (block == 0)
                    audio[0][0] = audio[1][0] = 0.1f;
                if (connectSidechain)
                    std::fill (audio[2].begin(), audio[2].begin() + blockSize, 0.5f);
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
            EXPECT_EQ (latency, 32.0f);
        }
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
};

TEST_P (Lv2BareHost, RunsEveryBlockSizeAndReportsItsLatency)
{
    run ({ 1, 17, 512, 4096 });
}

INSTANTIATE_TEST_SUITE_P (Sidechain,
                          Lv2BareHost,
                          ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& p) { return p.param ? "Connected" : "LeftUnconnected"; });
} // namespace
