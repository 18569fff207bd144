// What to do after a refusal: the line that follows its message on standard error,
// printed behind "romsong: ". One row per refusal that has a way out; a %s (%zu for a
// count) stands for what the refusal names, in the order the row's comment gives.
#pragma once

namespace refusalHints {

// an option after the first image: the option twice, the first image, the option as a path
constexpr const char* lateOption = "write %s before the first image, as in romsong %s %s; an image of that name is %s";
// --device without --play or --listen
constexpr const char* deviceAlone = "add --play to play the groups on that device, or leave --device out to write files";
// --play with an option that writes a file: the option
constexpr const char* playWritesNoFile = "leave %s out to play, or --play out to write the file";
// --listen with an option that shapes a file or a signal it does not make: the option
constexpr const char* listenTakesNot = "leave %s out: --listen takes -d, -k, -o, --rate and --device";
// --chain-test with an option that chooses what it tries itself: the option
constexpr const char* chainTestChooses = "leave %s out: the chain test tries every setting; the recording of it says which to use";
// a sound card device that is not there
constexpr const char* noSuchDevice = "romsong --list-devices lists the names --device takes";
// five or more files, no answer from a terminal: the count
constexpr const char* manyFilesUnanswered = "%zu files are made after a y on the terminal; --yes makes them without asking";
// an image read from standard input, or a stream, that would name its output: the image
// as the command line gives it
constexpr const char* nameTheOutput = "name its output with -o, in a run of its own: romsong -ogame.wav %s";
// not a refusal: an -o prefix of several groups that ends like a file's name: the prefix,
// the count of groups, then the prefix less its last extension
constexpr const char* prefixLikeAName = "-o%s is a prefix for %zu groups: did you mean -o%s/ or one group?";
// images given with --list-devices
constexpr const char* listDevicesAlone = "romsong --list-devices alone lists them; romsong --play --device NAME game.bin plays an image on one";
// an image that is a pipe or a device, which the converter would wait on: the image twice
constexpr const char* readOnceImage = "%s gives its bytes once: hand them over as standard input, as in romsong -ogame.wav -- - < %s";
// -o- with several groups
constexpr const char* oneGroupToStandardOutput = "give -o- one group, or write the groups as files: -owav/ puts them in wav/";
// an output that is an image of the run
constexpr const char* outputIsAnImage = "name an output of its own with -o, as in romsong -ogame.wav game.bin";
// two groups that would write one file
constexpr const char* sharedOutput = "convert one of them in a run of its own, its output named with -o";
// a group with no image in it
constexpr const char* groupWithoutImage = "a group is an image, or several joined by +, as in romsong part1.bin+part2.bin";
// a lone "-" among the options
constexpr const char* loneDash = "a lone - is no option; after -- it is an image read from standard input: romsong -ogame.wav -- -";

}  // namespace refusalHints
