// The shells' completions offer every option of the tables, and bash's completes them.
#include "testSupport.h"

#include "options/completions.h"
#include "options/letterOptions.h"
#include "options/longOptions.h"
#include "options/verifyOptions.h"

namespace {

// Both tests walk the same option tables the scripts are built from, so an entry added to a table
// is covered without a change here. The zsh and fish scripts are only searched as text, while
// bash's is sourced and run, and its replies are read back in the order the words were asked. A
// shell without a script becomes an empty string, so the searches fail instead of the access.
std::string script(const std::string& shell) {
    return completionScript(shell, conversionLongOptions(), verifyLongOptions(), letterOptionForms()).value_or("");
}

std::vector<KnownOption> everyLongOption() {
    std::vector<KnownOption> every = conversionLongOptions();
    for (const KnownOption& option : verifyLongOptions()) every.push_back(option);
    return every;
}

TEST(Completions, ZshAndFishNameEveryOption) {
    std::string zsh = script("zsh"), fish = script("fish");
    for (const KnownOption& option : everyLongOption()) {
        std::string name(option.name);
        // The closing quote or = ends the name, so a longer option that starts with the same
        // letters cannot satisfy the search.
        EXPECT_NE(zsh.find("'--" + name + (option.takesValue ? "=" : "'")), std::string::npos) << name;
        EXPECT_NE(fish.find("complete -c romsong -l " + name + (option.takesValue ? " -r" : "\n")), std::string::npos) << name;
    }
    for (const LetterForm& letter : letterOptionForms()) {
        EXPECT_NE(zsh.find(std::string("'-") + letter.letter + (*letter.form ? "-[" : "'")), std::string::npos) << letter.letter;
        EXPECT_NE(fish.find(std::string("complete -c romsong -s ") + letter.letter), std::string::npos) << letter.letter;
    }
    EXPECT_EQ(zsh.rfind("#compdef romsong\n", 0), 0u);
    EXPECT_FALSE(completionScript("tcsh", {}, {}, {}));
}

// bash itself runs the completion: each option's name is completed from its first three
// letters, and a word that is no option from the file names.
class BashCompletion : public ScratchTest {};

TEST_F(BashCompletion, CompletesEveryOptionAndFileNames) {
    std::string bash = script("bash");
    writeFile("completion.bash", Bytes(bash.begin(), bash.end()));
    writeFile("My game.bin", hexBytes("00"));
    // compopt is stubbed because the builtin fails outside a running completion. The function
    // complete is defined after the source line, so it shadows the builtin only for the calls that
    // follow.
    std::string run = "source ./completion.bash; compopt() { :; }\n"
                      "complete() { COMP_WORDS=(romsong \"$1\"); COMP_CWORD=1; _romsong; printf '%s|' \"${COMPREPLY[@]}\"; echo; }\n";
    std::vector<std::string> expected;
    for (const KnownOption& option : everyLongOption()) {
        std::string name = "--" + std::string(option.name);
        run += "complete " + name.substr(0, 5) + "\n";
        // Only a required value brings the = with it; an option that can stand alone is completed
        // bare.
        expected.push_back(name + (option.value == Value::required ? "=" : ""));
    }
    run += "complete -\ncomplete My\n";
    writeFile("run.bash", Bytes(run.begin(), run.end()));
    std::optional<std::string> replies = shell("bash run.bash");
    ASSERT_TRUE(replies);
    std::istringstream lines(*replies);
    std::string line;
    for (const std::string& name : expected) {
        ASSERT_TRUE(std::getline(lines, line));
        // Three letters can fit several options, so the name is sought among the replies, bounded
        // by | on both sides.
        EXPECT_NE(("|" + line).find("|" + name + "|"), std::string::npos) << name << " in " << line;
    }
    std::string letters;
    for (const LetterForm& letter : letterOptionForms()) letters += std::string("-") + letter.letter + "|";
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, letters);
    ASSERT_TRUE(std::getline(lines, line));
    // The space must not split the name into two replies.
    EXPECT_EQ(line, "My game.bin|");
}

}  // namespace
