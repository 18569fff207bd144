// The shells' completion of romsong's options, made from the option tables so that it
// cannot drift from them; the build installs what --completions prints.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "options/letterOptions.h"
#include "options/longOptionGrammar.h"

// The completion script for "bash", "zsh" or "fish", or nothing for another shell: every
// long option of a conversion and of --verify (each name once), every letter, and file
// names for the images and recordings.
std::optional<std::string> completionScript(const std::string& shell, const std::vector<KnownOption>& conversion,
                                            const std::vector<KnownOption>& verify, const std::vector<LetterForm>& letters);
