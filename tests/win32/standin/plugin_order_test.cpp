// The engine's driving of the wave plug-in, against a fake plug-in that records its calls:
// the engine and the fake are copied into a folder of their own, as in a game folder.
#include "tests/win32/standin/engine_fixture.h"

#include "tests/harness/trace.h"

namespace {

std::string engineFolder;

// Copies the engine from the build and the fake plug-in as oxvorbis.dll into a temporary
// folder, and points the fixture's engine loading at it.
class EngineCopy : public ::testing::Environment {
  public:
    void SetUp() override {
        char temp[MAX_PATH], fake[MAX_PATH] = {};
        GetTempPathA(sizeof temp, temp);
        engineFolder = std::string(temp) + "oxmplugin" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(engineFolder.c_str(), nullptr);
        GetEnvironmentVariableA("FAKE_PLUGIN", fake, sizeof fake);
        std::string fakePath = fake;
        for (char &c : fakePath)
            if (c == '/') c = '\\';
        ASSERT_TRUE(CopyFileA((binFolder() + "\\OXM.DLL").c_str(), (engineFolder + "\\OXM.DLL").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(fakePath.c_str(), (engineFolder + "\\oxvorbis.dll").c_str(), FALSE)) << fakePath;
        SetEnvironmentVariableA("VESK_BIN_DIR", engineFolder.c_str());
    }
    void TearDown() override {
        if (oxm.module) FreeLibrary(oxm.module);
        oxm.module = nullptr;
        DeleteFileA((engineFolder + "\\OXM.DLL").c_str());
        DeleteFileA((engineFolder + "\\oxvorbis.dll").c_str());
        RemoveDirectoryA(engineFolder.c_str());
    }
};
const auto *copy = ::testing::AddGlobalTestEnvironment(new EngineCopy);

std::vector<std::string> fakeCalls() {
    HMODULE fake = GetModuleHandleA("oxvorbis.dll");
    if (!fake) return {};
    auto calls =
        reinterpret_cast<const char *(__stdcall *)()>(reinterpret_cast<void *>(GetProcAddress(fake, "FAKE_Calls")));
    std::vector<std::string> lines;
    std::string text = calls ? calls() : "";
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

using PluginOrder = EngineTest;

TEST_F(PluginOrder, DescribedInitialisedGivenTheEngineFilesThenOpenedReadClosedAndFinalized) {
    ASSERT_NE(initialize(), nullptr);
    // 150000 bytes: two full reads of 65536 and a short one that ends the stream.
    ASSERT_TRUE(writeFileBytes(folder + "\\S.OGG", std::string(150000, 's')));
    std::vector<std::string> lines = runScript("play \"S.OGG\" -> v0\nplay \"NONE.OGG\" -> v1\ntrace v0 v1\n");
    static const TraceEntry traced[] = {
        {"plugin \"FAKE.DLL\" 1 \"OGG\""},
        {"sound \"S.OGG\" 1 8000 150000"},
        {"sound \"NONE.OGG\" failed open"},
        {"trace 150000 -1"},
        {"script end"},
    };
    CHECK_TRACE(traceFrom(lines, "plugin *"), traced);
    // The file was closed through the engine's close.
    EXPECT_TRUE(DeleteFileA((folder + "\\S.OGG").c_str()));
    std::vector<std::string> calls = fakeCalls();
    oxm.finalize();
    calls.push_back(GetModuleHandleA("oxvorbis.dll") ? "still loaded" : "unloaded");
    static const TraceEntry order[] = {
        {"GetPluginInfo"},     {"GetSupportedExtensions *"},
        {"Initialize 4 4096"}, {"SetFileFunctions 4"},
        {"Open S.OGG 0"},      {"GetFileInfo 0"},
        {"Read 0 65536"},      {"Read 0 65536"},
        {"Read 0 65536"},      {"Close 0"},
        {"Open NONE.OGG 0"},   {"unloaded"},
    };
    CHECK_TRACE(calls, order);
}

TEST_F(PluginOrder, FinalizeComesOnceAtTheEngineFinalize) {
    ASSERT_NE(initialize(), nullptr);
    runScript("play \"NONE.OGG\"\n");
    oxm.stopScript();
    std::vector<std::string> before = fakeCalls();
    EXPECT_EQ(traceCount(before, "Finalize"), 0u);
    // The fake's own record goes with it at the unload; watch for its last words instead.
    HMODULE fake = GetModuleHandleA("oxvorbis.dll");
    ASSERT_NE(fake, nullptr);
    LoadLibraryA((engineFolder + "\\oxvorbis.dll").c_str()); // keep it loaded past the finalize
    oxm.finalize();
    std::vector<std::string> after = fakeCalls();
    FreeLibrary(fake);
    ASSERT_GE(after.size(), 1u);
    EXPECT_EQ(after.back(), "Finalize");
    EXPECT_EQ(traceCount(after, "Finalize"), 1u);
}

} // namespace
