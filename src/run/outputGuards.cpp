/*
 * Checks the planned groups and their outputs before anything is written. The refusals stop at the
 * first plan that breaks their rule, so one run reports one problem. They work on names, places
 * and keys worked out beforehand, and the keys must come from the same list of plans, in the same
 * order. Groups without images have to be refused before the check for stream names, which reads
 * each group's first image. Of the last two functions, one only warns and the other asks the user.
 */
#include "run/outputGuards.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "console/fileName.h"
#include "console/shellWord.h"
#include "options/refusalHints.h"
#include "platform/platform.h"
#include "signal/codedFile.h"

void refuseGroupsWithoutImages(const std::vector<GroupPlan>& plans) {
    for (const GroupPlan& plan : plans) {
        if (plan.images.empty()) {
            failWithHint(refusalHints::groupWithoutImage, Stream::out, "ERROR: load group '%s' names no image\n", plan.text.c_str());
        }
    }
}

void refuseOutputsNamedAfterStreams(const Options& options, const std::vector<GroupPlan>& plans) {
    // A single group with an output name given passes. Several groups are checked even with a
    // prefix, because their names still come from their images.
    if (plans.size() == 1 && !options.outName.empty()) return;
    FolderPaths folders;  // a collection's images mostly share a folder
    for (const GroupPlan& plan : plans) {
        // Only the first image matters, as it gives the output its name. On an empty list front()
        // would be undefined.
        const std::string& image = plan.images.front();
        // A special file of another name is refused when it is read.
        bool standardInput = image == "-";
        if (!standardInput && (isSpecialFile(image) || !isStreamName(image, folders))) continue;
        std::string word = standardInput ? "-- -" : shellWord(image);
        failWithHint(formatted(refusalHints::nameTheOutput, word.c_str()), Stream::out,
                     "ERROR: %s is %s, which names no output: %s would be made; nothing written\n", image.c_str(),
                     standardInput ? "standard input" : "a stream, not a file", plan.shownName.c_str());
    }
}

void refuseOverwritingImages(const std::vector<GroupPlan>& plans, const FileKeys& keys) {
    for (const GroupPlan& plan : plans) {
        const char* name = plan.shownName.c_str();
        if (readWrittenOver(keys, plan.place)) {
            failWithHint(refusalHints::outputIsAnImage, Stream::out,
                         "ERROR: output file %s is also an image of this run; nothing written\n", name);
        }
        // No system call has failed at this point, so the reason is passed in as EISDIR.
        if (plan.place.placement == Placement::folder) {
            failWithReason(name, EISDIR, Stream::out, "ERROR: unable to create wavFile %s\n", name);
        }
        // The console would share the file with the audio, and each group would follow the last.
        if (plan.place.placement == Placement::standardOutput && plans.size() > 1) {
            fail(Stream::out, "ERROR: output file %s is standard output, which takes one load group, not %zu; nothing written\n",
                 name, plans.size());
        }
    }
}

void refuseSharedOutputs(const std::vector<GroupPlan>& plans, const FileKeys& keys) {
    for (size_t i = 0; i < plans.size(); ++i) {
        const GroupPlan& plan = plans[i];
        // The result is an index into the plans. The first writer finds itself and passes; if
        // groups 0 and 2 share an output, the loop stops at 2 with first = 0 and names both.
        std::optional<size_t> first = firstWriterOf(keys, plan.place);
        if (first && *first < i) {
            failWithHint(refusalHints::sharedOutput, Stream::out, "ERROR: %s and %s would both write %s; nothing written\n",
                         plans[*first].text.c_str(), plan.text.c_str(), plan.shownName.c_str());
        }
    }
}

void refuseCodedOutputsItCannotWrite(const Options& options, const std::vector<GroupPlan>& plans) {
    for (const GroupPlan& plan : plans) {
        Codec codec = plan.codec;
        // WAV passes this test, so raw output is refused only for names that ask for a compressed
        // form.
        if (codec != Codec::wav && options.rawOutput) {
            fail(Stream::out, "ERROR: -r writes the load stream's bytes, not audio: %s asks for %s; nothing written\n",
                 plan.shownName.c_str(), codecName(codec));
        }
        if (!codecTakesRate(codec, options.outputRate)) {
            fail(Stream::out, "ERROR: %s has no %d Hz: %s takes --rate 48000 or lower; nothing written\n",
                 codecName(codec), options.outputRate, plan.shownName.c_str());
        }
    }
}

void warnOfPrefixLikeAName(const Options& options) {
    const std::string& prefix = options.outPrefix;
    // Codec::wav alone doesn't show that the prefix ends in an audio extension, so ".wav" is
    // tested separately. A single group is never warned.
    if (options.groups.size() < 2 || (codecOfName(prefix) == Codec::wav && !endsWithExtension(prefix, ".wav"))) return;
    // The prefix up to its last dot: "x.wav" gives "x".
    std::string folder = prefix.substr(0, prefix.rfind('.'));
    sayError("romsong: %s\n", formatted(refusalHints::prefixLikeAName, prefix.c_str(), options.groups.size(), folder.c_str()).c_str());
}

void confirmManyFiles(const Options& options, const std::vector<GroupPlan>& plans) {
    // Four files pass without a question, five don't. The count is of plans, so each image of an
    // archive split into groups adds one.
    if (plans.size() <= 4 || options.assumeYes) return;
    for (const GroupPlan& plan : plans) {
        // Looks at every image of a group, not just the first, since "-" in any position would
        // compete with the answer for standard input.
        if (std::find(plan.images.begin(), plan.images.end(), "-") == plan.images.end()) continue;
        failWithHint(formatted(refusalHints::manyFilesUnanswered, plans.size()), Stream::out,
                     "ERROR: the image - takes standard input, where the answer to the question before %zu files "
                     "would be read\n", plans.size());
    }
    sayError("Warning! %zu .wav files will be created, Continue? (Y/N)", plans.size());
    // Only the first character counts: "yes" is accepted, while a leading space, an empty line or
    // the end of input means no.
    int answer = std::getchar();
    if (answer == 'y' || answer == 'Y') return;
    // Without a terminal nobody saw the question: the way out is --yes.
    if (!isTerminal(0)) sayError("\nromsong: %s\n", formatted(refusalHints::manyFilesUnanswered, plans.size()).c_str());
    // A refusal ends the run with status 1, so a script can tell it from a finished run.
    endProcess(1);
}
