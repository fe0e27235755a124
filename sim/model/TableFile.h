// A camera's table in a file of its own beside the description
// (TableText.h), so that a write rewrites that camera's table and nothing
// else: the files' names.
#pragma once

#include <cstdint>
#include <string>

struct SimDescription;

// The name the library gives a camera's table file when it first saves it:
// "cameras.table-3.txt" for camera 3 of "cameras.txt".
std::string DefaultTableFileName(const std::string& descriptionPath, std::uint32_t cameraId);
// That name, or with "-2", "-3", ... before ".txt" while another camera of
// the description already names it.
std::string FreeTableFileName(const std::string& descriptionPath, std::uint32_t cameraId,
                              const SimDescription& description);
// A table file the description names, in the description's folder.
std::string TableFilePath(const std::string& descriptionPath, const std::string& tableFile);
