#pragma once
// Test settings of the download window's carousel, read once from the environment at start-up. They exist so
// that the window tests can watch the carousel in the real program without waiting for its 8-second interval;
// a normal run sets neither, and the carousel then behaves as it ships.
//   RSX_TEST_CAROUSEL_INTERVAL_MS  the carousel's interval in milliseconds, 50 to 8000; any other value
//                                  (not a plain decimal number, or out of range) is ignored.
//   RSX_TEST_CAROUSEL_TRACE        a file to which one line "slide N" is appended (and flushed) as each
//                                  slide starts, before its transition plays; ignored when it cannot be opened.

// Applies the settings that are present; main thread, before the download window is created.
void ApplyCarouselTestSettings();
// The interval setting's value: true with `ms` set for a plain decimal number from 50 to 8000, false (and `ms`
// untouched) for anything else, a null text included.
bool ParseCarouselIntervalMs(const char* text, unsigned& ms);
