// A folder of the process's own under the user's temporary folder, removed
// with everything in it when the owner goes.
#pragma once

#include <string>

class TempFolder {
 public:
  TempFolder() = default;
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Creates the folder on first use; "" when it cannot be made.
  const std::string& Path();
  // A path in the folder; "" when the folder cannot be made.
  std::string File(const std::string& name);

 private:
  std::string m_path;
};
