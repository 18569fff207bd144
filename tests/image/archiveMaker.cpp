/*
 * Writes the given entries in order through one libarchive writer, its format set before the file
 * opens and each header before its bytes; a failed open, write or close fails the running test.
 */
#include "image/archiveMaker.h"

#include <archive.h>
#include <archive_entry.h>

void writeArchive(const std::filesystem::path& path, ArchiveForm form, const std::vector<Entry>& entries) {
    struct archive* out = archive_write_new();
    if (form == ArchiveForm::zip) archive_write_set_format_zip(out);
    if (form == ArchiveForm::sevenZip) archive_write_set_format_7zip(out);
    if (form == ArchiveForm::gzip) {
        // Raw adds no container of its own, so the gzip filter's output is the whole file and the
        // entry's path isn't kept as in an archive.
        archive_write_set_format_raw(out);
        archive_write_add_filter_gzip(out);
    }
    ASSERT_EQ(archive_write_open_filename(out, path.c_str()), ARCHIVE_OK) << archive_error_string(out);
    for (const auto& [name, bytes] : entries) {
        bool folder = !name.empty() && name.back() == '/';
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, folder ? 0755 : 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        EXPECT_EQ(archive_write_header(out, entry), ARCHIVE_OK) << archive_error_string(out);
        if (!bytes.empty()) {
            EXPECT_EQ(archive_write_data(out, bytes.data(), bytes.size()), static_cast<la_ssize_t>(bytes.size()));
        }
        archive_entry_free(entry);
    }
    // Closing writes what ends the archive, such as a zip's central directory, so some write
    // errors first show here.
    EXPECT_EQ(archive_write_close(out), ARCHIVE_OK) << archive_error_string(out);
    archive_write_free(out);
}
