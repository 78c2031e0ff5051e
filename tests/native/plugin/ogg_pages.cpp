/*
 * Takes Ogg files apart and builds new ones from them, in part by editing page bytes directly and
 * in part through libogg. Pages are split and joined as plain byte vectors; an edit of a page's
 * bytes has to be followed by resealPage, or libogg would reject the page. Multiplexing first
 * gives each file its own serial number, then orders whole pages, while reframing unpacks the
 * packets and has libogg build fresh pages.
 */
#include "ogg_pages.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "fixtures.h"

namespace {

void loadWhole(ogg_sync_state &oy, const Bytes &ogg) {
    ogg_sync_init(&oy);
    // The file goes in as a single write, so a later ogg_sync_pageout that returns 0 has reached
    // the end of the whole pages.
    char *area = ogg_sync_buffer(&oy, long(ogg.size()));
    memcpy(area, ogg.data(), ogg.size());
    ogg_sync_wrote(&oy, long(ogg.size()));
}

void flushInto(Bytes &file, ogg_stream_state &os) {
    ogg_page page;
    // A flush gives one page at a time, and the waiting packets may need several. The page points
    // into the stream's own storage, so it is copied before the next call.
    while (ogg_stream_flush(&os, &page)) {
        file.insert(file.end(), page.header, page.header + page.header_len);
        file.insert(file.end(), page.body, page.body + page.body_len);
    }
}

} // namespace

std::vector<Bytes> splitPages(const Bytes &ogg) {
    const std::vector<size_t> offsets = pageOffsets(ogg);
    std::vector<Bytes> pages;
    // Each page ends where the next offset begins, so n offsets give n - 1 pages.
    for (size_t i = 0; i + 1 < offsets.size(); ++i)
        pages.emplace_back(ogg.begin() + long(offsets[i]), ogg.begin() + long(offsets[i + 1]));
    return pages;
}

Bytes joinPages(const std::vector<Bytes> &pages) {
    Bytes out;
    for (const Bytes &page : pages) out.insert(out.end(), page.begin(), page.end());
    return out;
}

uint32_t serialOf(const Bytes &page) {
    return uint32_t(page[14]) | uint32_t(page[15]) << 8 | uint32_t(page[16]) << 16 | uint32_t(page[17]) << 24;
}

bool startsStream(const Bytes &page) {
    return (page[5] & 0x02) != 0;
}
bool endsStream(const Bytes &page) {
    return (page[5] & 0x04) != 0;
}
bool continuesPacket(const Bytes &page) {
    return (page[5] & 0x01) != 0;
}
size_t headerLength(const Bytes &page) {
    return 27 + size_t(page[26]);
}

void resealPage(Bytes &page) {
    ogg_page view;
    view.header = page.data();
    view.header_len = long(headerLength(page));
    // The view points into the page itself, so the checksum is written straight into its header.
    view.body = page.data() + view.header_len;
    view.body_len = long(page.size()) - view.header_len;
    ogg_page_checksum_set(&view);
}

Bytes withSerial(const Bytes &ogg, uint32_t serial) {
    std::vector<Bytes> pages = splitPages(ogg);
    for (Bytes &page : pages) {
        for (int i = 0; i < 4; ++i) page[14 + size_t(i)] = uint8_t(serial >> (8 * i));
        resealPage(page);
    }
    return joinPages(pages);
}

Bytes multiplex(const std::vector<Bytes> &files, const std::vector<Placement> &placements) {
    std::vector<Bytes> firstPages;
    // (place, file, page within the file) of every later page.
    std::vector<std::tuple<double, size_t, size_t>> order;
    std::vector<std::vector<Bytes>> pagesOf;
    for (size_t f = 0; f < files.size(); ++f) {
        pagesOf.push_back(splitPages(withSerial(files[f], 0x5EA10000u + uint32_t(f))));
        const std::vector<Bytes> &pages = pagesOf.back();
        firstPages.push_back(pages.front());
        const Placement &at = placements[f];
        const size_t later = pages.size() - 1;
        const size_t run = size_t(std::max(at.run, 1));
        // Rounded up: 7 later pages in runs of 3 make 3 runs, whose pages lie at fractions 0, 0.5
        // and 1. A single run lies at the start, which avoids a division by zero.
        const size_t runs = (later + run - 1) / run;
        for (size_t j = 0; j < later; ++j) {
            const double fraction = runs > 1 ? double(j / run) / double(runs - 1) : 0.0;
            order.emplace_back(at.start + (at.end - at.start) * fraction, f, j + 1);
        }
    }
    std::stable_sort(order.begin(), order.end());
    Bytes out = joinPages(firstPages);
    for (const auto &[place, f, j] : order) out.insert(out.end(), pagesOf[f][j].begin(), pagesOf[f][j].end());
    return out;
}

Bytes repaged(const Bytes &ogg, int packetsPerPage) {
    ogg_sync_state oy;
    loadWhole(oy, ogg);
    ogg_stream_state in, out;
    bool started = false;
    Bytes file;
    long packets = 0;
    ogg_page page;
    int result;
    while ((result = ogg_sync_pageout(&oy, &page)) != 0) {
        if (result < 0) continue;
        if (!started) {
            ogg_stream_init(&in, ogg_page_serialno(&page));
            ogg_stream_init(&out, ogg_page_serialno(&page));
            started = true;
        }
        // Pages with another serial number than the first page's are refused here and so left out.
        if (ogg_stream_pagein(&in, &page) != 0) continue;
        ogg_packet packet;
        while ((result = ogg_stream_packetout(&in, &packet)) != 0) {
            if (result < 0) continue;
            ogg_stream_packetin(&out, &packet);
            ++packets;
            // With 4 packets to a page, pages end after packets 1, 3, 7, 11 and so on.
            const bool pageEnds = packets == 1 || packets == 3 || (packets > 3 && (packets - 3) % packetsPerPage == 0);
            if (pageEnds) flushInto(file, out);
        }
    }
    // The streams are initialised only once a page was found. The flush writes out the packets of
    // a last page that did not fill up.
    if (started) {
        flushInto(file, out);
        ogg_stream_clear(&in);
        ogg_stream_clear(&out);
    }
    ogg_sync_clear(&oy);
    return file;
}

int resyncsIn(const Bytes &ogg) {
    ogg_sync_state oy;
    loadWhole(oy, ogg);
    int resyncs = 0, result;
    ogg_page page;
    while ((result = ogg_sync_pageout(&oy, &page)) != 0) resyncs += result < 0;
    ogg_sync_clear(&oy);
    return resyncs;
}
