// The factory presets of the LV2 bundle as an LV2 host sees them through lilv, without JUCE:
// listed with their labels, and restored through lilv's state API into a running instance, which
// then holds the parameters and makes the sound that kl24-render makes from the same preset.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Rate passed to the instance and written into the WAV header; the test input is one second at
// this rate.
constexpr int sampleRate = 48000;
// Length of every lilv_instance_run call, also announced as maxBlockLength; matching kl24-render
// sample for sample relies on processing in the same blocks.
constexpr int blockSize = 512;
// Frames of latency the instance must report on its latency port; the comparison reads the output
// this many frames later, on top of the settle frames.
constexpr int latency = 32;

// Host-side URID table backing both the map feature and the unmap lambda of the restore test; ids
// are handed out in the order URIs are first seen.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*> (handle)->ids;
        // The argument size()+1 is computed before insertion, and try_emplace keeps an existing
        // entry, so ids start at 1 and never repeat: mapping "a", "b", "a" into an empty table
        // gives 1, 2, 1.
        return ids.try_emplace (uri, static_cast<LV2_URID> (ids.size() + 1)).first->second;
    }
};

// Stereo 32-bit float WAV files, the format kl24-render reads and writes.
void writeWav (const fs::path& path, const std::vector<float>& interleaved)
{
    std::ofstream out (path, std::ios::binary);
    const auto put32 = [&] (uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    const auto put16 = [&] (uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
    // Data size in bytes, e.g. one second of stereo at 48000 Hz is 96000 floats, 384000 bytes.
    const auto bytes = static_cast<uint32_t> (interleaved.size() * sizeof (float));
    out.write ("RIFF", 4);
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk header and body
    // (8 + 16) and the data chunk header (8) make 36, plus the samples.
    put32 (36 + bytes);
    out.write ("WAVEfmt ", 8);
    put32 (16);
    // Format tag 3 is IEEE float in the WAVE format, followed by the channel count of 2.
    put16 (3);
    put16 (2);
    put32 (sampleRate);
    // Byte rate is rate × 2 channels × 4 bytes, and the block align of 8 is one stereo frame of
    // two floats.
    put32 (sampleRate * 8);
    put16 (8);
    put16 (32);
    out.write ("data", 4);
    put32 (bytes);
    out.write (reinterpret_cast<const char*> (interleaved.data()), bytes);
}

// Skips the 12-byte RIFF/WAVE header and returns the first data chunk that lies wholly inside the
// file as raw floats, without checking the fmt chunk; a missing file or no such chunk gives an
// empty vector.
std::vector<float> readWav (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), {});
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        uint32_t size = 0;
        std::memcpy (&size, bytes.data() + at + 4, 4);
        if (std::memcmp (bytes.data() + at, "data", 4) == 0 && at + 8 + size <= bytes.size())
        {
            std::vector<float> samples (size / sizeof (float));
            std::memcpy (samples.data(), bytes.data() + at + 8, samples.size() * sizeof (float));
            return samples;
        }
        // Chunks are padded to an even length, so an odd size skips one extra byte: a chunk of
        // size 5 at offset 12 moves on to 26.
        at += 8 + size + (size & 1);
    }
    return {};
}

// Collects everything the shell command writes to stdout; a non-zero exit adds a non-fatal test
// failure carrying that output, and a failed popen just returns empty text.
std::string run (const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen (command.c_str(), "r"))
    {
        char buffer[4096];
        for (size_t n; (n = fread (buffer, 1, sizeof (buffer), pipe)) > 0;)
            output.append (buffer, n);
        if (pclose (pipe) != 0)
            ADD_FAILURE() << command << " failed:\n" << output;
    }
    return output;
}

// Single-quotes text for the shell, turning each ' into '\'' (close, escaped quote, reopen): it's
// becomes 'it'\''s'.
std::string quoted (const std::string& text) { return "'" + std::regex_replace (text, std::regex ("'"), "'\\''") + "'"; }

