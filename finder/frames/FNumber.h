// Apertures as the user writes them: an f-number, "2.8" or "f/2.8".
#pragma once

#include <string>

// Apertures from f/0.5 to f/128: beyond, the text is more likely a typo.
constexpr double MIN_F_NUMBER = 0.5;
constexpr double MAX_F_NUMBER = 128;

// False for anything but a decimal number in that range, with or without "f/".
bool ParseFNumber(const std::string& text, double& fNumber);

// "f/2.8", "f/8": three significant digits at the most.
std::string FNumberText(double fNumber);

// What ParseFNumber takes, for messages.
extern const char F_NUMBER_FORM[];
