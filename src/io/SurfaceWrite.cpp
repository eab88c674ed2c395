#include "io/SurfaceWrite.h"

#include "io/InputFile.h"
#include "io/NumberReader.h"
#include "io/ValueText.h"
#include "scene/ElementSource.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

/// Whether `candidate` is the file at `file` (absolute): the same file on
/// disk, or, for a file that is not there (a mesh that could not be read),
/// the same path.
bool sameFile(const fs::path& candidate, const fs::path& file) {
    std::error_code failed;
    if (fs::equivalent(candidate, file, failed))
        return true;
    const fs::path absolute = fs::absolute(candidate, failed);
    return !failed && absolute.lexically_normal() == file.lexically_normal();
}

/// The file the loader opens for `name` in a scene in `folder`: the name as
/// it stands (from the working directory) when that opens, else, for a
/// relative name, the one beside the scene.
fs::path loaderChoice(const std::string& name, const fs::path& folder) {
    const fs::path written(name);
    if (InputFile::canOpen(name.c_str()) || written.is_absolute())
        return written;
    return folder / written;
}

} // namespace

SurfaceWrite::SurfaceWrite(const SurfaceKindTable::Row& row, const Surface* first,
                           const TriangleSoup* mesh, const ElementSource* source, int index,
                           const Target& target)
    : row_(row), first_(first), mesh_(mesh), source_(source), index_(index), target_(target) {}

const std::string* SurfaceWrite::sourceText(const char* name) const {
    return source_ ? source_->attributes.find(name) : nullptr;
}

void SurfaceWrite::put(const char* name, std::string text) {
    attributes_.emplace_back(name, std::move(text));
}

void SurfaceWrite::warn(const std::string& body) {
    target_.warnings.push_back("surface " + std::to_string(index_) + " (" + row_.xmlName +
                               "): " + body);
}

void SurfaceWrite::vector(const char* name, const Vec3& value, const AsBuilt& asBuilt) {
    const std::string* text = sourceText(name);
    Vec3 read;
    if (text && ValueText::read(*text, read)) {
        const Vec3 built = asBuilt ? asBuilt(read) : read;
        if (ValueText::sameBits(built, value))
            return put(name, *text);
    }
    put(name, ValueText::vector(value));
}

void SurfaceWrite::number(const char* name, double value) {
    const std::string* text = sourceText(name);
    put(name, text && ValueText::readsAs(*text, value) ? *text : ValueText::number(value));
}

void SurfaceWrite::integer(const char* name, int value) {
    const std::string* text = sourceText(name);
    put(name, text && ValueText::readsAsInteger(*text, value) ? *text : ValueText::integer(value));
}

void SurfaceWrite::material(const char* name, const Shader* shader) {
    const std::vector<Shader*>& table = target_.materials;
    if (const std::string* text = sourceText(name)) {
        int id = -1;
        const bool read = NumberReader::readInt(text->c_str(), &id);
        const Shader* named =
            read && id >= 0 && std::size_t(id) < table.size() ? table[std::size_t(id)] : nullptr;
        // Also a reference that names nothing and was never resolved (a mesh
        // whose every triangle has a library material).
        if (named == shader && (shader || read))
            return put(name, *text);
    }
    for (int k = 0; k < target_.tableEntries && std::size_t(k) < table.size(); ++k)
        if (shader && table[std::size_t(k)] == shader)
            return put(name, ValueText::integer(k));
    refuse(std::string("its material '") + name + "' is none of the scene's own materials");
}

void SurfaceWrite::keep(const char* name) {
    if (const std::string* text = sourceText(name))
        put(name, *text);
}

void SurfaceWrite::fileName(const char* name, const std::string& file) {
    const fs::path target(file);
    const fs::path folder(target_.folder);
    if (const std::string* text = sourceText(name); text && !text->empty())
        if (sameFile(loaderChoice(*text, folder), target))
            return put(name, *text);
    std::string written = target.string();
    const fs::path relative = target.lexically_relative(folder);
    if (!relative.empty() && *relative.begin() != "..")
        written = relative.generic_string();
    // The loader tries a relative name from the working directory first.
    if (fs::path(written).is_relative() && InputFile::canOpen(written.c_str()) &&
        !sameFile(fs::path(written), target))
        warn("'" + written +
             "' is written relative to the scene's folder, but from the working "
             "directory " +
             fs::current_path().string() +
             " it names another file, which the loader reads instead when run from there");
    put(name, written);
}

void SurfaceWrite::refuse(const std::string& why) {
    refused_ = true;
    warn(why + "; it is not written");
}
