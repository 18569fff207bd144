#include "run/groupPlan.h"

#include <filesystem>

#include "run/outputNames.h"

namespace {

namespace fs = std::filesystem;

// An archive image's name in messages and records: "pack.zip:a.bin".
std::string archivedName(const std::string& archive, const ArchiveEntry& entry) { return archive + ":" + entry.name; }

// An entry's base name beside its archive ("roms/pack.zip" and "sub/b.bin" give "roms/b"):
// the entry's folders are left out, so that no name leads out of the archive's folder.
std::string entryBaseName(const std::string& archive, const ArchiveEntry& entry) {
    std::string file = fs::path(entry.name).filename().string();
    return (fs::path(archive).parent_path() / baseNameOf(file)).string();
}

// What the plan's output is called, where it goes and in what form.
struct Naming {
    const Options& options;
    bool inMemory;
    FolderPaths folders;  // the outputs' folders, followed once for the whole run
};

void nameOutput(GroupPlan& plan, const std::string& baseName, Naming& naming) {
    const Options& options = naming.options;
    plan.baseName = baseName;
    plan.outputName = outputNameOf(baseName, options);
    plan.shownName = shownOutputName(baseName, options);
    plan.place = placeOutput(options.toStdout ? "-" : plan.outputName, naming.folders);
    plan.codec = naming.inMemory ? Codec::wav : codecOfName(plan.outputName);
}

// The images of an archive that holds several, each a group of its own named after its entry.
void planEachImage(const std::string& archive, const ArchiveImages& found, Naming& naming,
                   std::vector<GroupPlan>& plans) {
    for (const ArchiveEntry& entry : found.images) {
        GroupPlan& plan = plans.emplace_back();
        plan.text = archivedName(archive, entry);
        plan.images = {plan.text};
        plan.archived = {ArchivedImage{archive, entry, ""}};
        nameOutput(plan, entryBaseName(archive, entry), naming);
    }
    plans[plans.size() - found.images.size()].notes = found.notes;
}

// The group's image `i`, an archive, as the image it holds. A group of several images takes
// one from each archive in it. Returns the group's base name when the archive comes first.
std::optional<std::string> takeArchive(GroupPlan& plan, size_t i, const ArchiveImages& found) {
    const std::string archive = plan.images[i];
    ArchivedImage& archived = plan.archived[i].emplace();
    archived.archive = archive;
    archived.fault = found.fault;
    plan.notes.insert(plan.notes.end(), found.notes.begin(), found.notes.end());
    if (found.images.size() >= 2) {
        archived.fault = archive + " holds " + std::to_string(found.images.size()) +
                         " images: in a group of several images an archive gives one";
    }
    if (!archived.fault.empty()) return std::nullopt;
    archived.entry = found.images.front();
    plan.images[i] = archivedName(archive, archived.entry);
    if (i != 0) return std::nullopt;
    return found.bare ? entryBaseName(archive, archived.entry) : baseNameOf(archive);
}

// The group of `text`, its archives taken as the images they hold; or, for an archive
// alone in it that holds several, a group for each of them.
void planGroup(const std::string& text, Naming& naming, std::vector<GroupPlan>& plans) {
    GroupPlan plan;
    plan.text = text;
    plan.images = imageNames(text);
    plan.archived.resize(plan.images.size());
    std::string baseName = baseNameOf(text);
    for (size_t i = 0; i < plan.images.size(); ++i) {
        if (!opensAsArchive(plan.images[i])) continue;
        ArchiveImages found = imagesIn(plan.images[i]);
        if (plan.images.size() == 1 && found.images.size() >= 2) return planEachImage(plan.images[0], found, naming, plans);
        if (std::optional<std::string> archiveBase = takeArchive(plan, i, found)) baseName = *archiveBase;
    }
    nameOutput(plan, baseName, naming);
    plans.push_back(std::move(plan));
}

// The files the group reads: its image files and its archives.
std::vector<std::string> filesRead(const GroupPlan& plan) {
    std::vector<std::string> files;
    for (size_t i = 0; i < plan.images.size(); ++i) {
        files.push_back(plan.archived[i] ? plan.archived[i]->archive : plan.images[i]);
    }
    return files;
}

}  // namespace

std::vector<GroupPlan> planGroups(const Options& options, bool inMemory) {
    std::vector<GroupPlan> plans;
    Naming naming{options, inMemory, {}};
    for (const std::string& text : options.groups) planGroup(text, naming, plans);
    for (size_t i = 0; i < plans.size(); ++i) {
        plans[i].number = i + 1;
        plans[i].groups = plans.size();
    }
    return plans;
}

FileKeys fileKeysOf(const std::vector<GroupPlan>& plans) {
    FileKeys keys;
    for (const GroupPlan& plan : plans) {
        for (const std::string& name : filesRead(plan)) noteRead(keys, name);
        noteWritten(keys, plan.place);
    }
    return keys;
}

std::optional<uintmax_t> imageLength(const GroupPlan& plan, size_t image) {
    if (const std::optional<ArchivedImage>& archived = plan.archived[image]) {
        if (!archived->fault.empty()) return std::nullopt;
        return static_cast<uintmax_t>(archived->entry.size);
    }
    return regularFileSize(plan.images[image]);
}
