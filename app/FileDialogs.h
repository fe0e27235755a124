// The common open and save dialogs as the find dialog uses them.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

// Frame files, several at once; empty when the user cancelled. error is set
// when the choice could not be taken (too many names for the buffer).
// `folder` is where the dialog opens ("" for the system's choice); it
// becomes the folder of the files chosen.
std::vector<std::string> ChooseFrameFiles(HWND owner, const char* title, std::string& folder, std::string& error);
// Where to save an SVG map; "" when the user cancelled.
std::string ChooseMapFile(HWND owner);
// Where to save the HTML report; "" when the user cancelled.
std::string ChooseReportFile(HWND owner);

// The names in a multiple-selection buffer: one full path then an empty
// string, or the folder, each file's name and an empty string.
std::vector<std::string> SplitSelectedFiles(const char* buffer, std::size_t size);
