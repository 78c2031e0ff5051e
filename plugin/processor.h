// What the processor and the environment say about the sample conversion; asked once, at
// Initialize. The platform's part of the choice, kept apart from the pure conversions.
#pragma once

// SSE2 present and usable (the system saves the registers it needs).
bool processorHasSse2();
// SSE present and usable: the SSE control register may be read and set.
bool processorHasSse();
// VESK_OXVORBIS_SCALAR=1 in the environment forces the scalar conversion, so that the tests
// and the benchmark can run both conversions through the same plug-in.
bool scalarConversionForced();
