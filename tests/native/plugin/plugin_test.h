// The base of the tests that drive the loaded plug-in: each test starts and ends with the
// plug-in finalised and the built-in file functions restored.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "fixtures.h"
#include "memory_files.h"
#include "support.h"

class PluginTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    void reset() {
        p.finalize();
        p.setFileFunctions(nullptr);
        clearMemoryFiles();
        forceScalarConversion(false);
    }

    // Initialises with the given counts and the memory file functions in place.
    void initializeWithMemoryFiles(int32_t count, int32_t size) {
        ASSERT_EQ(p.initialize(count, size), 0);
        const FileFunctions functions = memoryFileFunctions();
        ASSERT_EQ(p.setFileFunctions(&functions), 0);
    }

    // Reads until a read returns less than it asked for; sizeOf gives each read's count.
    Bytes readToEnd(int32_t handle, const std::function<int32_t()> &sizeOf) {
        Bytes out;
        for (;;) {
            const int32_t count = sizeOf();
            Bytes buffer(size_t(count) + 8, 0xEE);
            const int32_t got = p.read(handle, buffer.data(), count);
            EXPECT_GE(got, 0);
            EXPECT_LE(got, count);
            if (got < 0 || got > count) return out;
            // Nothing is written beyond what the result says.
            for (size_t i = size_t(got); i < buffer.size(); ++i)
                if (buffer[i] != 0xEE) {
                    ADD_FAILURE() << "byte " << i << " written beyond the result " << got;
                    break;
                }
            out.insert(out.end(), buffer.begin(), buffer.begin() + got);
            if (got < count) return out;
        }
    }
    Bytes readToEnd(int32_t handle, int32_t size) {
        return readToEnd(handle, [size] { return size; });
    }

    const Plugin &p = plugin();
};

// Fixtures are encoded once per process.
inline const Bytes &fixture(const FixtureShape &shape) {
    static std::map<std::string, Bytes> made;
    const std::string key = describe(shape) + "_" + std::to_string(shape.seconds);
    auto found = made.find(key);
    if (found == made.end()) found = made.emplace(key, encodeOgg(shape)).first;
    return found->second;
}
inline const Decoded &reference(const FixtureShape &shape) {
    static std::map<std::string, Decoded> decoded;
    const std::string key = describe(shape) + "_" + std::to_string(shape.seconds);
    auto found = decoded.find(key);
    if (found == decoded.end()) found = decoded.emplace(key, referenceDecode(fixture(shape))).first;
    return found->second;
}

// A short stereo fixture for the tests that need any stream at all.
inline const FixtureShape smallStereo{2, 22050, 1.0, Signal::sine};
inline const FixtureShape smallMono{1, 8000, 1.0, Signal::sine};
