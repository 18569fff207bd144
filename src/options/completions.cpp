/*
 * Turns the option tables into a completion script for one shell. completionScript merges the two
 * long-option tables, pairs them with the letters and hands the result to the writer for the shell
 * asked for. Each writer builds its whole script as one string and prints nothing, so the caller
 * decides where the text goes.
 */
#include "options/completions.h"

#include <set>

#include "console/console.h"

namespace {

// The names are views into the caller's tables, whose text must outlive the script's making.
struct Completed {
    std::vector<KnownOption> longOptions;  // each name once
    std::vector<LetterForm> letters;
};

// A value after "=" is a word of its own to bash, completed as a file name.
std::string bashScript(const Completed& options) {
    std::string longWords, letterWords;
    for (const KnownOption& option : options.longOptions) {
        std::string name = " --" + std::string(option.name);
        // A joined option yields two words, as in "--stereo --stereo=", a required one only
        // "--rate=", and one without a value only "--yes".
        if (option.value != Value::required) longWords += name;
        if (option.value != Value::none) longWords += name + "=";
    }
    for (const LetterForm& letter : options.letters) letterWords += std::string(" -") + letter.letter;
    // Each word was added with a space before it, which substr(1) drops. On an empty list
    // substr(1) would throw, so there must be at least one long option and one letter. A candidate
    // ending in '=' gets no space after it, so that its value can follow at once.
    return "# bash completion for romsong, made by romsong --completions bash\n"
           "_romsong() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]}\n"
           "    case $cur in\n"
           "    --*) mapfile -t COMPREPLY < <(compgen -W \"" + longWords.substr(1) + "\" -- \"$cur\")\n"
           "         [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace ;;\n"
           "    -?*) ;;\n"
           "    -) mapfile -t COMPREPLY < <(compgen -W \"" + letterWords.substr(1) + "\" -- \"$cur\"); compopt -o nospace ;;\n"
           "    *) mapfile -t COMPREPLY < <(compgen -f -- \"$cur\") ;;\n"
           "    esac\n"
           "}\n"
           "complete -o filenames -o bashdefault -F _romsong romsong\n";
}

// A description as zsh shows it between brackets.
std::string zshText(const char* text) {
    std::string escaped;
    for (const char* c = text; *c; ++c) {
        if (*c == ']' || *c == ':' || *c == '\\' || *c == '\'') escaped += '\\';
        escaped += *c;
    }
    return escaped;
}

// In an _arguments spec, "=" lets the value follow '=' or stand as the next argument, while "=-"
// accepts it only after '=', which is how matchLongOption reads the two kinds.
std::string zshScript(const Completed& options) {
    std::string script = "#compdef romsong\n# zsh completion for romsong, made by romsong --completions zsh\n_arguments -s";
    for (const KnownOption& option : options.longOptions) {
        std::string name = "--" + std::string(option.name);
        if (option.value == Value::none) script += " \\\n  '" + name + "'";
        if (option.value == Value::required) script += " \\\n  '" + name + "=:value:_files'";
        if (option.value == Value::joined) script += " \\\n  '" + name + "=-:value: '";
    }
    for (const LetterForm& letter : options.letters) {
        std::string argument = std::string("-") + letter.letter;
        // The '-' behind the letter tells zsh that the value is joined to it: c becomes '-c-[two
        // hex digits]:value: '. A letter with an empty form, such as k, stays '-k'.
        if (*letter.form) argument += "-[" + zshText(letter.form) + "]:value:" + (letter.letter == 'o' ? "_files" : " ");
        script += " \\\n  '" + argument + "'";
    }
    return script + " \\\n  '*:file:_files'\n";
}

// Text within single quotes, as fish takes it.
std::string fishText(const char* text) {
    std::string quoted = "'";
    for (const char* c = text; *c; ++c) quoted += *c == '\'' ? std::string("\\'") : std::string(1, *c);
    return quoted + "'";
}

std::string fishScript(const Completed& options) {
    std::string script = "# fish completion for romsong, made by romsong --completions fish\n";
    for (const KnownOption& option : options.longOptions) {
        script += "complete -c romsong -l " + std::string(option.name) + (option.value == Value::none ? "" : " -r -F") + "\n";
    }
    for (const LetterForm& letter : options.letters) {
        script += std::string("complete -c romsong -s ") + letter.letter;
        // An empty form marks a letter without a value, so -r is left out.
        if (*letter.form) script += " -r -d " + fishText(letter.form);
        script += "\n";
    }
    return script;
}

}  // namespace

std::optional<std::string> completionScript(const std::string& shell, const std::vector<KnownOption>& conversion,
                                            const std::vector<KnownOption>& verify, const std::vector<LetterForm>& letters) {
    Completed options{{}, letters};
    std::set<std::string_view> named;
    for (const std::vector<KnownOption>* table : {&conversion, &verify}) {
        for (const KnownOption& option : *table) {
            // insert reports false for a name already seen, so a name in both tables keeps the
            // conversion's entry and its kind of value.
            if (named.insert(option.name).second) options.longOptions.push_back(option);
        }
    }
    if (shell == "bash") return bashScript(options);
    if (shell == "zsh") return zshScript(options);
    if (shell == "fish") return fishScript(options);
    return std::nullopt;
}
