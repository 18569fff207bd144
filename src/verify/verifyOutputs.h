// The files a verify run writes (the decoded images, the plot) and the standard output
// its report goes to: where each goes, the check that none of them is a recording being
// read or another of them, and the write itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The names the images of `count` loads are written under: NAME for one, else NAME-1,
// NAME-2, ... before its extension. Standard output, a device or a FIFO takes every
// image under its own name, one after another.
std::vector<std::string> decodedImageNames(const std::string& base, size_t count);
// Whether the file named is standard output, by "-" or by any other name.
bool isStandardOutput(const std::string& name);
// What is wrong with writing `outputs` (their names; "-" standard output) when the
// `recordings` and the `images` compared with are read: one is a folder, a file being
// read, or the same file as another. "" when nothing.
std::string outputClash(const std::vector<std::string>& outputs, const std::vector<std::string>& recordings,
                        const std::vector<std::string>& images);
// Why the output named by -o or --plot cannot be written wherever the recordings lead (it
// is a folder, or its folder is missing), as the system says it; "" when it can be.
std::string unreachableOutput(const std::string& name);
// Writes the bytes whole where the name leads; a regular file already there is replaced
// only when `replace` is set. The reason when it fails, else "".
std::string writeOutputFile(const std::string& name, const std::vector<uint8_t>& bytes, bool replace);
// Why what went to standard output was lost (a write error, or standard output closed),
// once it is all sent; "" when it arrived.
std::string standardOutputLoss();
