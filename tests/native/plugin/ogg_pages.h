// Page surgery on Ogg files for the fixtures: files taken apart into pages, pages given another
// serial number or changed with their checksum made good again, and the pages of several
// logical streams multiplexed into one file.
#pragma once
#include <cstdint>
#include <vector>

#include "support.h"

// The file's whole pages, in order; bytes after the last whole page are dropped.
std::vector<Bytes> splitPages(const Bytes &ogg);
Bytes joinPages(const std::vector<Bytes> &pages);

uint32_t serialOf(const Bytes &page);
bool startsStream(const Bytes &page);    // the first page of its logical stream
bool endsStream(const Bytes &page);      // the last page of its logical stream
bool continuesPacket(const Bytes &page); // its body starts inside a packet of the page before
size_t headerLength(const Bytes &page);  // 27 bytes and the segment table; the body follows

// Recomputes the page's checksum after its bytes were changed.
void resealPage(Bytes &page);
// Every page of the file given the serial number, checksums made good.
Bytes withSerial(const Bytes &ogg, uint32_t serial);

// Where a stream's pages after its first lie on a timeline shared by the streams of a file:
// from start to end, spread evenly, in runs of `run` pages that share a place.
struct Placement {
    double start;
    double end;
    int run;
};

// One file of the given files' pages, file i re-serialled to 0x5EA10000 + i: the first pages
// of all streams first, in file order, then every other page at its place on the timeline
// (ties in file order, so the first file's page comes first). Each stream's pages keep their
// own order.
Bytes multiplex(const std::vector<Bytes> &files, const std::vector<Placement> &placements);

// The file's packets framed anew: the identification header alone on the first page, the
// other two headers on the second, then `packetsPerPage` audio packets to a page. Every packet
// keeps its granule position and flags, so the decoded samples stay the same.
Bytes repaged(const Bytes &ogg, int packetsPerPage);

// How often libogg, given the whole file, reports bytes skipped before a page.
int resyncsIn(const Bytes &ogg);
