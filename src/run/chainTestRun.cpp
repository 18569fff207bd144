#include "run/chainTestRun.h"

#include <memory>
#include <vector>

#include "console/console.h"
#include "platform/platform.h"
#include "run/consoleLines.h"
#include "run/groupPlan.h"
#include "run/outputGuards.h"
#include "run/signalChoicesOf.h"
#include "signal/chainTest.h"
#include "signal/encoder.h"
#include "signal/loadStream.h"
#include "signal/sampleSink.h"
#include "signal/outputForm.h"
#include "signal/waveforms.h"

namespace {

constexpr int32_t silenceMilliseconds = 500;

// The options of the file's form that every setting's load shares, as the user writes them.
std::string formOptions(const Options& options) {
    std::string form;
    auto add = [&form](const std::string& option) { form += (form.empty() ? "" : " ") + option; };
    if (options.volume) add("-v" + std::to_string(*options.volume));
    if (options.stereo == Stereo::silent) add("--stereo");
    if (options.stereo == Stereo::both) add("--stereo=both");
    if (options.stereo == Stereo::opposite) add("--stereo=opposite");
    if (options.invert) add("--invert");
    if (options.sampleBits == 16) add("--format s16");
    return form;
}

// The header record of a setting's load: the test's own start address and control byte,
// its pages, and the setting in the multiload byte.
ImageInfo chainLoadInfo(int setting) {
    ImageInfo info;
    info.startAddress = chainStartAddress;
    info.control = chainControl;
    info.totalPages = info.nonBlankPages = info.sentPages = chainPages;
    info.multiLoad = static_cast<uint8_t>(setting);
    return info;
}

// A short silence at the mid level: a verifier takes the tone after it afresh, as a load
// of its own speed, where a tone that changed speed in its course would read as a stray.
void sendSilence(const Encoder& encoder, SampleSink& output, int32_t rate) {
    const std::array<uint8_t, 4>& frame = encoder.frames.frames[128];
    for (int32_t i = 0; i < rate * silenceMilliseconds / 1000; ++i) putSamples(output, frame.data(), encoder.frames.size);
}

// One setting's load, drawn with its own waveforms at the file's rate: its header tone,
// header record and pages, then its trailer tone and a silence. Each load stands alone, as
// the file of one image does: a gap tone would tell the verifier that a load of the same
// speed follows, and the next load's own header tone would not be it.
void sendSettingLoad(const Options& options, int setting, const std::string& form, SampleSink& output) {
    SignalChoices choices = signalChoicesOf(options);
    choices.speed = chainSettings[setting].speed;
    choices.halfRate = chainSettings[setting].halfRate;
    Waveforms waves = prepareWaveforms(choices);
    ToneLengths tones = toneLengthsFor(choices, waves);
    auto encoder = std::make_unique<Encoder>();
    prepareEncoder(*encoder, waves, choices, output);
    if (setting == 0) sendClearingTone(*encoder, choices.clearingSeconds);
    putHeaderTone(*encoder, tones);
    putHeaderRecord(*encoder, chainLoadInfo(setting));
    for (int page = 0; page < chainPages; ++page) {
        std::array<uint8_t, pageSize> bytes = chainPage({setting, page, options.outputRate, options.invert, form});
        putPageRecord(*encoder, pageAndBankFor(0, page), bytes.data());
    }
    putTone(*encoder, tones.trailerTone);
    sendSilence(*encoder, output, options.outputRate);
}

void sendChainTest(const Options& options, SampleSink& output) {
    std::string form = formOptions(options);
    for (int setting = 0; setting < chainSettingCount; ++setting) sendSettingLoad(options, setting, form, output);
}

}  // namespace

int writeChainTest(const Options& options, RunMemory* memory) {
    // The test is planned as a group named "chain" would be: chain.wav, or the -o name.
    Options named = options;
    named.groups = {"chain"};
    std::vector<GroupPlan> plans = planGroups(named, memory != nullptr);
    refuseCodedOutputsItCannotWrite(named, plans);
    const GroupPlan& plan = plans.front();
    OutputFormat format = outputFormatFor(signalChoicesOf(options));
    SampleSink output;
    output.memory = memory ? &memory->audio : nullptr;
    // Its length is measured first, for an output written in place and for the play time.
    openMeasure(output, format);
    sendChainTest(options, output);
    uint64_t dataBytes = output.dataBytes;
    finishOutput(output);
    // -o ending in '/' names a folder, made as a conversion makes it.
    const std::string& folder = options.outName;
    if (!folder.empty() && folder.back() == '/' && !memory) makeFoldersFor(plan.place.path);
    openOutput(output, {plan.shownName, plan.place, plan.codec}, format, dataBytes);
    sendChainTest(options, output);
    finishOutput(output);
    uint64_t frames = dataBytes / (static_cast<uint64_t>(format.channels) * format.bitsPerSample / 8);
    if (showsStatus(options)) {
        say("%s: the chain test, a load of each of %d settings from %s to %s, %s long\n", plan.shownName.c_str(),
            chainSettingCount, chainOptions(0, options.outputRate, "").c_str(),
            chainOptions(chainSettingCount - 1, options.outputRate, "").c_str(), playTimeText(frames, options.outputRate).c_str());
        say("play %s through the player and cable you use, record it at the device's end of the cable with "
            "romsong --listen -ochain-rec.wav or any recorder, then romsong --verify chain-rec.wav\n",
            plan.shownName.c_str());
    }
    if (options.showTimes) printPlayTime(plan.shownName, frames, options.outputRate);
    flushConsole();
    return 0;
}
