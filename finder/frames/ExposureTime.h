// Exposure times as the user writes them: a positive decimal number and its
// unit, "us", "ms" or "s" ("2000us", "10ms", "0.5s"). A bare number is
// refused: 10 could be seconds or milliseconds, and a wrong guess would
// scale every dark current by a thousand.
#pragma once

#include <string>

// Exposures from 1 us to a day: beyond, the text is more likely a typo.
constexpr double MIN_EXPOSURE_SECONDS = 1e-6;
constexpr double MAX_EXPOSURE_SECONDS = 86400.0;

// False for a missing or unknown unit, a sign, an exponent, zero, or a time
// outside the range above.
bool ParseExposureTime(const std::string& text, double& seconds);

// The time in the unit that reads best: "2000 us" below 10 ms... "100 ms", "4 s".
std::string FormatExposureTime(double seconds);

// What ParseExposureTime takes, for messages.
extern const char EXPOSURE_TIME_FORM[];
