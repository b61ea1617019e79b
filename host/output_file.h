// SPDX-License-Identifier: MIT
// An output file that appears under its name only once it is complete.
#ifndef HOST_OUTPUT_FILE_H
#define HOST_OUTPUT_FILE_H

#include <string>

#include <File.h>

// Writes go to a new file created exclusively beside the target; Commit
// renames it over the target. A file never committed is removed, so a
// failure leaves the target as it was and nothing behind.
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Discard(); }

    // On failure returns the errno.
    int Open(const std::string& target);
    BFile& Stream() { return fFile; }
    // Closes and renames; returns 0 or the errno of what failed.
    int Commit();
    void Discard();

  private:
    BFile fFile;
    std::string fTarget;
    std::string fTemp;
};

#endif