// The plug-in's state is a packed XML document in the wrapper's base64 ("size.text"; six bits a
// character, least significant bits first): its parameter values and preset identity, as text.
std::map<std::string, std::string> stateFields (const std::string& packed)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string xml = packed;
    // Text beginning with VC2! is taken as the XML unchanged; anything else is the count of bytes
    // before the dot and the encoded bits after it.
    if (packed.rfind ("VC2!", 0) != 0)
    {
        const auto dot = packed.find ('.');
        // The byte count fixes the output size: bits past it are dropped, and a character outside
        // the alphabet is skipped without advancing the bit position.
        std::vector<unsigned char> bytes (std::stoul (packed.substr (0, dot)), 0);
        size_t bit = 0;
        for (const char c : packed.substr (dot + 1))
        {
            const auto value = alphabet.find (c);
            // Example: 'B' sits at index 2 (binary 10), so as the first character it sets bit 1 of
            // byte 0.
            for (size_t k = 0; k < 6 && value != std::string::npos; ++k, ++bit)
                if ((value >> k) & 1 && bit / 8 < bytes.size())
                    bytes[bit / 8] |= static_cast<unsigned char> (1u << (bit % 8));
        }
        xml.assign (bytes.begin(), bytes.end());
    }

    std::map<std::string, std::string> fields;
    // Each PARAM element whose id comes right before its value becomes one field; a repeated id
    // keeps the last value.
    const std::regex param (R"re(<PARAM id="([^"]+)" value="([^"]+)")re");
    for (std::sregex_iterator it (xml.begin(), xml.end(), param), end; it != end; ++it)
        fields[(*it)[1]] = (*it)[2];
    for (const char* attribute : { "presetName", "presetCategory", "presetFactory" })
    {
        std::smatch match;
        // The attribute must follow a space and may be empty; only its first occurrence counts.
        if (std::regex_search (xml, match, std::regex (std::string (" ") + attribute + R"re(="([^"]*)")re")))
            fields[attribute] = match[1];
    }
    return fields;
}

// Each test gets a fresh lilv world holding the plug-in and an empty scratch directory, both freed
// in TearDown.
class Lv2Presets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With LV2_PATH set, the bundle is found there (an installed package); otherwise the built one is loaded.
        world = lilv_world_new();
        const char* searchPath = std::getenv ("LV2_PATH");
        if (searchPath != nullptr && *searchPath != '\0')
        {
            // lilv_world_load_all searches the directories named in LV2_PATH.
            lilv_world_load_all (world);
        }
        else
        {
            // A bundle is given to lilv as a directory URI, hence the trailing slash.
            LilvNode* bundle = lilv_new_file_uri (world, nullptr, (std::string (KL24_LV2_BUNDLE) + "/").c_str());
            lilv_world_load_bundle (world, bundle);
            lilv_node_free (bundle);
        }
        LilvNode* uri = lilv_new_uri (world, KL24_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        // A failed assertion in SetUp skips the test body, so the tests can use plugin without
        // checking it.
        ASSERT_NE (plugin, nullptr);

        // Named by process id, so test processes running at once don't share files; tests within
        // one process reuse the path, recreated here and removed in TearDown.
        scratch = fs::temp_directory_path() / ("kl24-lv2-presets-" + std::to_string (getpid()));
        fs::create_directories (scratch / "home");
    }

    void TearDown() override
    {
        lilv_world_free (world);
        fs::remove_all (scratch);
    }

    // kl24-render with a home of its own, so that no user preset or setting of the machine counts.
    std::string render (const std::string& arguments)
    {
        // HOME points at the empty scratch home and XDG_CONFIG_HOME is emptied; stderr is merged
        // in so a failing run's messages reach the failure report.
        return run ("HOME=" + quoted ((scratch / "home").string()) + " XDG_CONFIG_HOME= " + quoted (KL24_RENDER) + " " + arguments + " 2>&1");
    }

    // Preset label -> preset node, as a host lists them: the plug-in's related pset:Preset resources.
    std::map<std::string, const LilvNode*> presets()
    {
        LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        LilvNode* label = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
        // The returned nodes point into this collection, so it is kept in related and freed by the
        // caller only after the map is no longer used, as both tests do.
        related = lilv_plugin_get_related (plugin, presetClass);
        std::map<std::string, const LilvNode*> found;
        LILV_FOREACH (nodes, i, related)
        {
            const LilvNode* preset = lilv_nodes_get (related, i);
            // Loads the preset's own data so its label, and later its state, can be read from the
            // world.
            lilv_world_load_resource (world, preset);
            LilvNode* name = lilv_world_get (world, preset, label, nullptr);
            EXPECT_NE (name, nullptr) << lilv_node_as_uri (preset);
            if (name != nullptr)
                found[lilv_node_as_string (name)] = preset;
            lilv_node_free (name);
        }
        lilv_node_free (label);
        lilv_node_free (presetClass);
        return found;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvNodes* related = nullptr;
    fs::path scratch;
};

TEST_F (Lv2Presets, TheBundleListsTheTwentySixFactoryPresetsGroupedAsTheBrowserGroupsThem)
{
    std::set<std::string> factory;
    std::istringstream listing (render ("--list-presets"));
    for (std::string line; std::getline (listing, line);)
        if (line.rfind ("factory  ", 0) == 0)
            factory.insert (line.substr (9));
    EXPECT_EQ (factory.size(), 26u);

    std::set<std::string> labels;
    for (const auto& [label, node] : presets())
        labels.insert (label);
    // Equality of the sets also rules out any extra preset besides the factory ones.
    EXPECT_EQ (labels, factory) << "no \"Default\" beside them";
    lilv_nodes_free (related);
}

TEST_F (Lv2Presets, RestoringOneThroughLilvGivesTheParametersAndSoundOfKl24Render)
{
    // A second of bursts, swells and a low tone at levels from well below to above every threshold.
    std::vector<float> input (2 * sampleRate);
    // input holds one second of interleaved stereo, two floats per frame.
    for (int i = 0; i < sampleRate; ++i)
    {
        const double t = i / static_cast<double> (sampleRate);
        // The burst restarts every quarter second and decays from a peak that steps down with
        // floor(t*4)/4: 0.9 in the first quarter, 0.45 in the last.
        const double burst = std::exp (-30.0 * std::fmod (t, 0.25)) * (0.9 - 0.6 * std::floor (t * 4) / 4);
        // A 55 Hz tone shared by both channels, growing linearly to 0.3 at the end of the second.
        const double tone = 0.3 * std::sin (2 * M_PI * 55 * t) * t;
        input[2 * static_cast<size_t> (i)] = static_cast<float> (burst * std::sin (2 * M_PI * 180 * t) + tone);
        input[2 * static_cast<size_t> (i) + 1] = static_cast<float> (0.8 * burst * std::sin (2 * M_PI * 2300 * t) + tone);
    }
    writeWav (scratch / "in.wav", input);

    UridMap uridMap;
    LV2_URID_Map map { &uridMap, &UridMap::map };
    LV2_URID_Unmap unmap { &uridMap, [] (LV2_URID_Unmap_Handle handle, LV2_URID id) -> const char* {
                              for (const auto& [uri, value] : static_cast<UridMap*> (handle)->ids)
                                  if (value == id)
                                      return uri.c_str();
                              return nullptr;
                          } };
    // Atom type of the two block-length option values.
    const LV2_URID atomInt = UridMap::map (&uridMap, LV2_ATOM__Int);
    const int32_t minBlock = 1, maxBlock = blockSize;
    // The list ends with an all-zero entry; options point at minBlock and maxBlock, which stay
    // alive for the whole test.
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    // Declares that every run stays within the announced minimum and maximum block lengths.
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    const auto port = [&] (const char* symbol)
    {
        LilvNode* s = lilv_new_string (world, symbol);
        const auto index = lilv_port_get_index (plugin, lilv_plugin_get_port_by_symbol (plugin, s));
        lilv_node_free (s);
        return index;
    };

    double worst = 0.0;
    for (const auto& [label, preset] : presets())
    {
        SCOPED_TRACE (label);
        render (quoted ((scratch / "in.wav").string()) + " -o " + quoted ((scratch / "out.wav").string()) + " --preset "
                + quoted (label) + " --save-state " + quoted ((scratch / "state.bin").string()));
        const auto expected = readWav (scratch / "out.wav");
        ASSERT_EQ (expected.size(), input.size());
        std::ifstream stateFile (scratch / "state.bin", std::ios::binary);
        const auto expectedFields = stateFields (std::string ((std::istreambuf_iterator<char> (stateFile)), {}));
        // The reference state must contain the threshold parameter, so an empty or undecodable
        // state fails here.
        ASSERT_EQ (expectedFields.count ("threshold"), 1u);

        LilvInstance* instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        ASSERT_NE (instance, nullptr);
        // Buffers 0 and 1 feed the inputs and 2 and 3 receive the outputs, in the order of
        // audioPorts.
        std::vector<std::vector<float>> audio (4, std::vector<float> (blockSize, 0.0f));
        // An event sequence whose size covers only its body header, so the instance receives no
        // events.
        alignas (8) LV2_Atom_Sequence events {};
        events.atom.type = UridMap::map (&uridMap, LV2_ATOM__Sequence);
        events.atom.size = sizeof (LV2_Atom_Sequence_Body);
        // 64 KiB for the output atom port, held as uint64_t so the atom is 8-byte aligned.
        std::vector<uint64_t> outputStorage (8192);
        // The latency port starts at -1, so an instance that never writes it fails the latency
        // check.
        float latencyPort = -1.0f, enabled = 1.0f, freeWheeling = 0.0f;
        const char* audioPorts[] = { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };
        for (size_t i = 0; i < 4; ++i)
            lilv_instance_connect_port (instance, port (audioPorts[i]), audio[i].data());
        lilv_instance_connect_port (instance, port ("in"), &events);
        lilv_instance_connect_port (instance, port ("out"), outputStorage.data());
        lilv_instance_connect_port (instance, port ("latency"), &latencyPort);
        lilv_instance_connect_port (instance, port ("freeWheeling"), &freeWheeling);
        lilv_instance_connect_port (instance, port ("enabled"), &enabled);

        LilvState* state = lilv_state_new_from_world (world, &map, preset);
        ASSERT_NE (state, nullptr);
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features);
        lilv_state_free (state);

        // The instance's own state, taken through its state interface as a host saves a session.
        std::string saved;
        const auto* stateInterface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        ASSERT_NE (stateInterface, nullptr);
        stateInterface->save (lilv_instance_get_handle (instance),
                              [] (LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status {
                                  // Keeps the last value the instance stores, cut at its first
                                  // null byte; keys and types are not checked.
                                  static_cast<std::string*> (handle)->assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
                                  return LV2_STATE_SUCCESS;
                              },
                              &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        // Parsed fields are compared rather than raw text, so two encodings of the same parameters
        // and preset identity still match.
        EXPECT_EQ (stateFields (saved), expectedFields);

        // The instance was prepared when it was made, so the restored settings reach the engine through
        // its short parameter ramps; silence first lets them settle, as kl24-render starts settled.
        lilv_instance_activate (instance);
        std::vector<float> output;
        constexpr size_t settle = 16 * blockSize;
        // Runs until the output holds the input plus latency and settle frames on both channels:
        // 96000 + 2 × (32 + 8192) = 112448 floats, reached after 110 blocks of 512 frames.
        for (size_t start = 0; output.size() < input.size() + 2 * (latency + settle); start += blockSize)
        {
            for (size_t i = 0; i < blockSize; ++i)
                for (size_t c = 0; c < 2; ++c)
                {
                    const auto at = 2 * (start + i) + c;
                    // at counts interleaved floats, so the first 2 × settle floats are silence,
                    // the input follows, and silence pads the rest.
                    audio[c][i] = at >= 2 * settle && at - 2 * settle < input.size() ? input[at - 2 * settle] : 0.0f;
                }
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outputStorage.data());
            out->atom.type = 0;
            // Before each run the output atom's size is set to the buffer's capacity, as the LV2
            // atom port convention asks of hosts.
            out->atom.size = static_cast<uint32_t> (outputStorage.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
            lilv_instance_run (instance, blockSize);
            for (size_t i = 0; i < blockSize; ++i)
                for (size_t c = 2; c < 4; ++c)
                    output.push_back (audio[c][i]);
        }
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        // Checked after the run, once the instance has written its latency port.
        EXPECT_EQ (latencyPort, static_cast<float> (latency));

        // kl24-render removes the latency; the same processing in the same blocks gives the same samples.
        double difference = 0.0;
        for (size_t i = 0; i < expected.size(); ++i)
            difference = std::max (difference, static_cast<double> (std::abs (output[i + 2 * (latency + settle)] - expected[i])));
        // Exact equality is required; the worst difference is only kept for the printed summary.
        EXPECT_EQ (difference, 0.0);
        worst = std::max (worst, difference);
    }
    lilv_nodes_free (related);
    std::printf ("largest sample difference to kl24-render over the 26 presets: %g\n", worst);
}
} // namespace
