// A name as the shell takes it back, for the commands the program suggests.
#pragma once

#include <string>

// The text unchanged when it holds nothing the shell reads specially (letters, digits,
// "_./@%+=:,-" and the bytes of UTF-8 letters), else within single quotes, each quote in
// it written '\'': "My Rec (1).m4a" gives 'My Rec (1).m4a'.
std::string shellWord(const std::string& text);
