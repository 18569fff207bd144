// What a file that is no recording is, from its first bytes, so that the verifier names it
// for what it is: a picture, an archive, a document or a text is never audio to convert.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// "a JPEG picture", "a PNG picture", "a ZIP archive" and the like, by the bytes a file of
// that kind opens with, or nothing for bytes of no kind it knows (which may be audio of
// another format).
std::optional<std::string> kindOfFile(const uint8_t* head, size_t size);
// Whether the bytes are text: letters, digits, punctuation, blanks, line ends and the bytes
// of UTF-8 letters. Audio of any format holds control bytes in its first block.
bool isText(const uint8_t* head, size_t size);
