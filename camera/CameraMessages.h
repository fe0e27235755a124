// What the user is told about cameras, in the dialog's words; the console
// tool says the same.
#pragma once

#include <cstdint>
#include <string>

#include "camera/CameraCheck.h"

constexpr char COMMUNICATION_FAILURE_TEXT[] = "Could not communicate with the camera.";
constexpr char WRITE_REFUSED_TEXT[] = "Incorrect data format. Data not written.";

// What a failed write of the table tells: the camera refused its data
// (STATUS_FORMAT_REFUSED), or any other status, a failed communication.
const char* WriteFailureText(std::uint32_t status);

// "%u cameras found.%s", with "  Too many." above one camera.
std::string CameraCountText(std::uint32_t count);

// "<label> found.\n": the first line for a single camera.
std::string CameraFoundText(const std::string& label);

// What detection appends to the first line for an outcome; "" for Ready.
const char* CameraCheckText(CameraCheck check);
