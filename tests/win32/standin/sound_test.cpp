// Ogg files through the real wave plug-in from the bin folder, with Ogg files made here.
#include "tests/win32/standin/engine_fixture.h"

#include <vorbis/vorbisenc.h>

#include <cmath>

#include "tests/harness/trace.h"

namespace {

// Encodes sine tones in memory and returns a complete Ogg Vorbis file, or an empty string when the
// encoder does not accept the channels and rate. Pages go to the string in stream order: headers,
// audio, then the remainder.
std::string makeOgg(int channels, int rate, int frames) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.3f) != 0) return {};
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 4321);
    std::string out;
    ogg_page page;
    auto append = [&] {
        out.append(reinterpret_cast<const char *>(page.header), size_t(page.header_len));
        out.append(reinterpret_cast<const char *>(page.body), size_t(page.body_len));
    };
    ogg_packet id, tags, books;
    // The three header packets have to come first. They are flushed, not just paged out, so that
    // the audio starts on a page of its own as Vorbis requires.
    vorbis_analysis_headerout(&dsp, &comment, &id, &tags, &books);
    ogg_stream_packetin(&stream, &id);
    ogg_stream_packetin(&stream, &tags);
    ogg_stream_packetin(&stream, &books);
    while (ogg_stream_flush(&stream, &page)) append();
    // Moves every block that is ready from the encoder into the stream. The packets come from the
    // bitrate calls, which is why vorbis_analysis gets no packet to fill. pageout gives full pages
    // only; the rest waits for the flush at the end.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) append();
            }
        }
    };
    for (int done = 0; done < frames;) {
        // Feeds at most 1024 frames at a time: 5000 frames go in as four pieces of 1024 and one of
        // 904.
        int n = frames - done < 1024 ? frames - done : 1024;
        float **buffer = vorbis_analysis_buffer(&dsp, n);
        // done + i keeps the sine continuous from one piece to the next, and each channel has its
        // own pitch.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i) buffer[c][i] = 0.4f * std::sin(float(done + i) * (0.05f + 0.02f * float(c)));
        vorbis_analysis_wrote(&dsp, n);
        done += n;
        drain();
    }
    // Zero frames mark the end of the input. The encoder then gives out its last blocks, so it has
    // to be drained once more before the final flush.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page)) append();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    // The info is cleared last because the encoder state refers to it.
    vorbis_info_clear(&info);
    return out;
}

class Sound : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Checked before the start so that a missing plug-in is reported as such, not as a sound
        // that fails to play.
        ASSERT_NE(GetFileAttributesA((binFolder() + "\\oxvorbis.dll").c_str()), INVALID_FILE_ATTRIBUTES)
            << "the plug-in is not in the bin folder";
        ASSERT_NE(initialize(), nullptr);
    }
};

TEST_F(Sound, OggFilesDecodeWholeThroughThePlugin) {
    // Samples come out as 16 bits, so the expected sizes are frames * channels * 2: 30000 * 2 * 2
    // = 120000 and 5000 * 1 * 2 = 10000. The channel count also picks the variable, v2 for stereo
    // and v1 for mono.
    static const struct {
        const char *name;
        int channels, rate, frames;
    } cases[] = {{"STEREO.OGG", 2, 22050, 30000}, {"MONO.OGG", 1, 44100, 5000}};
    std::string script;
    for (const auto &c : cases) {
        std::string ogg = makeOgg(c.channels, c.rate, c.frames);
        ASSERT_FALSE(ogg.empty());
        ASSERT_TRUE(writeFileBytes(folder + "\\" + c.name, ogg));
        script += std::string("play \"") + c.name + "\" -> v" + std::to_string(c.channels) + "\n";
    }
    script += "trace v2 v1\n";
    std::vector<std::string> lines = runScript(script);
    static const TraceEntry expected[] = {
        {"plugin \"OXVORBIS.DLL\" 1 \"OGG\""},
        {"sound \"STEREO.OGG\" 2 22050 120000"},
        {"sound \"MONO.OGG\" 1 44100 10000"},
        {"trace 120000 10000"},
        {"script end"},
    };
    CHECK_TRACE(traceFrom(lines, "plugin *"), expected);
    // The plug-in closed the files through the engine's file functions.
    for (const auto &c : cases) EXPECT_TRUE(DeleteFileA((folder + "\\" + c.name).c_str())) << c.name;
}

TEST_F(Sound, FilesThatAreNoOggGiveMinusOne) {
    ASSERT_TRUE(writeFileBytes(folder + "\\TEXT.OGG", std::string(5000, 'x')));
    std::vector<std::string> lines = runScript("play \"NONE.OGG\" -> v0\nplay \"TEXT.OGG\" -> v1\ntrace v0 v1\n");
    static const TraceEntry expected[] = {
        {"plugin *"},   {"sound \"NONE.OGG\" failed open"}, {"sound \"TEXT.OGG\" failed open"}, {"trace -1 -1"},
        {"script end"},
    };
    CHECK_TRACE(traceFrom(lines, "plugin *"), expected);
    // Windows refuses to delete a file that is held open without delete sharing, so this also
    // checks that the failed open closed its file.
    EXPECT_TRUE(DeleteFileA((folder + "\\TEXT.OGG").c_str()));
}

TEST_F(Sound, ThePluginIsLoadedAgainAfterAFinalize) {
    ASSERT_TRUE(writeFileBytes(folder + "\\S.OGG", makeOgg(1, 8000, 800)));
    runScript("play \"S.OGG\"\n");
    oxm.finalize();
    ASSERT_NE(initialize(), nullptr);
    std::vector<std::string> lines = runScript("play \"S.OGG\" -> v0\ntrace v0\n");
    // runScript() cleared the trace, so this line comes from the second start. The 1600 below is
    // 800 mono frames of 2 bytes.
    EXPECT_EQ(traceCount(lines, "plugin \"OXVORBIS.DLL\" 1 \"OGG\""), 1u);
    EXPECT_EQ(traceCount(lines, "trace 1600"), 1u);
}

} // namespace
